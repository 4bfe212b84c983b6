// The rules of a fetched arrangement (each check failing once), the choice
// between the user's file and a fetched one, and the evening's notice on
// arrangements made for each case.

#include "calendar/holidayrules.h"

#include <QtTest/QtTest>

#include <cstdio>

using holidays::Arrangement;
using holidays::EveNotice;

// Lets an Arrangement travel by value through the QTest data columns, as the refusal, newer-file
// and evening-notice rows do.
Q_DECLARE_METATYPE(holidays::Arrangement)

namespace {

// Reads the three numbers with sscanf; any field it fails to read stays 0 and goes to make_date as
// it is.
DateCn::Date parse(const char* iso)  // yyyy-mm-dd
{
    int y = 0, m = 0, d = 0;
    std::sscanf(iso, "%d-%d-%d", &y, &m, &d);
    return DateCn::make_date(y, m, d);
}

// "+2027-10-01" a day off, "-2027-09-26" a working day, of holiday `name`.
Arrangement arrangement(int year, std::initializer_list<const char*> days, const char* name = "国庆节", int papers = 1)
{
    // The days and papers lists start empty and are filled below.
    Arrangement a{year, {}, {}};
    for (const char* day : days)
        a.days.push_back({parse(day + 1), name, day[0] == '+'});
    // Each paper is a distinct text ending in its index, so papers = 2 gives two different
    // entries; the newer-file rows turn on this count.
    for (int i = 0; i < papers; ++i)
        a.papers.push_back("https://www.gov.cn/" + std::to_string(i));
    return a;
}

// Joins count copies of a UTF-8 text, so repeated("节", 20) is 20 characters but 60 bytes; the
// name-length rows rely on characters, not bytes.
std::string repeated(const char* character, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += character;
    return text;
}

// 元旦 on a Friday, and 国庆节 from a Friday to a Thursday between two
// working weekend days.
Arrangement make_ten_days()
{
    // Seven days off from 2027-10-01 to 10-07, with working days on Sunday 09-26 and Saturday
    // 10-09, so no weekend joins the block.
    Arrangement a = arrangement(2027, {"+2027-10-01", "+2027-10-02", "+2027-10-03", "+2027-10-04", "+2027-10-05",
                                       "+2027-10-06", "+2027-10-07", "-2027-09-26", "-2027-10-09"});
    // Appended after the National Day days, so the list is not in date order; ten_days holds ten
    // dated entries in all.
    a.days.push_back({parse("2027-01-01"), "元旦", true});
    return a;
}
// Built once at namespace scope, so the rows and refusal() share one object, and its address can
// be passed as the arrangement in use.
const Arrangement ten_days = make_ten_days();

}  // namespace

// Table-driven tests: each _data slot adds named columns and rows, and its partner slot fetches
// them by name and checks one holidays function.
class TestHolidayRules : public QObject {
    Q_OBJECT
private slots:
    void refusal_data()
    {
        QTest::addColumn<Arrangement>("fetched");
        QTest::addColumn<bool>("before");  // ten_days is the arrangement in use
        QTest::addColumn<QString>("refused");  // the reason's start; "" when taken
        // ten_days against itself as the one in use: nothing is dropped, so it is taken.
        QTest::newRow("sound") << ten_days << true << "";
        // A day in the December before the year is accepted, while the November row below is
        // refused; with before false no arrangement in use is compared.
        QTest::newRow("the December before") << arrangement(2027, {"+2026-12-31"}) << false << "";
        QTest::newRow("another year named")
            << arrangement(2026, {"+2026-10-01"}) << false << "文件的年份是 2026，应是 2027";
        QTest::newRow("the November before")
            << arrangement(2027, {"+2026-11-30"}) << false << "日期 2026-11-30 不属于 2027 年的安排";
        QTest::newRow("no name") << arrangement(2027, {"+2027-01-01"}, "") << false << "2027-01-01 没有节日名称";
        // Twenty characters is the longest name taken; at 21 the reason quotes the first 20
        // followed by an ellipsis.
        QTest::newRow("20 characters") << arrangement(2027, {"+2027-01-01"}, repeated("节", 20).c_str()) << false << "";
        QTest::newRow("21 characters") << arrangement(2027, {"+2027-01-01"}, repeated("节", 21).c_str()) << false
                                       << QString::fromStdString("节日名称“" + repeated("节", 20) + "…”超过 20 个字");
        // Five of ten days kept is half: taken; four is less.
        QTest::newRow("half kept") << arrangement(2027, {"+2027-10-01", "+2027-10-02", "+2027-10-03", "+2027-10-04",
                                                         "+2027-10-05"})
                                   << true << "";
        // 2027-12-01 is not in ten_days, so four of its ten entries are kept and 10 - 4 = 6 are
        // missing, over half; the row above keeps five, exactly half, and is taken.
        QTest::newRow("more than half dropped")
            << arrangement(2027, {"+2027-10-01", "+2027-10-02", "+2027-10-03", "+2027-10-04", "+2027-12-01"}) << true
            << "原有的 10 天中少了 6 天，超过一半";
    }
    void refusal()
    {
        QFETCH(Arrangement, fetched);
        QFETCH(bool, before);
        QFETCH(QString, refused);
        // The year is 2027 in every row; the arrangement in use is passed only when the row asks
        // for it, else nullptr.
        const auto reason = holidays::refusal(fetched, 2027, before ? &ten_days : nullptr);
        // An empty expected text means no reason may come back; otherwise the reason must start
        // with the expected text, and the failure message shows what came back.
        if (refused.isEmpty())
            QVERIFY2(!reason, reason ? reason->c_str() : "");
        else
            QVERIFY2(reason && QString::fromStdString(*reason).startsWith(refused), reason ? reason->c_str() : "none");
    }

    void the_newer_of_two_files_data()
    {
        QTest::addColumn<Arrangement>("by_hand");
        QTest::addColumn<Arrangement>("fetched");
        QTest::addColumn<bool>("fetched_newer");
        const Arrangement one = arrangement(2027, {"+2027-10-01"});
        const Arrangement two = arrangement(2027, {"+2027-10-01", "+2027-10-02"});
        // Papers are compared first: two papers beat one even with fewer days, as the next row
        // shows.
        QTest::newRow("more papers") << two << arrangement(2027, {"+2027-10-01"}, "国庆节", 2) << true;
        QTest::newRow("fewer papers, more days") << arrangement(2027, {"+2027-10-01"}, "国庆节", 2) << two << false;
        // With as many papers, more days makes the fetched file newer, and a full tie keeps the
        // user's file.
        QTest::newRow("as many papers, more days") << one << two << true;
        QTest::newRow("a tie keeps the user's") << two << two << false;
    }
    void the_newer_of_two_files()
    {
        QFETCH(Arrangement, by_hand);
        QFETCH(Arrangement, fetched);
        QFETCH(bool, fetched_newer);
        QCOMPARE(holidays::fetched_is_newer(by_hand, fetched), fetched_newer);
    }

    // 2027-09-24 is a Friday; the fetched notice of ten_days is in use.
    void the_evening_notice_data()
    {
        QTest::addColumn<Arrangement>("year");
        QTest::addColumn<QString>("evening");
        QTest::addColumn<QString>("said");  // "" for nothing
        // 2027-09-25 is a Saturday; its next day, Sunday 09-26, is a working day of ten_days.
        QTest::newRow("before a working Sunday") << ten_days << "2027-09-25"
                                                 << "明天（星期日）调休上班：国庆节";
        // The block from Friday 10-01 to Thursday 10-07 is seven days; Saturday 10-09 works, so no
        // weekend joins it.
        QTest::newRow("before the block") << ten_days << "2027-09-30"
                                          << "明天起放假 7 天：国庆节";
        // The next day is off but lies inside the block already begun, so no notice is given.
        QTest::newRow("inside the block") << ten_days << "2027-10-02"
                                          << "";
        QTest::newRow("after the block, before a working Saturday") << ten_days << "2027-10-08"
                                                                    << "明天（星期六）调休上班：国庆节";
        // The next day is an ordinary Saturday, not a listed day, so no notice.
        QTest::newRow("an ordinary Friday") << ten_days << "2027-09-24"
                                            << "";
        // 2027-06-14 is a Monday, so from Friday 06-11 the Saturday and Sunday before it join for
        // three days.
        QTest::newRow("a weekend the holiday joins") << arrangement(2027, {"+2027-06-14"}, "端午节") << "2027-06-11"
                                                     << "明天起放假 3 天：端午节";
        // Wednesday 09-29 to Friday 10-01 plus the weekend after make five days, and the two names
        // are joined in date order.
        Arrangement two = arrangement(2027, {"+2027-09-29", "+2027-09-30"}, "中秋节");
        two.days.push_back({parse("2027-10-01"), "国庆节", true});
        QTest::newRow("two holidays in one block") << two << "2027-09-28"
                                                   << "明天起放假 5 天：中秋节、国庆节";
        // 2027-01-01 is a Friday and the weekend joins it for three days; the evening itself lies
        // in 2026.
        QTest::newRow("the year's first day, the evening before") << ten_days << "2026-12-31"
                                                                  << "明天起放假 3 天：元旦";
    }
    void the_evening_notice()
    {
        QFETCH(Arrangement, year);
        QFETCH(QString, evening);
        QFETCH(QString, said);
        // An empty arrangement for the year before is added so that an evening such as 2026-12-31
        // falls in a covered year.
        const holidays::HolidayCalendar calendar({Arrangement{year.year - 1, {}, {}}, year});
        const auto notice = holidays::eve_notice(calendar, parse(evening.toLatin1().constData()));
        // No notice becomes a null QString, which QCOMPARE treats as equal to the rows' empty
        // text.
        QCOMPARE(notice ? QString::fromStdString(holidays::notice_text(*notice)) : QString(), said);
    }
};

// Runs the slots without a QApplication.
QTEST_APPLESS_MAIN(TestHolidayRules)
#include "test_holidayrules.moc"
