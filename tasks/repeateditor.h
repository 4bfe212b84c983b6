// The part of the task editor that says how a task repeats: "重复：" with
// its frequency, "每隔" N, the weekdays, the day of the month, the lunar days,
// and "结束：".  It reads and writes the rule as the data file keeps it
// (repeat.h), for a series that starts on a given day.
#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <optional>

#include "calendar/repeat.h"

namespace Ui {
class frm_plan;
}

namespace tasks {

class RepeatEditor : public QObject {
    Q_OBJECT

public:
    // Works on the repeat controls of `ui`, for a series starting on `start`,
    // showing `rule` (a rule text; empty for no repeat).
    RepeatEditor(Ui::frm_plan& ui, QDate start, const QString& rule, QObject* parent);

    // The rule chosen, as text; empty for "不重复".  Nothing, with the
    // reason in `why`, when the choice gives no day at all.
    std::optional<QString> rule_text(QString& why) const;
    // The controls shown but not to be changed: the occurrence of a series
    // is edited alone.
    void set_fixed(bool fixed);

private:
    void fill_choices();
    void show_rule(const repeat::Rule& rule);
    repeat::Rule chosen_rule() const;
    void frequency_changed();
    void end_changed();
    void describe();

    Ui::frm_plan& ui;
    QDate start_;
    DateCn::Date start_day_;
};

}  // namespace tasks
