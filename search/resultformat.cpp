/*
 * Turns a search hit into display text. day_caption builds a date caption with a Chinese weekday
 * and, when the calendar code yields one, the lunar month and day. excerpt picks the line holding
 * the searched text and cuts it to a window around the first match. highlighted then turns a line
 * into escaped rich text with every match wrapped in a coloured span.
 */
#include "search/resultformat.h"

#include <QStringList>

#include "calendar/DateCn.h"

namespace search {

namespace {

const QString ellipsis = QStringLiteral("…");

}  // namespace

QString day_caption(QDate date)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so index dayOfWeek - 1 picks the sign:
    // 2024-02-10 is a Saturday, 6, which gives index 5, 六.
    static const QString weekdays = QStringLiteral("一二三四五六日");
    QString caption =
        date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 周") + weekdays.at(date.dayOfWeek() - 1);
    const DateCn::Date d = DateCn::make_date(date.year(), date.month(), date.day());
    const QString lunar = QString::fromStdString(DateCn::lunar_month_name(d) + DateCn::lunar_day_name(d));
    // An empty lunar name leaves the caption as date and weekday only.
    if (!lunar.isEmpty())
        caption += QLatin1Char(' ') + lunar;
    return caption;
}

QString excerpt(const QString& text, const QString& wanted, int width)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Empty text still splits into one empty line, so the fallback is always there.
    QString line = lines.value(0);
    for (const QString& candidate : lines)
        if (candidate.contains(wanted, Qt::CaseInsensitive)) {
            line = candidate;
            break;
        }
    line = line.trimmed();
    if (line.size() <= width)
        return line;
    // The occurrence stays in sight, with a little of what comes before it.
    const qsizetype at = std::max<qsizetype>(0, line.indexOf(wanted, 0, Qt::CaseInsensitive));
    // With width 60 and a 200-character line matched at 100, from = clamp(85, 0, 140) = 85 and
    // both ellipses show. A match at 195 gives clamp(180, 0, 140) = 140, so the window stays full
    // and there is no trailing ellipsis. No match in the line gives from 0.
    const qsizetype from = std::clamp<qsizetype>(at - width / 4, 0, line.size() - width);
    return (from > 0 ? ellipsis : QString()) + line.mid(from, width) +
           (from + width < line.size() ? ellipsis : QString());
}

QString highlighted(const QString& line, const QString& wanted)
{
    // Without this guard an empty `wanted` matches at `from` itself, so `from` never advances and
    // the loop would not end.
    if (wanted.isEmpty())
        return line.toHtmlEscaped();
    QString html;
    qsizetype from = 0;
    // Each match keeps its own letters and case. `from` moves past it, so matches never overlap:
    // "abab" with "ab" gives spans at 0 and 2.
    for (qsizetype at; (at = line.indexOf(wanted, from, Qt::CaseInsensitive)) >= 0; from = at + wanted.size())
        html += line.mid(from, at - from).toHtmlEscaped() + QStringLiteral("<span style=\"background:#FFE27A\">") +
                line.mid(at, wanted.size()).toHtmlEscaped() + QStringLiteral("</span>");
    // The text after the last match, or all of it when nothing matched, is escaped as plain text.
    return html + line.mid(from).toHtmlEscaped();
}

}  // namespace search
