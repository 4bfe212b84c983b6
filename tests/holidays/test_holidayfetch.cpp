// The running main window asks a server of the test's own, on 127.0.0.1,
// for the holiday arrangements, one day after another on a clock the test
// moves: a new 2027 file changes the marks without a restart; a 304, a 404,
// a broken or half file and no server change nothing; three failed days
// are told.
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

// 春节 2027: Saturday 6 to Sunday 14 February off, Saturday 20 worked.
QByteArray spring_festival_2027()
{
    QByteArray days;
    for (int d = 6; d <= 14; ++d)
        days += QStringLiteral(R"({"name": "春节", "date": "2027-02-%1", "isOffDay": true},)")
                    .arg(d, 2, 10, QLatin1Char('0'))
                    .toUtf8();
    return R"({"year": 2027, "papers": ["p"], "days": [)" + days +
           R"({"name": "春节", "date": "2027-02-20", "isOffDay": false}]})";
}
const QString february_after = QStringLiteral(".....休休休休休休休休休.....班........");

// The month on show, a character a day: 休, 班 or ".".
QString month_marks(QWidget* w)
{
    QString marks;
    for (int day = 1; day <= 28; ++day) {
        auto* badge = child<HolidayBadge>(w, QStringLiteral("holiday_badges_%1").arg(cell_of(w, day)));
        marks += !badge->isVisibleTo(w)                         ? QStringLiteral(".")
                 : badge->mark() == holidays::Mark::working_day ? QStringLiteral("班")
                                                                : QStringLiteral("休");
    }
    return marks;
}

}  // namespace

class TestHolidayFetch : public QObject {
    Q_OBJECT

    QDateTime clock_{QDate(2026, 11, 5), QTime(9, 0)};
    TestHttpServer server_;
    WindowFixture f_;
    std::unique_ptr<TFRM_Date> w_;

    holidays::ArrangementUpdater* updater() { return w_->findChild<holidays::ArrangementUpdater*>(); }
    QByteArray file_2027() const
    {
        QFile file(f_.file("holidays/2027.json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The program started on the clock's day, showing February 2027.
    void start()
    {
        w_ = f_.open_window([this] { return clock_.date(); });
        for (int month = 0; month < 3; ++month)
            child<QToolButton>(w_.get(), "sb_date_right")->click();
    }

    // The timer's look on the next day; true when it asked and every answer
    // is in.
    bool look(int days_later = 1)
    {
        clock_ = clock_.addDays(days_later);
        QSignalSpy finished(updater(), &holidays::ArrangementUpdater::ask_finished);
        QMetaObject::invokeMethod(w_->findChild<QTimer*>(QStringLiteral("Timer_holidayupdate")), "timeout");
        return updater()->asking() && finished.wait(20000);
    }

private slots:
    void initTestCase()
    {
        f_.now = [this] { return clock_; };
        f_.update_holidays = true;
        f_.write_settings_file("[option]\r\nholiday_url=" + server_.url_pattern().toLatin1() + "\r\n");
        start();
        QCOMPARE(month_marks(w_.get()), QString(28, QLatin1Char('.')));
    }
    void cleanupTestCase()
    {
        w_.reset();
        app_holidays = {};
        app_settings = Settings{};
    }

    // Marked at once; then no second ask that day, by this run or the next.
    void a_new_year_is_marked_at_once()
    {
        server_.answers["/2027.json"] = {200, spring_festival_2027(), "\"v1\""};
        QVERIFY(look(0));
        QCOMPARE(month_marks(w_.get()), february_after);
        QCOMPARE(file_2027(), spring_festival_2027());
        options::Tfrm_about about;
        QCOMPARE(child<QLabel>(&about, "Label_holidays")->text(),
                 QStringLiteral("节假日安排：2007–2027 年，更新于 2026-11-05"));
        QVERIFY(!look(0));
        w_.reset();
        start();
        QVERIFY(!look(0));
        QCOMPARE(server_.requests.size(), 2);  // 2026 and 2027, once
    }

    void answers_that_change_nothing_data()
    {
        QTest::addColumn<int>("status");  // 0: no server
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("answered");
        QTest::newRow("unchanged") << 200 << spring_festival_2027() << 304;
        QTest::newRow("not published") << 404 << QByteArray() << 404;
        QTest::newRow("broken") << 200 << QByteArray(R"({"year": 2027, "days": [)") << 200;
        QTest::newRow("half") << 200
                              << QByteArray(R"({"year": 2027, "days": [)"
                                            R"({"name": "春节", "date": "2027-02-06", "isOffDay": true}]})")
                              << 200;
        QTest::newRow("no server") << 0 << QByteArray() << 0;
    }
    void answers_that_change_nothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, answered);
        server_.answers["/2027.json"] = {status, body, body == spring_festival_2027() ? "\"v1\"" : "\"v2\""};
        if (status == 0)
            server_.close();
        QSignalSpy changed(updater(), &holidays::ArrangementUpdater::arrangements_changed);
        QVERIFY(look());
        QCOMPARE(changed.size(), 0);
        QCOMPARE(month_marks(w_.get()), february_after);
        QCOMPARE(file_2027(), spring_festival_2027());
        const auto last = std::find_if(server_.requests.rbegin(), server_.requests.rend(),
                                       [](const auto& r) { return r.path == "/2027.json"; });
        QCOMPARE(last->if_none_match, QByteArray("\"v1\""));  // the taken file's, every day
        QCOMPARE(status ? last->status : 0, answered);
    }

    // Two failed days, a silent one, a third: the about window tells why,
    // and the log names every file.  An answer too large is refused unread.
    void three_failed_days_are_told()
    {
        TestHttpServer again;
        app_settings.holiday_url = again.url_pattern().toStdString();
        again.answers["/2027.json"] = {200, QByteArray(2 << 20, ' '), "\"v3\""};
        QVERIFY(look());
        options::Tfrm_about about;
        auto* told = child<QLabel>(&about, "Label_holiday_update");
        QVERIFY(!told->isHidden());
        QCOMPARE(told->toolTip(), QStringLiteral("节假日安排更新失败：2027.json：文件大于 1024 KB"));
        QCOMPARE(about.height(), told->geometry().bottom() + 7);
        QFile log(f_.file("holidays.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QCOMPARE(text.count(QStringLiteral("2027.json 未采用：")), 3);
        QVERIFY2(text.contains(QStringLiteral("2027.json 已更新")), qPrintable(text));
        QCOMPARE(month_marks(w_.get()), february_after);
    }

    void switched_off_asks_nothing()
    {
        app_settings.holiday_update = "0";
        QVERIFY(!look());
    }
};

QTEST_MAIN(TestHolidayFetch)
#include "test_holidayfetch.moc"
