// The choice of the layout: a portable copy keeps everything beside itself,
// an installed one (or one in a folder it may not write) keeps the user's
// data in the XDG folders.
#include <QTest>
#include <QTemporaryDir>
#include <filesystem>

#include "storage/paths.h"

namespace fs = std::filesystem;

using paths::Facts;
using paths::InstallDirs;
using paths::Places;

// These declarations let std::string and std::optional<std::string> serve as QTest data columns
// that QFETCH can read back.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(std::optional<std::string>)

namespace {

// Gives the portable rows an empty prefix of the same column type that the installed rows fill
// with "/usr/".
std::optional<std::string> no_prefix() { return std::nullopt; }

}  // namespace

class TestPaths : public QObject {
    Q_OBJECT

private slots:
    // The rows expect a prefix only from a folder that ends in bin/ or libexec/velkin/ with its
    // trailing separator. "/opt/mybin/" has bin only inside a name, "/usr/bin/velkin/" is one
    // level too deep, and "/usr/libexec/other/" is another program's helpers, so none of these
    // gives a prefix.
    void prefix_of_data()
    {
        QTest::addColumn<std::string>("folder");
        QTest::addColumn<std::string>("prefix");  // empty: none
        QTest::newRow("bin") << std::string("/usr/bin/") << std::string("/usr/");
        QTest::newRow("helpers") << std::string("/usr/libexec/velkin/") << std::string("/usr/");
        QTest::newRow("local prefix") << std::string("/home/a/.local/bin/") << std::string("/home/a/.local/");
        QTest::newRow("build folder") << std::string("/src/build/bin/") << std::string("/src/build/");
        QTest::newRow("root bin") << std::string("/bin/") << std::string("/");
        QTest::newRow("a bin in a name") << std::string("/opt/mybin/") << std::string();
        QTest::newRow("libexec alone") << std::string("/usr/libexec/") << std::string();
        QTest::newRow("another helper folder") << std::string("/usr/libexec/other/") << std::string();
        QTest::newRow("bin inside") << std::string("/usr/bin/velkin/") << std::string();
        QTest::newRow("no trailing separator") << std::string("/usr/bin") << std::string();
    }
    void prefix_of()
    {
        QFETCH(std::string, folder);
        QFETCH(std::string, prefix);
        // value_or("") turns a missing prefix into the empty string the table uses for none, with
        // default InstallDirs and '/' as the separator.
        QCOMPARE(paths::prefix_of(folder, InstallDirs{}, '/').value_or(""), prefix);
    }

    // The rows expect an absolute value to win and gain a trailing separator. An unset, empty or
    // relative value falls back to home plus ".local/share". With no home and no usable value, the
    // base is empty.
    void xdg_base_data()
    {
        QTest::addColumn<QByteArray>("value");  // "-": unset
        QTest::addColumn<std::string>("home");
        QTest::addColumn<std::string>("base");
        QTest::newRow("unset") << QByteArray("-") << std::string("/home/a") << std::string("/home/a/.local/share/");
        QTest::newRow("empty") << QByteArray("") << std::string("/home/a") << std::string("/home/a/.local/share/");
        QTest::newRow("absolute") << QByteArray("/data") << std::string("/home/a") << std::string("/data/");
        QTest::newRow("absolute, with separator")
            << QByteArray("/data/") << std::string("/home/a") << std::string("/data/");
        QTest::newRow("relative is ignored")
            << QByteArray("data") << std::string("/home/a") << std::string("/home/a/.local/share/");
        QTest::newRow("no home") << QByteArray("-") << std::string() << std::string();
        QTest::newRow("no home, absolute") << QByteArray("/data") << std::string() << std::string("/data/");
    }
    void xdg_base()
    {
        QFETCH(QByteArray, value);
        QFETCH(std::string, home);
        QFETCH(std::string, base);
        // The "-" marker becomes a null pointer for an unset variable, while an empty QByteArray
        // still passes a non-null pointer to "", so the unset and empty rows test different
        // inputs.
        const char* v = value == "-" ? nullptr : value.constData();
        QCOMPARE(paths::xdg_base(v, home, ".local/share", '/'), base);
    }

    // A portable folder keeps all four places in itself; only when it cannot be written do data
    // and settings move under home. An installed prefix takes helpers from libexec/velkin/ and
    // docs from share/doc/velkin/ under it.
    void places_for_data()
    {
        QTest::addColumn<std::string>("folder");
        QTest::addColumn<std::optional<std::string>>("prefix");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QByteArray>("xdg_data");  // "-": unset
        QTest::addColumn<std::string>("data");
        QTest::addColumn<std::string>("settings");
        QTest::addColumn<std::string>("helpers");
        QTest::addColumn<std::string>("docs");

        const std::string p = "/opt/velkin/";
        QTest::newRow("portable") << p << no_prefix() << true << QByteArray("-") << p << p << p << p;
        // A portable copy ignores an XDG data value of "/x": every place stays beside the program.
        QTest::newRow("portable, XDG set") << p << no_prefix() << true << QByteArray("/x") << p << p << p << p;
        QTest::newRow("portable, read-only")
            << p << no_prefix() << false << QByteArray("-") << std::string("/home/a/.local/share/velkin/")
            << std::string("/home/a/.config/velkin/") << p << p;
        QTest::newRow("installed") << std::string("/usr/bin/") << std::optional<std::string>("/usr/") << false
                                   << QByteArray("-") << std::string("/home/a/.local/share/velkin/")
                                   << std::string("/home/a/.config/velkin/") << std::string("/usr/libexec/velkin/")
                                   << std::string("/usr/share/doc/velkin/");
        // root may write /usr/bin, and still gets the installed layout.
        QTest::newRow("installed, writable")
            << std::string("/usr/bin/") << std::optional<std::string>("/usr/") << true << QByteArray("/x")
            << std::string("/x/velkin/") << std::string("/home/a/.config/velkin/")
            << std::string("/usr/libexec/velkin/") << std::string("/usr/share/doc/velkin/");
        // The helper runs from libexec but has the same "/usr/" prefix, so program stays its own
        // folder while main_program becomes "/usr/bin/".
        QTest::newRow("the helper, installed")
            << std::string("/usr/libexec/velkin/") << std::optional<std::string>("/usr/") << false << QByteArray("-")
            << std::string("/home/a/.local/share/velkin/") << std::string("/home/a/.config/velkin/")
            << std::string("/usr/libexec/velkin/") << std::string("/usr/share/doc/velkin/");
    }
    void places_for()
    {
        QFETCH(std::string, folder);
        QFETCH(std::optional<std::string>, prefix);
        QFETCH(bool, writable);
        QFETCH(QByteArray, xdg_data);
        // Home is fixed at "/home/a" so the expected user folders are known. The prefix is given
        // as a fact here, not derived from the folder.
        Facts facts;
        facts.installed_prefix = prefix;
        facts.folder_writable = writable;
        facts.home = "/home/a";
        facts.xdg_data_home = xdg_data == "-" ? nullptr : xdg_data.constData();
        const Places places = paths::places_for(folder, facts, InstallDirs{}, '/');
        QCOMPARE(places.installed, prefix.has_value());
        QCOMPARE(places.program, folder);
        QTEST(places.data, "data");
        QTEST(places.settings, "settings");
        QTEST(places.helpers, "helpers");
        QTEST(places.docs, "docs");
        // An installed copy's main program is its prefix plus "bin/", so "/usr/" gives
        // "/usr/bin/". A portable copy is its own main program.
        QCOMPARE(places.main_program, prefix ? *prefix + "bin/" : folder);
    }

    // With no home and no XDG value, an installed copy leaves data and settings empty rather than
    // guessing a place.
    void no_home_leaves_the_user_folders_unknown()
    {
        Facts facts;
        facts.installed_prefix = "/usr/";
        const Places places = paths::places_for("/usr/bin/", facts, InstallDirs{}, '/');
        QVERIFY(places.data.empty());
        QVERIFY(places.settings.empty());
    }

    void set_program_folder_is_portable_everywhere()
    {
        // Even a folder that looks installed: tests name their folder.
        set_program_folder("/usr/bin");
        // The folder is given without a separator and every place reads "/usr/bin/", so one is
        // added. A named folder counts as portable even where it looks installed.
        QVERIFY(!is_installed_copy());
        for (const std::string* folder :
             {&data_folder(), &settings_folder(), &helper_folder(), &doc_folder(), &main_program_folder()})
            QCOMPARE(*folder, std::string("/usr/bin/"));
    }

    // The build's own folder is a portable copy: the tests and a developer's
    // build keep the data beside the program.
    void the_build_folder_is_portable()
    {
        // initvar detects the test binary's own folder, which is expected to count as portable.
        initvar();
        QVERIFY(!is_installed_copy());
        QCOMPARE(data_folder(), program_folder());
        QCOMPARE(settings_folder(), program_folder());
    }
};

// The slots run without a GUI application; the moc include supplies the Q_OBJECT code for a class
// defined in this .cpp.
QTEST_GUILESS_MAIN(TestPaths)
#include "test_paths.moc"
