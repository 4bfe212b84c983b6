// The alarms of the tasks on a clock the test moves: rung at their moment
// into the window "任务提醒", once, across restarts; snoozed, also across a
// restart; missed while the program was not running; more than ten missed
// summed up; finished from the window; over a dialog that is open.
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "controls.h"
#include "storage/datafile.h"
#include "storage/daydata.h"
#include "storage/paths.h"
#include "tasks/alarms.h"
#include "tasks/alarmwindow.h"
#include "tasks/clock.h"
#include "tasks/storedtasks.h"
#include "tasks/taskgrid.h"

using alarmplan::WallMinute;

namespace {

// Stands for the system's alarm: it remembers the moment it is set to and
// rings when the test says.
class FakeAlarmClock : public tasks::AlarmClock {
public:
    // Holds the moment last armed, or nothing after disarm; the tests read it to see which moment
    // TaskAlarms chose next.
    std::optional<WallMinute> armed;
    void arm(WallMinute moment) override { armed = moment; }
    void disarm() override { armed.reset(); }
    // Emits rang as the system alarm would; the test moves clock_now to the moment first, so
    // TaskAlarms finds it due.
    void ring() { emit rang(); }
};

// Parses "yyyy-MM-dd HH:mm"; other text gives an invalid QDateTime, which set_time rejects.
QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The time every tasks call reads through set_clock; init puts it back to 2026-12-13 14:00 before
// each test.
QDateTime clock_now;

// A task in category "B", shown as "重要，不急", state "进行中"; alarm is the lead in minutes, so "15:00"
// with 10 arms 14:50, and an empty time never arms.
daydata::Task timed(const std::string& text, const std::string& time, int alarm)
{
    return daydata::Task{"B", "进行中", text, time, alarm};
}

// With no window this gives an empty list, so a count of zero needs no null check.
QList<QWidget*> lines_of(tasks::AlarmWindow* w)
{
    return w ? w->findChildren<QWidget*>(QStringLiteral("alarm_line")) : QList<QWidget*>{};
}

// Joins when, text and category with "|", for example "15:00|开会|重要，不急".
QString line_text(QWidget* line)
{
    return child<QLabel>(line, "l_when")->text() + "|" + child<QLabel>(line, "l_text")->text() + "|" +
           child<QLabel>(line, "l_category")->text();
}

// Reads the stored state straight from the file, so the test checks what was written and not what
// the grid shows.
std::string stored_state(const std::string& text)
{
    return app_database->query("SELECT sState FROM vk_schedule WHERE sItem = ?", {text}).field_text(0);
}

}  // namespace

class TestTaskAlarms : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    tasks::TaskGrid grid_;
    int managers_opened_ = 0;
    int changes_ = 0;
    QList<QDate> days_shown_;

    // The program started: its alarms, with a clock the test rings.
    std::pair<std::unique_ptr<tasks::TaskAlarms>, FakeAlarmClock*> start()
    {
        // The clock's ownership moves into TaskAlarms below, so the raw pointer returned with it
        // is usable only while that TaskAlarms lives.
        auto clock = std::make_unique<FakeAlarmClock>();
        FakeAlarmClock* fake = clock.get();
        tasks::TaskAlarms::Host host;
        // The grid is the one list on screen the alarms can update when a task is finished from
        // the window.
        host.task_lists = [this] { return QList<tasks::TaskGrid*>{&grid_}; };
        host.show_day = [this](QDate d) { days_shown_ << d; };
        host.show_task_manager = [this] { ++managers_opened_; };
        host.tasks_changed = [this] { ++changes_; };
        auto alarms = std::make_unique<tasks::TaskAlarms>(std::move(host), std::move(clock), nullptr);
        // Reschedule arms the next moment and, as the missed test expects, opens the window for
        // moments already passed without any ring.
        alarms->reschedule();
        // Lets queued events run so that a window opened at start is in place before the test
        // looks.
        QCoreApplication::processEvents();
        return {std::move(alarms), fake};
    }

    void set_time(const char* text)
    {
        clock_now = at(text);
        QVERIFY(clock_now.isValid());
    }

    void store(const std::string& day, const std::vector<daydata::Task>& tasks)
    {
        // Stamped with now_stamp, which reads the test clock.
        daydata::replace_tasks(*app_database, day, tasks, tasks::now_stamp());
    }

private slots:
    void initTestCase()
    {
        // All tasks code reads time from clock_now from here until cleanupTestCase clears the
        // hook.
        tasks::set_clock([] { return clock_now; });
    }
    void cleanupTestCase() { tasks::set_clock({}); }
    void init()
    {
        // Each test gets a fresh folder and data file, so alarms stored as rung or snoozed in one
        // test never reach the next.
        dir_ = std::make_unique<QTemporaryDir>();
        set_program_folder(dir_->path().toStdString());
        open_data_file();
        set_time("2026-12-13 14:00");
        // The grid is shared by all tests; only finished_from_the_window fills it.
        grid_.clear_list();
        managers_opened_ = changes_ = 0;
        days_shown_.clear();
    }
    void cleanup()
    {
        // The data file is closed before its folder is removed.
        app_database.reset();
        dir_.reset();
    }

    void an_alarm_rings_at_its_moment_and_only_once()
    {
        // Only 开会 arms, at 15:00 less 10 minutes; the all-day task has no time.
        store("20261213", {timed("开会", "15:00", 10), timed("全天", "", 10)});
        {
            auto [alarms, clock] = start();
            QCOMPARE(clock->armed, std::optional(tasks::wall_minute_of(at("2026-12-13 14:50"))));
            QVERIFY(!alarms->window());
            set_time("2026-12-13 14:50");
            clock->ring();
            QVERIFY(alarms->window());
            const QList<QWidget*> lines = lines_of(alarms->window());
            QCOMPARE(lines.size(), 1);
            QCOMPARE(line_text(lines[0]), QStringLiteral("15:00|开会|重要，不急"));
            QCOMPARE(alarms->window()->windowTitle(), QStringLiteral("任务提醒"));
            // The only timed alarm has rung, so the fake is disarmed.
            QVERIFY(!clock->armed);  // nothing more to ring
        }
        // Closed or not, it does not come back after a restart.
        set_time("2026-12-13 15:30");
        auto [again, clock] = start();
        QVERIFY(!again->window());
        QVERIFY(!clock->armed);
    }

    void a_snooze_rings_again_also_after_a_restart()
    {
        store("20261213", {timed("开会", "15:00", 10)});
        {
            auto [alarms, clock] = start();
            set_time("2026-12-13 14:50");
            clock->ring();
            QWidget* line = lines_of(alarms->window()).value(0);
            QVERIFY(line);
            auto* snooze = child<QToolButton>(line, "bt_snooze");
            QCOMPARE(snooze->menu()->actions().size(), 5);
            // snooze_1 is 10 minutes: rung at 14:50, it arms 15:00.
            child<QAction>(snooze->menu(), "snooze_1")->trigger();  // 10 分钟
            QCOMPARE(clock->armed, std::optional(tasks::wall_minute_of(at("2026-12-13 15:00"))));
        }
        // At 14:55 the snooze moment is still ahead: no window, and the stored snooze is armed
        // again.
        set_time("2026-12-13 14:55");
        auto [alarms, clock] = start();
        QVERIFY(!alarms->window());
        QCOMPARE(clock->armed, std::optional(tasks::wall_minute_of(at("2026-12-13 15:00"))));
        set_time("2026-12-13 15:00");
        clock->ring();
        QCOMPARE(lines_of(alarms->window()).size(), 1);
        // The line shows the task's own time, not the snooze moment.
        QCOMPARE(child<QLabel>(lines_of(alarms->window())[0], "l_when")->text(), QStringLiteral("15:00"));
    }

    void tomorrow_at_this_time_across_the_year_end()
    {
        set_time("2026-12-31 08:00");
        store("20261231", {timed("年终总结", "09:00", 0)});
        auto [alarms, clock] = start();
        set_time("2026-12-31 09:00");
        clock->ring();
        // snooze_4 keeps the time and moves the day: 2026-12-31 09:00 becomes 2027-01-01 09:00.
        child<QAction>(child<QToolButton>(lines_of(alarms->window())[0], "bt_snooze")->menu(), "snooze_4")->trigger();
        QCOMPARE(clock->armed, std::optional(tasks::wall_minute_of(at("2027-01-01 09:00"))));
    }

    // Alarms whose moment passed while the program was not running ring at
    // its start, once, marked missed with their day and time.
    void missed_alarms_ring_at_the_next_start()
    {
        set_time("2026-12-13 08:00");
        store("20261213", {timed("早会", "09:00", 0), timed("午饭", "12:30", 0)});
        // Stored at 08:00 and started at 12:00: 09:00 has passed, 12:30 has not.
        set_time("2026-12-13 12:00");
        auto [alarms, clock] = start();
        const QList<QWidget*> lines = lines_of(alarms->window());
        QCOMPARE(lines.size(), 1);
        QCOMPARE(line_text(lines[0]), QStringLiteral("已错过 12月13日 09:00|早会|重要，不急"));
        QCOMPARE(clock->armed, std::optional(tasks::wall_minute_of(at("2026-12-13 12:30"))));
    }

    void more_than_ten_missed_are_summed_up()
    {
        set_time("2026-12-12 08:00");
        std::vector<daydata::Task> many;
        for (int i = 0; i < 12; ++i)
            many.push_back(
                timed("任务" + std::to_string(i), "09:" + std::string(i < 10 ? "0" : "") + std::to_string(i), 0));
        store("20261212", many);
        store("20261213", {timed("准时", "14:00", 0)});
        // 准时 is due at this very minute, so it is an ordinary line; the twelve from the day before
        // pass the limit of ten and show only as a count.
        set_time("2026-12-13 14:00");
        auto [alarms, clock] = start();
        QCOMPARE(lines_of(alarms->window()).size(), 1);  // the one due now
        QWidget* more = child<QWidget>(alarms->window(), "w_missed_more");
        QVERIFY(more->isVisibleTo(alarms->window()));
        QCOMPARE(child<QLabel>(more, "l_missed_more")->text(), QStringLiteral("错过了 12 个任务提醒。"));
        // The button goes to the task manager through the host and hides the summary.
        child<QPushButton>(more, "bt_show_missed")->click();
        QCOMPARE(managers_opened_, 1);
        QVERIFY(!more->isVisibleTo(alarms->window()));
        // Afterwards no row keeps an alarm moment, the missed ones included.
        QVERIFY(app_database->query("SELECT count(*) FROM vk_schedule WHERE nAlarmAt IS NOT NULL").field_text(0) ==
                "0");
    }

    // "完成": the file and the list on screen at once; the line goes, and
    // with the last line the window.
    void finished_from_the_window()
    {
        store("20261213", {timed("开会", "15:00", 10), timed("写报告", "15:00", 10)});
        // The grid is filled from the file so that "完成" has an on-screen task to change too.
        grid_.set_tasks(tasks::stored_tasks(QStringLiteral("20261213")));
        auto [alarms, clock] = start();
        set_time("2026-12-13 14:50");
        clock->ring();
        // QPointer turns null once the window is destroyed, which QTRY_VERIFY(!window) waits for.
        QPointer<tasks::AlarmWindow> window = alarms->window();
        QCOMPARE(lines_of(window).size(), 2);
        // Finishes only the first line, 开会; 写报告 must stay as it was.
        child<QPushButton>(lines_of(window)[0], "bt_done")->click();
        QCOMPARE(stored_state("开会"), std::string("已完成"));
        QCOMPARE(stored_state("写报告"), std::string("进行中"));
        QCOMPARE(grid_.task(0).state, QStringLiteral("已完成"));
        QCOMPARE(grid_.task(1).state, QStringLiteral("进行中"));
        // The host hears of the change once.
        QCOMPARE(changes_, 1);
        // The line goes after events have run, so the test polls.
        QTRY_COMPARE(lines_of(window).size(), 1);
        // Closing the last line ends the window without finishing its task.
        child<QPushButton>(lines_of(window)[0], "bt_close")->click();
        QTRY_VERIFY(!window);
        QCOMPARE(stored_state("写报告"), std::string("进行中"));
    }

    // A dialog open at the moment would block the window: it takes the
    // input itself until it is answered.
    void an_alarm_over_an_open_dialog()
    {
        store("20261213", {timed("开会", "15:00", 10)});
        auto [alarms, clock] = start();
        QDialog dialog;
        // An application-modal dialog would take all input before the alarm window opens.
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        QTRY_COMPARE(QApplication::activeModalWidget(), &dialog);
        set_time("2026-12-13 14:50");
        clock->ring();
        QVERIFY(alarms->window()->isVisible());
        // The alarm window is itself application-modal and kept on top, so it becomes the active
        // modal widget over the dialog.
        QCOMPARE(alarms->window()->windowModality(), Qt::ApplicationModal);
        QVERIFY(alarms->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(QApplication::activeModalWidget(), alarms->window());
    }
};

QTEST_MAIN(TestTaskAlarms)
#include "test_taskalarms.moc"
