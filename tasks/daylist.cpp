#include "tasks/daylist.h"

#include "storage/datafile.h"
#include "storage/daydata.h"
#include "tasks/clock.h"
#include "tasks/storedtasks.h"
#include "tasks/taskflags.h"
#include "tasks/taskgrid.h"
#include "uikit/dayhost.h"

namespace tasks {

// The grid's rows are kept and only what differs is written: a day of many
// tasks, and a day shown again, costs the less.
void load_schedule(TaskGrid& grid, const QString& day) { grid.set_tasks(stored_tasks(day)); }

void savedata2fx_schedule2(const TaskGrid& grid, const QString& day)
{
    if (!day.isEmpty())
        daydata::replace_tasks(open_app_database(), day.toStdString(), to_storage(grid.tasks()), now_stamp());
    schedule_changed = false;
}

void savedata2fx_schedule(const TaskGrid& grid, const QString& day, uikit::DayHost& host)
{
    if (!schedule_changed)
        return;
    savedata2fx_schedule2(grid, day);
    host.redraw_selected_month();
}

}  // namespace tasks
