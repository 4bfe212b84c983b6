// What the task lists do with the series of repeating tasks besides a day's
// occurrences: the deletion of an occurrence, asked "仅此一次", "此次及以后"
// or "全部", and the task manager's list of every series.
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "tasks/taskrow.h"

class QWidget;
class TSQLiteDatabase;

namespace tasks {

// A change of the data file, for the caller to make once its list is
// written back.
using SeriesChange = std::function<void(TSQLiteDatabase&)>;

// Asks over `owner` which occurrences of the series of `occurrence` (a row
// of a list) its deletion reaches: the change that deletes them, or
// nothing when the question was cancelled.
std::optional<SeriesChange> occurrence_deletion(const TaskRow& occurrence, QWidget* owner);

// The key of the task manager's node "重复任务".
inline const QString series_list_key = QStringLiteral("series");
// Every series as a row of a list, in the order stored.
QList<TaskRow> series_rows();
// Writes the list of series back: a row that says other than its series
// changes the whole series, and a series no row is left for is deleted
// with its occurrences.
void write_series_list(const QList<TaskRow>& rows);

}  // namespace tasks
