// The word the evening before a change from the ordinary week: from 18:00
// of the day before a 班 day, "明天（星期六）调休上班：国庆节", and of the day
// before a block of 休 days, "明天起放假 N 天：国庆节", in the reminder window
// and on the desktop, each once across restarts (the evening it was said is
// kept in the settings), while `holiday_notice` is on.
#pragma once

#include <QDateTime>
#include <QObject>
#include <functional>

class QTimer;

namespace holidays {

class EveNoticeWatch : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // `now` is the clock; the first look comes first_look_ms after this,
    // then one each look_ms, so a start after 18:00 says it too.
    explicit EveNoticeWatch(Clock now, QObject* parent = nullptr);

    // Shows the evening's notice when it is due and was not shown yet.
    void check();

    static constexpr int first_look_ms = 3'000;
    static constexpr int look_ms = 60'000;

private:
    Clock now_;
    QTimer* Timer_holidaynotice;
};

}  // namespace holidays
