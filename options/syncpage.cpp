/*
 * Loads the sync page's controls from the Settings and stores them back, tests a connection
 * through the caller's find_sync_calendars, and refills the three calendar lists from what the
 * test finds. Before any test calendars_ is empty, so each list offers only automatic, kept here
 * and the stored address. Certificates the user accepts gather in accepted_, go with every test
 * and are stored joined by ';'. store compares the fields with the stored account to decide
 * whether the calendar choices still apply.
 */
#include "options/syncpage.h"

#include <QPointer>

#include "options/option.h"
#include "storage/settings.h"
#include "ui_frm_option.h"
#include "uikit/messagebox.h"

namespace options {

namespace {

// The values of a calendar choice besides a calendar's address.
const QString automatic = QString();
// The kept-here value "-" is also compared by its literal in store, so the two must stay equal.
const QString kept_here = QStringLiteral("-");

// A calendar that lists no components counts as holding every kind.
bool holds(const uikit::SyncCalendar& c, const QString& component)
{
    return c.components.isEmpty() || c.components.contains(component);
}

// The calendar list's second column: known components are translated, others shown as they are,
// joined by 、; the read-only mark is added only when components are listed, since an empty list
// returns 全部 first.
QString kinds_of(const uikit::SyncCalendar& c)
{
    if (c.components.isEmpty())
        return QStringLiteral("全部");
    QStringList words;
    for (const QString& component : c.components)
        words << (component == QLatin1String("VTODO")      ? QStringLiteral("任务")
                  : component == QLatin1String("VJOURNAL") ? QStringLiteral("记事")
                  : component == QLatin1String("VEVENT")   ? QStringLiteral("事件")
                                                           : component);
    return words.join(QStringLiteral("、")) + (c.read_only ? QStringLiteral("（只读）") : QString());
}

QString text_of(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

SyncPage::SyncPage(Ui::frm_option& ui, const OptionTargets& targets, QObject* parent)
    : QObject(parent), ui_(ui), targets_(targets)
{
    // Column 0 holds the calendar's name or address.
    ui_.tv_sync_calendars->setColumnWidth(0, 220);
    connect(ui_.bt_sync_test, &QPushButton::clicked, this, &SyncPage::test);
    // Changing the notes choice rewrites the label that tells where notes go.
    connect(ui_.cmb_sync_notes, &QComboBox::currentIndexChanged, this, &SyncPage::show_where_notes_go);
}

void SyncPage::load()
{
    const Settings& s = app_settings;
    ui_.Edit_sync_url->setText(text_of(s.sync_url));
    ui_.Edit_sync_user->setText(text_of(s.sync_user));
    ui_.cb_sync_plain_http->setChecked(s.sync_plain_http == "1");
    ui_.se_sync_interval->setValue(s.sync_interval);
    // Empty pieces are skipped, so an empty setting gives no accepted certificates.
    accepted_ = text_of(s.sync_certificates).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    fill(ui_.cmb_sync_tasks, QStringLiteral("VTODO"), text_of(s.sync_tasks));
    fill(ui_.cmb_sync_notes, QStringLiteral("VJOURNAL"), text_of(s.sync_notes));
    fill(ui_.cmb_sync_anniversaries, QStringLiteral("VEVENT"), text_of(s.sync_anniversaries));
    show_where_notes_go();
}

// The choices of a kind: automatic, kept here, the calendars found that
// hold it (notes: journals or events), and the one chosen before.
void SyncPage::fill(QComboBox* box, const QString& component, const QString& chosen) const
{
    // Any box other than the tasks and notes lists is taken as the anniversaries list.
    const QString name = box == ui_.cmb_sync_tasks   ? QStringLiteral("Velkin 任务")
                         : box == ui_.cmb_sync_notes ? QStringLiteral("Velkin 记事")
                                                     : QStringLiteral("Velkin 纪念日");
    box->clear();
    box->addItem(QStringLiteral("自动（查找或新建“%1”）").arg(name), automatic);
    box->addItem(QStringLiteral("不同步（只保存在本机）"), kept_here);
    // The notes list also offers calendars that take events but not journals, since notes can then
    // be stored as all-day events.
    for (const uikit::SyncCalendar& c : calendars_)
        if (holds(c, component) || (component == QLatin1String("VJOURNAL") && holds(c, QStringLiteral("VEVENT"))))
            box->addItem(c.name.isEmpty() ? c.address : c.name, c.address);
    // A stored address that no found calendar has, as before any test, becomes its own entry
    // showing the address, so a confirmation keeps it.
    if (!chosen.isEmpty() && box->findData(chosen) < 0)
        box->addItem(chosen, chosen);
    // Falls back to the first entry, automatic, when nothing matches.
    box->setCurrentIndex(std::max(0, box->findData(chosen)));
}

void SyncPage::show_where_notes_go()
{
    const QString chosen = ui_.cmb_sync_notes->currentData().toString();
    QString where;
    if (chosen == kept_here) {
        where = QStringLiteral("记事只保存在本机。");
    } else {
        // For automatic the calendar is looked up by the name the automatic choice would find,
        // otherwise by the chosen address; the last match wins.
        const QString name = chosen == automatic ? QStringLiteral("Velkin 记事") : QString();
        const uikit::SyncCalendar* calendar = nullptr;
        for (const uikit::SyncCalendar& c : calendars_)
            if ((name.isEmpty() && c.address == chosen) || (!name.isEmpty() && c.name == name))
                calendar = &c;
        // Nothing found: automatic explains its fallback, and an address not among the found
        // calendars leaves the label empty.
        if (!calendar)
            where = chosen == automatic ? QStringLiteral("记事保存为日志（VJOURNAL）；服务器不收日志时，"
                                                         "保存为“Velkin 记事”日历中的全天事件。")
                                        : QString();
        else if (holds(*calendar, QStringLiteral("VJOURNAL")))
            where = QStringLiteral("记事保存为日志（VJOURNAL）。");
        else if (holds(*calendar, QStringLiteral("VEVENT")))
            where = QStringLiteral("这个日历不收日志：记事保存为全天、不占用时间的事件。");
        else
            where = QStringLiteral("这个日历不收记事：记事只保存在本机。");
    }
    ui_.Label_sync_notes_where->setText(where);
}

void SyncPage::test()
{
    // Without a finder, or while a test runs, nothing happens; testing_ and the disabled button
    // keep to one request at a time.
    if (!targets_.find_sync_calendars || testing_)
        return;
    testing_ = true;
    ui_.bt_sync_test->setEnabled(false);
    ui_.Label_sync_result->setText(QStringLiteral("正在连接…"));
    // The address and user are trimmed as store trims them; the password goes as typed.
    const uikit::SyncAccount account{ui_.Edit_sync_url->text().trimmed(), ui_.Edit_sync_user->text().trimmed(),
                                     ui_.Edit_sync_password->text(), ui_.cb_sync_plain_http->isChecked(), accepted_};
    // The answer may arrive after the page is destroyed; the QPointer is then null and the answer
    // is dropped.
    QPointer<SyncPage> self(this);
    targets_.find_sync_calendars(account, [self](const uikit::SyncCalendarsFound& result) {
        if (self)
            self->found(result);
    });
}

void SyncPage::found(const uikit::SyncCalendarsFound& result)
{
    testing_ = false;
    ui_.bt_sync_test->setEnabled(true);
    // A failure that brings a certificate not yet accepted asks the user; only on Yes is the key
    // added and the test run again with it.
    if (!result.ok && !result.certificate_key.isEmpty() && !accepted_.contains(result.certificate_key)) {
        // Accepted for this server alone, by its fingerprint.
        const QMessageBox::StandardButton answer = uikit::message_box(
            ui_.bt_sync_test->window(),
            QStringLiteral("服务器的证书不受系统信任。\n\nSHA-256 指纹：\n%1\n\n"
                           "只有确认这是你自己的服务器的证书时才选“是”。信任这个服务器的这张证书吗？")
                .arg(result.fingerprint),
            QStringLiteral("同步"), QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            accepted_ << result.certificate_key;
            // testing_ was cleared above, so this new request goes ahead.
            test();
            return;
        }
    }
    // A No, or any other failure, shows the error and keeps the earlier calendars and choices.
    if (!result.ok) {
        ui_.Label_sync_result->setText(QStringLiteral("连接失败：") + result.error);
        return;
    }
    // One success sets tested_, which store reads to keep the choices for a changed account.
    tested_ = true;
    calendars_ = result.calendars;
    ui_.Label_sync_result->setText(QStringLiteral("连接成功，找到 %1 个日历").arg(calendars_.size()));
    ui_.tv_sync_calendars->clear();
    for (const uikit::SyncCalendar& c : calendars_)
        ui_.tv_sync_calendars->addTopLevelItem(
            new QTreeWidgetItem({c.name.isEmpty() ? c.address : c.name, kinds_of(c)}));
    // Each list is refilled from the new calendars keeping its current choice, which stays as its
    // own entry if no longer found.
    fill(ui_.cmb_sync_tasks, QStringLiteral("VTODO"), ui_.cmb_sync_tasks->currentData().toString());
    fill(ui_.cmb_sync_notes, QStringLiteral("VJOURNAL"), ui_.cmb_sync_notes->currentData().toString());
    fill(ui_.cmb_sync_anniversaries, QStringLiteral("VEVENT"), ui_.cmb_sync_anniversaries->currentData().toString());
    show_where_notes_go();
}

void SyncPage::store() const
{
    Settings& s = app_settings;
    const std::string url = ui_.Edit_sync_url->text().trimmed().toStdString();
    const std::string user = ui_.Edit_sync_user->text().trimmed().toStdString();
    // Another account: the calendars of the old one mean nothing there,
    // unless they were chosen after a test of the new one.
    const bool other_account = url != s.sync_url || user != s.sync_user;
    // Example: stored address A, field now B, no successful test: a list that chose one of A's
    // calendars stores empty, which selects automatic at the next load, while "-" is kept.
    auto address = [&](QComboBox* box) {
        const std::string value = box->currentData().toString().toStdString();
        return other_account && !tested_ && value != "-" ? std::string() : value;
    };
    s.sync_url = url;
    s.sync_user = user;
    s.sync_tasks = address(ui_.cmb_sync_tasks);
    s.sync_notes = address(ui_.cmb_sync_notes);
    s.sync_anniversaries = address(ui_.cmb_sync_anniversaries);
    s.sync_interval = ui_.se_sync_interval->value();
    s.sync_plain_http = std::string(ui_.cb_sync_plain_http->isChecked() ? "1" : "0");
    // Stored in the form load splits again.
    s.sync_certificates = accepted_.join(QLatin1Char(';')).toStdString();
}

// Read as typed; Button1Click hands it on only when it is not empty.
QString SyncPage::password() const { return ui_.Edit_sync_password->text(); }

}  // namespace options
