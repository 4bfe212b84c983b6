// How the search window shows a row found: the day with its weekday and
// lunar date, and the line holding the text with every occurrence marked.
#pragma once

#include <QDate>
#include <QString>

namespace search {

// "2024-02-10 周六 正月初一"; without the lunar date outside 1901-2050.
QString day_caption(QDate date);

// The line of `text` that holds `wanted` (its first line when none does),
// cut to about `width` characters around the first occurrence.
QString excerpt(const QString& text, const QString& wanted, int width = 60);

// `line` as rich text, each occurrence of `wanted` (Latin letters in any
// case) marked; everything else escaped.
QString highlighted(const QString& line, const QString& wanted);

}  // namespace search
