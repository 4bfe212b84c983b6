// The room's pieces for the account: the options page's test of the
// connection, and the password asked once a session where the desktop
// keeps none.
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "sync/davclient.h"
#include "sync/discovery.h"
#include "sync/syncroom.h"
#include "uikit/modal.h"
#include "uikit/style.h"

namespace syncroom {

// Tests an account by discovering its calendars, with the server text trimmed and read as user
// input. The answer, including its failure's certificate key and fingerprint, is copied into the
// options page's form.
void SyncRoom::find_calendars(const uikit::SyncAccount& account,
                              std::function<void(const uikit::SyncCalendarsFound&)> done)
{
    // Deleted from the event loop once the discovery has handed over its
    // last answer, never from inside one.
    auto* client =
        new dav::Client(dav::Account{QUrl::fromUserInput(account.server.trimmed()), account.user, account.password,
                                     account.allow_plain_http, account.accepted_certificates});
    dav::discover(*client, [client, done = std::move(done)](const dav::Discovery& d) {
        uikit::SyncCalendarsFound found;
        found.ok = d.ok;
        found.error = d.error;
        found.certificate_key = d.failure.certificate_key;
        found.fingerprint = d.failure.fingerprint;
        // Each calendar carries its URL as text, its name, its components and its read-only flag.
        for (const dav::CalendarInfo& c : d.calendars)
            found.calendars.append({c.url.toString(), c.name, c.components, c.read_only});
        client->deleteLater();
        done(found);
    });
}

// Asks for the password in a modal dialog owned by `owner`. Nothing comes back on cancel or when
// the field is left empty, so an empty password is never handed back.
std::optional<QString> ask_password(QWidget* owner, const QString& user)
{
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("frm_sync_password"));
    dialog.setWindowTitle(QStringLiteral("同步密码"));
    dialog.setFont(uikit::point_font("微软雅黑", 9));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QStringLiteral("日历服务器上“%1”的密码（只在这次运行中记住）：").arg(user), &dialog);
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("Edit_sync_password"));
    // Typed characters are masked.
    edit->setEchoMode(QLineEdit::Password);
    label->setBuddy(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (uikit::show_modal(dialog, owner) != QDialog::Accepted || edit->text().isEmpty())
        return std::nullopt;
    return edit->text();
}

}  // namespace syncroom
