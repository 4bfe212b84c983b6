// The holidays' part of the main window: the update of the arrangements,
// whose new marks it redraws at once, and the evening's notice.
#pragma once

#include <QDateTime>
#include <QObject>
#include <functional>

namespace uikit {
class DayHost;
}

namespace holidays {

class ArrangementUpdater;
class EveNoticeWatch;

class HolidayRoom : public QObject {
    Q_OBJECT

public:
    // `now` is the clock.  Without `fetch` nothing is asked of the network
    // (tests and tools that are not about it).
    HolidayRoom(uikit::DayHost& host, std::function<QDateTime()> now, bool fetch, QObject* parent);

    // After the options dialog: an update just switched on asks soon.
    void settings_changed();

    ArrangementUpdater* updater() const { return updater_; }
    EveNoticeWatch* notice() const { return notice_; }

private:
    uikit::DayHost& host_;
    ArrangementUpdater* updater_ = nullptr;
    EveNoticeWatch* notice_ = nullptr;
};

}  // namespace holidays
