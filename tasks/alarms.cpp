#include "tasks/alarms.h"

#include <QDBusConnection>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/platform.h"
#include "storage/datafile.h"
#include "storage/daydata.h"
#include "storage/series.h"
#include "tasks/alarmwindow.h"
#include "tasks/clock.h"
#include "tasks/daypage.h"
#include "tasks/schedulemanage.h"
#include "tasks/taskgrid.h"
#include "tasks/taskrow.h"
#include "uikit/dayhost.h"
#include "uikit/desktopnotice.h"
#include "uikit/errors.h"

namespace tasks {

namespace {

using alarmplan::WallMinute;

// Where the system has no alarm by the wall clock, the program's own timer
// looks at least this often, so that a clock set or a sleep is noticed.
constexpr int fallback_look_ms = 60 * 1000;

QDate qdate_of(const std::string& daykey)
{
    return QDate::fromString(QString::fromStdString(daykey), QStringLiteral("yyyyMMdd"));
}

RingingAlarm ringing(const daydata::AlarmRow& row, WallMinute now)
{
    const std::vector<alarmplan::Due> due = alarmplan::due_at(now, {row.stamp});
    RingingAlarm alarm;
    alarm.uid = QString::fromStdString(row.task.uid);
    alarm.series = QString::fromStdString(row.task.series);
    alarm.occurrence = QString::fromStdString(row.task.occurrence);
    alarm.day = qdate_of(row.daykey);
    alarm.time = QString::fromStdString(row.task.time);
    alarm.text = QString::fromStdString(row.task.text);
    alarm.category = QString::fromStdString(row.task.category);
    alarm.stamp = row.stamp;
    alarm.missed = due.empty() || due.front().missed;
    return alarm;
}

}  // namespace

// The system's clock: on Linux a timerfd on the wall clock (see
// platform.h), the zone file watched, and logind's word of a wake-up.
class SystemAlarmClock final : public AlarmClock {
    Q_OBJECT

public:
    SystemAlarmClock()
    {
        if (const std::intptr_t alarm = platform::wall_clock_alarm(); alarm >= 0) {
            wall_clock_ = new QSocketNotifier(static_cast<qintptr>(alarm), QSocketNotifier::Read, this);
            connect(wall_clock_, &QSocketNotifier::activated, this, [this] {
                switch (platform::take_wall_clock_event()) {
                case platform::WallClockEvent::due: emit rang(); break;
                case platform::WallClockEvent::clock_set: emit time_changed(); break;
                case platform::WallClockEvent::none: break;
                }
            });
        } else {
            fallback_ = new QTimer(this);
            fallback_->setSingleShot(true);
            connect(fallback_, &QTimer::timeout, this, &AlarmClock::time_changed);
        }
        if (const std::intptr_t zone = platform::watch_time_zone(); zone >= 0) {
            auto* zone_watch = new QSocketNotifier(static_cast<qintptr>(zone), QSocketNotifier::Read, this);
            connect(zone_watch, &QSocketNotifier::activated, this, [this] {
                if (platform::take_time_zone_change())
                    emit time_changed();
            });
        }
        // The alarm by the wall clock rings after a sleep all the same: logind
        // only makes it sooner, and without it nothing is lost.
        QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.login1"),
                                             QStringLiteral("/org/freedesktop/login1"),
                                             QStringLiteral("org.freedesktop.login1.Manager"),
                                             QStringLiteral("PrepareForSleep"), this, SLOT(PrepareForSleep(bool)));
    }
    ~SystemAlarmClock() override
    {
        if (wall_clock_)
            platform::clear_wall_clock_alarm();
    }

    void arm(WallMinute moment) override
    {
        if (wall_clock_) {
            const DateCn::Date day = alarmplan::day_of(moment);
            const int minute = alarmplan::minute_of_day(moment);
            platform::set_wall_clock_alarm(DateCn::year_of(day), DateCn::month_of(day), DateCn::day_of(day),
                                           minute / 60, minute % 60);
            return;
        }
        // Looked at again at least once a minute, for a clock set meanwhile.
        const qint64 ms = now().msecsTo(local_time_of(moment));
        fallback_->start(static_cast<int>(std::clamp<qint64>(ms, 0, fallback_look_ms)));
    }

    void disarm() override
    {
        if (wall_clock_)
            platform::clear_wall_clock_alarm();
        else
            fallback_->start(fallback_look_ms);
    }

private slots:
    void PrepareForSleep(bool sleeping)
    {
        if (!sleeping)
            emit time_changed();
    }

private:
    QSocketNotifier* wall_clock_ = nullptr;
    QTimer* fallback_ = nullptr;
};

std::unique_ptr<AlarmClock> system_alarm_clock() { return std::make_unique<SystemAlarmClock>(); }

namespace {

// The occurrence of a series as a row of its own on its day, with the
// series' content in `state`, ringing at `alarm_at` (0: no more).
void write_occurrence(TSQLiteDatabase& db, const RingingAlarm& alarm, const QString& state, alarmplan::Stamp alarm_at)
{
    const std::optional<series::Series> s = series::find(db, alarm.series.toStdString());
    if (!s)
        return;
    daydata::Task task = s->task;
    task.state = state.toStdString();
    const std::string occurrence = alarm.occurrence.toStdString();
    series::write_exception(db, alarm.series.toStdString(), occurrence, occurrence, task, alarm_at, now_stamp());
}

}  // namespace

TaskAlarms::TaskAlarms(Host host, std::unique_ptr<AlarmClock> clock, QObject* parent)
    : QObject(parent), host_(std::move(host)), clock_(std::move(clock))
{
    clock_->setParent(nullptr);
    connect(clock_.get(), &AlarmClock::rang, this, &TaskAlarms::ring_due);
    connect(clock_.get(), &AlarmClock::time_changed, this, &TaskAlarms::reschedule);
}

TaskAlarms::~TaskAlarms()
{
    if (window_)
        window_->close();
}

AlarmWindow* TaskAlarms::window() const { return window_; }

void TaskAlarms::reschedule()
{
    uikit::report_errors([this] {
        TSQLiteDatabase& db = open_app_database();
        std::optional<alarmplan::Stamp> next = daydata::next_alarm(db);
        // A moment another program wrote that is no moment rings no more.
        while (next && !alarmplan::minute_of(*next)) {
            daydata::drop_alarms_at(db, *next);
            next = daydata::next_alarm(db);
        }
        next_ = next ? alarmplan::minute_of(*next) : std::nullopt;
    });
    if (!next_) {
        clock_->disarm();
        return;
    }
    if (*next_ <= wall_now()) {
        QTimer::singleShot(0, this, &TaskAlarms::ring_due);
        return;
    }
    clock_->arm(*next_);
}

// Each alarm counts as shown the moment it is taken from the file: it does
// not ring again after a restart, whatever becomes of its line.
void TaskAlarms::ring_due()
{
    const WallMinute moment = wall_now();
    QList<RingingAlarm> alarms;
    const bool read = uikit::report_errors([&] {
        TSQLiteDatabase& db = open_app_database();
        std::vector<std::string> rows;
        for (const daydata::AlarmRow& row : daydata::alarms_due(db, alarmplan::stamp_of(moment))) {
            alarms << ringing(row, moment);
            rows.push_back(row.row);
        }
        daydata::mark_alarms_shown(db, rows, alarmplan::stamp_of(moment));
    });
    if (read && !alarms.isEmpty()) {
        if (!window_)
            window_ = new AlarmWindow({[this](const RingingAlarm& a, alarmplan::Snooze how) { snooze(a, how); },
                                       [this](const RingingAlarm& a) { finish(a); },
                                       [this] {
                                           if (host_.show_task_manager)
                                               host_.show_task_manager();
                                       }});
        window_->add(alarms);
        int missed = 0;
        for (const RingingAlarm& a : alarms)
            missed += a.missed ? 1 : 0;
        for (const RingingAlarm& a : alarms)
            if (!a.missed || missed <= most_missed_lines)
                notify(a);
        if (missed > most_missed_lines)
            uikit::notify_desktop(QStringLiteral("任务提醒"), missed_sum_words(missed));
    }
    reschedule();
}

void TaskAlarms::notify(const RingingAlarm& alarm)
{
    QString body = alarm.time + QLatin1Char(' ') + alarm.text;
    if (const QString words = category_words(alarm.category); !words.isEmpty())
        body += QStringLiteral("（%1）").arg(words);
    if (alarm.missed)
        body = missed_words(alarm) + QLatin1Char(' ') + body;
    QPointer<TaskAlarms> self(this);
    uikit::notify_desktop(QStringLiteral("任务提醒"), body,
                          {{QStringLiteral("snooze"), QStringLiteral("稍后提醒")},
                           {QStringLiteral("done"), QStringLiteral("完成")},
                           {uikit::default_action, QStringLiteral("查看")}},
                          [self, alarm](const QString& key) {
                              if (!self)
                                  return;
                              if (key == QLatin1String("snooze"))
                                  self->snooze(alarm, alarmplan::Snooze::minutes10);
                              else if (key == QLatin1String("done"))
                                  self->finish(alarm);
                              else if (key == uikit::default_action && self->host_.show_day)
                                  self->host_.show_day(alarm.day);
                              if (self->window_ && key != uikit::default_action)
                                  self->window_->remove(alarm);
                          });
}

// An occurrence of a series that is no row of its own becomes one, to
// ring, or be finished, on its own.
void TaskAlarms::snooze(const RingingAlarm& alarm, alarmplan::Snooze how)
{
    const alarmplan::Stamp at = alarmplan::stamp_of(alarmplan::snoozed(wall_now(), how));
    uikit::report_errors([&] {
        TSQLiteDatabase& db = open_app_database();
        if (alarm.uid.isEmpty())
            write_occurrence(db, alarm, state_open, at);
        else
            daydata::set_alarm(db, alarm.uid.toStdString(), at);
    });
    reschedule();
}

// The file first, then every list on screen that shows the task, so that
// a later write of the list does not undo it.
void TaskAlarms::finish(const RingingAlarm& alarm)
{
    const bool written = uikit::report_errors([&] {
        TSQLiteDatabase& db = open_app_database();
        if (alarm.uid.isEmpty())
            write_occurrence(db, alarm, state_done, 0);
        else
            daydata::set_task_state(db, alarm.uid.toStdString(), state_done.toStdString());
    });
    if (!written)
        return;
    if (host_.task_lists)
        for (TaskGrid* grid : host_.task_lists()) {
            const int row =
                alarm.uid.isEmpty() ? grid->row_of_occurrence(alarm.series, alarm.occurrence) : grid->row_of(alarm.uid);
            if (row < 0)
                continue;
            TaskRow task = grid->task(row);
            task.state = state_done;
            grid->set_task(row, task);
            grid->viewport()->update();
        }
    if (host_.tasks_changed)
        host_.tasks_changed();
}

}  // namespace tasks

namespace tasks {

TaskAlarms* start_alarms(DayTaskPage& page, uikit::DayHost& host, std::function<void()> to_front,
                         std::function<void()> open_task_manager, QObject* parent)
{
    TaskAlarms::Host alarms_host;
    alarms_host.task_lists = [&page] {
        QList<TaskGrid*> lists{&page.grid()};
        if (ScheduleManageWindow* manager = open_schedule_manager())
            lists << &manager->grid();
        return lists;
    };
    alarms_host.show_day = [&host, to_front](QDate day) {
        if (to_front)
            to_front();
        host.show_day(day, uikit::DayPage::Tasks);
    };
    alarms_host.show_task_manager = std::move(open_task_manager);
    alarms_host.tasks_changed = [&host] { host.redraw_selected_month(); };
    return new TaskAlarms(std::move(alarms_host), system_alarm_clock(), parent);
}

}  // namespace tasks

#include "alarms.moc"
