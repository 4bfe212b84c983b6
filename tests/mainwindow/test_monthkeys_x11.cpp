// The month's keys on a real X server, under the window manager
// VELKIN_TEST_WM names (openbox when none), driven as a person would:
// xdotool clicks a day and presses keys, and the test reads back where the
// keyboard focus went and which day is selected.
#include <QLabel>
#include <QtTest>

#include "mainwindow/daycell.h"
#include "windowfixture.h"
#include "x11_main.h"
#include "xserver.h"

namespace {

constexpr int deadline_ms = 10000;

void xdotool(const QStringList& arguments) { testing::run_tool("xdotool", arguments); }

void click_at(QPoint global)
{
    xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
    xdotool({"click", "1"});
}

void click_on(QWidget* w) { click_at(w->mapToGlobal(w->rect().center())); }

void key(const QString& name) { xdotool({"key", name}); }

QLabel* day_label(QWidget* w, int day)
{
    return child<QLabel>(w, QStringLiteral("day_labels_%1").arg(cell_of(w, day)));
}

// The cell that has the keyboard focus; null when it is not in the month.
DayCell* focused_cell() { return qobject_cast<DayCell*>(QApplication::focusWidget()); }

}  // namespace

class TestMonthKeysX11 : public QObject {
    Q_OBJECT

    // The window on 10 February 2024, active and with the keyboard.
    std::unique_ptr<TFRM_Date> open_active(WindowFixture& f)
    {
        auto w = f.open_window(QDate(2024, 2, 10));
        if (!QTest::qWaitForWindowExposed(w.get(), deadline_ms))
            return nullptr;
        // The first click into the window gives it the keyboard, as a
        // window manager does.
        click_on(child<QWidget>(w.get(), "Label_star"));
        if (!QTest::qWaitFor([&] { return w->isActiveWindow(); }, deadline_ms))
            return nullptr;
        return w;
    }

private slots:
    void a_clicked_day_takes_the_keys()
    {
        WindowFixture f;
        auto w = open_active(f);
        QVERIFY(w);
        click_on(day_label(w.get(), 15));
        QTRY_COMPARE_WITH_TIMEOUT(w->sel_daykey(), QStringLiteral("20240215"), deadline_ms);
        QTRY_VERIFY_WITH_TIMEOUT(focused_cell() && focused_cell()->selected(), deadline_ms);

        key("Right");
        QTRY_COMPARE_WITH_TIMEOUT(w->sel_daykey(), QStringLiteral("20240216"), deadline_ms);
        key("Down");
        QTRY_COMPARE_WITH_TIMEOUT(w->sel_daykey(), QStringLiteral("20240223"), deadline_ms);
        key("Next");
        QTRY_COMPARE_WITH_TIMEOUT(w->sel_daykey(), QStringLiteral("20240323"), deadline_ms);
        key("Prior");
        QTRY_COMPARE_WITH_TIMEOUT(w->sel_daykey(), QStringLiteral("20240223"), deadline_ms);
        QVERIFY(focused_cell() && focused_cell()->selected());
        key("Home");
        QTRY_COMPARE_WITH_TIMEOUT(w->sel_daykey(), QStringLiteral("20240210"), deadline_ms);

        // A click on the lunar text of a day does the same.
        click_on(child<QLabel>(w.get(), QStringLiteral("lunar_labels_%1").arg(cell_of(w.get(), 20))));
        QTRY_COMPARE_WITH_TIMEOUT(w->sel_daykey(), QStringLiteral("20240220"), deadline_ms);
        key("Left");
        QTRY_COMPARE_WITH_TIMEOUT(w->sel_daykey(), QStringLiteral("20240219"), deadline_ms);
    }

    // With the week from Monday the arrows still move by a day and a week:
    // from a Sunday in the last column to the Monday that opens the next
    // row, and up again.
    void the_keys_with_the_week_from_monday()
    {
        WindowFixture f;
        f.write_settings_file("[option]\r\nweek_start=1\r\n");
        auto w = open_active(f);
        QVERIFY(w);
        QCOMPARE(cell_of(w.get(), 18) % 7, 0);  // a Sunday, in the last column
        click_on(day_label(w.get(), 18));
        QTRY_COMPARE_WITH_TIMEOUT(w->sel_daykey(), QStringLiteral("20240218"), deadline_ms);
        key("Right");
        QTRY_COMPARE_WITH_TIMEOUT(w->sel_daykey(), QStringLiteral("20240219"), deadline_ms);
        QCOMPARE(cell_of(w.get(), 19) % 7, 1);
        key("Down");
        QTRY_COMPARE_WITH_TIMEOUT(w->sel_daykey(), QStringLiteral("20240226"), deadline_ms);
        key("Up");
        key("Up");
        QTRY_COMPARE_WITH_TIMEOUT(w->sel_daykey(), QStringLiteral("20240212"), deadline_ms);
        key("Left");
        QTRY_COMPARE_WITH_TIMEOUT(w->sel_daykey(), QStringLiteral("20240211"), deadline_ms);
        QVERIFY(focused_cell() && focused_cell()->selected());
    }

    void tab_reaches_the_selected_day()
    {
        WindowFixture f;
        auto w = open_active(f);
        QVERIFY(w);
        // The keyboard on "转到今天", the control before the month in the Tab
        // chain: Tab then lands on the selected day.
        QWidget* today = child<QWidget>(w.get(), "lb_today");
        xdotool({"key", "Tab"});
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() != nullptr, deadline_ms);
        for (int tab = 0; tab < 40 && QApplication::focusWidget() != today; ++tab) {
            const QWidget* before = QApplication::focusWidget();
            key("Tab");
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() != before, deadline_ms);
        }
        QCOMPARE(QApplication::focusWidget(), today);
        key("Tab");
        QTRY_VERIFY_WITH_TIMEOUT(focused_cell(), deadline_ms);
        QVERIFY(focused_cell()->selected());

        key("Prior");
        QTRY_COMPARE_WITH_TIMEOUT(w->sel_daykey(), QStringLiteral("20240110"), deadline_ms);
        key("Right");
        QTRY_COMPARE_WITH_TIMEOUT(w->sel_daykey(), QStringLiteral("20240111"), deadline_ms);
        QVERIFY(focused_cell() && focused_cell()->selected());
    }
};

int main(int argc, char** argv)
{
    const QByteArray manager = qEnvironmentVariableIsSet("VELKIN_TEST_WM") ? qgetenv("VELKIN_TEST_WM") : "openbox";
    TestMonthKeysX11 test;
    return exec_on_virtual_display(test, argc, argv, {1280, 1024}, manager.toStdString());
}

#include "test_monthkeys_x11.moc"
