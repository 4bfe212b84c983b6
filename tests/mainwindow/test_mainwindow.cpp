// The main window offscreen: its frame, the month view's cells, captions,
// colours and marks, navigation between dates, start-up and shutdown, and
// what it opens and starts: the anniversary list and reminders.
#include <QAccessible>
#include <QAction>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QFile>
#include <QMenu>
#include <QTableWidget>
#include <QTextCharFormat>
#include <QPushButton>
#include <QToolButton>
#include <tuple>
#include <QtTest>

#include "storage/paths.h"
#include "storage/settings.h"
#include "modal_answer.h"
#include "tasks/taskflags.h"
#include "uikit/clicklabel.h"
#include "uikit/daykey.h"
#include "uikit/modal.h"
#include "uikit/shape.h"
#include "windowfixture.h"

namespace {

// Expected text colours for the captions and numbers: red for weekend days and lunar month
// captions, fuchsia for festivals and observances, term_blue for solar terms, lunar_green for a
// plain lunar day and black for a weekday number.
const QColor red(0xFF, 0x00, 0x00);
const QColor black(0x00, 0x00, 0x00);
const QColor fuchsia(0xFF, 0x00, 0xFF);
const QColor term_blue(0x53, 0x53, 0xFF);
const QColor lunar_green(0x00, 0x40, 0x00);

// Looks up a cell's day-number label by the object name "day_labels_N". Cells count from 1 at the
// top left and run row by row, seven to a row, as the position check in
// cells_fill_the_weekday_columns works out.
uikit::ClickLabel* day_label(QWidget* w, int cell)
{
    return child<uikit::ClickLabel>(w, QStringLiteral("day_labels_%1").arg(cell));
}
// Same lookup for the caption label drawn under the day number, named "lunar_labels_N".
uikit::ClickLabel* lunar_label(QWidget* w, int cell)
{
    return child<uikit::ClickLabel>(w, QStringLiteral("lunar_labels_%1").arg(cell));
}
// Builds names such as "task_marks_12"; the tests pass "task", "note" or "anniversary" as the
// kind.
uikit::Shape* mark(QWidget* w, const char* kind, int cell)
{
    return child<uikit::Shape>(w, QStringLiteral("%1_marks_%2").arg(QLatin1String(kind)).arg(cell));
}

// Lists in ascending order the cells whose day label would show if the window were shown.
// isVisibleTo lets the check work without the window on screen, and comparing the result with
// range() proves the month takes one unbroken run of cells with nothing before or after it.
QList<int> visible_cells(QWidget* w)
{
    QList<int> cells;
    for (int i = 1; i <= TFRM_Date::cell_count; ++i)
        if (day_label(w, i)->isVisibleTo(w))
            cells << i;
    return cells;
}

// Inclusive run of integers: range(5, 33) gives the 29 values 5 to 33, and from greater than to
// gives an empty list.
QList<int> range(int from, int to)
{
    QList<int> r;
    for (int i = from; i <= to; ++i)
        r << i;
    return r;
}

// Fires a menu action found by its object name, so a test can choose a year or month without
// opening any menu.
void trigger(QWidget* w, const QString& action) { child<QAction>(w, action)->trigger(); }

// Joins the year and month labels with a dash, e.g. "2024-2"; the tests expect the month without a
// leading zero.
QString header(QWidget* w)
{
    return child<QLabel>(w, "label_year")->text() + "-" + child<QLabel>(w, "Label_month")->text();
}

}  // namespace

// Each slot is its own QtTest case. Most make a fresh WindowFixture and open the window on a fixed
// date, which then serves as today, as today_link_returns_to_today shows. Each slot ending in
// _data is called by QtTest first to build the rows; the slot of the same name then runs once per
// row.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void frame_flags_and_fixed_size();
    void every_control_has_an_accessible_name();
    void day_cells_read_the_whole_day();
    void keys_move_through_the_month_data();
    void keys_move_through_the_month();
    void a_key_writes_back_the_day_it_leaves();
    void tab_goes_through_the_window_in_screen_order();
    void start_up_resets_the_task_flags();
    void placement_and_opacity_data();
    void placement_and_opacity();

    void cells_fill_the_weekday_columns_data();
    void cells_fill_the_weekday_columns();
    void weekend_columns_are_red();
    void caption_priority_data();
    void caption_priority();
    void header_shows_year_cycle_and_star_sign();
    void months_outside_the_lunar_tables();
    void marks_follow_the_data_file();
    void marks_stay_clear_of_the_day_number();
    void failing_query_stops_the_cell_loop_quietly();

    void remembered_day_survives_short_months();
    void month_buttons_cross_years_without_bound();
    void year_menu_offers_exactly_the_table_years();
    void any_mouse_button_selects_a_day();
    void today_link_returns_to_today();

    void first_run_creates_the_data_file_and_settings_on_close();
    void unopenable_data_file_reports_and_ends();
    void data_file_of_another_kind_reports_and_ends();
    void failed_shutdown_save_reports_and_still_ends();
    void session_end_saves_and_keeps_the_data_file_open();

    void anniversaries_after_start_and_from_the_menu();
    void anniversary_marks_from_the_list();
    void anniversary_mark_stays_clear_of_the_cell();
};

void TestMainWindow::frame_flags_and_fixed_size()
{
    WindowFixture f;
    auto w = f.open_window(QDate(2024, 2, 10));
    QCOMPARE(w->windowTitle(), QStringLiteral("Velkin"));
    const Qt::WindowFlags flags = w->windowFlags();
    QVERIFY(flags.testFlag(Qt::Tool));
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // The frame size is checked, so the title bar and borders count toward the 328 by 560.
    QCOMPARE(w->frameGeometry().size(), QSize(328, 560));
    QCOMPARE(w->palette().color(QPalette::Window), QColor(Qt::white));

    // A resize request followed by event processing must leave the frame at the same size, which
    // shows the size is fixed rather than just initial.
    w->resize(500, 300);
    QCoreApplication::processEvents();
    QCOMPARE(w->frameGeometry().size(), QSize(328, 560));

    QCOMPARE(child<QTabWidget>(w.get(), "RzPageControl_date")->count(), 2);
    QCOMPARE(child<QTabWidget>(w.get(), "RzPageControl_date")->tabText(0), QStringLiteral("计划任务"));
    QCOMPARE(child<QTabWidget>(w.get(), "RzPageControl_date")->tabText(1), QStringLiteral("记事便笺"));
    auto* grid = child<QTableWidget>(w.get(), "sg_mon_log");
    QCOMPARE(grid->horizontalHeaderItem(3)->text(), QStringLiteral("任务安排"));
    // Panel1, the panel that holds the month's cells, has a fixed height of 254.
    QCOMPARE(child<QWidget>(w.get(), "Panel1")->height(), 254);

    // The Windows fonts the window is designed with map to installed fonts
    // that hold Chinese, so no text shows as boxes.
    for (const char* name : {"label_year", "Label_china", "Label2", "lunar_labels_1"}) {
        // inFont asks whether the resolved font itself has a glyph for the character, so a
        // fallback font does not hide a missing glyph.
        const QFontMetrics metrics(child<QLabel>(w.get(), name)->font());
        QVERIFY2(metrics.inFont(QChar(0x6625)) && metrics.inFont(QChar(0x8282)), name);  // 春节
    }

    // Separators become "-", so the comparison checks where the separators sit as well as the item
    // texts.
    QStringList menu;
    for (QAction* a : child<QToolButton>(w.get(), "ToolButton1")->menu()->actions())
        menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(menu, (QStringList{"选项设置", "查找…", "纪念日提醒", "导出日历…", "导入日历…", "立即同步", "同步设置…",
                                "-", "备份数据…", "恢复数据…", "-", "关于", "-", "关闭软件"}));
    // f.messages gathers the reports the window raises, as the failure tests below compare; empty
    // here means start-up raised none.
    QVERIFY(f.messages.isEmpty());
}

void TestMainWindow::every_control_has_an_accessible_name()
{
    WindowFixture f;
    auto w = f.open_window(QDate(2024, 2, 10));
    const QStringList unnamed = testing::controls_without_accessible_name(w.get());
    // The helper's list of unnamed controls goes into the failure message, so a failing run names
    // the controls that lack a name.
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
    QCOMPARE(child<QToolButton>(w.get(), "sb_date_left")->accessibleName(), QStringLiteral("上个月"));
    QCOMPARE(child<QToolButton>(w.get(), "sb_date_right")->accessibleName(), QStringLiteral("下个月"));
    QCOMPARE(child<QToolButton>(w.get(), "ToolButton1")->accessibleName(), QStringLiteral("菜单"));
}

// The reader gets one item per day of the month, named by the whole day,
// and none of the labels and marks that draw it.
void TestMainWindow::day_cells_read_the_whole_day()
{
    WindowFixture f;
    auto data = f.prepared_data_file();
    // One task and one note on 14 February produce the "有任务 有便笺" words at the end of that day's
    // name checked below.
    data->execute("insert into vk_schedule(sDate,lb,sState,sItem) values(?,?,?,?)",
                  {std::string("20240214"), std::string("A"), std::string("进行中"), std::string("x")});
    data->execute("insert into vk_note(sDate,sNote) values(?,?)", {std::string("20240214"), std::string("n")});
    // Releases the test's handle on the data file before the window opens it.
    data.reset();
    auto w = f.open_window(QDate(2024, 2, 9));
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(child<QWidget>(w.get(), "month_grid"));
    QCOMPARE(grid->text(QAccessible::Name), QStringLiteral("2024年2月"));
    // 2024 is a leap year, so February gives 29 children.
    QCOMPARE(grid->childCount(), 29);
    QStringList names;
    QList<int> selected;
    for (int i = 0; i < grid->childCount(); ++i) {
        names << grid->child(i)->text(QAccessible::Name);
        QVERIFY(grid->child(i)->state().focusable);
        if (grid->child(i)->state().selected)
            selected << i + 1;
        // indexOfChild must give back the same index, so the reader can find each day's place in
        // the grid.
        QCOMPARE(grid->indexOfChild(grid->child(i)), i);
    }
    QCOMPARE(selected, QList<int>{9});
    // Each name runs from the date, weekday and lunar day, through term, festival and holiday
    // words, to the task and note flags; "已选中" comes last on the selected day only.
    QCOMPARE(names.at(0), QStringLiteral("2024年2月1日 星期四 农历腊月廿二"));
    QCOMPARE(names.at(3), QStringLiteral("2024年2月4日 星期日 农历腊月廿五 立春 春节 调休上班"));
    QCOMPARE(names.at(8), QStringLiteral("2024年2月9日 星期五 农历腊月三十 除夕 已选中"));
    QCOMPARE(names.at(9), QStringLiteral("2024年2月10日 星期六 农历正月初一 春节 放假"));
    QCOMPARE(names.at(13), QStringLiteral("2024年2月14日 星期三 农历正月初五 情人节 春节 放假 有任务 有便笺"));

    // Panel1's own accessible children must not include the labels, marks or badges that draw a
    // day, so each day is read once through the month grid.
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(child<QWidget>(w.get(), "Panel1"));
    for (int i = 0; i < panel->childCount(); ++i) {
        const QString name = panel->child(i)->object()->objectName();
        QVERIFY2(!name.contains(QLatin1String("_labels_")) && !name.contains(QLatin1String("_marks_")) &&
                     !name.contains(QLatin1String("_badges_")),
                 qPrintable(name));
    }

    // A click moves the selection, and the grid follows a new month.
    QTest::mousePress(day_label(w.get(), cell_of(w.get(), 10)), Qt::LeftButton);
    // After the press, only the 10th reads as selected, and its name now ends with the selected
    // word.
    QVERIFY(grid->child(9)->state().selected);
    QVERIFY(!grid->child(8)->state().selected);
    QVERIFY(grid->child(9)->text(QAccessible::Name).endsWith(QStringLiteral("春节 放假 已选中")));
    // Moving to March renames the grid and gives 31 children, so the reader's items are rebuilt
    // for the new month.
    child<QToolButton>(w.get(), "sb_date_right")->click();
    QCOMPARE(grid->text(QAccessible::Name), QStringLiteral("2024年3月"));
    QCOMPARE(grid->childCount(), 31);
}

// The selected day's cell, which has the keyboard focus in the month.
QWidget* selected_cell(TFRM_Date* w)
{
    // The cell widget is named "day_cells_N", with N the cell of the selected day in the month's
    // layout.
    return child<QWidget>(w, QStringLiteral("day_cells_%1").arg(cell_of(w, w->selected_date().day())));
}

// Each row gives a start day, a key, whether Ctrl is held and the expected key of the day reached.
// Up from 3 January 2024 goes back seven days to 27 December 2023; Ctrl+PageUp from 29 February
// 2024 goes back a year and lands on 28 February 2023. Moves stop at 1 January 1901 and 31
// December 2050: Down from 28 December 2050 gives 31 December rather than 4 January 2051.
void TestMainWindow::keys_move_through_the_month_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<QString>("daykey");
    QTest::newRow("left") << QDate(2024, 2, 10) << int(Qt::Key_Left) << false << "20240209";
    QTest::newRow("right") << QDate(2024, 2, 29) << int(Qt::Key_Right) << false << "20240301";
    QTest::newRow("up") << QDate(2024, 1, 3) << int(Qt::Key_Up) << false << "20231227";
    QTest::newRow("down") << QDate(2024, 2, 10) << int(Qt::Key_Down) << false << "20240217";
    QTest::newRow("page up") << QDate(2024, 3, 31) << int(Qt::Key_PageUp) << false << "20240229";
    QTest::newRow("page down") << QDate(2024, 2, 10) << int(Qt::Key_PageDown) << false << "20240310";
    QTest::newRow("ctrl page up") << QDate(2024, 2, 29) << int(Qt::Key_PageUp) << true << "20230228";
    QTest::newRow("ctrl page down") << QDate(2024, 2, 10) << int(Qt::Key_PageDown) << true << "20250210";
    QTest::newRow("left at the first day") << QDate(1901, 1, 1) << int(Qt::Key_Left) << false << "19010101";
    QTest::newRow("ctrl page up in 1901") << QDate(1901, 8, 8) << int(Qt::Key_PageUp) << true << "19010101";
    QTest::newRow("down at the end") << QDate(2050, 12, 28) << int(Qt::Key_Down) << false << "20501231";
    QTest::newRow("page down in the last month") << QDate(2050, 12, 2) << int(Qt::Key_PageDown) << false << "20501231";
}

void TestMainWindow::keys_move_through_the_month()
{
    QFETCH(QDate, from);
    // The key is kept as an int column and cast back to Qt::Key when it is sent.
    QFETCH(int, key);
    QFETCH(bool, ctrl);
    QFETCH(QString, daykey);
    WindowFixture f;
    auto w = f.open_window(from);
    // The selected cell gets the focus first, so the key press reaches it as it would from the
    // keyboard.
    selected_cell(w.get())->setFocus();
    QTest::keyClick(selected_cell(w.get()), Qt::Key(key), ctrl ? Qt::ControlModifier : Qt::NoModifier);
    QCOMPARE(w->sel_daykey(), daykey);
    // Turns the expected key back into a date, so the header and the frame can be checked for the
    // month reached.
    const QDate shown = QDate::fromString(daykey, QStringLiteral("yyyyMMdd"));
    QCOMPARE(header(w.get()), QStringLiteral("%1-%2").arg(shown.year()).arg(shown.month()));
    // Shape2 is the selection frame: it sits one pixel left of and one pixel below the selected
    // day label.
    QCOMPARE(child<QWidget>(w.get(), "Shape2")->pos(),
             day_label(w.get(), cell_of(w.get(), shown.day()))->pos() + QPoint(-1, 1));
    // The focus follows the selection; Home goes back to today.
    QVERIFY(selected_cell(w.get())->hasFocus());
    // Home returns to the date the window was opened on, which the fixture uses as today.
    QTest::keyClick(selected_cell(w.get()), Qt::Key_Home);
    QCOMPARE(w->sel_daykey(), uikit::daykey_of(from));
}

// A key leaves the day as a click does: its changed list is written under
// its own key first, and the new day's pages are loaded.
void TestMainWindow::a_key_writes_back_the_day_it_leaves()
{
    WindowFixture f;
    auto w = f.open_window(QDate(2024, 2, 10));
    // The row is written straight into the open database after the window has loaded 10 February,
    // so the window's own list for that day is still empty.
    app_database->execute("insert into vk_schedule(sDate,lb,sState,sItem) values(?,?,?,?)",
                          {std::string("20240210"), std::string("A"), std::string("进行中"), std::string("x")});
    tasks::schedule_changed = true;  // the empty list on show is to be written back
    QTest::keyClick(selected_cell(w.get()), Qt::Key_Right);
    QCOMPARE(w->sel_daykey(), QStringLiteral("20240211"));
    // Leaving the day writes its list back and clears the changed flag.
    QVERIFY(!tasks::schedule_changed);
    // A count of 0 shows the empty list replaced the row written behind the window's back, under
    // 10 February's own key.
    QCOMPARE(app_database->query("SELECT count(*) FROM vk_schedule WHERE sDate = ?", {std::string("20240210")})
                 .field_text(0),
             std::string("0"));
    // The mark follows the written list, so 10 February shows no task mark.
    QVERIFY(!mark_shown(w.get(), "task", 10));
}

void TestMainWindow::tab_goes_through_the_window_in_screen_order()
{
    WindowFixture f;
    auto w = f.open_window(QDate(2024, 2, 10));
    // The window is made active so that Tab presses move focus inside it.
    QApplication::setActiveWindow(w.get());
    child<QWidget>(w.get(), "sb_date_left")->setFocus();
    QStringList order;
    // Stops when the focus returns to a widget already seen, when no widget has focus, or after 40
    // presses.
    for (int i = 0; i < 40 && QApplication::focusWidget(); ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (order.contains(focus->objectName()))
            break;
        order << focus->objectName();
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    // These widgets must appear in this order in the Tab cycle, with others allowed between them.
    // day_cells_14 is the selected cell: 1 February 2024 is a Thursday in cell 5, so the 10th is
    // in cell 14.
    const QStringList landmarks{"sb_date_left", "sb_date_right", "lb_today",    "day_cells_14", "qt_tabwidget_tabbar",
                                "sg_mon_log",   "bt_plan_add",   "ToolButton1", "l_info"};
    // Starts at -1 so the first landmark may sit at index 0; a missing landmark has index -1 and
    // so fails the check.
    qsizetype last = -1;
    for (const QString& name : landmarks) {
        const qsizetype at = order.indexOf(name);
        QVERIFY2(at > last, qPrintable(name + " in " + order.join(", ")));
        last = at;
    }
    // Enter on the link to today, from another month, goes to today.
    child<QToolButton>(w.get(), "sb_date_right")->click();
    QTest::keyClick(child<QWidget>(w.get(), "lb_today"), Qt::Key_Return);
    QCOMPARE(w->sel_daykey(), QStringLiteral("20240210"));
}

void TestMainWindow::start_up_resets_the_task_flags()
{
    // Both flags are set before the fixture opens the window, so the checks below prove start-up
    // resets them.
    tasks::schedule_changed = true;
    tasks::taskhint_showing = "1";
    WindowFixture f;
    auto w = f.open_window(QDate(2024, 2, 10));
    QVERIFY(!tasks::schedule_changed);
    QCOMPARE(tasks::taskhint_showing, std::string("0"));
}

void TestMainWindow::placement_and_opacity_data()
{
    // Each row holds the settings file's bytes, or none for no file, plus the expected position
    // and opacity.
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<double>("opacity");
    QTest::newRow("no file") << QByteArray() << QPoint(0, 0) << 1.0;
    // A negative pos_left resets both coordinates to 0, even though pos_top is a valid 200.
    QTest::newRow("one negative value resets both")
        << QByteArray("[option]\r\npos_left=-5\r\npos_top=200\r\n") << QPoint(0, 0) << 1.0;
    // form_blend is out of 255: 100 gives 100/255, about 0.39.
    QTest::newRow("stored place") << QByteArray("[option]\r\npos_left=40\r\npos_top=30\r\nform_blend=100\r\n")
                                  << QPoint(40, 30) << 100 / 255.0;
    // A form_blend of 0 is raised to 30, about 0.12, so the window never opens fully transparent.
    QTest::newRow("invisible opacity raised")
        << QByteArray("[option]\r\nform_blend=0\r\n") << QPoint(0, 0) << 30 / 255.0;
}

void TestMainWindow::placement_and_opacity()
{
    QFETCH(QByteArray, settings);
    QFETCH(QPoint, position);
    QFETCH(double, opacity);
    WindowFixture f;
    if (!settings.isEmpty())
        f.write_settings_file(settings);
    auto w = f.open_window(QDate(2024, 2, 10));
    QCOMPARE(w->pos(), position);
    // The opacity is a fraction of 255, so it is compared within 0.01 rather than exactly.
    QVERIFY(qAbs(w->windowOpacity() - opacity) < 0.01);
}

void TestMainWindow::cells_fill_the_weekday_columns_data()
{
    // Rows give a date in the month, the cell of the 1st and the cell of the last day. Sunday is
    // column 1, so 1 March 2025, a Saturday, is in cell 7 and its 31 days end in cell 37.
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("first_cell");
    QTest::addColumn<int>("last_cell");
    QTest::newRow("31 days from a Saturday") << QDate(2025, 3, 1) << 7 << 37;
    QTest::newRow("28 days from a Sunday") << QDate(2015, 2, 1) << 1 << 28;
    QTest::newRow("leap February from a Thursday") << QDate(2024, 2, 10) << 5 << 33;
}

void TestMainWindow::cells_fill_the_weekday_columns()
{
    QFETCH(QDate, date);
    QFETCH(int, first_cell);
    QFETCH(int, last_cell);
    WindowFixture f;
    auto w = f.open_window(date);
    // The visible cells must be exactly the month's run, so no cell before the 1st or after the
    // last day shows.
    QCOMPARE(visible_cells(w.get()), range(first_cell, last_cell));
    for (int cell = first_cell; cell <= last_cell; ++cell) {
        QCOMPARE(day_label(w.get(), cell)->text(), QString::number(cell - first_cell + 1));
        // The label's tag holds its day number, in step with its text.
        QCOMPARE(day_label(w.get(), cell)->tag, cell - first_cell + 1);
        QVERIFY(lunar_label(w.get(), cell)->isVisibleTo(w.get()));
        // Row r, column c: day label at (14 + 42c, 56 + 32r), lunar label below.
        const int r = (cell - 1) / 7, c = (cell - 1) % 7;
        // Worked example: cell 33 gives r = 4 and c = 4, so the day label is at (182, 184) and the
        // lunar label at (181, 202).
        QCOMPARE(day_label(w.get(), cell)->pos(), QPoint(14 + 42 * c, 56 + 32 * r));
        QCOMPARE(lunar_label(w.get(), cell)->pos(), QPoint(13 + 42 * c, 74 + 32 * r));
    }
}

void TestMainWindow::weekend_columns_are_red()
{
    WindowFixture f;
    auto w = f.open_window(QDate(2024, 3, 1));
    // March 2024: the 2nd is a Saturday, the 3rd a Sunday, the 6th a Wednesday
    // showing a plain lunar day (廿六).
    const int saturday = cell_of(w.get(), 2), wednesday = cell_of(w.get(), 6), sunday = cell_of(w.get(), 3);
    // The Saturday falls in the seventh column: 1 March 2024 is a Friday in cell 6, so the 2nd is
    // in cell 7, and 7 % 7 is 0.
    QCOMPARE(saturday % 7, 0);
    QCOMPARE(text_colour_of(day_label(w.get(), saturday)), red);
    QCOMPARE(text_colour_of(lunar_label(w.get(), saturday)), red);
    QCOMPARE(text_colour_of(day_label(w.get(), sunday)), red);
    QCOMPARE(text_colour_of(day_label(w.get(), wednesday)), black);
    QCOMPARE(lunar_label(w.get(), wednesday)->text(), QStringLiteral("廿六"));
    QCOMPARE(text_colour_of(lunar_label(w.get(), wednesday)), lunar_green);
    // A weekday number is drawn at 11 points.
    QCOMPARE(day_label(w.get(), wednesday)->font().pointSize(), 11);
}

void TestMainWindow::caption_priority_data()
{
    // The rows run from the strongest caption down: a festival wins over the lunar day, the month
    // name and an observance; a solar term wins over an observance. The first day of a lunar month
    // shows the month's name, e.g. "二月", in red.
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("festival beats day, month and observance") << QDate(2024, 2, 10) << "春节" << fuchsia;
    QTest::newRow("solar term") << QDate(2024, 2, 4) << "立春" << term_blue;
    QTest::newRow("term beats observance") << QDate(2024, 6, 5) << "芒种" << term_blue;
    QTest::newRow("lunar month on its first day") << QDate(2024, 3, 10) << "二月" << red;
    QTest::newRow("leap month") << QDate(2025, 7, 25) << "闰六" << red;
    QTest::newRow("observance") << QDate(2024, 3, 12) << "植树节" << fuchsia;
    QTest::newRow("new year's eve") << QDate(2025, 1, 28) << "除夕" << fuchsia;
}

void TestMainWindow::caption_priority()
{
    QFETCH(QDate, date);
    QFETCH(QString, caption);
    QFETCH(QColor, colour);
    WindowFixture f;
    auto w = f.open_window(date);
    const int cell = cell_of(w.get(), date.day());
    // Only the caption of the opening date is checked, which is also the selected day.
    QCOMPARE(lunar_label(w.get(), cell)->text(), caption);
    QCOMPARE(text_colour_of(lunar_label(w.get(), cell)), colour);
    // The frame lies under the selected day's two labels.
    QCOMPARE(child<QWidget>(w.get(), "Shape2")->pos(), day_label(w.get(), cell)->pos() + QPoint(-1, 1));
}

void TestMainWindow::header_shows_year_cycle_and_star_sign()
{
    WindowFixture f;
    auto w = f.open_window(QDate(2024, 2, 9));
    // 9 February 2024 is shown as month 2 of 2024, even though its lunar year is still the old
    // one.
    QCOMPARE(header(w.get()), QStringLiteral("2024-2"));
    QCOMPARE(child<QLabel>(w.get(), "Label_china")->text(), QStringLiteral("癸卯兔"));  // still the old lunar year
    QCOMPARE(child<QLabel>(w.get(), "Label_star")->text(), QStringLiteral("水瓶座"));
    // The cycle and star sign follow the selected day, not the month: choosing the 20th changes
    // both.
    QTest::mousePress(day_label(w.get(), cell_of(w.get(), 20)), Qt::LeftButton);
    QCOMPARE(child<QLabel>(w.get(), "Label_china")->text(), QStringLiteral("甲辰龙"));
    QCOMPARE(child<QLabel>(w.get(), "Label_star")->text(), QStringLiteral("双鱼座"));
}

void TestMainWindow::months_outside_the_lunar_tables()
{
    WindowFixture f;
    // A task on 15 January 2051, a month beyond the lunar tables, must still show its mark.
    auto tasks = f.prepared_data_file();
    tasks->execute("insert into vk_schedule(sDate,lb,sState,sItem) values(?,?,?,?)",
                   {std::string("20510115"), std::string("A"), std::string("进行中"), std::string("x")});
    tasks.reset();
    auto w = f.open_window(QDate(2050, 12, 15));
    child<QToolButton>(w.get(), "sb_date_right")->click();
    QCOMPARE(header(w.get()), QStringLiteral("2051-1"));
    // Beyond the tables, the month still lays out all 31 days. The 1st carries the Gregorian 元旦节,
    // while a plain day has an empty caption, as no lunar day can be given.
    QCOMPARE(visible_cells(w.get()).size(), 31);
    const int first = cell_of(w.get(), 1);
    QCOMPARE(lunar_label(w.get(), first)->text(), QStringLiteral("元旦节"));
    QCOMPARE(lunar_label(w.get(), cell_of(w.get(), 2))->text(), QString());
    QVERIFY(mark(w.get(), "task", cell_of(w.get(), 15))->isVisibleTo(w.get()));
    // The remembered day 15 carries into January 2051, so the frame sits on the 15th.
    QCOMPARE(child<QWidget>(w.get(), "Shape2")->pos(), day_label(w.get(), cell_of(w.get(), 15))->pos() + QPoint(-1, 1));

    // Choosing 1901 keeps January, so the left button then reaches December 1900, before the
    // tables start; 平安夜 still shows on the 24th and no message is raised.
    trigger(w.get(), "MenuYear_1901");
    child<QToolButton>(w.get(), "sb_date_left")->click();
    QCOMPARE(header(w.get()), QStringLiteral("1900-12"));
    QCOMPARE(visible_cells(w.get()).size(), 31);
    QCOMPARE(lunar_label(w.get(), cell_of(w.get(), 24))->text(), QStringLiteral("平安夜"));
    QVERIFY(f.messages.isEmpty());
}

void TestMainWindow::marks_follow_the_data_file()
{
    WindowFixture f;
    auto db = f.prepared_data_file();
    const auto task = [&](const char* day) {
        db->execute("insert into vk_schedule(sDate,lb,sState,sItem) values(?,?,?,?)",
                    {std::string(day), std::string("A"), std::string("进行中"), std::string("t")});
    };
    const auto note = [&](const char* day) {
        db->execute("insert into vk_note(sDate,sNote) values(?,?)", {std::string(day), std::string("n")});
    };
    // The task on the 5th is inserted twice, yet it still gives a single mark.
    task("20240305");
    task("20240305");
    note("20240306");
    task("20240307");
    note("20240307");
    task("20240405");  // another month: no mark in March
    db.reset();

    auto w = f.open_window(QDate(2024, 3, 1));
    const auto shown = [&](const char* kind, int day) {
        return mark(w.get(), kind, cell_of(w.get(), day))->isVisibleTo(w.get());
    };
    QVERIFY(shown("task", 5) && !shown("note", 5));
    QVERIFY(!shown("task", 6) && shown("note", 6));
    QVERIFY(shown("task", 7) && shown("note", 7));
    // Days with no rows, including the first and last day of the month, show neither mark.
    for (int day : {1, 4, 8, 31})
        QVERIFY(!shown("task", day) && !shown("note", day));

    // The marks sit at the top left of their day label, note below task.
    const int cell = cell_of(w.get(), 7);
    // Both marks are 6 by 6: the task mark 2 right and 4 down from the label's corner, and the
    // note mark 7 pixels below it.
    QCOMPARE(mark(w.get(), "task", cell)->geometry(),
             QRect(day_label(w.get(), cell)->pos() + QPoint(2, 4), QSize(6, 6)));
    QCOMPARE(mark(w.get(), "note", cell)->geometry(),
             QRect(day_label(w.get(), cell)->pos() + QPoint(2, 11), QSize(6, 6)));

    // Nothing of March survives the move to April.
    child<QToolButton>(w.get(), "sb_date_right")->click();
    // In April the 5th is marked from April's own row, while the 7th shows nothing carried over
    // from March.
    QVERIFY(shown("task", 5) && !shown("task", 7) && !shown("note", 7));
}

void TestMainWindow::marks_stay_clear_of_the_day_number()
{
    WindowFixture f;
    auto w = f.open_window(QDate(2024, 3, 1));  // 31 days, the 1st not selected below
    auto* panel = child<QWidget>(w.get(), "Panel1");
    // Selecting the 1st keeps the selection frame away from days 2 to 31, whose pixels are grabbed
    // below.
    QTest::mousePress(day_label(w.get(), cell_of(w.get(), 1)), Qt::LeftButton);
    for (int day = 2; day <= 31; ++day) {
        const int cell = cell_of(w.get(), day);
        // With the marks hidden, the place they take and one pixel around
        // it shows only the panel's white: no stroke of the number.
        mark(w.get(), "task", cell)->hide();
        mark(w.get(), "note", cell)->hide();
        // The two marks' rectangles are joined and grown by a pixel on each side, so the grab also
        // covers the margin around them.
        const QRect marks = mark(w.get(), "task", cell)->geometry().united(mark(w.get(), "note", cell)->geometry());
        const QImage image = panel->grab(marks.adjusted(-1, -1, 1, 1)).toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QVERIFY2(QColor(image.pixel(x, y)) == QColor(Qt::white),
                         qPrintable(QStringLiteral("day %1 reaches the mark at %2,%3").arg(day).arg(x).arg(y)));
    }
}

void TestMainWindow::failing_query_stops_the_cell_loop_quietly()
{
    WindowFixture f;
    auto db = f.prepared_data_file();
    // vk_note becomes a view over a note on every day of March whose row for
    // 10 March raises an error when it is looked at: the index on the days
    // leads a query for one day to that day's row only.
    db->execute("DROP TABLE vk_note");
    db->execute("CREATE TABLE days (sDate VARCHAR (8))");
    db->execute("CREATE INDEX days_date ON days(sDate)");
    // Gives one row for each of "20240301" to "20240331".
    for (int day = 1; day <= 31; ++day)
        db->execute("insert into days(sDate) values(?)",
                    {std::string(QString::asprintf("202403%02d", day).toStdString())});
    // json('{') is malformed JSON, so reading 10 March's row raises an error; every other row
    // passes the WHERE test.
    db->execute("CREATE VIEW vk_note AS SELECT rowid AS ID, sDate, 'n' AS sNote FROM days "
                "WHERE CASE WHEN sDate = '20240310' THEN json('{') ELSE 1 END");
    db.reset();

    auto w = f.open_window(QDate(2024, 3, 20));
    // Days 1 to 9, in cells 6 to 14, are drawn with their note marks before the failing day.
    for (int day = 1; day <= 9; ++day) {
        const int cell = 5 + day;  // 1 March 2024 is a Friday: cell 6
        QVERIFY(day_label(w.get(), cell)->isVisibleTo(w.get()));
        QVERIFY(lunar_label(w.get(), cell)->isVisibleTo(w.get()));
        QVERIFY(mark(w.get(), "note", cell)->isVisibleTo(w.get()));
    }
    // From the 10th, in cell 15, to the 31st, in cell 36, nothing is shown: the loop stopped at
    // the failing query and did not go on.
    for (int cell = 15; cell <= 36; ++cell) {
        QVERIFY(!day_label(w.get(), cell)->isVisibleTo(w.get()));
        QVERIFY(!lunar_label(w.get(), cell)->isVisibleTo(w.get()));
    }
    // The header is still set, and no message is raised for the error.
    QCOMPARE(header(w.get()), QStringLiteral("2024-3"));
    QVERIFY(f.messages.isEmpty());
}

void TestMainWindow::remembered_day_survives_short_months()
{
    WindowFixture f;
    // Starts on 31 January, so the shorter February tests how the remembered day is kept.
    auto w = f.open_window(QDate(2023, 1, 31));
    trigger(w.get(), "MenuMonth_2");
    QCOMPARE(header(w.get()), QStringLiteral("2023-2"));
    // sel_day keeps 31 while the key and the frame move to the 28th, the last day of February
    // 2023; March then gets the 31st back.
    QCOMPARE(w->sel_day(), 31);
    QCOMPARE(w->sel_daykey(), QStringLiteral("20230228"));
    const int last = cell_of(w.get(), 28);
    QCOMPARE(child<QWidget>(w.get(), "Shape2")->pos(), day_label(w.get(), last)->pos() + QPoint(-1, 1));
    trigger(w.get(), "MenuMonth_3");
    QCOMPARE(w->sel_daykey(), QStringLiteral("20230331"));

    // The month buttons do the same: 31 January, then February, then March.
    trigger(w.get(), "MenuMonth_1");
    child<QToolButton>(w.get(), "sb_date_right")->click();
    QCOMPARE(w->sel_daykey(), QStringLiteral("20230228"));
    child<QToolButton>(w.get(), "sb_date_right")->click();
    QCOMPARE(w->sel_daykey(), QStringLiteral("20230331"));
}

void TestMainWindow::month_buttons_cross_years_without_bound()
{
    WindowFixture f;
    auto w = f.open_window(QDate(2024, 1, 15));
    auto* left = child<QToolButton>(w.get(), "sb_date_left");
    auto* right = child<QToolButton>(w.get(), "sb_date_right");
    left->click();
    // Going left from January crosses into December of the year before and keeps the 15th.
    QCOMPARE(header(w.get()), QStringLiteral("2023-12"));
    QCOMPARE(w->sel_daykey(), QStringLiteral("20231215"));
    // Choosing 2024 while in December 2023 gives December 2024, so the right button crosses into
    // January 2025.
    trigger(w.get(), "MenuYear_2024");
    right->click();
    QCOMPARE(header(w.get()), QStringLiteral("2025-1"));
    QCOMPARE(w->sel_year(), 2025);
    QCOMPARE(w->sel_month(), 1);
    // From December 2050, the last year in the menu, the right button still goes on to January
    // 2051.
    trigger(w.get(), "MenuYear_2050");
    trigger(w.get(), "MenuMonth_12");
    right->click();
    QCOMPARE(header(w.get()), QStringLiteral("2051-1"));
    QCOMPARE(w->sel_daykey(), QStringLiteral("20510115"));
}

void TestMainWindow::year_menu_offers_exactly_the_table_years()
{
    WindowFixture f;
    auto w = f.open_window(QDate(2024, 1, 31));
    auto* menu = child<QMenu>(w.get(), "MenuYear");
    QList<int> years;
    QStringList groups;
    for (QAction* group : menu->actions()) {
        groups << group->text();
        // Each group and each year item is named "MenuYear_" plus its text, which is what
        // trigger() relies on in the other tests.
        QCOMPARE(group->objectName(), QStringLiteral("MenuYear_") + group->text());
        for (QAction* item : group->menu()->actions()) {
            QCOMPARE(item->objectName(), QStringLiteral("MenuYear_") + item->text());
            years << item->data().toInt();
        }
    }
    // 15 decade groups from 1900 to 2040 hold the 150 years 1901 to 2050 in order; the 1900 group
    // starts at 1901.
    QCOMPARE(groups.size(), 15);
    QCOMPARE(groups.first(), QStringLiteral("1900"));
    QCOMPARE(groups.last(), QStringLiteral("2040"));
    QCOMPARE(years, range(1901, 2050));

    // Choosing a year keeps the month and the remembered day.
    trigger(w.get(), "MenuYear_1949");
    QCOMPARE(w->sel_daykey(), QStringLiteral("19490131"));
    auto* months = child<QMenu>(w.get(), "MenuMonth");
    QCOMPARE(months->actions().size(), 12);
    QCOMPARE(months->actions().at(11)->text(), QStringLiteral("12月"));
}

void TestMainWindow::any_mouse_button_selects_a_day()
{
    WindowFixture f;
    auto w = f.open_window(QDate(2024, 5, 1));
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton, Qt::LeftButton}) {
        // The right button is tried on the 20th, the middle button on the 21st and the left button
        // on the 22nd. The middle click goes to the lunar label, so that label selects the day
        // too.
        const int day = button == Qt::RightButton ? 20 : button == Qt::MiddleButton ? 21 : 22;
        const int cell = cell_of(w.get(), day);
        QTest::mouseClick(button == Qt::MiddleButton ? lunar_label(w.get(), cell) : day_label(w.get(), cell), button);
        QCOMPARE(w->sel_day(), day);
        // The days are two-digit numbers, so appending them to "202405" gives a full key.
        QCOMPARE(w->sel_daykey(), QStringLiteral("202405%1").arg(day));
        QCOMPARE(child<QWidget>(w.get(), "Shape2")->pos(), day_label(w.get(), cell)->pos() + QPoint(-1, 1));
    }
    // A left click on the year changes nothing.
    QTest::mousePress(child<QLabel>(w.get(), "label_year"), Qt::LeftButton);
    QCOMPARE(w->sel_daykey(), QStringLiteral("20240522"));
}

void TestMainWindow::today_link_returns_to_today()
{
    WindowFixture f;
    auto w = f.open_window(QDate(2024, 2, 10));
    // Choosing 1988 and then July keeps the 10th, so the link must restore the year, the month and
    // the day.
    trigger(w.get(), "MenuYear_1988");
    trigger(w.get(), "MenuMonth_7");
    QCOMPARE(w->sel_daykey(), QStringLiteral("19880710"));
    QTest::mouseClick(child<QLabel>(w.get(), "lb_today"), Qt::LeftButton);
    QCOMPARE(header(w.get()), QStringLiteral("2024-2"));
    QCOMPARE(w->sel_daykey(), QStringLiteral("20240210"));
    QCOMPARE(w->sel_year(), 2024);
    QCOMPARE(w->sel_month(), 2);
    QCOMPARE(w->sel_day(), 10);
}

void TestMainWindow::first_run_creates_the_data_file_and_settings_on_close()
{
    WindowFixture f;
    // The fixture's folder starts empty, so any file in it afterwards was made by the window.
    QVERIFY(QDir(f.dir.path()).isEmpty());
    auto w = f.open_window(QDate(2024, 2, 10));
    // The data file is made when the window opens, and the settings file only when it closes.
    QVERIFY(QFile::exists(f.file("velkin.db")));
    QVERIFY(!QFile::exists(f.file("vkset.vki")));
    QSignalSpy closed(w.get(), &TFRM_Date::closed);
    // N9 closes the window; the closed signal is emitted once.
    trigger(w.get(), "N9");
    QCOMPARE(closed.size(), 1);
    QVERIFY(QFile::exists(f.file("vkset.vki")));
    const Settings saved = read_settings(f.file("vkset.vki").toStdString());
    // With no settings file, the position 0,0 and full opacity 255 are what gets saved.
    QCOMPARE(saved.pos_left, 0);
    QCOMPARE(saved.pos_top, 0);
    QCOMPARE(saved.form_blend, 255);
    // Closing also releases the global database handle.
    QVERIFY(!app_database);
    QVERIFY(f.messages.isEmpty());
}

void TestMainWindow::unopenable_data_file_reports_and_ends()
{
    WindowFixture f;
    // A folder that cannot exist, even for root: its parent is a file.
    QFile blocker(f.file("not-a-folder"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    StartOptions options;
    // The program folder lies under a plain file, so no data file can be made there.
    options.program_folder = f.file("not-a-folder").toStdString() + "/";
    // The process id in the instance name keeps it different between test runs.
    options.instance_name = "velkin-test-" + std::to_string(QCoreApplication::applicationPid());
    TFRM_Date w(options);
    // The window refuses to run, asks for exit code 1, reports once and leaves no database open.
    QVERIFY(w.refused());
    QCOMPARE(w.exit_code(), 1);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages.first().startsWith("Failed to open database"), qPrintable(f.messages.first()));
    QVERIFY(!app_database);
    w.close();
    // Only the blocking file remains, so the failed start made nothing in the folder.
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"not-a-folder"});
}

void TestMainWindow::data_file_of_another_kind_reports_and_ends()
{
    WindowFixture f;
    QFile file(f.file("velkin.db"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 12000 bytes of text, not a database file.
    const QByteArray bytes = QByteArray("Velkin? no: ").repeated(1000);
    file.write(bytes);
    file.close();
    auto w = f.open_window(QDate(2024, 2, 10), false);
    QVERIFY(w->refused());
    QCOMPARE(w->exit_code(), 1);
    // The whole message is compared, including the quoted path and the reason at the end.
    QCOMPARE(f.messages,
             QStringList{"Failed to open database \"" + f.file("velkin.db") + "\" : file is not a database"});
    w->close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is left byte for byte as it was, and no other file appears beside it.
    QCOMPARE(file.readAll(), bytes);
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"velkin.db"});
}

void TestMainWindow::failed_shutdown_save_reports_and_still_ends()
{
    WindowFixture f;
    auto w = f.open_window(QDate(2024, 2, 10));
    // A folder with the settings file's name makes writing the settings fail.
    QVERIFY(QDir(f.dir.path()).mkdir("vkset.vki"));  // the settings file cannot be written
    QSignalSpy closed(w.get(), &TFRM_Date::closed);
    w->close();
    // The close still ends the window and the database, with one report of the failed write.
    QCOMPARE(closed.size(), 1);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages.first().startsWith("Unable to write to"), qPrintable(f.messages.first()));
    QVERIFY(!app_database);
}

void TestMainWindow::session_end_saves_and_keeps_the_data_file_open()
{
    WindowFixture f;
    auto w = f.open_window(QDate(2024, 2, 10));
    // winexit saves the settings but leaves the database open, and the window keeps working.
    w->winexit();
    QVERIFY(QFile::exists(f.file("vkset.vki")));
    QVERIFY(app_database);  // a cancelled log-off goes on as before
    trigger(w.get(), "MenuMonth_5");
    QCOMPARE(header(w.get()), QStringLiteral("2024-5"));
    QVERIFY(visible_cells(w.get()).size() == 31);
    // The settings file is removed, so its return proves the later close saved again.
    QVERIFY(QFile::remove(f.file("vkset.vki")));
    w->close();
    QVERIFY(QFile::exists(f.file("vkset.vki")));  // the later close saves again
    QVERIFY(!app_database);
    // A second shutdown after close raises no message.
    w->doformclose();  // a second shutdown does nothing
    QVERIFY(f.messages.isEmpty());
}

void TestMainWindow::anniversaries_after_start_and_from_the_menu()
{
    WindowFixture f;
    auto db = f.prepared_data_file();
    // An active anniversary on 13 February with txDays "03", so the reminder comes three days
    // ahead, on the 10th.
    db->execute("insert into vk_jnr(sDate,sourcebz,txDays,sState,Desc) values(?,'0',?,?,?)",
                {std::string("2024-02-13"), std::string("03"), std::string("开启"), std::string("元宵")});
    db.reset();
    // Collects the text of every visible reminder window among the top-level widgets.
    const auto reminders = [] {
        QStringList texts;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("frm_datehintmess") && top->isVisible())
                texts << child<QLabel>(top, "RzLabel1")->text();
        return texts;
    };
    auto w = f.open_window(QDate(2024, 2, 10));
    auto* timer = child<QTimer>(w.get(), "Timer_apprun");
    // Start-up arms a 2000 ms timer; no reminder shows until it fires, and after that the timer is
    // inactive.
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 2000);
    QVERIFY(reminders().isEmpty());
    // Emits the timer's signal directly, so the test does not wait the two seconds.
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));  // two seconds later
    QVERIFY(!timer->isActive());
    QCOMPARE(reminders(), QStringList{"今天距离【元宵】还有3天！"});

    // The menu item opens the list, with the session's today marked.
    QString opened;
    QDate shown;
    int today_weight = 0;
    // The hook runs in place of the dialog's own modal loop; it records what was opened, what it
    // shows and today's weight, and then rejects.
    uikit::set_modal_hook([&](QDialog& d) {
        opened = d.objectName();
        auto* date = child<QDateEdit>(&d, "RzDateTimePicker1");
        shown = date->date();
        today_weight = date->calendarWidget()->dateTextFormat(QDate(2024, 2, 10)).fontWeight();
        return int(QDialog::Rejected);
    });
    trigger(w.get(), "N10");
    uikit::set_modal_hook({});
    QCOMPARE(opened, QStringLiteral("frm_datehint"));
    QCOMPARE(shown, QDate(2024, 2, 13));
    // The session's today, 10 February, is bold in the date picker's calendar.
    QCOMPARE(today_weight, int(QFont::Bold));
    QVERIFY(f.messages.isEmpty());
    // The reminder windows are deleted so they do not linger into later tests.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("frm_datehintmess"))
            delete top;
}

// Every kind, on or off; the list is read again once the window is
// confirmed, and the month on show follows at once.
void TestMainWindow::anniversary_marks_from_the_list()
{
    WindowFixture f;
    auto db = f.prepared_data_file();
    // Kinds "2", "0", "1" and an unknown "9", with one row switched off. All give marks in August
    // 2026: the 5th and the 9th on their own dates, and the 27th from kind "1" and from the kind
    // "2" birthday.
    for (const auto& [date, kind, state, text] :
         {std::tuple{"1990-09-03", "2", "开启", "妈妈生日"}, std::tuple{"2026-08-05", "0", "关闭", "一次"},
          std::tuple{"2025-08-27", "1", "开启", "同一天\n第二行"}, std::tuple{"2026-08-09", "9", "开启", "未知"}})
        db->execute("insert into vk_jnr(sDate,sourcebz,txDays,sState,Desc) values(?,?,'03',?,?)",
                    {std::string(date), std::string(kind), std::string(state), std::string(text)});
    db.reset();
    auto w = f.open_window(QDate(2026, 8, 1));
    QStringList marked;
    for (int day = 1; day <= 31; ++day)
        if (mark_shown(w.get(), "anniversary", day))
            marked << QString::number(day);
    // Days 5, 9 and 27 are marked: the "关闭" row on the 5th and the unknown kind on the 9th still
    // show.
    QCOMPARE(marked, (QStringList{"5", "9", "27"}));
    const int cell = cell_of(w.get(), 27);
    // Both texts on the 27th are joined with "、", and the line break in the second becomes a
    // space.
    QCOMPARE(day_label(w.get(), cell)->toolTip(), QStringLiteral("纪念日：妈妈生日、同一天 第二行"));
    QCOMPARE(lunar_label(w.get(), cell)->toolTip(), day_label(w.get(), cell)->toolTip());
    QCOMPARE(child<QWidget>(w.get(), QStringLiteral("day_cells_%1").arg(cell))->accessibleName(),
             QStringLiteral("2026年8月27日 星期四 农历七月十五 纪念日：妈妈生日、同一天 第二行"));
    QVERIFY(day_label(w.get(), cell_of(w.get(), 26))->toolTip().isEmpty());

    // In 2027 the kind "2" birthday moves to the 16th, while kind "1" stays on the 27th; the 5th
    // and 9th rows do not repeat.
    trigger(w.get(), "MenuYear_2027");  // 七月十五 is 16 August in 2027
    QVERIFY(mark_shown(w.get(), "anniversary", 16) && mark_shown(w.get(), "anniversary", 27));
    QVERIFY(!mark_shown(w.get(), "anniversary", 5) && !mark_shown(w.get(), "anniversary", 9));
    QVERIFY(day_label(w.get(), cell_of(w.get(), 5))->toolTip().isEmpty());

    // Emptied and confirmed in the window: the marks go at once.
    uikit::set_modal_hook([](QDialog& d) {
        for (int i = 0; i < 4; ++i)
            child<QPushButton>(&d, "bt_del")->click();
        child<QPushButton>(&d, "Button1")->click();
        return d.result();
    });
    trigger(w.get(), "N10");
    uikit::set_modal_hook({});
    // The marks go at once, without moving to another month.
    QVERIFY(!mark_shown(w.get(), "anniversary", 16) && !mark_shown(w.get(), "anniversary", 27));
    QVERIFY(f.messages.isEmpty());
}

// With the mark hidden, its place and a pixel around it show only the
// panel's white: no stroke of the day number or of the calendar text, also
// of the festivals' three characters.
void TestMainWindow::anniversary_mark_stays_clear_of_the_cell()
{
    WindowFixture f;
    auto w = f.open_window(QDate(2024, 3, 1));
    auto* panel = child<QWidget>(w.get(), "Panel1");
    QTest::mousePress(day_label(w.get(), cell_of(w.get(), 1)), Qt::LeftButton);
    for (int day = 2; day <= 31; ++day) {
        const int cell = cell_of(w.get(), day);
        uikit::Shape* m = mark(w.get(), "anniversary", cell);
        m->hide();
        const QRect place = m->geometry().adjusted(-1, -1, 1, 1);
        // The mark's padded place must not overlap the task or note mark of the same cell.
        for (const char* other : {"task", "note"})
            QVERIFY(!place.intersects(mark(w.get(), other, cell)->geometry()));
        const QImage image = panel->grab(place).toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QVERIFY2(QColor(image.pixel(x, y)) == QColor(Qt::white),
                         qPrintable(QStringLiteral("day %1 reaches the mark at %2,%3").arg(day).arg(x).arg(y)));
    }
}

// QTEST_MAIN creates the application and runs every slot; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
