// How a series of repeating tasks and an iCalendar VTODO that repeats stand
// for each other.  The series is one VTODO: DTSTART and DUE its first day
// (at its time for a timed one), a Gregorian rule as an RRULE other programs
// expand, the working-day and lunar rules, which no other program reads, as
// an RDATE of each day up to the series' end (at most to 2050) with
// X-VELKIN-RULE naming the rule; each occurrence that is a row of its own
// an override (RECURRENCE-ID the day it stands for), each deleted one an
// EXDATE.  An RRULE the program cannot keep is read as the tasks of its
// days in the next two years.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "exchange/ical.h"
#include "storage/exchangerows.h"

namespace exchange {

using exchangerows::DatedException;
using exchangerows::DatedSeries;
using exchangerows::DatedTask;

// The master VTODO and the overrides of `s`, all with `uid`; nothing when
// the series has no day at all.
std::vector<ical::Component> series_components(const DatedSeries& s, const std::string& uid, icaltimetype stamp);

// What the repeat of a VTODO is to the program.
struct ReadRule {
    std::string rule;  // the rule text (repeat.h); empty when it does not repeat or cannot be kept
    std::string unread;  // the RRULE the program cannot keep; empty otherwise
};
ReadRule rule_of(icalcomponent* todo);

// The days a VTODO whose rule cannot be kept is due on, from `from` for
// two years, at most one a day and 1,000 in all, as local times.
std::vector<icaltimetype> expanded_days(icalcomponent* todo, const icaltimetype& first, const icaltimetype& from);

// The day an override stands for (its RECURRENCE-ID, as a local time);
// nothing for a component that is no override.
std::optional<icaltimetype> recurrence_id(icalcomponent* c);
// The days a master's EXDATEs delete, as local times.
std::vector<icaltimetype> excluded_days(icalcomponent* todo);

}  // namespace exchange
