// The note manager opened from the note page's "管理": its tree of the days
// that have a note, the note of the day chosen, the write-back of a changed
// note on a change of node and at the close, the text box that takes no
// typing without a day, what a failed write keeps, and the note page
// brought up to date afterwards.
#include <QAccessible>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "modal_answer.h"
#include "modal_window.h"
#include "notehelpers.h"
#include "notes/notemanage.h"
#include "storage/daydata.h"
#include "tree_paths.h"
#include "uikit/datetree.h"

namespace {

// Wraps the manager dialog and finds its controls by object name. Tree paths are written as
// "年/月/日" node texts joined by "/".
struct Manager {
    QDialog& d;

    uikit::DateTree* tree() const { return child<uikit::DateTree>(&d, "RzTreeView1"); }
    QPlainTextEdit* memo() const { return child<QPlainTextEdit>(&d, "Memo1"); }
    QTreeWidgetItem* node(const QString& path) const { return testing::node_at(tree(), path); }
    void choose(const QString& path) const { testing::choose_node(tree(), path); }
    void close() const { child<QPushButton>(&d, "Button1")->click(); }
    // Types at the end of the text, as the user does.
    void type(const QString& text) const
    {
        // Moving the cursor to the end makes typing append. keyClicks sends real key events, so a
        // read-only box rejects them, unlike setPlainText.
        memo()->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo(), text);
    }
};

void with_manager(TFRM_Date* w, const std::function<void(Manager&)>& answer)
{
    // The first lambda opens the manager by clicking Button9 on the main window; the second
    // receives the dialog while it is open.
    testing::with_modal_window([w] { child<QPushButton>(w, "Button9")->click(); },
                               [&](QDialog& d) {
                                   Manager m{d};
                                   answer(m);
                               });
}

// Four rows with dates as 8-digit text; 20240210 is the "today" every test opens on.
const char* four_notes = "('20240210','today'), ('20240212','the twelfth'), ('20240301','march'),"
                         " ('20231231','last year')";

std::string note_id(const char* day)
{
    // The smallest ID of a day's rows. An ID that is the same before and after shows that the row
    // was not replaced by a new one.
    return app_database->query("SELECT min(ID) FROM vk_note WHERE sDate = ?", {std::string(day)}).field_text(0);
}

void fail_note_inserts()
{
    // A TEMP trigger aborts every insert into vk_note with the text "disk full", which the tests
    // look for in the message shown. It stays on this connection until heal_note_inserts drops it.
    app_database->execute("CREATE TEMP TRIGGER no_insert BEFORE INSERT ON main.vk_note"
                          " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
}
void heal_note_inserts() { app_database->execute("DROP TRIGGER no_insert"); }

}  // namespace

class TestNoteManage : public QObject {
    Q_OBJECT

private slots:
    void the_window_and_its_controls();
    void no_notes_give_an_empty_tree();
    void days_are_in_order_and_a_stored_date_that_is_no_day_gets_no_node();
    void the_text_box_takes_no_typing_without_a_day();
    // QtTest pairs the data function whose name ends in "_data" with the test of the same name, so
    // the rows declared there feed this test.
    void text_set_through_the_accessible_interface_changes_no_stored_note_data();
    void text_set_through_the_accessible_interface_changes_no_stored_note();

    void a_day_shows_its_note_and_leaving_it_unchanged_writes_nothing();
    void a_typed_note_is_written_trimmed_when_another_day_is_chosen();
    void an_emptied_note_loses_its_row_and_mark_at_once();
    void every_way_of_closing_writes_back();

    void a_failed_write_at_the_close_keeps_the_window_open();
    void a_failed_write_on_a_change_of_node_keeps_the_day_on_screen();
    void a_note_that_cannot_be_read_stays_read_only();
    void days_that_cannot_be_read_leave_the_manager_shut();

    void the_note_page_shows_the_manager_s_changes();
    void a_session_ending_under_the_manager_writes_its_note();
};

void TestNoteManage::the_window_and_its_controls()
{
    WindowFixture f;
    auto w = open_with_notes(f, QDate(2024, 2, 10), four_notes);
    with_manager(w.get(), [&](Manager& m) {
        QCOMPARE(m.d.objectName(), QStringLiteral("frm_note_manage"));
        QCOMPARE(m.d.windowTitle(), QStringLiteral("备忘录管理"));
        QCOMPARE(m.d.size(), QSize(662, 479));
        QVERIFY(m.d.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(m.d.parentWidget(), w.get());
        QCOMPARE(m.tree()->geometry(), QRect(7, 8, 185, 431));
        QCOMPARE(m.memo()->geometry(), QRect(198, 8, 456, 431));
        auto* close = child<QPushButton>(&m.d, "Button1");
        QCOMPARE(close->geometry(), QRect(579, 446, 75, 25));
        QCOMPARE(close->text(), QStringLiteral("关闭"));
        QCOMPARE(m.memo()->font().family(), QStringLiteral("微软雅黑"));
        QCOMPARE(m.memo()->font().pointSize(), 9);
        QCOMPARE(m.memo()->palette().color(QPalette::Text), QColor(0x00, 0x40, 0x80));
        QCOMPARE(m.memo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(m.tree()->indentation(), 23);
        // At the opening nothing is chosen, the year nodes are collapsed, and the box is empty and
        // read-only.
        QVERIFY(m.tree()->selectedItems().isEmpty());
        QVERIFY(!m.node("2024年")->isExpanded());
        QCOMPARE(m.memo()->toPlainText(), QString());
        QVERIFY(m.memo()->isReadOnly());
        QCOMPARE(testing::controls_without_accessible_name(&m.d), QStringList());
        m.close();
    });
}

void TestNoteManage::no_notes_give_an_empty_tree()
{
    WindowFixture f;
    auto w = f.open_window(QDate(2024, 2, 10));
    with_manager(w.get(), [&](Manager& m) {
        QCOMPARE(m.tree()->topLevelItemCount(), 0);
        QCOMPARE(m.memo()->toPlainText(), QString());
        m.close();
    });
    QVERIFY(f.messages.isEmpty());
}

// Rows written by other means: two rows of one day give one node, and a
// date that is no day gets none; the window opens all the same.
void TestNoteManage::days_are_in_order_and_a_stored_date_that_is_no_day_gets_no_node()
{
    WindowFixture f;
    // The valid dates are 1 Dec 2024, 5 Jan 2024 (two rows), 31 Dec 1901 and the integer 20240131.
    // The text "2024-1-5", the non-existent 30 Feb, NULL, '' and "abcdefgh" get no node.
    auto w = open_with_notes(f, QDate(2024, 2, 10),
                             "('20241201','december'), ('20240105','first'), ('20240105','second row'),"
                             " ('19011231','old'), ('2024-1-5','x'), ('20240230','x'), (NULL,'x'), ('','x'),"
                             " ('abcdefgh','x'), (20240131,'a number')");
    with_manager(w.get(), [&](Manager& m) {
        // Each level of the outline is indented by one more space. Years, months and days come in
        // ascending order, and the two 5 Jan rows give one node.
        QCOMPARE(testing::outline(m.tree()),
                 (QStringList{"1901年", " 12月", "  31日", "2024年", " 01月", "  05日", "  31日", " 12月", "  01日"}));
        m.choose("2024年/01月/05日");
        QCOMPARE(m.memo()->toPlainText(), QStringLiteral("first"));
        m.choose("2024年/01月/31日");
        // A date stored as an integer still finds its row, and its note is shown.
        QCOMPARE(m.memo()->toPlainText(), QStringLiteral("a number"));
        m.close();
    });
    // The rows that are no day raise no message.
    QVERIFY(f.messages.isEmpty());
}

// Nothing typed can land on a day that is not on screen: manage_note_day
// still names the day of an earlier opening.
void TestNoteManage::the_text_box_takes_no_typing_without_a_day()
{
    WindowFixture f;
    auto w = open_with_notes(f, QDate(2024, 2, 10), four_notes);
    with_manager(w.get(), [&](Manager& m) {
        m.choose("2024年/02月/12日");
        m.close();
    });
    // Closing the manager clears the day it had chosen.
    QCOMPARE(notes::manage_note_day, QString());  // forgotten with its window
    const std::string id = note_id("20240212");
    with_manager(w.get(), [&](Manager& m) {
        QVERIFY(!notes::note_modified);
        m.type("at the opening");
        // At the opening the box is read-only, so typing changes nothing and note_modified stays
        // false.
        QCOMPARE(m.memo()->toPlainText(), QString());
        m.choose("2024年/03月/01日");
        m.type(" more");
        QCOMPARE(m.memo()->toPlainText(), QStringLiteral("march more"));
        QVERIFY(!m.memo()->isReadOnly());
        // Choosing a month node writes the changed note of 1 March first. Then the box is emptied
        // and made read-only, so typing after a month or a year node is dropped.
        m.choose("2024年/03月");  // writes 1 March, then shows nothing
        QCOMPARE(m.memo()->toPlainText(), QString());
        QVERIFY(m.memo()->isReadOnly());
        m.type("after a month");
        m.choose("2023年");
        m.type("after a year");
        QCOMPARE(m.memo()->toPlainText(), QString());
        QVERIFY(!notes::note_modified);
        m.close();
    });
    QCOMPARE(notes::manage_note_day, QString());
    QCOMPARE(stored_notes("20240301"), QStringList{"march more"});
    // The 12 Feb row was not rewritten, since its ID and text are the same as before.
    QCOMPARE(note_id("20240212"), id);
    QCOMPARE(stored_notes("20240212"), QStringList{"the twelfth"});
}

// An accessibility client (a dictation tool) can set the text of a box that
// takes no typing.  Set so, with no day on screen or with a day whose note
// could not be read, it must not land on any day, nor on the day of an
// earlier opening.
void TestNoteManage::text_set_through_the_accessible_interface_changes_no_stored_note_data()
{
    // "before" names the node chosen before the text is set; empty means none.
    QTest::addColumn<QString>("before");  // the node chosen before the text is set; "" for none
    QTest::newRow("at the opening") << "";
    QTest::newRow("after a month node") << "2024年/03月";
    QTest::newRow("after a year node") << "2023年";
}

void TestNoteManage::text_set_through_the_accessible_interface_changes_no_stored_note()
{
    QFETCH(QString, before);
    WindowFixture f;
    auto w = open_with_notes(f, QDate(2024, 2, 10), four_notes);
    with_manager(w.get(), [&](Manager& m) {
        m.choose("2024年/02月/12日");
        m.close();
    });
    with_manager(w.get(), [&](Manager& m) {
        if (!before.isEmpty())
            m.choose(before);
        QVERIFY(m.memo()->isReadOnly());
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(m.memo());
        QVERIFY(box && box->editableTextInterface());
        // The accessible interface inserts text even though the box is read-only, which typing
        // could not do.
        box->editableTextInterface()->insertText(0, QStringLiteral("dictated"));
        m.close();
    });
    // None of the notes changed, nothing is marked modified and no message appeared.
    QCOMPARE(stored_notes("20240212"), QStringList{"the twelfth"});
    QCOMPARE(stored_notes("20240301"), QStringList{"march"});
    QCOMPARE(stored_notes("20231231"), QStringList{"last year"});
    QVERIFY(!notes::note_modified);
    QVERIFY(f.messages.isEmpty());
}

void TestNoteManage::a_day_shows_its_note_and_leaving_it_unchanged_writes_nothing()
{
    WindowFixture f;
    auto w = open_with_notes(f, QDate(2024, 2, 10), four_notes);
    const std::string id = note_id("20240212");
    with_manager(w.get(), [&](Manager& m) {
        m.choose("2024年/02月/12日");
        // The chosen day is held as its stored 8-digit key.
        QCOMPARE(notes::manage_note_day, QStringLiteral("20240212"));
        QCOMPARE(m.memo()->toPlainText(), QStringLiteral("the twelfth"));
        QVERIFY(!notes::note_modified);
        QVERIFY(!m.memo()->isReadOnly());
        // Choosing the node already chosen is not a change, so nothing is written.
        m.choose("2024年/02月/12日");  // the node already chosen: no change
        m.choose("2024年/02月/10日");
        QCOMPARE(m.memo()->toPlainText(), QStringLiteral("today"));
        m.close();
    });
    // Leaving 12 Feb unchanged did not replace its row.
    QCOMPARE(note_id("20240212"), id);
    QVERIFY(f.messages.isEmpty());
}

void TestNoteManage::a_typed_note_is_written_trimmed_when_another_day_is_chosen()
{
    WindowFixture f;
    auto w = open_with_notes(f, QDate(2024, 2, 10), four_notes);
    with_manager(w.get(), [&](Manager& m) {
        m.choose("2024年/03月/01日");
        // Selecting all and pressing Return replaces the text with a newline, so the box holds "\n
        // line one\nline \"two\"  \n".
        m.memo()->selectAll();
        QTest::keyClick(m.memo(), Qt::Key_Return);
        m.type("  line one");
        QTest::keyClick(m.memo(), Qt::Key_Return);
        m.type("line \"two\"  ");
        QTest::keyClick(m.memo(), Qt::Key_Return);
        QVERIFY(notes::note_modified);
        // Nothing is written while the day stays chosen.
        QCOMPARE(stored_notes("20240301"), QStringList{"march"});
        m.choose("2024年/02月/12日");
        // The whole text is trimmed at both ends and its line breaks are stored as "\r\n". Inner
        // spaces and the quotes are kept.
        QCOMPARE(stored_notes("20240301"), QStringList{"line one\r\nline \"two\""});
        QCOMPARE(m.memo()->toPlainText(), QStringLiteral("the twelfth"));
        QVERIFY(!notes::note_modified);
        m.choose("2024年/03月/01日");
        // When read back, the stored "\r\n" appears as "\n" in the box.
        QCOMPARE(m.memo()->toPlainText(), QStringLiteral("line one\nline \"two\""));
        m.close();
    });
}

// The month view follows each write at once, while the manager is open;
// the emptied day keeps its node until the next opening.
void TestNoteManage::an_emptied_note_loses_its_row_and_mark_at_once()
{
    WindowFixture f;
    auto w = open_with_notes(f, QDate(2024, 2, 10), four_notes);
    QVERIFY(note_mark_shown(w.get(), 12));
    with_manager(w.get(), [&](Manager& m) {
        m.choose("2024年/02月/12日");
        m.memo()->selectAll();
        QTest::keyClick(m.memo(), Qt::Key_Delete);
        // After deleting the text, only spaces and a tab are left, so the trimmed note is empty.
        m.type(" \t ");
        m.choose("2024年/02月");
        // Writing an empty note removes the day's row, and the month view drops its mark while the
        // manager is still open.
        QVERIFY(stored_notes("20240212").isEmpty());
        QVERIFY(!note_mark_shown(w.get(), 12));
        m.choose("2024年/02月/12日");
        QCOMPARE(m.memo()->toPlainText(), QString());
        // The node of the emptied day stays, and choosing it gives an empty box that can be typed
        // in.
        QVERIFY(!m.memo()->isReadOnly());
        m.close();
    });
    with_manager(w.get(), [&](Manager& m) {
        // At the next opening the tree is rebuilt from the rows, so the emptied day has no node.
        QCOMPARE(m.node("2024年/02月/12日"), nullptr);
        m.close();
    });
}

void TestNoteManage::every_way_of_closing_writes_back()
{
    WindowFixture f;
    auto w = open_with_notes(f, QDate(2024, 2, 10), four_notes);
    const std::vector<std::pair<QString, std::function<void(Manager&)>>> ways{
        {"by 关闭", [](Manager& m) { m.close(); }},
        {"by the close box", [](Manager& m) { m.d.close(); }},
        {"by Escape", [](Manager& m) { QTest::keyClick(&m.d, Qt::Key_Escape); }},
    };
    // Each way of closing writes its own name as the note of 1 March. The same window is used
    // throughout, so every pass overwrites the last.
    for (const auto& [way, close] : ways) {
        with_manager(w.get(), [&](Manager& m) {
            m.choose("2024年/03月/01日");
            m.memo()->setPlainText(way);
            close(m);
        });
        QCOMPARE(stored_notes("20240301"), QStringList{way});
        QVERIFY(!notes::note_modified);
    }
    QVERIFY(f.messages.isEmpty());
}

void TestNoteManage::a_failed_write_at_the_close_keeps_the_window_open()
{
    WindowFixture f;
    auto w = open_with_notes(f, QDate(2024, 2, 10), four_notes);
    with_manager(w.get(), [&](Manager& m) {
        m.choose("2024年/03月/01日");
        m.type(", typed");
        fail_note_inserts();
        m.close();
        // The failed insert shows one message carrying the database's "disk full" text.
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages.first().contains("disk full"), qPrintable(f.messages.first()));
        // The window stays open with its text and the modified flag, and the stored note is still
        // the old one.
        QVERIFY(m.d.isVisible());
        QVERIFY(notes::note_modified);
        QCOMPARE(m.memo()->toPlainText(), QStringLiteral("march, typed"));
        QCOMPARE(stored_notes("20240301"), QStringList{"march"});
        // The close box tries the write again, which fails again with a second message.
        m.d.close();  // the close box tries again
        QCOMPARE(f.messages.size(), 2);
        QVERIFY(m.d.isVisible());
        heal_note_inserts();
        // Once inserts work again, "关闭" writes the typed note.
        m.close();
    });
    QCOMPARE(stored_notes("20240301"), QStringList{"march, typed"});
}

void TestNoteManage::a_failed_write_on_a_change_of_node_keeps_the_day_on_screen()
{
    WindowFixture f;
    auto w = open_with_notes(f, QDate(2024, 2, 10), four_notes);
    with_manager(w.get(), [&](Manager& m) {
        m.choose("2024年/03月/01日");
        m.type(", typed");
        fail_note_inserts();
        // Choosing the month node tries to write 1 March and fails.
        m.choose("2024年/02月");
        QCOMPARE(f.messages.size(), 1);
        // The tree returns to the earlier node only after the click has been handled, so pending
        // events run before the tree is checked.
        QCoreApplication::processEvents();  // the tree goes back once the click is over
        QCOMPARE(m.tree()->currentItem(), m.node("2024年/03月/01日"));
        QCOMPARE(m.tree()->selectedItems(), QList<QTreeWidgetItem*>{m.node("2024年/03月/01日")});
        QCOMPARE(m.memo()->toPlainText(), QStringLiteral("march, typed"));
        // The day, the modified flag and the editable box are all kept, so the typed text can
        // still be written later.
        QCOMPARE(notes::manage_note_day, QStringLiteral("20240301"));
        QVERIFY(notes::note_modified);
        QVERIFY(!m.memo()->isReadOnly());
        heal_note_inserts();
        // With inserts working again, leaving 1 March writes it and shows 12 Feb.
        m.choose("2024年/02月/12日");
        QCOMPARE(m.memo()->toPlainText(), QStringLiteral("the twelfth"));
        m.close();
    });
    QCOMPARE(stored_notes("20240301"), QStringList{"march, typed"});
}

void TestNoteManage::a_note_that_cannot_be_read_stays_read_only()
{
    WindowFixture f;
    auto w = open_with_notes(f, QDate(2024, 2, 10), four_notes);
    // The table is renamed, and a view under the old name returns json('{') for 1 March. Reading
    // that note raises a JSON error, while the other days read as before.
    app_database->execute("ALTER TABLE vk_note RENAME TO stored_notes");
    app_database->execute("CREATE VIEW vk_note AS SELECT ID, sDate,"
                          " CASE WHEN sDate = '20240301' THEN json('{') ELSE sNote END AS sNote FROM stored_notes");
    with_manager(w.get(), [&](Manager& m) {
        m.choose("2024年/03月/01日");
        QCOMPARE(f.messages.size(), 1);
        // A failed read shows one message and leaves the box read-only, so typing cannot put text
        // on that day.
        QVERIFY(m.memo()->isReadOnly());
        m.type("over it");
        QCOMPARE(m.memo()->toPlainText(), QString());
        m.choose("2024年/02月/12日");
        QVERIFY(!m.memo()->isReadOnly());
        m.close();
    });
    // The stored row of 1 March under the renamed table is untouched.
    QCOMPARE(app_database->query("SELECT sNote FROM stored_notes WHERE sDate = '20240301'").field_text(0),
             std::string("march"));
}

void TestNoteManage::days_that_cannot_be_read_leave_the_manager_shut()
{
    WindowFixture f;
    auto w = open_with_notes(f, QDate(2024, 2, 10), four_notes);
    // A TEMP view with the same name is found before the main table. Reading the days from it
    // fails with SQLite's JSON error.
    app_database->execute("CREATE TEMP VIEW vk_note AS SELECT json('{') AS sDate");
    QStringList opened;
    // Any dialog opened would be recorded here; none is, since the manager does not open when its
    // days cannot be read.
    uikit::set_modal_hook([&](QDialog& d) {
        opened << d.objectName();
        return int(QDialog::Rejected);
    });
    child<QPushButton>(w.get(), "Button9")->click();
    uikit::set_modal_hook({});
    QVERIFY(opened.isEmpty());
    QVERIFY(!f.messages.isEmpty());
    QVERIFY2(f.messages.first().contains("JSON"), qPrintable(f.messages.first()));
    // Dropping the view makes the main table visible again.
    app_database->execute("DROP VIEW temp.vk_note");
}

void TestNoteManage::the_note_page_shows_the_manager_s_changes()
{
    WindowFixture f;
    auto w = open_with_notes(f, QDate(2024, 2, 10), four_notes);
    with_manager(w.get(), [&](Manager& m) {
        m.choose("2024年/02月/10日");
        // The padded text is written trimmed when 12 Feb is chosen; clearing 12 Feb is written at
        // the close.
        m.memo()->setPlainText("\n  today, changed  \n");
        m.choose("2024年/02月/12日");
        m.memo()->clear();
        m.close();
    });
    // The note page shows the trimmed text of 10 Feb, and the marks follow both writes. The
    // selected day is still 10 Feb.
    QCOMPARE(note_memo(w.get())->toPlainText(), QStringLiteral("today, changed"));
    QVERIFY(note_mark_shown(w.get(), 10));
    QVERIFY(!note_mark_shown(w.get(), 12));
    QCOMPARE(w->sel_daykey(), QStringLiteral("20240210"));
    QVERIFY(f.messages.isEmpty());
}

// A session that ends while the manager is open writes its note, and the
// main window does not reach for the closed data file afterwards.
void TestNoteManage::a_session_ending_under_the_manager_writes_its_note()
{
    WindowFixture f;
    auto w = open_with_notes(f, QDate(2024, 2, 10), four_notes);
    with_manager(w.get(), [&](Manager& m) {
        m.choose("2024年/03月/01日");
        m.type(" at the end");
        // winexit writes the changed note at once and clears the modified flag, while the manager
        // is still open.
        w->winexit();
        QCOMPARE(stored_notes("20240301"), QStringList{"march at the end"});
        QVERIFY(!notes::note_modified);
        m.type(", closing");
        w->close();
        // Closing the main window closes the data file.
        QVERIFY(!app_database);
        m.close();
    });
    QVERIFY(f.messages.isEmpty());
    // A new connection on the same file reads what was stored.
    TSQLiteDatabase file(f.folder() + "velkin.db");
    // The stored note holds both parts typed, and no message appeared.
    QCOMPARE(daydata::load_note(file, "20240301"), std::optional<std::string>("march at the end, closing"));
}

QTEST_MAIN(TestNoteManage)
#include "test_notemanage.moc"
