/*
 * Implements the anniversary dialog: a table of entries, editors for one entry, and buttons that
 * add, change or delete rows or save the whole list. While the dialog is open, the table is the
 * only copy of the list. load fills it from the data file, the buttons change rows through
 * write_row and row_entry, and Button1Click writes entries() back in one replacement. Each row
 * keeps the uid in its date cell and the stored kind text in its repeat cell, both as Qt::UserRole
 * data. has_entries_ tells the lone blank row apart from a real entry. show_datehint builds the
 * dialog, loads it, names the unreadable rows, then runs it modally.
 */
#include "anniversaries/datehint.h"

#include <QCalendarWidget>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTextCharFormat>
#include <algorithm>

#include "storage/datafile.h"
#include "storage/daydata.h"
#include "ui_frm_datehint.h"
#include "uikit/errors.h"
#include "uikit/messagebox.h"
#include "uikit/modal.h"
#include "uikit/style.h"

namespace anniversaries {

namespace {

// Table column indexes. Fixed is the narrow first column without a header text.
enum Column { Fixed = 0, DateColumn, DaysColumn, StateColumn, RepeatColumn, DescriptionColumn, ColumnCount };

const QString date_format = QStringLiteral("yyyy-MM-dd");
// Narrower than a header section may be by default.
constexpr int fixed_column_width = 10;

}  // namespace

Tfrm_datehint::Tfrm_datehint(QDate today, QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::frm_datehint>())
{
    ui->setupUi(this);
    setFixedSize(563, 397);
    setFont(uikit::point_font("微软雅黑", 9));
    QPalette palette = this->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, uikit::colour::window_text);
    setPalette(palette);

    setup_grid();
    // Years 1 to 9999 cover every date that parse_date accepts, so any readable stored date can be
    // loaded into the picker.
    ui->RzDateTimePicker1->setDateRange(QDate(1, 1, 1), QDate(9999, 12, 31));
    ui->RzDateTimePicker1->setDate(today);
    mark_today(today);

    connect(ui->RzStringGrid1, &QTableWidget::cellClicked, this, &Tfrm_datehint::RzStringGrid1Click);
    // For keyboard moves: the editors reload only when the row changes, not when only the column
    // changes.
    connect(ui->RzStringGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous_row, int) {
        if (row != previous_row)
            RzStringGrid1Click();
    });
    connect(ui->RzComboBox2, &QComboBox::currentIndexChanged, this, &Tfrm_datehint::show_lunar_date);
    connect(ui->RzDateTimePicker1, &QDateEdit::dateChanged, this, &Tfrm_datehint::show_lunar_date);
    // Called once here so that the label matches the initial combo and date before any signal
    // fires.
    show_lunar_date();
    connect(ui->Button3, &QPushButton::clicked, this, &Tfrm_datehint::Button3Click);
    connect(ui->bt_edit, &QPushButton::clicked, this, &Tfrm_datehint::bt_editClick);
    connect(ui->bt_del, &QPushButton::clicked, this, &Tfrm_datehint::bt_delClick);
    connect(ui->Button1, &QPushButton::clicked, this, &Tfrm_datehint::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &Tfrm_datehint::Button2Click);
}

Tfrm_datehint::~Tfrm_datehint() = default;

void Tfrm_datehint::setup_grid()
{
    QTableWidget* grid = ui->RzStringGrid1;
    grid->setColumnCount(ColumnCount);
    grid->setHorizontalHeaderLabels({QString(), QStringLiteral("纪念日"), QStringLiteral("提前提醒天数"),
                                     QStringLiteral("状态"), QStringLiteral("重复"), QStringLiteral("纪念日说明")});
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setMinimumSectionSize(fixed_column_width);
    const int widths[ColumnCount] = {fixed_column_width, 81, 80, 51, 90, 206};
    for (int column = 0; column < ColumnCount; ++column)
        grid->setColumnWidth(column, widths[column]);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setSectionResizeMode(Fixed, QHeaderView::Fixed);
    // The start state is one blank row with has_entries_ false, which append_row expects.
    grid->setRowCount(1);
    grid->setCurrentCell(0, DateColumn);
}

void Tfrm_datehint::mark_today(QDate today)
{
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    format.setFontUnderline(true);
    format.setForeground(uikit::colour::red);
    ui->RzDateTimePicker1->calendarWidget()->setDateTextFormat(today, format);
}

std::vector<Entry> Tfrm_datehint::load()
{
    // Every stored row is listed as stored, unreadable ones included, so they can still be edited
    // or deleted.
    const std::vector<Entry> stored = entries_of(daydata::load_anniversaries(open_app_database()));
    std::vector<Entry> unreadable;
    for (const Entry& entry : stored) {
        append_row(entry);
        if (!readable(entry))
            unreadable.push_back(entry);
    }
    // Loads the current row into the editors; after setup_grid that is row 0.
    RzStringGrid1Click();
    return unreadable;
}

std::vector<Entry> Tfrm_datehint::entries() const
{
    std::vector<Entry> list;
    // Without entries, the blank row is not reported as one.
    if (!has_entries_)
        return list;
    for (int row = 0; row < ui->RzStringGrid1->rowCount(); ++row)
        list.push_back(row_entry(row));
    return list;
}

// The empty list keeps one blank row; the first entry takes it.
void Tfrm_datehint::append_row(const Entry& entry)
{
    QTableWidget* grid = ui->RzStringGrid1;
    // The first entry is written into the existing blank row, and each later one adds a row. The
    // grid's signals are blocked while the row count grows.
    if (has_entries_) {
        const QSignalBlocker still(grid);
        grid->setRowCount(grid->rowCount() + 1);
    }
    write_row(grid->rowCount() - 1, entry);
    set_has_entries(true);
}

void Tfrm_datehint::write_row(int row, const Entry& entry)
{
    QTableWidget* grid = ui->RzStringGrid1;
    // The date cell keeps the entry's identity, unseen.
    auto* date = new QTableWidgetItem(entry.date);
    date->setData(Qt::UserRole, entry.uid);
    grid->setItem(row, DateColumn, date);
    grid->setItem(row, DaysColumn, new QTableWidgetItem(entry.days));
    grid->setItem(row, StateColumn, new QTableWidgetItem(entry.state));
    // The cell names the kind and keeps it as stored, also one unknown.
    auto* repeat = new QTableWidgetItem(recurrence_name(recurrence_of(entry)));
    // The cell shows the name but keeps the stored text. For example, an unknown kind "7" shows
    // 不重复 yet still reads back as "7".
    repeat->setData(Qt::UserRole, entry.kind);
    grid->setItem(row, RepeatColumn, repeat);
    grid->setItem(row, DescriptionColumn, new QTableWidgetItem(entry.description));
}

Entry Tfrm_datehint::row_entry(int row) const
{
    const auto cell = [&](int column) {
        const QTableWidgetItem* item = ui->RzStringGrid1->item(row, column);
        return item ? item->text() : QString();
    };
    const QTableWidgetItem* repeat = ui->RzStringGrid1->item(row, RepeatColumn);
    const QTableWidgetItem* date = ui->RzStringGrid1->item(row, DateColumn);
    return Entry{cell(DateColumn),
                 cell(DaysColumn),
                 cell(StateColumn),
                 cell(DescriptionColumn),
                 repeat ? repeat->data(Qt::UserRole).toString() : kind_once,
                 date ? date->data(Qt::UserRole).toString() : QString()};
}

// currentRow() is -1 when no cell is current, and then the first row is used.
int Tfrm_datehint::current_row() const { return std::max(ui->RzStringGrid1->currentRow(), 0); }

void Tfrm_datehint::set_has_entries(bool has)
{
    has_entries_ = has;
    ui->bt_edit->setEnabled(has);
    ui->bt_del->setEnabled(has);
}

// A row whose date or days cannot be read was named when the window
// opened; the editors keep what they hold.
void Tfrm_datehint::RzStringGrid1Click()
{
    if (!has_entries_)
        return;
    const Entry entry = row_entry(current_row());
    const std::optional<QDate> date = parse_date(entry.date);
    const std::optional<int> days = parse_days(entry.days);
    // For an unreadable row the editors keep what they held.
    if (!date || !days)
        return;
    ui->RzDateTimePicker1->setDate(*date);
    ui->RzSpinEdit1->setValue(*days);
    ui->RzComboBox1->setCurrentText(entry.state);
    ui->RzMemo1->setPlainText(entry.description);
    // The combo's index is cast straight from the enum value, and chosen_recurrence casts it back,
    // so the combo items must follow the order of DateCn::Recurrence.
    ui->RzComboBox2->setCurrentIndex(static_cast<int>(recurrence_of(entry)));
}

DateCn::Recurrence Tfrm_datehint::chosen_recurrence() const
{
    // The clamp turns -1 (nothing chosen) or any index past 2 into a valid recurrence.
    return static_cast<DateCn::Recurrence>(std::clamp(ui->RzComboBox2->currentIndex(), 0, 2));
}

// Beside the date, for a lunar entry: the lunar date it comes back on.
void Tfrm_datehint::show_lunar_date()
{
    const bool lunar = chosen_recurrence() == DateCn::Recurrence::YearlyLunar;
    const QString caption = lunar_caption(ui->RzDateTimePicker1->date());
    ui->Label7->setText(caption.isEmpty() ? QStringLiteral("无农历日期（农历只在1901年至2050年之间）") : caption);
    // The text is set even while the label is hidden, so it is already right when the combo
    // switches to lunar.
    ui->Label7->setVisible(lunar);
}

std::optional<Entry> Tfrm_datehint::editor_entry()
{
    const QString description = ui->RzMemo1->toPlainText().trimmed();
    if (description.isEmpty()) {
        uikit::message_box(this, QStringLiteral("纪念日说明不能为空！"));
        ui->RzMemo1->setFocus();
        return std::nullopt;
    }
    const DateCn::Recurrence recurrence = chosen_recurrence();
    const QDate date = ui->RzDateTimePicker1->date();
    // A lunar entry has to start on a date that has a lunar date, or it could never be found
    // again.
    if (recurrence == DateCn::Recurrence::YearlyLunar && !DateCn::has_lunar_date(to_cn(date))) {
        uikit::message_box(this, lunar_range_refusal);
        ui->RzDateTimePicker1->setFocus();
        return std::nullopt;
    }
    // Text still being typed in the spin box counts, held to 1-99.
    ui->RzSpinEdit1->interpretText();
    // The uid stays empty here, as for a new entry; bt_editClick copies it from the row.
    return Entry{date.toString(date_format), QString::number(ui->RzSpinEdit1->value()), ui->RzComboBox1->currentText(),
                 description, kind_of(recurrence)};
}

void Tfrm_datehint::Button3Click()
{
    const std::optional<Entry> entry = editor_entry();
    if (!entry)
        return;
    append_row(*entry);
    // Only the description is cleared; the date, days, state and repeat stay for the next entry.
    ui->RzMemo1->clear();
}

void Tfrm_datehint::bt_editClick()
{
    if (!has_entries_)
        return;
    std::optional<Entry> entry = editor_entry();
    if (!entry)
        return;
    // A kind the program does not know stays as stored while 不重复 is kept.
    const Entry before = row_entry(current_row());
    // For example, a stored kind "7" shows as 不重复. Keeping 不重复 keeps "7", while choosing 每年（公历）
    // writes "1".
    if (recurrence_of(before) == recurrence_of(*entry))
        entry->kind = before.kind;
    // Keeping the uid preserves the stored identity of the row through the edit.
    entry->uid = before.uid;
    write_row(current_row(), *entry);
}

// Without asking: nothing is written before "确定(&S)".
void Tfrm_datehint::bt_delClick()
{
    QTableWidget* grid = ui->RzStringGrid1;
    const QSignalBlocker still(grid);
    // With several rows the current one is removed. The last row is cleared instead and flagged
    // empty, so it becomes the blank row again.
    if (grid->rowCount() > 1) {
        grid->removeRow(current_row());
        return;
    }
    grid->clearContents();
    set_has_entries(false);
}

// One replacement: a failure leaves the stored list as it was and the
// window open with its list.
void Tfrm_datehint::Button1Click()
{
    const std::vector<daydata::Anniversary> rows = stored_rows(entries());
    // The dialog closes as accepted only when report_errors returns true.
    if (uikit::report_errors([&] { daydata::replace_anniversaries(open_app_database(), rows); }))
        accept();
}

void Tfrm_datehint::Button2Click() { reject(); }

bool show_datehint(QWidget* owner, QDate today)
{
    Tfrm_datehint window(today);
    // Loading happens before the dialog shows, and errors of the data file propagate out of
    // show_datehint.
    const std::vector<Entry> unreadable = window.load();
    // The message appears over the owner before the dialog itself opens.
    if (!unreadable.empty())
        uikit::message_box(owner, unreadable_message(QStringLiteral("以下纪念日的日期或提前提醒天数无法识别，"
                                                                    "已按原样列出，可修改或删除："),
                                                     unreadable));
    return uikit::show_modal(window, owner) == QDialog::Accepted;
}

}  // namespace anniversaries
