#include "exchange/calendarfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

#include "exchange/ical.h"
#include "exchange/mapping.h"
#include "exchange/seriesimport.h"
#include "exchange/seriesmapping.h"
#include "platform/platform.h"
#include "storage/utf8.h"

namespace fs = std::filesystem;

namespace exchange {

namespace {

constexpr const char* product_id = "-//Velkin//Velkin Calendar//ZH";

// 64-bit FNV-1a: short, stable across runs and machines.
std::uint64_t fnv1a(const std::string& text, std::uint64_t hash = 1469598103934665603ULL)
{
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

std::string hex(std::uint64_t value)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string s(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        s[static_cast<std::size_t>(i)] = digits[value & 0xF];
    return s;
}

// Counts the records seen with the same kind, key and text, for their UIDs.
class UidMaker {
public:
    std::string operator()(const std::string& kind, const std::string& key, const std::string& text)
    {
        const int n = seen_[{kind, key, text}]++;
        return stable_uid(kind, key, text, n);
    }

private:
    std::map<std::tuple<std::string, std::string, std::string>, int> seen_;
};

std::string file_error(const std::string& what, const std::string& path)
{
    return what + " " + path + "：" + std::strerror(errno);
}

// `write` fills the stream; the file appears under `path` only once it is
// complete.
template <typename Write>
void write_atomically(const std::string& path, Write write)
{
    const std::string temp = path + ".velkin-tmp";
    auto discard = [&] {
        std::error_code ignored;
        fs::remove(temp, ignored);
    };
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            throw ExchangeError(file_error("无法写入", path));
        try {
            write(out);
        } catch (...) {
            out.close();
            discard();
            throw;
        }
        out.close();
        if (!out) {
            const std::string message = file_error("无法写入", path);
            discard();
            throw ExchangeError(message);
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        discard();
        throw ExchangeError("无法写入 " + path + "：" + ec.message());
    }
}

std::string read_whole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ExchangeError(file_error("无法读取", path));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        throw ExchangeError(file_error("无法读取", path));
    return std::move(text).str();
}

std::string daykey_of_iso(const std::string& iso)
{
    if (iso.size() != 10)
        return iso;
    return iso.substr(0, 4) + iso.substr(5, 2) + iso.substr(8, 2);
}

// A series belongs to a range when it starts before the range ends (its
// days are those of its rule, which may reach into it).
bool comes_within(const DatedSeries& s, const exchangerows::DayRange& range)
{
    return range.last.empty() || s.series.daykey <= range.last;
}

// An anniversary belongs to a range of days when it falls on one of them
// or, coming back every year, starts before the range ends.
bool comes_within(const KindedAnniversary& a, const exchangerows::DayRange& range)
{
    const std::string key = daykey_of_iso(a.date);
    if (!range.last.empty() && key > range.last)
        return false;
    return a.kind != "0" || range.first.empty() || key >= range.first;
}

}  // namespace

std::string stable_uid(const std::string& kind, const std::string& key, const std::string& text, int n)
{
    const std::uint64_t h = fnv1a(text, fnv1a(kind + '\x1f' + key + '\x1f' + std::to_string(n) + '\x1f'));
    return kind + "-" + key + "-" + hex(h) + "@velkin";
}

ExportReport export_calendar(TSQLiteDatabase& db, const std::string& path, const exchangerows::DayRange& range)
{
    const std::vector<DatedTask> tasks = exchangerows::tasks(db, range);
    const std::vector<DatedSeries> series = exchangerows::series(db);
    const std::vector<DatedNote> notes = exchangerows::notes(db, range);
    const std::vector<KindedAnniversary> anniversaries = exchangerows::anniversaries(db);

    // The calendar's own lines from libical, with every item's lines from
    // libical between them: one item at a time, so a large file costs
    // little memory.
    ical::Component calendar(ICAL_VCALENDAR_COMPONENT);
    calendar.add(ical::owned(icalproperty_new_prodid(product_id)));
    calendar.add(ical::owned(icalproperty_new_version("2.0")));
    calendar.add(ical::owned(icalproperty_new_calscale("GREGORIAN")));
    // The zone the timed tasks' times are in, once.
    if (std::any_of(tasks.begin(), tasks.end(), [](const DatedTask& t) { return !t.task.time.empty(); }) ||
        std::any_of(series.begin(), series.end(), [](const DatedSeries& s) { return !s.series.task.time.empty(); }))
        if (std::optional<ical::Component> zone = local_time_zone())
            calendar.add(std::move(*zone));
    const std::string shell = calendar.text();
    const std::size_t end_at = shell.rfind("END:VCALENDAR");

    const icaltimetype stamp = icaltime_current_time_with_zone(icaltimezone_get_utc_timezone());
    ExportReport report;
    UidMaker uid;
    write_atomically(path, [&](std::ostream& out) {
        out << std::string_view(shell).substr(0, end_at);
        auto put = [&](auto make, const std::string& what, int& count) {
            try {
                out << make().text();
                ++count;
            } catch (const std::invalid_argument& e) {
                report.skipped.push_back(what + "：" + e.what());
            }
        };
        for (const DatedTask& t : tasks)
            put([&] { return task_component(t, uid("task", t.daykey, t.task.text), stamp); },
                "任务 " + t.daykey + " “" + t.task.text + "”", report.tasks);
        for (const DatedSeries& s : series) {
            if (!comes_within(s, range))
                continue;
            const std::string what = "重复任务 " + s.series.daykey + " “" + s.series.task.text + "”";
            try {
                const std::vector<ical::Component> parts =
                    series_components(s, uid("series", s.series.daykey, s.series.task.text), stamp);
                if (parts.empty()) {
                    report.skipped.push_back(what + "：按它的重复规则没有一天");
                    continue;
                }
                for (const ical::Component& part : parts)
                    out << part.text();
                ++report.tasks;
            } catch (const std::invalid_argument& e) {
                report.skipped.push_back(what + "：" + e.what());
            }
        }
        for (const DatedNote& n : notes)
            put([&] { return note_component(n, uid("note", n.daykey, ""), stamp); }, "记事 " + n.daykey, report.notes);
        for (const KindedAnniversary& a : anniversaries)
            if (comes_within(a, range))
                put([&] { return anniversary_component(a, uid("anniversary", a.date, a.description), stamp); },
                    "纪念日 " + a.date + " “" + a.description + "”", report.anniversaries);
        out << std::string_view(shell).substr(end_at);
    });
    return report;
}

namespace {

// The items of a file wherever they stand: those of its calendar, of each
// of several calendars one after another, and those after a calendar's END
// (libical gathers everything past the first top-level component under an
// XROOT).  A time zone is no item.
void gather_items(icalcomponent* c, std::vector<icalcomponent*>& items)
{
    const icalcomponent_kind kind = icalcomponent_isa(c);
    if (kind == ICAL_XROOT_COMPONENT || kind == ICAL_VCALENDAR_COMPONENT) {
        for (icalcomponent* child : ical::children(c))
            gather_items(child, items);
    } else if (kind != ICAL_VTIMEZONE_COMPONENT) {
        items.push_back(c);
    }
}

bool holds_a_calendar(icalcomponent* root)
{
    const icalcomponent_kind kind = icalcomponent_isa(root);
    return kind == ICAL_VCALENDAR_COMPONENT ||
           (kind == ICAL_XROOT_COMPONENT && !ical::children(root, ICAL_VCALENDAR_COMPONENT).empty());
}

std::string without_byte_order_mark(std::string text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);
    return text;
}

using DayText = std::pair<std::string, std::string>;

// How many of each (day, text) the data file holds already; every item of
// the import that matches one uses it up, so that the import of an export
// adds nothing, and identical items of the file after the first are kept.
class AlreadyThere {
public:
    explicit AlreadyThere(std::map<DayText, int> counts) : counts_(std::move(counts)) { }
    bool take(const DayText& key)
    {
        auto found = counts_.find(key);
        if (found == counts_.end() || found->second == 0)
            return false;
        --found->second;
        return true;
    }

private:
    std::map<DayText, int> counts_;
};

exchangerows::DayRange days_of(const std::vector<std::pair<DatedTask, ImportEntry>>& tasks,
                               const std::vector<std::pair<DatedNote, ImportEntry>>& notes)
{
    exchangerows::DayRange range;
    auto widen = [&](const std::string& key) {
        if (range.first.empty() || key < range.first)
            range.first = key;
        if (range.last.empty() || key > range.last)
            range.last = key;
    };
    for (const auto& t : tasks)
        widen(t.first.daykey);
    for (const auto& n : notes)
        widen(n.first.daykey);
    return range;
}

// The lines of a note, as the memo separates them.
std::vector<std::string_view> lines_of(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (std::size_t from = 0;;) {
        const std::size_t end = text.find("\r\n", from);
        lines.push_back(text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
        if (end == std::string_view::npos)
            return lines;
        from = end + 2;
    }
}

// Whether the day's note holds the imported text already: all its lines, in
// a row, as an earlier import added them.  A note that only mentions the
// text in a line of its own is another note.
bool holds_lines(std::string_view note, std::string_view text)
{
    const std::vector<std::string_view> held = lines_of(note), wanted = lines_of(text);
    return std::search(held.begin(), held.end(), wanted.begin(), wanted.end()) != held.end();
}

}  // namespace

CalendarFile read_calendar_file(const std::string& path) { return parse_calendar(read_whole(path), path); }

CalendarFile parse_calendar(std::string text, const std::string& name)
{
    const std::string shown = utf8::repaired(name);
    text = without_byte_order_mark(std::move(text));
    if (text.find('\0') != std::string::npos)
        throw ExchangeError(shown + " 不是 iCalendar 文件：其中有二进制数据");
    ical::ComponentPtr root = ical::parse(text);
    if (!root)
        throw ExchangeError(shown + " 不是 iCalendar 文件：找不到 BEGIN:VCALENDAR");
    if (!holds_a_calendar(root.get()))
        throw ExchangeError(shown + " 不是 iCalendar 文件：其中是 " + utf8::repaired(ical::name_of(root.get())) +
                            "，不是 VCALENDAR");
    return {shown, std::move(root)};
}

ImportReport import_calendar(TSQLiteDatabase& db, const std::string& path)
{
    return import_calendar(db, read_calendar_file(path));
}

namespace {

// The strings of an item, made valid UTF-8; whether any had to be.
bool repair_text(DatedTask& t)
{
    const bool state = utf8::repair(t.task.state), category = utf8::repair(t.task.category);
    return utf8::repair(t.task.text) || state || category;
}
bool repair_text(DatedNote& n) { return utf8::repair(n.text); }
bool repair_text(KindedAnniversary& a) { return utf8::repair(a.description); }

constexpr const char* repaired_note = "其中不是 UTF-8 的字节已换成 �";

}  // namespace

namespace {

// A series is there already when one starts on the same day saying the same.
void add_new_series(TSQLiteDatabase& db, std::vector<std::pair<DatedSeries, ImportEntry>>& read,
                    exchangerows::Additions& additions, ImportReport& report)
{
    if (read.empty())
        return;
    std::set<DayText> there;
    for (const DatedSeries& s : exchangerows::series(db))
        there.insert({s.series.daykey, s.series.task.text});
    for (auto& [s, entry] : read) {
        if (!there.insert({s.series.daykey, s.series.task.text}).second) {
            report.skipped.push_back({entry.what, "已有这个重复任务", {}});
            continue;
        }
        report.imported.push_back(entry);
        additions.series.push_back(std::move(s));
    }
}

}  // namespace

ImportReport import_calendar(TSQLiteDatabase& db, const CalendarFile& file)
{
    ImportReport report;
    std::vector<std::pair<DatedTask, ImportEntry>> tasks;
    std::vector<std::pair<DatedNote, ImportEntry>> notes;
    std::vector<std::pair<KindedAnniversary, ImportEntry>> anniversaries;
    std::vector<icalcomponent*> items;
    gather_items(file.root.get(), items);
    const platform::LocalTime now = platform::local_time_now();
    SeriesRead repeating = read_series(items, ical::date(now.year, now.month, now.day));
    report.skipped.insert(report.skipped.end(), repeating.skipped.begin(), repeating.skipped.end());
    for (auto& expanded : repeating.expanded)
        tasks.push_back(std::move(expanded));
    for (icalcomponent* c : items) {
        if (repeating.taken.count(c))
            continue;
        Imported item = read_component(c);
        const std::string what = utf8::repaired(describe(c));
        std::visit(
            [&](auto& record) {
                using Record = std::decay_t<decltype(record)>;
                if constexpr (std::is_same_v<Record, Skipped>) {
                    report.skipped.push_back({what, utf8::repaired(record.reason), {}});
                } else {
                    const ImportEntry entry{what, {}, repair_text(record) ? repaired_note : ""};
                    if constexpr (std::is_same_v<Record, DatedTask>)
                        tasks.emplace_back(std::move(record), entry);
                    else if constexpr (std::is_same_v<Record, DatedNote>)
                        notes.emplace_back(std::move(record), entry);
                    else
                        anniversaries.emplace_back(std::move(record), entry);
                }
            },
            item);
    }
    if (tasks.empty() && notes.empty() && anniversaries.empty() && repeating.series.empty()) {
        // Nothing to write: the data file is not touched.
        return report;
    }

    exchangerows::Additions additions;
    const exchangerows::DayRange days = days_of(tasks, notes);

    std::map<DayText, int> task_counts;
    if (!tasks.empty())
        for (const DatedTask& t : exchangerows::tasks(db, days))
            ++task_counts[{t.daykey, t.task.text}];
    AlreadyThere known_tasks(std::move(task_counts));
    for (auto& [task, entry] : tasks) {
        if (known_tasks.take({task.daykey, task.task.text})) {
            report.skipped.push_back({entry.what, "这一天已有这项任务", {}});
            continue;
        }
        report.imported.push_back(entry);
        additions.tasks.push_back(std::move(task));
    }

    std::map<std::string, std::string> day_notes;
    if (!notes.empty())
        for (DatedNote& n : exchangerows::notes(db, days))
            day_notes.emplace(n.daykey, std::move(n.text));
    std::map<std::string, std::string> changed_notes;
    for (auto& [note, entry] : notes) {
        auto found = day_notes.find(note.daykey);
        if (found != day_notes.end() && holds_lines(found->second, note.text)) {
            report.skipped.push_back({entry.what, "这一天的记事里已有这段文字", {}});
            continue;
        }
        // A different note of the day stays, with the new text below it.
        std::string& text = day_notes[note.daykey];
        text = text.empty() ? note.text : text + "\r\n" + note.text;
        changed_notes[note.daykey] = text;
        report.imported.push_back(entry);
        ++report.notes;
    }
    for (auto& [daykey, text] : changed_notes)
        additions.notes.push_back(DatedNote{daykey, text});

    std::map<DayText, int> anniversary_counts;
    for (const KindedAnniversary& a : exchangerows::anniversaries(db))
        ++anniversary_counts[{a.date, a.description}];
    AlreadyThere known_anniversaries(std::move(anniversary_counts));
    for (auto& [a, entry] : anniversaries) {
        if (known_anniversaries.take({a.date, a.description})) {
            report.skipped.push_back({entry.what, "已有这个纪念日", {}});
            continue;
        }
        report.imported.push_back(entry);
        additions.anniversaries.push_back(std::move(a));
    }

    add_new_series(db, repeating.series, additions, report);

    report.tasks = static_cast<int>(additions.tasks.size() + additions.series.size());
    report.anniversaries = static_cast<int>(additions.anniversaries.size());
    exchangerows::add(db, additions);
    return report;
}

}  // namespace exchange
