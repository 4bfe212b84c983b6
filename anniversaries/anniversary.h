// An anniversary as the list window and the reminders read it: the stored
// texts of a row of vk_jnr, parsed into the date, the days of notice and
// the day on which it is announced.
#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "calendar/annual.h"

namespace daydata {
struct Anniversary;
}

namespace anniversaries {

inline const QString state_on = QStringLiteral("开启");
inline const QString state_off = QStringLiteral("关闭");
inline const QString kind_once = QStringLiteral("0");
inline const QString kind_yearly = QStringLiteral("1");
inline const QString kind_lunar = QStringLiteral("2");

// One row of the list, its texts as stored or as entered.
struct Entry {
    QString date;  // "yyyy-mm-dd"
    QString days;  // days of notice, as typed or as stored
    QString state;  // state_on or state_off
    QString description;
    QString kind = kind_once;  // as stored: kind_once, kind_yearly, kind_lunar, or unknown
    // The entry's identity as stored, kept through an edit; empty for a new
    // entry.  Not part of what it says.
    QString uid = {};
    bool operator==(const Entry& other) const
    {
        return date == other.date && days == other.days && state == other.state && description == other.description &&
               kind == other.kind;
    }
};

// How an entry recurs; a kind the program does not know is once.
DateCn::Recurrence recurrence_of(const QString& kind);
DateCn::Recurrence recurrence_of(const Entry& entry);
// The kind stored for a recurrence, and the name the window shows for it.
QString kind_of(DateCn::Recurrence recurrence);
QString recurrence_name(DateCn::Recurrence recurrence);
inline const QString lunar_range_refusal =
    QStringLiteral("该日期没有农历日期：每年（农历）的纪念日，日期须在1901年至2050年之间！");
// "农历 庚午年七月十五" for a date with a lunar date, "" otherwise.
QString lunar_caption(QDate date);

DateCn::Date to_cn(QDate date);
QDate from_cn(DateCn::Date date);

// What tells a yearly entry apart across restarts: its date, kind and
// description; the days of notice and the state may change.
QString entry_key(const Entry& entry);

Entry entry_of(const daydata::Anniversary& row);
// The row as it is stored: the days of notice get a leading zero below 10.
daydata::Anniversary stored_row(const Entry& entry);
std::vector<Entry> entries_of(const std::vector<daydata::Anniversary>& rows);
std::vector<daydata::Anniversary> stored_rows(const std::vector<Entry>& entries);

// The date of a "yyyy-mm-dd" text: four digits, two, two, and a real day.
std::optional<QDate> parse_date(const QString& text);
// The days of notice: a decimal number, blanks around it allowed.
std::optional<int> parse_days(const QString& text);
// "5" becomes "05"; two digits, and anything that is not one digit, stay
// as they are.
QString stored_days(const QString& days);

// The day on which `entry` is announced: its date minus its days of notice.
// Nothing when the date or the days cannot be read.
std::optional<QDate> reminder_day(const Entry& entry);
bool readable(const Entry& entry);

// "今天距离【description】还有n天！"
QString reminder_text(const QString& description, int days);

// One line naming a row that cannot be read, for the messages that list
// such rows.
QString describe_unreadable(const Entry& entry);
// `lead`, then one line per row.
QString unreadable_message(const QString& lead, const std::vector<Entry>& rows);

}  // namespace anniversaries
