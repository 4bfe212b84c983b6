// What a screen reader gets of every window: each one opened offscreen and
// its accessible tree walked.  A window is named by its title, a label
// reads as its text, every push button has a name.
#include <QAccessible>
#include <QAction>
#include <QPushButton>
#include <QtTest>
#include <functional>

#include "../tasks/taskwindow.h"
#include "anniversaries/reminders.h"
#include "modal_window.h"
#include "storage/daydata.h"
#include "uikit/hintmessage.h"
#include "windowfixture.h"

namespace {

// What breaks the rule in the tree below `a`.
void check_tree(QAccessibleInterface* a, QStringList& faults)
{
    // A label must read exactly what it shows with every '&' removed, so a label showing "&Year"
    // has to read "Year"; any other difference is a fault.
    const QString name = a->text(QAccessible::Name);
    // Used only to say where a fault is; an interface without an object is reported as "?".
    const QString what = a->object() ? a->object()->objectName() : QStringLiteral("?");
    if (auto* label = qobject_cast<QLabel*>(a->object()); label && name != QString(label->text()).remove('&'))
        faults << what + QStringLiteral(" reads \"%1\" but shows \"%2\"").arg(name, label->text());
    // Trimmed first, so a name made only of spaces counts as no name.
    if (qobject_cast<QPushButton*>(a->object()) && name.trimmed().isEmpty())
        faults << what + QStringLiteral(": a push button without a name");
    // Walks the whole tree depth first and skips null children, collecting every fault rather than
    // stopping at the first, so one run reports them all.
    for (int i = 0; i < a->childCount(); ++i)
        if (QAccessibleInterface* c = a->child(i))
            check_tree(c, faults);
}

// Checks the title twice, as the window's title and as its accessible name, before walking the
// tree under it.
void check_window(QWidget* window, const QString& title)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(window);
    QVERIFY(a);
    QCOMPARE(window->windowTitle(), title);
    QCOMPARE(a->text(QAccessible::Name), title);
    QStringList faults;
    check_tree(a, faults);
    // All the faults are joined with "; " into a single failure message.
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

using Opener = std::function<void(TFRM_Date*)>;

// The lambda keeps the pointer, not a copy of the text, so only a string that outlives the test
// row, such as a literal, fits here.
Opener press(const char* button)
{
    return [button](TFRM_Date* w) { child<QPushButton>(w, button)->click(); };
}
Opener trigger(const char* action)
{
    return [action](TFRM_Date* w) { child<QAction>(w, action)->trigger(); };
}

}  // namespace
// Needed so that QTest::addColumn<Opener> and QFETCH accept the std::function type.
Q_DECLARE_METATYPE(Opener)

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    // Opens the window with 10 Feb 2024 as its date and checks the window itself, then two labels
    // whose read names must carry that year's texts.
    void the_main_window()
    {
        WindowFixture f;
        auto w = f.open_window(QDate(2024, 2, 10));
        check_window(w.get(), QStringLiteral("Velkin"));
        QCOMPARE(QAccessible::queryAccessibleInterface(child<QWidget>(w.get(), "label_year"))->text(QAccessible::Name),
                 QStringLiteral("2024"));
        QCOMPARE(QAccessible::queryAccessibleInterface(child<QWidget>(w.get(), "Label_china"))->text(QAccessible::Name),
                 QStringLiteral("甲辰龙"));
    }

    void every_modal_window_data()
    {
        QTest::addColumn<Opener>("open");
        QTest::addColumn<QString>("title");
        QTest::newRow("new task") << press("bt_plan_add") << "新建任务";
        QTest::newRow("edit task") << press("bt_plan_edit") << "编辑任务";
        QTest::newRow("reschedule") << press("Button2") << "计划变更";
        QTest::newRow("task reminder options") << press("Button7") << "任务提醒";
        QTest::newRow("task manager") << press("Button8") << "计划任务管理";
        QTest::newRow("note manager") << press("Button9") << "备忘录管理";
        // An empty title stands for the dialog's own title: the handler then compares the dialog
        // with itself, and only the non-empty check below holds it to anything.
        QTest::newRow("note editor") << press("Button1") << "";
        QTest::newRow("options") << trigger("N5") << "选项设置";
        QTest::newRow("anniversaries") << trigger("N10") << "纪念日提醒";
        QTest::newRow("about") << trigger("N8") << "关于";
        QTest::newRow("search") << trigger("N_find") << "查找";
        QTest::newRow("calendar export") << trigger("N_ics_export") << "导出日历";
    }
    void every_modal_window()
    {
        QFETCH(Opener, open);
        QFETCH(QString, title);
        WindowFixture f;
        // Every row starts from the same window: one task on 10 Feb 2024, with grid row 1
        // selected, whichever opener the row uses.
        auto w = open_with_tasks(f, QDate(2024, 2, 10), {{"20240210", {{"A", "进行中", "one"}}}});
        select_row(child<tasks::TaskGrid>(w.get(), "sg_mon_log"), 1);
        // Stays false when the opener raises no modal dialog; the handler then never runs, and
        // only the check after it fails the row.
        bool seen = false;
        testing::with_modal_window([&] { open(w.get()); },
                                   [&](QDialog& d) {
                                       seen = true;
                                       // The note editor's title is the note's own.
                                       check_window(&d, title.isEmpty() ? d.windowTitle() : title);
                                       QVERIFY(!d.windowTitle().isEmpty());
                                       // Closes the dialog as a cancel once it has been checked.
                                       d.done(QDialog::Rejected);
                                   });
        QVERIFY(seen);
    }

    void the_reminders_read_their_message()
    {
        const QString text = QStringLiteral("今天距离【生日】还有3天！");
        // The unique_ptr owns the hint window and deletes it when the test ends.
        std::unique_ptr<uikit::HintMessage> hint(anniversaries::show_datehintmess(text));
        check_window(hint.get(), QStringLiteral("纪念日提醒"));
        QCOMPARE(QAccessible::queryAccessibleInterface(child<QWidget>(hint.get(), "RzLabel1"))->text(QAccessible::Name),
                 text);
    }

    void the_about_window_reads_name_and_version()
    {
        WindowFixture f;
        auto w = f.open_window(QDate(2024, 2, 10));
        QStringList names;
        testing::with_modal_window(
            [&] { child<QAction>(w.get(), "N8")->trigger(); },
            [&](QDialog& d) {
                // On failure a check inside this lambda would return only from the lambda, so the
                // names are gathered here and compared once the call is back.
                for (const char* label : {"Label4", "Label_ver"})
                    names << QAccessible::queryAccessibleInterface(child<QWidget>(&d, label))->text(QAccessible::Name);
                d.done(QDialog::Rejected);
            });
        QCOMPARE(names, (QStringList{"Velkin", "版本：2020"}));
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
