#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextEdit>

#include "modal_answer.h"

namespace testing {

namespace {
// A table's header is part of its table, which names it, and so are the
// scroll bars of a text box, a list or a table.
bool is_control(QWidget* w)
{
    if (qobject_cast<QHeaderView*>(w))
        return false;
    if (qobject_cast<QAbstractSlider*>(w) && w->parentWidget() &&
        w->parentWidget()->objectName().startsWith(QLatin1String("qt_scrollarea_")))
        return false;
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) || qobject_cast<QAbstractItemView*>(w) ||
           qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QTabWidget*>(w) ||
           qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
           qobject_cast<QAbstractSlider*>(w);
}
}  // namespace

namespace {

QString caption_without_mnemonic(QString caption)
{
    static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)|&"));
    return caption.remove(mnemonic).trimmed();
}

// A label reads as what it shows, a push button holds its caption, every
// other control has a name, its own or its buddy's.
bool named_by_the_rule(QWidget* w, const QString& name)
{
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->accessibleName().isEmpty() && name == QString(label->text()).remove(QLatin1Char('&'));
    if (auto* button = qobject_cast<QPushButton*>(w))
        return !name.trimmed().isEmpty() && name.contains(caption_without_mnemonic(button->text()));
    return !name.trimmed().isEmpty();
}

}  // namespace

QStringList controls_without_accessible_name(QWidget* window)
{
    QStringList missing;
    if (!window->accessibleName().isEmpty())
        missing << window->objectName() + QLatin1String(": a fixed name instead of its title");
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!is_control(w) || !w->isVisibleTo(window) || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (!a || !named_by_the_rule(w, a->text(QAccessible::Name)))
            missing << w->objectName() + QLatin1Char(':') + QLatin1String(w->metaObject()->className()) +
                           QLatin1Char('<') + (w->parentWidget() ? w->parentWidget()->objectName() : QString()) +
                           QLatin1String(" \"") + (a ? a->text(QAccessible::Name) : QString()) + QLatin1Char('"');
    }
    return missing;
}

}  // namespace testing
