// When alarms ring: moments of the wall clock and their stamps over the
// whole calendar, the leads and snoozes, and which alarms are due or were
// missed when the clock is set back or forward.
#include "calendar/alarmplan.h"

#include <QtTest/QtTest>

using namespace alarmplan;

namespace {

// Builds a WallMinute from a Gregorian date and a clock time given as the minute of the day, hh *
// 60 + mm; for example, at(2026, 12, 13, 14, 50) passes minute 890 of 13 December 2026.
WallMinute at(int y, int m, int d, int hh, int mm) { return wall_minute(DateCn::make_date(y, m, d), hh * 60 + mm); }

}  // namespace

// Runs under QTEST_APPLESS_MAIN without an application object, since it calls only alarmplan
// functions and DateCn::make_date.
class TestAlarmPlan : public QObject {
    Q_OBJECT

private slots:
    // Every 997th minute from 1901 to 2050: the stamp names the moment, and
    // stamps sort as moments do.
    void stamps_over_the_whole_calendar()
    {
        // Zero is below every valid stamp, so the first pass of the loop only needs a positive
        // stamp; after that, each stamp must exceed the one before it.
        Stamp previous = 0;
        // 997 is prime and shares no factor with 1440, so the minute of the day shifts on every
        // step. Over the roughly 79,000 steps it reaches every minute of the day, including
        // midnight and 23:59, in dates across all 150 years.
        for (WallMinute m = at(1901, 1, 1, 0, 0); m <= at(2050, 12, 31, 23, 59); m += 997) {
            const Stamp s = stamp_of(m);
            // The round trip must give back the same minute. minute_of returns an empty optional
            // only for a stamp that names no moment.
            QCOMPARE(minute_of(s), std::optional<WallMinute>(m));
            QVERIFY(s > previous);
            previous = s;
        }
        // The stamp is the digits yyyymmddhhmm: 2026-12-13 14:50 gives 202612131450.
        QCOMPARE(stamp_of(at(2026, 12, 13, 14, 50)), Stamp{202612131450});
        // A moment before 1970 still gives its plain date and time digits. The layout does not
        // count from any epoch.
        QCOMPARE(stamp_of(at(1969, 12, 31, 23, 59)), Stamp{196912312359});
    }

    // Each row is a number that must fail to decode as a moment, either because it is out of range
    // or because it has the wrong number of digits.
    void stamps_that_are_no_moment_data()
    {
        QTest::addColumn<qint64>("stamp");
        QTest::newRow("zero") << qint64{0};
        QTest::newRow("negative") << qint64{-202612131450};
        QTest::newRow("month 13") << qint64{202613131450};
        QTest::newRow("month 0") << qint64{202600131450};
        QTest::newRow("day 32") << qint64{202612321450};
        // 2026 is a common year, so 29 February is refused even though day 29 lies in the usual
        // day range.
        QTest::newRow("29 February of a common year") << qint64{202602291200};
        QTest::newRow("hour 24") << qint64{202612132400};
        QTest::newRow("minute 60") << qint64{202612131460};
        // Only eight digits: a date with no hour and minute fields.
        QTest::newRow("a date without a time") << qint64{20261213};
        // Fourteen digits, more than the twelve of any stamp.
        QTest::newRow("far future") << qint64{99999999999999};
    }
    void stamps_that_are_no_moment()
    {
        QFETCH(qint64, stamp);
        QCOMPARE(minute_of(stamp), std::optional<WallMinute>());
        // Due at once, as missed, so that it never stays pending.
        QCOMPARE(due_at(at(2026, 12, 13, 8, 0), {stamp}), (std::vector<Due>{{stamp, true}}));
        // next_wake returns now itself for a stamp that cannot be decoded, so the caller wakes at
        // once instead of waiting forever.
        QCOMPARE(next_wake(at(2026, 12, 13, 8, 0), {stamp}), std::optional(at(2026, 12, 13, 8, 0)));
    }

    void times_of_day_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minute");  // -1: no time
        QTest::newRow("midnight") << "00:00" << 0;
        QTest::newRow("afternoon") << "15:00" << 900;
        QTest::newRow("last minute") << "23:59" << 1439;
        QTest::newRow("24:00") << "24:00" << -1;
        QTest::newRow("minute 60") << "12:60" << -1;
        QTest::newRow("one digit") << "9:30" << -1;
        QTest::newRow("seconds") << "09:30:00" << -1;
        QTest::newRow("letters") << "ab:cd" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("full-width colon") << "09：30" << -1;
    }
    void times_of_day()
    {
        QFETCH(QString, text);
        QFETCH(int, minute);
        // Only HH:MM is accepted, with two ASCII digits on each side of an ASCII colon. The rows
        // show that a one-digit hour, a seconds field and a full-width colon are all refused.
        const std::optional<int> parsed = parse_time(text.toStdString());
        // value_or(-1) folds a refused text into the row's -1, so one column covers both outcomes.
        QCOMPARE(parsed.value_or(-1), minute);
        // The round trip requires time_text to pad both fields to two digits; for example, minute
        // 0 must give back "00:00".
        if (parsed)
            QCOMPARE(QString::fromStdString(time_text(*parsed)), text);
    }

    void the_moment_of_an_alarm_data()
    {
        QTest::addColumn<int>("minute_of_day");  // -1: all day
        QTest::addColumn<int>("lead");
        QTest::addColumn<qint64>("rings");  // 0: never
        // 15:00 is minute 900; a lead of 10 gives minute 890, 14:50, on the same day.
        QTest::newRow("10 minutes before 15:00") << 900 << 10 << qint64{202612131450};
        QTest::newRow("at the time") << 900 << 0 << qint64{202612131500};
        // A lead of 1440 minutes moves the alarm a whole day back, to 12 December at the same
        // hour.
        QTest::newRow("a day before") << 900 << 1440 << qint64{202612121500};
        // 00:05 less ten minutes crosses midnight to 23:55 on the day before.
        QTest::newRow("before midnight") << 5 << 10 << qint64{202612122355};
        QTest::newRow("no alarm") << 900 << no_alarm << qint64{0};
        // A minute of -1 is passed as nullopt. An all-day entry gets no alarm moment, even with a
        // lead set.
        QTest::newRow("all day") << -1 << 10 << qint64{0};
    }
    void the_moment_of_an_alarm()
    {
        QFETCH(int, minute_of_day);
        QFETCH(int, lead);
        QFETCH(qint64, rings);
        const std::optional<WallMinute> moment =
            alarm_moment(DateCn::make_date(2026, 12, 13),
                         minute_of_day < 0 ? std::nullopt : std::optional<int>(minute_of_day), lead);
        // A missing moment is compared as 0, the value the rows use for "never".
        QCOMPARE(moment ? stamp_of(*moment) : 0, rings);
    }

    // Asked minutes round up to the nearest lead at or above them, so the alarm rings no later
    // than asked. For example, 20 becomes 30, and 61 jumps to 1440 because no lead lies between
    // them. A negative request becomes 0, and anything past a day stays at 1440.
    void the_nearest_lead_that_rings_no_later_data()
    {
        QTest::addColumn<qint64>("asked");
        QTest::addColumn<int>("lead");
        QTest::newRow("at the time") << qint64{0} << 0;
        QTest::newRow("after the time") << qint64{-15} << 0;
        QTest::newRow("one minute") << qint64{1} << 5;
        QTest::newRow("exactly 10") << qint64{10} << 10;
        QTest::newRow("20 minutes") << qint64{20} << 30;
        QTest::newRow("an hour and a minute") << qint64{61} << 1440;
        QTest::newRow("a week") << qint64{7 * 1440} << 1440;
    }
    void the_nearest_lead_that_rings_no_later()
    {
        QFETCH(qint64, asked);
        QFETCH(int, lead);
        QCOMPARE(nearest_lead(asked), lead);
    }

    // Each snooze starts from a ringing stamp. Tomorrow keeps the time of day and moves the date
    // one calendar day, across month and year ends.
    void snoozing_data()
    {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<int>("snooze");
        QTest::addColumn<qint64>("rings");
        QTest::newRow("5 minutes") << qint64{202612131450} << int(Snooze::minutes5) << qint64{202612131455};
        QTest::newRow("10 minutes past midnight")
            << qint64{202612132355} << int(Snooze::minutes10) << qint64{202612140005};
        QTest::newRow("an hour") << qint64{202612131450} << int(Snooze::hour) << qint64{202612131550};
        QTest::newRow("tomorrow across a month end")
            << qint64{202401311500} << int(Snooze::tomorrow) << qint64{202402011500};
        // 2024 is a leap year, so the day after 28 February is the 29th.
        QTest::newRow("tomorrow on 28 February of a leap year")
            << qint64{202402280930} << int(Snooze::tomorrow) << qint64{202402290930};
        QTest::newRow("tomorrow on 28 February of a common year")
            << qint64{202602280930} << int(Snooze::tomorrow) << qint64{202603010930};
        QTest::newRow("tomorrow on 31 December")
            << qint64{202612312359} << int(Snooze::tomorrow) << qint64{202701012359};
    }
    void snoozing()
    {
        QFETCH(qint64, from);
        QFETCH(int, snooze);
        QFETCH(qint64, rings);
        // minute_of is dereferenced unchecked, because every from column holds a valid stamp.
        QCOMPARE(stamp_of(snoozed(*minute_of(from), static_cast<Snooze>(snooze))), rings);
    }

    // The alarm at 14:50 and one at 16:00, with the clock where each row puts it.
    void due_and_missed_data()
    {
        QTest::addColumn<qint64>("now");
        QTest::addColumn<QList<qint64>>("due");
        QTest::addColumn<QList<bool>>("missed");
        QTest::addColumn<qint64>("wake");  // 0: nothing pending after now
        QTest::newRow("before both") << qint64{202612131400} << QList<qint64>{} << QList<bool>{}
                                     << qint64{202612131450};
        QTest::newRow("at its minute") << qint64{202612131450} << QList<qint64>{202612131450} << QList<bool>{false}
                                       << qint64{202612131450};
        // Two minutes late still counts as on time, with missed false. wake equals now because the
        // alarm is still due.
        QTest::newRow("two minutes late, as a busy machine is")
            << qint64{202612131452} << QList<qint64>{202612131450} << QList<bool>{false} << qint64{202612131452};
        // Both alarms lie behind the new clock time, so both come out missed and wake is now.
        QTest::newRow("clock set forward past both")
            << qint64{202612131800} << QList<qint64>{202612131450, 202612131600} << QList<bool>{true, true}
            << qint64{202612131800};
        // With the clock set back, nothing is due yet, and the next wake is the earlier alarm at
        // 14:50.
        QTest::newRow("clock set back a day")
            << qint64{202612121450} << QList<qint64>{} << QList<bool>{} << qint64{202612131450};
        QTest::newRow("after a night asleep") << qint64{202612140800} << QList<qint64>{202612131450, 202612131600}
                                              << QList<bool>{true, true} << qint64{202612140800};
    }
    void due_and_missed()
    {
        QFETCH(qint64, now);
        QFETCH(QList<qint64>, due);
        QFETCH(QList<bool>, missed);
        QFETCH(qint64, wake);
        // The pending list is given out of order, with 16:00 first. The expected lists run in time
        // order, so due_at must sort what it returns by moment.
        const std::vector<Stamp> pending{202612131600, 202612131450};
        std::vector<Due> expected;
        for (qsizetype i = 0; i < due.size(); ++i)
            expected.push_back({due[i], missed[i]});
        QCOMPARE(due_at(*minute_of(now), pending), expected);
        const std::optional<WallMinute> next = next_wake(*minute_of(now), pending);
        QCOMPARE(next ? stamp_of(*next) : 0, wake);
        // With nothing pending, there is no wake time at all.
        QCOMPARE(next_wake(*minute_of(now), {}), std::optional<WallMinute>());
    }

    // A lead of 60 reads in hours and one of 1440 in days, not in minutes.
    void words()
    {
        QCOMPARE(lead_words(no_alarm), std::string("不提醒"));
        QCOMPARE(lead_words(0), std::string("准时"));
        QCOMPARE(lead_words(5), std::string("提前5分钟"));
        QCOMPARE(lead_words(60), std::string("提前1小时"));
        QCOMPARE(lead_words(1440), std::string("提前1天"));
        QCOMPARE(snooze_words(Snooze::tomorrow), std::string("明天此时"));
    }
};

QTEST_APPLESS_MAIN(TestAlarmPlan)
#include "test_alarmplan.moc"
