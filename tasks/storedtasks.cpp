/*
 * Converts between the tasks module's TaskRow and the storage layer's daydata::Task, field for
 * field, in both directions. It also loads one day's stored tasks from the application database
 * and returns them in display order.
 */
#include "tasks/storedtasks.h"

#include "storage/datafile.h"

namespace tasks {

daydata::Task to_storage(const TaskRow& task)
{
    // The first six fields are set in the aggregate's order; rule, series and occurrence are
    // assigned afterwards.
    daydata::Task t{task.category.toStdString(),
                    task.state.toStdString(),
                    task.text.toStdString(),
                    task.time.toStdString(),
                    task.alarm,
                    task.uid.toStdString()};
    t.rule = task.rule.toStdString();
    t.series = task.series.toStdString();
    t.occurrence = task.occurrence.toStdString();
    return t;
}

TaskRow from_storage(const daydata::Task& t)
{
    return {QString::fromStdString(t.category),
            QString::fromStdString(t.state),
            QString::fromStdString(t.text),
            QString::fromStdString(t.time),
            t.alarm,
            QString::fromStdString(t.uid),
            QString::fromStdString(t.rule),
            QString::fromStdString(t.series),
            QString::fromStdString(t.occurrence)};
}

std::vector<daydata::Task> to_storage(const QList<TaskRow>& tasks)
{
    std::vector<daydata::Task> stored;
    // The QList size is never negative, so the cast to size_t is exact.
    stored.reserve(static_cast<std::size_t>(tasks.size()));
    for (const TaskRow& task : tasks)
        stored.push_back(to_storage(task));
    return stored;
}

QList<TaskRow> stored_tasks(const QString& day)
{
    QList<TaskRow> tasks;
    for (const daydata::Task& t : daydata::load_tasks(open_app_database(), day.toStdString()))
        tasks.append(from_storage(t));
    // This puts all-day tasks first, keeping their stored order, and then timed tasks by time.
    return in_time_order(tasks);
}

}  // namespace tasks
