// The anniversary reminders: a window for every anniversary whose reminder
// day is today, two seconds after start-up and again whenever the local
// date changes while the program runs.  A yearly anniversary is announced
// ahead of each occurrence and on the day, each once across restarts.
#pragma once

#include <QDate>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <vector>

#include "anniversaries/anniversary.h"

class QTimer;
class QWidget;

namespace uikit {
class HintMessage;
}

namespace anniversaries {

// What a look through the list finds for one day.
struct DayCheck {
    std::vector<Entry> due;  // once, switched on, reminder day on the day; list order
    std::vector<Entry> unreadable;  // date or days of notice cannot be read
};
DayCheck check_day(const std::vector<Entry>& list, QDate day);

// A reminder of a yearly entry that is due on a day: the notice ahead of
// its next occurrence (also one whose day passed while the program was not
// running) or the announcement on the day itself.
struct YearlyReminder {
    enum class What { Notice, Day };
    Entry entry;
    What what = What::Notice;
    QDate occurrence;
    int count = 0;  // years since the stored date
    int days_left = 0;
    bool operator==(const YearlyReminder&) const = default;
};
// The yearly entries switched on whose notice or day has come on `day`, in
// list order, shown before or not.
std::vector<YearlyReminder> yearly_due(const std::vector<Entry>& list, QDate day);
// How it is remembered once shown.
QString what_name(YearlyReminder::What what);
// "今天距离【…】还有n天！" or "今天是【…】！", and a second line with the
// occurrence's date, its lunar date for a lunar entry and the count.
QString yearly_text(const YearlyReminder& reminder);

// A new reminder window showing `text`, shown without blocking; every call
// makes a window of its own.
uikit::HintMessage* show_datehintmess(const QString& text);

class Reminders : public QObject {
    Q_OBJECT

public:
    // `today` is the clock; messages show over `owner`.
    Reminders(std::function<QDate()> today, QWidget* owner, QObject* parent = nullptr);

    // Announces the anniversaries due today that this run has not announced
    // today yet, and names the rows that cannot be read and were not named
    // before.  From the first check on, the date is watched.
    void check();
    // Checks again when the date has changed since the last check.
    void check_date_change();

    // How often the date is looked at.
    static constexpr int date_poll_ms = 60'000;

private:
    void announce(const std::vector<Entry>& due, QDate day);
    void announce_yearly(const std::vector<Entry>& list, QDate day);
    void report_unreadable(const std::vector<Entry>& unreadable);

    std::function<QDate()> today_;
    QWidget* owner_;
    QTimer* Timer_datecheck;
    QDate checked_day_;
    // Per day and row text: how many such rows were announced.  Two equal
    // rows due together are two reminders.
    QHash<QString, int> announced_;
    QSet<QString> reported_;
    // The yearly reminders shown in this run, should the data file fail
    // to remember them.
    QSet<QString> shown_yearly_;
};

}  // namespace anniversaries
