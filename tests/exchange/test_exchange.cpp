// The calendar exchange: the mapping both ways for every kind of record,
// awkward text, files that are not iCalendar or hold a bad component,
// duplicates, the tool's exit codes and the menu's windows.
#include <QDialog>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <fstream>
#include <set>
#include <sstream>

#include "calendar/DateCn.h"
#include "exchange/calendarfile.h"
#include "exchange/calendarwindows.h"
#include "exchange/mapping.h"
#include "files.h"
#include "program_folder_fixture.h"
#include "storage/datafile.h"
#include "storage/holidayfiles.h"
#include "storage/series.h"
#include "storage/utf8.h"
#include "uikit/messagebox.h"
#include "uikit/modal.h"

using namespace exchangerows;
using exchange::export_calendar;
using exchange::import_calendar;

namespace {

// The three kinds of records a data file holds; the tests compare each list whole with ==, so
// order counts as well as content.
struct Content {
    std::vector<DatedTask> tasks;
    std::vector<DatedNote> notes;
    std::vector<KindedAnniversary> anniversaries;
};

// Reads all three tables of `db` through the exchangerows helpers.
Content content_of(TSQLiteDatabase& db) { return {tasks(db), notes(db), anniversaries(db)}; }

// Binary mode keeps the CRLF line ends the export writes, which the checks search for; a missing
// file reads as an empty string.
std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Binary mode writes the test's "\r\n" unchanged, with no conversion of line ends.
void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A minimal calendar around `items`, whose lines must each end in CRLF already.
std::string calendar(const std::string& items)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//EN\r\n" + items + "END:VCALENDAR\r\n";
}

// Anniversaries hold a date, a lead in days (07 comes out as TRIGGER:-P7D), an on or off state,
// the text and a kind: 0 once, 1 yearly, 2 lunar, as anniversary_rules and export_of_a_range
// check.
const Content sample{
    {{"20240210", {"A", "进行中", "写周报"}},
     {"20240210", {"B", "已完成", "写周报"}},  // the same text twice on one day
     {"20240210", {"C", "进行中", "买菜"}},
     {"20240211", {"D", "已完成", "【变更】开会"}}},
    {{"20240210", "第一行\r\n第二行"}, {"20240212", "一行"}},
    {{"1990-09-28", "07", "开启", "妈妈生日", "2"},
     {"2000-02-29", "03", "关闭", "闰日", "1"},
     {"2024-05-01", "15", "开启", "一次", "0"},
     {"2023-03-22", "01", "开启", "闰二月的日子", "2"}},
};

}  // namespace

// Each test runs in a fresh program folder with a new data file; the menu tests hand that file to
// app_database, and cleanup clears every hook so none answers a later test's windows.
class TestExchange : public QObject {
    Q_OBJECT

    ProgramFolderFixture folder;
    // The test's main data file; it is null after a menu test moves it away, which cleanup's reset
    // allows.
    std::unique_ptr<TSQLiteDatabase> db;

    // Creates the file in the fixture's folder, then opens it.
    std::unique_ptr<TSQLiteDatabase> new_data_file(const std::string& name)
    {
        create_data_file(folder.file(name));
        return open_data_file_at(folder.file(name));
    }

    // All three kinds go in through one add call.
    void fill(TSQLiteDatabase& target, const Content& c)
    {
        Additions a;
        a.tasks = c.tasks;
        a.notes = c.notes;
        a.anniversaries = c.anniversaries;
        add(target, a);
    }

    // Exports `c` and imports the export into a new data file.
    Content round_trip(const Content& c)
    {
        // Fills the main file, so a second call in one test would export both fillings; out.ics
        // stays for the test to read.
        fill(*db, c);
        const std::string ics = folder.file("out.ics");
        export_calendar(*db, ics);
        auto copy = new_data_file("copy.db");
        import_calendar(*copy, ics);
        return content_of(*copy);
    }

private slots:
    // The folder is entered before the data file is made in it.
    void init()
    {
        folder.enter();
        db = new_data_file("velkin.db");
    }
    // The data file is closed before the folder is left; empty hooks put the real windows back.
    void cleanup()
    {
        db.reset();
        uikit::set_modal_hook({});
        uikit::set_message_box_hook({});
        exchange::set_file_chooser_hook({});
        folder.leave();
    }

    void round_trip_keeps_every_record()
    {
        const Content back = round_trip(sample);
        QVERIFY(back.tasks == sample.tasks);
        QVERIFY(back.notes == sample.notes);
        QVERIFY(back.anniversaries == sample.anniversaries);
    }

    // Same file, same export: every record, the two same-text tasks of one day included, is
    // reported skipped, 4 + 2 + 4 = 10, and none is added.
    void importing_an_export_again_adds_nothing()
    {
        fill(*db, sample);
        const std::string ics = folder.file("out.ics");
        export_calendar(*db, ics);
        const exchange::ImportReport report = import_calendar(*db, ics);
        QVERIFY(report.imported.empty());
        QCOMPARE(report.skipped.size(), sample.tasks.size() + sample.notes.size() + sample.anniversaries.size());
        const Content now = content_of(*db);
        QVERIFY(now.tasks == sample.tasks);
        QVERIFY(now.notes == sample.notes);
        QVERIFY(now.anniversaries == sample.anniversaries);
    }

    // Each row stresses escaping or line length: commas, semicolons and a backslash need escaping,
    // CRLF runs need their breaks kept, and 73 ASCII characters put a three-byte character where a
    // line folded by byte count could cut it.
    void awkward_text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quotes") << QStringLiteral("他说 \"好\" 和 '行'");
        QTest::newRow("commas and semicolons") << QStringLiteral("a,b;c\\d:e");
        QTest::newRow("line breaks") << QStringLiteral("一\r\n二\r\n\r\n三");
        QTest::newRow("emoji") << QStringLiteral("生日 🎂🎉 👨‍👩‍👧");
        QTest::newRow("10,000 characters") << QString(10000, QChar(0x6587));
        QTest::newRow("folding boundary") << QString(73, QLatin1Char('x')) + QStringLiteral("文");
    }
    void awkward_text()
    {
        QFETCH(QString, text);
        const std::string s = text.toStdString();
        // A task is one line: the tasks take the text without its line breaks.
        std::string one_line = s;
        // A task keeps one line: CR dropped, LF turned to a space, so "一\r\n二\r\n\r\n三" is
        // expected back as "一 二  三". The anniversary keeps LF breaks without CR; the note keeps
        // the text as is.
        std::erase(one_line, '\r');
        std::replace(one_line.begin(), one_line.end(), '\n', ' ');
        std::string lf = s;
        std::erase(lf, '\r');
        const Content c{
            {{"20240210", {"A", "进行中", one_line}}}, {{"20240210", s}}, {{"2024-02-10", "05", "开启", lf, "1"}}};
        const Content back = round_trip(c);
        QVERIFY(back.tasks == c.tasks);
        QVERIFY(back.notes == c.notes);
        QVERIFY(back.anniversaries == c.anniversaries);
    }

    // Categories A to D are expected as priorities 1, 3, 5 and 9.
    void export_mapping_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("expected");
        QTest::newRow("A") << "A"
                           << "PRIORITY:1";
        QTest::newRow("B") << "B"
                           << "PRIORITY:3";
        QTest::newRow("C") << "C"
                           << "PRIORITY:5";
        QTest::newRow("D") << "D"
                           << "PRIORITY:9";
    }
    void export_mapping()
    {
        QFETCH(QString, category);
        QFETCH(QString, expected);
        fill(*db, {{{"20240210", {category.toStdString(), "已完成", "t"}}}, {}, {}});
        export_calendar(*db, folder.file("out.ics"));
        const std::string text = read_text(folder.file("out.ics"));
        // The CRLF after the value keeps PRIORITY:1 from also matching a longer number.
        QVERIFY(text.find(expected.toStdString() + "\r\n") != std::string::npos);
        // CATEGORIES carries the words exchange gives the category, X-VELKIN-CATEGORY the letter
        // itself.
        QVERIFY(text.find("CATEGORIES:" + exchange::category_words(category.toStdString())) != std::string::npos);
        QVERIFY(text.find("X-VELKIN-CATEGORY:" + category.toStdString()) != std::string::npos);
        // An all-day task is due on a date, and the completed state maps to STATUS:COMPLETED.
        QVERIFY(text.find("DUE;VALUE=DATE:20240210") != std::string::npos);
        QVERIFY(text.find("STATUS:COMPLETED") != std::string::npos);
        QVERIFY(text.find("PRODID:-//Velkin") != std::string::npos);
        QVERIFY(text.find("DTSTAMP:") != std::string::npos);
    }

    // Over the sample anniversaries: the leap day 2000-02-29 recurs on the last day of February, a
    // seven-day lead becomes a seven-day trigger, and both lunar ones carry their lunar month and
    // day, L marking a leap month.
    void anniversary_rules()
    {
        fill(*db, {{}, {}, sample.anniversaries});
        export_calendar(*db, folder.file("out.ics"));
        const std::string text = read_text(folder.file("out.ics"));
        QVERIFY(text.find("RRULE:FREQ=YEARLY;BYMONTHDAY=-1;BYMONTH=2") != std::string::npos);
        QVERIFY(text.find("TRIGGER:-P7D") != std::string::npos);
        QVERIFY(text.find("X-VELKIN-LUNAR:08-10") != std::string::npos);
        QVERIFY(text.find("X-VELKIN-LUNAR:L02-01") != std::string::npos);
        // The lunar birthday in 2027 and in 2050, never by the Gregorian date.
        QVERIFY(text.find("RDATE;VALUE=DATE:20270910") != std::string::npos);
        // Only the year is checked for 2050, the far end of the listed returns.
        QVERIFY(text.find("RDATE;VALUE=DATE:2050") != std::string::npos);
        QVERIFY(text.find("RDATE;VALUE=DATE:20270928") == std::string::npos);
        QVERIFY(text.find("RSCALE") == std::string::npos);
    }

    // Over the whole table: each return is on the stored lunar month and
    // day of an ordinary month (the 29th for a 30th the month lacks), one a
    // lunar year.
    void lunar_returns_over_the_table()
    {
        using namespace std::chrono;
        // A 97-day step from 1901-03-01 samples dates across the table, landing on different lunar
        // months and days, ordinary and leap.
        for (sys_days d = sys_days{DateCn::make_date(1901, 3, 1)}; d < sys_days{DateCn::make_date(2049, 1, 1)};
             d += days{97}) {
            const DateCn::LunarCode code = DateCn::lunar_code(DateCn::Date{d});
            // A lunar code is month * 100 + day, negative in a leap month: -201 is the first day
            // of the leap second month.
            const int month = std::abs(code) / 100, day = std::abs(code) % 100;
            const std::vector<DateCn::Date> returns = exchange::lunar_returns(DateCn::Date{d});
            QVERIFY(!returns.empty());
            sys_days previous = d;
            for (const DateCn::Date& r : returns) {
                const DateCn::LunarCode c = DateCn::lunar_code(r);
                // A return must fall in an ordinary month (c > 0) with the stored month number and
                // day, or on the 29th when the stored day is 30.
                QVERIFY2(c > 0 && c / 100 == month && (c % 100 == day || (day == 30 && c % 100 == 29)),
                         qPrintable(QString::number(code) + " " + QString::number(c)));
                const auto gap = (sys_days{r} - previous).count();
                // Consecutive returns lie 320 to 420 days apart; from a leap-month date the limit
                // grows by 385, so -201 allows up to 805 days.
                QVERIFY2(gap >= 320 && gap <= 420 + (code < 0 ? 385 : 0), qPrintable(QString::number(gap)));
                previous = sys_days{r};
            }
            // The returns must reach 2049 or later.
            QCOMPARE(DateCn::year_of(returns.back()) >= 2049, true);
        }
    }

    // Each UID runs from "\nUID:" to the next CR. Two exports of one file must give the same ten
    // UIDs in the same order, and their set must be as large as the list, so even the two
    // same-text tasks of one day differ.
    void uids_are_stable_and_distinct()
    {
        fill(*db, sample);
        export_calendar(*db, folder.file("a.ics"));
        export_calendar(*db, folder.file("b.ics"));
        auto uids = [](const std::string& text) {
            std::vector<std::string> list;
            for (std::size_t at = text.find("\nUID:"); at != std::string::npos; at = text.find("\nUID:", at + 1))
                list.push_back(text.substr(at + 5, text.find('\r', at) - at - 5));
            return list;
        };
        const auto a = uids(read_text(folder.file("a.ics"))), b = uids(read_text(folder.file("b.ics")));
        QCOMPARE(a.size(), sample.tasks.size() + sample.notes.size() + sample.anniversaries.size());
        QVERIFY(a == b);
        QCOMPARE(std::set<std::string>(a.begin(), a.end()).size(), a.size());
    }

    void export_of_a_range()
    {
        fill(*db, sample);
        // The range holds only task D of the 11th and the note of the 12th.
        export_calendar(*db, folder.file("out.ics"), {"20240211", "20240212"});
        auto copy = new_data_file("copy.db");
        import_calendar(*copy, folder.file("out.ics"));
        const Content back = content_of(*copy);
        QCOMPARE(back.tasks.size(), std::size_t{1});
        QCOMPARE(back.notes.size(), std::size_t{1});
        // The once-only anniversary of May is outside; the yearly ones come back into it.
        QCOMPARE(back.anniversaries.size(), std::size_t{3});
    }

    void export_to_a_missing_folder_fails_and_leaves_nothing()
    {
        const std::string path = folder.file("missing/out.ics");
        // A failed export must leave no temporary file beside the path it aimed at.
        QVERIFY_THROWS_EXCEPTION(exchange::ExchangeError, export_calendar(*db, path));
        QVERIFY(!QFile::exists(QString::fromStdString(path + ".velkin-tmp")));
    }

    void not_icalendar_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain text") << QByteArray("hello world\nthis is not a calendar\n");
        QTest::newRow("empty") << QByteArray();
        // The explicit length keeps the bytes after the first zero byte.
        QTest::newRow("binary") << QByteArray("SQLite format 3\0\1\2", 19);
        QTest::newRow("a vCard") << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:x\r\nEND:VCARD\r\n");
    }
    void not_icalendar()
    {
        QFETCH(QByteArray, bytes);
        fill(*db, sample);
        const std::string path = folder.file("bad.ics");
        testing::write_file(QString::fromStdString(path), bytes);
        // The import must throw, with a message that names the file and says it is not iCalendar;
        // the data file stays as filled.
        try {
            import_calendar(*db, path);
            QFAIL("the import went on");
        } catch (const exchange::ExchangeError& e) {
            QVERIFY2(std::string(e.what()).find(path) != std::string::npos, e.what());
            QVERIFY2(std::string(e.what()).find("不是 iCalendar 文件") != std::string::npos, e.what());
        }
        const Content now = content_of(*db);
        QVERIFY(now.tasks == sample.tasks && now.notes == sample.notes && now.anniversaries == sample.anniversaries);
    }

    void a_bad_component_among_good_ones()
    {
        write_text(folder.file("in.ics"),
                   calendar("BEGIN:VTODO\r\nUID:1\r\nDUE;VALUE=DATE:2024xx05\r\nSUMMARY:坏的\r\nEND:VTODO\r\n"
                            "BEGIN:VTODO\r\nUID:2\r\nDUE;VALUE=DATE:20240105\r\nSUMMARY:好的\r\nEND:VTODO\r\n"
                            "BEGIN:VTODO\r\nUID:3\r\nSUMMARY:没有日子\r\nEND:VTODO\r\n"
                            "BEGIN:VTODO\r\nUID:4\r\nDUE;VALUE=DATE:18000101\r\nSUMMARY:太早\r\nEND:VTODO\r\n"));
        const exchange::ImportReport report = import_calendar(*db, folder.file("in.ics"));
        QCOMPARE(report.tasks, 1);
        QCOMPARE(report.skipped.size(), std::size_t{3});
        QVERIFY2(report.skipped[0].reason.find("2024xx05") != std::string::npos, report.skipped[0].reason.c_str());
        QVERIFY(tasks(*db) == (std::vector<DatedTask>{{"20240105", {"A", "进行中", "好的"}}}));
    }

    // Files as other programs write them, and broken ones: every component
    // is imported or named among the skipped, none is lost.
    void every_component_is_imported_or_named_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("stored");  // the task texts, in order
        QTest::addColumn<QStringList>("skipped");  // words of each skipped entry, in order
        const QByteArray todo = "BEGIN:VTODO\r\nUID:t\r\nDUE;VALUE=DATE:20240105\r\nSUMMARY:任务\r\nEND:VTODO\r\n";
        const QByteArray head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//x//EN\r\n";
        const QByteArray end = "END:VCALENDAR\r\n";
        auto event = [](const char* day, const char* text) {
            return QByteArray("BEGIN:VEVENT\r\nUID:") + day + "\r\nDTSTART:" + day + "T100000\r\nSUMMARY:" + text +
                   "\r\nEND:VEVENT\r\n";
        };
        QTest::newRow("unknown component inside")
            << head + "BEGIN:MYCOMP\r\nX-A:1\r\nEND:MYCOMP\r\nBEGIN:X-THING\r\nEND:X-THING\r\n" + todo + end
            << QStringList{"任务"} << QStringList{"MYCOMP", "X-THING"};
        // A second calendar after the first still has its event stored.
        QTest::newRow("two calendars one after another")
            << head + event("20240101", "一") + end + head + event("20240102", "二") + end << QStringList{"一", "二"}
            << QStringList{};
        // Items after END:VCALENDAR are still read; the VFREEBUSY among them is skipped by name.
        QTest::newRow("items after the calendar's END")
            << head + event("20240101", "一") + end + event("20240102", "二") + event("20240103", "三") +
                   "BEGIN:VFREEBUSY\r\nUID:f\r\nEND:VFREEBUSY\r\n"
            << QStringList{"一", "二", "三"} << QStringList{"VFREEBUSY"};
        // An END with no BEGIN is neither stored nor reported.
        QTest::newRow("a stray END") << head + todo + end + "END:VTODO\r\n" << QStringList{"任务"} << QStringList{};
        // A DTSTAMP given as a date is no error: the all-day event yields no task and no skipped
        // entry.
        QTest::newRow("DTSTAMP as a date, as holiday-cn writes it")
            << head +
                   "BEGIN:VEVENT\r\nUID:h\r\nDTSTAMP;VALUE=DATE:20231025\r\nDTSTART;VALUE=DATE:20240210\r\n"
                   "DTEND;VALUE=DATE:20240211\r\nSUMMARY:春节 假期\r\nEND:VEVENT\r\n" +
                   end
            << QStringList{} << QStringList{};
        QTest::newRow("empty DESCRIPTION and LOCATION, an unknown property")
            << head +
                   "BEGIN:VTODO\r\nUID:t\r\nDESCRIPTION:\r\nLOCATION:\r\nFOOBAR;X=1:zz\r\nDUE;VALUE=DATE:20240105\r\n"
                   "SUMMARY:任务\r\nEND:VTODO\r\n" +
                   end
            << QStringList{"任务"} << QStringList{};
        // An unreadable DUE and an empty SUMMARY are each skipped with a reason.
        QTest::newRow("unreadable date and text")
            << head + "BEGIN:VTODO\r\nUID:1\r\nDUE:tomorrow\r\nSUMMARY:日期坏了\r\nEND:VTODO\r\n" +
                   "BEGIN:VTODO\r\nUID:2\r\nDUE;VALUE=DATE:20240105\r\nSUMMARY:\r\nEND:VTODO\r\n" + end
            << QStringList{} << QStringList{"日期读不懂", "没有内容"};
        QTest::newRow("a byte order mark")
            << "\xEF\xBB\xBF" + head + todo + end << QStringList{"任务"} << QStringList{};
        QTest::newRow("a calendar without END") << head + todo << QStringList{"任务"} << QStringList{};
    }
    void every_component_is_imported_or_named()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, skipped);
        testing::write_file(QString::fromStdString(folder.file("in.ics")), file);
        const exchange::ImportReport report = import_calendar(*db, folder.file("in.ics"));
        QStringList texts;
        for (const DatedTask& t : tasks(*db))
            texts << QString::fromStdString(t.task.text);
        QCOMPARE(texts, stored);
        QCOMPARE(report.skipped.size(), std::size_t(skipped.size()));
        // Each expected word must appear in the entry's what and reason joined by a full-width
        // colon, entry by entry in order.
        for (qsizetype i = 0; i < skipped.size(); ++i) {
            const QString entry = QString::fromStdString(report.skipped[i].what + "：" + report.skipped[i].reason);
            QVERIFY2(entry.contains(skipped[i]), qPrintable(entry));
        }
    }

    // Malformed bytes come back as U+FFFD, here one per byte: 1 for the stray byte, 2 for the cut
    // character, 2 for the overlong slash, 3 for the surrogate, 4 above U+10FFFF; valid four bytes
    // stay.
    void text_that_is_not_utf8_is_repaired_data()
    {
        QTest::addColumn<QByteArray>("summary");
        QTest::addColumn<QString>("stored");
        QTest::newRow("a stray byte") << QByteArray("bad \xff byte") << QStringLiteral("bad \uFFFD byte");
        QTest::newRow("a cut character") << QByteArray("文\xE5\xAD") << QStringLiteral("文\uFFFD\uFFFD");
        QTest::newRow("an overlong slash") << QByteArray("a\xC0\xAF"
                                                         "b")
                                           << QStringLiteral("a\uFFFD\uFFFDb");
        QTest::newRow("a surrogate") << QByteArray("\xED\xA0\x80") << QStringLiteral("\uFFFD\uFFFD\uFFFD");
        QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80x")
                                        << QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFDx");
        QTest::newRow("valid four bytes") << QByteArray("🎉") << QStringLiteral("🎉");
    }
    void text_that_is_not_utf8_is_repaired()
    {
        QFETCH(QByteArray, summary);
        QFETCH(QString, stored);
        testing::write_file(QString::fromStdString(folder.file("in.ics")),
                            QByteArray::fromStdString(calendar(
                                "BEGIN:VTODO\r\nUID:1\r\nDUE;VALUE=DATE:20240105\r\nSUMMARY:" + summary.toStdString() +
                                "\r\nEND:VTODO\r\nBEGIN:VJOURNAL\r\nUID:2\r\nDTSTART;VALUE=DATE:20240105\r\n"
                                "DESCRIPTION:" +
                                summary.toStdString() + "\r\nEND:VJOURNAL\r\n")));
        const exchange::ImportReport report = import_calendar(*db, folder.file("in.ics"));
        QCOMPARE(report.imported.size(), std::size_t(2));
        // Each of the two imported entries carries a note exactly when its bytes were not valid
        // UTF-8, and its text is valid either way.
        const bool repaired = !utf8::is_valid(summary.toStdString());
        for (const exchange::ImportEntry& e : report.imported) {
            QCOMPARE(!e.note.empty(), repaired);
            QVERIFY(utf8::is_valid(e.what));
        }
        QCOMPARE(QString::fromStdString(tasks(*db).at(0).task.text), stored);
        QVERIFY(utf8::is_valid(tasks(*db).at(0).task.text));
        QVERIFY(utf8::is_valid(notes(*db).at(0).text));
    }

    void import_of_other_programs_items_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("daykey");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("text");
        QTest::newRow("timed event")
            << "BEGIN:VEVENT\r\nUID:e\r\nDTSTART:20240105T093000\r\nSUMMARY:开会\r\nEND:VEVENT\r\n"
            << "20240105"
            << "A"
            << "开会";
        QTest::newRow("todo by priority") << "BEGIN:VTODO\r\nUID:t\r\nDTSTART;VALUE=DATE:20240106\r\nPRIORITY:6\r\n"
                                             "SUMMARY:x\r\nEND:VTODO\r\n"
                                          << "20240106"
                                          << "C"
                                          << "x";
        QTest::newRow("todo without priority")
            << "BEGIN:VTODO\r\nUID:t\r\nDUE:20240107T120000\r\nSUMMARY:y\r\nEND:VTODO\r\n"
            << "20240107"
            << "A"
            << "y";
    }
    void import_of_other_programs_items()
    {
        QFETCH(QString, item);
        QFETCH(QString, daykey);
        QFETCH(QString, category);
        QFETCH(QString, text);
        write_text(folder.file("in.ics"), calendar(item.toStdString()));
        import_calendar(*db, folder.file("in.ics"));
        QCOMPARE(tasks(*db).size(), std::size_t(1));
        const daydata::Task t = tasks(*db).front().task;
        QCOMPARE(tasks(*db).front().daykey, daykey.toStdString());
        QCOMPARE(QString::fromStdString(t.category + "|" + t.state + "|" + t.text),
                 category + QStringLiteral("|进行中|") + text);
    }

    // Every kind of rule, with an occurrence finished, one moved and one
    // deleted: back as it was, the same days on each side.
    void a_series_round_trips_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("time");
        QTest::newRow("weekly, two days") << "FREQ=WEEKLY;BYDAY=MO,FR"
                                          << "09:30";
        QTest::newRow("every other week, until") << "FREQ=WEEKLY;INTERVAL=2;BYDAY=FR;UNTIL=20270630"
                                                 << "15:00";
        QTest::newRow("monthly on the 31st, ten times") << "FREQ=MONTHLY;BYMONTHDAY=-1;COUNT=10"
                                                        << "";
        QTest::newRow("second Monday") << "FREQ=MONTHLY;BYDAY=MO;BYSETPOS=2"
                                       << "";
        QTest::newRow("working days") << "WORKDAY;COUNT=30"
                                      << "09:00";
        QTest::newRow("初一、十五") << "LUNAR-MONTHLY;DAYS=1,15"
                                    << "";
        QTest::newRow("lunar yearly") << "LUNAR-YEARLY"
                                      << "";
    }
    void a_series_round_trips()
    {
        QFETCH(QString, rule);
        QFETCH(QString, time);
        // The zone is set before the holidays are loaded and the series written; tzset makes the
        // change take effect at once.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
        load_app_holidays();
        // Category, state, text, time and alarm: an untimed task has alarm -1, a timed one 10
        // minutes.
        daydata::Task task{"B", "进行中", "重复的事", time.toStdString(), time.isEmpty() ? -1 : 10};
        task.rule = rule.toStdString();
        const std::string uid = series::add(*db, "20261201", task, 0);
        // Lists the days with any occurrence from 2026-12-01 to 2031-12-31; found[i] is the day i
        // days after `from`.
        const auto days = [](TSQLiteDatabase& file) {
            QStringList list;
            const DateCn::Date from = DateCn::make_date(2026, 12, 1);
            const std::vector<series::DayOccurrences> found =
                series::occurrence_days(file, from, DateCn::make_date(2031, 12, 31));
            for (std::size_t i = 0; i < found.size(); ++i)
                if (found[i].any)
                    list << QString::fromStdString(daydata::daykey_of(
                        DateCn::Date{std::chrono::sys_days{from} + std::chrono::days{static_cast<int>(i)}}));
            return list;
        };
        const QStringList before = days(*db);
        // At least four days, so the second, third and fourth can be finished, moved and removed.
        QVERIFY(before.size() >= 4);
        daydata::Task done = task;
        done.rule.clear();
        done.state = "已完成";
        // Finished in place: the occurrence keeps its day, with no rule and the completed state.
        series::write_exception(*db, uid, before[1].toStdString(), before[1].toStdString(), done, 0, 0);
        // The third occurrence moves to 20261231, otherwise unchanged; the fourth is then deleted.
        series::write_exception(*db, uid, before[2].toStdString(), "20261231", task, 0, 0);
        series::remove_occurrence(*db, uid, before[3].toStdString(), 0);

        export_calendar(*db, folder.file("out.ics"));
        auto copy = new_data_file("copy.db");
        import_calendar(*copy, folder.file("out.ics"));
        // The zone is dropped before comparing, so both files are read back the same way.
        qunsetenv("TZ");
        tzset();
        const std::vector<exchangerows::DatedSeries> mine = exchangerows::series(*db),
                                                     theirs = exchangerows::series(*copy);
        QCOMPARE(theirs.size(), std::size_t{1});
        QCOMPARE(theirs[0].series.task, mine[0].series.task);
        // All three exceptions survive, each with the occurrence, day and state it has in the
        // original.
        QCOMPARE(theirs[0].exceptions.size(), std::size_t{3});
        for (std::size_t i = 0; i < 3; ++i) {
            QCOMPARE(theirs[0].exceptions[i].occurrence, mine[0].exceptions[i].occurrence);
            QCOMPARE(theirs[0].exceptions[i].daykey, mine[0].exceptions[i].daykey);
            QCOMPARE(theirs[0].exceptions[i].task.state, mine[0].exceptions[i].task.state);
        }
        QCOMPARE(days(*copy), days(*db));
    }

    // A rule the program cannot keep: the tasks of its days in the next
    // two years, one a day at most, and the report says so.
    void a_rule_that_cannot_be_kept_is_read_as_its_days()
    {
        // Today as yyyyMMdd: the item starts today, so the expected count holds whatever day the
        // test runs.
        const QDate today = QDate::currentDate();
        const QString start = today.toString("yyyyMMdd");
        write_text(folder.file("in.ics"),
                   calendar("BEGIN:VTODO\r\nUID:h\r\nDTSTART:" + start.toStdString() +
                            "T090000\r\nRRULE:FREQ=HOURLY;INTERVAL=12\r\nSUMMARY:吃药\r\nEND:VTODO\r\n"));
        const exchange::ImportReport report = import_calendar(*db, folder.file("in.ics"));
        const std::vector<DatedTask> list = tasks(*db);
        // Every 12 hours from today over two years, one task a day at most: more than 700 days and
        // at most 732, two leap years' worth.
        QVERIFY2(list.size() > 700 && list.size() <= 732, qPrintable(QString::number(list.size())));
        QCOMPARE(list.front().daykey, start.toStdString());
        // No series is kept, and the first imported entry names the rule it could not keep.
        QVERIFY(exchangerows::series(*db).empty());
        QVERIFY(!report.imported.empty());
        QVERIFY2(report.imported.front().note.find("FREQ=HOURLY") != std::string::npos,
                 report.imported.front().note.c_str());
    }

    // A timed task and its alarm, in the zone the test runs in (the
    // export names it): back as it was, in another zone at its time there.
    void a_timed_task_with_its_alarm_round_trips()
    {
        qputenv("TZ", "Asia/Shanghai");
        tzset();
        // Alarms of 10 minutes and of 1440, a day; the completed all-day task has no time and
        // alarm -1.
        const Content c{{{"20271213", {"A", "进行中", "开会", "15:00", 10}},
                         {"20271213", {"B", "进行中", "一天前", "09:00", 1440}},
                         {"20271213", {"C", "已完成", "全天", "", -1}}},
                        {},
                        {}};
        const Content back = round_trip(c);
        QVERIFY(back.tasks == c.tasks);
        const std::string text = read_text(folder.file("out.ics"));
        // A timed task is due at its local time with the zone named, its alarm relative to the due
        // time, and the zone defined in the file; the all-day one is due on a date.
        QVERIFY2(text.find("DUE;TZID=Asia/Shanghai:20271213T150000") != std::string::npos, text.c_str());
        QVERIFY(text.find("TRIGGER;RELATED=END:-PT10M") != std::string::npos);
        QVERIFY(text.find("BEGIN:VTIMEZONE\r\nTZID:Asia/Shanghai\r\n") != std::string::npos);
        QVERIFY(text.find("DUE;VALUE=DATE:20271213") != std::string::npos);
        // Read in Berlin, seven hours behind in winter.
        qputenv("TZ", "Europe/Berlin");
        tzset();
        auto berlin = new_data_file("berlin.db");
        import_calendar(*berlin, folder.file("out.ics"));
        qunsetenv("TZ");
        tzset();
        // 15:00 in Shanghai, UTC+8, is 07:00 UTC, which is 08:00 in Berlin in December; the
        // ten-minute alarm carries over unchanged.
        QCOMPARE(tasks(*berlin).at(0).task.time, std::string("08:00"));
        QCOMPARE(tasks(*berlin).at(0).task.alarm, 10);
    }

    // Times and alarms as other programs write them.
    void timed_tasks_of_other_programs_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("daykey");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("alarm");
        const QString todo = "BEGIN:VTODO\r\nUID:t\r\nSUMMARY:x\r\n%1END:VTODO\r\n";
        // Read in Shanghai, 07:00 UTC is 15:00, and an alarm 15 minutes before the end stays 15.
        QTest::newRow("UTC, alarm before the end")
            << todo.arg("DUE:20240105T070000Z\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\n"
                        "TRIGGER;RELATED=END:-PT15M\r\nEND:VALARM\r\n")
            << "20240105"
            << "15:00" << 15;
        // 08:00 in Berlin in January is 15:00 in Shanghai; a trigger 20 minutes before the end is
        // expected back as 30.
        QTest::newRow("a zone of the file's own, 20 minutes: 30")
            << todo.arg("DUE;TZID=Europe/Berlin:20240105T080000\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
                        "DESCRIPTION:x\r\nTRIGGER;RELATED=END:-PT20M\r\nEND:VALARM\r\n")
            << "20240105"
            << "15:00" << 30;
        // The trigger is relative to the start, 14:00, so it falls at 13:55, 65 minutes before the
        // due time; expected back as 1440.
        QTest::newRow("before the start, which is an hour before the end")
            << todo.arg("DTSTART:20240105T140000\r\nDUE:20240105T150000\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
                        "DESCRIPTION:x\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\n")
            << "20240105"
            << "15:00" << 1440;
        // 06:55 UTC is 14:55 in Shanghai, five minutes before the 15:00 due time.
        QTest::newRow("at a moment of its own")
            << todo.arg("DUE:20240105T150000\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\n"
                        "TRIGGER;VALUE=DATE-TIME:20240105T065500Z\r\nEND:VALARM\r\n")
            << "20240105"
            << "15:00" << 5;
        // A positive trigger comes after the due time and is expected back as 0.
        QTest::newRow("after the time") << todo.arg("DUE:20240105T150000\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
                                                    "DESCRIPTION:x\r\nTRIGGER;RELATED=END:PT10M\r\nEND:VALARM\r\n")
                                        << "20240105"
                                        << "15:00" << 0;
        // A start with no due and no alarm gives its own time and alarm -1.
        QTest::newRow("only a start") << todo.arg("DTSTART:20240105T093000\r\n") << "20240105"
                                      << "09:30" << -1;
        // An all-day item has no time, so its alarm is dropped as -1.
        QTest::newRow("all day, its alarm no use") << todo.arg("DUE;VALUE=DATE:20240105\r\nBEGIN:VALARM\r\n"
                                                               "ACTION:DISPLAY\r\nDESCRIPTION:x\r\n"
                                                               "TRIGGER:-PT10M\r\nEND:VALARM\r\n")
                                                   << "20240105"
                                                   << "" << -1;
    }
    void timed_tasks_of_other_programs()
    {
        QFETCH(QString, item);
        QFETCH(QString, daykey);
        QFETCH(QString, time);
        QFETCH(int, alarm);
        // Times without a zone and UTC times become local times of the zone in force during the
        // import, so it is set first and unset before reading back.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
        write_text(folder.file("in.ics"), calendar(item.toStdString()));
        import_calendar(*db, folder.file("in.ics"));
        qunsetenv("TZ");
        tzset();
        QCOMPARE(tasks(*db).size(), std::size_t(1));
        const DatedTask t = tasks(*db).front();
        QCOMPARE(QString::fromStdString(t.daykey), daykey);
        QCOMPARE(QString::fromStdString(t.task.time), time);
        QCOMPARE(t.task.alarm, alarm);
    }

    // A yearly all-day event with a one-week alarm is expected as a yearly anniversary (kind 1),
    // on, with lead 07.
    void a_yearly_all_day_event_is_a_yearly_anniversary()
    {
        write_text(folder.file("in.ics"),
                   calendar("BEGIN:VEVENT\r\nUID:b\r\nDTSTART;VALUE=DATE:19800315\r\nRRULE:FREQ=YEARLY\r\n"
                            "SUMMARY:生日\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-P1W\r\n"
                            "END:VALARM\r\nEND:VEVENT\r\n"));
        import_calendar(*db, folder.file("in.ics"));
        QVERIFY(anniversaries(*db) == (std::vector<KindedAnniversary>{{"1980-03-15", "07", "开启", "生日", "1"}}));
    }

    void a_journal_goes_below_a_different_note()
    {
        // A journal on a day with a different note is appended below it after a CRLF; its escaped
        // \n becomes a line break too.
        fill(*db, {{}, {{"20240105", "旧的"}}, {}});
        write_text(folder.file("in.ics"),
                   calendar("BEGIN:VJOURNAL\r\nUID:j\r\nDTSTART;VALUE=DATE:20240105\r\nDESCRIPTION:新的\\n第二行\r\n"
                            "END:VJOURNAL\r\n"));
        import_calendar(*db, folder.file("in.ics"));
        QVERIFY(notes(*db) == (std::vector<DatedNote>{{"20240105", "旧的\r\n新的\r\n第二行"}}));
        // The second import finds the text already under the note and adds nothing.
        const exchange::ImportReport again = import_calendar(*db, folder.file("in.ics"));
        QVERIFY(again.imported.empty());
        QVERIFY(notes(*db) == (std::vector<DatedNote>{{"20240105", "旧的\r\n新的\r\n第二行"}}));
        // A note that only mentions the text within a line is another note.
        fill(*db, {{}, {{"20240106", "明天开会准备材料"}}, {}});
        write_text(folder.file("in.ics"),
                   calendar("BEGIN:VJOURNAL\r\nUID:k\r\nDTSTART;VALUE=DATE:20240106\r\nDESCRIPTION:开会\r\n"
                            "END:VJOURNAL\r\n"));
        QCOMPARE(import_calendar(*db, folder.file("in.ics")).imported.size(), std::size_t(1));
        QVERIFY(notes(*db).back() == (DatedNote{"20240106", "明天开会准备材料\r\n开会"}));
    }

    // Rows that other writers leave in a data file, without a category or a
    // state, or a note whose first line is blank, are exported as items
    // that read back: none is lost.
    void rows_of_other_writers_come_back()
    {
        // A task with empty category and state, and a note whose first line is a space: the note
        // comes back without that blank line, and nothing is skipped.
        fill(*db, {{{"20240210", {"", "", "无类别"}}}, {{"20240210", " \r\n第二行"}}, {}});
        const std::string ics = folder.file("out.ics");
        export_calendar(*db, ics);
        auto copy = new_data_file("copy.db");
        const exchange::ImportReport report = import_calendar(*copy, ics);
        QCOMPARE(report.skipped.size(), std::size_t(0));
        QCOMPARE(content_of(*copy).tasks.size(), std::size_t(1));
        QVERIFY(content_of(*copy).notes == (std::vector<DatedNote>{{"20240210", "第二行"}}));
    }

    // A data file that holds bytes other writers left, not UTF-8: the
    // export writes valid text all the same.
    void an_export_is_utf8_whatever_the_data_file_holds()
    {
        // Invalid bytes in every text field of every kind.
        fill(*db, {{{"20240210", {"A\xff", "进行中\xfe", "坏\xe6字"}}},
                   {{"20240210", "记\xff事"}},
                   {{"2024-02-10", "05", "开启", "纪\xc0念", "0"}}});
        export_calendar(*db, folder.file("out.ics"));
        QVERIFY(utf8::is_valid(read_text(folder.file("out.ics"))));
    }

    void tool_exit_codes_data()
    {
        // Exit 1 with a message on standard error for each failure, 0 and silent for a good
        // import; new.db exists afterwards only when an import succeeded.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("data_file_left");
        QTest::newRow("no arguments") << QStringList{} << 1 << false;
        QTest::newRow("unknown command") << QStringList{"convert", "new.db", "x.ics"} << 1 << false;
        QTest::newRow("export of a missing file") << QStringList{"export", "new.db", "x.ics"} << 1 << false;
        QTest::newRow("import of garbage") << QStringList{"import", "new.db", "garbage.ics"} << 1 << false;
        QTest::newRow("import of an unknown outer component")
            << QStringList{"import", "new.db", "unknown.ics"} << 1 << false;
        QTest::newRow("import into a new file") << QStringList{"import", "new.db", "good.ics"} << 0 << true;
    }
    void tool_exit_codes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(bool, data_file_left);
        write_text(folder.file("garbage.ics"), "not a calendar");
        write_text(folder.file("unknown.ics"), "BEGIN:MYCOMP\r\nX-A:1\r\nEND:MYCOMP\r\nEND:VTODO\r\n");
        write_text(folder.file("good.ics"),
                   calendar("BEGIN:VTODO\r\nUID:2\r\nDUE;VALUE=DATE:20240105\r\nSUMMARY:a\r\nEND:VTODO\r\n"));
        QProcess tool;
        // The tool runs from the program folder, where its relative file names resolve.
        tool.setWorkingDirectory(QString::fromStdString(program_folder()));
        tool.start(QStringLiteral(VELKIN_ICS_EXE), arguments);
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), code);
        const QByteArray errors = tool.readAllStandardError();
        // Standard error is empty exactly when the tool succeeds.
        QCOMPARE(errors.isEmpty(), code == 0);
        // One voice: the program's message, never libical's own.
        QVERIFY2(!errors.contains("icalparser") && !errors.contains(".c:"), errors.constData());
        QCOMPARE(QFile::exists(QString::fromStdString(folder.file("new.db"))), data_file_left);
    }

    void menu_export_writes_the_chosen_file()
    {
        fill(*db, sample);
        // The menu functions work on app_database, so the filled file moves there; it is reset
        // before any check, as a failing QVERIFY returns at once and would leave the global
        // holding it.
        app_database = std::move(db);
        const QString path = QString::fromStdString(folder.file("menu.ics"));
        // The chooser answers only the export request; any other choice gets an empty path.
        exchange::set_file_chooser_hook(
            [&](QWidget*, exchange::FileChoice c) { return c == exchange::FileChoice::Export ? path : QString(); });
        // The export window is answered with the all-records option and accepted.
        uikit::set_modal_hook([](QDialog& d) {
            d.findChild<QRadioButton*>(QStringLiteral("rb_all"))->setChecked(true);
            return int(QDialog::Accepted);
        });
        QString told;
        uikit::set_message_box_hook([&](const uikit::MessageBoxRequest& r) {
            told = r.text;
            return QMessageBox::Ok;
        });
        exchange::show_export_calendar(nullptr, QDate(2024, 2, 10));
        app_database.reset();
        // The closing message counts what was written: 4 tasks, 2 notes, 4 anniversaries.
        QVERIFY2(told.contains(QStringLiteral("4 项任务、2 条记事、4 个纪念日")), qPrintable(told));
        QVERIFY(QFile::exists(path));
    }

    void menu_import_shows_what_was_skipped()
    {
        app_database = std::move(db);
        const std::string path = folder.file("in.ics");
        write_text(path, calendar("BEGIN:VTODO\r\nUID:2\r\nDUE;VALUE=DATE:20240105\r\nSUMMARY:好的\r\nEND:VTODO\r\n"
                                  "BEGIN:VTODO\r\nUID:3\r\nSUMMARY:没有日子\r\nEND:VTODO\r\n"));
        exchange::set_file_chooser_hook([&](QWidget*, exchange::FileChoice) { return QString::fromStdString(path); });
        QStringList imported, skipped;
        // The result window's two lists are read while it is open, then it is accepted.
        uikit::set_modal_hook([&](QDialog& d) {
            auto items = [](QListWidget* list) {
                QStringList texts;
                for (int i = 0; i < list->count(); ++i)
                    texts << list->item(i)->text();
                return texts;
            };
            imported = items(d.findChild<QListWidget*>(QStringLiteral("lw_imported")));
            skipped = items(d.findChild<QListWidget*>(QStringLiteral("lw_skipped")));
            return int(QDialog::Accepted);
        });
        QVERIFY(exchange::show_import_calendar(nullptr));
        app_database.reset();
        QCOMPARE(imported.size(), 1);
        QCOMPARE(skipped.size(), 1);
        QVERIFY2(skipped[0].contains(QStringLiteral("没有日期")), qPrintable(skipped[0]));
    }

    void menu_import_refuses_a_file_that_is_not_icalendar()
    {
        app_database = std::move(db);
        const std::string path = folder.file("notes.txt");
        write_text(path, "just some text");
        exchange::set_file_chooser_hook([&](QWidget*, exchange::FileChoice) { return QString::fromStdString(path); });
        bool window_opened = false;
        uikit::set_modal_hook([&](QDialog&) {
            window_opened = true;
            return int(QDialog::Accepted);
        });
        QString told;
        uikit::set_message_box_hook([&](const uikit::MessageBoxRequest& r) {
            told = r.text;
            return QMessageBox::Ok;
        });
        // A file that is not iCalendar makes the import return false before any window opens, and
        // the message names the file.
        QVERIFY(!exchange::show_import_calendar(nullptr));
        app_database.reset();
        QVERIFY(!window_opened);
        QVERIFY2(told.contains(QString::fromStdString(path)), qPrintable(told));
    }
};

// QTEST_MAIN makes the application object the dialogs and hooks need and runs every private slot
// as a test.
QTEST_MAIN(TestExchange)
#include "test_exchange.moc"
