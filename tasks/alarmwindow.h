// The reminder window "任务提醒": one line for each alarm that rings, with
// its time, text and category and the buttons "稍后提醒" (a choice of how
// long), "完成" and "关闭".  Alarms that ring while it is open join it.
// Alarms missed while the program was not running are marked "已错过" with
// their time; more than ten are summed up in one line.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "calendar/alarmplan.h"

namespace Ui {
class frm_alarm;
}

namespace tasks {

// One alarm as the window shows it.
struct RingingAlarm {
    QString uid;  // the task's; empty for an occurrence of a series that is no row of its own
    QString series;  // of an occurrence of a series: the series' uid, and
    QString occurrence;  // the DayKey of the occurrence
    QDate day;
    QString time;  // "hh:mm"
    QString text;
    QString category;  // "A" to "D"
    alarmplan::Stamp stamp = 0;  // when it rang
    bool missed = false;
};

// What the window's buttons ask for; the window only shows.
struct AlarmAnswers {
    std::function<void(const RingingAlarm&, alarmplan::Snooze)> snooze;
    std::function<void(const RingingAlarm&)> done;
    // The missed alarms summed up: the task manager.
    std::function<void()> show_missed;
};

// More missed alarms than this are summed up in one line.
constexpr int most_missed_lines = 10;

class AlarmWindow : public QWidget {
    Q_OBJECT

public:
    explicit AlarmWindow(AlarmAnswers answers);
    ~AlarmWindow() override;

    // Adds the alarms' lines (or the line of the missed ones summed up) and
    // shows the window on top, over a dialog that is open too.
    void add(const QList<RingingAlarm>& alarms);
    // Takes the line of `alarm` away, answered elsewhere (from the desktop's
    // notification).
    void remove(const RingingAlarm& alarm);
    int line_count() const;

private:
    void add_line(const RingingAlarm& alarm);
    void add_missed_sum(const QList<RingingAlarm>& missed);
    void remove_line(QWidget* line);
    void show_on_top();

    std::unique_ptr<Ui::frm_alarm> ui;
    AlarmAnswers answers_;
    int missed_summed_ = 0;
};

// "重要，急" for "A" and so on; empty for another letter.
QString category_words(const QString& letter);
// "已错过 12月13日": what a missed alarm says before its time.
QString missed_words(const RingingAlarm& alarm);
// "错过了 12 个任务提醒。": the line that sums up missed alarms.
QString missed_sum_words(int missed);

}  // namespace tasks
