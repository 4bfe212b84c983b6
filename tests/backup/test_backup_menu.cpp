// The copies of the data file from the main window: the copy of the day at
// the first start, "备份数据…" and "恢复数据…", which reloads what is shown.
#include <QDir>
#include <QTableWidget>
#include <QtTest>

#include "../mainwindow/windowfixture.h"
#include "backup/backupops.h"
#include "storage/backup.h"
#include "storage/daydata.h"

namespace {

QStringList copies_in(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("velkin-*.db")}, QDir::Files, QDir::Name);
}

// Every cell of the task list on show.
QStringList shown_cells(QWidget* window)
{
    auto* grid = child<QTableWidget>(window, "sg_mon_log");
    QStringList texts;
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int column = 0; column < grid->columnCount(); ++column)
            if (grid->item(row, column))
                texts << grid->item(row, column)->text();
    return texts;
}

}  // namespace

class TestBackupMenu : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { backup::set_file_choice_hook({}); }

    void first_start_of_the_day_makes_one_copy_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("copies");
        QTest::newRow("by default") << QByteArray() << 1;
        QTest::newRow("none kept") << QByteArray("[option]\r\nbackup_keep=0\r\n") << 0;
    }
    void first_start_of_the_day_makes_one_copy()
    {
        QFETCH(QByteArray, settings);
        QFETCH(int, copies);
        WindowFixture fixture;
        fixture.write_settings_file(settings);
        // The first start finds an empty file, which needs no copy; the
        // next one copies the task stored in between, once.
        for (int start = 0; start < 3; ++start) {
            auto window = fixture.open_window(QDate(2024, 2, 10));
            if (start == 0)
                daydata::replace_tasks(*app_database, "20240210", {{"A", "进行中", "写周报"}});
            window->close();
        }
        const QStringList made = copies_in(fixture.file("backup"));
        QCOMPARE(made.size(), copies);
        for (const QString& name : made)
            QVERIFY(name.startsWith("velkin-20240210-"));
        QVERIFY(fixture.messages.isEmpty());
    }

    // A copy made from the menu and restored after the day was emptied
    // brings the day and the anniversaries' marks back on screen; a foreign
    // file is refused and named.
    void backup_then_restore_from_the_menu()
    {
        WindowFixture fixture;
        {
            auto db = fixture.prepared_data_file();
            daydata::replace_tasks(*db, "20240210", {{"A", "进行中", "写周报"}, {"B", "已完成", "拜年"}});
            daydata::replace_anniversaries(*db, {{"2024-02-14", "03", "开启", "结婚纪念日", "0"}});
        }
        auto window = fixture.open_window(QDate(2024, 2, 10));
        const QString copy = fixture.file("mine.db");
        backup::set_file_choice_hook([&](bool save, const QString&) { return save ? copy : QString(); });
        child<QAction>(window.get(), "N_backup")->trigger();
        QCOMPARE(fixture.messages.size(), 1);
        QVERIFY(fixture.messages.last().contains(QDir::toNativeSeparators(copy)));

        daydata::replace_tasks(*app_database, "20240210", {});
        daydata::replace_anniversaries(*app_database, {});
        const QString foreign = fixture.file("foreign.db");
        TSQLiteDatabase(foreign.toStdString()).execute("CREATE TABLE foo (x)");
        backup::set_file_choice_hook([&](bool, const QString&) { return foreign; });
        child<QAction>(window.get(), "N_restore")->trigger();
        QCOMPARE(fixture.messages.size(), 2);
        QVERIFY(fixture.messages.last().contains(foreign));
        QVERIFY(daydata::load_tasks(*app_database, "20240210").empty());

        backup::set_file_choice_hook([&](bool, const QString&) { return copy; });
        uikit::set_message_box_hook([&](const uikit::MessageBoxRequest& r) {
            fixture.messages << r.text;
            return r.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
        child<QAction>(window.get(), "N_restore")->trigger();
        QCOMPARE(daydata::load_tasks(*app_database, "20240210").size(), std::size_t(2));
        QVERIFY(shown_cells(window.get()).contains("写周报"));
        QVERIFY(shown_cells(window.get()).contains("拜年"));
        QVERIFY(mark_shown(window.get(), "anniversary", 14));
    }
};

QTEST_MAIN(TestBackupMenu)
#include "test_backup_menu.moc"
