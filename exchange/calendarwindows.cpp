/*
 * Runs calendar export and import from the user's side. The export dialog yields a pair of day
 * keys, and a file is chosen through a chooser that tests can replace. export_calendar or
 * import_calendar then works on the application database. A failure of the whole operation arrives
 * as ExchangeError and is shown as a warning. An export reports its counts and skipped rows in one
 * message box, while an import opens a result window listing imported and skipped entries with
 * reasons.
 */
#include "exchange/calendarwindows.h"

#include <QFileDialog>
#include <QPushButton>

#include "exchange/calendarfile.h"
#include "storage/datafile.h"
#include "ui_frm_ics_export.h"
#include "ui_frm_ics_import.h"
#include "uikit/messagebox.h"
#include "uikit/modal.h"

namespace exchange {

namespace {

// The hook lives in a function-local static, built on first use, so set_file_chooser_hook works
// whenever it is called, even before any window exists.
FileChooserHook& file_chooser_hook()
{
    static FileChooserHook hook;
    return hook;
}

const QString ics_filter = QStringLiteral("iCalendar 文件 (*.ics);;所有文件 (*)");

QString q(const std::string& s) { return QString::fromStdString(s); }

// Day keys are eight digits, year then month then day, so the 5th of March of a year becomes
// YYYY0305 and string order matches date order.
QString daykey(QDate d) { return d.toString(QStringLiteral("yyyyMMdd")); }

QString counts(int tasks, int notes, int anniversaries)
{
    return QStringLiteral("%1 项任务、%2 条记事、%3 个纪念日").arg(tasks).arg(notes).arg(anniversaries);
}

}  // namespace

Tfrm_ics_export::Tfrm_ics_export(QDate today, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frm_ics_export>())
{
    ui->setupUi(this);
    // The range defaults to the calendar year of `today`, 1 January to 31 December.
    ui->de_first->setDate(QDate(today.year(), 1, 1));
    ui->de_last->setDate(QDate(today.year(), 12, 31));
    connect(ui->rb_range, &QRadioButton::toggled, this, &Tfrm_ics_export::rb_rangeToggled);
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

Tfrm_ics_export::~Tfrm_ics_export() = default;

void Tfrm_ics_export::rb_rangeToggled(bool on)
{
    ui->de_first->setEnabled(on);
    ui->de_last->setEnabled(on);
}

// The ends in either order.
std::pair<QString, QString> Tfrm_ics_export::range() const
{
    // With the range button unchecked both keys are empty, which export_calendar takes as all
    // days.
    if (!ui->rb_range->isChecked())
        return {};
    const QDate a = ui->de_first->date(), b = ui->de_last->date();
    // min and max let the user pick the ends in either order: first the 20th and last the 5th of a
    // month still gives the 5th as first.
    return {daykey(std::min(a, b)), daykey(std::max(a, b))};
}

Tfrm_ics_import::Tfrm_ics_import(const QString& path, const ImportReport& report, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frm_ics_import>())
{
    ui->setupUi(this);
    // The two-argument arg fills %1 and %2, and the skipped count then fills %3, the lowest marker
    // left.
    ui->l_summary->setText(QStringLiteral("从 %1 导入了 %2；%3 项未导入。")
                               .arg(path, counts(report.tasks, report.notes, report.anniversaries))
                               .arg(report.skipped.size()));
    QStringList imported, skipped;
    imported.reserve(static_cast<qsizetype>(report.imported.size()));
    for (const ImportEntry& e : report.imported)
        imported << (e.note.empty() ? q(e.what) : q(e.what) + QStringLiteral("（") + q(e.note) + QStringLiteral("）"));
    for (const ImportEntry& e : report.skipped)
        skipped << q(e.what) + QStringLiteral("：") + q(e.reason);
    ui->lw_imported->addItems(imported);
    ui->lw_skipped->addItems(skipped);
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
}

Tfrm_ics_import::~Tfrm_ics_import() = default;

void set_file_chooser_hook(FileChooserHook hook) { file_chooser_hook() = std::move(hook); }

QString choose_calendar_file(QWidget* owner, FileChoice choice)
{
    // A set hook answers for both choices; an empty std::function tests false, so clearing the
    // hook brings back the real dialogs.
    if (file_chooser_hook())
        return file_chooser_hook()(owner, choice);
    if (choice == FileChoice::Import)
        return QFileDialog::getOpenFileName(owner, QStringLiteral("导入日历"), QString(), ics_filter);
    // A dialog object rather than a static helper lets the save dialog propose velkin.ics and add
    // .ics to a name typed without a suffix.
    QFileDialog dialog(owner, QStringLiteral("导出日历"), QString(), ics_filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("ics"));
    dialog.selectFile(QStringLiteral("velkin.ics"));
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

void show_export_calendar(QWidget* owner, QDate today)
{
    Tfrm_ics_export dialog(today, owner);
    // Cancelling the range dialog ends the command before any file is asked for.
    if (uikit::show_modal(dialog, owner) != QDialog::Accepted)
        return;
    const auto [first, last] = dialog.range();
    const QString path = choose_calendar_file(owner, FileChoice::Export);
    if (path.isEmpty())
        return;
    try {
        // Only ExchangeError is caught here; any other exception goes on to the caller.
        const ExportReport report =
            export_calendar(open_app_database(), path.toStdString(), {first.toStdString(), last.toStdString()});
        QString text =
            QStringLiteral("已将 %1 导出到 %2。").arg(counts(report.tasks, report.notes, report.anniversaries), path);
        for (const std::string& s : report.skipped)
            text += QStringLiteral("\n未导出：") + q(s);
        uikit::message_box(owner, text);
    } catch (const ExchangeError& e) {
        uikit::message_box(owner, q(e.what()), {}, QMessageBox::Warning);
    }
}

bool show_import_calendar(QWidget* owner)
{
    const QString path = choose_calendar_file(owner, FileChoice::Import);
    if (path.isEmpty())
        return false;
    ImportReport report;
    try {
        // The report is filled inside the try, so the result window is built only after a
        // successful import; a failure shows its warning and returns false.
        report = import_calendar(open_app_database(), path.toStdString());
    } catch (const ExchangeError& e) {
        uikit::message_box(owner, q(e.what()), {}, QMessageBox::Warning);
        return false;
    }
    Tfrm_ics_import window(path, report, owner);
    uikit::show_modal(window, owner);
    // True only when at least one entry was imported; a file whose items were all skipped gives
    // false.
    return !report.imported.empty();
}

}  // namespace exchange
