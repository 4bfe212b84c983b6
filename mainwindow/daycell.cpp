/*
 * Builds the spoken names of day cells and month grids, and gives the month view's widgets
 * accessible interfaces through a factory that is installed once. day_cell_name joins the parts of
 * a day that apply and drops the empty ones. DayCell reports itself as a selectable list item and
 * sends a state-change event when its selection flips. A ChosenChildrenAccessible exposes only the
 * widget children a predicate keeps: MonthGrid lists its shown DayCells, and a panel marked by
 * read_cells_only leaves out the parts marked by hide_from_reader.
 */
#include "mainwindow/daycell.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <array>
#include <mutex>

namespace {

// Dynamic property names: the static MonthGrid helpers set them on widgets, and the accessible
// factory reads them back.
constexpr const char* hidden_from_reader = "velkin_hidden_from_reader";
constexpr const char* reads_cells_only = "velkin_reads_cells_only";

// A leap month's name (闰六) is read with its 月, as an ordinary one's is.
QString spoken_lunar_month(const QString& month)
{
    // Only a leap name lacking 月 gains it: "闰六" becomes "闰六月", while "闰六月" and "正月" pass
    // unchanged.
    return month.startsWith(QStringLiteral("闰")) && !month.endsWith(QStringLiteral("月"))
               ? month + QStringLiteral("月")
               : month;
}

}  // namespace

QString weekday_name(int day_of_week)
{
    static const std::array<const char*, 7> names{"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    // Qt's day 1 is Monday. Any value outside 1-7 gives an empty string, which day_cell_name then
    // drops.
    return day_of_week >= 1 && day_of_week <= 7 ? QString::fromUtf8(names[day_of_week - 1]) : QString();
}

QString month_grid_name(QDate month) { return QStringLiteral("%1年%2月").arg(month.year()).arg(month.month()); }

QString day_cell_name(const DayCellFacts& facts)
{
    QStringList parts;
    parts << QStringLiteral("%1年%2月%3日").arg(facts.date.year()).arg(facts.date.month()).arg(facts.date.day())
          << weekday_name(facts.date.dayOfWeek());
    // The lunar part appears only when both halves are known; a month with no day is not read.
    if (!facts.lunar_month.isEmpty() && !facts.lunar_day.isEmpty())
        parts << QStringLiteral("农历") + spoken_lunar_month(facts.lunar_month) + facts.lunar_day;
    parts << facts.calendar_text << facts.descriptions;
    if (facts.has_tasks)
        parts << (facts.task_times.isEmpty() ? QStringLiteral("有任务")
                                             : QStringLiteral("有任务（%1）").arg(facts.task_times));
    if (facts.has_note)
        parts << QStringLiteral("有便笺");
    if (facts.selected)
        parts << QStringLiteral("已选中");
    // Drops every empty part, such as a blank calendar_text or weekday, so the join never doubles
    // a space.
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

// ---------------------------------------------------------------- accessible

namespace {

class DayCellAccessible : public QAccessibleWidget {
public:
    explicit DayCellAccessible(DayCell* cell) : QAccessibleWidget(cell, QAccessible::ListItem) { }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        // Read from the cell's own flag, so the reader always matches set_selected.
        s.selected = static_cast<DayCell*>(widget())->selected();
        return s;
    }
};

// A widget whose accessible children are a chosen part of its children.
class ChosenChildrenAccessible : public QAccessibleWidget {
public:
    ChosenChildrenAccessible(QWidget* w, QAccessible::Role role, bool (*chosen)(QWidget*))
        : QAccessibleWidget(w, role), chosen(chosen)
    {
    }

    // childCount, child and indexOf all rebuild the same filtered list in QObject child order, so
    // their indices agree.
    int childCount() const override { return static_cast<int>(children().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QWidgetList list = children();
        return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? static_cast<int>(children().indexOf(child->object())) : -1;
    }

private:
    QWidgetList children() const
    {
        QWidgetList list;
        for (QObject* o : widget()->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && chosen(w))
                list << w;
        return list;
    }

    bool (*chosen)(QWidget*);
};

// Empty cells are not announced.
bool shown_cell(QWidget* w) { return qobject_cast<DayCell*>(w) && !w->isHidden(); }
bool not_a_cell_part(QWidget* w) { return !w->property(hidden_from_reader).toBool(); }

// Returning null for any other object leaves it to Qt's default accessible interface.
QAccessibleInterface* month_accessible(const QString& class_name, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* w = static_cast<QWidget*>(object);
    if (class_name == QLatin1String("DayCell"))
        return new DayCellAccessible(static_cast<DayCell*>(w));
    if (class_name == QLatin1String("MonthGrid"))
        return new ChosenChildrenAccessible(w, QAccessible::List, shown_cell);
    // The property is checked on any widget, so a panel marked after its interface was created may
    // be missed.
    if (w->property(reads_cells_only).toBool())
        return new ChosenChildrenAccessible(w, QAccessible::Grouping, not_a_cell_part);
    return nullptr;
}

void install_month_accessible()
{
    // Both widget constructors and read_cells_only call this, but call_once installs the factory a
    // single time.
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(month_accessible); });
}

}  // namespace

// ---------------------------------------------------------------- widgets

DayCell::DayCell(QWidget* parent) : QWidget(parent)
{
    install_month_accessible();
    // Clicks pass through to the day and lunar labels beneath, which handle presses.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::ClickFocus);
}

void DayCell::set_selected(bool selected)
{
    // Only the selected day's cell is in the Tab chain.
    setFocusPolicy(selected ? Qt::StrongFocus : Qt::ClickFocus);
    // The focus policy is set even when the selection is unchanged, before this early return.
    if (selected == selected_)
        return;
    selected_ = selected;
    // Only the selected bit is marked as changed; the reader fetches the new value through
    // state().
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

// The frame shows the selected day; a focus rectangle shows the keyboard
// is in the month.
void DayCell::paintEvent(QPaintEvent*)
{
    // A cell without focus paints nothing at all.
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

MonthGrid::MonthGrid(QWidget* parent) : QWidget(parent)
{
    install_month_accessible();
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MonthGrid::hide_from_reader(QWidget* cell_part) { cell_part->setProperty(hidden_from_reader, true); }

void MonthGrid::read_cells_only(QWidget* panel)
{
    install_month_accessible();
    panel->setProperty(reads_cells_only, true);
}

std::optional<DateStep> MonthGrid::step_for_key(int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    switch (key) {
    case Qt::Key_Left: return DateStep::previous_day;
    case Qt::Key_Right: return DateStep::next_day;
    case Qt::Key_Up: return DateStep::previous_week;
    case Qt::Key_Down: return DateStep::next_week;
    // With Ctrl, PageUp steps a year instead of a month; the arrow keys ignore modifiers.
    case Qt::Key_PageUp: return ctrl ? DateStep::previous_year : DateStep::previous_month;
    case Qt::Key_PageDown: return ctrl ? DateStep::next_year : DateStep::next_month;
    default: return std::nullopt;
    }
}

void MonthGrid::keyPressEvent(QKeyEvent* event)
{
    // Home is checked first because step_for_key has no step for it.
    if (event->key() == Qt::Key_Home) {
        emit today_requested();
        return;
    }
    if (const auto step = step_for_key(event->key(), event->modifiers())) {
        emit step_requested(*step);
        return;
    }
    // Unhandled keys go to QWidget, which passes them on to the parent.
    QWidget::keyPressEvent(event);
}
