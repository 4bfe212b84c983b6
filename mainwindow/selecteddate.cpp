/*
 * Holds the main window's selected year, month and remembered day, and moves them for the
 * keyboard. shown() cuts the remembered day to the month's length, and select() takes a whole date
 * with its DayKey. stepped() works from the date shown: day and week steps go through select(),
 * while month and year steps go through month_from() and change only year and month.
 */
#include "mainwindow/selecteddate.h"

#include <algorithm>

#include "calendar/DateCn.h"
#include "uikit/daykey.h"

namespace {
// QDate has no year 0; navigation stays inside the years it can name.
constexpr int first_navigable_year = 1;
constexpr int last_navigable_year = 9999;
}  // namespace

int SelectedDate::days_in_month(int year, int month) { return DateCn::days_in_month(year, month); }

QDate SelectedDate::clamp_date(int year, int month, int day)
{
    // The day is cut to the month's length here and nowhere else, so sel_day keeps 31 while
    // February shows 28 (in 2023) or 29.
    return QDate(year, month, std::min(day, days_in_month(year, month)));
}

void SelectedDate::select(QDate date)
{
    sel_year = static_cast<quint16>(date.year());
    sel_month = static_cast<quint16>(date.month());
    sel_day = static_cast<quint16>(date.day());
    sel_daykey = uikit::daykey_of(date);
}

// Months are counted from year 0 so that one division gives year and month.
QDate SelectedDate::month_from(QDate month, int delta)
{
    // For example, January 2024 with delta -1 gives 2024*12 + 0 - 1 = 24287, which is year 2023
    // with remainder 11, so December 2023. An index below 12 gives year 0 or less and is refused
    // below.
    const int index = month.year() * 12 + (month.month() - 1) + delta;
    const int year = index / 12;
    if (year < first_navigable_year || year > last_navigable_year)
        return {};
    return QDate(year, index % 12 + 1, 1);
}

namespace {

int days_of(DateStep step)
{
    switch (step) {
    case DateStep::previous_day: return -1;
    case DateStep::next_day: return 1;
    case DateStep::previous_week: return -7;
    case DateStep::next_week: return 7;
    default: return 0;
    }
}

int months_of(DateStep step)
{
    switch (step) {
    case DateStep::previous_month: return -1;
    case DateStep::next_month: return 1;
    case DateStep::previous_year: return -12;
    case DateStep::next_year: return 12;
    default: return 0;
    }
}

}  // namespace

SelectedDate SelectedDate::stepped(DateStep step) const
{
    const QDate first(first_table_year, 1, 1);
    const QDate last(last_table_year, 12, 31);
    const QDate from = shown();
    SelectedDate next = *this;
    // A step that is no day or week step gives 0 days, so it falls through to the month
    // arithmetic.
    if (const int days = days_of(step)) {
        next.select(std::clamp(from.addDays(days), first, last));
    } else {
        const QDate month = month_from(QDate(from.year(), from.month(), 1), months_of(step));
        if (month.isValid() && month >= first && month <= last) {
            next.sel_year = static_cast<quint16>(month.year());
            next.sel_month = static_cast<quint16>(month.month());
        } else {
            // For example, next_month from December 2050 reaches 1 January 2051, which lies past
            // the last day, so 31 December 2050 is selected.
            next.select((month.isValid() ? month : from) > last ? last : first);
        }
    }
    // select() overwrote the DayKey, so the old one is put back.
    next.sel_daykey = sel_daykey;
    return next;
}
