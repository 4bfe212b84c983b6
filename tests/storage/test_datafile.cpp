// The data file: creation on the first start, opening unchanged later, and
// the failures on the way.
#include <QProcess>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sqlite3.h>

#include "storage/datafile.h"
#include "program_folder_fixture.h"

namespace fs = std::filesystem;

namespace {

// Returns the first column of the first row. It requires a successful open_data_file, since it
// dereferences app_database.
std::string first_field(const std::string& sql) { return app_database->query(sql).field_text(0); }

// Installed as an auto extension, it makes every new connection refuse to
// create the table vk_jnr, so that a creation fails half-way.
int refuse_vk_jnr(void*, int action, const char* table, const char*, const char*, const char*)
{
    return action == SQLITE_CREATE_TABLE && table && std::string(table) == "vk_jnr" ? SQLITE_DENY : SQLITE_OK;
}
// Entry point for sqlite3_auto_extension. SQLite runs it on each connection opened while it is
// registered, so the connection that open_data_file opens gets the authorizer.
int install_refusal(sqlite3* db, const char**, const sqlite3_api_routines*)
{
    return sqlite3_set_authorizer(db, refuse_vk_jnr, nullptr);
}
// sqlite3_auto_extension takes a void(*)(void), hence the cast. Registration and cancellation pass
// this same pointer, so cancelling removes the same entry.
auto refusal_entry() { return reinterpret_cast<void (*)()>(install_refusal); }

std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// The temporary stream is closed at the end of the statement; empty bytes leave a zero-length
// file.
void put_file(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The bytes of a real data file holding `tasks` tasks, built beside `path`.
std::string real_data_file(const std::string& path, int tasks)
{
    // Built under a side name so that nothing appears at path itself; the side file is removed
    // once its bytes are read.
    const std::string made = path + ".made";
    create_data_file(made);
    {
        TSQLiteDatabase db(made);
        // One transaction, so all the inserts commit together instead of once per row.
        SqlTransaction transaction(db);
        for (int i = 0; i < tasks; ++i)
            db.execute("INSERT INTO vk_schedule(sDate,lb,sState,sItem) VALUES (?,'A','进行中',?)",
                       {std::to_string(20240101 + i % 28), std::string(60, 'x')});
        transaction.commit();
    }
    std::string bytes = file_bytes(made);
    fs::remove(made);
    return bytes;
}

// The message open_data_file raises, empty when it raises none.
QString open_error()
{
    // Only ESQLiteException is caught; any other exception leaves the function and fails the test.
    try {
        open_data_file();
    } catch (const ESQLiteException& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

}  // namespace

class TestDatafile : public QObject {
    Q_OBJECT

    ProgramFolderFixture folder_;

private slots:
    void init() { folder_.enter(); }
    void cleanup()
    {
        // ProgramFolderFixture::leave removes the folder but does not touch app_database, so the
        // connection is closed first.
        app_database.reset();
        folder_.leave();
    }

    void first_start_creates_schema()
    {
        open_data_file();
        QCOMPARE(data_file_path(), folder_.file("velkin.db"));
        // Names matching vk_%fts% are left out and checked instead through has_search_index. The
        // ESCAPE makes the underscore literal rather than a wildcard. The sqlite_autoindex names
        // are the indexes SQLite makes for UNIQUE or PRIMARY KEY constraints.
        QCOMPARE(
            first_field("SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master "
                        "WHERE name NOT LIKE 'vk\\_%fts%' ESCAPE '\\' ORDER BY name)"),
            std::string("note_date schedule_alarm schedule_date schedule_exception schedule_repeating schedule_series "
                        "schedule_timed schedule_uid sqlite_autoindex_vk_jnr_shown_1 sqlite_autoindex_vk_sync_calendar_1 "
                        "sqlite_autoindex_vk_sync_item_1 sync_item_key vk_config vk_jnr vk_jnr_shown vk_note vk_schedule "
                        "vk_sync_calendar vk_sync_item"));
        QVERIFY(daysearch::has_search_index(*app_database));
        // Code and Name must both read 5, but Code must be stored as an integer and Name as text.
        QCOMPARE(
            first_field(
                "SELECT group_concat(ID||'|'||Code||typeof(Code)||'|'||Name||typeof(Name)||'|'||Desc) FROM vk_config"),
            std::string("1|5integer|5text|数据库版本"));
        // The new file is built under a .creating name, and nothing of that name may remain.
        QVERIFY(!fs::exists(data_file_path() + ".creating"));
    }

    void second_start_changes_nothing()
    {
        open_data_file();
        app_database->execute("INSERT INTO vk_schedule(sDate,sItem) VALUES ('20240305','写报告')");
        app_database->execute("CREATE TABLE user_extra (x)");
        // Opening over an existing file must keep its data, keep a table it does not know, and
        // leave a single version row.
        open_data_file();
        QCOMPARE(first_field("SELECT count(*) FROM vk_config"), std::string("1"));
        QCOMPARE(first_field("SELECT sItem FROM vk_schedule"), std::string("写报告"));
        QVERIFY(app_database->has_table("user_extra"));
    }

    void day_key_as_bare_number_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<int>("rows");
        QTest::newRow("day with three tasks") << "20240305" << 3;
        QTest::newRow("neighbour day") << "20240306" << 1;
        QTest::newRow("empty day") << "20240307" << 0;
    }
    void day_key_as_bare_number()
    {
        QFETCH(QString, day);
        QFETCH(int, rows);
        open_data_file();
        // sDate has text affinity, so the bare number in the query is compared as text. "20240305"
        // therefore matches three rows, "20240306" one, and "20240307" none, while "2024030" and
        // "020240305" match neither. Each sItem copies its sDate, so checking sItem checks which
        // dates matched.
        for (const char* d : {"20240305", "20240305", "20240306", "20240305", "2024030", "020240305"})
            app_database->execute("INSERT INTO vk_schedule(sDate,sItem) VALUES (?,?)",
                                  {std::string(d), std::string(d)});
        TSQLiteTable t = app_database->query("SELECT * FROM vk_schedule where sDate=" + day.toStdString());
        QCOMPARE(t.row_count(), rows);
        for (; !t.at_end(); t.next())
            QCOMPARE(QString::fromStdString(t.field_text(t.column_index("sItem"))), day);
    }

    void day_key_lookups_use_the_indexes()
    {
        open_data_file();
        for (const char* table : {"vk_schedule", "vk_note"}) {
            TSQLiteTable plan =
                app_database->query(std::string("EXPLAIN QUERY PLAN SELECT * FROM ") + table + " where sDate=20240305");
            const QString detail = QString::fromStdString(plan.field_text(plan.column_index("detail")));
            QVERIFY2(detail.contains(table[3] == 's' ? "USING INDEX schedule_date" : "USING INDEX note_date"),
                     qPrintable(detail));
        }
    }

    void notice_days_keep_leading_zero()
    {
        open_data_file();
        // Stored as text, the leading zero of "07" survives. The expected "07,30" relies on
        // group_concat's default comma and on insertion order.
        for (const char* days : {"07", "30"})
            app_database->execute(
                "INSERT INTO vk_jnr(sDate,sourcebz,txDays,sState,Desc) VALUES ('2024-03-05','0',?,'开启','生日')",
                {std::string(days)});
        QCOMPARE(first_field("SELECT group_concat(txDays) FROM vk_jnr"), std::string("07,30"));
    }

    void leftover_temporary_file_removed_data()
    {
        QTest::addColumn<bool>("data_file_present");
        QTest::newRow("no data file yet") << false;
        QTest::newRow("data file present") << true;
    }
    void leftover_temporary_file_removed()
    {
        QFETCH(bool, data_file_present);
        if (data_file_present)
            open_data_file();
        app_database.reset();
        const std::string temp = data_file_path() + ".creating";
        // A half-built temporary file and its journal, as a creation interrupted earlier would
        // leave; both must be gone after the open, with or without a data file.
        std::ofstream(temp) << "half a database";
        std::ofstream(temp + "-journal") << "stale journal";
        open_data_file();
        QVERIFY(!fs::exists(temp));
        QVERIFY(!fs::exists(temp + "-journal"));
        QCOMPARE(first_field("SELECT count(*) FROM vk_config"), std::string("1"));
    }

    void creation_failing_half_way_leaves_no_data_file()
    {
        sqlite3_auto_extension(refusal_entry());
        QString message;
        try {
            open_data_file();
        } catch (const ESQLiteException& e) {
            message = QString::fromUtf8(e.what());
        }
        sqlite3_cancel_auto_extension(refusal_entry());
        QVERIFY2(message.startsWith("Error executing SQL.\rError [23]: Authorization denied."), qPrintable(message));
        QVERIFY(!app_database);
        // A failed creation leaves neither the final file nor the temporary one.
        QVERIFY(!fs::exists(data_file_path()));
        QVERIFY(!fs::exists(data_file_path() + ".creating"));

        open_data_file();  // the next start builds a complete file
        QVERIFY(app_database->has_table("vk_jnr"));
    }

    void unusable_file_is_named_and_left_unchanged_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("random bytes") << "random"
                                      << "file is not a database";
        QTest::newRow("foreign SQLite file") << "foreign"
                                             << "not a Velkin data file: the table vk_schedule is missing";
        QTest::newRow("a table without its columns") << "columns"
                                                     << "not a Velkin data file: the table vk_note has no column sNote";
        QTest::newRow("truncated copy of a real file") << "truncated"
                                                       << "database disk image is malformed";
    }
    void unusable_file_is_named_and_left_unchanged()
    {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        const std::string path = data_file_path();
        if (kind == "random") {
            // A fixed seed gives the same 64 KiB of noise on every run.
            std::mt19937 random(14);
            std::string bytes(64 * 1024, '\0');
            for (char& c : bytes)
                c = static_cast<char>(random());
            put_file(path, bytes);
        } else if (kind == "foreign") {
            TSQLiteDatabase(path).execute("CREATE TABLE photos (name TEXT, taken TEXT)");
        } else if (kind == "columns") {
            create_data_file(path);
            TSQLiteDatabase db(path);
            db.execute("DROP TABLE vk_note");
            db.execute("CREATE TABLE vk_note (ID INTEGER PRIMARY KEY, sDate VARCHAR (8), body TEXT)");
        } else {
            // The first half of a real 3000-task file.
            const std::string real = real_data_file(path, 3000);
            put_file(path, real.substr(0, real.size() / 2));
        }
        const std::string before = file_bytes(path);
        // The modification time also catches a rewrite that leaves the bytes the same.
        const auto written = fs::last_write_time(path);

        QCOMPARE(open_error(), QString::fromStdString("Failed to open database \"" + path + "\" : ") + why);
        QVERIFY(!app_database);
        QVERIFY(file_bytes(path) == before);
        QVERIFY(fs::last_write_time(path) == written);
        // Nothing beside it either: no journal, no file under construction.
        int entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(program_folder()))
            ++entries;
        QCOMPARE(entries, 1);
    }

    void zero_length_file_becomes_a_new_data_file()
    {
        // A zero-length file opens without error and becomes a complete data file, as if none had
        // been there.
        put_file(data_file_path(), "");
        QCOMPARE(open_error(), QString());
        QCOMPARE(first_field("SELECT count(*) FROM vk_config"), std::string("1"));
        QVERIFY(app_database->has_table("vk_jnr"));
        QVERIFY(!fs::exists(data_file_path() + ".creating"));
    }

    void file_locked_by_another_program_is_waited_for_then_named()
    {
        open_data_file();
        app_database.reset();
        QProcess holder;
        // The test waits up to 20 s for the helper to print "locked"; only then is the open
        // expected to fail.
        holder.start(QStringLiteral(LOCK_HELPER_EXE), {QString::fromStdString(data_file_path())});
        QVERIFY(holder.waitForReadyRead(20000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));
        const std::string before = file_bytes(data_file_path());

        QCOMPARE(open_error(),
                 QString::fromStdString("Failed to open database \"" + data_file_path() + "\" : database is locked"));
        QVERIFY(!app_database);
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(20000));
        QVERIFY(file_bytes(data_file_path()) == before);

        QCOMPARE(open_error(), QString());  // once free, it opens
    }

    void folder_that_cannot_hold_files()
    {
        // A program folder beneath a regular file fails for every user, root too.
        std::ofstream(folder_.file("not_a_folder")) << "x";
        // The data file's path now runs through a regular file, so no file can be created there.
        set_program_folder(folder_.file("not_a_folder"));
        try {
            open_data_file();
            QFAIL("no error");
        } catch (const ESQLiteException& e) {
            const QString msg = QString::fromUtf8(e.what());
            // The message names velkin.db, not the name it is built under.
            QCOMPARE(msg, QString::fromStdString("Failed to open database \"" + data_file_path() +
                                                 "\" : unable to open database file"));
        }
        QVERIFY(!app_database);
    }
};

QTEST_APPLESS_MAIN(TestDatafile)
#include "test_datafile.moc"
