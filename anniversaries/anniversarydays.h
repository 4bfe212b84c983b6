// The days on which the anniversaries fall, for the month view: built once
// from the list in memory, asked for each day drawn.
#pragma once

#include <QDate>
#include <QHash>
#include <QStringList>
#include <vector>

#include "anniversaries/anniversary.h"

namespace anniversaries {

class AnniversaryDays {
public:
    AnniversaryDays() = default;
    // Every entry of `list` whose date can be read, of any kind, on or off.
    explicit AnniversaryDays(const std::vector<Entry>& list);

    // The descriptions of the anniversaries that fall on `day`, in list order.
    QStringList on(QDate day) const;

private:
    struct Item {
        DateCn::Date stored;
        DateCn::Recurrence kind;
        QString description;
    };
    std::vector<Item> items_;
    // Candidates by the stored date, and by the keys of the yearly rules;
    // each is then asked the rule itself.
    QHash<qint64, std::vector<int>> by_date_;
    QHash<int, std::vector<int>> by_gregorian_key_;
    QHash<int, std::vector<int>> by_lunar_key_;
};

// "纪念日：妈妈生日、结婚纪念日": the tooltip of a day; "" for none.
QString anniversary_caption(const QStringList& descriptions);

}  // namespace anniversaries
