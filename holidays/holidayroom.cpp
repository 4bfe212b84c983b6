#include "holidays/holidayroom.h"

#include <QTimer>

#include "holidays/evenotice.h"
#include "holidays/updater.h"
#include "uikit/dayhost.h"

namespace holidays {

HolidayRoom::HolidayRoom(uikit::DayHost& host, std::function<QDateTime()> now, bool fetch, QObject* parent)
    : QObject(parent), host_(host), notice_(new EveNoticeWatch(now, this))
{
    if (!fetch)
        return;
    updater_ = new ArrangementUpdater(std::move(now), this);
    // The month on show takes the new marks; before the window first shows
    // there is none.
    connect(updater_, &ArrangementUpdater::arrangements_changed, this, [this] {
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
