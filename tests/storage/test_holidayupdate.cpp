// A fetched year's file on its way into the folder `holidays`: the checks
// (each failing once), the user's own file against a fetched one, the
// validators sent again, the failed days in a row, the state file read from
// broken text, and a file that cannot be written.

#include "storage/holidayupdate.h"

#include <QtTest/QtTest>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "program_folder_fixture.h"
#include "storage/holidayfiles.h"
#include "storage/shippedholidays.h"

namespace fs = std::filesystem;

namespace {

std::string file_text(int year, const std::string& days, int papers = 1)
{
    std::string list;
    for (int i = 0; i < papers; ++i)
        list += (i ? ", " : "") + std::string("\"https://www.gov.cn/") + std::to_string(i) + "\"";
    return "{\"year\": " + std::to_string(year) + ", \"papers\": [" + list + "], \"days\": [" + days + "]}";
}

std::string day(const std::string& date, bool off = true, const std::string& name = "国庆节")
{
    return "{\"name\": \"" + name + "\", \"date\": \"" + date + "\", \"isOffDay\": " + (off ? "true" : "false") + "}";
}

// 国庆节 2027: seven days off (eight when `longer`), two working days.
std::string national_day(int papers = 1, bool longer = false)
{
    std::string days;
    for (int d = 1; d <= (longer ? 8 : 7); ++d)
        days += day("2027-10-0" + std::to_string(d)) + ",";
    return file_text(2027, days + day("2027-09-26", false) + "," + day("2027-10-09", false), papers);
}

std::string shipped(int year)
{
    for (const ShippedHolidayYear& file : shipped_holiday_years())
        if (file.year == year)
            return std::string(file.json);
    return {};
}

std::string read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

const Validators v1{"\"v1\"", "Tue, 03 Nov 2026 08:00:00 GMT"};

}  // namespace

class TestHolidayUpdate : public QObject {
    Q_OBJECT

    ProgramFolderFixture folder_;
    HolidayUpdateState state_;

    FetchResult take(int year, const std::string& body, const Validators& answer = v1)
    {
        return take_fetched_file(state_, year, body, answer, "2026-11-05");
    }

private slots:
    void init()
    {
        folder_.enter();
        state_ = {};
    }
    void cleanup() { folder_.leave(); }

    void checks_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("reason");
        const auto row = [](const char* name, int year, const std::string& body, FetchOutcome outcome,
                            const char* reason = "") {
            QTest::newRow(name) << year << QByteArray::fromStdString(body) << static_cast<int>(outcome)
                                << QString::fromUtf8(reason);
        };
        row("a new year", 2027, national_day(), FetchOutcome::taken);
        row("a shipped year as shipped", 2026, shipped(2026), FetchOutcome::unchanged);
        row("a year without days yet", 2027, file_text(2027, ""), FetchOutcome::not_published);
        row("not JSON", 2027, "<html>404</html>", FetchOutcome::refused, "不是有效的 JSON");
        row("cut short", 2027, national_day().substr(0, 100), FetchOutcome::refused, "不是有效的 JSON");
        row("another year", 2027, file_text(2026, day("2026-10-01")), FetchOutcome::refused, "文件的年份是 2026");
        row("a year far off", 2027, file_text(3000, day("3000-10-01")), FetchOutcome::refused, "year 3000 不在");
        row("a day of the year after", 2027, file_text(2027, day("2028-01-01")), FetchOutcome::refused,
            "日期 2028-01-01 不属于 2027 年的安排");
        row("a long name", 2027, file_text(2027, day("2027-10-01", true, "国庆节国庆节国庆节国庆节国庆节国庆节国庆节")),
            FetchOutcome::refused, "节日名称");
        row("half a shipped year", 2026, file_text(2026, day("2026-01-01") + "," + day("2026-01-02")),
            FetchOutcome::refused, "原有的");
    }
    void checks()
    {
        QFETCH(int, year);
        QFETCH(QByteArray, body);
        QFETCH(int, outcome);
        QFETCH(QString, reason);
        const FetchResult result = take(year, body.toStdString());
        QCOMPARE(static_cast<int>(result.outcome), outcome);
        QVERIFY2(QString::fromStdString(result.reason).startsWith(reason), result.reason.c_str());
        const bool written = result.outcome == FetchOutcome::taken;
        QCOMPARE(fs::exists(holiday_file_path(year)), written);
        if (written) {
            QCOMPARE(read(holiday_file_path(year)), body.toStdString());
            QCOMPARE(load_arrangements(holidays_folder()).problems.size(), 0u);
        }
        // A refused file is asked for in full again: no validators kept.
        const bool remembered = result.outcome == FetchOutcome::taken || result.outcome == FetchOutcome::unchanged;
        QCOMPARE(validators_for(read_holiday_update_state(), year).etag, remembered ? v1.etag : std::string());
        QVERIFY(!fs::exists(holiday_file_path(year) + ".new"));
    }

    // The user's own file of a year gives way only to a newer one; a file
    // this program wrote gives way to any sound change.
    void a_file_put_in_by_hand_data()
    {
        QTest::addColumn<QByteArray>("by_hand");  // "" for none
        QTest::addColumn<QByteArray>("fetched");
        QTest::addColumn<bool>("replaced");
        const std::string three_days =
            file_text(2027, day("2027-10-01") + "," + day("2027-10-02") + "," + day("2027-10-03"), 2);
        QTest::newRow("more papers fetched")
            << QByteArray::fromStdString(three_days) << QByteArray::fromStdString(national_day(3)) << true;
        QTest::newRow("fewer papers fetched, more days")
            << QByteArray::fromStdString(three_days) << QByteArray::fromStdString(national_day(1)) << false;
        QTest::newRow("as many papers, more days")
            << QByteArray::fromStdString(three_days) << QByteArray::fromStdString(national_day(2)) << true;
        QTest::newRow("the same file") << QByteArray::fromStdString(national_day(2))
                                       << QByteArray::fromStdString(national_day(2)) << false;
        QTest::newRow("a broken file is not in use")
            << QByteArray("{\"year\": 2027, \"days\": [") << QByteArray::fromStdString(national_day(1)) << true;
    }
    void a_file_put_in_by_hand()
    {
        QFETCH(QByteArray, by_hand);
        QFETCH(QByteArray, fetched);
        QFETCH(bool, replaced);
        put(holiday_file_path(2027), by_hand.toStdString());
        const FetchResult result = take(2027, fetched.toStdString());
        QCOMPARE(read(holiday_file_path(2027)), replaced ? fetched.toStdString() : by_hand.toStdString());
        QCOMPARE(result.outcome == FetchOutcome::taken, replaced);
        // Kept, it stays the user's: the next answer is weighed against it
        // again, and the about window names no day of a fetched file.
        QCOMPARE(holiday_update_status().taken_on, replaced ? std::string("2026-11-05") : std::string());
        if (!replaced) {
            const std::string newer = national_day(5, true);
            QCOMPARE(take(2027, newer).outcome, FetchOutcome::taken);
            QCOMPARE(read(holiday_file_path(2027)), newer);
        }
    }

    // A file this program wrote is replaced by a changed one; once the user
    // changes or removes it, the next ask goes without validators.
    void the_validators_follow_the_file()
    {
        QCOMPARE(take(2027, national_day(1)).outcome, FetchOutcome::taken);
        QCOMPARE(validators_for(state_, 2027).last_modified, v1.last_modified);
        QCOMPARE(validators_for(state_, 2026).etag, std::string());
        const std::string changed = national_day(1, true);
        QCOMPARE(take(2027, changed, {"\"v2\"", ""}).outcome, FetchOutcome::taken);
        QCOMPARE(validators_for(read_holiday_update_state(), 2027).etag, std::string("\"v2\""));
        put(holiday_file_path(2027), changed + " ");
        QCOMPARE(validators_for(state_, 2027).etag, std::string());
        fs::remove(holiday_file_path(2027));
        QCOMPARE(validators_for(state_, 2027).etag, std::string());
        QCOMPARE(holiday_update_status().taken_on, std::string());
    }

    // A read-only file of the user's, or a folder that is a file, takes no
    // fetched file; nothing is left half-written.
    void a_file_that_cannot_be_written()
    {
        put(holiday_file_path(2027), file_text(2027, day("2027-10-01")));
        fs::permissions(holiday_file_path(2027),
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, take(2027, national_day(3)));
        QCOMPARE(read(holiday_file_path(2027)), file_text(2027, day("2027-10-01")));
        fs::permissions(holiday_file_path(2027), fs::perms::owner_write, fs::perm_options::add);
        fs::remove_all(holidays_folder());
        put(folder_.file("holidays"), "a file");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, take(2027, national_day()));
        QVERIFY(!fs::exists(folder_.file("holidays/2027.json.new")));
    }

    // Failed days in a row: one a day at most, a silent day keeps the row,
    // a sound answer ends it; the about window tells from the third on.
    void failed_days_in_a_row()
    {
        finish_ask(state_, "2026-11-01", true, false, "2027.json：一");
        finish_ask(state_, "2026-11-01", true, true, "2027.json：一");
        finish_ask(state_, "2026-11-02", false, false, "");
        finish_ask(state_, "2026-11-03", true, true, "2027.json：二");
        write_holiday_update_state(state_);
        QCOMPARE(state_.failed_days, 2);
        QCOMPARE(holiday_update_status().failure, std::string());
        finish_ask(state_, "2026-11-04", true, false, "2027.json：三");
        write_holiday_update_state(state_);
        QCOMPARE(holiday_update_status().failure, std::string("2027.json：三"));
        finish_ask(state_, "2026-11-05", false, true, "");
        QCOMPARE(state_.failed_days, 0);
        QCOMPARE(state_.failure, std::string());
    }

    void the_state_read_back_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("years");
        QTest::addColumn<int>("failed_days");
        QTest::newRow("empty") << QByteArray() << 0 << 0;
        QTest::newRow("not JSON") << QByteArray("\xFF\xFE garbage") << 0 << 0;
        QTest::newRow("a list") << QByteArray("[1, 2]") << 0 << 0;
        QTest::newRow("years not an object") << QByteArray(R"({"years": [], "failed_days": 2})") << 0 << 2;
        QTest::newRow("a year not an object") << QByteArray(R"({"years": {"2027": 5}})") << 0 << 0;
        QTest::newRow("a year out of range") << QByteArray(R"({"years": {"99999": {}, "x": {}}})") << 0 << 0;
        QTest::newRow("fields of the wrong kind")
            << QByteArray(R"({"years": {"2027": {"etag": 1, "taken": null}}, "failed_days": "3"})") << 1 << 0;
        QTest::newRow("a negative count") << QByteArray(R"({"failed_days": -4})") << 0 << 0;
        QTest::newRow("a huge count") << QByteArray(R"({"failed_days": 99999999999})") << 0 << 9999;
    }
    void the_state_read_back()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, years);
        QFETCH(int, failed_days);
        put(holiday_update_state_path(), text.toStdString());
        const HolidayUpdateState state = read_holiday_update_state();
        QCOMPARE(static_cast<int>(state.years.size()), years);
        QCOMPARE(state.failed_days, failed_days);
        for (const auto& [year, y] : state.years)
            QCOMPARE(y, FetchedYear{});
    }

    void the_state_written_and_read()
    {
        state_.years[2027] = {"W/\"a\\\"b\"", "Tue, 03 Nov 2026", "0123", "0123", "2026-11-05"};
        state_.failed_days = 2;
        state_.failed_on = "2026-11-05";
        state_.failure = "2027.json：不是有效的 JSON";
        write_holiday_update_state(state_);
        QCOMPARE(read_holiday_update_state(), state_);
        // The loader of the folder leaves the state file alone.
        QCOMPARE(load_arrangements(holidays_folder()).problems.size(), 0u);
    }

    // The log keeps its last lines when it grows long.
    void the_log()
    {
        const std::string line(200, 'x');
        for (int i = 0; i < 400; ++i)
            log_holiday_update("2026-11-05 09:00:0" + std::to_string(i % 10), std::to_string(i) + " " + line);
        const std::string log = read(holiday_log_path());
        QVERIFY(log.size() <= 64 * 1024);
        QVERIFY(log.find("  0 " + line) == std::string::npos);  // the first line went
        QVERIFY(log.find("  399 " + line + "\n") != std::string::npos);
        QVERIFY(log.rfind("2026-11-05 ", 0) == 0);  // it starts with a whole line
    }
};

QTEST_APPLESS_MAIN(TestHolidayUpdate)
#include "test_holidayupdate.moc"
