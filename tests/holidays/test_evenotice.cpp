// The word the evening before a working weekend day or a block of days off,
// from the main window on a clock the test sets, over the shipped
// arrangements (the rule itself: test_holidayrules): the reminder window and
// the desktop's notification, once across a restart, and the switch.
#include <QApplication>
#include <QTimer>
#include <QtTest>

#include "storage/settings.h"
#include "uikit/desktopnotice.h"
#include "windowfixture.h"

namespace {

// The notifications sent, "summary|body".
struct RecordingNotifier : uikit::DesktopNotifier {
    QStringList* sent;
    explicit RecordingNotifier(QStringList* list) : sent(list) { }
    void notify(const QString& summary, const QString& body) override { *sent << summary + '|' + body; }
};

QStringList notices_on_screen()
{
    QStringList texts;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frm_holidaynotice") && w->isVisible())
            texts << w->windowTitle() + '|' + child<QLabel>(w, "RzLabel1")->text();
    return texts;
}

void close_notices()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frm_holidaynotice"))
            delete w;
}

}  // namespace

class TestEveNotice : public QObject {
    Q_OBJECT

    QDateTime clock_;
    QStringList sent_;

    // The program started on the clock, its notices recorded.
    std::unique_ptr<TFRM_Date> start(WindowFixture& f)
    {
        f.now = [this] { return clock_; };
        auto w = f.open_window([this] { return clock_.date(); });
        uikit::set_desktop_notifier(std::make_unique<RecordingNotifier>(&sent_));
        return w;
    }

    // A look of the watch; what it put on the screen.
    QStringList look(TFRM_Date& w)
    {
        close_notices();
        sent_.clear();
        auto* timer = w.findChild<QTimer*>(QStringLiteral("Timer_holidaynotice"));
        if (!timer || !QMetaObject::invokeMethod(timer, "timeout"))
            return {QStringLiteral("no timer")};
        const QStringList shown = notices_on_screen();
        return shown == sent_ ? shown : QStringList{QStringLiteral("not sent to the desktop")};
    }

private slots:
    void cleanup()
    {
        close_notices();
        uikit::set_desktop_notifier(nullptr);
        app_settings = Settings{};
    }

    // From 18:00 the evening before, once, whether the program runs on or
    // starts again; the next evening's word comes all the same.
    void once_across_restarts()
    {
        WindowFixture f;
        clock_ = QDateTime(QDate(2025, 9, 27), QTime(17, 59));
        auto w = start(f);
        QCOMPARE(look(*w), QStringList());
        clock_ = clock_.addSecs(60);
        QCOMPARE(look(*w), QStringList{"调休提醒|明天（星期日）调休上班：国庆节、中秋节"});
        clock_ = clock_.addSecs(3600);
        QCOMPARE(look(*w), QStringList());
        w.reset();
        w = start(f);
        QCOMPARE(look(*w), QStringList());
        clock_ = QDateTime(QDate(2025, 9, 30), QTime(23, 59));
        QCOMPARE(look(*w), QStringList{"调休提醒|明天起放假 8 天：国庆节、中秋节"});
        w.reset();
        w = start(f);
        QCOMPARE(look(*w), QStringList());
    }

    void switched_off()
    {
        WindowFixture f;
        f.write_settings_file("[option]\r\nholiday_notice=0\r\n");
        clock_ = QDateTime(QDate(2024, 2, 9), QTime(19, 0));  // the eve of 春节
        auto w = start(f);
        QCOMPARE(look(*w), QStringList());
    }
};

QTEST_MAIN(TestEveNotice)
#include "test_evenotice.moc"
