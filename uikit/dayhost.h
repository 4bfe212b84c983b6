// The narrow way in which the windows of the planner reach the main window:
// the selected day and a redraw of the month view.  The main window
// implements it and hands it to the operations and windows that need it,
// which therefore never depend on the main window itself.
#pragma once

#include <QDate>
#include <QString>

class QWidget;

namespace uikit {

// The pages below the month view.
enum class DayPage { Tasks, Note };

class DayHost {
public:
    // The date on show: the selected year and month with the remembered day
    // cut to the month's length.
    virtual QDate selected_date() const = 0;
    // The DayKey of the day whose task list and note are on show.
    virtual QString selected_daykey() const = 0;
    // Redraws the month view for the selected date, so that the task and
    // note marks follow what was just written.
    virtual void redraw_selected_month() = 0;
    // The main window itself: the owner of the windows opened from it.
    virtual QWidget* host_window() = 0;
    // Goes to `date` as every change of date does, the shown task list
    // written back first, and shows `page`.  False when the write-back
    // failed (the error was shown) and the day on show stays.
    virtual bool show_day(QDate date, DayPage page) = 0;
    // Writes the task list on show back, as a change of date does; false
    // when that failed (the error was shown).  For what writes the data
    // file under the windows, such as the sync.
    virtual bool write_back_day() { return true; }
    // Shows the data file anew after it changed under the windows: the
    // month's marks and the day's pages.
    virtual void show_data_anew() { redraw_selected_month(); }

protected:
    ~DayHost() = default;
};

}  // namespace uikit
