// One task as the task grids and the task editor hold it, and the plan
// string in which the editor hands a task over.
#pragma once

#include <QList>
#include <QString>

#include "calendar/alarmplan.h"
#include "uikit/blanks.h"

namespace tasks {

inline const QString state_open = QStringLiteral("进行中");
inline const QString state_done = QStringLiteral("已完成");
// The four categories, in the order of the editor's choices.
inline const QString category_letters = QStringLiteral("ABCD");

// No alarm, as the editor's "不提醒" stands for it.
constexpr int no_alarm = alarmplan::no_alarm;

struct TaskRow {
    QString category;  // "A" to "D"
    QString state;  // state_open or state_done
    QString text;
    QString time = {};  // "hh:mm"; empty for an all-day task
    int alarm = no_alarm;  // minutes before the time
    // The task's identity in the data file; empty for a task not stored
    // yet, and for an occurrence of a series that is no row of its own.
    // Two rows are equal when they say the same.
    QString uid = {};
    // How it repeats (repeat.h's rule text), for a series and each of its
    // occurrences; empty for a task of one day.
    QString rule = {};
    // Of an occurrence of a series: the series' uid and the occurrence's day.
    QString series = {};
    QString occurrence = {};
    bool operator==(const TaskRow& other) const
    {
        return category == other.category && state == other.state && text == other.text && time == other.time &&
               alarm == other.alarm && rule == other.rule;
    }
    bool repeats() const { return !rule.isEmpty(); }
};

// How a day's list is shown: all-day tasks first, in their order, then the
// timed ones by their time (tasks of one time in their order).
bool shown_before(const TaskRow& a, const TaskRow& b);
QList<TaskRow> in_time_order(QList<TaskRow> tasks);

using uikit::is_blank;
using uikit::trim_blanks;

// The place of the task's category in category_letters; -1 for any other
// text (only a hand-edited file holds one).
int category_index(const TaskRow& task);

// The plan string of a task: the category digit "0" to "3", the state digit
// ("0" open, "1" finished), then the text.
QString plan_of(const TaskRow& task);
// The task a plan string stands for; a state digit other than "0" means
// finished.
TaskRow task_of_plan(const QString& plan);

}  // namespace tasks
