/*
 * Converts between the stored anniversary rows of daydata and the Entry texts that the window and
 * the reminders use. It maps kind texts to DateCn recurrences and back, and parses the stored date
 * and days-of-notice texts. entry_of and stored_row, and their vector forms, copy the rows field
 * by field; stored_row pads the days with stored_days. parse_date and parse_days feed
 * reminder_day, which readable and the callers use to find rows that cannot be read.
 * describe_unreadable and unreadable_message then turn those rows into message text. None of the
 * functions keep state.
 */
#include "anniversaries/anniversary.h"

#include "storage/daydata.h"

namespace anniversaries {

namespace {

// Only the ASCII digits 0 to 9 count, so full-width or other Unicode digits are refused. An empty
// view gives true, so callers check the length first or slice fixed sizes.
bool all_digits(QStringView text)
{
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Enough of a description to recognise it in a message: its first line,
// cut after a few words.
QString short_description(const QString& description)
{
    constexpr int shown = 20;
    const QString text = description.trimmed();
    const QString first_line = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    // Marks a cut when the first line is longer than shown or when more lines follow it. For
    // example, "生日\n礼物" has a first line of 2 characters in a text of 5, so it gives "生日…".
    const bool cut = first_line.size() > shown || first_line.size() < text.size();
    return first_line.left(shown) + (cut ? QStringLiteral("…") : QString());
}

}  // namespace

Entry entry_of(const daydata::Anniversary& row)
{
    return Entry{QString::fromStdString(row.date),  QString::fromStdString(row.days),
                 QString::fromStdString(row.state), QString::fromStdString(row.description),
                 QString::fromStdString(row.kind),  QString::fromStdString(row.uid)};
}

daydata::Anniversary stored_row(const Entry& entry)
{
    return daydata::Anniversary{entry.date.toStdString(),  stored_days(entry.days).toStdString(),
                                entry.state.toStdString(), entry.description.toStdString(),
                                entry.kind.toStdString(),  entry.uid.toStdString()};
}

DateCn::Recurrence recurrence_of(const QString& kind)
{
    if (kind == kind_yearly)
        return DateCn::Recurrence::YearlyGregorian;
    if (kind == kind_lunar)
        return DateCn::Recurrence::YearlyLunar;
    // Any other text, the empty one included, counts as Once. kind_of on that result gives
    // kind_once, so a round trip loses an unknown kind; bt_editClick keeps the stored text for
    // that reason.
    return DateCn::Recurrence::Once;
}

DateCn::Recurrence recurrence_of(const Entry& entry) { return recurrence_of(entry.kind); }

QString kind_of(DateCn::Recurrence recurrence)
{
    switch (recurrence) {
    case DateCn::Recurrence::YearlyGregorian: return kind_yearly;
    case DateCn::Recurrence::YearlyLunar: return kind_lunar;
    // Once breaks out of the switch and falls to the return below, which also covers any value
    // outside the three cases.
    case DateCn::Recurrence::Once: break;
    }
    return kind_once;
}

QString recurrence_name(DateCn::Recurrence recurrence)
{
    switch (recurrence) {
    case DateCn::Recurrence::YearlyGregorian: return QStringLiteral("每年（公历）");
    case DateCn::Recurrence::YearlyLunar: return QStringLiteral("每年（农历）");
    case DateCn::Recurrence::Once: break;
    }
    return QStringLiteral("不重复");
}

DateCn::Date to_cn(QDate date) { return DateCn::make_date(date.year(), date.month(), date.day()); }

QDate from_cn(DateCn::Date date) { return QDate(DateCn::year_of(date), DateCn::month_of(date), DateCn::day_of(date)); }

QString lunar_caption(QDate date)
{
    if (!date.isValid())
        return {};
    const std::string text = DateCn::lunar_date_text(to_cn(date));
    // An empty lunar text means the day has no lunar date, and then the caption is empty too.
    return text.empty() ? QString() : QStringLiteral("农历 ") + QString::fromStdString(text);
}

QString entry_key(const Entry& entry)
{
    // The separator keeps field boundaries apart: date "a" with kind "bc" gives a different key
    // from "ab" with "c", unless a field itself holds that character.
    const QChar separator(0x1F);
    return entry.date + separator + entry.kind + separator + entry.description;
}

std::vector<Entry> entries_of(const std::vector<daydata::Anniversary>& rows)
{
    std::vector<Entry> entries;
    entries.reserve(rows.size());
    for (const daydata::Anniversary& row : rows)
        entries.push_back(entry_of(row));
    return entries;
}

std::vector<daydata::Anniversary> stored_rows(const std::vector<Entry>& entries)
{
    std::vector<daydata::Anniversary> rows;
    rows.reserve(entries.size());
    for (const Entry& entry : entries)
        rows.push_back(stored_row(entry));
    return rows;
}

// QDate::fromString alone would take one-digit months and days too.
std::optional<QDate> parse_date(const QString& text)
{
    // Exact layout only. "2024-02-29" has size 10 with '-' at positions 4 and 7; "2024-2-29" is
    // refused.
    if (text.size() != 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return std::nullopt;
    const QStringView view(text);
    if (!all_digits(view.sliced(0, 4)) || !all_digits(view.sliced(5, 2)) || !all_digits(view.sliced(8, 2)))
        return std::nullopt;
    // The digits can pass and the day still not exist: "2023-02-29" gives an invalid QDate, which
    // is refused below.
    const QDate date(view.sliced(0, 4).toInt(), view.sliced(5, 2).toInt(), view.sliced(8, 2).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Four digits at most: more days of notice than that make no sense and
// could not be counted back.
std::optional<int> parse_days(const QString& text)
{
    const QString digits = text.trimmed();
    // The four-digit cap keeps the value at most 9999. "12345" and "-3" are refused, and " 7 "
    // reads as 7.
    if (digits.isEmpty() || digits.size() > 4 || !all_digits(digits))
        return std::nullopt;
    return digits.toInt();
}

QString stored_days(const QString& days)
{
    const QString trimmed = days.trimmed();
    // Only a single digit after trimming is padded, and the padded result drops the blanks: " 5"
    // becomes "05". Any other input is returned untouched, blanks included.
    if (trimmed.size() == 1 && all_digits(trimmed))
        return QLatin1Char('0') + trimmed;
    return days;
}

std::optional<QDate> reminder_day(const Entry& entry)
{
    const std::optional<QDate> date = parse_date(entry.date);
    const std::optional<int> days = parse_days(entry.days);
    if (!date || !days)
        return std::nullopt;
    // Counts back from the date. For example, 2024-03-01 with 2 days of notice gives 2024-02-28,
    // and a result out of QDate's range is refused.
    const QDate day = date->addDays(-*days);
    if (!day.isValid())
        return std::nullopt;
    return day;
}

bool readable(const Entry& entry) { return reminder_day(entry).has_value(); }

QString reminder_text(const QString& description, int days)
{
    return QStringLiteral("今天距离【") + description + QStringLiteral("】还有") + QString::number(days) +
           QStringLiteral("天！");
}

QString describe_unreadable(const Entry& entry)
{
    return QStringLiteral("纪念日“%1”，提前提醒天数“%2”，说明“%3”")
        .arg(entry.date, entry.days, short_description(entry.description));
}

QString unreadable_message(const QString& lead, const std::vector<Entry>& rows)
{
    QString text = lead;
    for (const Entry& row : rows)
        text += QLatin1Char('\n') + describe_unreadable(row);
    return text;
}

}  // namespace anniversaries
