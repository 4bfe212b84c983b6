// The options dialog's page "同步": the server, the user and the password
// (which goes to the desktop's secret store, never to the settings file),
// "测试连接" listing the calendars with what each holds, and the calendar
// of each kind: one of those, "自动" (found by its name or made at the
// first sync) or none (kept here only); the page says where day notes go.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "uikit/syncaccount.h"

class QComboBox;
namespace Ui {
class frm_option;
}

namespace options {

struct OptionTargets;

class SyncPage : public QObject {
    Q_OBJECT

public:
    SyncPage(Ui::frm_option& ui, const OptionTargets& targets, QObject* parent);

    // The page's controls from the Settings, and back.
    void load();
    void store() const;
    // The password typed, for the secret store; empty when unchanged.
    QString password() const;

private:
    void test();
    void found(const uikit::SyncCalendarsFound& result);
    void fill(QComboBox* box, const QString& component, const QString& chosen) const;
    void show_where_notes_go();

    Ui::frm_option& ui_;
    const OptionTargets& targets_;
    QStringList accepted_;
    QList<uikit::SyncCalendar> calendars_;
    bool tested_ = false;
    bool testing_ = false;
};

}  // namespace options
