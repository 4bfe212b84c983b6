// A fetched year's file on its way into the folder `holidays`: what is
// written and remembered for each outcome, the user's own file against a
// fetched one, a file that cannot be written, and the failed days in a row.
// (Broken state files: fuzz_holidays.)

#include "storage/holidayupdate.h"

#include <QtTest/QtTest>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "program_folder_fixture.h"
#include "storage/holidayfiles.h"
#include "storage/shippedholidays.h"

namespace fs = std::filesystem;

Q_DECLARE_METATYPE(FetchOutcome)

namespace {

// 国庆节 2027 with `papers` papers: `days` days off from 1 October.
std::string national_day(int papers, int days = 7)
{
    std::string list = "{\"name\": \"国庆节\", \"date\": \"2027-09-26\", \"isOffDay\": false}";
    for (int d = 1; d <= days; ++d)
        list += ", {\"name\": \"国庆节\", \"date\": \"2027-10-0" + std::to_string(d) + "\", \"isOffDay\": true}";
    std::string paper_list;
    for (int i = 0; i < papers; ++i)
        paper_list += (i ? ", \"p" : "\"p") + std::to_string(i) + "\"";
    return "{\"year\": 2027, \"papers\": [" + paper_list + "], \"days\": [" + list + "]}";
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

    FetchOutcome take(int year, const std::string& body, const Validators& answer = v1)
    {
        return take_fetched_file(state_, year, body, answer, "2026-11-05").outcome;
    }

private slots:
    void init()
    {
        folder_.enter();
        state_ = {};
    }
    void cleanup() { folder_.leave(); }

    // Only a sound new file is written; only a file not refused leaves its
    // validators for the next ask.
    void outcomes_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<FetchOutcome>("outcome");
        std::string shipped_2026;
        for (const ShippedHolidayYear& file : shipped_holiday_years())
            if (file.year == 2026)
                shipped_2026 = file.json;
        QTest::newRow("a new year") << 2027 << QByteArray::fromStdString(national_day(1)) << FetchOutcome::taken;
        QTest::newRow("a shipped year as shipped")
            << 2026 << QByteArray::fromStdString(shipped_2026) << FetchOutcome::unchanged;
        QTest::newRow("no days yet") << 2027 << QByteArray(R"({"year": 2027, "days": []})")
                                     << FetchOutcome::not_published;
        QTest::newRow("not JSON") << 2027 << QByteArray("<html>404</html>") << FetchOutcome::refused;
        QTest::newRow("another year") << 2027 << QByteArray(R"({"year": 2026, "days": []})") << FetchOutcome::refused;
        QTest::newRow("half a shipped year") << 2026
                                             << QByteArray(R"({"year": 2026, "days": [{"name": "元旦", )"
                                                           R"("date": "2026-01-01", "isOffDay": true}]})")
                                             << FetchOutcome::refused;
    }
    void outcomes()
    {
        QFETCH(int, year);
        QFETCH(QByteArray, body);
        QFETCH(FetchOutcome, outcome);
        QCOMPARE(take(year, body.toStdString()), outcome);
        QCOMPARE(read(holiday_file_path(year)), outcome == FetchOutcome::taken ? body.toStdString() : std::string());
        const bool kept = outcome == FetchOutcome::taken || outcome == FetchOutcome::unchanged;
        QCOMPARE(validators_for(read_holiday_update_state(), year).etag, kept ? v1.etag : std::string());
        QCOMPARE(load_arrangements(holidays_folder()).problems.size(), 0u);  // update.state is no year's file
    }

    // The user's file gives way only to a newer one (a broken one is not in
    // use); a file this program wrote, to any sound change.
    void a_file_put_in_by_hand_data()
    {
        QTest::addColumn<QByteArray>("by_hand");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("older") << QByteArray::fromStdString(national_day(1, 3)) << true;
        QTest::newRow("as new") << QByteArray::fromStdString(national_day(2)) << false;
        QTest::newRow("more papers") << QByteArray::fromStdString(national_day(3, 3)) << false;
        QTest::newRow("broken") << QByteArray(R"({"year": 2027, "days": [)") << true;
    }
    void a_file_put_in_by_hand()
    {
        QFETCH(QByteArray, by_hand);
        QFETCH(bool, replaced);
        put(holiday_file_path(2027), by_hand.toStdString());
        QCOMPARE(take(2027, national_day(2)) == FetchOutcome::taken, replaced);
        QCOMPARE(read(holiday_file_path(2027)), replaced ? national_day(2) : by_hand.toStdString());
        QCOMPARE(holiday_update_status().taken_on, replaced ? std::string("2026-11-05") : std::string());
        if (replaced) {
            QCOMPARE(take(2027, national_day(1, 8), {"\"v2\"", ""}), FetchOutcome::taken);
            QCOMPARE(validators_for(state_, 2027).etag, std::string("\"v2\""));
            put(holiday_file_path(2027), "changed by hand");
            QCOMPARE(validators_for(state_, 2027).etag, std::string());  // asked for in full
            QCOMPARE(holiday_update_status().taken_on, std::string());
        }
    }

    // A read-only file of the user's, or a folder that is a file, takes no
    // fetched file; nothing is left half-written.
    void a_file_that_cannot_be_written()
    {
        put(holiday_file_path(2027), national_day(1, 1));
        fs::permissions(holiday_file_path(2027), fs::perms::owner_read);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, take(2027, national_day(3)));
        QCOMPARE(read(holiday_file_path(2027)), national_day(1, 1));
        fs::permissions(holiday_file_path(2027), fs::perms::owner_write, fs::perm_options::add);
        fs::remove_all(holidays_folder());
        put(folder_.file("holidays"), "a file");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, take(2027, national_day(1)));
        QVERIFY(!fs::exists(folder_.file("holidays/2027.json.new")));
    }

    // One a day at most, a silent day keeps the row, a sound answer ends it;
    // the about window tells from the third on.
    void failed_days_in_a_row()
    {
        finish_ask(state_, "2026-11-01", true, false, "一");
        finish_ask(state_, "2026-11-01", true, true, "一");
        finish_ask(state_, "2026-11-02", false, false, "");
        finish_ask(state_, "2026-11-03", true, true, "二");
        write_holiday_update_state(state_);
        QCOMPARE(holiday_update_status().failure, std::string());
        finish_ask(state_, "2026-11-04", true, false, "三");
        write_holiday_update_state(state_);
        QCOMPARE(holiday_update_status().failure, std::string("三"));
        finish_ask(state_, "2026-11-05", false, true, "");
        QCOMPARE(state_, HolidayUpdateState{});
    }
};

QTEST_APPLESS_MAIN(TestHolidayUpdate)
#include "test_holidayupdate.moc"
