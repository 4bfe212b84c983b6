// The task editor frm_plan and the reschedule dialog frm_taskchange on
// their own, and the plan string between the editor and the lists.
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "modal_answer.h"
#include "tasks/taskchangedialog.h"
#include "taskfixture.h"
#include "uikit/messagebox.h"

using tasks::TaskRow;

// Cases for the two dialogs and the plan-string helpers; a message-box hook records the boxes'
// texts instead of showing them.
class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before each case: it clears the recorded texts and installs a hook that
    // records each box's text and answers Ok at once.
    void init()
    {
        messages.clear();
        uikit::set_message_box_hook([this](const uikit::MessageBoxRequest& r) {
            messages << r.text;
            return QMessageBox::Ok;
        });
    }
    // Runs after each case and removes the hook by passing an empty function.
    void cleanup() { uikit::set_message_box_hook({}); }

    void plan_strings_carry_every_category_and_state()
    {
        const QStringList states{"进行中", "已完成"};
        for (int c = 0; c < 4; ++c)
            for (int s = 0; s < 2; ++s) {
                // The text has a semicolon, a quote and spaces at both ends, all of which must
                // survive the round trip.
                const TaskRow task{QString("ABCD")[c], states[s], " text with ; and \" "};
                const QString plan = tasks::plan_of(task);
                // A plan string is the category digit, the state digit, then the text: category C
                // (c = 2), done (s = 1) gives "21" followed by the text.
                QCOMPARE(plan, QString::number(c) + QString::number(s) + task.text);
                QCOMPARE(tasks::task_of_plan(plan), task);
            }
        // Any state but "进行中" is offered as finished, any state digit but
        // "0" read as finished; a category the editor does not know is
        // offered as the first.
        QCOMPARE(tasks::plan_of({"B", "暂停", "x"}), QStringLiteral("11x"));
        QCOMPARE(tasks::task_of_plan("17x").state, QStringLiteral("已完成"));
        // An unknown category and an empty one both become digit 0, the first category.
        QCOMPARE(tasks::plan_of({"Z", "进行中", "x"}), QStringLiteral("00x"));
        QCOMPARE(tasks::plan_of({"", "进行中", "x"}), QStringLiteral("00x"));
        // A category digit the editor does not know, 9, reads back as A.
        QCOMPARE(tasks::task_of_plan("90x").category, QStringLiteral("A"));
    }

    void blanks_are_spaces_and_control_characters()
    {
        QVERIFY(tasks::is_blank(""));
        // Tab, carriage return, newline and the control character \x01 count as blank like spaces.
        QVERIFY(tasks::is_blank(" \t\r\n\x01 "));
        QVERIFY(!tasks::is_blank(" x "));
        QVERIFY(!tasks::is_blank(QStringLiteral("\u3000")));  // an ideographic space is text
        // Trimming removes the tab, spaces, \x02 and newline at both ends but keeps the spaces
        // inside.
        QCOMPARE(tasks::trim_blanks("\t 31 a b \x02\n"), QStringLiteral("31 a b"));
    }

    void a_new_task_opens_empty_with_the_first_choices()
    {
        // An empty plan string opens the editor for a new task.
        tasks::PlanDialog d("");
        QCOMPARE(d.objectName(), QStringLiteral("frm_plan"));
        QCOMPARE(d.windowTitle(), QStringLiteral("新建任务"));
        QCOMPARE(d.size(), QSize(325, 490));
        QVERIFY(child<QRadioButton>(&d, "RadioGroup2_0")->isChecked());
        QVERIFY(child<QRadioButton>(&d, "RadioGroup1_0")->isChecked());
        QCOMPARE(child<QPlainTextEdit>(&d, "Memo1")->toPlainText(), QString());
        QCOMPARE(child<QGroupBox>(&d, "RadioGroup2")->title(), QStringLiteral("状态"));
        QCOMPARE(child<QGroupBox>(&d, "RadioGroup1")->title(), QStringLiteral("类别"));
        QCOMPARE(child<QLabel>(&d, "Label4")->text(), QStringLiteral("内容："));
        QCOMPARE(child<QPushButton>(&d, "Button1")->text(), QStringLiteral("确定(&S)"));
        QCOMPARE(child<QPushButton>(&d, "Button2")->text(), QStringLiteral("取消"));
        QCOMPARE(testing::controls_without_accessible_name(&d), QStringList());
    }

    // Column by column: the left column holds the first items.
    void radio_items_fill_their_columns_column_by_column()
    {
        tasks::PlanDialog d("");
        // Geometry of each radio button, in its parent's coordinates.
        const auto at = [&](const char* name) { return child<QRadioButton>(&d, name)->geometry(); };
        QCOMPARE(child<QRadioButton>(&d, "RadioGroup2_0")->text(), QStringLiteral("进行中"));
        // The two state buttons sit side by side: same top, the first further left.
        QVERIFY(at("RadioGroup2_0").left() < at("RadioGroup2_1").left());
        QCOMPARE(at("RadioGroup2_0").top(), at("RadioGroup2_1").top());
        const QStringList items{"重要，急", "重要，不急", "不重要，急", "不重要，不急"};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(child<QRadioButton>(&d, QStringLiteral("RadioGroup1_%1").arg(i))->text(), items[i]);
        // Categories form two columns: items 0 and 1 top to bottom on the left, 2 and 3 on the
        // right.
        QCOMPARE(at("RadioGroup1_0").left(), at("RadioGroup1_1").left());
        QVERIFY(at("RadioGroup1_0").top() < at("RadioGroup1_1").top());
        QCOMPARE(at("RadioGroup1_2").left(), at("RadioGroup1_3").left());
        QVERIFY(at("RadioGroup1_0").left() < at("RadioGroup1_2").left());
        QCOMPARE(child<QGroupBox>(&d, "RadioGroup1")->geometry(), QRect(19, 61, 290, 65));
        QCOMPARE(child<QPlainTextEdit>(&d, "Memo1")->geometry(), QRect(23, 157, 282, 74));
    }

    // The text box has the focus; Tab goes on to the category, the state
    // and the two buttons, entering each group at its chosen item.
    void focus_starts_in_the_text_and_tabs_through_the_groups()
    {
        ModalAnswers answers;
        QStringList order;
        answers.then([&](QDialog& d) {
            // Focus and Tab act only in the active window, hence the wait.
            QApplication::setActiveWindow(&d);
            QVERIFY(QTest::qWaitForWindowActive(&d));
            // Checking category 2 first shows that Tab enters the group at the checked item.
            child<QRadioButton>(&d, "RadioGroup1_2")->setChecked(true);
            for (int i = 0; i < 8; ++i) {
                // Records the focused widget's name before each Tab; eight steps go round once and
                // back to Memo1.
                order << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
        });
        tasks::show_plan("", nullptr);
        // The time and the alarm are disabled while 全天 is ticked; "结束："
        // shows only for a task that repeats.
        QCOMPARE(order, (QStringList{"Memo1", "RadioGroup1_2", "RadioGroup2_0", "cb_allday", "cmb_repeat", "Button1",
                                     "Button2", "Memo1"}));
    }

    void a_blank_text_is_refused_and_the_dialog_stays()
    {
        tasks::PlanDialog d("");
        // Shown, so that isVisible can tell whether the confirm button closed it.
        d.show();
        child<QPlainTextEdit>(&d, "Memo1")->setPlainText("   \n\t ");
        child<QPushButton>(&d, "Button1")->click();
        QCOMPARE(messages, QStringList{"计划安排不能为空！"});
        QVERIFY(d.isVisible());
        // A refused text leaves the result empty.
        QCOMPARE(d.result_plan(), QString());
        child<QPlainTextEdit>(&d, "Memo1")->setPlainText("x");
        child<QPushButton>(&d, "Button1")->click();
        QVERIFY(!d.isVisible());
        // Accepted with the first choices, category 0 and state 0.
        QCOMPARE(d.result_plan(), QStringLiteral("00x"));
    }

    void lines_run_together_and_leading_spaces_stay()
    {
        ModalAnswers answers;
        // The second text holds a CR LF pair and a paragraph separator (U+2029), with spaces at
        // both ends.
        answers.then(type_task("a\nb", 1, 1)).then(type_task("  lead\r\nand\u2029end  ", 3, 0));
        // Line breaks are removed without a space: "a\nb" becomes "ab"; category 1, state 1 give
        // "11".
        QCOMPARE(tasks::show_plan("", nullptr), QStringLiteral("11ab"));
        // Leading and trailing spaces stay when the task is confirmed.
        QCOMPARE(tasks::show_plan("", nullptr), QStringLiteral("30  leadandend  "));
    }

    void an_edited_task_opens_as_it_stands_and_comes_back_unchanged()
    {
        ModalAnswers answers;
        answers.then([](QDialog& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("编辑任务"));
            QVERIFY(child<QRadioButton>(&d, "RadioGroup1_3")->isChecked());
            QVERIFY(child<QRadioButton>(&d, "RadioGroup2_1")->isChecked());
            QCOMPARE(child<QPlainTextEdit>(&d, "Memo1")->toPlainText(), QStringLiteral("x"));
            child<QPushButton>(&d, "Button1")->click();
        });
        // "31x" opens as category D, done, and confirming without a change returns it unchanged.
        QCOMPARE(tasks::show_plan("31x", nullptr), QStringLiteral("31x"));
    }

    void cancel_gives_nothing_and_the_close_box_the_trimmed_input()
    {
        ModalAnswers answers;
        answers.then(press("Button2")).then(close_box()).then(close_box()).then([](QDialog& d) {
            // The trailing spaces of an edited text are gone when it opens.
            QCOMPARE(child<QPlainTextEdit>(&d, "Memo1")->toPlainText(), QStringLiteral("  x"));
            child<QPushButton>(&d, "Button1")->click();
        });
        // Cancel gives an empty string.
        QCOMPARE(tasks::show_plan("10text", nullptr), QString());
        // The close box returns the input trimmed at both ends: " 10text  " becomes "10text".
        QCOMPARE(tasks::show_plan(" 10text  ", nullptr), QStringLiteral("10text"));
        // For a new task the trimmed input is empty, so the close box gives an empty string.
        QCOMPARE(tasks::show_plan("", nullptr), QString());
        // "00  x  " opens with its trailing spaces gone and the leading ones kept, so confirming
        // returns "00  x".
        QCOMPARE(tasks::show_plan("00  x  ", nullptr), QStringLiteral("00  x"));
        // Every queued handler was used.
        QVERIFY(answers.all_used());
    }

    void the_reschedule_dialog_opens_on_the_given_date_with_both_boxes()
    {
        tasks::TaskChangeDialog d(QDate(2024, 2, 10));
        QCOMPARE(d.objectName(), QStringLiteral("frm_taskchange"));
        QCOMPARE(d.windowTitle(), QStringLiteral("计划变更"));
        QCOMPARE(d.size(), QSize(265, 191));
        auto* picker = child<QDateEdit>(&d, "RzDateTimePicker1");
        // The picker shows the date as year, month and day, joined by hyphens.
        QCOMPARE(picker->text(), QStringLiteral("2024-02-10"));
        QVERIFY(picker->calendarPopup());
        QCOMPARE(child<QLabel>(&d, "Label1")->text(), QStringLiteral("将当前任务变更到如下日期："));
        QCOMPARE(child<QCheckBox>(&d, "cb_del")->text(), QStringLiteral("删除原任务"));
        QCOMPARE(child<QCheckBox>(&d, "cb_changebz")->text(), QStringLiteral("设置变更标识"));
        // Without any input, the choice is the given date with both boxes ticked.
        const tasks::TaskChange choice = d.choice();
        QCOMPARE(choice.date, QDate(2024, 2, 10));
        QVERIFY(choice.delete_original && choice.mark_change);
        QCOMPARE(testing::controls_without_accessible_name(&d), QStringList());
    }

    // Only real dates: no 30 February, no year 0; years beyond the lunar
    // tables as far as the month view goes.
    void the_date_editor_takes_only_real_dates()
    {
        tasks::TaskChangeDialog d(QDate(2023, 2, 10));
        auto* picker = child<QDateEdit>(&d, "RzDateTimePicker1");
        QCOMPARE(picker->minimumDate(), QDate(1, 1, 1));
        QCOMPARE(picker->maximumDate(), QDate(9999, 12, 31));
        d.show();
        QApplication::setActiveWindow(&d);
        picker->setFocus();
        // Moves the cursor with place, erases count characters, types the text, then interpretText
        // commits it to the date.
        const auto keys = [&](Qt::Key place, Qt::Key erase, int count, const char* typed) {
            QTest::keyClick(picker, place);
            for (int i = 0; i < count; ++i)
                QTest::keyClick(picker, erase);
            QTest::keyClicks(picker, typed);
            picker->interpretText();
            return picker->date();
        };
        // End and two Backspaces replace the day of 2023-02-10 with 30; February 2023 has 28 days,
        // so the date must stay valid and in February.
        const QDate day = keys(Qt::Key_End, Qt::Key_Backspace, 2, "30");  // the day of February
        QVERIFY(day.isValid());
        QCOMPARE(day.month(), 2);
        QVERIFY(day.day() <= 28);
        // Home and four Deletes replace the year with 0000; the year must stay at least 1.
        QVERIFY(keys(Qt::Key_Home, Qt::Key_Delete, 4, "0000").year() >= 1);
        picker->setDate(QDate(2051, 1, 15));
        child<QPushButton>(&d, "Button1")->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.choice().date, QDate(2051, 1, 15));
    }

    void the_reschedule_dialog_answers_only_when_confirmed()
    {
        ModalAnswers answers;
        answers.then(press("Button2")).then(close_box()).then([](QDialog& d) {
            child<QCheckBox>(&d, "cb_del")->setChecked(false);
            child<QDateEdit>(&d, "RzDateTimePicker1")->setDate(QDate(2024, 3, 1));
            child<QPushButton>(&d, "Button1")->click();
        });
        // Cancel and the close box each give an empty optional.
        QVERIFY(!tasks::show_taskchange(QDate(2024, 2, 10), nullptr));
        QVERIFY(!tasks::show_taskchange(QDate(2024, 2, 10), nullptr));
        const auto choice = tasks::show_taskchange(QDate(2024, 2, 10), nullptr);
        QVERIFY(choice);
        QCOMPARE(choice->date, QDate(2024, 3, 1));
        QVERIFY(!choice->delete_original);
        // The mark box was left alone, so it is still ticked.
        QVERIFY(choice->mark_change);
    }

private:
    // Texts of the message boxes raised in the current case, filled by the hook installed in init.
    QStringList messages;
};

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
