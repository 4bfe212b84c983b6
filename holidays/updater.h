// The holiday arrangements kept current: a few seconds after the start and
// then at most once a day (the time of the last ask is kept in the
// settings), while `holiday_update` is on, the files of this year and the
// next are asked for at `holiday_url` in the background, each with the
// validators of its last answer.  A new or changed file that passes the
// checks (storage/holidayupdate.h) is written into the folder `holidays`
// and read at once.  No network, a timeout, a year not yet published: the
// next day asks again, without a word.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
struct HolidayUpdateState;

namespace holidays {

class ArrangementUpdater : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // `now` is the clock; the first look comes first_look_ms after this.
    explicit ArrangementUpdater(Clock now, QObject* parent = nullptr);
    ~ArrangementUpdater() override;

    // Asks when the update is on and no ask was made today.
    void ask_if_due();
    // Asks now for this year's file and the next, unless an ask is under way.
    void ask();
    bool asking() const { return !pending_.isEmpty(); }

    // `holiday_url` with the year in place of {year}.
    static QString address_of(const QString& pattern, int year);

    static constexpr int first_look_ms = 5'000;
    static constexpr int look_ms = 3'600'000;  // a look each hour finds a new day
    static constexpr int transfer_timeout_ms = 30'000;
    static constexpr qint64 largest_file = 1 << 20;

signals:
    // A fetched file was taken: app_holidays holds it.
    void arrangements_changed();
    // Every answer of an ask is in.
    void ask_finished();

private:
    struct Pending {
        int year = 0;
        bool too_large = false;
    };

    void request(int year);
    void answer_arrived(QNetworkReply* reply);
    void take_answer(int year, const QByteArray& body, const QNetworkReply& reply);
    void refuse(int year, const std::string& reason);
    void finish();
    void log(const std::string& line) const;

    Clock now_;
    QTimer* Timer_holidayupdate;
    QNetworkAccessManager* network_ = nullptr;
    QHash<QNetworkReply*, Pending> pending_;
    std::unique_ptr<HolidayUpdateState> state_;
    std::unique_ptr<HolidayUpdateState> state_before_;  // as the ask found it
    QString today_;
    bool answered_ = false;
    bool refused_ = false;
    bool changed_ = false;
    std::string reason_;
};

}  // namespace holidays
