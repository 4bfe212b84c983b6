// Anniversaries that come back every year: the kind in the window and in
// the data file, and the reminders ahead of each occurrence and on the day,
// remembered across restarts.  Offscreen, in a fresh program folder.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "anniversaries/datehint.h"
#include "anniversaries/reminders.h"
#include "controls.h"
#include "program_folder_fixture.h"
#include "storage/datafile.h"
#include "storage/daydata.h"
#include "uikit/messagebox.h"
#include "uikit/modal.h"

using daydata::Anniversary;

namespace {

const std::string on = "开启";

std::vector<Anniversary> stored() { return daydata::load_anniversaries(*app_database); }

// The texts of the anniversary reminder windows on screen, oldest first.
QStringList reminder_texts()
{
    QStringList texts;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frm_datehintmess") && w->isVisible())
            texts << child<QLabel>(w, "RzLabel1")->text();
    return texts;
}

void close_reminder_windows()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frm_datehintmess"))
            delete w;
}

// A start of the program on `day`: a check by a new set of reminders, so
// that only the data file remembers; the texts it shows.
QStringList start_on(QDate day)
{
    close_reminder_windows();
    anniversaries::Reminders reminders([day] { return day; }, nullptr);
    reminders.check();
    return reminder_texts();
}

}  // namespace

// Each test runs in a fresh program folder with the data file opened by init, and every message
// box is answered Ok with its text kept in messages_, so a test can check that none appeared or
// count how many refusals it got.
class TestYearly : public QObject {
    Q_OBJECT

    ProgramFolderFixture folder_;
    // Texts of every message box asked for during the current test; init empties it so no test
    // sees another's messages.
    QStringList messages_;

    // Opens the list window on `today` and hands it to `act`.
    void open_list(QDate today, const std::function<void(QDialog&)>& act)
    {
        // Set by the hook, so the QVERIFY below fails if show_datehint returns without ever
        // running its dialog modally.
        bool opened = false;
        // Instead of running a real modal loop, the hook runs act on the dialog and returns
        // whatever result act left, so the test drives the window step by step.
        uikit::set_modal_hook([&](QDialog& d) {
            opened = true;
            act(d);
            return d.result();
        });
        anniversaries::show_datehint(nullptr, today);
        // The hook is cleared again so no later dialog lands in a lambda whose captures are gone.
        uikit::set_modal_hook({});
        QVERIFY(opened);
    }

private slots:
    void init()
    {
        // The folder is entered before the data file is opened, so the file is created inside the
        // fresh folder.
        folder_.enter();
        open_data_file();
        messages_.clear();
        uikit::set_message_box_hook([this](const uikit::MessageBoxRequest& r) {
            messages_ << r.text;
            return QMessageBox::Ok;
        });
    }
    void cleanup()
    {
        uikit::set_message_box_hook({});
        close_reminder_windows();
        // The database is released before the folder is left, the reverse of init.
        app_database.reset();
        folder_.leave();
    }

    void the_kind_is_chosen_and_stored();
    void an_unknown_kind_is_once_and_kept();
    void lunar_dates_outside_the_tables_are_refused_data();
    void lunar_dates_outside_the_tables_are_refused();
    void reminders_across_restarts_data();
    void reminders_across_restarts();
    void a_file_without_the_reminders_table_gets_it();
};

void TestYearly::the_kind_is_chosen_and_stored()
{
    // Picking kind index 2 shows Label7 with the lunar date of the picked day, and index 1 hides
    // it. The two rows are stored as the index digits "2" and "1", in the order they were added.
    open_list(QDate(2026, 1, 1), [&](QDialog& w) {
        auto* repeat = child<QComboBox>(&w, "RzComboBox2");
        auto* lunar = child<QLabel>(&w, "Label7");
        QCOMPARE(child<QLabel>(&w, "Label6")->buddy(), repeat);
        QCOMPARE(repeat->count(), 3);
        QCOMPARE(repeat->currentText(), QStringLiteral("不重复"));
        QVERIFY(!lunar->isVisibleTo(&w));
        child<QDateEdit>(&w, "RzDateTimePicker1")->setDate(QDate(1990, 9, 3));
        repeat->setCurrentIndex(2);
        QVERIFY(lunar->isVisibleTo(&w));
        QCOMPARE(lunar->text(), QStringLiteral("农历 庚午年七月十五"));
        child<QPlainTextEdit>(&w, "RzMemo1")->setPlainText(QStringLiteral("妈妈生日"));
        child<QPushButton>(&w, "Button3")->click();
        // The kind is switched after the first 增加, so the second row is yearly while the first
        // stays lunar.
        repeat->setCurrentIndex(1);
        QVERIFY(!lunar->isVisibleTo(&w));
        child<QPlainTextEdit>(&w, "RzMemo1")->setPlainText(QStringLiteral("结婚纪念日"));
        child<QPushButton>(&w, "Button3")->click();
        auto* grid = child<QTableWidget>(&w, "RzStringGrid1");
        QCOMPARE(grid->item(0, 4)->text(), QStringLiteral("每年（农历）"));
        QCOMPARE(grid->item(1, 4)->text(), QStringLiteral("每年（公历）"));
        grid->setCurrentCell(1, 1);
        QCOMPARE(repeat->currentIndex(), 1);
        grid->setCurrentCell(0, 1);  // the row's kind goes back into the editor
        QCOMPARE(repeat->currentIndex(), 2);
        child<QPushButton>(&w, "Button1")->click();
    });
    const std::vector<Anniversary> rows = stored();
    QCOMPARE(rows.size(), std::size_t(2));
    QCOMPARE(rows[0].kind, std::string("2"));
    QCOMPARE(rows[1].kind, std::string("1"));
    QVERIFY(messages_.isEmpty());
}

// Listed as 不重复, written back unchanged, announced as once.
void TestYearly::an_unknown_kind_is_once_and_kept()
{
    // The kind "7" is no index of the combo box. The second row is a once-only date already past
    // in 2026, so only the first row can ever announce anything.
    daydata::replace_anniversaries(*app_database,
                                   {{"2026-03-10", "03", on, "未知", "7"}, {"2025-03-10", "03", on, "旧的", "0"}});
    open_list(QDate(2026, 1, 1), [&](QDialog& w) {
        QCOMPARE(child<QTableWidget>(&w, "RzStringGrid1")->item(0, 4)->text(), QStringLiteral("不重复"));
        QCOMPARE(child<QComboBox>(&w, "RzComboBox2")->currentIndex(), 0);
        child<QPushButton>(&w, "bt_edit")->click();  // changed as 不重复: still its own kind
        child<QPushButton>(&w, "Button1")->click();
    });
    QCOMPARE(stored().at(0).kind, std::string("7"));
    // On 2026-03-07 with "03" days ahead, the notice says 3 days, and only the 未知 row is shown.
    QCOMPARE(start_on(QDate(2026, 3, 7)), QStringList{"今天距离【未知】还有3天！"});
    QVERIFY(start_on(QDate(2026, 3, 10)).isEmpty());  // no announcement on the day
    QVERIFY(start_on(QDate(2027, 3, 7)).isEmpty());  // nor a year later
    // This start comes after the 03-07 one and lies inside the three-day window, so nothing shown
    // here means the earlier notice was remembered in the data file.
    QVERIFY(start_on(QDate(2026, 3, 8)).isEmpty());  // once: no made-up notice
}

// Lunar dates are accepted from 1901-01-01 through 2050-12-31, and the days just outside are
// refused. Yearly and once dates far outside that span are not limited.
void TestYearly::lunar_dates_outside_the_tables_are_refused_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("refused");
    QTest::newRow("lunar, 1900") << QDate(1900, 12, 31) << 2 << true;
    QTest::newRow("lunar, 2051") << QDate(2051, 1, 1) << 2 << true;
    QTest::newRow("lunar, first day") << QDate(1901, 1, 1) << 2 << false;
    QTest::newRow("lunar, last day") << QDate(2050, 12, 31) << 2 << false;
    QTest::newRow("yearly, 1800") << QDate(1800, 1, 1) << 1 << false;
    QTest::newRow("once, 2100") << QDate(2100, 1, 1) << 0 << false;
}

// Refused with a message that says why, on 增加 and on 修改 alike; the list
// keeps what it had.
void TestYearly::lunar_dates_outside_the_tables_are_refused()
{
    QFETCH(QDate, date);
    QFETCH(int, kind);
    QFETCH(bool, refused);
    // One existing row 甲 gives 修改 something to change.
    daydata::replace_anniversaries(*app_database, {{"2026-03-10", "03", on, "甲", "0"}});
    open_list(QDate(2026, 1, 1), [&](QDialog& w) {
        auto* grid = child<QTableWidget>(&w, "RzStringGrid1");
        child<QDateEdit>(&w, "RzDateTimePicker1")->setDate(date);
        child<QComboBox>(&w, "RzComboBox2")->setCurrentIndex(kind);
        if (kind == 2)
            QCOMPARE(child<QLabel>(&w, "Label7")->text().startsWith(QStringLiteral("农历 ")), !refused);
        child<QPlainTextEdit>(&w, "RzMemo1")->setPlainText(QStringLiteral("乙"));
        child<QPushButton>(&w, "Button3")->click();
        child<QPlainTextEdit>(&w, "RzMemo1")->setPlainText(QStringLiteral("乙"));  // 增加 empties it
        child<QPushButton>(&w, "bt_edit")->click();
        // A refused 增加 leaves one row, and an accepted one makes two.
        QCOMPARE(grid->rowCount(), refused ? 1 : 2);
        // Row 0 stays 甲 only when 修改 was refused too.
        QCOMPARE(grid->item(0, 5)->text(), refused ? QStringLiteral("甲") : QStringLiteral("乙"));
    });
    // A refusal yields one message for 增加 and one for 修改.
    QCOMPARE(messages_.size(), refused ? 2 : 0);
    if (refused)
        QCOMPARE(messages_.first(),
                 QStringLiteral("该日期没有农历日期：每年（农历）的纪念日，日期须在1901年至2050年之间！"));
}

// Each row stores one anniversary and then starts the program on each of the dates in starts in
// turn; shown[i] is what the i-th start shows, and an empty string means no window.
void TestYearly::reminders_across_restarts_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("days");
    // Starts of the program, each "yyyy-mm-dd" with what it shows.
    QTest::addColumn<QStringList>("starts");
    QTest::addColumn<QStringList>("shown");
    const QString birthday_line = QStringLiteral("2026-08-27，农历 丙午年七月十五，第36周年");
    // 1990-09-03 falls on lunar 七月十五, which in 2026 is 08-27, the 36th year after 1990. With "03"
    // days, 08-23 is too early, 08-24 gives the notice, and the repeat start on 08-24 and the
    // start on 08-25 show nothing. The day itself shows once, and neither the repeat start nor
    // 08-28 shows anything.
    QTest::newRow("lunar birthday: notice, restart, day, restart")
        << "1990-09-03"
        << "2"
        << "03"
        << QStringList{"2026-08-23", "2026-08-24", "2026-08-24", "2026-08-25", "2026-08-27", "2026-08-27", "2026-08-28"}
        << QStringList{
               "", "今天距离【生日】还有3天！\n" + birthday_line, "", "", "今天是【生日】！\n" + birthday_line, "", ""};
    // The first start falls on 08-26, inside the window, so the notice gives the 1 day left.
    QTest::newRow("missed notice made up with the days left")
        << "1990-09-03"
        << "2"
        << "03" << QStringList{"2026-08-26", "2026-08-26", "2026-08-27"}
        << QStringList{"今天距离【生日】还有1天！\n" + birthday_line, "", "今天是【生日】！\n" + birthday_line};
    // In 2027 the lunar date falls on 08-16, so 08-13 is three days before it, and this is the
    // 37th year.
    QTest::newRow("the next year again, lunar")
        << "1990-09-03"
        << "2"
        << "03" << QStringList{"2026-08-24", "2027-08-13"}
        << QStringList{"今天距离【生日】还有3天！\n" + birthday_line,
                       "今天距离【生日】还有3天！\n2027-08-16，农历 丁未年七月十五，第37周年"};
    // The occurrence in 2025 is moved to 02-28, so 02-27 is one day before it.
    QTest::newRow("29 February in a common year")
        << "2024-02-29"
        << "1"
        << "01" << QStringList{"2025-02-27", "2025-02-28"}
        << QStringList{"今天距离【生日】还有1天！\n2025-02-28，第1周年", "今天是【生日】！\n2025-02-28，第1周年"};
    // The occurrence in the anniversary's own year has count 0, and its line carries no 第N周年 part.
    QTest::newRow("the first year has no count")
        << "2026-05-01"
        << "1"
        << "10" << QStringList{"2026-04-21", "2026-05-01"}
        << QStringList{"今天距离【生日】还有10天！\n2026-05-01", "今天是【生日】！\n2026-05-01"};
    // 2026-12-28 plus 5 days is 2027-01-02, which is 2027 minus 2000, the 27th year.
    QTest::newRow("yearly over new year")
        << "2000-01-02"
        << "1"
        << "05" << QStringList{"2026-12-28", "2027-01-02"}
        << QStringList{"今天距离【生日】还有5天！\n2027-01-02，第27周年", "今天是【生日】！\n2027-01-02，第27周年"};
    QTest::newRow("switched off: nothing") << "1990-09-03"
                                           << "2"
                                           << "03" << QStringList{"2026-08-24", "2026-08-27"} << QStringList{"", ""};
}

void TestYearly::reminders_across_restarts()
{
    QFETCH(QString, date);
    QFETCH(QString, kind);
    QFETCH(QString, days);
    QFETCH(QStringList, starts);
    QFETCH(QStringList, shown);
    // The switch comes from the data tag prefix, not from a column, so renaming that row would
    // switch the reminder back on.
    const bool off = QByteArray(QTest::currentDataTag()).startsWith("switched off");
    daydata::replace_anniversaries(
        *app_database, {{date.toStdString(), days.toStdString(), off ? "关闭" : on, "生日", kind.toStdString()}});
    // All starts share one data file, so each start sees what the earlier ones recorded.
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const QStringList texts = start_on(QDate::fromString(starts[i], Qt::ISODate));
        // Joining with '|' makes a start that shows nothing compare equal to "" and keeps two
        // windows apart from one.
        QCOMPARE(texts.join(QLatin1Char('|')), shown[i]);
    }
    QVERIFY(messages_.isEmpty());
}

void TestYearly::a_file_without_the_reminders_table_gets_it()
{
    daydata::replace_anniversaries(*app_database, {{"1990-09-03", "03", on, "生日", "2"}});
    // The first start with the table present shows the notice.
    QCOMPARE(start_on(QDate(2026, 8, 24)).size(), 1);
    app_database->execute("DROP TABLE vk_jnr_shown");  // as an older program's file
    QVERIFY(start_on(QDate(2026, 8, 24)).size() == 1);  // nothing remembered, nothing fails
    app_database.reset();
    // Opening the file again brings the table back.
    open_data_file();
    QVERIFY(app_database->has_table("vk_jnr_shown"));
    // With the table back, the day shows once and then is remembered.
    QCOMPARE(start_on(QDate(2026, 8, 27)).size(), 1);
    QVERIFY(start_on(QDate(2026, 8, 27)).isEmpty());
    // A file that takes no writes: the reminder shows all the same.
    app_database->execute("PRAGMA query_only = ON");
    // 2027-08-13 is three days before 2027-08-16, and the failed write to remember it raises no
    // message box.
    QCOMPARE(start_on(QDate(2027, 8, 13)).size(), 1);
    QVERIFY(messages_.isEmpty());
}

QTEST_MAIN(TestYearly)
#include "test_yearly.moc"
