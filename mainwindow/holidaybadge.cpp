#include "mainwindow/holidaybadge.h"

#include <QPainter>

#include "uikit/style.h"

namespace {

struct BadgeColours {
    QColor fill, text;
};

// 休 on light red, 班 on light blue-grey, as wall calendars print them.
BadgeColours colours_of(holidays::Mark mark)
{
    if (mark == holidays::Mark::day_off)
        return {QColor(0xFF, 0xD6, 0xD6), QColor(0xC8, 0x00, 0x00)};
    return {QColor(0xD8, 0xE0, 0xEC), QColor(0x2E, 0x40, 0x60)};
}

}  // namespace

HolidayBadge::HolidayBadge(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(side, side);
    // The glyph fills the badge, hinted to the pixel grid so that its
    // strokes stay apart at this size.
    QFont glyph = uikit::pixel_font("微软雅黑", side);
    glyph.setHintingPreference(QFont::PreferFullHinting);
    setFont(glyph);
    hide();
}

void HolidayBadge::show_mark(holidays::Mark mark)
{
    if (mark != mark_) {
        mark_ = mark;
        update();
    }
    setVisible(mark != holidays::Mark::none);
}

void HolidayBadge::paintEvent(QPaintEvent*)
{
    if (mark_ == holidays::Mark::none)
        return;
    const BadgeColours c = colours_of(mark_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.fill);
    painter.drawRoundedRect(QRectF(rect()), 2, 2);
    painter.setPen(c.text);
    const std::string_view character = holidays::mark_character(mark_);
    painter.drawText(rect(), Qt::AlignCenter,
                     QString::fromUtf8(character.data(), static_cast<qsizetype>(character.size())));
}
