#include "holidays/holidayroom.h"

#include <QTimer>

#include "holidays/evenotice.h"
#include "holidays/updater.h"
#include "storage/datafile.h"
#include "storage/series.h"
#include "uikit/dayhost.h"
#include "uikit/errors.h"

namespace holidays {

namespace {

daydata::Stamp stamp_of(const QDateTime& t)
{
    return alarmplan::stamp_of(
        alarmplan::wall_minute(DateCn::make_date(t.date().year(), t.date().month(), t.date().day()),
                               t.time().hour() * 60 + t.time().minute()));
}

}  // namespace

HolidayRoom::HolidayRoom(uikit::DayHost& host, std::function<QDateTime()> now, bool fetch, QObject* parent)
    : QObject(parent), host_(host), notice_(new EveNoticeWatch(now, this))
{
    if (!fetch)
        return;
    updater_ = new ArrangementUpdater(now, this);
    // The month on show takes the new marks; before the window first shows
    // there is none.  The series on working days ring on the new ones.
    connect(updater_, &ArrangementUpdater::arrangements_changed, this, [this, now] {
        uikit::report_errors([&] { series::reset_all_alarms(open_app_database(), stamp_of(now())); });
        if (!host_.selected_daykey().isEmpty())
            host_.redraw_selected_month();
    });
}

void HolidayRoom::settings_changed()
{
    if (updater_)
        QTimer::singleShot(ArrangementUpdater::first_look_ms, updater_, &ArrangementUpdater::ask_if_due);
}

}  // namespace holidays
