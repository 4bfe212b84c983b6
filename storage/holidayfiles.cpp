/*
 * Reads holiday arrangement files, checks every member a year's file must have, and turns each
 * problem into a HolidayFileError whose message names the place in the text or the item at fault.
 * parse_holiday_file and parse_fetched_holiday_file both run the text through parsed and then
 * parsed_arrangement, which checks each day with listed_day. load_arrangements lays the folder's
 * files over the shipped years, keyed by year, and collects the files it could not use instead of
 * failing. load_app_holidays is the start-up step that builds the global app_holidays from that
 * result.
 */
#include "storage/holidayfiles.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "storage/paths.h"
#include "storage/replacefile.h"
#include "storage/shippedholidays.h"

namespace fs = std::filesystem;
using nlohmann::json;

// Replaced as a whole by load_app_holidays and empty until that runs.
holidays::HolidayCalendar app_holidays;

namespace {

// Every check in this file ends here, so callers need to catch only HolidayFileError.
[[noreturn]] void wrong(const std::string& what) { throw HolidayFileError(what); }

// Where the parser stopped, as the user's editor counts: line and column
// of the byte, both from 1.
std::string place_of(std::string_view text, std::size_t byte)
{
    const std::size_t end = std::min(byte > 0 ? byte - 1 : 0, text.size());
    int line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < end; ++i)
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    // The column counts bytes, not characters, from the last newline before end.
    return "第 " + std::to_string(line) + " 行第 " + std::to_string(end - line_start + 1) + " 列";
}

json parsed(std::string_view text)
{
    // The two json exceptions caught here become HolidayFileError with a message for the user.
    try {
        return json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        wrong("不是有效的 JSON（" + place_of(text, e.byte) + "）");
    } catch (const json::out_of_range&) {
        // A number beyond a double, such as 1e999.
        wrong("不是有效的 JSON（数值超出范围）");
    }
}

// "YYYY-MM-DD" as a valid date, or nothing.
std::optional<DateCn::Date> iso_date(const std::string& text)
{
    // Only the exact ten-byte shape passes, so "2027-2-03" or "2027-02-03T00" fails on its length
    // before any digit is read.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    int parts[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (std::size_t i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return std::nullopt;
            // Digits build up field by field, so "2027-02-03" gives parts {2027, 2, 3}.
            parts[p] = parts[p] * 10 + (text[i] - '0');
        }
    // An impossible day such as "2027-02-30" passes this line and is left for date.ok() to reject.
    if (parts[1] < 1 || parts[1] > 12 || parts[2] < 1)
        return std::nullopt;
    const DateCn::Date date = DateCn::make_date(parts[0], parts[1], parts[2]);
    return date.ok() ? std::optional(date) : std::nullopt;
}

// number counts from 1, so the message matches how a user counts the list's items.
holidays::ListedDay listed_day(const json& entry, int year, std::size_t number)
{
    const std::string item = "days 第 " + std::to_string(number) + " 项";
    if (!entry.is_object())
        wrong(item + "不是对象");
    const auto name = entry.find("name");
    if (name == entry.end() || !name->is_string() || name->get_ref<const std::string&>().empty())
        wrong(item + "缺少 name");
    const auto date_text = entry.find("date");
    if (date_text == entry.end() || !date_text->is_string())
        wrong(item + "缺少 date");
    const auto date = iso_date(date_text->get<std::string>());
    if (!date)
        wrong(item + "的 date “" + date_text->get<std::string>() + "”不是 YYYY-MM-DD 格式的日期");
    // A notice reaches a few days into the year before, at most.
    if (DateCn::year_of(*date) < year - 1 || DateCn::year_of(*date) > year + 1)
        wrong(item + "的 date " + date_text->get<std::string>() + " 不属于 " + std::to_string(year) + " 年的安排");
    // isOffDay must be a JSON boolean, so 1 or "true" is refused.
    const auto off = entry.find("isOffDay");
    if (off == entry.end() || !off->is_boolean())
        wrong(item + "缺少 isOffDay（true 或 false）");
    return {*date, name->get<std::string>(), off->get<bool>()};
}

// The year of a file named "2027.json"; nothing for another name.
std::optional<int> year_of_file_name(const std::string& name)
{
    // The name must be exactly four ASCII digits and a five-byte extension: "2027.json" and
    // "2027.JSON" give 2027, while "27.json" and "2027.json.bak" give nothing.
    if (name.size() != 9 || !std::all_of(name.begin(), name.begin() + 4, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::string extension = name.substr(4);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    if (extension != ".json")
        return std::nullopt;
    // stoi cannot fail here because all four bytes are digits.
    return std::stoi(name.substr(0, 4));
}

// Any .json name is listed, even a misnamed one, so that arrangement_in_file reports it instead of
// it being passed over without a word.
bool has_json_extension(const std::string& name)
{
    if (name.size() < 5)
        return false;
    std::string extension = name.substr(name.size() - 5);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return extension == ".json";
}

std::string file_text(const fs::path& path)
{
    std::error_code ec;
    // Checked first, so a folder named like 2027.json gets its own message instead of a read
    // failure.
    if (!fs::is_regular_file(path, ec))
        wrong("不是一个文件");
    std::optional<std::string> text = file_bytes(path.string());
    if (!text)
        wrong("无法读取");
    return std::move(*text);
}

// The name and its year range are checked before the file is opened, so a misnamed file is
// reported without being read.
holidays::Arrangement arrangement_in_file(const fs::path& path)
{
    const std::string name = path.filename().string();
    const auto year = year_of_file_name(name);
    if (!year)
        wrong("文件名应是它的年份，例如 2027.json");
    if (*year < first_holiday_year || *year > last_holiday_year)
        wrong("年份应在 " + std::to_string(first_holiday_year) + "–" + std::to_string(last_holiday_year) + " 之间");
    return parse_holiday_file(file_text(path), *year);
}

// papers is optional: when missing it gives an empty list, but when present it must be an array of
// strings.
std::vector<std::string> papers_of(const json& doc)
{
    std::vector<std::string> papers;
    const auto list = doc.find("papers");
    if (list == doc.end())
        return papers;
    if (!list->is_array())
        wrong("papers 应是一个列表");
    for (const json& paper : *list) {
        if (!paper.is_string())
            wrong("papers 中有一项不是文字");
        papers.push_back(paper.get<std::string>());
    }
    return papers;
}

holidays::Arrangement parsed_arrangement(const json& doc, int year)
{
    if (!doc.is_object())
        wrong("内容应是一个 JSON 对象");
    const auto file_year = doc.find("year");
    if (file_year == doc.end() || !file_year->is_number_integer())
        wrong("缺少 year");
    // The year inside must equal the expected one, so a file renamed from 2026.json to 2027.json
    // is refused.
    if (file_year->get<long long>() != year)
        wrong("year 是 " + std::to_string(file_year->get<long long>()) + "，与文件名的年份 " + std::to_string(year) +
              " 不符");
    const auto days = doc.find("days");
    if (days == doc.end() || !days->is_array())
        wrong("缺少 days 列表");
    holidays::Arrangement arrangement{year, {}, papers_of(doc)};
    arrangement.days.reserve(days->size());
    // Stops at the first bad entry, and the error names its position counted from 1.
    for (std::size_t i = 0; i < days->size(); ++i)
        arrangement.days.push_back(listed_day((*days)[i], year, i + 1));
    return arrangement;
}

}  // namespace

holidays::Arrangement parse_holiday_file(std::string_view text, int year)
{
    return parsed_arrangement(parsed(text), year);
}

holidays::Arrangement parse_fetched_holiday_file(std::string_view text)
{
    const json doc = parsed(text);
    // The year comes from the text itself. When it is missing or not an integer,
    // parsed_arrangement runs with year 0 only so that it throws its own message about the object
    // or the year.
    const auto file_year = doc.find("year");
    if (file_year == doc.end() || !file_year->is_number_integer())
        return parsed_arrangement(doc, 0);  // tells what is wrong
    const long long year = file_year->get<long long>();
    // The range is checked on the long long before the cast, so a huge year such as 99999999999 is
    // refused instead of wrapping into an int.
    if (year < first_holiday_year || year > last_holiday_year)
        wrong("year " + std::to_string(year) + " 不在 " + std::to_string(first_holiday_year) + "–" +
              std::to_string(last_holiday_year) + " 之间");
    return parsed_arrangement(doc, static_cast<int>(year));
}

// Unlike load_arrangements, a shipped year that fails to parse throws here.
std::vector<holidays::Arrangement> shipped_arrangements()
{
    std::vector<holidays::Arrangement> years;
    for (const ShippedHolidayYear& shipped : shipped_holiday_years())
        years.push_back(parse_holiday_file(shipped.json, shipped.year));
    return years;
}

LoadedArrangements load_arrangements(const std::string& folder)
{
    LoadedArrangements loaded;
    std::map<int, holidays::Arrangement> by_year;
    // Shipped years go in first, so a folder file of the same year overwrites them. A broken
    // shipped year is recorded as a problem and left out.
    for (const ShippedHolidayYear& shipped : shipped_holiday_years()) {
        try {
            by_year[shipped.year] = parse_holiday_file(shipped.json, shipped.year);
        } catch (const HolidayFileError& e) {
            loaded.problems.push_back({"软件自带的 " + std::to_string(shipped.year) + ".json", e.what()});
        }
    }
    std::error_code ec;
    std::vector<fs::path> files;
    // increment(ec) ends the loop at the first listing error instead of throwing, and the files
    // already listed are still used.
    for (fs::directory_iterator it(fs::path(folder), ec), end; !ec && it != end; it.increment(ec))
        if (has_json_extension(it->path().filename().string()))
            files.push_back(it->path());
    // No folder is no newer arrangement; one that cannot be listed is told.
    if (ec && ec != std::errc::no_such_file_or_directory)
        loaded.problems.push_back({folder, "无法读取这个文件夹"});
    // Sorting fixes the order. If two names give the same year, such as 2027.json and 2027.JSON,
    // the later path in sorted order wins.
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
        try {
            holidays::Arrangement a = arrangement_in_file(path);
            // The year is assigned only after its whole file parsed, so a broken file leaves the
            // shipped year in place.
            by_year[a.year] = std::move(a);
        } catch (const HolidayFileError& e) {
            loaded.problems.push_back({path.string(), e.what()});
        }
    }
    // std::map iterates by key, so the years come out ascending.
    for (auto& [year, a] : by_year)
        loaded.years.push_back(std::move(a));
    return loaded;
}

std::string holidays_folder() { return data_folder() + "holidays/"; }

std::string holiday_file_path(int year) { return holidays_folder() + std::to_string(year) + ".json"; }

std::vector<HolidayFileProblem> load_app_holidays()
{
    LoadedArrangements loaded = load_arrangements(holidays_folder());
    // Problems are returned rather than thrown, so start-up goes on with whatever loaded.
    app_holidays = holidays::HolidayCalendar(loaded.years);
    return std::move(loaded.problems);
}
