/*
 * Decides what to do with each year's file fetched by the caller and keeps the memory between asks
 * in update.state. A year's record ties the server's validators to content digests of the folder
 * file. left is what the folder held after the last answer, and written is what this code itself
 * wrote, so a digest that differs from written shows a change made by hand. take_fetched_file
 * reads that record, checks the fetched arrangement in a fixed order, and writes the file and the
 * state. finish_ask updates the failure streak once per ask, holiday_update_status reads the state
 * back for display, and the log is appended to and trimmed on its own.
 */
#include "storage/holidayupdate.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "calendar/holidayrules.h"
#include "storage/holidayfiles.h"
#include "storage/paths.h"
#include "storage/replacefile.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The log keeps about its last half when it grows beyond this.
constexpr std::uintmax_t longest_log = 64 * 1024;

// The digest of the year's file in the folder; "" when there is none.
std::string digest_in_folder(int year)
{
    // A missing or unreadable file gives "", the same value left holds when there was no file.
    const std::optional<std::string> bytes = file_bytes(holiday_file_path(year));
    return bytes ? content_digest(*bytes) : std::string();
}

std::string text_member(const json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Loads the whole folder as start-up does, so the result is the shipped year unless a usable
// folder file replaces it.
std::optional<holidays::Arrangement> arrangement_in_use(int year)
{
    LoadedArrangements loaded = load_arrangements(holidays_folder());
    for (holidays::Arrangement& a : loaded.years)
        if (a.year == year)
            return std::move(a);
    return std::nullopt;
}

// The user's own file of the year, when it can be read; a broken one is
// not in use and gives way.
std::optional<holidays::Arrangement> file_by_hand(const std::string& bytes, int year)
{
    try {
        return parse_holiday_file(bytes, year);
    } catch (const HolidayFileError&) {
        return std::nullopt;
    }
}

FetchedYear answered(const Validators& answer, std::string left, std::string written, std::string taken)
{
    return {answer.etag, answer.last_modified, std::move(left), std::move(written), std::move(taken)};
}

}  // namespace

std::string holiday_update_state_path() { return holidays_folder() + "update.state"; }

HolidayUpdateState read_holiday_update_state()
{
    const std::optional<std::string> bytes = file_bytes(holiday_update_state_path());
    return bytes ? parse_holiday_update_state(*bytes) : HolidayUpdateState{};
}

HolidayUpdateState parse_holiday_update_state(std::string_view text)
{
    HolidayUpdateState state;
    // With exceptions off, broken text yields a value that is not an object, so any garbage gives
    // an empty state.
    const json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (!doc.is_object())
        return state;
    if (const auto years = doc.find("years"); years != doc.end() && years->is_object())
        for (const auto& [name, year] : years->items()) {
            // atoi gives 0 for a key that is not a number, which is below first_holiday_year and
            // so is skipped.
            const int number = std::atoi(name.c_str());
            if (!year.is_object() || number < first_holiday_year || number > last_holiday_year)
                continue;
            state.years[number] = {text_member(year, "etag"), text_member(year, "last_modified"),
                                   text_member(year, "left"), text_member(year, "written"), text_member(year, "taken")};
        }
    if (const auto days = doc.find("failed_days"); days != doc.end() && days->is_number_integer())
        state.failed_days = std::max(0, static_cast<int>(std::min<long long>(days->get<long long>(), 9999)));
    state.failed_on = text_member(doc, "failed_on");
    state.failure = text_member(doc, "failure");
    return state;
}

void write_holiday_update_state(const HolidayUpdateState& state)
{
    json years = json::object();
    for (const auto& [year, y] : state.years)
        years[std::to_string(year)] = {{"etag", y.etag},
                                       {"last_modified", y.last_modified},
                                       {"left", y.left},
                                       {"written", y.written},
                                       {"taken", y.taken}};
    const json doc = {{"years", years},
                      {"failed_days", state.failed_days},
                      {"failed_on", state.failed_on},
                      {"failure", state.failure}};
    std::error_code ignored;
    // Failure here is ignored; if the folder is still missing, replace_file is the call that
    // fails.
    fs::create_directories(fs::path(holidays_folder()), ignored);
    // Text that is no valid UTF-8 (a header from a strange server) is
    // replaced, not refused.
    replace_file(holiday_update_state_path(), doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n");
}

std::string content_digest(std::string_view bytes)
{
    // FNV-1a: each byte is xored in and then multiplied by the prime, wrapping modulo 2^64 through
    // unsigned arithmetic.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char text[17];
    // %016llx always gives 16 hex digits, so a digest is never "" and never equals the value that
    // means no file.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

Validators validators_for(const HolidayUpdateState& state, int year)
{
    const auto it = state.years.find(year);
    // Validators are dropped once the folder no longer holds what the last answer left. Example:
    // left "" and still no file compares "" with "", so the validators are sent. A user adding
    // 2027.json makes the digests differ, and the next answer comes in full.
    if (it == state.years.end() || it->second.left != digest_in_folder(year))
        return {};
    return {it->second.etag, it->second.last_modified};
}

FetchResult take_fetched_file(HolidayUpdateState& state, int year, std::string_view body, const Validators& answer,
                              const std::string& today)
{
    holidays::Arrangement fetched;
    try {
        // A body that does not parse is refused before the folder is read. The state is left
        // alone, so no validators are kept and the next ask is answered in full.
        fetched = parse_fetched_holiday_file(body);
    } catch (const HolidayFileError& e) {
        return {FetchOutcome::refused, e.what()};
    }
    // This first check runs without the arrangement in use. It runs again with it further down,
    // once the outcomes that write nothing have been ruled out.
    if (auto wrong = holidays::refusal(fetched, year, nullptr))
        return {FetchOutcome::refused, *wrong};

    const std::optional<std::string> in_folder = file_bytes(holiday_file_path(year));
    const std::string folder_digest = in_folder ? content_digest(*in_folder) : std::string();
    const FetchedYear before = state.years.count(year) ? state.years.at(year) : FetchedYear{};
    // by_hand means a file is there and it is not the one this code last wrote. With no record,
    // written is "" and any existing file counts as by hand, because a digest is never empty.
    const bool by_hand = in_folder && folder_digest != before.written;
    const std::optional<holidays::Arrangement> in_use = arrangement_in_use(year);
    // Nothing is stored here, not even the validators.
    if (!in_use && fetched.days.empty())
        return {FetchOutcome::not_published, {}};

    const auto keep = [&](FetchOutcome outcome) {
        // left becomes the current folder digest, so validators_for keeps sending these
        // validators. For a file made by hand, written and taken are cleared, so
        // holiday_update_status no longer dates it as taken.
        state.years[year] = by_hand ? answered(answer, folder_digest, {}, {})
                                    : answered(answer, folder_digest, before.written, before.taken);
        write_holiday_update_state(state);
        return FetchResult{outcome, {}};
    };
    // A readable file made by hand wins unless fetched_is_newer says otherwise. An unreadable one
    // gives way and may be replaced.
    if (by_hand) {
        const std::optional<holidays::Arrangement> own = file_by_hand(*in_folder, year);
        if (own && !holidays::fetched_is_newer(*own, fetched))
            return keep(FetchOutcome::kept_by_hand);
    }
    // Same days as the arrangement in use: nothing is written, but the validators are kept.
    if (in_use && holidays::same_days(fetched, *in_use))
        return keep(FetchOutcome::unchanged);
    if (auto wrong = holidays::refusal(fetched, year, in_use ? &*in_use : nullptr))
        return {FetchOutcome::refused, *wrong};

    std::error_code ignored;
    fs::create_directories(fs::path(holidays_folder()), ignored);
    // The body is written byte for byte, so its digest is exactly what later calls compare with
    // written.
    replace_file(holiday_file_path(year), body);
    const std::string written = content_digest(body);
    // left and written are the same digest because the folder now holds exactly the file written.
    state.years[year] = answered(answer, written, written, today);
    write_holiday_update_state(state);
    return {FetchOutcome::taken, {}};
}

void finish_ask(HolidayUpdateState& state, const std::string& today, bool refused_any, bool answered_any,
                const std::string& reason)
{
    if (refused_any) {
        // Several failed asks on one day count once, since failed_on is compared as a whole
        // "yyyy-mm-dd" string.
        if (state.failed_on != today)
            ++state.failed_days;
        state.failed_on = today;
        state.failure = reason;
    } else if (answered_any) {
        state.failed_days = 0;
        state.failed_on.clear();
        state.failure.clear();
    }
}

HolidayUpdateStatus holiday_update_status()
{
    const HolidayUpdateState state = read_holiday_update_state();
    HolidayUpdateStatus status;
    for (const auto& [year, y] : state.years)
        if (!y.written.empty() && y.taken > status.taken_on && digest_in_folder(year) == y.written)
            status.taken_on = y.taken;
    if (state.failed_days >= failed_days_told)
        status.failure = state.failure;
    return status;
}

std::string holiday_log_path() { return data_folder() + "holidays.log"; }

void log_holiday_update(const std::string& when, const std::string& line)
{
    const std::string path = holiday_log_path();
    {
        // The stream closes at the end of this block, before the file's size is read.
        std::ofstream out(path, std::ios::binary | std::ios::app);
        if (!out)
            return;
        out << when << "  " << line << '\n';
    }
    std::error_code ec;
    // On error the size is not trusted; the ec test returns.
    if (fs::file_size(fs::path(path), ec) <= longest_log || ec)
        return;
    const std::optional<std::string> bytes = file_bytes(path);
    if (!bytes)
        return;
    // The size exceeds longest_log here, so the subtraction cannot underflow. The cut falls at the
    // first newline at or after the last 32 KiB, so the kept text starts on a whole line; with no
    // newline there, the log is emptied.
    const std::size_t cut = bytes->find('\n', bytes->size() - longest_log / 2);
    // A failed trim is swallowed because this function never raises.
    try {
        replace_file(path, cut == std::string::npos ? std::string_view() : std::string_view(*bytes).substr(cut + 1));
    } catch (const std::exception&) {
    }
}
