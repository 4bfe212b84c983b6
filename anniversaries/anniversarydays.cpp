/*
 * Indexes the anniversaries for the month view. The constructor keeps each entry with a readable
 * date as an Item and files its position under the Julian day of its own date. A yearly entry is
 * also filed under DateCn's Gregorian or lunar key. on() gathers candidates for one day from the
 * three hashes, drops repeats and asks DateCn::falls_on about each, so the hashes only narrow the
 * search. anniversary_caption turns the result into the tooltip text.
 */
#include "anniversaries/anniversarydays.h"

#include <algorithm>

namespace anniversaries {

AnniversaryDays::AnniversaryDays(const std::vector<Entry>& list)
{
    for (const Entry& entry : list) {
        const std::optional<QDate> date = parse_date(entry.date);
        if (!date)
            continue;
        const int index = static_cast<int>(items_.size());
        const Item item{to_cn(*date), recurrence_of(entry), entry.description};
        items_.push_back(item);
        // Every kind is filed under its own date, so a once entry is only found on that day.
        by_date_[date->toJulianDay()].push_back(index);
        if (item.kind == DateCn::Recurrence::YearlyGregorian)
            by_gregorian_key_[DateCn::gregorian_key(item.stored)].push_back(index);
        else if (item.kind == DateCn::Recurrence::YearlyLunar)
            by_lunar_key_[DateCn::lunar_key(item.stored)].push_back(index);
    }
}

QStringList AnniversaryDays::on(QDate day) const
{
    if (items_.empty() || !day.isValid())
        return {};
    const DateCn::Date cn = to_cn(day);
    std::vector<int> candidates = by_date_.value(day.toJulianDay());
    const auto add = [&](const QHash<int, std::vector<int>>& index, const DateCn::DayKeys& keys) {
        for (int key : keys.keys)
            if (key != 0)
                if (const auto found = index.constFind(key); found != index.constEnd())
                    candidates.insert(candidates.end(), found->begin(), found->end());
    };
    if (!by_gregorian_key_.isEmpty())
        add(by_gregorian_key_, DateCn::gregorian_keys_of_day(cn));
    if (!by_lunar_key_.isEmpty())
        add(by_lunar_key_, DateCn::lunar_keys_of_day(cn));
    // Positions follow list order, so sorting restores it. unique drops an item found both by its
    // date and by a key.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    QStringList descriptions;
    for (int index : candidates) {
        const Item& item = items_[static_cast<std::size_t>(index)];
        if (DateCn::falls_on(item.kind, item.stored, cn))
            descriptions << item.description;
    }
    return descriptions;
}

// A description of several lines is named by its lines in one.
QString anniversary_caption(const QStringList& descriptions)
{
    if (descriptions.isEmpty())
        return {};
    QStringList names;
    for (const QString& d : descriptions)
        names << d.simplified();
    return QStringLiteral("纪念日：") + names.join(QStringLiteral("、"));
}

}  // namespace anniversaries
