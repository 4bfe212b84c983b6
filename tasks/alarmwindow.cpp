/*
 * Builds the reminder window and answers its buttons. add splits the ringing alarms into missed
 * and not, sums the missed ones up in one line once they would pass most_missed_lines, and gives
 * every other alarm a line of its own in w_lines. Each line's buttons pass its alarm to the
 * AlarmAnswers callbacks and then take the line away. Lines are found again by the object name
 * "alarm_line" and a key property, so remove can drop a line answered from a notification. The
 * window closes itself when line_count reaches zero, and is deleted on close.
 */
#include "tasks/alarmwindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include "storage/daydata.h"
#include "tasks/taskrow.h"
#include "ui_frm_alarm.h"
#include "uikit/style.h"

namespace tasks {

namespace {

QString when_words(const RingingAlarm& alarm)
{
    return alarm.missed ? missed_words(alarm) + QLatin1Char(' ') + alarm.time : alarm.time;
}

// An occurrence of a series has an empty uid, so series and occurrence are joined in as well; this
// tells two occurrences of one series apart.
QString key_of(const RingingAlarm& alarm)
{
    return alarm.uid + QLatin1Char('|') + alarm.series + QLatin1Char('|') + alarm.occurrence;
}

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

}  // namespace

QString category_words(const QString& letter)
{
    return QString::fromStdString(daydata::category_words(letter.toStdString()));
}

QString missed_words(const RingingAlarm& alarm)
{
    return QStringLiteral("已错过 %1").arg(alarm.day.toString(QStringLiteral("M月d日")));
}

QString missed_sum_words(int missed) { return QStringLiteral("错过了 %1 个任务提醒。").arg(missed); }

AlarmWindow::AlarmWindow(AlarmAnswers answers)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint),
      ui(std::make_unique<Ui::frm_alarm>()),
      answers_(std::move(answers))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(uikit::program_font());
    ui->w_missed_more->hide();
    // The count is reset and the sum line hidden, so missed alarms that come later start a new
    // sum; the window goes if no alarm line is left.
    connect(ui->bt_show_missed, &QPushButton::clicked, this, [this] {
        if (answers_.show_missed)
            answers_.show_missed();
        missed_summed_ = 0;
        ui->w_missed_more->hide();
        if (line_count() == 0)
            close();
    });
}

AlarmWindow::~AlarmWindow() = default;

// Only direct children still named "alarm_line" count, plus one for the sum line; remove_line
// clears a line's name before its deferred deletion, so a line on its way out no longer counts.
int AlarmWindow::line_count() const
{
    return static_cast<int>(
               ui->w_lines->findChildren<QWidget*>(QStringLiteral("alarm_line"), Qt::FindDirectChildrenOnly).size()) +
           (missed_summed_ > 0 ? 1 : 0);
}

// Example: with 3 already summed and 8 new missed, 8 + 3 > 10, so all 8 join the sum (11) and none
// gets a line. With nothing summed and 4 missed, each of the 4 gets its own line. Once a sum
// exists, every later missed alarm skips its line.
void AlarmWindow::add(const QList<RingingAlarm>& alarms)
{
    QList<RingingAlarm> missed;
    for (const RingingAlarm& a : alarms)
        if (a.missed)
            missed << a;
    if (missed.size() + missed_summed_ > most_missed_lines)
        add_missed_sum(missed);
    for (const RingingAlarm& a : alarms)
        if (!a.missed || missed_summed_ == 0)
            add_line(a);
    show_on_top();
}

void AlarmWindow::add_missed_sum(const QList<RingingAlarm>& missed)
{
    // Adds to the running count; the text always shows the total summed so far.
    missed_summed_ += static_cast<int>(missed.size());
    ui->l_missed_more->setText(missed_sum_words(missed_summed_));
    ui->w_missed_more->show();
}

void AlarmWindow::add_line(const RingingAlarm& alarm)
{
    auto* line = new QWidget(ui->w_lines);
    line->setObjectName(QStringLiteral("alarm_line"));
    line->setProperty("alarm", key_of(alarm));
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* when = label(line, "l_when", when_words(alarm));
    if (alarm.missed)
        uikit::set_text_colour(when, uikit::colour::red);
    QLabel* text = label(line, "l_text", alarm.text);
    text->setWordWrap(true);
    layout->addWidget(when);
    layout->addWidget(text, 1);
    layout->addWidget(label(line, "l_category", category_words(alarm.category)));

    auto* snooze = new QToolButton(line);
    snooze->setObjectName(QStringLiteral("bt_snooze"));
    snooze->setText(QStringLiteral("稍后提醒"));
    snooze->setAccessibleName(QStringLiteral("稍后提醒"));
    snooze->setPopupMode(QToolButton::InstantPopup);
    auto* choices = new QMenu(snooze);
    for (alarmplan::Snooze s : alarmplan::snoozes) {
        QAction* choice = choices->addAction(QString::fromStdString(alarmplan::snooze_words(s)));
        choice->setObjectName(QStringLiteral("snooze_%1").arg(static_cast<int>(s)));
        // The alarm is captured by value, so the answer still has it after the caller's list is
        // gone.
        connect(choice, &QAction::triggered, this, [this, line, alarm, s] {
            if (answers_.snooze)
                answers_.snooze(alarm, s);
            remove_line(line);
        });
    }
    snooze->setMenu(choices);
    layout->addWidget(snooze);

    auto* done = new QPushButton(QStringLiteral("完成"), line);
    done->setObjectName(QStringLiteral("bt_done"));
    done->setAccessibleName(QStringLiteral("完成"));
    connect(done, &QPushButton::clicked, this, [this, line, alarm] {
        if (answers_.done)
            answers_.done(alarm);
        remove_line(line);
    });
    layout->addWidget(done);

    auto* close_line = new QPushButton(QStringLiteral("关闭"), line);
    close_line->setObjectName(QStringLiteral("bt_close"));
    close_line->setAccessibleName(QStringLiteral("关闭"));
    connect(close_line, &QPushButton::clicked, this, [this, line] { remove_line(line); });
    layout->addWidget(close_line);

    // Above the spacer that keeps the lines at the top.
    ui->layout_lines->insertWidget(ui->layout_lines->count() - 1, line);
}

void AlarmWindow::remove(const RingingAlarm& alarm)
{
    for (QWidget* line : ui->w_lines->findChildren<QWidget*>(QStringLiteral("alarm_line"), Qt::FindDirectChildrenOnly))
        if (line->property("alarm").toString() == key_of(alarm))
            remove_line(line);
}

// The window goes with its last line.
void AlarmWindow::remove_line(QWidget* line)
{
    // deleteLater frees the line only back in the event loop; hiding it and clearing its name take
    // it out of line_count now, so the window can close on its last line.
    line->hide();
    line->setObjectName(QString());
    line->deleteLater();
    if (line_count() == 0)
        close();
}

// Over every window of the program: a dialog open at the time would block
// it, so it then takes the input itself until it is answered.
void AlarmWindow::show_on_top()
{
    // The modality is set only while another modal widget is active, and it is never reset here.
    if (QApplication::activeModalWidget() && QApplication::activeModalWidget() != this)
        setWindowModality(Qt::ApplicationModal);
    if (!isVisible()) {
        // The window is centred on the primary screen only when it first shows; an open window
        // keeps its place.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        show();
    }
    raise();
    activateWindow();
}

}  // namespace tasks
