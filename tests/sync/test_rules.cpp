// The rules of the sync without a network: each case of an item changed,
// deleted or linked on either side, the deletions too many to apply
// unasked, the names of new items on a server.
#include <QTest>

#include "sync/rules.h"

using exchange::DatedException;
using exchange::DatedNote;
using exchange::DatedSeries;
using exchange::DatedTask;
using exchange::KindedAnniversary;
using syncrules::Outcome;
using syncrules::Record;

// A record or none, for the data tables (std::optional's ordering is
// more than a meta-type can take).
struct Maybe {
    std::optional<Record> record;
    // Default construction stands for "no record", which gives the empty cell in the rows through
    // `none`.
    Maybe(std::nullopt_t = std::nullopt) { }
    Maybe(Record r) : record(std::move(r)) { }
    Maybe(std::optional<Record> r) : record(std::move(r)) { }
    // Defaulted equality compares the wrapped optionals, which QTEST needs to check a column.
    bool operator==(const Maybe&) const = default;
};
// Declaring the metatype is what lets Maybe be a column type of the data tables below.
Q_DECLARE_METATYPE(Maybe)

namespace {

// Every task built here shares priority "B" and the uid "uid-1". Two tasks therefore differ only
// in the text, state, day, time or alarm a row passes.
Record task(const std::string& text, const std::string& state = "进行中", const std::string& day = "20240305",
            const std::string& time = "", int alarm = -1)
{
    return DatedTask{day, daydata::Task{"B", state, text, time, alarm, "uid-1"}};
}
// Notes all fall on the same day, so two notes differ only in text.
Record note(const std::string& text) { return DatedNote{"20240305", text}; }
Record anniversary(const std::string& text, const std::string& days = "07")
{
    // Every anniversary shares its date, "开启", kind "1" and uid "a-1". A row varies only the text
    // and the days field.
    return KindedAnniversary{"1990-09-28", days, "开启", text, "1", "a-1"};
}

// A weekly series from Friday 1 March 2024, with `exceptions`.
Record weekly(const std::string& text, std::vector<DatedException> exceptions = {})
{
    // The series task has a time of day and a 10-minute alarm. Both survive on the server, unlike
    // the alarm without a time in the "lossy" row.
    daydata::Task t{"B", "进行中", text, "09:30", 10, "s-1"};
    t.rule = "FREQ=WEEKLY;BYDAY=FR";
    return DatedSeries{DatedTask{"20240301", t}, std::move(exceptions)};
}
// The 8 March occurrence moved to 9 March, with its priority, state, text, time and alarm all
// changed. Its text holds a full-width semicolon, a literal backslash-n and an emoji.
const DatedException moved{"20240308", "20240309", daydata::Task{"A", "已完成", "周报，改到周六；\\n🎉", "10:00", 0}};
// The 15 March occurrence, with no new day and an empty task.
const DatedException dropped{"20240315", "", daydata::Task{"", "", ""}};

const Maybe none;

}  // namespace

class TestRules : public QObject {
    Q_OBJECT

private slots:
    // Base is the record at the last sync, local is this file's record and remote is the server's.
    // Keep is the record both sides should end with, and copy is an extra record made beside it.
    // The flags say whether keep goes up, whether fields from both sides were combined, whether
    // the edits clashed, and whether the item is deleted from this file.
    void every_case_of_an_item_data()
    {
        QTest::addColumn<Maybe>("base");
        QTest::addColumn<Maybe>("local");
        QTest::addColumn<Maybe>("remote");
        QTest::addColumn<Maybe>("keep");
        QTest::addColumn<Maybe>("copy");
        QTest::addColumn<bool>("upload");
        QTest::addColumn<bool>("merged");
        QTest::addColumn<bool>("conflict");
        QTest::addColumn<bool>("deleted_here");
        const Record t = task("买菜");
        QTest::newRow("the same on both sides")
            << Maybe(t) << Maybe(t) << Maybe(t) << Maybe(t) << none << false << false << false << false;
        // Only the local side changed, so its record is kept and uploaded.
        QTest::newRow("changed here") << Maybe(t) << Maybe(task("买菜和水果")) << Maybe(t) << Maybe(task("买菜和水果"))
                                      << none << true << false << false << false;
        // Only the server changed, so its record is kept and nothing goes up.
        QTest::newRow("changed there") << Maybe(t) << Maybe(t) << Maybe(task("买菜", "已完成"))
                                       << Maybe(task("买菜", "已完成")) << none << false << false << false << false;
        // Text changed here, and state and day there. Each side's fields are combined into one
        // record, which goes up as a merge with no clash.
        QTest::newRow("other fields on each side")
            << Maybe(t) << Maybe(task("买菜和水果")) << Maybe(task("买菜", "已完成", "20240306"))
            << Maybe(task("买菜和水果", "已完成", "20240306")) << none << true << true << false << false;
        QTest::newRow("the same change on both sides") << Maybe(t) << Maybe(task("x")) << Maybe(task("x"))
                                                       << Maybe(task("x")) << none << false << false << false << false;
        // Both sides changed the text. The server's version is kept, the local one survives as a
        // copy with conflict_mark appended, and nothing is uploaded.
        QTest::newRow("the text on both sides")
            << Maybe(t) << Maybe(task("本机")) << Maybe(task("手机")) << Maybe(task("手机"))
            << Maybe(task(std::string("本机") + syncrules::conflict_mark)) << false << false << true << false;
        // The local state change is carried into both the kept record and the copy. Keep then
        // differs from the server, so it is uploaded and counted as merged.
        QTest::newRow("the text on both sides, and the state here")
            << Maybe(t) << Maybe(task("本机", "已完成")) << Maybe(task("手机")) << Maybe(task("手机", "已完成"))
            << Maybe(task(std::string("本机") + syncrules::conflict_mark, "已完成")) << true << true << true << false;
        // Both sides changed the state but the text is untouched. The server's state wins, with no
        // clash.
        QTest::newRow("the state both ways: the server's")
            << Maybe(task("买菜", "已完成")) << Maybe(task("买菜", "搁置")) << Maybe(task("买菜", "进行中"))
            << Maybe(task("买菜", "进行中")) << none << false << false << false << false;
        // Clashing notes are joined, not copied: server text, CRLF, note_separator, CRLF, local
        // text. The result is uploaded and counted as a conflict.
        QTest::newRow("a note on both sides")
            << Maybe(note("旧")) << Maybe(note("本机")) << Maybe(note("手机"))
            << Maybe(note(std::string("手机\r\n") + syncrules::note_separator + "\r\n本机")) << none << true << false
            << true << false;
        // The local days field "30" is carried into both the kept record and the copy, while the
        // texts clash as with tasks.
        QTest::newRow("an anniversary's text on both sides")
            << Maybe(anniversary("旧")) << Maybe(anniversary("本机", "30")) << Maybe(anniversary("手机"))
            << Maybe(anniversary("手机", "30"))
            << Maybe(anniversary(std::string("本机") + syncrules::conflict_mark, "30")) << true << true << true
            << false;
        // A local deletion leaves nothing to keep, and upload true stands for sending the
        // deletion.
        QTest::newRow("deleted here") << Maybe(t) << none << Maybe(t) << none << none << true << false << false
                                      << false;
        // An edit on the server outweighs the local deletion: the edited record comes back and
        // nothing goes up.
        QTest::newRow("deleted here, edited there") << Maybe(t) << none << Maybe(task("手机")) << Maybe(task("手机"))
                                                    << none << false << false << false << false;
        // A deletion on the server is applied here, and deleted_here tells the caller so.
        QTest::newRow("deleted there") << Maybe(t) << Maybe(t) << none << none << none << false << false << false
                                       << true;
        // A local edit outweighs the server's deletion, and the record is uploaded again.
        QTest::newRow("deleted there, edited here") << Maybe(t) << Maybe(task("本机")) << none << Maybe(task("本机"))
                                                    << none << true << false << false << false;
        QTest::newRow("deleted on both sides")
            << Maybe(t) << none << none << none << none << false << false << false << false;
        // With no base, the item is being linked for the first time. Equal records on both sides
        // need no transfer.
        QTest::newRow("linked first, the same")
            << none << Maybe(t) << Maybe(t) << Maybe(t) << none << false << false << false << false;
        QTest::newRow("linked first, the state apart: the server's")
            << none << Maybe(t) << Maybe(task("买菜", "已完成")) << Maybe(task("买菜", "已完成")) << none << false
            << false << false << false;
        // With no base, two notes of one day are joined exactly as when both sides edited a note.
        QTest::newRow("linked first, two notes of a day")
            << none << Maybe(note("本机")) << Maybe(note("手机"))
            << Maybe(note(std::string("手机\r\n") + syncrules::note_separator + "\r\n本机")) << none << true << false
            << true << false;
        // An alarm without a time of day goes nowhere on the server: it
        // comes back as none, which is no change on either side.
        const Record lossy = task("买菜", "进行中", "20240305", "", 10);
        QTest::newRow("a field the server cannot keep") << Maybe(lossy) << Maybe(lossy) << Maybe(task("买菜"))
                                                        << Maybe(lossy) << none << false << false << false << false;
        const Record w = weekly("周报");
        // Remote exceptions are taken as they are, with no upload.
        QTest::newRow("a series with an occurrence changed there")
            << Maybe(w) << Maybe(w) << Maybe(weekly("周报", {moved})) << Maybe(weekly("周报", {moved})) << none << false
            << false << false << false;
        // The local text and the remote exceptions combine into one series, which is uploaded as
        // merged.
        QTest::newRow("a series: its text here, an occurrence there")
            << Maybe(w) << Maybe(weekly("周会")) << Maybe(weekly("周报", {moved, dropped}))
            << Maybe(weekly("周会", {moved, dropped})) << none << true << true << false << false;
        // The dropped exception made here is kept in both the merged series and the conflict copy,
        // while the text clashes as with tasks.
        QTest::newRow("a series' text on both sides")
            << Maybe(w) << Maybe(weekly("本机", {dropped})) << Maybe(weekly("手机")) << Maybe(weekly("手机", {dropped}))
            << Maybe(weekly(std::string("本机") + syncrules::conflict_mark, {dropped})) << true << true << true
            << false;
        QTest::newRow("a series deleted there, an occurrence changed here")
            << Maybe(w) << Maybe(weekly("周报", {moved})) << none << Maybe(weekly("周报", {moved})) << none << true
            << false << false << false;
        // The local note differs from base only by a trailing blank. The row expects the local
        // text kept, with no upload and no change counted.
        QTest::newRow("line ends the server evens out")
            << Maybe(note("a\r\nb")) << Maybe(note("a\r\nb ")) << Maybe(note("a\r\nb")) << Maybe(note("a\r\nb "))
            << none << false << false << false << false;
    }
    void every_case_of_an_item()
    {
        QFETCH(Maybe, base);
        QFETCH(Maybe, local);
        QFETCH(Maybe, remote);
        // Empty optionals stand for "never linked" (base) or "deleted" (a side).
        const Outcome out = syncrules::merge(base.record, local.record, remote.record);
        QTEST(Maybe(out.keep), "keep");
        QTEST(Maybe(out.copy), "copy");
        QTEST(out.upload, "upload");
        QTEST(out.merged, "merged");
        QTEST(out.conflict, "conflict");
        QTEST(out.deleted_here, "deleted_here");
    }

    // From the rows, asking starts when more than half of the linked items would be deleted: 5 of
    // 10 passes, 6 of 10 asks, 1 of 1 asks, 1 of 2 passes, and 0 of 0 passes.
    void deletions_that_need_the_users_word_data()
    {
        QTest::addColumn<int>("deleted");
        QTest::addColumn<int>("linked");
        QTest::addColumn<bool>("ask");
        QTest::newRow("none") << 0 << 10 << false;
        QTest::newRow("one of ten") << 1 << 10 << false;
        QTest::newRow("half") << 5 << 10 << false;
        QTest::newRow("more than half") << 6 << 10 << true;
        QTest::newRow("all: the calendar comes back empty") << 10 << 10 << true;
        QTest::newRow("the only one") << 1 << 1 << true;
        QTest::newRow("one of two") << 1 << 2 << false;
        QTest::newRow("nothing linked yet") << 0 << 0 << false;
    }
    void deletions_that_need_the_users_word()
    {
        QFETCH(int, deleted);
        QFETCH(int, linked);
        QTEST(syncrules::too_many_deletions(deleted, linked), "ask");
    }

    // A uid is kept as the file name only when it has neither a slash, a space, CJK characters, a
    // leading dot, nor a length of 200; an empty uid is not kept either. Otherwise another name is
    // made.
    void names_of_new_items_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<bool>("kept");
        QTest::newRow("the program's") << "0123456789abcdef0123456789abcdef" << true;
        QTest::newRow("with an at sign") << "task-1@velkin" << true;
        QTest::newRow("a slash") << "a/b" << false;
        QTest::newRow("a space") << "a b" << false;
        QTest::newRow("CJK") << "任务" << false;
        QTest::newRow("a dot first") << "..x" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("too long") << QString(200, 'a') << false;
    }
    void names_of_new_items()
    {
        QFETCH(QString, uid);
        QFETCH(bool, kept);
        const std::string name = syncrules::file_name_for(uid.toStdString());
        // Whatever the uid, the name ends in ".ics" and never contains a slash or a space, as
        // checked below.
        QVERIFY(name.ends_with(".ics"));
        QCOMPARE(name == uid.toStdString() + ".ics", kept);
        QVERIFY(name.find('/') == std::string::npos && name.find(' ') == std::string::npos);
    }

    // What the sync keeps of a series reads back as the series, whatever
    // its texts hold; a kept text that is damaged reads as nothing.
    void the_fields_of_a_series_read_back()
    {
        // Texts full of colons, digits and line feeds, and series with both kinds of exception,
        // must survive the round trip unchanged.
        for (const Record& r : {weekly("周报"), weekly("a:1:b\n", {moved, dropped})})
            QCOMPARE(exchange::record_of_fields(exchange::fields_text(r)), std::optional<Record>(r));
        const std::string good = exchange::fields_text(weekly("周报", {moved}));
        // The broken inputs are a good text short by three characters, a good text with "9:"
        // appended, the leading "6:series" alone, and a text whose first eight characters are
        // replaced.
        for (const std::string& broken : {good.substr(0, good.size() - 3), good + "9:", std::string("6:series"),
                                          exchange::fields_text(weekly("周报")).replace(0, 8, "6:seriex")})
            QCOMPARE(exchange::record_of_fields(broken), std::optional<Record>());
        // A text that is not an exception list reads as no value, while an empty text is an empty
        // list of exceptions.
        QCOMPARE(exchange::exceptions_of_text("1:a"), std::optional<std::vector<DatedException>>());
        QCOMPARE(exchange::exceptions_of_text(""),
                 std::optional<std::vector<DatedException>>(std::vector<DatedException>{}));
    }

    void link_keys_by_day_and_text()
    {
        // Tasks link by day and text, and their state does not count.
        QCOMPARE(syncrules::link_key(task("买菜")), syncrules::link_key(task("买菜", "已完成")));
        QVERIFY(syncrules::link_key(task("买菜")) != syncrules::link_key(task("买菜", "进行中", "20240306")));
        // Notes link by day alone, so two notes of one day share a key, which is what joins them
        // on a first sync.
        QCOMPARE(syncrules::link_key(note("a")), syncrules::link_key(note("b")));
        QVERIFY(syncrules::link_key(anniversary("x")) != syncrules::link_key(anniversary("y")));
        // A series never links to a one-off task, even one with the same first day and text.
        QVERIFY(syncrules::link_key(weekly("买菜")) != syncrules::link_key(task("买菜", "进行中", "20240301")));
    }
};

QTEST_GUILESS_MAIN(TestRules)
#include "test_rules.moc"
