/*
 * Mirrors a repeat::Rule in the repeat controls of frm_plan. The constructor fills the choices and
 * shows the parsed rule. It then connects every control so that any change reruns describe, which
 * writes the rule in words into l_rule. chosen_rule is the one path from the controls back to a
 * Rule. rule_text checks that Rule for the dialog, and set_fixed disables the controls. Combo
 * items carry enum values as data, so most lookups go by findData. The start day is kept both as a
 * QDate and as a DateCn::Date.
 */
#include "tasks/repeateditor.h"

#include <QCheckBox>
#include <QListWidgetItem>

#include "storage/holidayfiles.h"
#include "ui_frm_plan.h"

namespace tasks {

namespace {

using repeat::End;
using repeat::Frequency;
using repeat::MonthlyBy;

// The choices of "重复：", in their order.
struct FrequencyChoice {
    Frequency frequency;
    const char* words;
    // A null unit hides the interval controls, and chosen_rule then leaves the Rule's default
    // interval.
    const char* unit;  // of "每隔 N"; none for the rules without an interval
};
// This order is the order of the cmb_repeat items.
constexpr FrequencyChoice frequencies[] = {
    {Frequency::none, "不重复", nullptr},
    {Frequency::daily, "每天", "天"},
    {Frequency::workdays, "每个工作日（含调休）", nullptr},
    {Frequency::weekly, "每周", "周"},
    {Frequency::monthly, "每月", "个月"},
    {Frequency::yearly, "每年", "年"},
    {Frequency::lunar_monthly, "农历每月", nullptr},
    {Frequency::lunar_yearly, "农历每年", nullptr},
};

// The choices of the day of the month, as data of cmb_monthly.
enum MonthlyChoice { same_day, nth_weekday, last_weekday, last_day };

// These are added to cmb_end in this order, so show_rule sets its index directly as 0, 1 or 2.
enum EndChoice { never, after_count, until_date };

const char* const weekday_words[] = {"一", "二", "三", "四", "五", "六", "日"};
// Index 0 is empty so that nth 1 to 4 index the table directly.
const char* const nth_words[] = {"", "一", "二", "三", "四"};

QString text(const std::string& s) { return QString::fromStdString(s); }

DateCn::Date to_cn(QDate d) { return DateCn::make_date(d.year(), d.month(), d.day()); }
QDate to_q(DateCn::Date d) { return QDate(DateCn::year_of(d), DateCn::month_of(d), DateCn::day_of(d)); }

QCheckBox* weekday_box(Ui::frm_plan& ui, int weekday)
{
    QCheckBox* boxes[] = {ui.cb_weekday_1, ui.cb_weekday_2, ui.cb_weekday_3, ui.cb_weekday_4,
                          ui.cb_weekday_5, ui.cb_weekday_6, ui.cb_weekday_7};
    // Weekday d, from 1 (Monday) to 7 (Sunday) as QDate counts them, is box d-1 and bit d-1 of
    // rule.weekdays.
    return boxes[weekday - 1];
}

QWidget* page_of(Ui::frm_plan& ui, Frequency f)
{
    // Frequencies with no extra choices share the empty page.
    switch (f) {
    case Frequency::workdays: return ui.page_repeat_workdays;
    case Frequency::weekly: return ui.page_repeat_weekly;
    case Frequency::monthly: return ui.page_repeat_monthly;
    case Frequency::lunar_monthly: return ui.page_repeat_lunar_days;
    default: return ui.page_repeat_none;
    }
}

const FrequencyChoice& choice_of(Frequency f)
{
    for (const FrequencyChoice& c : frequencies)
        if (c.frequency == f)
            return c;
    // An unknown frequency falls back to "不重复", whose null unit hides the interval.
    return frequencies[0];
}

}  // namespace

RepeatEditor::RepeatEditor(Ui::frm_plan& ui, QDate start, const QString& rule, QObject* parent)
    : QObject(parent), ui(ui), start_(start), start_day_(to_cn(start))
{
    fill_choices();
    // An empty or unparsable rule text is shown as a default-constructed Rule.
    const std::optional<repeat::Rule> parsed = repeat::parse_rule(rule.toStdString());
    show_rule(parsed.value_or(repeat::Rule{}));
    // These connections come after show_rule, so filling fires no slot; frequency_changed is then
    // called by hand to set the page, the visibility and the words.
    connect(ui.cmb_repeat, &QComboBox::currentIndexChanged, this, &RepeatEditor::frequency_changed);
    connect(ui.cmb_end, &QComboBox::currentIndexChanged, this, &RepeatEditor::end_changed);
    for (int d = 1; d <= 7; ++d)
        connect(weekday_box(ui, d), &QCheckBox::toggled, this, &RepeatEditor::describe);
    connect(ui.sp_interval, &QSpinBox::valueChanged, this, &RepeatEditor::describe);
    connect(ui.cmb_monthly, &QComboBox::currentIndexChanged, this, &RepeatEditor::describe);
    connect(ui.lw_lunar_days, &QListWidget::itemChanged, this, &RepeatEditor::describe);
    connect(ui.sp_count, &QSpinBox::valueChanged, this, &RepeatEditor::describe);
    connect(ui.de_until, &QDateEdit::dateChanged, this, &RepeatEditor::describe);
    frequency_changed();
}

// The day of the month, its weekday in the month and the last of the
// month, as the start has them.
void RepeatEditor::fill_choices()
{
    for (const FrequencyChoice& c : frequencies)
        ui.cmb_repeat->addItem(QString::fromUtf8(c.words), static_cast<int>(c.frequency));
    ui.cmb_end->addItem(QStringLiteral("永不"), never);
    ui.cmb_end->addItem(QStringLiteral("N 次后"), after_count);
    ui.cmb_end->addItem(QStringLiteral("到某日"), until_date);
    ui.de_until->setDate(start_.addMonths(1));

    // nth is the weekday's count in the month: day 15 gives (14)/7+1 = 3, "第三个". Days 29 to 31
    // give 5, and that item is left out.
    const int day = start_.day(), weekday = start_.dayOfWeek(), nth = (day - 1) / 7 + 1;
    ui.cmb_monthly->addItem(QStringLiteral("每月 %1 日").arg(day), same_day);
    if (nth <= 4)
        ui.cmb_monthly->addItem(QStringLiteral("每月第%1个星期%2").arg(nth_words[nth], weekday_words[weekday - 1]),
                                nth_weekday);
    // This is offered only when no same weekday follows in the month: day 25 of a 31-day month
    // gives 32 > 31.
    if (day + 7 > start_.daysInMonth())
        ui.cmb_monthly->addItem(QStringLiteral("每月最后一个星期%1").arg(weekday_words[weekday - 1]), last_weekday);
    ui.cmb_monthly->addItem(QStringLiteral("每月最后一天"), last_day);

    // Item d-1 holds lunar day d, from 1 to 30.
    for (int d = 1; d <= 30; ++d) {
        auto* item = new QListWidgetItem(text(DateCn::lunar_day_name(d)), ui.lw_lunar_days);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
    }
    const QString covered = text(holidays::years_text(app_holidays.years()));
    ui.l_workday_years->setText(covered.isEmpty()
                                    ? QStringLiteral("没有节假日安排数据：按周一至周五。")
                                    : QStringLiteral("节假日安排：%1 年；其他年份按周一至周五。").arg(covered));
}

void RepeatEditor::show_rule(const repeat::Rule& rule)
{
    ui.cmb_repeat->setCurrentIndex(ui.cmb_repeat->findData(static_cast<int>(rule.frequency)));
    ui.sp_interval->setValue(rule.interval);
    const int start_weekday = start_.dayOfWeek();
    // Under a weekly rule with mask 0b101, Monday and Wednesday are checked; an empty mask or any
    // other frequency checks only the start's weekday.
    for (int d = 1; d <= 7; ++d)
        weekday_box(ui, d)->setChecked(rule.frequency == Frequency::weekly
                                           ? (rule.weekdays == 0 ? d == start_weekday : (rule.weekdays >> (d - 1)) & 1)
                                           : d == start_weekday);
    int monthly = same_day;
    if (rule.monthly_by == MonthlyBy::last_day)
        monthly = last_day;
    else if (rule.monthly_by == MonthlyBy::nth_weekday)
        monthly = rule.nth < 0 ? last_weekday : nth_weekday;
    // A choice not offered for this start, such as a fifth weekday, falls back to the first item,
    // "每月 N 日".
    ui.cmb_monthly->setCurrentIndex(std::max(0, ui.cmb_monthly->findData(monthly)));
    // The last two decimal digits of the lunar code, sign dropped, are taken as the start's lunar
    // day and checked by default.
    const int start_lunar = std::abs(DateCn::lunar_code(start_day_)) % 100;
    for (int d = 1; d <= 30; ++d) {
        const bool chosen = rule.frequency == Frequency::lunar_monthly
                                ? std::find(rule.lunar_days.begin(), rule.lunar_days.end(), d) != rule.lunar_days.end()
                                : d == start_lunar;
        ui.lw_lunar_days->item(d - 1)->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
    }
    ui.cmb_end->setCurrentIndex(rule.end == End::after_count ? 1 : rule.end == End::until_date ? 2 : 0);
    if (rule.end == End::after_count)
        ui.sp_count->setValue(rule.count);
    if (rule.end == End::until_date)
        ui.de_until->setDate(to_q(rule.until));
    // This brings the count and date visibility, and the words, into line with the end just set.
    end_changed();
}

repeat::Rule RepeatEditor::chosen_rule() const
{
    repeat::Rule rule;
    rule.frequency = static_cast<Frequency>(ui.cmb_repeat->currentData().toInt());
    // For "不重复" nothing else is read, so the Rule keeps its defaults.
    if (rule.frequency == Frequency::none)
        return rule;
    if (choice_of(rule.frequency).unit)
        rule.interval = ui.sp_interval->value();
    if (rule.frequency == Frequency::weekly)
        for (int d = 1; d <= 7; ++d)
            if (weekday_box(ui, d)->isChecked())
                rule.weekdays |= static_cast<std::uint8_t>(1 << (d - 1));
    if (rule.frequency == Frequency::monthly) {
        switch (ui.cmb_monthly->currentData().toInt()) {
        case nth_weekday:
            rule.monthly_by = MonthlyBy::nth_weekday;
            // nth and weekday come from the start, matching the text fill_choices built for these
            // items.
            rule.nth = (start_.day() - 1) / 7 + 1;
            rule.weekday = start_.dayOfWeek();
            break;
        case last_weekday:
            rule.monthly_by = MonthlyBy::nth_weekday;
            // An nth of -1 stands for the last such weekday, as show_rule reads it back.
            rule.nth = -1;
            rule.weekday = start_.dayOfWeek();
            break;
        case last_day: rule.monthly_by = MonthlyBy::last_day; break;
        default: break;
        }
    }
    if (rule.frequency == Frequency::lunar_monthly)
        for (int d = 1; d <= 30; ++d)
            if (ui.lw_lunar_days->item(d - 1)->checkState() == Qt::Checked)
                rule.lunar_days.push_back(d);
    // "永不" leaves end at the Rule's default.
    switch (ui.cmb_end->currentData().toInt()) {
    case after_count:
        rule.end = End::after_count;
        rule.count = ui.sp_count->value();
        break;
    case until_date:
        rule.end = End::until_date;
        rule.until = to_cn(ui.de_until->date());
        break;
    default: break;
    }
    return rule;
}

std::optional<QString> RepeatEditor::rule_text(QString& why) const
{
    const repeat::Rule rule = chosen_rule();
    // No repeat is accepted as empty text.
    if (!rule.repeats())
        return QString();
    // These two checks come before is_valid so that the user gets the specific reason.
    if (rule.frequency == Frequency::weekly && rule.weekdays == 0) {
        why = QStringLiteral("请选择星期几。");
        return std::nullopt;
    }
    if (rule.frequency == Frequency::lunar_monthly && rule.lunar_days.empty()) {
        why = QStringLiteral("请选择农历的日子。");
        return std::nullopt;
    }
    // A rule is rejected when no occurrence falls on or after the start, searched with the holiday
    // data.
    if (!repeat::is_valid(rule) || !repeat::next_occurrence(rule, start_day_, start_day_, app_holidays)) {
        why = QStringLiteral("按这个重复规则，从 %1 起没有一天。").arg(start_.toString(QStringLiteral("yyyy-MM-dd")));
        return std::nullopt;
    }
    return text(repeat::rule_text(rule));
}

void RepeatEditor::set_fixed(bool fixed)
{
    // Disabling sw_repeat also disables the controls on its pages.
    for (QWidget* w : {static_cast<QWidget*>(ui.cmb_repeat), static_cast<QWidget*>(ui.sp_interval),
                       static_cast<QWidget*>(ui.sw_repeat), static_cast<QWidget*>(ui.cmb_end),
                       static_cast<QWidget*>(ui.sp_count), static_cast<QWidget*>(ui.de_until)})
        w->setEnabled(!fixed);
}

void RepeatEditor::frequency_changed()
{
    const Frequency f = static_cast<Frequency>(ui.cmb_repeat->currentData().toInt());
    const FrequencyChoice& choice = choice_of(f);
    ui.sw_repeat->setCurrentWidget(page_of(ui, f));
    // The interval shows only for frequencies with a unit, which labels it, such as "周" for
    // weekly.
    for (QWidget* w : {static_cast<QWidget*>(ui.l_interval), static_cast<QWidget*>(ui.sp_interval),
                       static_cast<QWidget*>(ui.l_interval_unit)})
        w->setVisible(choice.unit != nullptr);
    if (choice.unit)
        ui.l_interval_unit->setText(QString::fromUtf8(choice.unit));
    for (QWidget* w : {static_cast<QWidget*>(ui.l_end), static_cast<QWidget*>(ui.cmb_end)})
        w->setVisible(f != Frequency::none);
    end_changed();
}

void RepeatEditor::end_changed()
{
    // With "不重复" the count and date stay hidden, even though cmb_end keeps its choice.
    const bool repeats = ui.cmb_repeat->currentData().toInt() != static_cast<int>(Frequency::none);
    const int end = ui.cmb_end->currentData().toInt();
    ui.sp_count->setVisible(repeats && end == after_count);
    ui.de_until->setVisible(repeats && end == until_date);
    describe();
}

// The rule in words, and its first day where that is not the start.
void RepeatEditor::describe()
{
    const repeat::Rule rule = chosen_rule();
    if (!rule.repeats() || !repeat::is_valid(rule)) {
        ui.l_rule->clear();
        return;
    }
    QString words = text(repeat::describe(rule, start_day_));
    // A weekly rule on Wednesday with a Monday start shows its first day two days later; a first
    // day equal to the start adds nothing.
    const std::optional<DateCn::Date> first = repeat::next_occurrence(rule, start_day_, start_day_, app_holidays);
    if (!first)
        words += QStringLiteral("；没有一天");
    else if (*first != start_day_)
        words += QStringLiteral("；第一次：%1").arg(to_q(*first).toString(QStringLiteral("yyyy-MM-dd")));
    ui.l_rule->setText(words);
}

}  // namespace tasks
