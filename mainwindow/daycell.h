// What a screen reader and the keyboard get of the month view: each day
// cell is one accessible, focusable item named by the whole day, inside a
// grid named by its month.  The cells paint nothing and let the mouse pass
// to the labels beneath them, which draw the day.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "mainwindow/selecteddate.h"

// What a day cell tells about its day, in the order it is read.  Others add
// to `descriptions` what they show in the cell (a holiday, an anniversary).
struct DayCellFacts {
    QDate date;
    QString lunar_month;  // 正月 … 腊月, 闰六; empty outside the lunar tables
    QString lunar_day;  // 初一 … 三十
    QString calendar_text;  // the cell's caption when it is neither the lunar day nor month
    QStringList descriptions;
    bool has_tasks = false;
    bool has_note = false;
    bool selected = false;
    QString task_times = {};  // "15:00、18:30": the times of the timed tasks
};

// "2024年2月10日 星期六 农历正月初一 春节 有任务（15:00） 有便笺 已选中":
// the parts that apply, joined by spaces.
QString day_cell_name(const DayCellFacts& facts);
// "2024年2月".
QString month_grid_name(QDate month);
// 星期一 … 星期日 for Qt's day of the week 1-7.
QString weekday_name(int day_of_week);

// One cell: focusable by a click or by code, in the Tab chain only while
// it is the selected day's, so Tab reaches the grid once.
class DayCell : public QWidget {
    Q_OBJECT

public:
    explicit DayCell(QWidget* parent);

    bool selected() const { return selected_; }
    void set_selected(bool selected);

protected:
    void paintEvent(QPaintEvent* event) override;

    bool selected_ = false;
};

// The cells' parent; the keys pressed on a cell reach it.
class MonthGrid : public QWidget {
    Q_OBJECT

public:
    explicit MonthGrid(QWidget* parent);

    // Leaves `panel`'s cell parts out of its accessible children: the day
    // and lunar labels and the marks, which the cells announce instead.
    static void hide_from_reader(QWidget* cell_part);
    static void read_cells_only(QWidget* panel);

    // The step a key asks for in the month: arrows, PageUp and PageDown,
    // with Ctrl a year; none for other keys.
    static std::optional<DateStep> step_for_key(int key, Qt::KeyboardModifiers modifiers);

signals:
    void step_requested(DateStep step);
    // Home: today, as "转到今天".
    void today_requested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
