/*
 * Decides which anniversaries to announce on a day and shows them. check_day picks the once
 * entries, and yearly_due picks the yearly ones through DateCn::next_occurrence. Reminders::check
 * loads the list, runs both and names the unreadable rows. It also restarts Timer_datecheck, so
 * check_date_change calls check again once today_ differs from checked_day_. Three records keep
 * repeats down: announced_ counts once reminders per day and row text, shown_yearly_ and the data
 * file's shown reminders hold the yearly ones, and reported_ holds the unreadable rows already
 * named.
 */
#include "anniversaries/reminders.h"

#include <QStringList>
#include <QTimer>

#include "storage/datafile.h"
#include "storage/sqlite.h"
#include "storage/daydata.h"
#include "uikit/errors.h"
#include "uikit/hintmessage.h"
#include "uikit/messagebox.h"

namespace anniversaries {

namespace {

// Built from the date, days, state and description, but not the kind or uid.
QString row_key(const Entry& e)
{
    const QChar separator(0x1F);
    return e.date + separator + e.days + separator + e.state + separator + e.description;
}

QString shown_key(const daydata::ShownReminder& r)
{
    // Uses the same separator character as row_key, so a record built in announce_yearly and one
    // loaded from the file give equal keys.
    return QString::fromStdString(r.entry + '\x1f' + r.occurrence + '\x1f' + r.what);
}

}  // namespace

DayCheck check_day(const std::vector<Entry>& list, QDate day)
{
    DayCheck found;
    for (const Entry& entry : list) {
        // Every row is read, also one switched off, so that a row that
        // cannot be read is named whatever its state.
        const std::optional<QDate> reminder = reminder_day(entry);
        if (!reminder)
            found.unreadable.push_back(entry);
        else if (entry.state == state_on && *reminder == day && recurrence_of(entry) == DateCn::Recurrence::Once)
            found.due.push_back(entry);
    }
    return found;
}

std::vector<YearlyReminder> yearly_due(const std::vector<Entry>& list, QDate day)
{
    std::vector<YearlyReminder> due;
    for (const Entry& entry : list) {
        const DateCn::Recurrence kind = recurrence_of(entry);
        const std::optional<QDate> date = parse_date(entry.date);
        const std::optional<int> notice = parse_days(entry.days);
        // Unreadable rows are skipped here, because check_day already names them.
        if (kind == DateCn::Recurrence::Once || entry.state != state_on || !date || !notice)
            continue;
        const std::optional<DateCn::Occurrence> next = DateCn::next_occurrence(kind, to_cn(*date), to_cn(day));
        if (!next)
            continue;
        const QDate occurrence = from_cn(next->date);
        const int left = static_cast<int>(day.daysTo(occurrence));
        // For example, with 7 days of notice and the occurrence 5 days ahead, left is 5 and the
        // reminder is a Notice. On the day itself left is 0 and it becomes Day.
        if (left > *notice)
            continue;
        due.push_back(YearlyReminder{entry, left == 0 ? YearlyReminder::What::Day : YearlyReminder::What::Notice,
                                     occurrence, next->count, left});
    }
    return due;
}

QString what_name(YearlyReminder::What what)
{
    return what == YearlyReminder::What::Day ? QStringLiteral("day") : QStringLiteral("notice");
}

QString yearly_text(const YearlyReminder& r)
{
    const QString first = r.what == YearlyReminder::What::Day
                              ? QStringLiteral("今天是【") + r.entry.description + QStringLiteral("】！")
                              : reminder_text(r.entry.description, r.days_left);
    QStringList second{r.occurrence.toString(QStringLiteral("yyyy-MM-dd"))};
    if (recurrence_of(r.entry) == DateCn::Recurrence::YearlyLunar)
        second << lunar_caption(r.occurrence);
    // A count of 0 adds no anniversary-year text.
    if (r.count > 0)
        second << QStringLiteral("第%1周年").arg(r.count);
    return first + QLatin1Char('\n') + second.join(QStringLiteral("，"));
}

uikit::HintMessage* show_datehintmess(const QString& text)
{
    auto* window = new uikit::HintMessage(QStringLiteral("frm_datehintmess"), QStringLiteral("纪念日提醒"), text);
    window->show_centred();
    return window;
}

Reminders::Reminders(std::function<QDate()> today, QWidget* owner, QObject* parent)
    : QObject(parent), today_(std::move(today)), owner_(owner), Timer_datecheck(new QTimer(this))
{
    Timer_datecheck->setObjectName(QStringLiteral("Timer_datecheck"));
    Timer_datecheck->setInterval(date_poll_ms);
    connect(Timer_datecheck, &QTimer::timeout, this, &Reminders::check_date_change);
}

void Reminders::check()
{
    const QDate day = today_();
    // checked_day_ is set and the timer restarted before the database check, so date changes are
    // still watched when the file is closed.
    checked_day_ = day;
    Timer_datecheck->start();
    // After the shutdown save the data file is closed: nothing to check.
    if (!app_database)
        return;
    std::vector<Entry> list;
    // A failed load is reported and ends this check, and nothing is announced.
    if (!uikit::report_errors([&] { list = entries_of(daydata::load_anniversaries(*app_database)); }))
        return;
    const DayCheck found = check_day(list, day);
    announce(found.due, day);
    announce_yearly(list, day);
    report_unreadable(found.unreadable);
}

// What was shown is remembered in the data file before the window opens,
// so that a crash never repeats it; occurrences a year past are forgotten.
void Reminders::announce_yearly(const std::vector<Entry>& list, QDate day)
{
    const std::vector<YearlyReminder> due = yearly_due(list, day);
    if (due.empty())
        return;
    // Starts from this run's own set, so a failing load of the file still blocks repeats within
    // the run.
    QSet<QString> shown = shown_yearly_;
    uikit::report_errors([&] {
        for (const daydata::ShownReminder& r : daydata::load_shown_reminders(*app_database))
            shown.insert(shown_key(r));
    });
    // Records of occurrences more than a year before the day may be dropped when a new one is
    // stored.
    const std::string forget_before = day.addYears(-1).toString(Qt::ISODate).toStdString();
    for (const YearlyReminder& r : due) {
        // Keyed by entry_key (date, kind, description). Changing the notice days or the state does
        // not make a shown reminder new again.
        const daydata::ShownReminder record{entry_key(r.entry).toStdString(),
                                            r.occurrence.toString(Qt::ISODate).toStdString(),
                                            what_name(r.what).toStdString()};
        const QString key = shown_key(record);
        if (shown.contains(key))
            continue;
        shown.insert(key);
        shown_yearly_.insert(key);
        // A file that cannot take the record (one made read-only) only
        // forgets it: this run still shows each reminder once, a later one
        // shows it again.
        try {
            daydata::record_shown_reminder(*app_database, record, forget_before);
        } catch (const ESQLiteException&) {
        }
        // Shown only after the record was attempted.
        show_datehintmess(yearly_text(r));
    }
}

void Reminders::check_date_change()
{
    // Polled every date_poll_ms; a changed date runs a full check.
    if (today_() != checked_day_)
        check();
}

void Reminders::announce(const std::vector<Entry>& due, QDate day)
{
    QHash<QString, int> seen_now;
    const QString day_key = day.toString(Qt::ISODate) + QChar(0x1F);
    for (const Entry& entry : due) {
        const QString key = day_key + row_key(entry);
        // Counts equal rows per day. With two identical rows due, the first is 1 > 0 and the
        // second 2 > 1, so both show. On a recheck that day both counts are 1 and 2, at most 2, so
        // both are skipped. A third equal row added later gives 3 > 2 and shows once.
        if (++seen_now[key] <= announced_.value(key))
            continue;
        announced_[key] = seen_now[key];
        // Due rows passed reminder_day, so parse_days succeeds here and the 0 is not used.
        show_datehintmess(reminder_text(entry.description, parse_days(entry.days).value_or(0)));
    }
}

void Reminders::report_unreadable(const std::vector<Entry>& unreadable)
{
    std::vector<Entry> fresh;
    for (const Entry& entry : unreadable)
        if (!reported_.contains(row_key(entry))) {
            reported_.insert(row_key(entry));
            fresh.push_back(entry);
        }
    if (!fresh.empty())
        uikit::message_box(owner_, unreadable_message(QStringLiteral("以下纪念日的日期或提前提醒天数无法识别，"
                                                                     "未能检查是否需要提醒："),
                                                      fresh));
}

}  // namespace anniversaries
