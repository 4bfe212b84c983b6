// The main window's "导出日历…" and "导入日历…": the export dialog
// frm_ics_export, the file dialog, and the import result window
// frm_ics_import that lists what was imported and what was skipped and why.
#pragma once

#include <QDate>
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

namespace Ui {
class frm_ics_export;
class frm_ics_import;
}  // namespace Ui

namespace exchange {

struct ImportReport;

class Tfrm_ics_export : public QDialog {
    Q_OBJECT

public:
    explicit Tfrm_ics_export(QDate today, QWidget* parent = nullptr);
    ~Tfrm_ics_export() override;
    // The chosen days as DayKeys, both empty for all days.
    std::pair<QString, QString> range() const;

private slots:
    void rb_rangeToggled(bool on);

private:
    std::unique_ptr<Ui::frm_ics_export> ui;
};

class Tfrm_ics_import : public QDialog {
    Q_OBJECT

public:
    Tfrm_ics_import(const QString& path, const ImportReport& report, QWidget* parent = nullptr);
    ~Tfrm_ics_import() override;

private:
    std::unique_ptr<Ui::frm_ics_import> ui;
};

// Which file the user is asked for.
enum class FileChoice { Export, Import };

// Asks for the .ics file to write or read; empty when cancelled.  Tests
// replace the file dialog with a hook (an empty hook restores it).
QString choose_calendar_file(QWidget* owner, FileChoice choice);
using FileChooserHook = std::function<QString(QWidget* owner, FileChoice choice)>;
void set_file_chooser_hook(FileChooserHook hook);

// "导出日历…": the range, the file, the export, and a message that tells
// how much was written.
void show_export_calendar(QWidget* owner, QDate today);

// "导入日历…": the file, the import and its result window.  True when
// something was added to the data file.
bool show_import_calendar(QWidget* owner);

}  // namespace exchange
