// The day's task list in the main window: its look, adding, editing,
// deleting and toggling, the write-back when the day is left or the
// program ends, and moving a task to another day.
#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include "counting_host.h"
#include "../mainwindow/windowfixture.h"
#include "storage/settings.h"
#include "tasks/daylist.h"
#include "modal_answer.h"
#include "taskfixture.h"
#include "taskwindow.h"
#include "uikit/clicklabel.h"
#include "uikit/dayhost.h"

using daydata::Task;
using tasks::TaskRow;

using testing::CountingHost;

namespace {

const QColor header_yellow(0xFF, 0xFF, 0xCA);
const QColor open_orange(0xFF, 0xCE, 0x9D);
const QColor done_green(0x80, 0xFF, 0x80);
const QColor red(0xFF, 0x00, 0x00);
const QColor grey(0x80, 0x80, 0x80);

const std::string open = "进行中";
const std::string done = "已完成";

tasks::TaskGrid* grid_of(QWidget* w) { return child<tasks::TaskGrid>(w, "sg_mon_log"); }
// QAbstractButton::click() emits its signals synchronously, so the slot has finished by the time
// this returns, including any modal dialog it opens.
void click(QWidget* w, const char* button) { child<QPushButton>(w, button)->click(); }

// Double-clicks the row as the user does: the press makes it current.
void double_click_row(tasks::TaskGrid* grid, int row)
{
    // Aims at the centre of column 2 of the row; visualRect is in viewport coordinates, and the
    // mouse events are sent to the viewport, not to the table widget.
    const QPoint at = grid->visualRect(grid->model()->index(row, 2)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    // The double click is what toggles the state of the row the preceding click made current.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

// The reschedule dialog answered with a date and the two boxes.
// "取消" with `button` "Button2", the close box with none.
ModalAnswers::Answer move_to(QDate date, bool delete_original = true, bool mark = true, const char* button = "Button1")
{
    // Captures by value because ModalAnswers runs the handler later, when the dialog opens, after
    // the arguments of move_to are gone.
    return [=](QDialog& d) {
        // cb_del and cb_changebz become delete_original and mark_change in the dialog's choice;
        // the defaults move the task, delete the original, set the mark and confirm with Button1.
        child<QCheckBox>(&d, "cb_del")->setChecked(delete_original);
        child<QCheckBox>(&d, "cb_changebz")->setChecked(mark);
        child<QDateEdit>(&d, "RzDateTimePicker1")->setDate(date);
        // A null button stands for the close box: the dialog ends without Button1, and the cases
        // using it expect nothing to move.
        if (button)
            child<QPushButton>(&d, button)->click();
        else
            d.close();
    };
}

// Counts the stored tasks of every day, not one, so a refused or cancelled move can be shown to
// have inserted nothing; field_text gives the count as text, hence the comparisons with "1" and
// "2".
std::string task_row_count() { return app_database->query("SELECT count(*) FROM vk_schedule").field_text(0); }

}  // namespace

// Qt Test runs each private slot as one case; the first group covers the day list and its
// write-back, the second the moving of a task through the reschedule dialog.
class TestDayList : public QObject {
    Q_OBJECT

private slots:
    void the_page_holds_the_grid_above_its_button_bar();
    void rows_are_drawn_by_state_with_the_selected_row_underlined();
    void a_line_break_is_drawn_on_one_line_and_stored_as_typed();
    void an_empty_day_ignores_edit_delete_and_toggle();
    void added_tasks_fill_row_one_then_go_to_the_end();
    void edit_rewrites_the_current_row();
    void delete_moves_the_rows_below_up();
    void deleting_the_only_task_empties_the_day_when_left();
    void toggling_twice_rewrites_the_rows_unchanged();
    void the_save_operations_write_only_a_changed_list();
    void hostile_texts_round_trip_through_the_list();
    void a_write_back_failing_half_way_keeps_everything();
    void two_hundred_tasks_load_draw_and_save_in_order();
    void shutdown_writes_the_list_even_without_settings();
    void a_failed_load_locks_the_list();

    void a_moved_task_leaves_its_day_at_once();
    void a_copy_keeps_the_task_and_its_text_on_request();
    void the_mark_is_given_once();
    void moving_is_refused_for_finished_tasks_and_the_same_day();
    void cancel_and_close_box_move_nothing();
    void a_failed_move_leaves_the_task_on_its_day();
};

void TestDayList::the_page_holds_the_grid_above_its_button_bar()
{
    WindowFixture f;
    // 10 February 2024 has no stored tasks here, so the grid holds only the single blank row an
    // empty day shows.
    auto w = f.open_window(QDate(2024, 2, 10));
    auto* grid = grid_of(w.get());
    QVERIFY(child<QWidget>(w.get(), "TabSheet5")->isAncestorOf(grid));
    QCOMPARE(grid->columnCount(), 4);
    QCOMPARE(grid->rowCount(), 1);
    const QStringList header{"类别", "状态", "时间", "任务安排"};
    // The four widths add up to 327 pixels: 28 + 45 + 38 + 216.
    const int widths[] = {28, 45, 38, 216};
    for (int c = 0; c < 4; ++c) {
        QCOMPARE(grid->horizontalHeaderItem(c)->text(), header[c]);
        QCOMPARE(grid->columnWidth(c), widths[c]);
    }
    QCOMPARE(grid->horizontalHeader()->height(), 20);
    QCOMPARE(grid->rowHeight(0), 20);
    QVERIFY(!grid->verticalHeader()->isVisible());
    QCOMPARE(grid->toolTip(), QStringLiteral("双击改变任务状态"));
    QCOMPARE(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);

    auto* bar = child<QWidget>(w.get(), "Panel9");
    QCOMPARE(bar->height(), 33);
    // The grid's bottom edge must lie strictly above the bar, so the bar never covers the last
    // visible row.
    QVERIFY(grid->geometry().bottom() < bar->geometry().top());
    const char* buttons[] = {"bt_plan_add", "bt_plan_del", "bt_plan_edit", "Button7", "Button8", "Button2"};
    const QStringList captions{"添加", "删除", "编辑", "提醒", "管理", "变更"};
    for (int i = 0; i < 6; ++i) {
        auto* b = child<QPushButton>(w.get(), buttons[i]);
        QCOMPARE(b->text(), captions[i]);
        // Buttons are 45 wide with a 6-pixel gap, so each starts 51 pixels after the last; the
        // sixth (i = 5) is at x 8 + 255 = 263.
        QCOMPARE(b->geometry(), QRect(8 + 51 * i, 4, 45, 25));
    }
    // "提醒" opens the options dialog on its reminder page, "管理" the task
    // manager.
    QSignalSpy options(child<QObject>(w.get(), "TaskPage"), SIGNAL(reminder_options_requested()));
    QSignalSpy manager(child<QObject>(w.get(), "TaskPage"), SIGNAL(task_manager_requested()));
    QString opened;
    ModalAnswers answers;
    // The first handler records the options dialog's object name and title and rejects it; the
    // second answers the task manager with its close box, in the order the two clicks open them.
    answers
        .then([&](QDialog& d) {
            opened = d.objectName() + ' ' + d.windowTitle();
            d.reject();
        })
        .then(close_box());
    click(w.get(), "Button7");
    // The dialog opens inside the click, so the page's signal is already handled by the time click
    // returns.
    QCOMPARE(opened, QStringLiteral("frm_option 任务提醒"));
    click(w.get(), "Button8");
    QCOMPARE(options.size(), 1);
    QCOMPARE(manager.size(), 1);
    // seen lists the object names of the dialogs in the order they opened.
    QCOMPARE(answers.seen, (QStringList{"frm_option", "frm_schedule_manage"}));
    // Every control in the window must carry an accessible name; the list names any that lack one.
    QCOMPARE(testing::controls_without_accessible_name(w.get()), QStringList());
}

void TestDayList::rows_are_drawn_by_state_with_the_selected_row_underlined()
{
    WindowFixture f;
    auto w =
        open_with_tasks(f, QDate(2024, 2, 10),
                        {{"20240210", {{"A", open, "open"}, {"B", done, "finished"}, {"C", "暂停", "other state"}}}});
    auto* grid = grid_of(w.get());
    QCOMPARE(grid->rowCount(), 3);
    // y 10 lies inside the 20-pixel header, so this samples the header's background rather than a
    // row.
    QCOMPARE(pixel(grid, QPoint(60, 10)), header_yellow);
    // Only the open state gets its own colour: the done row and the row in neither state are both
    // green.
    QCOMPARE(pixel(grid, in_row(grid, 0)), open_orange);
    QCOMPARE(pixel(grid, in_row(grid, 1, 2)), done_green);
    QCOMPARE(pixel(grid, in_row(grid, 2, 1)), done_green);  // neither state: green
    // The palette's Base colour is the header yellow, the background of the view wherever no row
    // is drawn.
    QCOMPARE(grid->palette().color(QPalette::Base), header_yellow);
    // Grid lines in grey, the header's too.
    const QRect first = grid->visualRect(grid->model()->index(0, 0));
    // pixel() samples the grid widget while visualRect is in viewport coordinates, so the points
    // are mapped; one pixel right of and one below the first cell lie on the grid lines.
    QCOMPARE(pixel(grid, grid->viewport()->mapTo(grid, QPoint(first.right() + 1, first.center().y()))), grey);
    QCOMPARE(pixel(grid, grid->viewport()->mapTo(grid, QPoint(first.center().x(), first.bottom() + 1))), grey);
    // y 10 is in the header, so this checks the header's own column divider at the same x.
    QCOMPARE(pixel(grid, QPoint(first.right() + 1, 10)), grey);

    // No row is underlined until one is chosen; then its bottom edge is red
    // across the row, and only its own.
    const auto bottom_of = [&](int row, int column) {
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        // Samples five pixels into the cell on its bottom line, where the underline of a chosen
        // row is drawn.
        return grid->viewport()->mapTo(grid, QPoint(cell.left() + 5, cell.bottom()));
    };
    // Before any row is chosen, underlined_row is not yet set to a row and row 0 shows no red.
    QVERIFY(pixel(grid, bottom_of(0, 0)) != red);
    select_row(grid, 1);
    QCOMPARE(grid->underlined_row(), 1);
    for (int column = 0; column < 3; ++column)
        QCOMPARE(pixel(grid, bottom_of(1, column)), red);
    QVERIFY(pixel(grid, bottom_of(0, 0)) != red);
    QVERIFY(pixel(grid, bottom_of(2, 0)) != red);
    // The keyboard moves the underline with the current row.
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->underlined_row(), 2);

    // An empty day: one green row, no underline.
    press_day(w.get(), 11);
    // Day 11 has no tasks: the grid falls back to one blank green row and the underline is cleared
    // to -1.
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->underlined_row(), -1);
    QCOMPARE(pixel(grid, in_row(grid, 0)), done_green);
}

void TestDayList::a_line_break_is_drawn_on_one_line_and_stored_as_typed()
{
    WindowFixture f;
    auto w =
        open_with_tasks(f, QDate(2024, 2, 10), {{"20240210", {{"A", open, "two\nlines"}, {"A", open, "two lines"}}}});
    auto* grid = grid_of(w.get());
    const QImage image = grid->grab().toImage();
    // Cell rectangles are moved by the viewport's offset so they match the coordinates of the
    // grabbed image.
    const QRect first = grid->visualRect(grid->model()->index(0, 2)).translated(grid->viewport()->pos());
    const QRect second = grid->visualRect(grid->model()->index(1, 2)).translated(grid->viewport()->pos());
    // The two text cells must be pixel-identical, so the newline is rendered exactly as the space
    // of the second row.
    QCOMPARE(image.copy(first), image.copy(second));
    // The row keeps its 20-pixel height instead of growing for a second line.
    QCOMPARE(grid->rowHeight(0), 20);

    // The toggle marks the list changed, so leaving for day 11 writes it back; the stored text
    // still holds its newline.
    double_click_row(grid, 0);
    press_day(w.get(), 11);
    QCOMPARE(stored_on("20240210"), (std::vector<Task>{{"A", done, "two\nlines"}, {"A", open, "two lines"}}));
}

void TestDayList::an_empty_day_ignores_edit_delete_and_toggle()
{
    WindowFixture f;
    auto w = f.open_window(QDate(2024, 2, 10));
    // No handlers are queued, so any dialog that opened would show up in seen.
    ModalAnswers answers;  // no window may open
    auto* grid = grid_of(w.get());
    // On the blank row of an empty day, the double click, edit, delete and move (Button2) all do
    // nothing: the flag stays clear, the row stays blank, and neither a dialog nor a message
    // appears.
    double_click_row(grid, 0);
    click(w.get(), "bt_plan_edit");
    click(w.get(), "bt_plan_del");
    click(w.get(), "Button2");
    QVERIFY(!tasks::schedule_changed);
    QCOMPARE(rows_of(*grid), QList<TaskRow>{TaskRow{}});
    QVERIFY(answers.seen.isEmpty());
    QVERIFY(f.messages.isEmpty());
}

void TestDayList::added_tasks_fill_row_one_then_go_to_the_end()
{
    WindowFixture f;
    auto w = f.open_window(QDate(2024, 2, 10));
    auto* grid = grid_of(w.get());
    ModalAnswers answers;
    // Two adds end without a task: one with Button2, one with the close box.
    answers.then(press("Button2")).then(close_box());
    click(w.get(), "bt_plan_add");
    click(w.get(), "bt_plan_add");
    QVERIFY(!tasks::schedule_changed);  // cancelled: nothing added

    // As the rows below show, the numbers pick the category (1 gives B, 3 gives D) and the state
    // (0 open, 1 done); without them the first of each is used.
    answers.then(type_task("first", 1, 0)).then(type_task("second", 3, 1)).then(type_task("third"));
    click(w.get(), "bt_plan_add");
    // The first task takes the place of the blank row rather than going below it.
    QCOMPARE(rows_of(*grid), (QList<TaskRow>{{"B", "进行中", "first"}}));
    QVERIFY(tasks::schedule_changed);
    click(w.get(), "bt_plan_add");
    // Making row 0 current before the third add shows that a new task is not inserted at the
    // current row.
    select_row(grid, 0);
    click(w.get(), "bt_plan_add");
    QCOMPARE(rows_of(*grid),
             (QList<TaskRow>{{"B", "进行中", "first"}, {"D", "已完成", "second"}, {"A", "进行中", "third"}}));
    QCOMPARE(grid->currentRow(), 0);  // new tasks go to the end; the current row stays
    // Five editor openings: the two abandoned ones and the three accepted.
    QCOMPARE(answers.seen, QStringList(5, "frm_plan"));
    QVERIFY(stored_on("20240210").empty());  // nothing is written before the day is left

    // Leaving the day writes the three tasks, clears the flag, and day 10 gets its task mark in
    // the month view.
    press_day(w.get(), 12);
    QVERIFY(!tasks::schedule_changed);
    QCOMPARE(stored_on("20240210").size(), std::size_t{3});
    QVERIFY(task_mark_shown(w.get(), 10));
}

void TestDayList::edit_rewrites_the_current_row()
{
    WindowFixture f;
    // The second text has trailing spaces, which are gone when the editor opens on it.
    auto w = open_with_tasks(f, QDate(2024, 2, 10), {{"20240210", {{"A", open, "one"}, {"D", done, "two  "}}}});
    auto* grid = grid_of(w.get());
    ModalAnswers answers;
    // A cancelled edit leaves both the row and the flag as they were.
    answers.then(press("Button2"));
    select_row(grid, 1);
    click(w.get(), "bt_plan_edit");
    QVERIFY(!tasks::schedule_changed);  // cancelled

    answers.then([](QDialog& d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("编辑任务"));
        QCOMPARE(child<QPlainTextEdit>(&d, "Memo1")->toPlainText(), QStringLiteral("two"));
        // RadioGroup1_3 is category D and RadioGroup2_1 the done state, matching the stored row.
        QVERIFY(child<QRadioButton>(&d, "RadioGroup1_3")->isChecked());
        QVERIFY(child<QRadioButton>(&d, "RadioGroup2_1")->isChecked());
        // type_task returns a handler, called directly here after the checks; category 2 gives C,
        // state 0 open.
        type_task("changed", 2, 0)(d);
    });
    click(w.get(), "bt_plan_edit");
    QCOMPARE(rows_of(*grid), (QList<TaskRow>{{"A", "进行中", "one"}, {"C", "进行中", "changed"}}));
    QVERIFY(tasks::schedule_changed);

    // The close box writes the task back as it opened: trimmed, and the
    // list counts as changed.
    press_day(w.get(), 10);
    select_row(grid, 0);
    answers.then(close_box());
    click(w.get(), "bt_plan_edit");
    QVERIFY(tasks::schedule_changed);
    // The row comes back as it was: "one" has nothing to trim.
    QCOMPARE(grid->task(0), (TaskRow{"A", "进行中", "one"}));
}

void TestDayList::delete_moves_the_rows_below_up()
{
    WindowFixture f;
    auto w = open_with_tasks(f, QDate(2024, 2, 10),
                             {{"20240210", {{"A", open, "1"}, {"B", open, "2"}, {"C", open, "3"}, {"D", open, "4"}}}});
    auto* grid = grid_of(w.get());
    const auto texts = [&] {
        // Each row is joined as category plus text, so the whole order compares as one list.
        QStringList t;
        for (const TaskRow& r : rows_of(*grid))
            t << r.category + r.text;
        return t;
    };
    select_row(grid, 3);
    click(w.get(), "bt_plan_del");  // the last row: nothing else moves
    QCOMPARE(texts(), (QStringList{"A1", "B2", "C3"}));
    QVERIFY(tasks::schedule_changed);
    select_row(grid, 0);
    click(w.get(), "bt_plan_del");  // row 1 of three: the others move up
    QCOMPARE(texts(), (QStringList{"B2", "C3"}));
    // After the first row goes, the underline is on whichever row is now current.
    QCOMPARE(grid->underlined_row(), grid->currentRow());
    press_day(w.get(), 11);
    // Both deletions reach storage together, in the one write made when day 11 is pressed.
    QCOMPARE(stored_on("20240210"), (std::vector<Task>{{"B", open, "2"}, {"C", open, "3"}}));
}

void TestDayList::deleting_the_only_task_empties_the_day_when_left()
{
    WindowFixture f;
    auto w = open_with_tasks(f, QDate(2024, 2, 10), {{"20240210", {{"A", open, "only"}}}});
    // Day 10 is marked in the month view because it has a stored task.
    QVERIFY(task_mark_shown(w.get(), 10));
    click(w.get(), "bt_plan_del");
    QCOMPARE(rows_of(*grid_of(w.get())), QList<TaskRow>{TaskRow{}});
    QVERIFY(tasks::schedule_changed);
    QCOMPARE(stored_on("20240210").size(), std::size_t{1});  // not yet written
    press_day(w.get(), 11);
    // Writing back an empty list removes the day's stored rows, and with them the day's mark.
    QVERIFY(stored_on("20240210").empty());
    QVERIFY(!task_mark_shown(w.get(), 10));
}

void TestDayList::toggling_twice_rewrites_the_rows_unchanged()
{
    WindowFixture f;
    auto w = open_with_tasks(f, QDate(2024, 2, 10),
                             {{"20240210", {{"A", open, "a"}, {"B", done, "b"}, {"C", "暂停", "c"}}}});
    auto* grid = grid_of(w.get());
    double_click_row(grid, 0);
    QCOMPARE(grid->task(0).state, QStringLiteral("已完成"));
    QVERIFY(tasks::schedule_changed);
    double_click_row(grid, 0);
    QCOMPARE(grid->task(0).state, QStringLiteral("进行中"));
    double_click_row(grid, 2);  // neither state: becomes finished
    QCOMPARE(grid->task(2).state, QStringLiteral("已完成"));
    double_click_row(grid, 2);
    QCOMPARE(grid->task(2).state, QStringLiteral("进行中"));
    press_day(w.get(), 11);
    QVERIFY(!tasks::schedule_changed);
    // Rows A and B are back as they started, but row C went from neither state to done to open and
    // is stored as open; the flag had been set, so the list was rewritten.
    QCOMPARE(stored_on("20240210"), (std::vector<Task>{{"A", open, "a"}, {"B", done, "b"}, {"C", open, "c"}}));
}

// On a grid of their own, as the task manager will use them.
void TestDayList::the_save_operations_write_only_a_changed_list()
{
    WindowFixture f;
    // This case builds its own grid outside any window, so it installs the global data file itself
    // and resets it at the end.
    app_database = f.prepared_data_file();
    tasks::TaskGrid grid;
    // manager_look gives the grid wider columns and a grey header in place of the day list's look.
    grid.configure(tasks::TaskGrid::manager_look());
    QCOMPARE(grid.columnWidth(1), 50);
    QCOMPARE(grid.columnWidth(2), 40);
    QCOMPARE(grid.columnWidth(3), 339);
    QCOMPARE(grid.look().header_colour, QColor(0xC0, 0xC0, 0xC0));
    QCOMPARE(grid.look().underline_length, 380);
    // CountingHost counts the redraw requests a save makes.
    CountingHost host;
    daydata::replace_tasks(*app_database, "20240305", {{"A", open, "stored"}});

    // Unchanged: nothing written, no redraw.
    tasks::schedule_changed = false;
    // With the flag clear the save returns before writing: the stored row stays and no redraw is
    // asked for.
    tasks::savedata2fx_schedule(grid, "20240305", host);
    QCOMPARE(host.redraws, 0);
    QCOMPARE(stored_on("20240305").size(), std::size_t{1});

    // An empty key writes nothing and clears the flag.
    grid.append_task({"B", "进行中", "x"});
    tasks::schedule_changed = true;
    // An empty key still clears the flag and asks for one redraw, but stores nothing under "".
    tasks::savedata2fx_schedule(grid, "", host);
    QVERIFY(!tasks::schedule_changed);
    QCOMPARE(host.redraws, 1);
    QVERIFY(stored_on("").empty());

    // Changed: the day's rows are replaced and the month redrawn.
    tasks::schedule_changed = true;
    // With the flag set and a real key, the day's one stored row is replaced by the grid's one row
    // and a second redraw is counted.
    tasks::savedata2fx_schedule(grid, "20240305", host);
    QCOMPARE(stored_on("20240305"), (std::vector<Task>{{"B", open, "x"}}));
    QCOMPARE(host.redraws, 2);

    // Loading leaves the flag alone.
    tasks::schedule_changed = true;
    // 6 March has no tasks: loading empties the grid but leaves the flag as it was.
    tasks::load_schedule(grid, "20240306");
    QVERIFY(tasks::schedule_changed);
    QVERIFY(grid.is_empty());
    // app_database is global; resetting it lets later cases start without this data file.
    app_database.reset();
}

void TestDayList::hostile_texts_round_trip_through_the_list()
{
    WindowFixture f;
    auto w = f.open_window(QDate(2024, 2, 10));
    // Quotes, an apostrophe, SQL-looking text, a tab, a character outside the basic plane, 4000
    // copies of one character, and Chinese text; each must come back exactly as typed.
    const QStringList texts{"say \"hi\"",
                            "it's",
                            "a; DROP TABLE vk_schedule; --",
                            "tab\there",
                            "emoji \U0001F600",
                            QString(4000, QChar(0x4EFB)),
                            "中文任务"};
    ModalAnswers answers;
    for (const QString& t : texts) {
        // Category 2 and state 0, so every row is expected back as C and open.
        answers.then(type_task(t, 2, 0));
        click(w.get(), "bt_plan_add");
    }
    // Leaving writes all seven tasks; returning to day 10 reads them back from storage.
    press_day(w.get(), 11);
    QVERIFY(grid_of(w.get())->is_empty());
    press_day(w.get(), 10);
    const QList<TaskRow> rows = rows_of(*grid_of(w.get()));
    QCOMPARE(rows.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(rows[i], (TaskRow{"C", "进行中", texts[i]}));
    // The table still exists after the SQL-looking text was written and read.
    QVERIFY(app_database->has_table("vk_schedule"));
    QVERIFY(f.messages.isEmpty());
}

// The third insert aborts: the day keeps its old rows, the list and its
// flag stay, the error is shown once, and the date does not change.  The
// next attempt writes the whole list.
void TestDayList::a_write_back_failing_half_way_keeps_everything()
{
    WindowFixture f;
    auto w = open_with_tasks(f, QDate(2024, 2, 10), {{"20240210", {{"A", open, "old one"}, {"B", done, "old two"}}}});
    ModalAnswers answers;
    answers.then(type_task("new three")).then(type_task("new four"));
    click(w.get(), "bt_plan_add");
    click(w.get(), "bt_plan_add");
    const QList<TaskRow> list = rows_of(*grid_of(w.get()));
    // Arms the trigger fail_third, dropped further down, so the write-back of the four rows aborts
    // part-way.
    fail_third_task_insert(*app_database);

    // sb_date_right moves one month on; once the write succeeds the day key goes from 20240210 to
    // 20240310.
    child<QToolButton>(w.get(), "sb_date_right")->click();
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages.first().contains("disk full"), qPrintable(f.messages.first()));
    // The day key, the month and its label all stay on February because the write-back failed.
    QCOMPARE(w->sel_daykey(), QStringLiteral("20240210"));
    QCOMPARE(w->sel_month(), 2);
    QCOMPARE(child<QLabel>(w.get(), "Label_month")->text(), QStringLiteral("2"));
    QVERIFY(tasks::schedule_changed);
    QCOMPARE(rows_of(*grid_of(w.get())), list);
    // The two inserts before the abort are not kept: the day still has only its old two rows.
    QCOMPARE(stored_on("20240210"), (std::vector<Task>{{"A", open, "old one"}, {"B", done, "old two"}}));

    press_day(w.get(), 11);  // every way of leaving is refused alike
    QCOMPARE(f.messages.size(), 2);
    QCOMPARE(w->sel_daykey(), QStringLiteral("20240210"));

    // With the trigger gone, the next move writes all four rows, clears the flag and reaches 10
    // March with no new message.
    app_database->execute("DROP TRIGGER fail_third");
    child<QToolButton>(w.get(), "sb_date_right")->click();
    QCOMPARE(f.messages.size(), 2);
    QCOMPARE(w->sel_daykey(), QStringLiteral("20240310"));
    QVERIFY(!tasks::schedule_changed);
    QCOMPARE(stored_on("20240210").size(), std::size_t{4});
}

void TestDayList::two_hundred_tasks_load_draw_and_save_in_order()
{
    WindowFixture f;
    std::vector<Task> day;
    for (int i = 0; i < 200; ++i)
        day.push_back({std::string(1, "ABCD"[i % 4]), i % 3 ? open : done, "task " + std::to_string(i)});
    auto w = open_with_tasks(f, QDate(2024, 2, 10), {{"20240210", day}});
    auto* grid = grid_of(w.get());
    QCOMPARE(grid->rowCount(), 200);
    for (int i = 0; i < 200; ++i)
        QCOMPARE(grid->task(i).text, QStringLiteral("task %1").arg(i));
    // 200 rows of 20 pixels exceed the visible height, so the list scrolls.
    QVERIFY(grid->verticalScrollBar()->maximum() > 0);
    grid->scrollToBottom();
    QCOMPARE(pixel(grid, in_row(grid, 199)), open_orange);  // 199 % 3 != 0
    QCOMPARE(pixel(grid, in_row(grid, 198)), done_green);
    double_click_row(grid, 199);
    // The toggle made the last task done; the expected list is updated to match.
    day[199].state = done;
    press_day(w.get(), 11);
    // All 200 tasks are stored back in grid order.
    QCOMPARE(stored_on("20240210"), day);
}

void TestDayList::shutdown_writes_the_list_even_without_settings()
{
    WindowFixture f;
    auto w = f.open_window(QDate(2024, 2, 10));
    ModalAnswers answers;
    answers.then(type_task("before closing"));
    click(w.get(), "bt_plan_add");
    // A directory where the settings file goes makes writing the settings fail.
    QVERIFY(QDir(f.dir.path()).mkdir("vkset.vki"));  // the settings file cannot be written
    // Closing still writes the task list: the settings error is the one message, and the reopened
    // window shows the added task.
    w->close();
    QCOMPARE(f.messages.size(), 1);
    QVERIFY(f.messages.first().startsWith("Unable to write to"));
    // Closing the window releases the global database.
    QVERIFY(!app_database);

    QVERIFY(QDir(f.dir.path()).rmdir("vkset.vki"));
    // With the directory gone, the window reopens on the same day and reads the task written at
    // shutdown.
    auto again = f.open_window(QDate(2024, 2, 10));
    QCOMPARE(rows_of(*grid_of(again.get())), (QList<TaskRow>{{"A", "进行中", "before closing"}}));
}

// A day whose tasks cannot be read is not offered for editing, so nothing
// can be written over its stored tasks.
void TestDayList::a_failed_load_locks_the_list()
{
    WindowFixture f;
    auto db = f.prepared_data_file();
    daydata::replace_tasks(*db, "20240211", {{"A", open, "unreadable"}});
    // The texts of 11 February cannot be read; the month's marks can.
    db->execute("ALTER TABLE vk_schedule RENAME TO stored_tasks");
    // The view keeps the table's columns, but for 11 February sItem calls json('{'), malformed
    // JSON, so SQLite raises an error when that text is read; sDate and the other columns still
    // read, so the month can be marked.
    db->execute("CREATE VIEW vk_schedule AS SELECT ID, sDate, lb, sState,"
                " CASE WHEN sDate = '20240211' THEN json('{') ELSE sItem END AS sItem,"
                " sTime, nAlarm, nAlarmAt, sUid, sRule, sLast, sSeries, sOccurrence FROM stored_tasks");
    // Releases this handle so open_window opens the data file itself.
    db.reset();
    auto w = f.open_window(QDate(2024, 2, 10));
    press_day(w.get(), 11);
    // One message for the failed read, and the day still becomes the selected one.
    QCOMPARE(f.messages.size(), 1);
    QCOMPARE(w->sel_daykey(), QStringLiteral("20240211"));
    QVERIFY(grid_of(w.get())->is_empty());
    // The grid and all four editing buttons are disabled, so no write-back can replace the unread
    // tasks.
    QVERIFY(!grid_of(w.get())->isEnabled());
    for (const char* button : {"bt_plan_add", "bt_plan_del", "bt_plan_edit", "Button2"})
        QVERIFY(!child<QPushButton>(w.get(), button)->isEnabled());
    // Moving to a readable day unlocks the list and the buttons, with no further message.
    press_day(w.get(), 12);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY(grid_of(w.get())->isEnabled());
    QVERIFY(child<QPushButton>(w.get(), "bt_plan_add")->isEnabled());
}

// ---------------------------------------------------------------- moving

void TestDayList::a_moved_task_leaves_its_day_at_once()
{
    WindowFixture f;
    auto w = open_with_tasks(f, QDate(2024, 2, 10), {{"20240210", {{"A", open, "stay"}, {"B", open, "move me"}}}});
    auto* grid = grid_of(w.get());
    ModalAnswers answers;
    // The added task is only in the list; nothing is written yet.
    answers.then(type_task("unsaved"));
    click(w.get(), "bt_plan_add");
    answers.then([](QDialog& d) {
        QCOMPARE(d.objectName(), QStringLiteral("frm_taskchange"));
        // The editor opens on today.
        QCOMPARE(child<QDateEdit>(&d, "RzDateTimePicker1")->date(), QDate(2024, 2, 10));
        move_to(QDate(2024, 2, 20))(d);
    });
    select_row(grid, 1);
    // Button2 on the page opens the reschedule dialog for the current row, row 1.
    click(w.get(), "Button2");

    // Both days are written at once, the day's unsaved addition included.
    QCOMPARE(stored_on("20240220"), (std::vector<Task>{{"B", open, "【变更】move me"}}));
    // The day being left is written in the same step, including the unsaved addition, and the flag
    // is cleared.
    QCOMPARE(stored_on("20240210"), (std::vector<Task>{{"A", open, "stay"}, {"A", open, "unsaved"}}));
    QCOMPARE(rows_of(*grid), (QList<TaskRow>{{"A", "进行中", "stay"}, {"A", "进行中", "unsaved"}}));
    QVERIFY(!tasks::schedule_changed);
    // The view stays on the selected day and marks the new one.
    QCOMPARE(w->sel_daykey(), QStringLiteral("20240210"));
    QCOMPARE(child<QLabel>(w.get(), "Label_month")->text(), QStringLiteral("2"));
    // The selection frame stays on the cell of 10 February.
    QCOMPARE(child<QWidget>(w.get(), "Shape2")->pos(),
             child<QWidget>(w.get(), "day_labels_14")->pos() + QPoint(-1, 1));  // 10 Feb 2024: cell 14
    QVERIFY(task_mark_shown(w.get(), 20));

    // Moving the only task left empties the day; to a year beyond the
    // lunar tables as well.
    click(w.get(), "bt_plan_del");
    answers.then(move_to(QDate(2051, 1, 15)));
    click(w.get(), "Button2");
    // Both the deletion and the move are written: day 10 ends with no stored rows.
    QVERIFY(stored_on("20240210").empty());
    QCOMPARE(stored_on("20510115"), (std::vector<Task>{{"A", open, "【变更】stay"}}));
    QVERIFY(grid->is_empty());
    QVERIFY(!task_mark_shown(w.get(), 10));
    QVERIFY(f.messages.isEmpty());
}

void TestDayList::a_copy_keeps_the_task_and_its_text_on_request()
{
    WindowFixture f;
    auto w = open_with_tasks(f, QDate(2024, 2, 10), {{"20240210", {{"C", open, "copy me"}}}});
    ModalAnswers answers;
    // The first copy goes to the 11th with the mark, the second to the 12th without;
    // delete_original false keeps the task on its day both times.
    answers.then(move_to(QDate(2024, 2, 11), false, true)).then(move_to(QDate(2024, 2, 12), false, false));
    click(w.get(), "Button2");
    click(w.get(), "Button2");
    QCOMPARE(rows_of(*grid_of(w.get())), (QList<TaskRow>{{"C", "进行中", "copy me"}}));
    // Copying writes the day as well, so the flag is clear afterwards.
    QVERIFY(!tasks::schedule_changed);
    QCOMPARE(stored_on("20240210"), (std::vector<Task>{{"C", open, "copy me"}}));
    QCOMPARE(stored_on("20240211"), (std::vector<Task>{{"C", open, "【变更】copy me"}}));
    QCOMPARE(stored_on("20240212"), (std::vector<Task>{{"C", open, "copy me"}}));
    QVERIFY(task_mark_shown(w.get(), 11) && task_mark_shown(w.get(), 12));
}

void TestDayList::the_mark_is_given_once()
{
    WindowFixture f;
    auto w =
        open_with_tasks(f, QDate(2024, 3, 1),
                        {{"20240310", {{"A", open, "already 【变更】 once"}}}, {"20240301", {{"D", done, "there"}}}});
    press_day(w.get(), 10);  // today is 1 March: the editor opens there
    ModalAnswers answers;
    // Button1 confirms the date the editor opens on, 1 March.
    answers.then(press("Button1"));
    click(w.get(), "Button2");
    // The text already holds 【变更】, though not at its start, so no second mark is added; the task
    // goes after the 1st's own task.
    QCOMPARE(stored_on("20240301"), (std::vector<Task>{{"D", done, "there"}, {"A", open, "already 【变更】 once"}}));
}

void TestDayList::moving_is_refused_for_finished_tasks_and_the_same_day()
{
    WindowFixture f;
    auto w =
        open_with_tasks(f, QDate(2024, 2, 10), {{"20240210", {{"A", open, "open"}, {"B", " 已完成 ", "finished"}}}});
    ModalAnswers answers;
    select_row(grid_of(w.get()), 1);
    click(w.get(), "Button2");
    QCOMPARE(f.messages, QStringList{"已完成的任务无法变更！"});
    // The refusal comes before the reschedule dialog opens.
    QVERIFY(answers.seen.isEmpty());  // the dialog does not open

    select_row(grid_of(w.get()), 0);
    // Confirming today's date, the day the task is on, is refused.
    answers.then(press("Button1"));  // today, the day on show
    click(w.get(), "Button2");
    QCOMPARE(f.messages.last(), QStringLiteral("变更日期不能为任务当前日期！"));
    // Nothing was inserted or deleted: two tasks are stored in all.
    QCOMPARE(task_row_count(), std::string("2"));
    QCOMPARE(grid_of(w.get())->rowCount(), 2);
    QVERIFY(!tasks::schedule_changed);
}

void TestDayList::cancel_and_close_box_move_nothing()
{
    WindowFixture f;
    auto w = open_with_tasks(f, QDate(2024, 2, 10), {{"20240210", {{"A", open, "x"}}}});
    ModalAnswers answers;
    // Button2 is the dialog's cancel button; nullptr stands for the close box.
    answers.then(move_to(QDate(2024, 2, 20), true, true, "Button2"))
        .then(move_to(QDate(2024, 2, 20), true, true, nullptr));
    click(w.get(), "Button2");
    click(w.get(), "Button2");
    QCOMPARE(task_row_count(), std::string("1"));
    QCOMPARE(grid_of(w.get())->rowCount(), 1);
    QVERIFY(!tasks::schedule_changed);
    QVERIFY(f.messages.isEmpty());
}

// The copy's insert fails inside the one transaction: the task is on
// exactly one day, its own, and stays in the list.
void TestDayList::a_failed_move_leaves_the_task_on_its_day()
{
    WindowFixture f;
    auto w = open_with_tasks(f, QDate(2024, 2, 10), {{"20240210", {{"A", open, "one"}, {"B", open, "two"}}}});
    // A TEMP trigger on main.vk_schedule aborts only inserts dated 20 February, the move's target.
    app_database->execute("CREATE TEMP TRIGGER no_target BEFORE INSERT ON main.vk_schedule"
                          " WHEN new.sDate = '20240220' BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    ModalAnswers answers;
    answers.then(move_to(QDate(2024, 2, 20)));
    click(w.get(), "Button2");
    QCOMPARE(f.messages.size(), 1);
    QVERIFY(f.messages.first().contains("disk full"));
    // Neither the removal from the 10th nor the insert on the 20th remains.
    QCOMPARE(stored_on("20240210"), (std::vector<Task>{{"A", open, "one"}, {"B", open, "two"}}));
    QVERIFY(stored_on("20240220").empty());
    QCOMPARE(grid_of(w.get())->rowCount(), 2);
    // The list was left unchanged, so the flag stays clear.
    QVERIFY(!tasks::schedule_changed);
}

// QTEST_MAIN creates the application object and runs every slot; the moc include supplies the
// Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(TestDayList)
#include "test_daylist.moc"
