/*
 * Draws reminder text with an engraved look and hosts it in a non-modal, always-on-top tool
 * window. EngravedLabel paints its text as one block, or splits it at the first newline into a
 * head in the label's font and a smaller remainder stacked beneath it; both paths go through
 * draw_engraved. HintMessage builds its generated form, styles the label and wires the button to
 * close. show_centred places and shows the window, then passes the same caption and text to a
 * desktop notification. closeEvent emits closed only for an accepted close, and the window then
 * deletes itself.
 */
#include "uikit/hintmessage.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "ui_HintMessage.h"
#include "uikit/desktopnotice.h"
#include "uikit/style.h"

namespace uikit {

namespace {

// The white copy goes down first so the coloured text lands on top of it; the other order would
// cover the text with its highlight.
void draw_engraved(QPainter& painter, const QRect& area, int flags, const QString& text, const QColor& colour)
{
    painter.setPen(Qt::white);
    painter.drawText(area.translated(1, 1), flags, text);
    painter.setPen(colour);
    painter.drawText(area, flags, text);
}

}  // namespace

// A message of more than one line: the first in the label's font, the rest
// beneath it in a smaller one, the two centred together.
void EngravedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    const QColor colour = palette().color(QPalette::WindowText);
    // These full flags serve only the one-line case; the two-part path keeps just the horizontal
    // bits because it places each part vertically itself.
    const int flags = static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    const qsizetype line_break = text().indexOf(QLatin1Char('\n'));
    if (line_break < 0) {
        painter.setFont(font());
        draw_engraved(painter, area, flags, text(), colour);
        return;
    }
    const QString head = text().left(line_break);
    const QString rest = text().mid(line_break + 1);
    QFont small = font();
    // For the 29-pixel font set in HintMessage: 29 * 11 / 20 = 15 pixels. A font sized in points
    // reports a pixel size of -1, which the floor lifts to 12.
    small.setPixelSize(std::max(font().pixelSize() * 11 / 20, 12));
    const int wrap = wordWrap() ? Qt::TextWordWrap : 0;
    const int horizontal = static_cast<int>(alignment() & Qt::AlignHorizontal_Mask);
    const QRect head_box = QFontMetrics(font()).boundingRect(area, horizontal | wrap, head);
    const QRect rest_box = QFontMetrics(small).boundingRect(area, horizontal | wrap, rest);
    constexpr int gap = 6;
    // The head, the gap and the rest are centred as one block. With an area 100 tall, a head 34
    // tall and a rest 18 tall: (100 - 34 - 6 - 18) / 2 = 21. Content taller than the area clamps
    // to 0, so the head starts at the top instead of above it.
    const int top = area.top() + std::max(0, (area.height() - head_box.height() - gap - rest_box.height()) / 2);
    painter.setFont(font());
    draw_engraved(painter, QRect(area.left(), top, area.width(), head_box.height()), horizontal | wrap, head, colour);
    painter.setFont(small);
    draw_engraved(painter, QRect(area.left(), top + head_box.height() + gap, area.width(), rest_box.height()),
                  horizontal | wrap, rest, colour);
}

HintMessage::HintMessage(const QString& object_name, const QString& caption, const QString& text)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::HintMessage>())
{
    ui->setupUi(this);
    setObjectName(object_name);
    setWindowTitle(caption);
    // Closing deletes the window, so callers should not keep its pointer past closed().
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(program_font());
    setFixedSize(422, 212);
    ui->RzLabel1->setFont(pixel_font("黑体", 29));
    set_text_colour(ui->RzLabel1, colour::red);
    ui->RzLabel1->setText(text);
    connect(ui->Button1, &QPushButton::clicked, this, &QWidget::close);
}

HintMessage::~HintMessage() = default;

void HintMessage::show_centred()
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    notify_desktop(windowTitle(), ui->RzLabel1->text());
}

void HintMessage::closeEvent(QCloseEvent* event)
{
    // The base handler accepts the event; the check means a close that ends up ignored emits
    // nothing.
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

}  // namespace uikit
