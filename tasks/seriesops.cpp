/*
 * Turns the deletion of one occurrence of a repeating task into a deferred change of the data
 * file, chosen by the scope the user picks, and moves the task manager's list of series between
 * storage and TaskRow form. occurrence_deletion returns a lambda that holds the series uid and the
 * day by value, to be run later against a database. series_rows and write_series_list convert with
 * the storedtasks helpers.
 */
#include "tasks/seriesops.h"

#include <set>

#include "storage/datafile.h"
#include "storage/series.h"
#include "tasks/clock.h"
#include "tasks/scopedialog.h"
#include "tasks/storedtasks.h"

namespace tasks {

std::optional<SeriesChange> occurrence_deletion(const TaskRow& occurrence, QWidget* owner)
{
    // Converted to std::string here so the returned lambdas own their own copies and do not depend
    // on the row after this call.
    const std::string uid = occurrence.series.toStdString(), day = occurrence.occurrence.toStdString();
    switch (ask_scope(occurrence.text, QStringLiteral("要删除哪些？"), owner)) {
    // The time stamp is read when the change runs, not when the question is answered.
    case Scope::once: return [uid, day](TSQLiteDatabase& db) { series::remove_occurrence(db, uid, day, now_stamp()); };
    case Scope::following:
        return [uid, day](TSQLiteDatabase& db) { series::remove_following(db, uid, day, now_stamp()); };
    case Scope::all: return [uid](TSQLiteDatabase& db) { series::remove_all(db, uid); };
    case Scope::cancelled: break;
    }
    return std::nullopt;
}

QList<TaskRow> series_rows()
{
    QList<TaskRow> rows;
    for (const series::Series& s : series::all(open_app_database()))
        rows << from_storage(s.task);
    return rows;
}

void write_series_list(const QList<TaskRow>& rows)
{
    TSQLiteDatabase& db = open_app_database();
    // Edits and removals share one transaction, so the list is written back as a whole.
    in_transaction(db, [&] {
        std::set<std::string> kept;
        for (const TaskRow& row : rows) {
            const daydata::Task task = to_storage(row);
            kept.insert(task.uid);
            const std::optional<series::Series> s = series::find(db, task.uid);
            // A series with no matching uid is skipped, and one whose task compares equal is not
            // rewritten; TaskRow equality ignores uid, series and occurrence.
            if (s && !(s->task == task))
                series::edit_all(db, task.uid, task, now_stamp());
        }
        // The loop walks its own vector copy of the series, so remove_all inside it does not
        // change what is being iterated.
        for (const series::Series& s : std::vector<series::Series>(series::all(db)))
            if (kept.count(s.task.uid) == 0)
                series::remove_all(db, s.task.uid);
    });
}

}  // namespace tasks
