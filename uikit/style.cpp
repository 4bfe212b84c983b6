/*
 * Builds fonts from family names given in UTF-8 and sets or reads single palette roles of a
 * widget. Each palette write copies the widget's current palette, so the other roles keep their
 * values. Only set_text_colour skips the write when the colour is already set.
 */
#include "uikit/style.h"

#include <QWidget>

namespace uikit {

QFont pixel_font(const char* family, int pixels, QFont::Weight weight)
{
    // The family is decoded as UTF-8, so non-ASCII names in the source reach Qt intact.
    QFont font(QString::fromUtf8(family));
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QFont point_font(const char* family, int points) { return QFont(QString::fromUtf8(family), points); }

QFont program_font() { return pixel_font("微软雅黑", 12); }

void set_text_colour(QWidget* widget, const QColor& colour)
{
    // Setting a palette costs a round of events: the month's redraw sets
    // the same colours again and again.
    if (widget->testAttribute(Qt::WA_SetPalette) && widget->palette().color(QPalette::WindowText) == colour)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

QColor text_colour(const QWidget* widget) { return widget->palette().color(QPalette::WindowText); }

void set_base_colour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
}

}  // namespace uikit
