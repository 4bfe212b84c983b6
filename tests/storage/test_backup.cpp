// Backups of the data file while it is in use, the copies of the day, and
// restoring: a whole copy restores everything, anything else is refused
// with the data file unchanged.
#include <QProcess>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "program_folder_fixture.h"
#include "storage/backup.h"
#include "storage/datafile.h"
#include "storage/daydata.h"
#include "storage/search.h"

namespace fs = std::filesystem;

namespace {

// Dereferences app_database, which DataFileFixture opens in init and resets in cleanup, so it may
// only be called inside a test slot.
TSQLiteDatabase& db() { return *app_database; }

// Reads the whole file as raw bytes. A path that cannot be opened gives an empty string, because
// the failed stream makes the iterator range empty.
std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every row the program keeps, as one text.
std::string all_data(TSQLiteDatabase& d)
{
    // With no ORDER BY, two results match only if rows come back in the same order. group_concat
    // over a table with no rows is NULL, and NULL || anything is NULL. So if any of the three
    // tables is empty, the whole text is NULL and compares as whatever field_text returns for
    // NULL.
    return d
        .query("SELECT (SELECT group_concat(sDate||lb||sState||sItem, '|') FROM vk_schedule) || '#' || "
               "(SELECT group_concat(sDate||sNote, '|') FROM vk_note) || '#' || "
               "(SELECT group_concat(sDate||txDays||sState||Desc, '|') FROM vk_jnr)")
        .field_text(0);
}

// Puts one row or more in each of the three tables all_data reads, so all_data gives a non-NULL
// text afterwards.
void store_a_year()
{
    daydata::replace_tasks(db(), "20240210", {{"A", "进行中", "写周报"}, {"B", "已完成", "拜年"}});
    daydata::replace_note(db(), "20240210", "春节\n第二行");
    daydata::replace_anniversaries(db(), {{"1990-05-01", "07", "开启", "结婚纪念日"}});
}

// Enough rows for a copy to take several steps.
void store_many_pages()
{
    // The recursive CTE counts i from 0 to 2000, making 2001 rows. In SQLite a precision on %c
    // repeats the character, so each Desc holds 3000 'x', about 6 MB in all. The tests that hook
    // into a copy part-way need a progress report with done below total, which they get from this
    // bulk.
    db().execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                 "INSERT INTO vk_jnr(sDate,sourcebz,txDays,sState,Desc) "
                 "SELECT '2000-01-01', '0', '07', '开启', printf('%.3000c', 'x') FROM n");
}

// Lists every entry in the backup folder, sorted so the tests can compare the result with a fixed
// list. The error_code overload makes a folder that does not exist yet give an empty list instead
// of throwing.
std::vector<std::string> backup_names()
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(datacopy::backup_folder(), ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

class TestBackup : public QObject {
    Q_OBJECT

    DataFileFixture folder_;

private slots:
    void init() { folder_.enter(); }
    void cleanup() { folder_.leave(); }

    // Backs up, empties all three tables, then restores. The live file must hold the data as
    // before, and the search index must find the task again. The safety file must hold the emptied
    // state as it stood just before the restore.
    void restore_brings_back_every_task_note_and_anniversary()
    {
        store_a_year();
        const std::string before = all_data(db());
        const std::string copy = datacopy::backup_folder() + "velkin-20240210-101010.db";
        datacopy::write_backup(db(), copy);
        daydata::replace_tasks(db(), "20240210", {});
        daydata::replace_note(db(), "20240210", "");
        daydata::replace_anniversaries(db(), {});
        const std::string emptied = all_data(db());

        const std::string safety = datacopy::backup_folder() + "velkin-20240211-101010.db";
        datacopy::restore_backup(db(), copy, safety);
        QCOMPARE(all_data(db()), before);
        QCOMPARE(daysearch::find(db(), "写周报").total, 1);
        // Opened read-only so that checking the safety copy cannot alter it.
        TSQLiteDatabase kept(safety, TSQLiteDatabase::OpenMode::ReadOnly);
        QCOMPARE(all_data(kept), emptied);
    }

    // A copy of a file without the index is restored with it.
    void restore_of_an_old_copy_builds_the_index()
    {
        store_a_year();
        daysearch::drop_search_index(db());
        const std::string copy = folder_.file("old.db");
        datacopy::write_backup(db(), copy);
        daysearch::build_search_index(db());
        datacopy::restore_backup(db(), copy, folder_.file("safety.db"));
        QVERIFY(daysearch::has_search_index(db()));
        QCOMPARE(daysearch::find(db(), "写周报").total, 1);
    }

    // Another program writes a day back while the copy is made: the copy
    // holds the day either as before or as after, never half of it.
    void copy_taken_during_a_write_back_is_consistent()
    {
        store_a_year();
        store_many_pages();
        // A second, independent connection to the same file, standing in for another program. Its
        // writes reach the file without going through db().
        TSQLiteDatabase writer(data_file_path());
        const std::vector<daydata::Task> new_day(40, daydata::Task{"C", "进行中", "新任务"});
        const std::string copy = folder_.file("copy.db");
        bool written = false;
        datacopy::write_backup(db(), copy, [&](int done, int total) {
            if (!written && done < total) {
                daydata::replace_tasks(writer, "20240210", new_day);
                written = true;
            }
        });
        QVERIFY(written);
        TSQLiteDatabase read(copy, TSQLiteDatabase::OpenMode::ReadOnly);
        QCOMPARE(read.query("PRAGMA integrity_check").field_text(0), std::string("ok"));
        QCOMPARE(daydata::load_tasks(read, "20240210"), new_day);
        QCOMPARE(all_data(read), all_data(db()));
    }

    // Each row pairs a kind of chosen file with a fragment that the error must contain. For "cut
    // short" the fragment is empty, and QString::contains("") is true, so only the path is checked
    // in that case.
    void refused_files_leave_the_data_unchanged_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("random bytes") << "random"
                                      << "file is not a database";
        QTest::newRow("another program's SQLite file") << "foreign"
                                                       << "the table vk_schedule is missing";
        QTest::newRow("a data file without a column") << "no column"
                                                      << "has no column sNote";
        QTest::newRow("a data file without its version row's table") << "no vk_config"
                                                                     << "the table vk_config is missing";
        QTest::newRow("cut short") << "truncated"
                                   << "";
        QTest::newRow("vanished") << "missing"
                                  << "文件不存在";
        QTest::newRow("a folder") << "folder"
                                  << "不是一个文件";
        QTest::newRow("the data file itself") << "itself"
                                              << "正在使用的数据文件";
    }
    void refused_files_leave_the_data_unchanged()
    {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        store_a_year();
        store_many_pages();
        // "missing" writes nothing here, so the path names no file. "itself" switches the path to
        // the live data file.
        std::string path = folder_.file("chosen.db");
        if (kind == "random") {
            // A fixed seed keeps the 20000 bytes the same on every run.
            std::mt19937 random(7);
            std::string bytes(20000, '\0');
            for (char& c : bytes)
                c = static_cast<char>(random());
            // The temporary stream is closed at the end of the statement, so the file is complete
            // before the restore reads it.
            std::ofstream(path, std::ios::binary) << bytes;
        } else if (kind == "foreign") {
            TSQLiteDatabase(path).execute("CREATE TABLE foo (x)");
        } else if (kind == "no column") {
            datacopy::write_backup(db(), path);
            TSQLiteDatabase copy(path);
            // SQLite refuses DROP COLUMN while an index, trigger or view still names the column.
            // Dropping the search index first leaves only the missing column as the reason for
            // refusal.
            daysearch::drop_search_index(copy);
            copy.execute("ALTER TABLE vk_note DROP COLUMN sNote");
        } else if (kind == "no vk_config") {
            datacopy::write_backup(db(), path);
            TSQLiteDatabase(path).execute("DROP TABLE vk_config");
        } else if (kind == "truncated") {
            datacopy::write_backup(db(), path);
            // Halving keeps the start of a real copy but loses the rest of its pages.
            fs::resize_file(path, fs::file_size(path) / 2);
        } else if (kind == "folder") {
            fs::create_directory(path);
        } else if (kind == "itself") {
            path = data_file_path();
        }
        const std::string before = all_data(db());
        // The raw bytes catch changes that all_data would not show, such as to the index or to
        // vk_config.
        const std::string bytes_before = file_bytes(data_file_path());
        const std::string safety = folder_.file("safety.db");
        try {
            // Any exception derived from std::runtime_error is accepted; the message must name the
            // chosen path and contain the row's fragment.
            datacopy::restore_backup(db(), path, safety);
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY2(message.contains(QString::fromStdString(path)), qPrintable(message));
            QVERIFY2(message.contains(why), qPrintable(message));
        }
        QCOMPARE(all_data(db()), before);
        QVERIFY(file_bytes(data_file_path()) == bytes_before);
        // No safety file left means the refusal came before the current file was copied aside.
        QVERIFY(!fs::exists(safety));
    }

    // The first start of a day makes its copy and keeps the newest seven;
    // later starts that day make none; 0 makes none at all, and neither does
    // a file that holds nothing yet.
    void copies_of_the_day_keep_the_newest()
    {
        // On a file that holds nothing yet, the call returns an empty string and creates nothing
        // in the backup folder.
        QCOMPARE(datacopy::daily_backup(db(), "20240110", "20240110-080000", 7), std::string());
        QVERIFY(backup_names().empty());
        store_a_year();
        fs::create_directories(datacopy::backup_folder());
        for (int day = 20240101; day <= 20240109; ++day)
            std::ofstream(datacopy::backup_folder() + datacopy::backup_file_name(std::to_string(day) + "-080000"))
                << "old";
        // A leftover .part file and a file of the user's own. The expected list below shows the
        // .part file gone and mine.db still there.
        std::ofstream(datacopy::backup_folder() + "velkin-20240105-070000.db.part") << "half";
        std::ofstream(datacopy::backup_folder() + "mine.db") << "the user's";

        // 9 January already has a copy, so none is made and the result is empty.
        QCOMPARE(datacopy::daily_backup(db(), "20240109", "20240109-090000", 7), std::string());
        // Trace: 9 old copies plus this one make 10. Keeping the newest 7 removes 1, 2 and 3
        // January, leaving 4–9 January and this copy.
        const std::string made = datacopy::daily_backup(db(), "20240110", "20240110-090000", 7);
        QCOMPARE(made, datacopy::backup_folder() + "velkin-20240110-090000.db");
        // A later start on the same day makes no second copy.
        QCOMPARE(datacopy::daily_backup(db(), "20240110", "20240110-120000", 7), std::string());
        const std::vector<std::string> kept{"mine.db",
                                            "velkin-20240104-080000.db",
                                            "velkin-20240105-080000.db",
                                            "velkin-20240106-080000.db",
                                            "velkin-20240107-080000.db",
                                            "velkin-20240108-080000.db",
                                            "velkin-20240109-080000.db",
                                            "velkin-20240110-090000.db"};
        QCOMPARE(backup_names(), kept);
        // A keep count of 0 neither makes a copy nor removes any.
        QCOMPARE(datacopy::daily_backup(db(), "20240111", "20240111-090000", 0), std::string());
        QCOMPARE(backup_names(), kept);
    }

    // A copy killed half-way leaves nothing under a backup's name, and the
    // next copy clears what it left.
    void copy_killed_half_way_leaves_no_backup()
    {
        store_many_pages();
        // The helper opens the file itself; closing this connection leaves its connection the only
        // one.
        app_database.reset();
        const std::string target = datacopy::backup_folder() + "velkin-20240210-101010.db";
        QProcess helper;
        // The helper's progress callback prints "half" at the first report with done below total,
        // then blocks on reading its standard input. The write channel is left open here, so it
        // stays blocked until killed.
        helper.start(QStringLiteral(BACKUP_HELPER_EXE),
                     {QString::fromStdString(data_file_path()), QString::fromStdString(target)});
        QVERIFY(helper.waitForReadyRead(20000));
        QCOMPARE(helper.readLine().trimmed(), QByteArray("half"));
        helper.kill();
        QVERIFY(helper.waitForFinished(20000));
        // Whatever the killed copy left behind must not pass is_backup_name, and the target name
        // must not exist.
        for (const std::string& name : backup_names())
            QVERIFY2(!datacopy::is_backup_name(name), name.c_str());
        QVERIFY(!fs::exists(target));

        open_data_file();
        datacopy::daily_backup(db(), "20240211", "20240211-080000", 7);
        // The next daily copy leaves only itself in the folder, so it also cleared what the killed
        // copy left.
        QCOMPARE(backup_names(), std::vector<std::string>{"velkin-20240211-080000.db"});
    }

    // A place that cannot take the copy is named, and nothing is left there
    // or changed in the data file, which goes on taking writes.
    void unwritable_place_is_named_data()
    {
        QTest::addColumn<QString>("place");
        QTest::newRow("a file where the folder should be") << "in the way";
        QTest::newRow("the data file itself") << "itself";
    }
    void unwritable_place_is_named()
    {
        QFETCH(QString, place);
        store_a_year();
        // A regular file whose path the "in the way" case then uses as a folder, so creating the
        // target inside it fails.
        std::ofstream(folder_.file("not_a_folder")) << "x";
        const bool itself = place == "itself";
        const std::string named = itself ? data_file_path() : folder_.file("not_a_folder");
        const std::string target = itself ? named : named + "/velkin-20240210-101010.db";
        const std::string bytes_before = file_bytes(data_file_path());
        try {
            datacopy::write_backup(db(), target);
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QString::fromStdString(named)), e.what());
        }
        // The target exists afterwards only when it is the data file itself.
        QCOMPARE(fs::exists(target), itself);
        QVERIFY(file_bytes(data_file_path()) == bytes_before);
        // Must go through without throwing, which shows the failed copy left the data file open
        // for writes.
        daydata::replace_note(db(), "20240210", "still written");
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
