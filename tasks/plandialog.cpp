/*
 * Edits one task through a plan string and a TaskTiming. The plan string holds the category digit,
 * then the state digit, then the text. The constructor builds the controls and hands the repeat
 * controls to a RepeatEditor that shares the same ui. It then fills the alarm list and shows the
 * timing and the plan. Button1Click checks the text and the repeat rule, then composes result_ and
 * timing_. Button2Click clears result_. show_plan and edit_task run the dialog modally and read
 * those two results once it has closed.
 */
#include "tasks/plandialog.h"

#include <QButtonGroup>
#include <QTime>
#include <algorithm>

#include "calendar/alarmplan.h"

#include "tasks/radiogroup.h"
#include "tasks/repeateditor.h"
#include "tasks/taskrow.h"
#include "ui_frm_plan.h"
#include "uikit/messagebox.h"
#include "uikit/modal.h"
#include "uikit/style.h"

namespace tasks {

namespace {

// The lines of the text run together: line breaks are dropped, nothing is
// trimmed.
QString joined_lines(QString text)
{
    // All four kinds of line break go, so the plan string stays on one line: "a\r\nb" becomes
    // "ab".
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text.remove(QChar::LineSeparator);
    text.remove(QChar::ParagraphSeparator);
    return text;
}

}  // namespace

PlanDialog::PlanDialog(const QString& plan, const TaskTiming& timing, QWidget* parent, QDate start,
                       RuleChange rule_change)
    : QDialog(parent), ui(std::make_unique<Ui::frm_plan>()), result_(plan), timing_(timing)
{
    ui->setupUi(this);
    setFixedSize(325, 490);
    repeat_ = new RepeatEditor(*ui, start, timing.rule, this);
    repeat_->set_fixed(rule_change == RuleChange::fixed);
    setFont(uikit::program_font());
    uikit::set_text_colour(this, uikit::colour::window_text);
    uikit::set_base_colour(ui->Memo1, Qt::white);
    // The ids these groups give their buttons must be the digits of the plan string:
    // show_plan_string looks buttons up by digit, and Button1Click writes checkedId back.
    states = radio_group(this, {ui->RadioGroup2_0, ui->RadioGroup2_1});
    categories = radio_group(this, {ui->RadioGroup1_0, ui->RadioGroup1_1, ui->RadioGroup1_2, ui->RadioGroup1_3});
    connect(ui->Button1, &QPushButton::clicked, this, &PlanDialog::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &PlanDialog::Button2Click);
    // no_alarm is item 0, which show_timing falls back to when an alarm is not among the items.
    ui->cmb_alarm->addItem(QString::fromStdString(alarmplan::lead_words(no_alarm)), no_alarm);
    for (int lead : alarmplan::leads)
        ui->cmb_alarm->addItem(QString::fromStdString(alarmplan::lead_words(lead)), lead);
    connect(ui->cb_allday, &QCheckBox::toggled, this, &PlanDialog::cb_alldayToggled);
    show_timing(timing);
    if (plan.isEmpty())
        setWindowTitle(QStringLiteral("新建任务"));
    else
        show_plan_string(plan);
    ui->Memo1->setFocus();
}

// An all-day task has no time, and so no alarm; one given a time starts
// at the next whole hour.
void PlanDialog::show_timing(const TaskTiming& timing)
{
    // The parsed value is minutes since midnight: 570 gives 09:30. With no time, at 23:40 the
    // control shows 23:00, because the next hour is capped at 23.
    const std::optional<int> minute = alarmplan::parse_time(timing.time.toStdString());
    ui->te_time->setTime(minute ? QTime(*minute / 60, *minute % 60)
                                : QTime(std::min(QTime::currentTime().hour() + 1, 23), 0));
    const int at = ui->cmb_alarm->findData(timing.alarm);
    ui->cmb_alarm->setCurrentIndex(at < 0 ? 0 : at);
    // This is called by hand because setChecked emits toggled only when the state changes, and the
    // controls would otherwise keep their designer state.
    ui->cb_allday->setChecked(!minute);
    cb_alldayToggled(!minute);
}

void PlanDialog::cb_alldayToggled(bool all_day)
{
    ui->te_time->setEnabled(!all_day);
    ui->cmb_alarm->setEnabled(!all_day);
}

TaskTiming PlanDialog::chosen_timing() const
{
    // An all-day task gets an empty time and no_alarm; Button1Click still sets its rule
    // afterwards.
    if (ui->cb_allday->isChecked())
        return {};
    return {ui->te_time->time().toString(QStringLiteral("HH:mm")), ui->cmb_alarm->currentData().toInt()};
}

PlanDialog::~PlanDialog() = default;

// A digit the editor does not offer leaves its choice at the first item.
void PlanDialog::show_plan_string(const QString& plan)
{
    setWindowTitle(QStringLiteral("编辑任务"));
    if (QAbstractButton* category = categories->button(plan[0].digitValue()))
        category->setChecked(true);
    if (QAbstractButton* state = plan.size() > 1 ? states->button(plan[1].digitValue()) : nullptr)
        state->setChecked(true);
    // The text always starts at index 2, whatever the second character is.
    ui->Memo1->setPlainText(plan.mid(2));
}

void PlanDialog::Button1Click()
{
    const QString text = ui->Memo1->toPlainText();
    if (is_blank(text)) {
        uikit::message_box(this, QStringLiteral("计划安排不能为空！"));
        return;
    }
    QString why;
    // A rule that gives no day keeps the dialog open, with the editor's reason shown.
    const std::optional<QString> rule = repeat_->rule_text(why);
    if (!rule) {
        uikit::message_box(this, why);
        return;
    }
    // Category 2, state 0 and text "a\nb" give "20ab".
    result_ = QString::number(categories->checkedId()) + QString::number(states->checkedId()) + joined_lines(text);
    timing_ = chosen_timing();
    timing_.rule = *rule;
    accept();
}

void PlanDialog::Button2Click()
{
    // An empty result tells callers there is nothing to change; the close box skips this and
    // leaves the opening plan.
    result_.clear();
    reject();
}

QString show_plan(const QString& initial, QWidget* owner)
{
    PlanDialog dialog(trim_blanks(initial), {}, owner);
    uikit::show_modal(dialog, owner);
    return dialog.result_plan();
}

std::optional<TaskRow> edit_task(const std::optional<TaskRow>& task, QDate start, QWidget* owner,
                                 RuleChange rule_change)
{
    PlanDialog dialog(task ? trim_blanks(plan_of(*task)) : QString(),
                      task ? TaskTiming{task->time, task->alarm, task->rule} : TaskTiming{}, owner, start, rule_change);
    uikit::show_modal(dialog, owner);
    // After the close box the result is the opening plan and timing, so a task is rebuilt from
    // them rather than nothing returned.
    if (is_blank(dialog.result_plan()))
        return std::nullopt;
    TaskRow edited = task_of_plan(dialog.result_plan());
    edited.time = dialog.result_timing().time;
    edited.alarm = dialog.result_timing().alarm;
    edited.rule = dialog.result_timing().rule;
    // Only an existing task passes on its identity; a new one keeps what task_of_plan gives it.
    if (task) {
        edited.uid = task->uid;
        edited.series = task->series;
        edited.occurrence = task->occurrence;
    }
    return edited;
}

}  // namespace tasks
