// The task editor frm_plan: one task's state, category and text, handed
// over as a plan string (see taskrow.h), and its time of day and alarm.
// It never touches the data file.
#pragma once

#include <QDate>
#include <QDialog>
#include <QString>
#include <memory>
#include <optional>

#include "tasks/taskrow.h"

class QButtonGroup;
class QWidget;
namespace Ui {
class frm_plan;
}

namespace tasks {

// When a task is done: its time of day ("hh:mm", empty for all day), how
// long before it the alarm rings, and how it repeats (a rule text, empty for
// no repeat).
struct TaskTiming {
    QString time;
    int alarm = no_alarm;
    QString rule = {};
};

class RepeatEditor;

// What the editor may change of how a task repeats: anything, for a task
// of one day or a whole series; nothing, for one occurrence of a series.
enum class RuleChange { free, fixed };

class PlanDialog : public QDialog {
    Q_OBJECT

public:
    // An empty `plan` asks for a new task; otherwise the dialog shows the
    // task it stands for.  `plan` comes trimmed.  A series starts on `start`.
    explicit PlanDialog(const QString& plan, const TaskTiming& timing = {}, QWidget* parent = nullptr,
                        QDate start = QDate::currentDate(), RuleChange rule_change = RuleChange::free);
    ~PlanDialog() override;

    // The plan string the dialog ends with: the edited task after "确定(&S)",
    // empty after "取消", the plan it opened with after the close box.
    const QString& result_plan() const { return result_; }
    // The time and alarm it ends with: those chosen after "确定(&S)", those
    // it opened with otherwise.
    const TaskTiming& result_timing() const { return timing_; }

private slots:
    void Button1Click();
    void Button2Click();
    void cb_alldayToggled(bool all_day);

private:
    void show_plan_string(const QString& plan);
    void show_timing(const TaskTiming& timing);
    TaskTiming chosen_timing() const;

    std::unique_ptr<Ui::frm_plan> ui;
    QButtonGroup* states = nullptr;  // RadioGroup2
    QButtonGroup* categories = nullptr;  // RadioGroup1
    QString result_;
    TaskTiming timing_;
    RepeatEditor* repeat_ = nullptr;
};

// Shows the editor modally over `owner` and returns its plan string; a
// blank result means nothing is to change.
QString show_plan(const QString& initial, QWidget* owner);

// The editor over `owner` for `task`, or for a new task when there is
// none, on the day `start`: the task as edited, or nothing when nothing is
// to change.  The task keeps its identity.
std::optional<TaskRow> edit_task(const std::optional<TaskRow>& task, QDate start, QWidget* owner,
                                 RuleChange rule_change = RuleChange::free);

}  // namespace tasks
