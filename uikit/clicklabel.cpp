/*
 * Each mouse, hover and key event runs the base QLabel handler first and then emits the matching
 * signal.
 */
#include "uikit/clicklabel.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace uikit {

void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    emit pressed(this, event->button(), event->globalPosition().toPoint());
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // A press that is dragged off the label before release counts as no click, though `pressed`
    // was already emitted.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked(this);
}

void ClickLabel::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    emit entered(this);
}

void ClickLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    emit left(this);
}

void ClickLabel::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Enter, Return and Space are taken here and not passed on; any other key goes to the base
    // handler.
    if (focusPolicy() != Qt::NoFocus && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        emit clicked(this);
        return;
    }
    QLabel::keyPressEvent(event);
}

}  // namespace uikit
