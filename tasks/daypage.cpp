#include "tasks/daypage.h"

#include "storage/datafile.h"
#include "storage/daydata.h"
#include "storage/holidayfiles.h"
#include "storage/series.h"
#include "tasks/clock.h"
#include "tasks/daylist.h"
#include "tasks/plandialog.h"
#include "tasks/schedulemanage.h"
#include "tasks/scopedialog.h"
#include "tasks/seriesops.h"
#include "tasks/storedtasks.h"
#include "tasks/taskchangedialog.h"
#include "tasks/taskflags.h"
#include "tasks/taskgrid.h"
#include "ui_TaskPage.h"
#include "uikit/dayhost.h"
#include "uikit/daykey.h"
#include "uikit/errors.h"
#include "uikit/messagebox.h"

namespace tasks {

namespace {

const QString change_mark = QStringLiteral("【变更】");

DateCn::Date to_cn(QDate d) { return DateCn::make_date(d.year(), d.month(), d.day()); }
QDate to_q(DateCn::Date d) { return QDate(DateCn::year_of(d), DateCn::month_of(d), DateCn::day_of(d)); }

}  // namespace

DayTaskPage::DayTaskPage(uikit::DayHost& host, std::function<QDate()> today, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TaskPage>()), host_(host), today_(std::move(today))
{
    ui->setupUi(this);
    ui->sg_mon_log->configure(TaskGrid::day_list_look());
    connect(ui->bt_plan_add, &QPushButton::clicked, this, &DayTaskPage::bt_plan_addClick);
    connect(ui->bt_plan_del, &QPushButton::clicked, this, &DayTaskPage::bt_plan_delClick);
    connect(ui->bt_plan_edit, &QPushButton::clicked, this, &DayTaskPage::bt_plan_editClick);
    connect(ui->Button2, &QPushButton::clicked, this, &DayTaskPage::Button2Click);
    connect(ui->Button7, &QPushButton::clicked, this, &DayTaskPage::reminder_options_requested);
    connect(ui->Button8, &QPushButton::clicked, this, &DayTaskPage::task_manager_requested);
    connect(ui->sg_mon_log, &QAbstractItemView::doubleClicked, this, &DayTaskPage::sg_mon_logDblClick);
    connect(ui->sg_mon_log->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { sg_mon_logSelectCell(current.row()); });
}

DayTaskPage::~DayTaskPage() = default;

TaskGrid& DayTaskPage::grid() { return *ui->sg_mon_log; }

// Each day starts with its first row current and no row underlined.
void DayTaskPage::load_schedule(const QString& day)
{
    const bool loaded = uikit::report_errors([&] { tasks::load_schedule(grid(), day); });
    set_list_locked(!loaded);
    grid().setCurrentCell(0, 0);
    grid().set_underlined_row(-1);
}

void DayTaskPage::set_list_locked(bool locked)
{
    grid().setEnabled(!locked);
    for (QWidget* button : {ui->bt_plan_add, ui->bt_plan_del, ui->bt_plan_edit, ui->Button2})
        button->setEnabled(!locked);
}

// While the task manager is open, schedule_changed tells of its list, not
// of this one: a session that ends under the manager writes the manager's
// list, and this one, unchanged, is not written over its day.
bool DayTaskPage::savedata2fx_schedule(const QString& day)
{
    if (ScheduleManageWindow* manager = open_schedule_manager())
        return manager->write_back();
    return uikit::report_errors([&] { tasks::savedata2fx_schedule(grid(), day, host_); });
}

// A new task goes to the end of the all-day tasks, or among the timed ones
// by its time; the current row stays with the task it was on.  A task that
// repeats is stored at once, from the day on show.
void DayTaskPage::bt_plan_addClick()
{
    const std::optional<TaskRow> task = edit_task(std::nullopt, host_.selected_date(), host_.host_window());
    if (!task)
        return;
    if (task->repeats()) {
        add_series(*task);
        return;
    }
    const int current = grid().current_task_row();
    grid().append_task(*task);
    grid().put_in_time_order(current);
    schedule_changed = true;
}

void DayTaskPage::bt_plan_editClick()
{
    const int row = grid().current_task_row();
    const TaskRow task = grid().task(row);
    if (task.category.isEmpty())
        return;
    if (!task.series.isEmpty()) {
        edit_occurrence(row, task);
        return;
    }
    const std::optional<TaskRow> edited = edit_task(task, host_.selected_date(), host_.host_window());
    if (!edited)
        return;
    if (edited->repeats()) {
        // A task of one day that now repeats is a series from its day on.
        grid().delete_task(row);
        schedule_changed = true;
        add_series(*edited);
        return;
    }
    grid().set_task(row, *edited);
    grid().put_in_time_order(row);
    schedule_changed = true;
}

void DayTaskPage::bt_plan_delClick()
{
    const int row = grid().current_task_row();
    const TaskRow task = grid().task(row);
    if (!task.series.isEmpty()) {
        delete_occurrence(task);
        return;
    }
    if (grid().delete_task(row))
        schedule_changed = true;
}

// ---- Series: each change is written at once, the list written back
// first, and the day shown anew, since it reaches other days.

bool DayTaskPage::change_series(const std::function<void(TSQLiteDatabase&)>& change)
{
    const QString day = host_.selected_daykey();
    if (!savedata2fx_schedule(day))
        return false;
    if (!uikit::report_errors([&] { change(open_app_database()); }))
        return false;
    load_schedule(day);
    host_.redraw_selected_month();
    return true;
}

void DayTaskPage::add_series(const TaskRow& task)
{
    const std::string day = host_.selected_daykey().toStdString();
    if (!change_series([&](TSQLiteDatabase& db) { series::add(db, day, to_storage(task), now_stamp()); }))
        return;
    // A series whose first day is a later one is not in this day's list.
    const std::optional<repeat::Rule> rule = repeat::parse_rule(task.rule.toStdString());
    const DateCn::Date start = to_cn(host_.selected_date());
    const std::optional<DateCn::Date> first = rule ? repeat::next_occurrence(*rule, start, start, app_holidays) : start;
    if (first && *first != start)
        uikit::message_box(host_.host_window(), QStringLiteral("“%1”从 %2 起重复（%3）。")
                                                    .arg(task.text, to_q(*first).toString(QStringLiteral("yyyy-MM-dd")),
                                                         QString::fromStdString(repeat::describe(*rule, start))));
}

void DayTaskPage::edit_occurrence(int row, const TaskRow& task)
{
    const Scope scope = ask_scope(task.text, QStringLiteral("要修改哪些？"), host_.host_window());
    if (scope == Scope::cancelled)
        return;
    if (scope == Scope::once) {
        const std::optional<TaskRow> edited =
            edit_task(task, host_.selected_date(), host_.host_window(), RuleChange::fixed);
        if (!edited)
            return;
        grid().set_task(row, *edited);
        grid().put_in_time_order(row);
        schedule_changed = true;
        return;
    }
    const std::string uid = task.series.toStdString();
    std::optional<series::Series> s;
    if (!uikit::report_errors([&] { s = series::find(open_app_database(), uid); }) || !s)
        return;
    // "全部" edits the series from its start; "此次及以后" a new one from here.
    const QDate start = scope == Scope::all ? to_q(s->first) : host_.selected_date();
    TaskRow whole = from_storage(s->task);
    if (scope == Scope::following)
        whole = task;
    const std::optional<TaskRow> edited = edit_task(whole, start, host_.host_window());
    if (!edited)
        return;
    const std::string occurrence = task.occurrence.toStdString();
    change_series([&](TSQLiteDatabase& db) {
        if (scope == Scope::all)
            series::edit_all(db, uid, to_storage(*edited), now_stamp());
        else
            series::edit_following(db, uid, occurrence, to_storage(*edited), now_stamp());
    });
}

void DayTaskPage::delete_occurrence(const TaskRow& task)
{
    if (const std::optional<SeriesChange> deletion = occurrence_deletion(task, host_.host_window()))
        change_series(*deletion);
}

void DayTaskPage::sg_mon_logDblClick()
{
    if (grid().task(0).category.isEmpty())
        return;
    grid().toggle_state(grid().current_task_row());
    schedule_changed = true;
    grid().viewport()->update();
}

void DayTaskPage::sg_mon_logSelectCell(int row) { grid().set_underlined_row(row); }

void DayTaskPage::Button2Click()
{
    if (grid().is_empty())
        return;
    const int row = grid().current_task_row();
    if (trim_blanks(grid().task(row).state) == state_done) {
        uikit::message_box(host_.host_window(), QStringLiteral("已完成的任务无法变更！"));
        return;
    }
    const std::optional<TaskChange> change = show_taskchange(today_(), host_.host_window());
    if (!change)
        return;
    if (uikit::daykey_of(change->date) == host_.selected_daykey()) {
        uikit::message_box(host_.host_window(), QStringLiteral("变更日期不能为任务当前日期！"));
        return;
    }
    uikit::report_errors([&] { move_task(row, *change); });
}

// The copy is stored at once.  When the task leaves its day, the day's list
// is written back without it in the same transaction, so the task is on
// exactly one day whatever happens; the list on screen then matches the
// file.  The month view stays on the selected day and its marks follow.
void DayTaskPage::move_task(int row, const TaskChange& change)
{
    // The task keeps its time and alarm; a copy beside it is a task of its own.
    TaskRow copy = grid().task(row);
    if (change.mark_change && !copy.text.contains(change_mark))
        copy.text.prepend(change_mark);
    const std::string target = uikit::daykey_of(change.date).toStdString();
    if (!copy.series.isEmpty() && change.delete_original) {
        // One occurrence of a series moves alone: a row of its own on the
        // other day, standing for the day it leaves.
        const std::string series_uid = copy.series.toStdString(), occurrence = copy.occurrence.toStdString();
        copy.rule.clear();
        const daydata::Task moved = to_storage(copy);
        change_series([&](TSQLiteDatabase& db) {
            series::write_exception(db, series_uid, occurrence, target, moved,
                                    daydata::new_alarm(target, moved, now_stamp()), now_stamp());
        });
        return;
    }
    if (!change.delete_original) {
        copy.uid.clear();
        copy.rule.clear();
        copy.series.clear();
        copy.occurrence.clear();
    }
    if (change.delete_original) {
        QList<TaskRow> remaining = grid().tasks();
        remaining.removeAt(row);
        daydata::move_task(open_app_database(), host_.selected_daykey().toStdString(), to_storage(remaining), target,
                           to_storage(copy), now_stamp());
        grid().delete_task(row);
        schedule_changed = false;
    } else {
        daydata::append_task(open_app_database(), target, to_storage(copy), now_stamp());
    }
    host_.redraw_selected_month();
}

}  // namespace tasks
