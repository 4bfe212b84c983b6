// How the program's records and iCalendar components stand for each other:
// a task is a VTODO, a note a VJOURNAL, an anniversary an all-day VEVENT.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "calendar/DateCn.h"
#include "exchange/ical.h"
#include "exchange/icaltime.h"
#include "storage/exchangerows.h"

namespace exchange {

using exchangerows::DatedNote;
using exchangerows::DatedTask;
using exchangerows::KindedAnniversary;

// The words of a category letter, "重要，急" for "A"; empty for another letter.
using daydata::category_words;
// The iCalendar PRIORITY of a category letter: 1, 3, 5, 9 for A to D, 0 (none) otherwise.
int category_priority(const std::string& letter);
// The category letter of a PRIORITY: 1-2 "A", 3-4 "B", 5-8 "C", 9 "D", "A" when none.
std::string priority_category(int priority);

// The days after `date` ("yyyy-mm-dd") on which an anniversary every year
// by the lunar date comes back, up to 2050: on the same lunar month and day
// (the 30th on the 29th in a short month, a leap month as the ordinary one).
std::vector<DateCn::Date> lunar_returns(const DateCn::Date& first);

// Export: one component per record.  `stamp` is the DTSTAMP.  A timed task
// is due at its time in the local zone, its alarm a display alarm before
// its DUE.
ical::Component task_component(const DatedTask& task, const std::string& uid, icaltimetype stamp);
ical::Component note_component(const DatedNote& note, const std::string& uid, icaltimetype stamp);
// Throws std::invalid_argument when the stored date is no date.
ical::Component anniversary_component(const KindedAnniversary& a, const std::string& uid, icaltimetype stamp);

// Import: what one component of a calendar gives.
struct Skipped {
    std::string reason;
};
using Imported = std::variant<DatedTask, DatedNote, KindedAnniversary, Skipped>;
Imported read_component(icalcomponent* c);

// A few words naming a component for the import report: its kind, day and summary.
std::string describe(icalcomponent* c);

}  // namespace exchange
