// The month view of the main window: the header with year, month, the
// stem-branch year and the star sign, and the 37 day cells with their
// calendar texts, task and note marks, and the frame of the selected day.
#pragma once

#include <QDate>
#include <QObject>
#include <QPoint>
#include <array>

#include "anniversaries/anniversarydays.h"
#include "storage/series.h"

class HolidayBadge;
class DayCell;
class MonthGrid;
struct DayCellFacts;
namespace daydata {
struct DayMarks;
}
namespace uikit {
class ClickLabel;
class Shape;
}  // namespace uikit
namespace Ui {
class FRM_Date;
}

class MonthView : public QObject {
    Q_OBJECT

public:
    static constexpr int cell_count = 37;

    // Works on the month panel of `ui`, which must outlive the view.
    MonthView(Ui::FRM_Date& ui, QObject* parent);

    // Creates the 37 cells, hidden; once, when the window is created.
    void build_day_cells();

    // Redraws the header and the cells for the month of `date`, framing its
    // day.  A failed query ends the cell loop without a message: the days
    // drawn so far stay, the rest stay hidden.
    void redraw_month(QDate date);

    // The first day of the month on show; invalid before the first redraw.
    QDate month_on_show() const { return month_on_show_; }

    // Moves the frame to `position` at once, before the redraw puts it in
    // its final place.
    void move_frame(QPoint position);
    void show_star_sign(int day, QDate date);

    // The week's first day as the settings choose it, Qt::Sunday or
    // Qt::Monday, and the column (0-6) of a day of the week (Qt's 1-7).
    static int first_weekday();
    static int column_of(int day_of_week);

    // The day's part of the official holiday arrangement, "春节 放假" or
    // "春节 调休上班"; empty without a mark or with the marks switched off.
    static QString holiday_text(QDate date);
    // The anniversaries the cells mark, from the list in memory; drawn at
    // the next redraw.
    void set_anniversaries(anniversaries::AnniversaryDays days) { anniversaries_ = std::move(days); }
    // The grid of the cells that a screen reader and the keyboard use.
    MonthGrid* grid() const { return grid_; }
    // Gives the keyboard to the selected day's cell, as a click on it does.
    void focus_selected_day();

signals:
    // A mouse button pressed on a cell: its day, and where the frame goes.
    void day_pressed(int day, QPoint frame_position);
    // A click on a cell.
    void day_clicked(int day);

private:
    void apply_fonts_and_colours();
    void redraw_header(QDate date);
    void arrange_weekday_names();
    void reset_cells();
    void clear_undrawn_cells();
    void draw_day(int cell, int day, QDate date);
    QString draw_holiday(int cell, QDate date);
    // What the cell of `cell_date` tells a screen reader; `caption` is the
    // calendar text it shows.
    static DayCellFacts describe_day(QDate cell_date, const QString& caption, const daydata::DayMarks& marks,
                                     bool selected);
    void build_grid(QRect first_cell);
    void show_drawn_cells(QDate date);
    void CnDayMouseDown(uikit::ClickLabel* label);
    void ChnDateMouseDown(uikit::ClickLabel* label);

    Ui::FRM_Date& ui;
    QDate month_on_show_;
    std::array<uikit::ClickLabel*, cell_count> day_labels{};
    std::array<uikit::ClickLabel*, cell_count> lunar_labels{};
    std::array<uikit::Shape*, cell_count> task_marks{};
    std::array<uikit::Shape*, cell_count> note_marks{};
    std::array<HolidayBadge*, cell_count> holiday_badges{};
    std::array<uikit::Shape*, cell_count> anniversary_marks{};
    anniversaries::AnniversaryDays anniversaries_;
    // The days of the month on show that series of tasks lie on.
    std::vector<series::DayOccurrences> series_days_;  // from the first of the month on
    MonthGrid* grid_ = nullptr;
    std::array<DayCell*, cell_count> cells{};
    std::array<bool, cell_count> drawn{};
};
