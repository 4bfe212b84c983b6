// The alarms of the tasks: one timer, set to the next alarm, never a poll.
// It is set again after every change of tasks, when the system clock is set
// or the time zone changes, and when the machine wakes from sleep.  An
// alarm that rings is shown in the window "任务提醒" and sent to the
// desktop's notifications, and from then on counts as shown, across
// restarts, whatever becomes of the window; a snoozed one rings again at
// its new time.  Alarms whose moment passed while the program was not
// running, or while the machine slept, ring at the next start or wake-up,
// marked as missed.
#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "calendar/alarmplan.h"

namespace uikit {
class DayHost;
}

namespace tasks {

class AlarmWindow;
class TaskGrid;
struct RingingAlarm;

// How the alarms wait for their moment: the system's alarm by the wall
// clock where there is one, which rings after a sleep too and tells when the
// clock is set; a timer of the program's own otherwise.  Tests put one of
// their own in its place.
class AlarmClock : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // Rings at the local moment `moment`, or at once when it is past.
    virtual void arm(alarmplan::WallMinute moment) = 0;
    virtual void disarm() = 0;

signals:
    void rang();
    // The clock was set, the time zone changed or the machine woke up: the
    // moments are to be looked at again.
    void time_changed();
};
std::unique_ptr<AlarmClock> system_alarm_clock();

class TaskAlarms : public QObject {
    Q_OBJECT

public:
    // What the alarms need of the main window: the task lists on screen, to
    // show a task finished from the window or a notification at once; the
    // way to show a day (a click on a notification), and the task manager
    // (the missed alarms summed up).
    struct Host {
        std::function<QList<TaskGrid*>()> task_lists;
        std::function<void(QDate)> show_day;
        std::function<void()> show_task_manager;
        // After a task was finished here: the month's marks and lists follow.
        std::function<void()> tasks_changed;
    };

    TaskAlarms(Host host, std::unique_ptr<AlarmClock> clock, QObject* parent);
    ~TaskAlarms() override;

    // Sets the one timer to the next alarm, and rings those due now.  Cheap:
    // one step into the data file's index of alarms.
    void reschedule();

    // The moment the timer is set to; nothing when no alarm is pending.
    std::optional<alarmplan::WallMinute> next_moment() const { return next_; }
    // The window on screen, if any.
    AlarmWindow* window() const;

    // The answers of the window and of a notification.
    void snooze(const RingingAlarm& alarm, alarmplan::Snooze how);
    void finish(const RingingAlarm& alarm);

    // Rings the alarms due now: the window, the notifications; each counts
    // as shown from then on.
    void ring_due();

private:
    void notify(const RingingAlarm& alarm);

    Host host_;
    std::unique_ptr<AlarmClock> clock_;
    std::optional<alarmplan::WallMinute> next_;
    QPointer<AlarmWindow> window_;
};

class DayTaskPage;

// The alarms of the main window: the lists on screen are `page`'s and the
// task manager's; a click on a notification brings the window to the front
// (`to_front`) on the task's day; the missed alarms summed up open the task
// manager (`open_task_manager`).  Set to the first alarm once the window
// shows, and again at every redraw of the month, which follows every write
// of tasks.
TaskAlarms* start_alarms(DayTaskPage& page, uikit::DayHost& host, std::function<void()> to_front,
                         std::function<void()> open_task_manager, QObject* parent);

}  // namespace tasks
