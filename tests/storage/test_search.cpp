// Finding tasks and notes by a piece of text, through the index and by the
// scan, and the index of files written before it.
#include <QTest>
#include <sqlite3.h>

#include "program_folder_fixture.h"
#include "storage/datafile.h"
#include "storage/formats.h"
#include "storage/daydata.h"
#include "storage/search.h"

using daydata::DayTable;
using daysearch::Hit;

namespace {

TSQLiteDatabase& db() { return *app_database; }

std::string first_field(const std::string& sql) { return db().query(sql).field_text(0); }

// The rows found, as "day kind text" lines, kind T for a task, N for a note.
QStringList found_rows(const std::string& text)
{
    QStringList rows;
    for (const Hit& hit : daysearch::find(db(), text).hits)
        rows << QString::fromStdString(hit.daykey + (hit.table == DayTable::Tasks ? " T " : " N ") + hit.text);
    return rows;
}

// Installed as an auto extension, it makes every new connection refuse to
// create a virtual table, as a file that cannot take the index does.
int refuse_virtual_tables(void*, int action, const char*, const char*, const char*, const char*)
{
    return action == SQLITE_CREATE_VTABLE ? SQLITE_DENY : SQLITE_OK;
}
int install_refusal(sqlite3* db, const char**, const sqlite3_api_routines*)
{
    return sqlite3_set_authorizer(db, refuse_virtual_tables, nullptr);
}
auto refusal_entry() { return reinterpret_cast<void (*)()>(install_refusal); }

void store_sample_days()
{
    daydata::replace_tasks(db(), "20240210", {{"A", "进行中", "写周报"}, {"B", "已完成", "Call Bob about the REPORT"}});
    daydata::replace_tasks(db(), "20240305",
                           {{"C", "进行中", "100% done_ok"}, {"D", "进行中", "say \"hi\" to 周报组"}});
    daydata::replace_note(db(), "20240210", "春节\n第二行：年度周报草稿");
    daydata::replace_note(db(), "20231231", "report for the year");
}

// Sixty tasks on ten days, a day's tasks far apart in ID order, every fifth
// holding 猫 and Cat, and a note.
void store_days_in_id_order_of_no_day()
{
    SqlTransaction transaction(db());
    for (int i = 0; i < 60; ++i)
        db().execute("INSERT INTO vk_schedule(sDate,lb,sState,sItem) VALUES (?,'A','进行中',?)",
                     {std::to_string(20240101 + (i * 7) % 10),
                      "第" + std::to_string(i) + "项" + (i % 5 == 0 ? "猫Cat" : "") + "周报"});
    transaction.commit();
    daydata::replace_note(db(), "20240105", "猫和周报");
}

// Installed as an auto extension, it makes every new connection fail.
int fail_opening(sqlite3*, const char**, const sqlite3_api_routines*) { return SQLITE_ERROR; }
auto failing_entry() { return reinterpret_cast<void (*)()>(fail_opening); }

}  // namespace

class TestSearch : public QObject {
    Q_OBJECT

    DataFileFixture folder_;

private slots:
    void init() { folder_.enter(); }
    void cleanup() { folder_.leave(); }

    void finds_substrings_data()
    {
        QTest::addColumn<bool>("indexed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        const QStringList weekly{"20240305 T say \"hi\" to 周报组", "20240210 T 写周报",
                                 "20240210 N 春节\n第二行：年度周报草稿"};
        const QStringList report{"20240210 T Call Bob about the REPORT", "20231231 N report for the year"};
        for (bool indexed : {true, false}) {
            const char* how = indexed ? "index: " : "scan: ";
            auto row = [&](const char* name) -> QTestData& { return QTest::addRow("%s%s", how, name) << indexed; };
            row("one Chinese character") << "报" << weekly;
            row("two Chinese characters") << "周报" << weekly;
            row("three, in a note's second line") << "年度周" << QStringList{"20240210 N 春节\n第二行：年度周报草稿"};
            row("Latin, other case") << "rEpOrT" << report;
            row("one Latin letter, other case") << "B" << QStringList{"20240210 T Call Bob about the REPORT"};
            row("blanks around") << "  周报 " << weekly;
            row("percent taken literally") << "0%" << QStringList{"20240305 T 100% done_ok"};
            row("underscore taken literally") << "e_o" << QStringList{"20240305 T 100% done_ok"};
            row("underscore alone") << "_" << QStringList{"20240305 T 100% done_ok"};
            row("double quotes") << "\"hi\"" << QStringList{"20240305 T say \"hi\" to 周报组"};
            row("no match") << "周报表" << QStringList{};
            row("empty") << "   " << QStringList{};
        }
    }
    void finds_substrings()
    {
        QFETCH(bool, indexed);
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        store_sample_days();
        if (!indexed)
            daysearch::drop_search_index(db());
        QCOMPARE(found_rows(text.toStdString()), rows);
    }

    // Every writer goes through the triggers: a changed day, a task moved
    // to another day and a deleted note are found where they are now.
    void follows_write_backs_and_moves()
    {
        store_sample_days();
        daydata::replace_tasks(db(), "20240210", {{"A", "进行中", "写月报"}});
        daydata::move_task(db(), "20240305", {{"C", "进行中", "100% done_ok"}}, "20240401",
                           {"D", "进行中", "【变更】say \"hi\" to 周报组"});
        daydata::replace_note(db(), "20240210", "");
        QCOMPARE(found_rows("周报组"), QStringList{"20240401 T 【变更】say \"hi\" to 周报组"});
        QCOMPARE(found_rows("写月报"), QStringList{"20240210 T 写月报"});
        QCOMPARE(found_rows("年度周"), QStringList{});
        QCOMPARE(first_field("INSERT INTO vk_schedule_fts(vk_schedule_fts, rank) VALUES ('integrity-check', 1) "
                             "RETURNING 'ok'"),
                 std::string("ok"));
    }

    // At most the limit, newest first, with the count of all; on both ways
    // and beyond the number of matches that the index's way sorts.
    void caps_the_list_and_counts_the_rest_data()
    {
        QTest::addColumn<bool>("indexed");
        QTest::addColumn<int>("tasks");
        QTest::newRow("index, a few hundred more") << true << 700;
        QTest::newRow("scan, a few hundred more") << false << 700;
        QTest::newRow("index, very many") << true << 6000;
        QTest::newRow("index, exactly the limit") << true << 499;
    }
    void caps_the_list_and_counts_the_rest()
    {
        QFETCH(bool, indexed);
        QFETCH(int, tasks);
        {
            SqlTransaction transaction(db());
            for (int i = 0; i < tasks; ++i)
                db().execute("INSERT INTO vk_schedule(sDate,lb,sState,sItem) VALUES (?,'A','进行中',?)",
                             {std::to_string(20000101 + (i * 7919) % 9000), "第" + std::to_string(i) + "份周报"});
            transaction.commit();
        }
        daydata::replace_note(db(), "19991231", "周报");
        if (!indexed)
            daysearch::drop_search_index(db());
        const daysearch::Found found = daysearch::find(db(), "份周报");
        QCOMPARE(found.total, tasks);
        QCOMPARE(found.hits.size(), std::size_t(std::min(tasks, daysearch::max_hits)));
        for (std::size_t i = 1; i < found.hits.size(); ++i)
            QVERIFY(found.hits[i - 1].daykey >= found.hits[i].daykey);
        QCOMPARE(found.hits.front().daykey,
                 first_field("SELECT max(sDate) FROM vk_schedule WHERE sItem LIKE '%份周报%'"));
        QCOMPARE(daysearch::find(db(), "周报").total, tasks + 1);
    }

    // A large table is read in parts on threads of their own, and listed by
    // walking the days or by sorting: each way finds the same rows in the
    // same order, a day's tasks in list order across the parts' borders.
    void every_way_of_reading_finds_the_same_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("one character on a few rows") << "猫";
        QTest::newRow("one character on every row") << "报";
        QTest::newRow("Latin, other case") << "cAt";
        QTest::newRow("three characters") << "第1项";
        QTest::newRow("nowhere") << "狗";
    }
    void every_way_of_reading_finds_the_same()
    {
        QFETCH(QString, text);
        store_days_in_id_order_of_no_day();
        constexpr int limit = 7;
        const auto found = [&](bool indexed, int parts, std::int64_t rows_to_walk) {
            if (!indexed)
                daysearch::drop_search_index(db());
            return daysearch::find(db(), text.toStdString(), limit, {parts, 1, rows_to_walk});
        };
        const daysearch::Found one_walking = found(true, 1, 1000000);
        const std::int64_t tasks = std::stoll(
            db().query("SELECT count(*) FROM vk_schedule WHERE sItem LIKE ?", {"%" + text.toStdString() + "%"})
                .field_text(0));
        QCOMPARE(one_walking.total, tasks + (text == "猫" || text == "报"));
        for (std::size_t i = 1; i < one_walking.hits.size(); ++i)
            QVERIFY(one_walking.hits[i - 1].daykey >= one_walking.hits[i].daykey);
        for (bool indexed : {true, false})
            for (int parts : {1, 3, 4})
                for (std::int64_t rows_to_walk : {0, 1000000}) {
                    const daysearch::Found other = found(indexed, parts, rows_to_walk);
                    QCOMPARE(other.total, one_walking.total);
                    QCOMPARE(other.hits, one_walking.hits);
                }
    }

    // A part whose own connection cannot be opened is read on the program's.
    void a_part_without_a_connection_is_read_anyway()
    {
        store_days_in_id_order_of_no_day();
        sqlite3_auto_extension(failing_entry());
        const daysearch::Found found = daysearch::find(db(), "报", 7, {3, 1, 0});
        sqlite3_cancel_auto_extension(failing_entry());
        QCOMPARE(found.total, 61);
        QCOMPARE(found.hits.size(), std::size_t{7});
    }

    // A file that lost the index gets it at the next start, and keeps its
    // format version; one that cannot take it is still used, by the scan.
    void old_file_gets_the_index()
    {
        store_sample_days();
        daysearch::drop_search_index(db());
        app_database.reset();
        std::vector<std::pair<std::int64_t, std::int64_t>> steps;
        open_data_file([&](std::int64_t done, std::int64_t total) { steps.emplace_back(done, total); });
        QVERIFY(daysearch::has_search_index(db()));
        QCOMPARE(first_field("SELECT Code || '|' || Name || '|' || count(*) FROM vk_config"),
                 std::to_string(dataformat::current_version) + "|" + std::to_string(dataformat::current_version) +
                     "|1");
        QVERIFY(!steps.empty());
        QCOMPARE(steps.back(), std::make_pair(std::int64_t{6}, std::int64_t{6}));
        QCOMPARE(found_rows("年度周"), QStringList{"20240210 N 春节\n第二行：年度周报草稿"});
    }

    void old_file_that_cannot_take_the_index_works_without_it()
    {
        store_sample_days();
        daysearch::drop_search_index(db());
        app_database.reset();
        sqlite3_auto_extension(refusal_entry());
        open_data_file();
        sqlite3_cancel_auto_extension(refusal_entry());
        QVERIFY(!daysearch::has_search_index(db()));
        QCOMPARE(found_rows("年度周"), QStringList{"20240210 N 春节\n第二行：年度周报草稿"});
        QCOMPARE(first_field("SELECT Code FROM vk_config"), std::to_string(dataformat::current_version));
    }
};

QTEST_GUILESS_MAIN(TestSearch)
#include "test_search.moc"
