// The search window: what a row shows, the list following the typing, the
// choice of a row going to its day and page, and the way in from the menu
// and by Ctrl+F.
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>
#include <QTabWidget>
#include <QtTest>

#include "../mainwindow/windowfixture.h"
#include "modal_answer.h"
#include "search/indexprogress.h"
#include "search/resultformat.h"
#include "search/searchwindow.h"
#include "storage/daydata.h"
#include "tasks/taskflags.h"
#include "uikit/modal.h"

namespace {

// Separators become "-" so that each entry's index in the list matches its position in the menu,
// which the ordering check in menu_item_and_shortcut relies on.
QStringList menu_texts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Types `text` into the window's box and waits for the list to follow.
void search_for(QDialog& window, const QString& text, int rows)
{
    auto* edit = child<QLineEdit>(&window, "Edit_find");
    edit->setText(text);
    // QTRY_COMPARE keeps polling until the count matches or it times out, so a list that refills
    // only after some delay still passes.
    QTRY_COMPARE(child<QListWidget>(&window, "lv_result")->count(), rows);
}

}  // namespace

class TestSearchWindow : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function and every data row. Clearing the hook stops one test's dialog
    // handler from catching dialogs opened in the next.
    void cleanup() { uikit::set_modal_hook({}); }

    // The last two rows fall outside the lunar tables, where the caption keeps only the date and
    // the weekday.
    void day_caption_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Spring Festival") << QDate(2024, 2, 10) << "2024-02-10 周六 正月初一";
        QTest::newRow("a leap month") << QDate(2023, 3, 25) << "2023-03-25 周六 闰二初四";
        QTest::newRow("before the lunar tables") << QDate(1900, 12, 31) << "1900-12-31 周一";
        QTest::newRow("after the lunar tables") << QDate(2051, 1, 1) << "2051-01-01 周日";
    }
    void day_caption()
    {
        QFETCH(QDate, date);
        QFETCH(QString, caption);
        QCOMPARE(search::day_caption(date), caption);
    }

    // <M> and </M> mark where highlighting is expected; excerpt_and_marks expands them. In the
    // long row, 100 x's, the match and 100 y's are cut to 15 x's, the match and 43 y's, with an
    // ellipsis on each side. When no line holds the text, the first line comes back without marks.
    void excerpt_and_marks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QString>("html");
        QTest::newRow("every occurrence, any case") << "Report, report"
                                                    << "REPORT"
                                                    << "<M>Report</M>, <M>report</M>";
        QTest::newRow("the line holding it") << "春节\n  第二行：周报草稿"
                                             << "周报"
                                             << "第二行：<M>周报</M>草稿";
        QTest::newRow("markup escaped") << "a<b>&c"
                                        << "<b>"
                                        << "a<M>&lt;b&gt;</M>&amp;c";
        QTest::newRow("no line holds it") << "第一行\n第二行"
                                          << "周报"
                                          << "第一行";
        QTest::newRow("long line cut around it")
            << QString(100, QLatin1Char('x')) + "周报" + QString(100, 'y') << "周报"
            << "…" + QString(15, 'x') + "<M>周报</M>" + QString(43, 'y') + "…";
    }
    void excerpt_and_marks()
    {
        QFETCH(QString, text);
        QFETCH(QString, wanted);
        QFETCH(QString, html);
        html.replace("<M>", "<span style=\"background:#FFE27A\">").replace("</M>", "</span>");
        // The excerpt is cut first and the marks are applied to that excerpt, so the expected html
        // covers both steps.
        QCOMPARE(search::highlighted(search::excerpt(text, wanted), wanted), html);
    }

    // "查找…" stands right above "纪念日提醒", and Ctrl+F opens the window
    // once the list on show is written back, so that the search sees it.
    void menu_item_and_shortcut()
    {
        WindowFixture fixture;
        auto window = fixture.open_window(QDate(2024, 2, 10));
        // This writes a task straight into the database while schedule_changed is set, so the list
        // on show (empty for this day) differs from what is stored.
        daydata::replace_tasks(*app_database, "20240210", {{"A", "进行中", "not on show"}});
        tasks::schedule_changed = true;
        const QStringList texts = menu_texts(child<QMenu>(window.get(), "pm_menu"));
        QCOMPARE(texts.indexOf("查找…") + 1, texts.indexOf("纪念日提醒"));
        QString opened;
        QStringList unnamed;
        // Instead of running the dialog, the hook records its title and any controls lacking an
        // accessible name, then returns Rejected so no row is chosen.
        uikit::set_modal_hook([&](QDialog& dialog) {
            opened = dialog.windowTitle();
            unnamed = testing::controls_without_accessible_name(&dialog);
            return int{QDialog::Rejected};
        });
        // The window is activated so the Ctrl+F key press reaches its shortcut.
        window->activateWindow();
        QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(opened, QStringLiteral("查找"));
        QCOMPARE(unnamed, QStringList());
        // Both checks prove the write-back happened first: the flag is cleared, and the directly
        // written task has been replaced by the empty list that was on show.
        QVERIFY(!tasks::schedule_changed);
        QVERIFY(daydata::load_tasks(*app_database, "20240210").empty());
    }

    // Enter goes to the first row's day, a note's on the note page; the
    // count tells the rows beyond the list.
    void chosen_row_becomes_the_selected_day_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("daykey");
        QTest::addColumn<int>("page");
        // "周报" matches tasks on 20240305 and 20240101; the expected day is the later one, and page
        // 0 is the task page. "DRAFT" matches the note's second line regardless of case, so page
        // 1, the note page, is expected.
        QTest::newRow("a task, newest first") << "周报" << 2 << "20240305" << 0;
        QTest::newRow("a note's second line, Latin of another case") << "DRAFT" << 1 << "20231231" << 1;
    }
    void chosen_row_becomes_the_selected_day()
    {
        QFETCH(QString, text);
        QFETCH(int, rows);
        QFETCH(QString, daykey);
        QFETCH(int, page);
        WindowFixture fixture;
        {
            // The block ends db's lifetime before the window opens the same data file.
            auto db = fixture.prepared_data_file();
            daydata::replace_tasks(*db, "20240305", {{"A", "进行中", "写周报"}});
            daydata::replace_tasks(*db, "20240101", {{"B", "已完成", "周报已发"}});
            daydata::replace_note(*db, "20231231", "年终\nthe draft of the year");
        }
        auto window = fixture.open_window(QDate(2024, 2, 10));
        // The hook shows the dialog without a modal loop, searches, presses Return on the box, and
        // returns the result exec would have given.
        uikit::set_modal_hook([&](QDialog& dialog) {
            dialog.show();
            search_for(dialog, text, rows);
            QTest::keyClick(child<QLineEdit>(&dialog, "Edit_find"), Qt::Key_Return);
            return dialog.result();
        });
        // Triggering N_find opens the search dialog, which reaches the hook above.
        child<QAction>(window.get(), "N_find")->trigger();
        QCOMPARE(window->sel_daykey(), daykey);
        QCOMPARE(child<QTabWidget>(window.get(), "RzPageControl_date")->currentIndex(), page);
        // The fixture's messages stay empty, so no error or notice was raised along the way.
        QVERIFY(fixture.messages.isEmpty());
    }

    void list_is_capped_and_the_rest_counted()
    {
        WindowFixture fixture;
        {
            auto db = fixture.prepared_data_file();
            // There are 601 matching tasks on one day. The list stops at 500, and the label
            // reports the remaining 601 − 500 = 101.
            std::vector<daydata::Task> tasks(601, daydata::Task{"A", "进行中", "周报"});
            daydata::replace_tasks(*db, "20240305", tasks);
        }
        auto window = fixture.open_window(QDate(2024, 2, 10));
        search::Tfrm_search dialog(window.get());
        dialog.show();
        search_for(dialog, "周报", 500);
        QVERIFY(child<QLabel>(&dialog, "Label_count")->text().contains("另有 101 条未列出"));
        // A search with no matches empties the list and changes the label to its not-found text.
        search_for(dialog, "没有的字", 0);
        QVERIFY(child<QLabel>(&dialog, "Label_count")->text().contains("没有找到"));
    }

    // The building of a large file's index is shown while it lasts; a
    // small file's is not.
    void index_building_shown_for_large_files()
    {
        search::IndexBuildProgress progress(nullptr);
        const auto step = progress.callback();
        // step takes (done, total). A total of 100 shows no dialog, while a total of 50000 shows
        // one at once.
        step(0, 100);
        QVERIFY(!progress.dialog());
        step(0, 50000);
        QVERIFY(progress.dialog() && progress.dialog()->isVisible());
        step(30000, 50000);
        QCOMPARE(progress.dialog()->value(), 30);
        step(50000, 50000);
        // Reaching the total removes the dialog again.
        QVERIFY(!progress.dialog());
    }
};

QTEST_MAIN(TestSearchWindow)
#include "test_search_window.moc"
