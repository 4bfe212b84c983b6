/*
 * Shows a notice at most once per evening: the timer set up in the constructor calls check, which
 * stops unless the setting is on, the injected clock has reached notice_hour and today's evening
 * is not the one recorded. Then eve_notice is asked for today's notice, the evening is recorded,
 * and a HintMessage window shows its text.
 */
#include "holidays/evenotice.h"

#include <QTimer>
#include <exception>

#include "calendar/holidayrules.h"
#include "storage/holidayfiles.h"
#include "storage/settings.h"
#include "uikit/hintmessage.h"

namespace holidays {

EveNoticeWatch::EveNoticeWatch(Clock now, QObject* parent)
    : QObject(parent), now_(std::move(now)), Timer_holidaynotice(new QTimer(this))
{
    Timer_holidaynotice->setObjectName(QStringLiteral("Timer_holidaynotice"));
    Timer_holidaynotice->setInterval(first_look_ms);
    connect(Timer_holidaynotice, &QTimer::timeout, this, [this] {
        Timer_holidaynotice->setInterval(look_ms);
        check();
    });
    Timer_holidaynotice->start();
}

void EveNoticeWatch::check()
{
    if (app_settings.holiday_notice != "1")
        return;
    const QDateTime now = now_();
    // Before notice_hour nothing happens; a look at 17:59 returns here and the next look, a minute
    // later, may show it.
    if (now.time().hour() < notice_hour)
        return;
    const QDate today = now.date();
    // The ISO date, such as 2024-09-30, is the key kept in holiday_notice_shown, so later looks on
    // the same evening return at the next line.
    const std::string evening = today.toString(Qt::ISODate).toStdString();
    if (app_settings.holiday_notice_shown == evening)
        return;
    const auto notice = eve_notice(app_holidays, DateCn::make_date(today.year(), today.month(), today.day()));
    if (!notice)
        return;
    // Remembered before it shows, so that a crash never repeats it; a
    // settings file that takes no writes only forgets it at the next start.
    app_settings.holiday_notice_shown = evening;
    try {
        write_setting_values(settings_file_path(), {{"holiday_notice_shown", evening}});
    } catch (const std::exception&) {
    }
    auto* window = new uikit::HintMessage(QStringLiteral("frm_holidaynotice"), QStringLiteral("调休提醒"),
                                          QString::fromStdString(notice_text(*notice)));
    window->show_centred();
}

}  // namespace holidays
