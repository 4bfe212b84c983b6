// Repeating tasks in the main window's day list, driven as the user does:
// a series added through the editor shows on its days with its mark and
// on no other; finishing one occurrence leaves the others open; deleting
// one, or all, and editing all, answered in the window 重复的任务; a rule
// that gives no day is refused with the editor still open.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QtTest>

#include "storage/holidayfiles.h"
#include "taskfixture.h"
#include "taskwindow.h"

using tasks::TaskRow;

namespace {

tasks::TaskGrid* grid_of(QWidget* w) { return child<tasks::TaskGrid>(w, "sg_mon_log"); }

void click(QWidget* w, const char* button) { child<QPushButton>(w, button)->click(); }

QStringList texts_of(tasks::TaskGrid* grid)
{
    QStringList texts;
    for (const TaskRow& t : grid->tasks())
        texts << t.text + (t.state == tasks::state_done ? QStringLiteral("✓") : QString());
    return texts;
}

// The editor answered with a text repeated by `frequency` (the index of
// "重复："), Fridays checked for a weekly rule, ending `until` when given.
ModalAnswers::Answer type_series(const QString& text, int frequency, QDate until = {})
{
    return [=](QDialog& d) {
        child<QPlainTextEdit>(&d, "Memo1")->setPlainText(text);
        child<QComboBox>(&d, "cmb_repeat")->setCurrentIndex(frequency);
        for (int day = 1; day <= 7; ++day)
            child<QCheckBox>(&d, QStringLiteral("cb_weekday_%1").arg(day))->setChecked(day == 5);
        if (until.isValid()) {
            child<QComboBox>(&d, "cmb_end")->setCurrentIndex(2);
            child<QDateEdit>(&d, "de_until")->setDate(until);
        }
        child<QPushButton>(&d, "Button1")->click();
    };
}

ModalAnswers::Answer scope(const char* button) { return press(button); }

constexpr int weekly = 3;

}  // namespace

class TestRepeating : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { load_app_holidays(); }

    // Added on Monday 7 December 2026, "周报" every Friday starts on the
    // 11th: the editor says so, Monday's list stays empty, every Friday
    // has it with its mark.
    void a_series_added_lies_on_its_days()
    {
        WindowFixture f;
        auto w = f.open_window(QDate(2026, 12, 7));
        ModalAnswers answers;
        answers.then(type_series(QStringLiteral("周报"), weekly));
        click(w.get(), "bt_plan_add");
        QVERIFY(answers.all_used());
        QCOMPARE(f.messages, QStringList{QStringLiteral("“周报”从 2026-12-11 起重复（每周五）。")});
        QCOMPARE(texts_of(grid_of(w.get())), QStringList{});
        QVERIFY(task_mark_shown(w.get(), 11) && task_mark_shown(w.get(), 18) && task_mark_shown(w.get(), 25));
        QVERIFY(!task_mark_shown(w.get(), 7) && !task_mark_shown(w.get(), 12));
        press_day(w.get(), 18);
        QCOMPARE(texts_of(grid_of(w.get())), QStringList{"周报"});
        QVERIFY(grid_of(w.get())->task(0).series.size() > 0);
        QCOMPARE(grid_of(w.get())->item(0, 3)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("周报（重复）"));
    }

    // Finished on the 18th: leaving the day keeps that one finished alone.
    void one_finished_occurrence_leaves_the_others_open()
    {
        WindowFixture f;
        auto w = f.open_window(QDate(2026, 12, 11));
        ModalAnswers answers;
        answers.then(type_series(QStringLiteral("周报"), weekly));
        click(w.get(), "bt_plan_add");
        press_day(w.get(), 18);
        const QPoint row = grid_of(w.get())->visualRect(grid_of(w.get())->model()->index(0, 1)).center();
        QTest::mouseClick(grid_of(w.get())->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(grid_of(w.get())->viewport(), Qt::LeftButton, {}, row);
        QCOMPARE(texts_of(grid_of(w.get())), QStringList{"周报✓"});
        press_day(w.get(), 25);
        QCOMPARE(texts_of(grid_of(w.get())), QStringList{"周报"});
        press_day(w.get(), 18);
        QCOMPARE(texts_of(grid_of(w.get())), QStringList{"周报✓"});
        press_day(w.get(), 11);
        QCOMPARE(texts_of(grid_of(w.get())), QStringList{"周报"});
    }

    void deleting_and_editing_ask_which_occurrences()
    {
        WindowFixture f;
        auto w = f.open_window(QDate(2026, 12, 11));
        ModalAnswers answers;
        answers.then(type_series(QStringLiteral("周报"), weekly));
        click(w.get(), "bt_plan_add");

        press_day(w.get(), 18);
        answers.then(scope("bt_once"));
        click(w.get(), "bt_plan_del");
        QCOMPARE(answers.seen.last(), QStringLiteral("frm_repeat_scope"));
        QCOMPARE(texts_of(grid_of(w.get())), QStringList{});
        QVERIFY(!task_mark_shown(w.get(), 18) && task_mark_shown(w.get(), 25));

        press_day(w.get(), 25);
        answers.then(scope("bt_all")).then([](QDialog& d) {
            QCOMPARE(child<QComboBox>(&d, "cmb_repeat")->currentIndex(), weekly);
            child<QPlainTextEdit>(&d, "Memo1")->setPlainText(QStringLiteral("周报（全部）"));
            child<QPushButton>(&d, "Button1")->click();
        });
        click(w.get(), "bt_plan_edit");
        QCOMPARE(texts_of(grid_of(w.get())), QStringList{"周报（全部）"});
        press_day(w.get(), 11);
        QCOMPARE(texts_of(grid_of(w.get())), QStringList{"周报（全部）"});
        // The deleted one stays deleted.
        press_day(w.get(), 18);
        QCOMPARE(texts_of(grid_of(w.get())), QStringList{});

        // "取消" changes nothing; "全部" deletes every day.
        press_day(w.get(), 25);
        answers.then(scope("bt_cancel"));
        click(w.get(), "bt_plan_del");
        QCOMPARE(texts_of(grid_of(w.get())), QStringList{"周报（全部）"});
        answers.then(scope("bt_all"));
        click(w.get(), "bt_plan_del");
        QCOMPARE(texts_of(grid_of(w.get())), QStringList{});
        QVERIFY(!task_mark_shown(w.get(), 11));
        QCOMPARE(app_database->query("SELECT count(*) FROM vk_schedule").field_text(0), std::string("0"));
        QVERIFY(answers.all_used());
    }

    // Every Friday until a Thursday before the first Friday: no day at all.
    void a_rule_without_a_day_is_refused()
    {
        WindowFixture f;
        auto w = f.open_window(QDate(2026, 12, 7));
        ModalAnswers answers;
        bool stayed = false;
        answers.then([&](QDialog& d) {
            type_series(QStringLiteral("周报"), weekly, QDate(2026, 12, 10))(d);
            stayed = d.isVisible();
            child<QPushButton>(&d, "Button2")->click();
        });
        click(w.get(), "bt_plan_add");
        QVERIFY(stayed);
        QCOMPARE(f.messages, QStringList{QStringLiteral("按这个重复规则，从 2026-12-07 起没有一天。")});
        QCOMPARE(app_database->query("SELECT count(*) FROM vk_schedule").field_text(0), std::string("0"));
    }
};

QTEST_MAIN(TestRepeating)
#include "test_repeating.moc"
