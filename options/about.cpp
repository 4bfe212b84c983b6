#include "options/about.h"

#include <QFontMetrics>

#include "options/homepage.h"
#include "storage/paths.h"
#include "storage/holidayfiles.h"
#include "storage/holidayupdate.h"
#include "ui_frm_about.h"
#include "uikit/modal.h"
#include "uikit/style.h"

namespace options {

namespace {
const QColor line_blue{0x86, 0xA2, 0xC8};
const QColor maroon{0x80, 0x00, 0x00};
const QColor purple{0x80, 0x00, 0x80};
const QColor failure_red{0xC0, 0x00, 0x00};
}  // namespace

Tfrm_about::Tfrm_about(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::frm_about>())
{
    ui->setupUi(this);
    apply_fonts_and_colours();
    connect(ui->Button1, &QPushButton::clicked, this, &Tfrm_about::Button1Click);
    make_home_page_link(ui->Label_url);
    show_data_folder();
    show_holiday_years();
}

Tfrm_about::~Tfrm_about() = default;

void Tfrm_about::apply_fonts_and_colours()
{
    setFont(uikit::point_font("微软雅黑", 9));
    uikit::set_text_colour(this, uikit::colour::window_text);
    ui->Shape1->setBrushColor(line_blue);
    ui->Shape1->setPenColor(line_blue);
    ui->Label4->setFont(uikit::pixel_font("方正兰亭超细黑简体", 29, QFont::Bold));
    uikit::set_text_colour(ui->Label4, maroon);
    uikit::set_text_colour(ui->Label5, uikit::colour::green);
    uikit::set_text_colour(ui->Label_url, purple);
}

// Where this copy keeps the user's data: beside itself, or in the user's
// folders when it is installed.  A long path is shortened in the middle;
// the whole of it is in the tooltip.
void Tfrm_about::show_data_folder()
{
    const QString folder = QString::fromStdString(data_folder());
    const QString text = QStringLiteral("数据：%1").arg(folder);
    ui->Label_data->setText(ui->Label_data->fontMetrics().elidedText(text, Qt::ElideMiddle, ui->Label_data->width()));
    ui->Label_data->setToolTip(folder);
}

// The years the month view marks, from the arrangements loaded, the day a
// fetched file was last taken, and why the update keeps failing, if it
// does: the window grows by that line only then.
void Tfrm_about::show_holiday_years()
{
    const std::string years = holidays::years_text(app_holidays.years());
    const HolidayUpdateStatus update = holiday_update_status();
    QString text = years.empty() ? QStringLiteral("节假日安排：无")
                                 : QStringLiteral("节假日安排：%1 年").arg(QString::fromStdString(years));
    if (!update.taken_on.empty())
        text += QStringLiteral("，更新于 %1").arg(QString::fromStdString(update.taken_on));
    ui->Label_holidays->setText(text);
    ui->Label_holidays->setToolTip(QStringLiteral("节假日安排数据来自 holiday-cn，Copyright (c) 2019 NateScarlet"));

    QLabel* failure = ui->Label_holiday_update;
    const QString told = QStringLiteral("节假日安排更新失败：%1").arg(QString::fromStdString(update.failure));
    failure->setText(failure->fontMetrics().elidedText(told, Qt::ElideRight, failure->width()));
    failure->setToolTip(told);
    failure->setVisible(!update.failure.empty());
    uikit::set_text_colour(failure, failure_red);
    constexpr int bottom_margin = 6;
    const QLabel* last = update.failure.empty() ? ui->Label_data : failure;
    setFixedSize(width(), last->geometry().bottom() + 1 + bottom_margin);
}

void Tfrm_about::Button1Click() { accept(); }

void show_about(QWidget* owner)
{
    Tfrm_about window(owner);
    uikit::show_modal(window, owner);
}

}  // namespace options
