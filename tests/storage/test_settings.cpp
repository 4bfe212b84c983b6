// The settings file: defaults, what a Windows profile reader takes from
// the file, and what writing it keeps.
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "program_folder_fixture.h"
#include "storage/settings.h"

namespace fs = std::filesystem;

namespace {

// The temporary stream is destroyed at the end of the statement, which closes and flushes it, so
// the bytes are on disk before the next line runs; binary mode keeps CR and LF exactly as given.
void put_file(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Reads the whole file in binary mode; a missing file yields an empty string, because a stream
// that failed to open gives no characters.
std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True only when every field holds the value a fresh Settings has, so a read that fell back wholly
// to defaults can be told from one that took any value from the file.
bool is_default(const Settings& s)
{
    return s.pos_top == -1 && s.pos_left == -1 && s.form_blend == 255 && s.desktoplink == "1" && s.autorun == "1" &&
           s.note_fontname == "微软雅黑" && s.note_fontcolor == "16711680" && s.note_fontsize == 9 &&
           s.taskhint_use == "1" && s.taskhint_time == 2 && s.backup_keep == 7 && s.holiday_marks == "1" &&
           s.desktop_notify == "1" && s.holiday_update == "1" &&
           s.holiday_url == "https://cdn.jsdelivr.net/gh/NateScarlet/holiday-cn@master/{year}.json" &&
           s.holiday_checked.empty() && s.holiday_notice == "1" && s.holiday_notice_shown.empty() && s.week_start == 0;
}

}  // namespace

class TestSettings : public QObject {
    Q_OBJECT

    ProgramFolderFixture folder_;

private slots:
    // Resetting app_settings keeps values read or changed by one test from reaching the next,
    // since save_local_vki writes from this shared object.
    void init()
    {
        folder_.enter();
        app_settings = Settings{};
    }
    void cleanup() { folder_.leave(); }

    void program_folder_is_the_executables()
    {
        // initvar must run first so that program_folder() names the folder holding this test
        // executable; set_program_folder then shows that a trailing slash is added when missing.
        initvar();
        QCOMPARE(program_folder().back(), '/');
        QVERIFY(fs::is_regular_file(program_folder() + "test_settings"));
        set_program_folder("/some/where");
        QCOMPARE(program_folder(), std::string("/some/where/"));
    }

    void defaults_when_nothing_to_read()
    {
        // With no settings file, app_settings stays at its defaults; a folder at the settings path
        // reads the same as no file.
        initapp_fromlocalset();  // no file
        QVERIFY(is_default(app_settings));
        fs::create_directory(settings_file_path());
        QVERIFY(is_default(read_settings(settings_file_path())));
        put_file(folder_.file("only"), "[option]\r\ntaskhint_use=0\r\n");
        // A file that sets only taskhint_use changes that field alone: putting it back to "1"
        // makes the whole struct equal the defaults again.
        Settings s = read_settings(folder_.file("only"));
        QCOMPARE(s.taskhint_use, std::string("0"));
        s.taskhint_use = "1";
        QVERIFY(is_default(s));
    }

    // Each row gives file text, the form_blend expected after reading and the note_fontcolor text
    // expected; 255 and 16711680 are the defaults, so these rows show a value that was not taken.
    void values_as_read_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("form_blend");
        QTest::addColumn<QString>("fontcolor");
        const QString head = "[option]\r\nnote_fontcolor=7\r\nform_blend=";
        QTest::newRow("decimal") << head + "100" << 100 << "7";
        QTest::newRow("negative") << head + "-5" << -5 << "7";
        QTest::newRow("0x") << head + "0x1F" << 31 << "7";
        QTest::newRow("dollar") << head + "$1f" << 31 << "7";
        // With the $ prefix, eight hex digits are taken as 32 bits and wrap to a negative int, so
        // $FFFFFFFF reads as -1.
        QTest::newRow("eight hex digits wrap") << head + "$FFFFFFFF" << -1 << "7";
        QTest::newRow("blanks around") << head + "  42\t " << 42 << "7";
        // Rejected values leave form_blend at 255: trailing letters, nothing at all, a bare
        // prefix, hex digits without a prefix, a fraction, 2147483648 (one past the int maximum)
        // and nine hex digits; the empty value is given the row name "empty".
        for (const char* bad : {"abc", "12abc", "", "0x", "$", "1F", "2.5", "2147483648", "0x100000000"})
            QTest::newRow(bad[0] ? bad : "empty") << head + bad << 255 << "7";
        QTest::newRow("text trimmed, quotes dropped") << "[option]\r\n  note_fontcolor = \"255\" " << 255 << "255";
        QTest::newRow("text not a number") << "[option]\nnote_fontcolor=red" << 255 << "red";
        QTest::newRow("commented out") << "[option]\n;note_fontcolor=1" << 255 << "16711680";
        // When a key repeats, the first line wins, so "1" is read and "2" is not.
        QTest::newRow("first key counts") << "[option]\nnote_fontcolor=1\nnote_fontcolor=2" << 255 << "1";
        QTest::newRow("upper section, mixed key") << "[OPTION]\r\nForm_Blend=100" << 100 << "16711680";
        QTest::newRow("blanks in brackets, LF") << "[ Option ]\nFORM_BLEND = 100\n" << 100 << "16711680";
        QTest::newRow("CR only") << "[option]\rform_blend=100\rnote_fontcolor=3\r" << 100 << "3";
        // A key in a section other than [option] is not read, even when it comes first in the
        // file.
        QTest::newRow("foreign section first")
            << "[other]\nform_blend=7\n[option]\nform_blend=100" << 100 << "16711680";
    }
    void values_as_read()
    {
        QFETCH(QString, file);
        QFETCH(int, form_blend);
        QFETCH(QString, fontcolor);
        put_file(settings_file_path(), file.toStdString());
        const Settings s = read_settings(settings_file_path());
        QCOMPARE(s.form_blend, form_blend);
        QCOMPARE(QString::fromStdString(s.note_fontcolor), fontcolor);

        // Writing changes the line found, so the file never holds the key twice.
        write_settings(settings_file_path(), s, 0, 0);
        const QString written = QString::fromStdString(file_bytes(settings_file_path()));
        // The foreign section keeps its own form_blend line, so that row expects two matches in
        // the rewritten file and every other row expects one.
        QCOMPARE(written.count("form_blend=", Qt::CaseInsensitive), file.contains("[other]") ? 2 : 1);
        QCOMPARE(read_settings(settings_file_path()).form_blend, form_blend);
    }

    void font_name_is_gbk_on_disk()
    {
        // save_local_vki writes app_settings, still at its defaults here; the font name must
        // appear on disk as the exact bytes shown, with a CRLF ending, rather than as the UTF-8
        // held in memory.
        save_local_vki(0, 0);
        QVERIFY(file_bytes(settings_file_path()).find("note_fontname=\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA\r\n") !=
                std::string::npos);
        // Reading converts those bytes back, so the name round-trips to the same text.
        QCOMPARE(read_settings(settings_file_path()).note_fontname, std::string("微软雅黑"));
    }

    void write_keeps_everything_else()
    {
        // The file mixes a leading comment, another section with non-UTF-8 bytes, blank lines, a
        // mixed-case section name, an unknown key and a final section with a bare LF and no final
        // line ending.
        put_file(settings_file_path(),
                 "; by hand\r\n[kestrel]\r\ncaption=\xC4\xFA\xBA\xC3\r\nodd=\xFF\xFE bytes\r\n\r\n"
                 "[Option]\r\n; keep me\r\nform_blend=200\r\nextra_key=x\r\n\r\n[tail]\nk=v");
        app_settings = read_settings(settings_file_path());
        app_settings.taskhint_time = 24;
        // The first argument becomes pos_left and the second pos_top, as the expected text shows:
        // 33 and 44.
        save_local_vki(33, 44);
        // Everything already in the file stays byte for byte, except that line endings become
        // CRLF, as the [tail] section shows. Keys not yet present are added after the last key of
        // [Option], ahead of its blank line, and taskhint_time carries the changed value 24.
        QCOMPARE(
            file_bytes(settings_file_path()),
            std::string("; by hand\r\n[kestrel]\r\ncaption=\xC4\xFA\xBA\xC3\r\nodd=\xFF\xFE bytes\r\n\r\n"
                        "[Option]\r\n; keep me\r\nform_blend=200\r\nextra_key=x\r\npos_top=44\r\npos_left=33\r\n"
                        "desktoplink=1\r\nautorun=1\r\nnote_fontname=\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA\r\n"
                        "note_fontcolor=16711680\r\nnote_fontsize=9\r\ntaskhint_use=1\r\ntaskhint_time="
                        "24\r\nbackup_keep=7\r\nholiday_marks=1\r\ndesktop_notify=1\r\n"
                        "holiday_update=1\r\nholiday_url=https://cdn.jsdelivr.net/gh/NateScarlet/holiday-cn@master/"
                        "{year}.json\r\nholiday_checked=\r\nholiday_notice=1\r\nholiday_notice_shown=\r\n"
                        "week_start=0\r\n"
                        "\r\n[tail]\r\nk=v\r\n"));
        // No leftover file with a ".new" suffix may remain beside the settings file after a
        // successful write.
        QVERIFY(!fs::exists(settings_file_path() + ".new"));
    }

    // What must outlast a crash is written at once, the rest of the file as
    // it was; the shutdown writes the same values again.
    void keys_written_at_once()
    {
        put_file(settings_file_path(), "[option]\r\nform_blend=90\r\nholiday_checked=2026-11-04 08:00:00\r\n"
                                       "[other]\r\nk=v\r\n");
        // Only the named keys are touched: holiday_checked is replaced in place, and
        // holiday_notice_shown, which is absent, is inserted after the last key of [option] and
        // before [other].
        write_setting_values(settings_file_path(),
                             {{"holiday_checked", "2026-11-05 09:00:05"}, {"holiday_notice_shown", "2026-11-05"}});
        QCOMPARE(file_bytes(settings_file_path()),
                 std::string("[option]\r\nform_blend=90\r\nholiday_checked=2026-11-05 09:00:05\r\n"
                             "holiday_notice_shown=2026-11-05\r\n[other]\r\nk=v\r\n"));
        const Settings s = read_settings(settings_file_path());
        QCOMPARE(s.holiday_checked, std::string("2026-11-05 09:00:05"));
        QCOMPARE(s.form_blend, 90);
        fs::remove(settings_file_path());
        // A folder at the settings path makes the immediate write throw rather than fail silently.
        fs::create_directory(settings_file_path());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, write_setting_values(settings_file_path(), {{"week_start", "1"}}));
    }

    void file_with_a_utf8_mark_is_read_and_written_back_in_gbk()
    {
        // The file opens with a UTF-8 byte order mark, and its section, font name, comment and a
        // value in another section all hold UTF-8 text.
        put_file(settings_file_path(), "\xEF\xBB\xBF[option]\r\nform_blend=120\r\nnote_fontname=宋体\r\n"
                                       "; 备注\r\n\r\n[other]\r\nk=值\r\n");
        app_settings = read_settings(settings_file_path());
        QCOMPARE(app_settings.form_blend, 120);
        QCOMPARE(app_settings.note_fontname, std::string("宋体"));
        // The rewrite drops the mark and recodes every line, including the comment and the [other]
        // section. The missing keys go after the last key line, so the comment that followed
        // note_fontname now comes after week_start.
        save_local_vki(5, 6);
        // One section "option", no mark, every line in GBK.
        QCOMPARE(file_bytes(settings_file_path()),
                 std::string("[option]\r\nform_blend=120\r\nnote_fontname=\xCB\xCE\xCC\xE5\r\npos_top=6\r\n"
                             "pos_left=5\r\ndesktoplink=1\r\nautorun=1\r\nnote_fontcolor=16711680\r\n"
                             "note_fontsize=9\r\ntaskhint_use=1\r\ntaskhint_time=2\r\nbackup_keep=7\r\nholiday_marks="
                             "1\r\ndesktop_notify=1\r\nholiday_update=1\r\nholiday_url=https://cdn.jsdelivr.net/gh/"
                             "NateScarlet/holiday-cn@master/{year}.json\r\nholiday_checked=\r\nholiday_notice=1\r\n"
                             "holiday_notice_shown=\r\nweek_start=0\r\n; \xB1\xB8\xD7\xA2\r\n\r\n"
                             "[other]\r\nk=\xD6\xB5\r\n"));
        QCOMPARE(read_settings(settings_file_path()).note_fontname, std::string("宋体"));
    }

    void read_only_file_is_left_as_it_is()
    {
        const std::string pinned = "[option]\r\npos_top=10\r\npos_left=20\r\nform_blend=90\r\n";
        put_file(settings_file_path(), pinned);
        // Only read permission remains, for owner, group and others alike.
        fs::permissions(settings_file_path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        app_settings = read_settings(settings_file_path());
        try {
            save_local_vki(300, 400);
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            // The error names the settings path, and the checks below show that neither the file's
            // bytes nor its permissions change and that no ".new" file is left behind.
            QCOMPARE(std::string(e.what()), "Unable to write to " + settings_file_path());
        }
        QCOMPARE(file_bytes(settings_file_path()), pinned);
        QCOMPARE(fs::status(settings_file_path()).permissions() & fs::perms::all,
                 fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        QVERIFY(!fs::exists(settings_file_path() + ".new"));

        // Made writable again, it is written as before.
        fs::permissions(settings_file_path(), fs::perms::owner_write, fs::perm_options::add);
        save_local_vki(300, 400);
        QCOMPARE(read_settings(settings_file_path()).pos_left, 300);
    }

    void unwritable_file_data()
    {
        QTest::addColumn<bool>("folder_is_file");
        QTest::newRow("settings path is a folder") << false;
        QTest::newRow("program folder is a file") << true;
    }
    void unwritable_file()
    {
        // Both fail for every user, root included.
        QFETCH(bool, folder_is_file);
        if (folder_is_file) {
            put_file(folder_.file("plain"), "x");
            // With a plain file as the program folder, settings_file_path() lies beneath a file
            // and cannot be created; the expected message is built after this call, so it names
            // that path.
            set_program_folder(folder_.file("plain"));
        } else {
            fs::create_directory(settings_file_path());
        }
        try {
            save_local_vki(1, 2);
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            QCOMPARE(std::string(e.what()), "Unable to write to " + settings_file_path());
        }
        QVERIFY(!fs::exists(settings_file_path() + ".new"));
    }
};

// Runs the tests without creating a Qt application object; none of these tests needs one.
QTEST_APPLESS_MAIN(TestSettings)
#include "test_settings.moc"
