/*
 * A QTableWidget that shows task rows in four fixed columns, painting each row orange or green by
 * its state and drawing a red underline under one chosen row. A task's unseen fields (alarm, uid,
 * rule, series, occurrence) live as item data roles on the time cell, so task() and set_task()
 * move a whole TaskRow through the cells. set_task writes only values that changed, and set_tasks
 * fills rows under a QSignalBlocker before emitting one dataChanged. The grid never has fewer than
 * one row; an empty list is a single row whose category cell is blank.
 */
#include "tasks/taskgrid.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <numeric>

#include "uikit/style.h"

namespace tasks {

namespace {

// Used for both the data rows' fixed height and the header's height.
constexpr int row_height = 20;
const QColor open_orange{0xFF, 0xCE, 0x9D};
const QColor done_green{0x80, 0xFF, 0x80};
const QColor text_navy{0x00, 0x00, 0x80};

enum Column { category_column, state_column, time_column, text_column };
// Where a row keeps what it does not show, on its time cell.
constexpr int alarm_role = Qt::UserRole;
constexpr int uid_role = Qt::UserRole + 1;
constexpr int rule_role = Qt::UserRole + 2;
constexpr int series_role = Qt::UserRole + 3;
constexpr int occurrence_role = Qt::UserRole + 4;
// The mark of a task that repeats, after its text.
const QString repeat_mark = QStringLiteral(" ↻");

// Every text starts 2 px right of and 4 px below the top left of its cell,
// on one line: a line break shows as a space.
void draw_cell_text(QPainter* painter, const QRect& cell, const QString& text)
{
    painter->setPen(text_navy);
    painter->drawText(cell.adjusted(2, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

// The header in the list's own colour, lettered like the rows below it.
class TaskGridHeader : public QHeaderView {
public:
    explicit TaskGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) { }
    // Set by configure from the Look; each header section is filled with it.
    QColor colour;

    // The header keeps its natural width and takes the fixed row height.
    QSize sizeHint() const override { return {QHeaderView::sizeHint().width(), row_height}; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int section) const override
    {
        painter->save();
        painter->fillRect(rect, colour);
        painter->setPen(uikit::colour::grey);
        // Right and bottom edges only, so neighbouring sections share one line, matching the grey
        // grid lines of the body.
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->setFont(font());
        draw_cell_text(painter, rect, model()->headerData(section, orientation()).toString());
        painter->restore();
    }
};

// The grid lines in grey, whatever the desktop's style draws them in.
class GridLineStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        // For this hint a style returns a QRgb packed into the int.
        if (hint == SH_Table_GridLineColor)
            return static_cast<int>(uikit::colour::grey.rgba());
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// One for every grid; it lives as long as the application.
QStyle* grid_line_style()
{
    // A QPointer, so if the application object has already deleted the style as its child, the
    // next call makes a new one instead of returning a dangling pointer.
    static QPointer<GridLineStyle> style;
    if (!style) {
        style = new GridLineStyle;
        // Parented to the application, not to any grid, because every grid shares it and it must
        // outlive each of them.
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

// A row is orange while its task is open and green otherwise; the grid
// shows no selection or focus of its own, only the red underline of the
// selected row.
class TaskCellDelegate : public QStyledItemDelegate {
public:
    explicit TaskCellDelegate(TaskGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) { }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        // Clipping keeps long text and the underline inside this cell.
        painter->setClipRect(option.rect);
        // The state is read from the row's state column for every cell; any state text other than
        // state_open paints green.
        const bool open = index.siblingAtColumn(state_column).data().toString() == state_open;
        painter->fillRect(option.rect, open ? open_orange : done_green);
        painter->setFont(option.font);
        QString text = index.data().toString();
        const QModelIndex time = index.siblingAtColumn(time_column);
        // Only the text column gets the mark; it is shown when the time cell holds either a rule
        // or a series uid, so both a series and its occurrences are marked.
        if (index.column() == text_column &&
            (!time.data(rule_role).toString().isEmpty() || !time.data(series_role).toString().isEmpty()))
            text += repeat_mark;
        draw_cell_text(painter, option.rect, text);
        // The underline starts at each cell's left edge and is clipped to the cell. Since 320 is
        // wider than each day-list column (28, 45, 38, 216), every cell of the row is underlined
        // across its full width.
        if (index.row() == grid_.underlined_row())
            painter->fillRect(QRect(option.rect.left(), option.rect.bottom() - 1, grid_.look().underline_length, 2),
                              uikit::colour::red);
        painter->restore();
    }

private:
    const TaskGrid& grid_;
};

}  // namespace

// The day list's columns sum to 327 px; the manager's sum to 457 px.
TaskGrid::Look TaskGrid::day_list_look() { return {{28, 45, 38, 216}, uikit::colour::page_yellow, 320}; }

TaskGrid::Look TaskGrid::manager_look() { return {{28, 50, 40, 339}, uikit::colour::silver, 380}; }

TaskGrid::TaskGrid(QWidget* parent) : QTableWidget(parent)
{
    setStyle(grid_line_style());
    // The custom header must be installed before configure, which casts horizontalHeader() to
    // TaskGridHeader.
    setHorizontalHeader(new TaskGridHeader(this));
    setItemDelegate(new TaskCellDelegate(*this));
    verticalHeader()->hide();
    // A floor of 1 px means no minimum section size above row_height can hold rows taller than 20
    // px.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(row_height);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    // Cells are never edited in place; the whole row is selected, one at a time.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setShowGrid(true);
    setWordWrap(false);
    // look_ starts as the day list's look, so every grid is fully set up before any caller
    // reconfigures it.
    configure(look_);
}

void TaskGrid::configure(const Look& look)
{
    // Stored first, because the delegate reads look().underline_length while painting.
    look_ = look;
    setColumnCount(4);
    setHorizontalHeaderLabels(
        {QStringLiteral("类别"), QStringLiteral("状态"), QStringLiteral("时间"), QStringLiteral("任务安排")});
    for (int column = 0; column < columnCount(); ++column)
        setColumnWidth(column, look.column_widths[static_cast<std::size_t>(column)]);
    static_cast<TaskGridHeader*>(horizontalHeader())->colour = look.header_colour;
    const QFont font = uikit::point_font("微软雅黑", 9);
    setFont(font);
    horizontalHeader()->setFont(font);
    // The base colour is page yellow in both looks; only the header colour differs.
    uikit::set_base_colour(this, uikit::colour::page_yellow);
    // Reconfiguring also throws away any rows shown before.
    clear_list();
}

QString TaskGrid::cell(int row, int column) const
{
    const QTableWidgetItem* it = item(row, column);
    // A cell never given an item reads as empty text.
    return it ? it->text() : QString();
}

void TaskGrid::set_cell(int row, int column, const QString& text)
{
    // Text is set only when it differs, so unchanged cells raise no change signal.
    if (QTableWidgetItem* it = item(row, column)) {
        if (it->text() != text)
            it->setText(text);
    } else {
        setItem(row, column, new QTableWidgetItem(text));
    }
}

// Only row 0's category decides, since an empty list is kept as one blank row.
bool TaskGrid::is_empty() const { return is_blank(cell(0, category_column)); }

TaskRow TaskGrid::task(int row) const
{
    // The initialiser follows TaskRow's field order, text before time, not the column order, in
    // which time comes before text.
    TaskRow task{cell(row, category_column), cell(row, state_column), cell(row, text_column), cell(row, time_column)};
    // Without a time item the unseen fields keep TaskRow's defaults.
    if (const QTableWidgetItem* time = item(row, time_column)) {
        // A missing alarm role reads as no_alarm; toInt on an invalid value would give 0, which
        // would be an alarm at the time itself.
        task.alarm = time->data(alarm_role).isValid() ? time->data(alarm_role).toInt() : no_alarm;
        task.uid = time->data(uid_role).toString();
        task.rule = time->data(rule_role).toString();
        task.series = time->data(series_role).toString();
        task.occurrence = time->data(occurrence_role).toString();
    }
    return task;
}

void TaskGrid::set_task(int row, const TaskRow& task)
{
    set_cell(row, category_column, task.category);
    set_cell(row, state_column, task.state);
    set_cell(row, text_column, task.text);
    // The unseen parts go in with the time, into a new item before it is
    // placed: each change of a placed item is a signal to the view.
    QTableWidgetItem* time = item(row, time_column);
    if (!time) {
        time = new QTableWidgetItem(task.time);
        time->setData(alarm_role, task.alarm);
        time->setData(uid_role, task.uid);
        time->setData(rule_role, task.rule);
        time->setData(series_role, task.series);
        time->setData(occurrence_role, task.occurrence);
        setItem(row, time_column, time);
    } else {
        if (time->text() != task.time)
            time->setText(task.time);
        // An invalid alarm role is written even when task.alarm would compare equal to its toInt()
        // value of 0.
        if (!time->data(alarm_role).isValid() || time->data(alarm_role).toInt() != task.alarm)
            time->setData(alarm_role, task.alarm);
        // Pointers avoid copying the strings; a role never set reads as an empty string, so an
        // empty value is not written to it.
        for (const auto& [role, value] :
             {std::pair{uid_role, &task.uid}, std::pair{rule_role, &task.rule}, std::pair{series_role, &task.series},
              std::pair{occurrence_role, &task.occurrence}})
            if (time->data(role).toString() != *value)
                time->setData(role, *value);
    }
    // A screen reader hears that it repeats, as the eye sees the mark.
    if (QTableWidgetItem* text = item(row, text_column)) {
        // An empty QVariant clears the accessible text again for a task that no longer repeats.
        const QVariant heard =
            task.repeats() || !task.series.isEmpty() ? QVariant(task.text + QStringLiteral("（重复）")) : QVariant();
        if (text->data(Qt::AccessibleTextRole) != heard)
            text->setData(Qt::AccessibleTextRole, heard);
    }
}

QList<TaskRow> TaskGrid::tasks() const
{
    QList<TaskRow> list;
    // The single blank row of an empty list is not reported as a task.
    if (is_empty())
        return list;
    list.reserve(rowCount());
    for (int row = 0; row < rowCount(); ++row)
        list.append(task(row));
    return list;
}

void TaskGrid::clear_list() { set_tasks({}); }

void TaskGrid::put_in_time_order(int row)
{
    if (is_empty())
        return;
    // Indices are sorted rather than rows so the old row's new place can be found. For times
    // "09:00", "", "08:00" and row 0, the order is [1, 2, 0], and indexOf(0) makes row 2 current.
    const QList<TaskRow> rows = tasks();
    QList<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    // stable_sort with shown_before gives the same order as in_time_order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return shown_before(rows[a], rows[b]); });
    QList<TaskRow> sorted;
    for (int i : order)
        sorted << rows[i];
    set_tasks(sorted);
    setCurrentCell(static_cast<int>(order.indexOf(row)), 0);
}

int TaskGrid::row_of_occurrence(const QString& series, const QString& occurrence) const
{
    // A row that has a uid is stored on its own, so only uid-less rows count as occurrences.
    if (series.isEmpty() || is_empty())
        return -1;
    for (int row = 0; row < rowCount(); ++row) {
        const TaskRow t = task(row);
        if (t.uid.isEmpty() && t.series == series && t.occurrence == occurrence)
            return row;
    }
    return -1;
}

int TaskGrid::row_of(const QString& uid) const
{
    if (uid.isEmpty() || is_empty())
        return -1;
    for (int row = 0; row < rowCount(); ++row)
        if (task(row).uid == uid)
            return row;
    return -1;
}

// The rows are counted first, so the view learns of new ones; the cells
// are then filled without a signal for each, and the view told once.
void TaskGrid::set_tasks(const QList<TaskRow>& tasks)
{
    // At least one row, so an empty list becomes the single blank row filled below.
    setRowCount(std::max(1, static_cast<int>(tasks.size())));
    {
        // Signals of the model are held back while the cells are filled; the blocker ends at the
        // closing brace, before the single dataChanged.
        const QSignalBlocker quiet(model());
        if (tasks.isEmpty())
            set_task(0, {});
        for (int row = 0; row < tasks.size(); ++row)
            set_task(row, tasks[row]);
    }
    // One notice covers every cell, from the top left to the bottom right.
    emit model()->dataChanged(model()->index(0, 0), model()->index(rowCount() - 1, columnCount() - 1));
}

void TaskGrid::append_task(const TaskRow& task)
{
    // A blank last row, such as the one of an empty list, is filled instead of growing the list.
    if (!is_blank(cell(rowCount() - 1, category_column)))
        insertRow(rowCount());
    set_task(rowCount() - 1, task);
}

bool TaskGrid::delete_task(int row)
{
    if (rowCount() > 1) {
        // Each row below is copied up one place, then the last row is dropped. Deleting row 0 of
        // three: row 0 takes row 1, row 1 takes row 2, and two rows remain.
        for (int below = row; below + 1 < rowCount(); ++below)
            set_task(below, task(below + 1));
        setRowCount(rowCount() - 1);
        return true;
    }
    // With one row left, only a category cell with no text at all counts as nothing to remove.
    if (cell(0, category_column).isEmpty())
        return false;
    set_task(0, {});
    return true;
}

void TaskGrid::toggle_state(int row)
{
    // Anything but state_done, including an unknown state, becomes state_done.
    set_cell(row, state_column, cell(row, state_column) == state_done ? state_open : state_done);
}

// currentRow() is -1 when nothing is current; since the grid always has at least one row, the
// clamp gives a valid row.
int TaskGrid::current_task_row() const { return std::clamp(currentRow(), 0, rowCount() - 1); }

void TaskGrid::set_underlined_row(int row)
{
    underlined_row_ = row;
    // The underline is not model data, so the viewport is repainted by hand.
    viewport()->update();
}

}  // namespace tasks
