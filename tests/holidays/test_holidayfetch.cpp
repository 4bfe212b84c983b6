// The running main window asks a server of the test's own, on 127.0.0.1,
// for the holiday arrangements, one day after another on a clock the test
// moves: a new 2027 file changes the marks without a restart; a 304, a 404,
// a broken file and no server change nothing; three failed days are told.
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "holidays/updater.h"
#include "httpserver.h"
#include "mainwindow/holidaybadge.h"
#include "options/about.h"
#include "storage/holidayfiles.h"
#include "storage/holidayupdate.h"
#include "storage/settings.h"
#include "windowfixture.h"

namespace {

constexpr int deadline_ms = 20000;

// 2027: 春节 from Saturday 6 to Sunday 14 February, and Saturday 20 February
// worked instead.
QByteArray spring_festival_2027()
{
    QByteArray days;
    for (int d = 6; d <= 14; ++d)
        days += QStringLiteral(R"({"name": "春节", "date": "2027-02-%1", "isOffDay": true},)")
                    .arg(d, 2, 10, QLatin1Char('0'))
                    .toUtf8();
    return R"({"year": 2027, "papers": ["https://www.gov.cn/1"], "days": [)" + days +
           R"({"name": "春节", "date": "2027-02-20", "isOffDay": false}]})";
}

// The month on show as one text, a character a day: 休, 班 or ".".
QString month_marks(QWidget* w, int days)
{
    QString marks;
    for (int day = 1; day <= days; ++day) {
        auto* badge = child<HolidayBadge>(w, QStringLiteral("holiday_badges_%1").arg(cell_of(w, day)));
        marks += !badge->isVisibleTo(w)                         ? QStringLiteral(".")
                 : badge->mark() == holidays::Mark::working_day ? QStringLiteral("班")
                                                                : QStringLiteral("休");
    }
    return marks;
}

const QString february_before = QString(28, QLatin1Char('.'));
const QString february_after = QStringLiteral(".....休休休休休休休休休.....班........");

std::string file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

}  // namespace

class TestHolidayFetch : public QObject {
    Q_OBJECT

    QDateTime clock_;
    TestHttpServer server_;
    WindowFixture f_;
    std::unique_ptr<TFRM_Date> w_;

    holidays::ArrangementUpdater* updater() { return w_->findChild<holidays::ArrangementUpdater*>(); }

    // The program started on the clock's day, on February 2027.
    void start()
    {
        w_ = f_.open_window([this] { return clock_.date(); });
        QVERIFY(updater());
        for (int month = 0; month < 3; ++month)
            child<QToolButton>(w_.get(), "sb_date_right")->click();
        QCOMPARE(w_->sel_month(), 2);
    }

    // The look the timer makes; true when it asked and every answer is in.
    bool look()
    {
        QSignalSpy finished(updater(), &holidays::ArrangementUpdater::ask_finished);
        auto* timer = w_->findChild<QTimer*>(QStringLiteral("Timer_holidayupdate"));
        if (!timer || !QMetaObject::invokeMethod(timer, "timeout"))
            return false;
        return updater()->asking() && finished.wait(deadline_ms);
    }

    void next_day() { clock_ = clock_.addDays(1); }

private slots:
    void initTestCase()
    {
        clock_ = QDateTime(QDate(2026, 11, 5), QTime(9, 0));
        f_.now = [this] { return clock_; };
        f_.update_holidays = true;
        f_.write_settings_file("[option]\r\nholiday_url=" + server_.url_pattern().toLatin1() + "\r\n");
        start();
        QCOMPARE(month_marks(w_.get(), 28), february_before);
    }
    void cleanupTestCase()
    {
        w_.reset();
        app_holidays = {};
        app_settings = Settings{};
    }

    void a_new_year_is_marked_at_once()
    {
        server_.answers["/2027.json"] = {200, spring_festival_2027(), "\"v1\""};
        QSignalSpy changed(updater(), &holidays::ArrangementUpdater::arrangements_changed);
        QVERIFY(look());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(month_marks(w_.get(), 28), february_after);
        QCOMPARE(file_bytes(f_.file("holidays/2027.json")), spring_festival_2027().toStdString());
        QCOMPARE(server_.requests.size(), 2);  // this year's and the next
        options::Tfrm_about about;
        QCOMPARE(child<QLabel>(&about, "Label_holidays")->text(),
                 QStringLiteral("节假日安排：2007–2027 年，更新于 2026-11-05"));
        QVERIFY(child<QLabel>(&about, "Label_holiday_update")->isHidden());
    }

    // Once a day, by this run or the one before.
    void at_most_once_a_day()
    {
        QVERIFY(!look());
        w_.reset();
        start();
        QVERIFY(!look());
        QCOMPARE(server_.requests.size(), 2);
        QCOMPARE(month_marks(w_.get(), 28), february_after);  // from the folder, at the start
    }

    void answers_that_change_nothing_data()
    {
        QTest::addColumn<int>("status");  // 0: no server
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("unchanged: 304") << 200 << spring_festival_2027();
        QTest::newRow("not published: 404") << 404 << QByteArray();
        QTest::newRow("a broken file") << 200 << QByteArray(R"({"year": 2027, "days": [)");
        QTest::newRow("half a file") << 200
                                     << QByteArray(R"({"year": 2027, "days": [)"
                                                   R"({"name": "春节", "date": "2027-02-06", "isOffDay": true}]})");
        QTest::newRow("no server") << 0 << QByteArray();
    }
    void answers_that_change_nothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        next_day();
        server_.answers["/2027.json"] = {status, body, body == spring_festival_2027() ? "\"v1\"" : "\"v2\""};
        if (status == 0)
            server_.close();
        const qsizetype asked = server_.requests.size();
        QSignalSpy changed(updater(), &holidays::ArrangementUpdater::arrangements_changed);
        QVERIFY(look());
        QCOMPARE(changed.size(), 0);
        QCOMPARE(month_marks(w_.get(), 28), february_after);
        QCOMPARE(file_bytes(f_.file("holidays/2027.json")), spring_festival_2027().toStdString());
        if (status == 0)
            return;
        QCOMPARE(server_.requests.size(), asked + 2);
        const TestHttpServer::Request for_2027 =
            server_.requests[asked].path == "/2027.json" ? server_.requests[asked] : server_.requests[asked + 1];
        QCOMPARE(for_2027.if_none_match, QByteArray("\"v1\""));  // the taken file's
        QCOMPARE(for_2027.status, body == spring_festival_2027() ? 304 : status);
    }

    // Two failed days, a silent one, a third: the about window tells why.
    void three_failed_days_are_told()
    {
        QCOMPARE(read_holiday_update_state().failed_days, 2);
        TestHttpServer again;
        app_settings.holiday_url = again.url_pattern().toStdString();
        again.answers["/2027.json"] = {200, R"({"year": 2027, "days": [)", "\"v3\""};
        next_day();
        QVERIFY(look());
        options::Tfrm_about about;
        auto* told = child<QLabel>(&about, "Label_holiday_update");
        QVERIFY(!told->isHidden());
        QVERIFY2(told->toolTip().startsWith(QStringLiteral("节假日安排更新失败：2027.json：不是有效的 JSON")),
                 qPrintable(told->toolTip()));
        QCOMPARE(about.height(), told->geometry().bottom() + 7);
        const std::string log = file_bytes(f_.file("holidays.log"));
        QVERIFY2(log.find("2027.json 未采用：不是有效的 JSON") != std::string::npos, log.c_str());
        QVERIFY2(log.find("2027.json 已更新") != std::string::npos, log.c_str());

        // An answer larger than any year's file is refused unread.
        again.answers["/2027.json"] = {200, QByteArray(2 << 20, ' '), "\"v4\""};
        next_day();
        QVERIFY(look());
        QCOMPARE(read_holiday_update_state().failure, std::string("2027.json：文件大于 1024 KB"));
        QCOMPARE(month_marks(w_.get(), 28), february_after);
    }

    void switched_off_asks_nothing()
    {
        app_settings.holiday_update = "0";
        next_day();
        QVERIFY(!look());
        app_settings.holiday_update = "1";
    }
};

QTEST_MAIN(TestHolidayFetch)
#include "test_holidayfetch.moc"
