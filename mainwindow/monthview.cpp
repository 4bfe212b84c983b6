#include "mainwindow/monthview.h"

#include <QApplication>
#include <QFontMetrics>
#include <algorithm>
#include <optional>
#include <stdexcept>

#include "calendar/DateCn.h"
#include "mainwindow/daycell.h"
#include "mainwindow/holidaybadge.h"
#include "mainwindow/selecteddate.h"
#include "storage/datafile.h"
#include "storage/daydata.h"
#include "storage/series.h"
#include "storage/holidayfiles.h"
#include "storage/settings.h"
#include "ui_FRM_Date.h"
#include "uikit/clicklabel.h"
#include "uikit/daykey.h"
#include "uikit/shape.h"
#include "uikit/style.h"

using uikit::ClickLabel;
using uikit::set_text_colour;
using uikit::text_colour;
namespace colour = uikit::colour;

namespace {

DateCn::Date to_cn(QDate date) { return DateCn::make_date(date.year(), date.month(), date.day()); }

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

// Cell i (0-36) lies in row i div 7 and column i mod 7.
bool weekend_column(int cell)
{
    const int column = cell % 7;
    return column == MonthView::column_of(Qt::Saturday) || column == MonthView::column_of(Qt::Sunday);
}

// The day's mark, none while the marks are switched off.
holidays::DayMark holiday_mark(QDate date)
{
    if (app_settings.holiday_marks != "1")
        return {};
    return app_holidays.mark(to_cn(date));
}

// The badge's place in the cell: right of the day number, reaching into the
// gap to the next column, and below the frame of the cell above, which
// reaches three pixels into this one.
constexpr QPoint badge_offset(30, 3);

// Where the names of the days stand: the first column's, and the step.
constexpr int weekday_names_left = 19;
constexpr int weekday_names_step = 40;

}  // namespace

MonthView::MonthView(Ui::FRM_Date& form, QObject* parent) : QObject(parent), ui(form)
{
    apply_fonts_and_colours();
    // Named only once it reads its cells: naming a widget may settle its
    // accessible interface.
    MonthGrid::read_cells_only(ui.Panel1);
    ui.Panel1->setAccessibleName(QStringLiteral("月历"));
    for (QWidget* w :
         {static_cast<QWidget*>(ui.Shape2), static_cast<QWidget*>(ui.day1), static_cast<QWidget*>(ui.Cnday)})
        MonthGrid::hide_from_reader(w);
}

void MonthView::apply_fonts_and_colours()
{
    const QFont plain = uikit::program_font();
    const QFont heading = uikit::pixel_font("黑体", 16, QFont::Bold);
    for (QLabel* label : {ui.label_year, ui.Label19, ui.Label_month, ui.Label18}) {
        label->setFont(heading);
        set_text_colour(label, colour::green);
    }
    for (QLabel* label : {ui.Label_china, ui.Label_star}) {
        label->setFont(plain);
        set_text_colour(label, colour::fuchsia);
    }
    QFont link = plain;
    link.setUnderline(true);
    ui.lb_today->setFont(link);
    set_text_colour(ui.lb_today, colour::green);

    for (QLabel* label : {ui.Label2, ui.Label3, ui.Label4, ui.Label6, ui.Label5, ui.Label8, ui.Label7}) {
        label->setFont(plain);
        set_text_colour(label, colour::black);
    }
    set_text_colour(ui.Label2, colour::red);
    set_text_colour(ui.Label7, colour::red);

    ui.Shape2->setBrushColor(colour::silver);
    ui.Shape2->setPenColor(colour::grey);
    ui.day1->setFont(uikit::pixel_font("Arial Black", 14, QFont::Black));
    set_text_colour(ui.day1, colour::black);
    ui.Cnday->setFont(plain);
    set_text_colour(ui.Cnday, colour::lunar_green);
}

namespace {

// The marks take the label's left columns up to mark_right; a day number
// centred in the label must start at least a pixel to the right of them.
// Where the font draws two digits wider than the design allows, the number
// is centred in the part of the label beside the marks instead.
int day_number_indent(const QFont& font, int label_width, int mark_right)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (int day = 10; day <= 31; ++day)
        widest = std::max(widest, metrics.boundingRect(QString::number(day)).width());
    // Centred in (indent, label_width): left = (label_width + indent - widest) / 2.
    const int indent = 2 * (mark_right + 1) - label_width + widest + 1;
    return std::max(0, indent);
}

}  // namespace

// Cell i (1-37) lies in row (i-1) div 7 and column (i-1) mod 7, from the
// week's first day on; the templates day1 and Cnday give cell 1's place,
// size and font.
// Creation order is paint order: the labels paint over the marks.
void MonthView::build_day_cells()
{
    QWidget* panel = ui.Panel1;
    const QRect day_template = ui.day1->geometry();
    const QRect lunar_template = ui.Cnday->geometry();
    // The template's font, at the 11 points every month is drawn in.
    QFont day_font = ui.day1->font();
    day_font.setPointSize(11);
    constexpr int mark_left = 2, mark_size = 6;
    const int indent = day_number_indent(day_font, day_template.width(), mark_left + mark_size);
    for (int i = 0; i < cell_count; ++i) {
        const int row = i / 7;
        const int column = i % 7;
        const QPoint day_pos(day_template.left() + 42 * column, day_template.top() + 32 * row);
        const QPoint lunar_pos(lunar_template.left() + 42 * column, lunar_template.top() + 32 * row);
        const QString number = QString::number(i + 1);

        auto* task_mark = new uikit::Shape(panel);
        task_mark->setObjectName(QStringLiteral("task_marks_") + number);
        task_mark->setGeometry(day_pos.x() + mark_left, day_pos.y() + 4, mark_size, mark_size);
        task_mark->setBrushColor(colour::lime);
        task_mark->setPenColor(colour::green);
        task_mark->hide();

        auto* note_mark = new uikit::Shape(panel);
        note_mark->setObjectName(QStringLiteral("note_marks_") + number);
        note_mark->setGeometry(day_pos.x() + mark_left, day_pos.y() + 11, mark_size, mark_size);
        note_mark->setBrushColor(colour::sky_blue);
        note_mark->setPenColor(colour::blue);
        note_mark->hide();

        // In the gap beside the cell's bottom right corner, clear of the
        // day number, the calendar text and the marks on the left.
        auto* anniversary_mark = new uikit::Shape(panel);
        anniversary_mark->setObjectName(QStringLiteral("anniversary_marks_") + number);
        anniversary_mark->setGeometry(day_pos.x() + day_template.width() - 1, day_pos.y() + 26, 5, 5);
        anniversary_mark->setBrushColor(colour::anniversary_orange);
        anniversary_mark->setPenColor(colour::anniversary_brown);
        anniversary_mark->hide();

        auto* day_label = new ClickLabel(panel);
        day_label->setObjectName(QStringLiteral("day_labels_") + number);
        day_label->setGeometry(QRect(day_pos, day_template.size()));
        day_label->setAlignment(ui.day1->alignment());
        day_label->setContentsMargins(indent, 0, 0, 0);
        day_label->setFont(day_font);
        set_text_colour(day_label, colour::black);
        day_label->hide();
        connect(day_label, &ClickLabel::pressed, this, [this](ClickLabel* l) { CnDayMouseDown(l); });
        connect(day_label, &ClickLabel::clicked, this, [this](ClickLabel* l) { emit day_clicked(l->tag); });

        auto* lunar_label = new ClickLabel(panel);
        lunar_label->setObjectName(QStringLiteral("lunar_labels_") + number);
        lunar_label->setGeometry(QRect(lunar_pos, lunar_template.size()));
        lunar_label->setAlignment(ui.Cnday->alignment());
        lunar_label->setFont(ui.Cnday->font());
        set_text_colour(lunar_label, text_colour(ui.Cnday));
        lunar_label->hide();
        connect(lunar_label, &ClickLabel::pressed, this, [this](ClickLabel* l) { ChnDateMouseDown(l); });
        connect(lunar_label, &ClickLabel::clicked, this, [this](ClickLabel* l) { emit day_clicked(l->tag); });

        auto* badge = new HolidayBadge(panel);
        badge->setObjectName(QStringLiteral("holiday_badges_") + number);
        badge->move(day_pos + badge_offset);

        for (QWidget* part : {static_cast<QWidget*>(task_mark), static_cast<QWidget*>(note_mark),
                              static_cast<QWidget*>(anniversary_mark), static_cast<QWidget*>(day_label),
                              static_cast<QWidget*>(lunar_label), static_cast<QWidget*>(badge)})
            MonthGrid::hide_from_reader(part);
        task_marks[i] = task_mark;
        note_marks[i] = note_mark;
        anniversary_marks[i] = anniversary_mark;
        day_labels[i] = day_label;
        lunar_labels[i] = lunar_label;
        holiday_badges[i] = badge;
    }
    build_grid(QRect(day_template.topLeft() + QPoint(-1, 1), QSize(38, 32)));
}

// Over the labels, letting the mouse through to them: cell i covers the
// frame's place on its day.
void MonthView::build_grid(QRect first_cell)
{
    grid_ = new MonthGrid(ui.Panel1);
    grid_->setObjectName(QStringLiteral("month_grid"));
    grid_->setGeometry(QRect(first_cell.topLeft(), QSize(42 * 6 + first_cell.width(), 32 * 5 + first_cell.height())));
    for (int i = 0; i < cell_count; ++i) {
        auto* cell = new DayCell(grid_);
        cell->setObjectName(QStringLiteral("day_cells_") + QString::number(i + 1));
        cell->setGeometry(QRect(QPoint(42 * (i % 7), 32 * (i / 7)), first_cell.size()));
        cell->hide();
        cells[i] = cell;
    }
}

void MonthView::CnDayMouseDown(ClickLabel* label) { emit day_pressed(label->tag, label->pos() + QPoint(-1, 1)); }

void MonthView::ChnDateMouseDown(ClickLabel* label) { emit day_pressed(label->tag, label->pos() + QPoint(0, -18)); }

void MonthView::move_frame(QPoint position) { ui.Shape2->move(position); }

void MonthView::show_star_sign(int day, QDate date)
{
    ui.Label_star->setText(text(DateCn::star_sign_for_day(day, to_cn(date))));
}

QString MonthView::holiday_text(QDate date) { return text(holidays::day_text(holiday_mark(date))); }

// The badge; the holiday's words for the cell's tooltip.
QString MonthView::draw_holiday(int cell, QDate date)
{
    const holidays::DayMark mark = holiday_mark(date);
    holiday_badges[cell]->show_mark(mark.mark);
    return text(holidays::day_text(mark));
}

void MonthView::redraw_month(QDate date)
{
    redraw_header(date);
    reset_cells();

    const QDate first(date.year(), date.month(), 1);
    const int first_cell = column_of(first.dayOfWeek());
    const int days = SelectedDate::days_in_month(date.year(), date.month());
    try {
        if (!app_database)
            throw std::runtime_error("no data file");
        // One read transaction for the whole month: the file is locked once
        // instead of once per query, and the marks come from one state.
        std::optional<SqlTransaction> snapshot;
        if (!app_database->transaction_open())
            snapshot.emplace(*app_database);
        series_days_ = series::occurrence_days(*app_database, DateCn::make_date(first.year(), first.month(), 1),
                                               DateCn::make_date(first.year(), first.month(), days));
        for (int k = 1; k <= days; ++k)
            draw_day(first_cell + k - 1, k, date);
        if (snapshot)
            snapshot->commit();
    } catch (...) {
    }
    clear_undrawn_cells();
    show_drawn_cells(date);
}

// The cells of the days drawn; the keyboard focus, when it is in the
// month, moves to the selected day before the cells of the old month go.
void MonthView::show_drawn_cells(QDate date)
{
    grid_->setAccessibleName(month_grid_name(date));
    QWidget* focus = QApplication::focusWidget();
    const bool focus_in_month = focus && grid_->isAncestorOf(focus);
    DayCell* selected = nullptr;
    for (int i = 0; i < cell_count; ++i) {
        cells[i]->set_selected(drawn[i] && day_labels[i]->tag == date.day());
        if (cells[i]->selected())
            selected = cells[i];
    }
    if (selected) {
        selected->show();
        if (focus_in_month)
            selected->setFocus(Qt::OtherFocusReason);
    }
    for (int i = 0; i < cell_count; ++i)
        cells[i]->setVisible(drawn[i]);
}

void MonthView::focus_selected_day()
{
    for (DayCell* cell : cells)
        if (cell->selected() && cell->isVisible())
            cell->setFocus(Qt::MouseFocusReason);
}

int MonthView::first_weekday() { return app_settings.week_start == 1 ? Qt::Monday : Qt::Sunday; }

int MonthView::column_of(int day_of_week) { return (day_of_week - first_weekday() + 7) % 7; }

// The names of the days over their columns, from the week's first day on.
void MonthView::arrange_weekday_names()
{
    const std::array<QLabel*, 7> names{ui.Label3, ui.Label4, ui.Label6, ui.Label5, ui.Label8, ui.Label7, ui.Label2};
    for (int day_of_week = Qt::Monday; day_of_week <= Qt::Sunday; ++day_of_week) {
        QLabel* name = names[static_cast<std::size_t>(day_of_week - 1)];
        name->move(weekday_names_left + weekday_names_step * column_of(day_of_week), name->y());
    }
}

void MonthView::redraw_header(QDate date)
{
    arrange_weekday_names();
    month_on_show_ = QDate(date.year(), date.month(), 1);
    ui.Label_month->setText(QString::number(date.month()));
    ui.label_year->setText(QString::number(date.year()));
    const auto cn = to_cn(date);
    ui.Label_china->setText(text(DateCn::year_stem(cn) + DateCn::year_branch_animal(cn)));
}

// The texts' colours, where each day's drawing starts from.  The cells keep
// what they show until the drawing is done: a cell drawn again is changed
// once, not hidden and shown.
void MonthView::reset_cells()
{
    drawn.fill(false);
    for (int i = 0; i < cell_count; ++i) {
        set_text_colour(day_labels[i], weekend_column(i) ? colour::red : colour::black);
        set_text_colour(lunar_labels[i], weekend_column(i) ? colour::red : text_colour(ui.Cnday));
    }
}

// The cells no day was drawn in, before the first and after the last, or
// after a failure, are emptied.
void MonthView::clear_undrawn_cells()
{
    for (int i = 0; i < cell_count; ++i) {
        if (drawn[i])
            continue;
        day_labels[i]->hide();
        lunar_labels[i]->hide();
        task_marks[i]->hide();
        note_marks[i]->hide();
        holiday_badges[i]->show_mark(holidays::Mark::none);
        anniversary_marks[i]->hide();
        day_labels[i]->setToolTip(QString());
        lunar_labels[i]->setToolTip(QString());
    }
}

void MonthView::draw_day(int cell, int day, QDate date)
{
    ClickLabel* day_label = day_labels[cell];
    ClickLabel* lunar_label = lunar_labels[cell];
    day_label->setText(QString::number(day));
    day_label->tag = day;

    const QDate cell_date(date.year(), date.month(), day);
    const std::string key = uikit::daykey_of(cell_date).toStdString();
    daydata::DayMarks marks = daydata::day_marks(*app_database, key);
    if (static_cast<std::size_t>(day - 1) < series_days_.size())
        series::add_to(marks, series_days_[static_cast<std::size_t>(day - 1)]);
    task_marks[cell]->setVisible(marks.tasks);
    note_marks[cell]->setVisible(marks.note);
    const QStringList anniversaries = anniversaries_.on(cell_date);
    anniversary_marks[cell]->setVisible(!anniversaries.isEmpty());
    const QString caption = anniversaries::anniversary_caption(anniversaries);

    // Calendar text, weakest first; each stronger one overwrites.
    const auto cn_date = to_cn(cell_date);
    lunar_label->tag = day;
    QString lunar = text(DateCn::lunar_day_name(cn_date));
    QColor colour = text_colour(lunar_label);
    if (lunar == QStringLiteral("初一")) {
        lunar = text(DateCn::lunar_month_name(cn_date));
        colour = colour::red;
    }
    if (auto s = DateCn::gregorian_observance(day, to_cn(date)); !s.empty()) {
        lunar = text(s);
        colour = colour::fuchsia;
    }
    if (auto s = DateCn::solar_term_name(cn_date); !s.empty()) {
        lunar = text(s);
        colour = colour::term_blue;
    }
    if (auto s = DateCn::lunar_festival(cn_date); !s.empty()) {
        lunar = text(s);
        colour = colour::fuchsia;
    }
    lunar_label->setText(lunar);
    set_text_colour(lunar_label, colour);
    const QString holiday = draw_holiday(cell, cell_date);
    DayCellFacts facts = describe_day(cell_date, lunar, marks, day == date.day());
    if (!caption.isEmpty())
        facts.descriptions << caption;
    cells[cell]->setAccessibleName(day_cell_name(facts));
    // The tooltip: the holiday, then the anniversaries, a line each.
    QStringList tips;
    for (const QString& tip : {holiday, caption}) {
        if (!tip.isEmpty())
            tips << tip;
    }
    const QString tooltip = tips.join(QLatin1Char('\n'));
    day_label->setToolTip(tooltip);
    lunar_label->setToolTip(tooltip);
    cells[cell]->setToolTip(tooltip);

    if (day == date.day()) {
        move_frame(day_label->pos() + QPoint(-1, 1));
        show_star_sign(day, date);
    }
    day_label->show();
    lunar_label->show();
    drawn[cell] = true;
}

DayCellFacts MonthView::describe_day(QDate cell_date, const QString& caption, const daydata::DayMarks& marks,
                                     bool selected)
{
    DayCellFacts facts;
    facts.date = cell_date;
    const auto cn_date = to_cn(cell_date);
    facts.lunar_month = text(DateCn::lunar_month_name(cn_date));
    facts.lunar_day = text(DateCn::lunar_day_name(cn_date));
    if (caption != facts.lunar_day && caption != facts.lunar_month)
        facts.calendar_text = caption;
    // The holiday, without its name when the caption says it already: "春节
    // 放假", not "春节 春节 放假".
    if (QString holiday = holiday_text(cell_date); !holiday.isEmpty()) {
        const QString named = facts.calendar_text + QLatin1Char(' ');
        facts.descriptions << (!facts.calendar_text.isEmpty() && holiday.startsWith(named) ? holiday.mid(named.size())
                                                                                           : holiday);
    }
    facts.has_tasks = marks.tasks;
    facts.task_times = QString::fromStdString(marks.task_times);
    facts.has_note = marks.note;
    facts.selected = selected;
    return facts;
}
