// The copies of the data file as the user meets them: "备份数据…" and
// "恢复数据…" in the main window's menu, and the copy of the day made at the
// first start of each day.
#pragma once

#include <QDate>
#include <QString>
#include <functional>

class QWidget;

namespace backup {

// "备份数据…": the file dialog proposes velkin-yyyymmdd-hhmmss.db in the
// backup folder; the copy is written where the user chooses and the place
// is told.  A failure is shown, naming the file.
void make_backup(QWidget* owner);

// "恢复数据…": the user chooses a copy and confirms; the copy is checked,
// the current data copied to the backup folder, then replaced.  True when
// the data changed; a refused copy is named with the reason, and the data
// stays as it was.
bool restore_from_backup(QWidget* owner);

// The copy of the day, keeping the newest `keep`; a failure is shown and
// the program goes on.
void make_daily_backup(QDate today, int keep);

// Replaces the file dialogs: gets whether a file is saved (or opened) and
// the name proposed, returns the name chosen or "" for a cancel.  An empty
// hook restores the dialogs.
using FileChoiceHook = std::function<QString(bool save, const QString& proposed)>;
void set_file_choice_hook(FileChoiceHook hook);

}  // namespace backup
