// The about window, the two home-page links, the program's icon and the
// home page beside the program, offscreen, each case in a folder of its own.
#include <QAction>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include "files.h"
#include "modal_answer.h"
#include "options/about.h"
#include "options/autorun.h"
#include "options/homepage.h"
#include "platform/platform.h"
#include "storage/holidayfiles.h"
#include "storage/paths.h"
#include "uikit/clicklabel.h"
#include "uikit/modal.h"
#include "uikit/shape.h"
#include "uikit/style.h"
#include "windowfixture.h"

namespace {

const QString bin_dir = QStringLiteral(VELKIN_BIN_DIR);

bool underline_alone(const QLabel* label)
{
    const QFont f = label->font();
    return f.underline() && !f.bold() && !f.italic() && !f.strikeOut();
}

bool regular(const QLabel* label)
{
    const QFont f = label->font();
    return !f.underline() && !f.bold() && !f.italic() && !f.strikeOut();
}

void pointer_enters(QWidget* w)
{
    QEnterEvent event(QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), w->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(w, &event);
}

void pointer_leaves(QWidget* w)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(w, &event);
}

// Records the addresses the links hand to the desktop.
struct OpenedUrls {
    QList<QUrl> urls;
    OpenedUrls()
    {
        options::set_url_opener_hook([this](const QUrl& url) { urls << url; });
    }
    ~OpenedUrls() { options::set_url_opener_hook({}); }
};

// The home page as the build places it, copied into the test's folder.
void place_home_page(const WindowFixture& f)
{
    QFile::remove(f.file("velkin.html"));
    QVERIFY(QFile::copy(bin_dir + "/velkin.html", f.file("velkin.html")));
}

}  // namespace

class TestAbout : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { uikit::set_modal_hook({}); }

    void the_about_window_as_designed()
    {
        options::Tfrm_about about;
        QCOMPARE(about.objectName(), QStringLiteral("frm_about"));
        QCOMPARE(about.windowTitle(), QStringLiteral("关于"));
        // The window is compared at its height without the line for a failing update; 213 is the
        // height with that line.
        QCOMPARE(about.size(), QSize(310, 195));  // 213 with the line of a failing update
        QCOMPARE(uikit::text_colour(&about), QColor(0x00, 0x40, 0x80));
        QCOMPARE(about.font().pointSize(), 9);

        // A one-pixel-high shape serves as a rule across the top of the window; its fill colour is
        // checked through brushColor.
        auto* line = child<uikit::Shape>(&about, "Shape1");
        QCOMPARE(line->geometry(), QRect(8, 4, 292, 1));
        QCOMPARE(line->brushColor(), QColor(0x86, 0xA2, 0xC8));
        auto* name = child<QLabel>(&about, "Label4");
        QCOMPARE(name->text(), QStringLiteral("Velkin"));
        QCOMPARE(uikit::text_colour(name), QColor(0x80, 0x00, 0x00));
        QVERIFY(name->font().bold());
        QCOMPARE(name->font().pixelSize(), 29);
        QCOMPARE(child<QLabel>(&about, "Label_ver")->text(), QStringLiteral("版本：2020"));
        QCOMPARE(child<QLabel>(&about, "Label5")->text(), QStringLiteral("绿色/免安装/无插件/免费"));
        QCOMPARE(uikit::text_colour(child<QLabel>(&about, "Label5")), QColor(0x00, 0x80, 0x00));
        auto* link = child<uikit::ClickLabel>(&about, "Label_url");
        QCOMPARE(link->text(), QStringLiteral("访问软件主页"));
        QCOMPARE(uikit::text_colour(link), QColor(0x80, 0x00, 0x80));
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(child<QPushButton>(&about, "Button1")->text(), QStringLiteral("确定(&S)"));
        // An empty list means every control in the window carries an accessible name.
        QCOMPARE(testing::controls_without_accessible_name(&about), QStringList());
    }

    // The about window tells where this copy keeps the data; a long folder
    // is shortened to fit, and the whole of it is in the tooltip.
    void the_about_window_names_the_data_folder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("short") << QStringLiteral("/tmp/v");
        // The long row mixes wide Chinese characters with forty Latin letters, so the text cannot
        // fit and must be shortened.
        QTest::newRow("long and Chinese") << QStringLiteral("/home/someone/很长的文件夹名字/") + QString(40, 'x');
    }
    void the_about_window_names_the_data_folder()
    {
        QFETCH(QString, folder);
        // The folder is set before the window is built, because the label is read right after
        // construction with no further update.
        set_program_folder(folder.toStdString());
        options::Tfrm_about about;
        auto* label = child<QLabel>(&about, "Label_data");
        // The tooltip is expected to be the folder with a single trailing slash added, since
        // neither row ends in one.
        const QString full = folder + '/';
        QCOMPARE(label->toolTip(), full);
        QVERIFY(label->text().startsWith(QStringLiteral("数据：")));
        // Whatever is shown must fit inside the label's own width, measured with the label's font.
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        // When the text is not the whole path, it must contain an ellipsis (U+2026) and still end
        // with the last three characters of the path. For "/tmp/v" those would be "/v/". So the
        // shortening drops a middle or leading part and keeps the end.
        if (label->text() != QStringLiteral("数据：") + full)
            QVERIFY(label->text().contains(QChar(0x2026)) && label->text().endsWith(full.right(3)));
        // The label must lie inside the window and clear of the confirm button, even after
        // shortening.
        QVERIFY(label->geometry().bottom() < about.height());
        QVERIFY(!label->geometry().intersects(child<QPushButton>(&about, "Button1")->geometry()));
    }

    // The years come from the arrangements loaded, a newer file's too.
    void the_years_of_the_holiday_marks()
    {
        WindowFixture f;
        set_program_folder(f.folder());
        // Only the holidays folder inside this test's own folder is created, so the program's real
        // holiday files are never touched.
        QVERIFY(QDir().mkpath(f.file("holidays")));
        testing::write_file(f.file("holidays/2027.json"), R"({"year": 2027, "days": []})");
        // A file with an empty day list still counts: the load must return an empty result, and
        // the file's year still reaches the label.
        QVERIFY(load_app_holidays().empty());
        // The window built by make_unique lives until the end of the full expression, so the label
        // pointer stays valid for the comparison.
        QCOMPARE(child<QLabel>(std::make_unique<options::Tfrm_about>().get(), "Label_holidays")->text(),
                 QStringLiteral("节假日安排：2007–2027 年"));
        // Emptying the loaded arrangements before building a second window shows that the label
        // falls back to "无" when there is nothing loaded.
        app_holidays = {};
        QCOMPARE(child<QLabel>(std::make_unique<options::Tfrm_about>().get(), "Label_holidays")->text(),
                 QStringLiteral("节假日安排：无"));
    }

    // The source of the arrangements is named with its copyright line, and
    // its licence lies beside the program.
    void the_holiday_data_licence()
    {
        QFile licence(bin_dir + "/LICENSE.holiday-cn");
        QVERIFY(licence.open(QIODevice::ReadOnly));
        const QByteArray copyright = "Copyright (c) 2019 NateScarlet";
        QVERIFY(licence.readAll().contains(copyright));
        QFile page(bin_dir + "/velkin.html");
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QByteArray html = page.readAll();
        // Each part is passed to QVERIFY2 as the message, so a failure names the piece that is
        // missing.
        for (const QByteArray& part : {copyright, QByteArray("LICENSE.holiday-cn"), QByteArray("holidays</code>")})
            QVERIFY2(html.contains(part), part.constData());
    }

    void a_link_is_underlined_only_under_the_pointer()
    {
        options::Tfrm_about about;
        auto* link = child<uikit::ClickLabel>(&about, "Label_url");
        QVERIFY(regular(link));
        pointer_enters(link);
        QVERIFY(underline_alone(link));
        // A second enter without a leave must not stack another change on the font.
        pointer_enters(link);  // entering twice changes nothing
        QVERIFY(underline_alone(link));
        pointer_leaves(link);
        QVERIFY(regular(link));

        // Any other style becomes underline alone; leaving undoes only that.
        QFont styled = link->font();
        styled.setBold(true);
        styled.setItalic(true);
        styled.setUnderline(true);
        link->setFont(styled);
        pointer_enters(link);
        QVERIFY(underline_alone(link));
        // The font is changed while the pointer is still over the link. If leaving restored a font
        // saved at entering, bold and italic would come back and the strike-out would be lost. The
        // strike-out surviving the leave shows that leaving works from the current font.
        styled = link->font();
        styled.setUnderline(false);
        styled.setStrikeOut(true);
        link->setFont(styled);
        pointer_leaves(link);
        QVERIFY(link->font().strikeOut());
    }

    void both_links_open_the_home_page_and_leave_the_windows_open()
    {
        WindowFixture f;
        place_home_page(f);
        OpenedUrls opened;
        auto w = f.open_window(QDate(2024, 2, 10));
        const QUrl home = QUrl::fromLocalFile(f.file("velkin.html"));
        // The home page is looked up beside the fixture's program folder, where place_home_page
        // put the copy.
        QCOMPARE(options::home_page_url(), home);

        auto* l_info = child<uikit::ClickLabel>(w.get(), "l_info");
        // The main window's link keeps the arrow cursor, unlike the about window's pointing hand,
        // but it underlines under the pointer all the same.
        QCOMPARE(l_info->cursor().shape(), Qt::ArrowCursor);
        pointer_enters(l_info);
        QVERIFY(underline_alone(l_info));
        pointer_leaves(l_info);
        QVERIFY(regular(l_info));
        QTest::mouseClick(l_info, Qt::LeftButton);
        // The click reaches the desktop only through the hook, so the list holds exactly the one
        // address.
        QCOMPARE(opened.urls, QList<QUrl>{home});
        QVERIFY(w->isVisible());

        // The answer runs while the about window is modal. Its state is therefore recorded inside
        // the callback; by the time trigger returns, the window is gone.
        bool still_open_after_click = false;
        testing::answer_modal<QDialog>([&](QDialog* about) {
            QCOMPARE(about->objectName(), QStringLiteral("frm_about"));
            QTest::mouseClick(child<QLabel>(about, "Label_url"), Qt::LeftButton);
            // Comparing with activeModalWidget shows that the click neither closed the about
            // window nor put another modal over it.
            still_open_after_click = about->isVisible() && QApplication::activeModalWidget() == about;
            // Clicking Button1 ends the modal loop, and only then does the trigger below return.
            QTest::mouseClick(child<QPushButton>(about, "Button1"), Qt::LeftButton);
        });
        // The N8 action opens the about window modally; the answer registered above drives it.
        child<QAction>(w.get(), "N8")->trigger();
        QVERIFY(still_open_after_click);
        // Both links together give two copies of the same address, in click order.
        QCOMPARE(opened.urls, (QList<QUrl>{home, home}));
        QVERIFY(f.messages.isEmpty());
    }

    void the_close_box_closes_the_about_window()
    {
        QString shown;
        Qt::WindowFlags flags;
        // The hook takes the place of running the dialog. It records the object name and flags,
        // then returns 0 without showing anything.
        uikit::set_modal_hook([&](QDialog& d) {
            shown = d.objectName();
            flags = d.windowFlags();
            return 0;
        });
        // A null parent is accepted; the about window then has no owner.
        options::show_about(nullptr);
        QCOMPARE(shown, QStringLiteral("frm_about"));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));

        // With the hook cleared, the real modal loop runs, so the close box has to end it.
        uikit::set_modal_hook({});
        testing::answer_modal<QDialog>([](QDialog* about) { about->close(); });
        options::show_about(nullptr);  // returns once the close box closed it
        // No modal widget remains once show_about has returned.
        QVERIFY(!QApplication::activeModalWidget());
    }

    void a_missing_home_page_is_told_and_nothing_opens()
    {
        WindowFixture f;
        // place_home_page is not called here, so velkin.html is absent from the fixture folder.
        OpenedUrls opened;
        set_program_folder(f.folder());
        options::Tfrm_about about;
        QTest::mouseClick(child<QLabel>(&about, "Label_url"), Qt::LeftButton);
        QVERIFY(opened.urls.isEmpty());
        // The message names the full path that was looked for.
        QCOMPARE(f.messages, QStringList{QStringLiteral("找不到软件主页：") + f.file("velkin.html")});
    }

    // What the options dialog will show when vk_reg is not there to start.
    void a_missing_vk_reg_is_named_in_the_error()
    {
        WindowFixture f;
        set_program_folder(f.folder());
        try {
            // regautoandlink must throw for a folder without vk_reg; returning normally fails the
            // test.
            options::regautoandlink();
            QFAIL("no error for a missing vk_reg");
        } catch (const platform::StartError& e) {
            // The error text must contain the full path of the missing program, and it is printed
            // on failure.
            QVERIFY2(QString::fromUtf8(e.what()).contains(f.file("vk_reg")), e.what());
        }
    }

    void the_program_icon_is_the_window_icon_and_lies_beside_the_program()
    {
        WindowFixture f;
        auto w = f.open_window(QDate(2024, 2, 10), false);
        QVERIFY(!w->windowIcon().isNull());
        // The icon file is read from the build's output folder, not from the fixture folder.
        const QImage beside(bin_dir + "/velkin.png");
        QCOMPARE(beside.size(), QSize(256, 256));
        // Compared premultiplied, as the icon holds it: the way back rounds
        // the colours of the soft edges.
        constexpr QImage::Format held = QImage::Format_ARGB32_Premultiplied;
        // The icon is asked for at 256 by 256, the size of the file, so the two images are
        // compared pixel for pixel.
        QCOMPARE(w->windowIcon().pixmap(256, 256).toImage().convertToFormat(held), beside.convertToFormat(held));
    }

    // The home page says what the about window says, and every link leads
    // to a part of the page or to a file beside it: no address to go stale.
    void the_home_page_links_only_to_what_exists()
    {
        QFile page(bin_dir + "/velkin.html");
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(page.readAll());
        options::Tfrm_about about;
        // The version text the about window shows must appear in the page as well.
        QVERIFY(html.contains(child<QLabel>(&about, "Label_ver")->text()));
        // Each of these names must appear somewhere in the page; a failure prints the missing one.
        for (const char* part : {"velkin.db", "vkset.vki", "备份", "计划任务", "记事便笺", "纪念日提醒", "选项设置"})
            QVERIFY2(html.contains(QString::fromUtf8(part)), part);

        QStringList ids;
        // Collects the value of every id attribute written with double quotes; attributes in
        // single quotes are not seen.
        for (const auto& m : QRegularExpression("\\bid=\"([^\"]*)\\\"").globalMatch(html))
            ids << m.captured(1);
        int links = 0;
        // Each href or src value, again only in double quotes, is counted and checked.
        for (const auto& m : QRegularExpression("\\b(?:href|src)=\"([^\"]*)\\\"").globalMatch(html)) {
            const QString target = m.captured(1);
            ++links;
            // A fragment link, such as "#x", must name an id gathered above.
            if (target.startsWith('#'))
                QVERIFY2(ids.contains(target.mid(1)), qPrintable(target));
            else
                QVERIFY2(!target.contains(':') && QFile::exists(bin_dir + "/" + target), qPrintable(target));
        }
        // Requiring more than five links keeps the loop from passing when the pattern finds
        // nothing.
        QVERIFY(links > 5);
    }
};

QTEST_MAIN(TestAbout)
#include "test_about.moc"
