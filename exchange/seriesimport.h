// The import of the VTODOs that repeat, with their overrides and EXDATEs:
// each a series of the program, or, for a rule it cannot keep, the tasks of
// the rule's days in the next two years.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "exchange/calendarfile.h"
#include "exchange/seriesmapping.h"

namespace exchange {

struct SeriesRead {
    std::vector<std::pair<DatedSeries, ImportEntry>> series;
    // The days of rules that cannot be kept, each a task of its own.
    std::vector<std::pair<DatedTask, ImportEntry>> expanded;
    std::vector<ImportEntry> skipped;
    // The components read here, not to be read again one by one.
    std::set<icalcomponent*> taken;
};

// Reads the repeating VTODOs among `items`, and the overrides that belong
// to them; `today` is where the days of a rule that cannot be kept start.
SeriesRead read_series(const std::vector<icalcomponent*>& items, const icaltimetype& today);

}  // namespace exchange
