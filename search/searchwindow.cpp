/*
 * A modal search dialog. Each edit restarts a single-shot timer, and when the timer fires the
 * store is searched. Each hit becomes a list item that carries its rich text, target date and page
 * in custom roles, and a delegate paints that rich text. Activating a row records its date and
 * page and accepts the dialog, after which show_search hands them to the host. An event filter
 * passes the arrow and page keys from the text box to the list.
 */
#include "search/searchwindow.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTimer>

#include "search/resultformat.h"
#include "storage/datafile.h"
#include "calendar/repeat.h"
#include "storage/holidayfiles.h"
#include "storage/search.h"
#include "ui_frm_search.h"
#include "uikit/errors.h"
#include "uikit/modal.h"
#include "uikit/style.h"

namespace search {

namespace {

// Roles above Qt::UserRole stay clear of Qt's display and tooltip roles. The delegate reads
// html_role, and activation reads date_role and page_role.
constexpr int html_role = Qt::UserRole + 1;
constexpr int date_role = Qt::UserRole + 2;
constexpr int page_role = Qt::UserRole + 3;

// Draws a row's rich text (the caption line and the marked text) over the
// view's own background and selection.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // With the text cleared, the style draws only the background, selection and focus; the
        // text itself comes from the document below.
        opt.text.clear();
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

        QTextDocument document;
        document.setDefaultFont(opt.font);
        document.setDocumentMargin(3);
        document.setHtml(index.data(html_role).toString());
        // The document wraps at the row's width, so a long caption or excerpt stays inside the
        // row.
        document.setTextWidth(opt.rect.width());
        QAbstractTextDocumentLayout::PaintContext context;
        // Text takes the highlighted-text colour on a selected row so that it stays readable over
        // the selection.
        context.palette.setColor(
            QPalette::Text,
            opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->save();
        // The layout draws from the origin, so the painter moves to the row and clips to its size
        // to keep overflow out of the neighbouring rows.
        painter->translate(opt.rect.topLeft());
        painter->setClipRect(QRect(QPoint(0, 0), opt.rect.size()));
        document.documentLayout()->draw(painter, context);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // Two lines of text, for the caption and the excerpt, plus 8 pixels, enough for the
        // document margin of 3 above and below.
        return QSize(option.rect.width(), option.fontMetrics.lineSpacing() * 2 + 8);
    }
};

QString kind_caption(const daysearch::Hit& hit)
{
    // Notes get a bare caption. Tasks show category, state, the time when there is one, and the
    // repeat description when the rule parses and the daykey gives a date.
    if (hit.table == daydata::DayTable::Notes)
        return QStringLiteral("便笺");
    const QString task =
        QStringLiteral("任务 %1 · %2").arg(QString::fromStdString(hit.category), QString::fromStdString(hit.state));
    QString caption = hit.time.empty() ? task : task + QStringLiteral(" · ") + QString::fromStdString(hit.time);
    if (const std::optional<repeat::Rule> rule = repeat::parse_rule(hit.rule))
        if (const std::optional<DateCn::Date> start = daydata::date_of(hit.daykey))
            caption += QStringLiteral(" · ") + QString::fromStdString(repeat::describe(*rule, *start));
    return caption;
}

// The day a hit goes to: its own, or a series' next day from today (its
// last, once it has ended).
QDate day_of_hit(const daysearch::Hit& hit, QDate today)
{
    // A daykey that is not yyyyMMdd gives an invalid date, and the caller then shows the raw key.
    const QDate day = QDate::fromString(QString::fromStdString(hit.daykey), QStringLiteral("yyyyMMdd"));
    const std::optional<repeat::Rule> rule = repeat::parse_rule(hit.rule);
    const std::optional<DateCn::Date> start = daydata::date_of(hit.daykey);
    if (!rule || !start)
        return day;
    // The search runs from the later of the series' start and today, so a series not yet begun
    // goes to its first day.
    const DateCn::Date from = std::max(*start, DateCn::make_date(today.year(), today.month(), today.day()));
    std::optional<DateCn::Date> next = repeat::next_occurrence(*rule, *start, from, app_holidays);
    // A series with nothing ahead goes to its last day. A series with neither goes to its own day.
    if (!next)
        next = repeat::last_occurrence(*rule, *start, app_holidays);
    return next ? QDate(DateCn::year_of(*next), DateCn::month_of(*next), DateCn::day_of(*next)) : day;
}

QListWidgetItem* result_item(const daysearch::Hit& hit, const QString& wanted)
{
    const QString daykey = QString::fromStdString(hit.daykey);
    // An invalid date still lists the row, but activating it does nothing.
    const QDate date = day_of_hit(hit, QDate::currentDate());
    const QString caption = (date.isValid() ? day_caption(date) : daykey) + QStringLiteral("  ") + kind_caption(hit);
    const QString line = excerpt(QString::fromStdString(hit.text), wanted);
    auto* item = new QListWidgetItem(caption + QLatin1Char('\n') + line);
    // Only the caption needs escaping here, because highlighted has already escaped the line.
    item->setData(html_role, QStringLiteral("<div style=\"color:#5A6A80\">%1</div><div>%2</div>")
                                 .arg(caption.toHtmlEscaped(), highlighted(line, wanted)));
    item->setData(date_role, date);
    item->setData(page_role, static_cast<int>(hit.table == daydata::DayTable::Notes ? uikit::DayPage::Note
                                                                                    : uikit::DayPage::Tasks));
    // The row shows one line of the text; the tooltip holds all of it.
    item->setToolTip(QString::fromStdString(hit.text));
    return item;
}

}  // namespace

Tfrm_search::Tfrm_search(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::frm_search>())
{
    ui->setupUi(this);
    setFont(uikit::point_font("微软雅黑", 9));
    ui->lv_result->setItemDelegate(new RowDelegate(ui->lv_result));
    Timer_search = new QTimer(this);
    Timer_search->setObjectName(QStringLiteral("Timer_search"));
    // Restarting a single-shot timer on every change means a search runs only once the typing
    // pauses for typing_pause_ms.
    Timer_search->setSingleShot(true);
    Timer_search->setInterval(typing_pause_ms);
    connect(Timer_search, &QTimer::timeout, this, &Tfrm_search::Timer_searchTimer);
    connect(ui->Edit_find, &QLineEdit::textChanged, this, &Tfrm_search::Edit_findChange);
    connect(ui->Edit_find, &QLineEdit::returnPressed, this, &Tfrm_search::Edit_findReturn);
    connect(ui->lv_result, &QListWidget::itemActivated, this, &Tfrm_search::lv_resultActivated);
    ui->Edit_find->installEventFilter(this);
}

Tfrm_search::~Tfrm_search() = default;

void Tfrm_search::Edit_findChange() { Timer_search->start(); }

void Tfrm_search::Timer_searchTimer()
{
    // Stopping here matters when Enter calls this directly: a pending timeout would otherwise
    // search a second time.
    Timer_search->stop();
    // The list is cleared before the empty check, so emptying the box empties the list.
    ui->lv_result->clear();
    const QString wanted = ui->Edit_find->text().trimmed();
    if (wanted.isEmpty()) {
        ui->Label_count->clear();
        return;
    }
    daysearch::Found found;
    // A failed search is reported through report_errors, and the list stays empty.
    if (!uikit::report_errors([&] { found = daysearch::find(open_app_database(), wanted.toStdString()); }))
        return;
    for (const daysearch::Hit& hit : found.hits)
        ui->lv_result->addItem(result_item(hit, wanted));
    // The first row is made current so that Enter goes straight to it.
    if (ui->lv_result->count() > 0)
        ui->lv_result->setCurrentRow(0);
    // found.total can exceed the hits returned; show_count tells the user how many were left out.
    show_count(found.total, static_cast<qint64>(found.hits.size()), wanted);
}

void Tfrm_search::show_count(qint64 total, qint64 listed, const QString& wanted)
{
    // There are three cases: nothing found, more found than listed, and all listed. Total 250 with
    // 100 listed reads 找到 250 条，列出最新的 100 条；另有 150 条未列出.
    if (total == 0)
        ui->Label_count->setText(QStringLiteral("没有找到含有“%1”的任务或便笺。").arg(wanted));
    else if (total > listed)
        ui->Label_count->setText(
            QStringLiteral("找到 %1 条，列出最新的 %2 条；另有 %3 条未列出，请输入更多文字缩小范围。")
                .arg(total)
                .arg(listed)
                .arg(total - listed));
    else
        ui->Label_count->setText(QStringLiteral("找到 %1 条。").arg(total));
}

// Enter before the pause is over lists the text first.
void Tfrm_search::Edit_findReturn()
{
    // If the pause after typing is not over, the search runs now, so Enter acts on the text as it
    // stands.
    if (Timer_search->isActive())
        Timer_searchTimer();
    if (QListWidgetItem* item = ui->lv_result->currentItem())
        lv_resultActivated(item);
}

void Tfrm_search::lv_resultActivated(QListWidgetItem* item)
{
    const QDate date = item->data(date_role).toDate();
    // A row without a valid date leaves the dialog open.
    if (!date.isValid())
        return;
    chosen_date_ = date;
    // The page was stored as an int in result_item and is cast back to the enum here.
    chosen_page_ = static_cast<uikit::DayPage>(item->data(page_role).toInt());
    accept();
}

// Up and down in the text box move through the list, so the keyboard never
// has to leave the text.
bool Tfrm_search::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->Edit_find && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_PageDown || key == Qt::Key_PageUp) {
            // The list moves its current row; returning true keeps the text box from handling the
            // key as well.
            QApplication::sendEvent(ui->lv_result, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void show_search(uikit::DayHost& host)
{
    Tfrm_search window(host.host_window());
    // The host moves only for an accepted dialog with a valid date; cancelling leaves the host as
    // it was.
    if (uikit::show_modal(window, host.host_window()) == QDialog::Accepted && window.chosen_date().isValid())
        host.show_day(window.chosen_date(), window.chosen_page());
}

}  // namespace search
