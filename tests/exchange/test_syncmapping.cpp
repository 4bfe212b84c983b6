// The mapping as the sync uses it: a record through its own calendar
// object and back, whatever its text; the server's copy changed in the
// mapped fields only, what other programs put there kept; the objects a
// server may hold that are no record, or cannot be read; the fields a sync
// keeps, as a text and back.
#include <QTest>

#include "exchange/syncmapping.h"

using exchange::DatedException;
using exchange::DatedNote;
using exchange::DatedSeries;
using exchange::DatedTask;
using exchange::KindedAnniversary;
using exchange::NoteForm;
using exchange::Record;
using exchange::ServerObject;
using Kind = exchange::CalendarKind;

// Registering these types lets them be used as QTest data columns and fetched with QFETCH in the
// data-driven slots below.
Q_DECLARE_METATYPE(Record)
Q_DECLARE_METATYPE(NoteForm)
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(ServerObject::Status)

namespace {

// Puts every character iCalendar text must escape into one value: commas, semicolons, a backslash,
// double quotes and a bare line feed, plus Chinese text and an emoji outside the basic plane.
const std::string hostile = "逗号,分号;反斜杠\\ \"引号\"\n第二行 🎉";

// Takes its arguments in a different order from daydata::Task's fields (category, state, text,
// time, alarm); by default it builds an all-day, unfinished category-B task with an alarm of -1,
// which the rows below treat as no alarm.
Record task(const std::string& day, const std::string& text, const std::string& time = "", int alarm = -1,
            const std::string& state = "进行中", const std::string& category = "B")
{
    return DatedTask{day, daydata::Task{category, state, text, time, alarm}};
}

// A series from `day` with a changed and a deleted occurrence.
Record series_of(const std::string& rule, const std::string& day, const std::string& changed,
                 const std::string& deleted, const std::string& time = "")
{
    // Only a timed series gets an alarm (15); an untimed one keeps -1. The rule is set after
    // construction because the brace initializer does not reach it.
    daydata::Task t{"C", "进行中", "重复；" + hostile, time, time.empty() ? -1 : 15};
    t.rule = rule;
    // The changed occurrence keeps its own day as its second day and carries a finished category-A
    // task; the deleted one has an empty second day and an empty task.
    return DatedSeries{DatedTask{day, t},
                       {DatedException{changed, changed, daydata::Task{"A", "已完成", "这一次", "", -1}},
                        DatedException{deleted, "", daydata::Task{"", "", ""}}}};
}

// A phone's copy of an item: properties and an alarm of its own around
// what the program wrote.
std::string phone_copy(const Record& record)
{
    // The copy gets its own UID, and a_change_keeps_what_other_programs_wrote expects that UID to
    // survive an update that passes a different one.
    std::string text = exchange::calendar_object(record, "phone-uid-1");
    // Notes use the default form here, so their component is closed by END:VJOURNAL; any record
    // that is neither a task nor a note is taken to be an event, and only tasks, notes and
    // anniversaries are passed in.
    const std::string end = std::holds_alternative<DatedTask>(record)   ? "END:VTODO"
                            : std::holds_alternative<DatedNote>(record) ? "END:VJOURNAL"
                                                                        : "END:VEVENT";
    // rfind finds the last closing tag, so the foreign properties and the extra VALARM with its
    // X-PHONE-ALARM marker land inside the final component, just before it ends.
    text.insert(text.rfind(end), "X-PHONE-COLOUR:#ff0000\r\nCATEGORIES:工作\r\nRELATED-TO:parent-1\r\n"
                                 "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER;VALUE=DATE-TIME:20300101T000000Z\r\n"
                                 "X-PHONE-ALARM:1\r\nEND:VALARM\r\n");
    return text;
}

}  // namespace

// Each slot ending in _data supplies the rows for the slot of the same name without the suffix,
// which QtTest then runs once per row.
class TestSyncMapping : public QObject {
    Q_OBJECT

private slots:
    // What reads back otherwise is what the mapping evens out: a letter
    // that is no category, a note's line feeds.
    void records_come_back_from_their_objects_data()
    {
        QTest::addColumn<Record>("record");
        QTest::addColumn<NoteForm>("form");
        QTest::addColumn<Kind>("kind");
        // The "read" column is the record expected after the round trip. It differs from "record"
        // only where the mapping evens values out.
        QTest::addColumn<Record>("read");
        const Record plain = task("20240305", "买菜");
        QTest::newRow("all-day task") << plain << NoteForm::Journal << Kind::Tasks << plain;
        const Record text = task("20240305", hostile);
        QTest::newRow("text of every kind") << text << NoteForm::Journal << Kind::Tasks << text;
        const Record timed = task("20240305", "开会", "15:30", 10, "已完成", "A");
        QTest::newRow("timed, with an alarm") << timed << NoteForm::Journal << Kind::Tasks << timed;
        // The state 搁置 survives unchanged, while the category letter E comes back as A.
        QTest::newRow("a state and category of its own")
            << task("20240305", "x", "", -1, "搁置", "E") << NoteForm::Journal << Kind::Tasks
            << task("20240305", "x", "", -1, "搁置", "A");
        const Record note = DatedNote{"20240305", "第一行\r\n" + hostile};
        // The expected text is the written one with hostile's bare line feed turned into CRLF. The
        // first line already ends in CRLF and is unchanged.
        const Record note_read = DatedNote{"20240305", "第一行\r\n逗号,分号;反斜杠\\ \"引号\"\r\n第二行 🎉"};
        QTest::newRow("note as a journal") << note << NoteForm::Journal << Kind::Notes << note_read;
        // The same note written as an event must read back identically when the collection is read
        // as notes.
        QTest::newRow("note as an event") << note << NoteForm::Event << Kind::Notes << note_read;
        // The last field is 0, 1 and 2 in the rows named once, yearly and yearly by the lunar
        // date; the third is 开启 or 关闭, switched in the notice-off row below.
        const Record once = KindedAnniversary{"2024-03-05", "07", "开启", hostile, "0"};
        QTest::newRow("once") << once << NoteForm::Journal << Kind::Anniversaries << once;
        const Record leap = KindedAnniversary{"2000-02-29", "03", "关闭", "闰日", "1"};
        QTest::newRow("yearly on 29 February") << leap << NoteForm::Journal << Kind::Anniversaries << leap;
        const Record lunar = KindedAnniversary{"1990-09-28", "15", "开启", "妈妈生日", "2"};
        QTest::newRow("yearly by the lunar date") << lunar << NoteForm::Journal << Kind::Anniversaries << lunar;
        // 2026-01-05 is a Monday, so the changed occurrence (the 8th) is a Thursday and the
        // deleted one (the 12th) a Monday, both real occurrences of BYDAY=MO,TH.
        const Record weekly =
            series_of("FREQ=WEEKLY;BYDAY=MO,TH;COUNT=20", "20260105", "20260108", "20260112", "09:30");
        QTest::newRow("a weekly series") << weekly << NoteForm::Journal << Kind::Tasks << weekly;
        const Record lunar_days =
            series_of("LUNAR-MONTHLY;DAYS=1,15,30;UNTIL=20271231", "20260103", "20260119", "20260202");
        QTest::newRow("a lunar monthly series") << lunar_days << NoteForm::Journal << Kind::Tasks << lunar_days;
        // The 5th, 6th and 7th of January 2026 are Monday to Wednesday, so the start and both
        // exceptions fall on working days.
        const Record workdays = series_of("WORKDAY;COUNT=40", "20260105", "20260106", "20260107", "08:00");
        QTest::newRow("a working-day series") << workdays << NoteForm::Journal << Kind::Tasks << workdays;
    }
    void records_come_back_from_their_objects()
    {
        QFETCH(Record, record);
        QFETCH(NoteForm, form);
        QFETCH(Kind, kind);
        QFETCH(Record, read);
        // The record is written under UID uid-7 in the row's note form and read back as the row's
        // kind of collection.
        const ServerObject back = exchange::read_object(exchange::calendar_object(record, "uid-7", form), kind);
        QCOMPARE(back.status, ServerObject::Status::Record);
        QCOMPARE(back.uid, std::string("uid-7"));
        QVERIFY(back.record == read);
        // normalized must predict the round trip without going through text, so the sync can
        // compare records directly.
        QVERIFY(exchange::normalized(record, form) == read);
        // What reads back once reads back the same from then on.
        QVERIFY(exchange::normalized(read, form) == read);
    }

    // Each field changed alone: the copy reads as the record, and what the
    // phone put there stays.
    void a_change_keeps_what_other_programs_wrote_data()
    {
        QTest::addColumn<Record>("before");
        QTest::addColumn<Record>("after");
        QTest::addColumn<bool>("phone_alarm_kept");
        // A timed task with an alarm, so that phone_copy's added VALARM sits next to the program's
        // own alarm.
        const Record t = task("20240305", "买菜", "09:00", 10);
        QTest::newRow("task text") << t << task("20240305", hostile, "09:00", 10) << true;
        QTest::newRow("task day and time") << t << task("20240306", "买菜", "18:45", 10) << true;
        QTest::newRow("task alarm") << t << task("20240305", "买菜", "09:00", 60) << true;
        // An alarm of -1 switches the alarm off, which is the one row where the phone's alarm must
        // disappear as well.
        QTest::newRow("task alarm off") << t << task("20240305", "买菜", "09:00", -1) << false;
        QTest::newRow("task finished") << t << task("20240305", "买菜", "09:00", 10, "已完成") << true;
        QTest::newRow("task category") << t << task("20240305", "买菜", "09:00", 10, "进行中", "D") << true;
        QTest::newRow("note text") << Record(DatedNote{"20240305", "旧"}) << Record(DatedNote{"20240305", hostile})
                                   << true;
        const Record a = KindedAnniversary{"1990-09-28", "07", "开启", "生日", "1"};
        QTest::newRow("anniversary date and kind")
            << a << Record(KindedAnniversary{"1991-10-01", "07", "开启", "生日", "2"}) << true;
        QTest::newRow("anniversary notice off")
            << a << Record(KindedAnniversary{"1990-09-28", "07", "关闭", "生日", "1"}) << true;
        QTest::newRow("anniversary days")
            << a << Record(KindedAnniversary{"1990-09-28", "30", "开启", "生日", "1"}) << true;
        QTest::newRow("anniversary description")
            << a << Record(KindedAnniversary{"1990-09-28", "07", "开启", hostile, "1"}) << true;
    }
    void a_change_keeps_what_other_programs_wrote()
    {
        QFETCH(Record, before);
        QFETCH(Record, after);
        // The collection kind follows the record type, with anything that is neither a task nor a
        // note read as an anniversary.
        const Kind kind = std::holds_alternative<DatedTask>(before)   ? Kind::Tasks
                          : std::holds_alternative<DatedNote>(before) ? Kind::Notes
                                                                      : Kind::Anniversaries;
        // The UID passed here is expected to be overridden by the copy's own, phone-uid-1.
        const std::string updated = exchange::updated_object(phone_copy(before), after, "ignored");
        const ServerObject back = exchange::read_object(updated, kind);
        QCOMPARE(back.uid, std::string("phone-uid-1"));
        // The reread record must equal the default-form normalization of the new record. On
        // failure the updated text is printed.
        QVERIFY2(back.record == exchange::normalized(after), updated.c_str());
        for (const char* kept : {"X-PHONE-COLOUR:#ff0000", "CATEGORIES:工作", "RELATED-TO:parent-1"})
            QVERIFY2(updated.find(kept) != std::string::npos, kept);
        // Switched off, an alarm is off: the phone's goes too.
        QFETCH(bool, phone_alarm_kept);
        QCOMPARE(updated.find("X-PHONE-ALARM:1") != std::string::npos, phone_alarm_kept);
    }

    // An unchanged record changes nothing but the stamps (libical writes
    // a component's properties before its alarms: lines compare as a set).
    void an_unchanged_record_leaves_the_copy_alone()
    {
        const Record t = task("20240305", "买菜", "09:00", 10);
        const std::string copy = phone_copy(t);
        const std::string updated = exchange::updated_object(copy, t, "x");
        // Lines are split on CRLF, stripped of DTSTAMP and LAST-MODIFIED, and sorted, so both
        // texts compare as sets whatever order the writer uses.
        auto lines_without_stamps = [](const std::string& text) {
            QStringList lines = QString::fromStdString(text).split("\r\n");
            lines.removeIf(
                [](const QString& line) { return line.startsWith("DTSTAMP") || line.startsWith("LAST-MODIFIED"); });
            lines.sort();
            return lines;
        };
        QCOMPARE(lines_without_stamps(updated), lines_without_stamps(copy));
    }

    void objects_that_hold_no_record_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<ServerObject::Status>("status");
        // A calendar header with no component and no closing line; each row appends its own body.
        const QByteArray head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n";
        // Text that cannot be parsed, has no component, or has no UID is Unreadable. Parseable
        // objects that are not a record of this kind are Foreign.
        QTest::newRow("no iCalendar") << QByteArray("<html>502 Bad Gateway</html>") << Kind::Tasks
                                      << ServerObject::Status::Unreadable;
        QTest::newRow("no item") << head + "END:VCALENDAR\r\n" << Kind::Tasks << ServerObject::Status::Unreadable;
        QTest::newRow("no UID") << head + "BEGIN:VTODO\r\nDUE;VALUE=DATE:20240305\r\nSUMMARY:x\r\nEND:VTODO\r\n"
                                          "END:VCALENDAR\r\n"
                                << Kind::Tasks << ServerObject::Status::Unreadable;
        QTest::newRow("task without a day")
            << head + "BEGIN:VTODO\r\nUID:a\r\nSUMMARY:某天\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"
            << Kind::Tasks << ServerObject::Status::Foreign;
        QTest::newRow("an event among the tasks") << head + "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;VALUE=DATE:"
                                                            "20240305\r\nSUMMARY:x\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"
                                                  << Kind::Tasks << ServerObject::Status::Foreign;
        QTest::newRow("a timed event among the anniversaries")
            << head + "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20240305T100000\r\nSUMMARY:x\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"
            << Kind::Anniversaries << ServerObject::Status::Foreign;
        QTest::newRow("a day out of the program's years")
            << head + "BEGIN:VTODO\r\nUID:a\r\nDUE;VALUE=DATE:21000101\r\nSUMMARY:x\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"
            << Kind::Tasks << ServerObject::Status::Foreign;
        // Read as a note collection, a dated event with only a description counts as a record.
        QTest::newRow("an event standing for a note")
            << head + "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;VALUE=DATE:20240305\r\nDESCRIPTION:记\\n事\r\nEND:VEVENT\r\n"
                      "END:VCALENDAR\r\n"
            << Kind::Notes << ServerObject::Status::Record;
        QTest::newRow("a rule the program cannot keep")
            << head + "BEGIN:VTODO\r\nUID:a\r\nDTSTART:20240305T100000\r\nDUE:20240305T100000\r\n"
                      "RRULE:FREQ=HOURLY\r\nSUMMARY:x\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"
            << Kind::Tasks << ServerObject::Status::Foreign;
        // A lunar rule with an empty day list is still read, as the main task with summary 主.
        QTest::newRow("a lunar rule of no days")
            << head + "BEGIN:VTODO\r\nUID:a\r\nDUE;VALUE=DATE:20240305\r\nX-VELKIN-RULE:LUNAR-MONTHLY;DAYS=\r\n"
                      "SUMMARY:主\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"
            << Kind::Tasks << ServerObject::Status::Record;
        // The exception comes first, yet the record must be built from the main component: the
        // check below expects the text 主, not 例外.
        QTest::newRow("an exception listed before its series")
            << head + "BEGIN:VTODO\r\nUID:a\r\nRECURRENCE-ID;VALUE=DATE:20240306\r\nDUE;VALUE=DATE:20240306\r\n"
                      "SUMMARY:例外\r\nEND:VTODO\r\nBEGIN:VTODO\r\nUID:a\r\nDUE;VALUE=DATE:20240305\r\nSUMMARY:主\r\n"
                      "END:VTODO\r\nEND:VCALENDAR\r\n"
            << Kind::Tasks << ServerObject::Status::Record;
    }
    void objects_that_hold_no_record()
    {
        QFETCH(QByteArray, text);
        QFETCH(Kind, kind);
        QFETCH(ServerObject::Status, status);
        const ServerObject read = exchange::read_object(text.toStdString(), kind);
        QCOMPARE(read.status, status);
        // A record is present exactly when the status is Record, and every other status must give
        // a non-empty reason.
        QCOMPARE(read.record.has_value(), status == ServerObject::Status::Record);
        QVERIFY(status == ServerObject::Status::Record || !read.reason.empty());
        // Both task rows read as records must come back as a plain DatedTask, or std::get throws,
        // and their text must be the main component's summary.
        if (read.record && kind == Kind::Tasks)
            QCOMPARE(std::get<DatedTask>(*read.record).task.text, std::string("主"));
    }

    // A server that takes the commas of X-VELKIN-RULE for separators keeps
    // the value up to the first (Radicale does): the days are read back
    // from the listed dates, the end is still there.
    void a_lunar_rule_cut_at_its_first_comma_reads_whole()
    {
        const Record lunar = series_of("LUNAR-MONTHLY;DAYS=1,15,30;COUNT=30", "20260103", "20260119", "20260202");
        std::string text = exchange::calendar_object(lunar, "uid-8");
        const std::size_t rule = text.find("X-VELKIN-RULE:");
        QVERIFY(rule != std::string::npos);
        const std::size_t line_end = text.find("\r\n", rule);
        // The comma must lie on the rule's own line. With the value written as given, everything
        // after DAYS=1 on that line is cut, so the 15, 30 and the COUNT part disappear from the
        // property.
        const std::size_t comma = text.find(',', rule);
        QVERIFY(comma < line_end);
        text.erase(comma, line_end - comma);
        const ServerObject back = exchange::read_object(text, Kind::Tasks);
        QCOMPARE(back.status, ServerObject::Status::Record);
        // Comparing as QString makes QCOMPARE print both rules when they differ.
        QCOMPARE(QString::fromStdString(std::get<DatedSeries>(*back.record).series.task.rule),
                 QString::fromStdString(std::get<DatedSeries>(lunar).series.task.rule));
    }

    void fields_survive_as_text_data()
    {
        QTest::addColumn<Record>("record");
        // The text begins like a length-prefixed field ("12:3:"), the alarm is a whole day in
        // minutes, and the category is empty, to show none of these confuse the fields format.
        QTest::newRow("task") << task("20240305", "12:3:" + hostile, "09:00", 1440, "已完成", "");
        // A task with an empty day and an empty text must also survive the round trip.
        QTest::newRow("empty task") << task("", "");
        // The string is built with an explicit length of 3 so that the embedded NUL byte is kept,
        // and it must survive the round trip.
        QTest::newRow("note") << Record(DatedNote{"20240305", std::string("a\0b", 3)});
        QTest::newRow("anniversary") << Record(KindedAnniversary{"1990-09-28", "07", "开启", "5:x", "2"});
        QTest::newRow("series") << series_of("LUNAR-YEARLY", "20260301", "20270320", "20280308", "07:00");
    }
    void fields_survive_as_text()
    {
        QFETCH(Record, record);
        QVERIFY(exchange::record_of_fields(exchange::fields_text(record)) == record);
    }

    void broken_field_texts_are_refused()
    {
        // The texts are length-prefixed fields, and each case must be refused: empty text, a tag
        // with no fields, a length past the end (99:note), a length that is not a number (x:note),
        // an unknown tag, and wrong field counts or contents.
        for (const char* text : {"", "4:task", "99:note", "x:note", "4:note8:20240305", "4:note8:202403052:ab3:xyz",
                                 "4:task1:a1:b1:c1:d1:e1:z", "7:unknown", "6:series1:a1:b1:c1:d1:e1:01:x3:1:q",
                                 "6:series1:a1:b1:c1:d1:e1:00:0:"})
            QVERIFY2(!exchange::record_of_fields(text), text);
    }
};

// Provides main with a QCoreApplication and no GUI. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSyncMapping)
#include "test_syncmapping.moc"
