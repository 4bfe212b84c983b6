// The holiday files: what a broken one is told, the shipped years under the
// fill rule over their whole range, and the folder of newer files that
// replaces a shipped year.

#include "storage/holidayfiles.h"

#include <QDir>
#include <QtTest/QtTest>

#include <chrono>
#include <map>

#include "files.h"
#include "program_folder_fixture.h"

using holidays::Mark;
using std::chrono::days;
using std::chrono::sys_days;

namespace {

// Builds a DateCn::Date from year, month and day so the checks can name dates plainly.
DateCn::Date ymd(int y, int m, int d) { return DateCn::make_date(y, m, d); }

// Wraps day objects in a year file with an empty papers list; year_file(2027, "") gives {"year":
// 2027, "papers": [], "days": []}.
QByteArray year_file(int year, const QByteArray& days)
{
    return "{\"year\": " + QByteArray::number(year) + ", \"papers\": [], \"days\": [" + days + "]}";
}

// One day object; off sets isOffDay, and the name defaults to 春节.
QByteArray day(const char* date, bool off, const char* name = "春节")
{
    return QByteArray("{\"name\": \"") + name + "\", \"date\": \"" + date +
           "\", \"isOffDay\": " + (off ? "true" : "false") + "}";
}

}  // namespace

class TestHolidayFiles : public QObject {
    Q_OBJECT

    ProgramFolderFixture folder_;

private slots:
    void init() { folder_.enter(); }
    void cleanup() { folder_.leave(); }

    // Each row pairs a file text with the start of the message expected when it is parsed as
    // 2027's file; only the prefix is compared, so the message may go on.
    void broken_file_is_told_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("told");
        QTest::newRow("empty") << QByteArray() << "不是有效的 JSON（第 1 行第 1 列）";
        QTest::newRow("cut short") << QByteArray("{\"year\": 2027,\n \"days\": [}") << "不是有效的 JSON（第 2 行";
        QTest::newRow("a list") << QByteArray("[]") << "内容应是一个 JSON 对象";
        QTest::newRow("a number beyond a double")
            << QByteArray("{\"year\": 2e1486}") << "不是有效的 JSON（数值超出范围）";
        QTest::newRow("another year") << year_file(2026, "") << "year 是 2026，与文件名的年份 2027 不符";
        QTest::newRow("no days") << QByteArray("{\"year\": 2027}") << "缺少 days 列表";
        QTest::newRow("day not an object") << year_file(2027, "1") << "days 第 1 项不是对象";
        QTest::newRow("no name") << year_file(2027, "{\"date\": \"2027-01-01\", \"isOffDay\": true}")
                                 << "days 第 1 项缺少 name";
        // 2027 is not a leap year, so the second day's date does not exist and the message names
        // item 2.
        QTest::newRow("no such day") << year_file(2027, day("2027-01-01", true) + "," + day("2027-02-29", true))
                                     << "days 第 2 项的 date “2027-02-29”不是";
        QTest::newRow("day of another notice")
            << year_file(2027, day("2025-12-31", true)) << "days 第 1 项的 date 2025-12-31 不属于 2027 年的安排";
        QTest::newRow("isOffDay as text")
            << year_file(2027, "{\"name\": \"元旦\", \"date\": \"2027-01-01\", \"isOffDay\": \"true\"}")
            << "days 第 1 项缺少 isOffDay（true 或 false）";
    }
    void broken_file_is_told()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, told);
        try {
            // Parsing must throw HolidayFileError; reaching QFAIL means the broken text was
            // accepted.
            parse_holiday_file(std::string_view(text.constData(), text.size()), 2027);
            QFAIL("no error");
        } catch (const HolidayFileError& e) {
            // The message is decoded as UTF-8, and the raw text is printed if the prefix does not
            // match.
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(told), e.what());
        }
    }

    // Every day of the shipped years against the rule told another way: a
    // weekend day that no notice lists is off when the day off it joins is
    // beside it, or beside the other weekend day, which no notice lists.
    void shipped_years_follow_the_rule()
    {
        const std::vector<holidays::Arrangement> years = shipped_arrangements();
        QCOMPARE(years.size(), std::size_t(20));
        QCOMPARE(years.front().year, 2007);
        QCOMPARE(years.back().year, 2026);
        // Maps each listed date to whether it is off; a date listed by two years keeps the later
        // year's value.
        std::map<sys_days, bool> listed;  // true: off
        for (const auto& a : years)
            for (const auto& d : a.days)
                listed[sys_days{d.date}] = d.off;
        const auto is_listed = [&](sys_days d, bool off) {
            auto it = listed.find(d);
            return it != listed.end() && it->second == off;
        };
        const holidays::HolidayCalendar calendar(years);
        // Walks every day of the twenty years and works out the expected mark from the listed days
        // alone. For example, a Saturday whose Sunday is unlisted and whose Monday is listed off
        // comes out as a day off.
        for (sys_days d{ymd(2007, 1, 1)}; d <= sys_days{ymd(2026, 12, 31)}; d += days{1}) {
            const std::chrono::weekday w{d};
            const bool saturday = w == std::chrono::Saturday, sunday = w == std::chrono::Sunday;
            Mark expected = Mark::none;
            if (is_listed(d, true))
                expected = Mark::day_off;
            else if (is_listed(d, false))
                expected = saturday || sunday ? Mark::working_day : Mark::none;
            else if (saturday)
                expected = is_listed(d - days{1}, true) || is_listed(d + days{1}, true) ||
                                   (!listed.count(d + days{1}) && is_listed(d + days{2}, true))
                               ? Mark::day_off
                               : Mark::none;
            else if (sunday)
                expected = is_listed(d + days{1}, true) || is_listed(d - days{1}, true) ||
                                   (!listed.count(d - days{1}) && is_listed(d - days{2}, true))
                               ? Mark::day_off
                               : Mark::none;
            const holidays::DayMark got = calendar.mark(DateCn::Date{d});
            // On failure it prints the ISO date, counted in days from 1970-01-01, the epoch of
            // sys_days.
            QVERIFY2(got.mark == expected,
                     qPrintable(QDate(1970, 1, 1).addDays(d.time_since_epoch().count()).toString(Qt::ISODate)));
            // A mark must carry a name, and no mark must carry none.
            QCOMPARE(got.name.empty(), expected == Mark::none);
        }
    }

    void shipped_days_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("Spring Festival's working Sunday") << QDate(2024, 2, 4) << "春节 调休上班";
        QTest::newRow("Saturday before a Monday's festival") << QDate(2024, 6, 8) << "端午节 放假";
        QTest::newRow("the old year's weekend of New Year") << QDate(2023, 12, 30) << "元旦 放假";
        QTest::newRow("a listed Monday at work") << QDate(2020, 2, 3) << "";
        QTest::newRow("9-3 holiday's working Sunday")
            << QDate(2015, 9, 6) << "抗日战争暨世界反法西斯战争胜利70周年纪念日 调休上班";
        // The row expects empty text although its name says the 2007 notice lists this day.
        QTest::newRow("2006, listed by the 2007 notice") << QDate(2006, 12, 30) << "";
        QTest::newRow("2027, not shipped") << QDate(2027, 1, 1) << "";
    }
    void shipped_days()
    {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        const holidays::HolidayCalendar calendar(shipped_arrangements());
        const auto mark = calendar.mark(ymd(date.year(), date.month(), date.day()));
        // day_text turns a mark into its name and a word, or into empty text when there is no
        // mark.
        QCOMPARE(QString::fromStdString(holidays::day_text(mark)), text);
    }

    // A newer file replaces its year whole, a year not shipped is added, and
    // every file that cannot be used is named; its year stays as shipped.
    void folder_of_newer_files()
    {
        // File names are appended by plain concatenation, so the folder path must already end in a
        // separator.
        const QString folder = QString::fromStdString(holidays_folder());
        QVERIFY(QDir().mkpath(folder));
        testing::write_file(folder + "2024.json", year_file(2024, day("2024-02-12", true, "测试")));
        testing::write_file(folder + "2027.json", year_file(2027, day("2027-01-01", true, "元旦")));
        testing::write_file(folder + "2025.json", "{\"year\": 2025, \"days\": [");
        testing::write_file(folder + "draft.json", year_file(2028, ""));
        testing::write_file(folder + "2300.JSON", year_file(2300, ""));
        testing::write_file(folder + "readme.txt", "not an arrangement");
        // A directory named like a year file must be reported rather than read.
        QVERIFY(QDir().mkpath(folder + "2029.json"));

        // load_app_holidays fills app_holidays and returns one problem per unusable file;
        // readme.txt, which is not JSON, is not named.
        const std::vector<HolidayFileProblem> problems = load_app_holidays();
        QStringList told;
        for (const auto& p : problems)
            told << QDir(folder).relativeFilePath(QString::fromStdString(p.path)) + ": " +
                        QString::fromStdString(p.what);
        QCOMPARE(told,
                 QStringList({"2025.json: 不是有效的 JSON（第 1 行第 25 列）", "2029.json: 不是一个文件",
                              "2300.JSON: 年份应在 1901–2100 之间", "draft.json: 文件名应是它的年份，例如 2027.json"}));

        QCOMPARE(app_holidays.years().front(), 2007);
        QCOMPARE(app_holidays.years().back(), 2027);
        // The replacing 2024 file lists only 12 February, so every other 2024 day loses its
        // shipped mark.
        QCOMPARE(app_holidays.mark(ymd(2024, 2, 15)).mark, Mark::none);
        QCOMPARE(holidays::day_text(app_holidays.mark(ymd(2024, 2, 12))), std::string("测试 放假"));
        QCOMPARE(holidays::day_text(app_holidays.mark(ymd(2027, 1, 1))), std::string("元旦 放假"));
        // 2025's file is broken, so 2025 keeps its shipped days.
        QCOMPARE(holidays::day_text(app_holidays.mark(ymd(2025, 1, 1))), std::string("元旦 放假"));
    }

    void no_folder_is_no_problem()
    {
        // A holidays folder that was never created gives no problems and the twenty shipped years.
        const LoadedArrangements loaded = load_arrangements(folder_.file("holidays/"));
        QVERIFY(loaded.problems.empty());
        QCOMPARE(loaded.years.size(), std::size_t(20));
    }
};

QTEST_APPLESS_MAIN(TestHolidayFiles)
#include "test_holidayfiles.moc"
