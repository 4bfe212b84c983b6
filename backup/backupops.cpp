/*
 * Runs the three data-copy actions the user sees by pairing a file choice with the datacopy
 * storage calls and reporting the outcome in message boxes. Each action gets a path from
 * choose_file, which uses the installed hook when one is set and a Qt save or open dialog
 * otherwise. An empty path ends the action. The storage call runs inside uikit::report_errors, and
 * the success message is shown only when that call gives true. A restore checks the chosen copy
 * before asking, and passes a fresh timestamped path in the backup folder to restore_backup as the
 * safety copy.
 */
#include "backup/backupops.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>

#include "storage/backup.h"
#include "storage/datafile.h"
#include "uikit/errors.h"
#include "uikit/messagebox.h"

namespace backup {

namespace {

// While empty, choose_file shows the real dialogs instead.
FileChoiceHook file_choice_hook;

const QString file_filter = QStringLiteral("Velkin 数据文件 (*.db);;所有文件 (*)");

// Local date and time down to the second; this is the stamp put into generated backup file names.
QString now_stamp() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")); }

QString native(const std::string& path) { return QDir::toNativeSeparators(QString::fromStdString(path)); }

QString choose_file(QWidget* owner, bool save, const QString& proposed)
{
    if (file_choice_hook)
        return file_choice_hook(save, proposed);
    return save ? QFileDialog::getSaveFileName(owner, QStringLiteral("备份数据"), proposed, file_filter)
                : QFileDialog::getOpenFileName(owner, QStringLiteral("恢复数据"), proposed, file_filter);
}

// Gives the path proposed for a manual copy. The same path is used for the safety copy taken
// before a restore.
std::string new_copy_path()
{
    return datacopy::backup_folder() + datacopy::backup_file_name(now_stamp().toStdString());
}

}  // namespace

void set_file_choice_hook(FileChoiceHook hook) { file_choice_hook = std::move(hook); }

void make_backup(QWidget* owner)
{
    // The save dialog opens on a fresh timestamped name inside the backup folder.
    const QString chosen = choose_file(owner, true, QString::fromStdString(new_copy_path()));
    if (chosen.isEmpty())
        return;
    const std::string target = chosen.toStdString();
    if (uikit::report_errors([&] { datacopy::write_backup(open_app_database(), target); }))
        uikit::message_box(owner, QStringLiteral("数据已备份到“%1”。").arg(native(target)));
}

bool restore_from_backup(QWidget* owner)
{
    // The open dialog starts in the backup folder itself rather than on a file name.
    const QString chosen = choose_file(owner, false, QString::fromStdString(datacopy::backup_folder()));
    if (chosen.isEmpty())
        return false;
    const std::string source = chosen.toStdString();
    // Refused before the question, so the user is never asked about a file
    // that cannot be restored.
    if (!uikit::report_errors([&] { datacopy::check_backup(source); }))
        return false;
    // Computed once, so that the question, restore_backup and the closing message all name the
    // same path.
    const std::string safety = new_copy_path();
    // Any answer other than Yes, including closing the box, leaves the data untouched.
    if (uikit::message_box(
            owner,
            QStringLiteral("用“%1”中的数据替换现在所有的任务、便笺和纪念日吗？\n现在的数据会先备份到“%2”。")
                .arg(native(source), native(safety)),
            QString(), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    if (!uikit::report_errors([&] { datacopy::restore_backup(open_app_database(), source, safety); }))
        return false;
    uikit::message_box(
        owner, QStringLiteral("数据已从“%1”恢复。\n原来的数据保存在“%2”。").arg(native(source), native(safety)));
    return true;
}

// Passes the day as yyyyMMdd and a yyyyMMdd-HHmmss stamp built from `today` plus the current clock
// time. A failure is shown by report_errors and not returned.
void make_daily_backup(QDate today, int keep)
{
    uikit::report_errors([&] {
        datacopy::daily_backup(open_app_database(), today.toString(QStringLiteral("yyyyMMdd")).toStdString(),
                               today.toString(QStringLiteral("yyyyMMdd")).toStdString() + "-" +
                                   QTime::currentTime().toString(QStringLiteral("HHmmss")).toStdString(),
                               keep);
    });
}

}  // namespace backup
