// The day data: a day's tasks and note, the month view's marks, the
// anniversary list and the days that have rows, read and written through
// the storage layer's statements.
#include <QTest>
#include <algorithm>
#include <random>

#include "storage/datafile.h"
#include "storage/daydata.h"
#include "program_folder_fixture.h"

using daydata::Anniversary;
using daydata::Task;

namespace {

// The tests and helpers all reach the database through the app_database connection, so the
// fixture's enter must have run before any call; the reference is only borrowed here.
TSQLiteDatabase& db() { return *app_database; }

// Returns the first column of the first row as text, so counts are compared against strings such
// as "11" rather than numbers.
std::string count(const std::string& sql) { return db().query(sql).field_text(0); }

// Texts that broke statements built by concatenation.
std::vector<std::string> hostile_texts()
{
    // Nine texts: quotes, a statement terminator followed by a comment marker, a tab, CR LF, a
    // four-byte UTF-8 character, 4000 characters, the empty string and CJK text; every writer must
    // give each one back byte for byte.
    return {"say \"hi\"",
            "it's",
            "a; DROP TABLE vk_schedule; --",
            "tab\there",
            "line\r\nbreak",
            "emoji \xF0\x9F\x98\x80",
            std::string(4000, 'x'),
            "",
            "中文任务"};
}

// Makes the third insert into `table` fail, as a full disk would.
void fail_third_insert(const char* table)
{
    // The counter lives in the temp schema, apart from the data file's tables, and the trigger
    // below adds one row to it per insert.
    db().execute(std::string("CREATE TEMP TABLE inserts (n INTEGER)"));
    // Before each insert into the named main table the trigger counts it and aborts when the count
    // reaches 3. In a five-row save, rows one and two go in and the third raises, which leaves a
    // half-written save for the writer to undo. Rows inserted before this call are not counted.
    db().execute(std::string("CREATE TEMP TRIGGER fail_third BEFORE INSERT ON main.") + table +
                 " BEGIN INSERT INTO inserts VALUES (1);"
                 " SELECT RAISE(ABORT, 'disk full') WHERE (SELECT count(*) FROM inserts) = 3; END");
}

}  // namespace

// QtTest calls init before each slot and cleanup after it, so every test runs between the
// fixture's enter and leave.
class TestDaydata : public QObject {
    Q_OBJECT

    DataFileFixture folder_;

private slots:
    void init() { folder_.enter(); }
    void cleanup() { folder_.leave(); }

    // Tasks for one day are written, then the neighbouring day, and loading must give back the
    // first day's tasks in the order they were saved.
    void tasks_round_trip_in_order_whatever_their_text()
    {
        std::vector<Task> tasks;
        for (const std::string& t : hostile_texts())
            tasks.push_back({"B", "进行中", t});
        tasks.push_back({"D", "已完成", "last"});
        daydata::replace_tasks(db(), "20240305", tasks);
        daydata::replace_tasks(db(), "20240306", {{"A", "进行中", "neighbour"}});
        QCOMPARE(daydata::load_tasks(db(), "20240305"), tasks);
        // Later checks query vk_schedule directly, so the writer must have created that exact
        // table.
        QVERIFY(db().has_table("vk_schedule"));

        // A second save replaces the rows instead of adding to them.
        std::reverse(tasks.begin(), tasks.end());
        daydata::replace_tasks(db(), "20240305", tasks);
        QCOMPARE(daydata::load_tasks(db(), "20240305"), tasks);
        // Nine hostile texts plus "last" make ten rows for the day, and the neighbour adds one, so
        // the count must be 11 and not 21.
        QCOMPARE(count("SELECT count(*) FROM vk_schedule"), std::to_string(tasks.size() + 1));

        // An empty list leaves the day without rows and the neighbour alone.
        daydata::replace_tasks(db(), "20240305", {});
        // An empty list deletes the day's rows and inserts none.
        QVERIFY(daydata::load_tasks(db(), "20240305").empty());
        QCOMPARE(daydata::load_tasks(db(), "20240306").size(), std::size_t{1});
    }

    void a_failed_task_save_keeps_the_old_rows()
    {
        const std::vector<Task> old{{"A", "进行中", "one"}, {"B", "已完成", "two"}};
        daydata::replace_tasks(db(), "20240305", old);
        // The two old rows were written before the trigger existed, so the counter starts at zero
        // and the third insert of the five-row save aborts.
        fail_third_insert("vk_schedule");
        std::vector<Task> many(5, Task{"C", "进行中", "new"});
        QVERIFY_THROWS_EXCEPTION(ESQLiteException, daydata::replace_tasks(db(), "20240305", many));
        // The day still loads as the two old rows, so the delete and the two inserts that went
        // through before the abort must all have been undone.
        QCOMPARE(daydata::load_tasks(db(), "20240305"), old);
        // The connection is usable again: the next save goes through.
        db().execute("DROP TRIGGER fail_third");
        daydata::replace_tasks(db(), "20240305", many);
        QCOMPARE(daydata::load_tasks(db(), "20240305"), many);
    }

    void an_appended_task_follows_the_days_rows()
    {
        const std::vector<Task> day{{"A", "进行中", "one"}, {"B", "已完成", "two"}};
        daydata::replace_tasks(db(), "20240305", day);
        // The appended text mixes a quote with a comment marker, so a statement built by
        // concatenation would break here too.
        daydata::append_task(db(), "20240305", {"C", "进行中", "say \"hi\"; --"});
        std::vector<Task> expected = day;
        expected.push_back({"C", "进行中", "say \"hi\"; --"});
        QCOMPARE(daydata::load_tasks(db(), "20240305"), expected);
        // Appending must not leave a transaction open on the shared connection, or later
        // statements would join it.
        QVERIFY(!db().transaction_open());
    }

    void a_moved_task_is_on_exactly_one_day()
    {
        const Task moved{"B", "进行中", "【变更】move me"};
        daydata::replace_tasks(db(), "20240305", {{"A", "进行中", "stay"}, {"B", "进行中", "move me"}});
        daydata::replace_tasks(db(), "20240401", {{"D", "已完成", "there already"}});

        // A failure half-way (the copy's insert aborts) changes neither day.
        db().execute(std::string("CREATE TEMP TRIGGER no_april BEFORE INSERT ON main.vk_schedule "
                                 "WHEN new.sDate = '20240401' BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        // The trigger aborts only the insert for 20240401, so the failure strikes while the target
        // day is being written; both days must still load as they were.
        QVERIFY_THROWS_EXCEPTION(ESQLiteException,
                                 daydata::move_task(db(), "20240305", {{"A", "进行中", "stay"}}, "20240401", moved));
        QCOMPARE(daydata::load_tasks(db(), "20240305"),
                 (std::vector<Task>{{"A", "进行中", "stay"}, {"B", "进行中", "move me"}}));
        QCOMPARE(daydata::load_tasks(db(), "20240401"), (std::vector<Task>{{"D", "已完成", "there already"}}));

        db().execute("DROP TRIGGER no_april");
        // With the trigger gone, the moved task is added after the target day's existing row, and
        // the source day keeps only the remaining list.
        daydata::move_task(db(), "20240305", {{"A", "进行中", "stay"}}, "20240401", moved);
        QCOMPARE(daydata::load_tasks(db(), "20240305"), (std::vector<Task>{{"A", "进行中", "stay"}}));
        QCOMPARE(daydata::load_tasks(db(), "20240401"), (std::vector<Task>{{"D", "已完成", "there already"}, moved}));

        // Moving the only task of a day leaves the day without rows.
        daydata::move_task(db(), "20240305", {}, "20240402", {"A", "进行中", "stay"});
        // An empty remaining list clears the source day while the target 20240402 gets its single
        // row.
        QVERIFY(daydata::load_tasks(db(), "20240305").empty());
        QCOMPARE(daydata::load_tasks(db(), "20240402").size(), std::size_t{1});
    }

    void marks_tell_whether_a_day_has_rows()
    {
        // With 300 rows on one day, the tasks mark must be a plain yes, whatever the row count.
        std::vector<Task> crowded(300, Task{"A", "进行中", "t"});
        daydata::replace_tasks(db(), "20240305", crowded);
        daydata::replace_note(db(), "20240306", "note");
        daydata::replace_tasks(db(), "20240307", {{"A", "进行中", "t"}});
        daydata::replace_note(db(), "20240307", "note");
        // Wraps day_marks as a (tasks, note) pair so each expectation below fits into one
        // comparison.
        const auto marks = [](const char* day) {
            const auto m = daydata::day_marks(db(), day);
            return std::pair{m.tasks, m.note};
        };
        QCOMPARE(marks("20240305"), std::pair(true, false));
        QCOMPARE(marks("20240306"), std::pair(false, true));
        QCOMPARE(marks("20240307"), std::pair(true, true));
        QCOMPARE(marks("20240308"), std::pair(false, false));
        // A key matches its own rows only, not a prefix or a number of it.
        QCOMPARE(marks("2024030"), std::pair(false, false));
        // "2024030" is a prefix of a stored key and "020240305" has the same numeric value; both
        // must report no rows, so keys are compared as whole text.
        QCOMPARE(marks("020240305"), std::pair(false, false));
    }

    void a_note_is_the_first_row_of_its_day()
    {
        QVERIFY(!daydata::load_note(db(), "20240305"));
        // Raw SQL is used here because replace_note keeps no row for empty text; a NULL note must
        // load as an empty string, not as no note.
        db().execute("INSERT INTO vk_note(sDate,sNote) VALUES ('20240305',NULL)");
        QCOMPARE(daydata::load_note(db(), "20240305"), std::optional<std::string>(""));
        db().execute("DELETE FROM vk_note");
        db().execute("INSERT INTO vk_note(sDate,sNote) VALUES ('20240305','first')");
        db().execute("INSERT INTO vk_note(sDate,sNote) VALUES ('20240305','second')");
        // With two rows for one day, the row inserted first wins.
        QCOMPARE(daydata::load_note(db(), "20240305"), std::optional<std::string>("first"));

        // Each text overwrites the one before it. The empty text removes the row, so the count
        // drops to 0, and any other text leaves exactly one row.
        for (const std::string& text : hostile_texts()) {
            daydata::replace_note(db(), "20240305", text);
            if (text.empty()) {
                QVERIFY(!daydata::load_note(db(), "20240305"));
                QCOMPARE(count("SELECT count(*) FROM vk_note"), std::string("0"));
            } else {
                QCOMPARE(daydata::load_note(db(), "20240305"), std::optional<std::string>(text));
                QCOMPARE(count("SELECT count(*) FROM vk_note"), std::string("1"));
            }
        }
    }

    void a_failed_note_save_keeps_the_old_note()
    {
        daydata::replace_note(db(), "20240305", "old");
        db().execute(
            "CREATE TEMP TRIGGER no_notes BEFORE INSERT ON main.vk_note BEGIN SELECT RAISE(ABORT, 'full'); END");
        // Every insert into vk_note aborts, so the failed replace must also undo its delete of
        // "old".
        QVERIFY_THROWS_EXCEPTION(ESQLiteException, daydata::replace_note(db(), "20240305", "new"));
        QCOMPARE(daydata::load_note(db(), "20240305"), std::optional<std::string>("old"));
    }

    void anniversaries_round_trip_as_one_list()
    {
        std::vector<Anniversary> list;
        for (const std::string& t : hostile_texts())
            list.push_back({"2024-02-29", "07", "开启", t});
        list.push_back({"1990-12-31", "99", "关闭", "生日"});
        daydata::replace_anniversaries(db(), list);
        QCOMPARE(daydata::load_anniversaries(db()), list);
        // Every row written by replace_anniversaries carries sourcebz 0, so the distinct values
        // join to the single "0".
        QCOMPARE(count("SELECT group_concat(DISTINCT sourcebz) FROM vk_jnr"), std::string("0"));

        fail_third_insert("vk_jnr");
        // The ten-row list was written before the trigger, so only this three-row save is counted;
        // its third insert aborts, and the whole earlier list must remain.
        QVERIFY_THROWS_EXCEPTION(ESQLiteException, daydata::replace_anniversaries(db(), {list[0], list[1], list[2]}));
        QCOMPARE(daydata::load_anniversaries(db()), list);

        db().execute("DROP TRIGGER fail_third");
        // An empty list clears every anniversary.
        daydata::replace_anniversaries(db(), {});
        QVERIFY(daydata::load_anniversaries(db()).empty());
    }

    void daykeys_come_sorted_and_distinct()
    {
        // Days over the whole calendar, stored in random order, some twice.
        std::vector<std::string> days;
        // Years run from 1901 in steps of 7 up to 2048, which is 22 years; with three months each
        // this gives 66 keys such as 19010115.
        for (int year = 1901; year <= 2050; year += 7)
            for (int month : {1, 6, 12})
                days.push_back(std::to_string(year * 10000 + month * 100 + 15));
        std::vector<std::string> shuffled = days;
        // The first ten keys go in twice, so each table gets 76 rows and daykeys has to drop the
        // repeats.
        shuffled.insert(shuffled.end(), days.begin(), days.begin() + 10);
        // The fixed seed gives the same shuffled order on every run.
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
        // The 153 inserts run in one transaction and only take effect at commit.
        SqlTransaction tx(db());
        for (const std::string& d : shuffled) {
            db().execute("INSERT INTO vk_schedule(sDate,lb,sState,sItem) VALUES (?,'A','进行中','t')", {d});
            db().execute("INSERT INTO vk_note(sDate,sNote) VALUES (?,'n')", {d});
        }
        // A note row without a day must not show up among the keys.
        db().execute("INSERT INTO vk_note(sDate,sNote) VALUES (NULL,'no day')");
        tx.commit();
        // Every key has eight digits, so sorting them as text gives calendar order, which is the
        // order daykeys must return.
        std::sort(days.begin(), days.end());
        QCOMPARE(daydata::daykeys(db(), daydata::DayTable::Tasks), days);
        QCOMPARE(daydata::daykeys(db(), daydata::DayTable::Notes), days);
    }

    void a_missing_table_is_an_error_not_an_empty_day()
    {
        db().execute("DROP TABLE vk_note");
        // After vk_note is dropped, both reads must throw rather than report a day without a note.
        QVERIFY_THROWS_EXCEPTION(ESQLiteException, daydata::day_marks(db(), "20240305"));
        QVERIFY_THROWS_EXCEPTION(ESQLiteException, daydata::load_note(db(), "20240305"));
    }
};

QTEST_GUILESS_MAIN(TestDaydata)
#include "test_daydata.moc"
