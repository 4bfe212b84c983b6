// The options dialog offscreen, each case in a program folder of its own:
// the pages and their controls, the values loaded from the Settings and
// stored on confirmation, the live opacity, the note font preview, the
// reminder interval, the order of the confirmation's steps and its
// failures, and the three ways the main window opens it.
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include "exec_parser.h"
#include "files.h"
#include "modal_answer.h"
#include "notes/notepage.h"
#include "options/autorun.h"
#include "options/option.h"
#include "storage/paths.h"
#include "storage/settings.h"
#include "uikit/modal.h"
#include "uikit/style.h"
#include "windowfixture.h"

namespace {

// One hour in milliseconds, the unit of QTimer intervals: 60 × 60 × 1000 = 3,600,000.
constexpr int hour = 3'600'000;

// QColor::fromRgb ignores the alpha byte, so 0x000000 gives opaque black.
QColor rgb(QRgb value) { return QColor::fromRgb(value); }

// What the dialog did outside itself, in order.
struct Effects {
    // The labels of the reminder, save and vk_reg steps, in the order they happened.
    QStringList steps;
    // Every opacity the dialog asked the main window to take, including the one sent at
    // construction.
    QList<int> opacities;
    std::function<void()> on_save;  // a failing write, for instance

    // The three callbacks are given in the order OptionTargets takes them: opacity, reminder,
    // save.
    options::OptionTargets targets()
    {
        // The reminder step reads app_settings at the moment it is called. "reminder 1" therefore
        // shows the taskhint_use value the reminder actually saw.
        return {[this](int blend) { opacities << blend; },
                [this] { steps << QStringLiteral("reminder ") + QString::fromStdString(app_settings.taskhint_use); },
                [this] {
                    // "save" is recorded before on_save runs, so a save that throws still leaves
                    // its step in the list; a_failure_keeps_the_dialog_open relies on this.
                    steps << QStringLiteral("save");
                    if (on_save)
                        on_save();
                }};
    }
};

// Each helper looks the control up by object name on every call, so it also works on a dialog
// reached inside an answer callback.
QComboBox* font_list(QWidget* d) { return child<QComboBox>(d, "RzFontComboBox1"); }
QComboBox* colour_list(QWidget* d) { return child<QComboBox>(d, "RzColorComboBox1"); }
QComboBox* size_list(QWidget* d) { return child<QComboBox>(d, "RzComboBox1"); }
QPlainTextEdit* preview(QWidget* d) { return child<QPlainTextEdit>(d, "Memo1"); }
QSlider* slider(QWidget* d) { return child<QSlider>(d, "TrackBar1"); }
QLineEdit* hours_field(QWidget* d) { return child<QLineEdit>(d, "Edit_taskhint"); }
// The preview's colour is the Text role of its palette, not a property of its font.
QColor preview_colour(QWidget* d) { return preview(d)->palette().color(QPalette::Text); }
// Button1 is "确定(&S)", Button2 is "取消", as the window test checks.
void confirm(QWidget* d) { QTest::mouseClick(child<QPushButton>(d, "Button1"), Qt::LeftButton); }
void cancel(QWidget* d) { QTest::mouseClick(child<QPushButton>(d, "Button2"), Qt::LeftButton); }

void choose(QComboBox* list, const QString& entry)
{
    // findText matches the whole entry exactly and with case by default, so "Red" will not pick
    // "Dark Red".
    const int index = list->findText(entry);
    // On failure, QVERIFY2 returns only from this helper. The calling test goes on but is already
    // marked failed, and the message names the entry.
    QVERIFY2(index >= 0, qPrintable(entry));
    list->setCurrentIndex(index);
}

// A family the font list offers, other than the preview's own.
QString installed_family(QWidget* d)
{
    // Returns the first entry whose name differs from the preview's family. The result is empty
    // when the list holds nothing else; stored_values_are_shown checks for that.
    for (int i = 0; i < font_list(d)->count(); ++i)
        if (font_list(d)->itemText(i) != preview(d)->font().family())
            return font_list(d)->itemText(i);
    return {};
}

// The user leaves the field: what loses the focus gets the event.
void leave_field(QLineEdit* field)
{
    // The event is sent straight to the field, whether or not it has the focus; in
    // the_interval_field this is what makes the field correct its text.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}

// Types `text` a character at a time, as an input method commits it.
void type_into(QLineEdit* field, const QString& text)
{
    // Each character arrives as its own input-method commit. Full-width digits and letters reach
    // the field the way an input method would deliver them.
    for (const QChar c : text) {
        QInputMethodEvent commit;
        commit.setCommitString(QString(c));
        QApplication::sendEvent(field, &commit);
    }
}

using testing::write_file;

// Sets an environment variable for one test and puts the old value back.
struct ScopedEnv {
    const char* name;
    QByteArray old;
    bool had;
    // The old value and whether the variable was set are read before qputenv. qgetenv returns an
    // empty array both when the variable is unset and when it is set to empty, so had tells the
    // two apart.
    ScopedEnv(const char* n, const QString& value) : name(n), old(qgetenv(n)), had(qEnvironmentVariableIsSet(n))
    {
        qputenv(name, value.toUtf8());
    }
    // An unset variable is unset again rather than left set to an empty string.
    ~ScopedEnv() { had ? qputenv(name, old) : qunsetenv(name); }
};

}  // namespace

class TestOption : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    // Rebuilt in init, so each test starts with no steps, no opacities and no on_save.
    Effects effects;
    // The texts of message boxes, answered without showing them.
    QStringList messages;

private slots:
    void init()
    {
        // A default Settings before each test, so the defaults checked below do not depend on
        // earlier tests.
        app_settings = Settings{};
        effects = Effects{};
        messages.clear();
        // The folder is made absolute and given a trailing slash, because paths are built as
        // program_folder() + "vk_reg" (see a_failure_keeps_the_dialog_open).
        set_program_folder(QDir(folder.path()).absolutePath().toStdString() + "/");
        // Starting vk_reg is replaced by a recorded step; tests that need the real start clear
        // this hook.
        options::set_vk_reg_start_hook([this] { effects.steps << QStringLiteral("vk_reg"); });
        // Every message box is answered with Ok at once, so a confirmation that fails does not
        // block the test.
        uikit::set_message_box_hook([this](const uikit::MessageBoxRequest& r) {
            messages << r.text;
            return QMessageBox::Ok;
        });
    }
    void cleanup()
    {
        options::set_vk_reg_start_hook({});
        uikit::set_message_box_hook({});
        uikit::set_modal_hook({});
        app_settings = Settings{};
    }

    // ------------------------------------------------------------ the window

    void the_window_as_designed()
    {
        options::Tfrm_option d(options::basic_page, effects.targets());
        QCOMPARE(d.objectName(), QStringLiteral("frm_option"));
        QCOMPARE(d.size(), QSize(307, 276));
        // Equal minimum and maximum sizes mean the dialog cannot be resized.
        QCOMPARE(d.minimumSize(), d.maximumSize());
        QCOMPARE(d.font().pointSize(), 9);
        QCOMPARE(uikit::text_colour(&d), QColor(0x00, 0x40, 0x80));
        auto* pages = child<QTabWidget>(&d, "RzPageControl1");
        QCOMPARE(pages->geometry(), QRect(8, 8, 291, 217));
        QCOMPARE(child<QWidget>(&d, "TabSheet7")->palette().color(QPalette::Window), QColor(0xE3, 0xEE, 0xFD));
        const QList<std::pair<const char*, QRect>> places{
            {"Button1", {131, 238, 75, 25}},
            {"Button2", {214, 238, 75, 25}},
            {"cb_desktoplink", {9, 18, 144, 17}},
            {"cb_autorun", {9, 39, 136, 17}},
            {"TrackBar1", {9, 137, 264, 39}},
            {"RzFontComboBox1", {107, 23, 145, 22}},
            {"RzColorComboBox1", {107, 54, 145, 22}},
            {"RzComboBox1", {107, 85, 145, 25}},
            {"Memo1", {32, 114, 220, 63}},
            {"Label15", {25, 28, 232, 42}},
            {"cb_taskhint", {24, 102, 131, 17}},
            {"Edit_taskhint", {24, 158, 65, 25}},
        };
        // The holiday-marks box is checked apart from the table, though in the same way.
        QCOMPARE(child<QWidget>(&d, "cb_holiday_marks")->geometry(), QRect(9, 60, 144, 17));
        for (const auto& [name, place] : places)
            QCOMPARE(child<QWidget>(&d, name)->geometry(), place);
        const QList<std::pair<const char*, const char*>> texts{
            {"Button1", "确定(&S)"},
            {"Button2", "取消"},
            {"cb_desktoplink", "在桌面上创建快捷方式"},
            {"cb_autorun", "开机时启动软件"},
            {"cb_holiday_marks", "显示法定节假日"},
            {"Label2", "主窗体透明度："},
            {"Label12", "字体类型："},
            {"Label13", "字体颜色："},
            {"Label14", "字体大小："},
            {"cb_taskhint", "启用任务提醒功能"},
            {"Label16", "时间间隔："},
            {"Label1", "小时"},
            {"Label15", "    开启该功能后，将以设置的时间间隔为周期，对当天任务完成情况进行实时提醒。"},
        };
        // The "text" property serves labels, buttons and checkboxes alike, so one loop covers them
        // all.
        for (const auto& [name, text] : texts) {
            QWidget* w = child<QWidget>(&d, name);
            QCOMPARE(w->property("text").toString(), QString::fromUtf8(text));
        }
        // The slider runs from 30 to 255, so the window can never become fully transparent.
        QCOMPARE(slider(&d)->minimum(), 30);
        QCOMPARE(slider(&d)->maximum(), 255);
        QCOMPARE(slider(&d)->tickInterval(), 10);
        QVERIFY(hours_field(&d)->alignment() & Qt::AlignRight);
        QCOMPARE(preview(&d)->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xB0));
        QVERIFY(!size_list(&d)->isEditable());
        QVERIFY(!colour_list(&d)->isEditable());
        QVERIFY(!font_list(&d)->isEditable());
        QStringList sizes;
        for (int i = 0; i < size_list(&d)->count(); ++i)
            sizes << size_list(&d)->itemText(i);
        // The size list offers these eight sizes and no others; 13, for instance, is missing,
        // which a_font_or_size_the_lists_do_not_hold uses.
        QCOMPARE(sizes, QString("9 10 11 12 14 16 18 20").split(' '));
    }

    // The 17 entries in order: name, stored value and a swatch of the colour.
    void the_colour_list()
    {
        options::Tfrm_option d(options::note_editor_page, effects.targets());
        // The stored value keeps red in its lowest byte. Maroon is stored as 128, that is
        // 0x000080, but shown as 0x800000. Blue, stored as 16711680 (0xFF0000), is shown as
        // 0x0000FF. Default and Black share the value 0.
        const QList<std::tuple<const char*, int, QColor>> entries{
            {"Default", 0, rgb(0x000000)},        {"Black", 0, rgb(0x000000)},
            {"Maroon", 128, rgb(0x800000)},       {"Green", 32768, rgb(0x008000)},
            {"Olive", 32896, rgb(0x808000)},      {"Navy", 8388608, rgb(0x000080)},
            {"Purple", 8388736, rgb(0x800080)},   {"Teal", 8421376, rgb(0x008080)},
            {"Gray", 8421504, rgb(0x808080)},     {"Silver", 12632256, rgb(0xC0C0C0)},
            {"Red", 255, rgb(0xFF0000)},          {"Lime", 65280, rgb(0x00FF00)},
            {"Yellow", 65535, rgb(0xFFFF00)},     {"Blue", 16711680, rgb(0x0000FF)},
            {"Fuchsia", 16711935, rgb(0xFF00FF)}, {"Aqua", 16776960, rgb(0x00FFFF)},
            {"White", 16777215, rgb(0xFFFFFF)},
        };
        QCOMPARE(colour_list(&d)->count(), int(entries.size()));
        for (int i = 0; i < colour_list(&d)->count(); ++i) {
            const auto& [name, value, colour] = entries[i];
            QCOMPARE(colour_list(&d)->itemText(i), QString::fromLatin1(name));
            QCOMPARE(colour_list(&d)->itemData(i).toInt(), value);
            // The swatch is drawn at 16 by 12 pixels, and its centre pixel is read so that any
            // border does not count.
            const QImage swatch = colour_list(&d)->itemIcon(i).pixmap(16, 12).toImage();
            QCOMPARE(swatch.pixelColor(swatch.width() / 2, swatch.height() / 2), colour);
        }
    }

    void pages_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("tab");
        // Each row gives the page number, the window title, the sheet that must be current and its
        // tab's text.
        QTest::newRow("menu") << options::basic_page << "选项设置"
                              << "TabSheet1"
                              << "基本设置";
        QTest::newRow("note editor") << options::note_editor_page << "编辑器设置"
                                     << "TabSheet6"
                                     << "备忘录编辑器";
        QTest::newRow("task page") << options::reminder_page << "任务提醒"
                                   << "TabSheet7"
                                   << "任务提醒";
    }

    // Only the chosen page's tab can be seen, so the user cannot switch.
    void pages()
    {
        QFETCH(int, page);
        QFETCH(QString, caption);
        QFETCH(QString, sheet);
        QFETCH(QString, tab);
        options::Tfrm_option d(page, effects.targets());
        QCOMPARE(d.windowTitle(), caption);
        auto* pages = child<QTabWidget>(&d, "RzPageControl1");
        QCOMPARE(pages->currentWidget()->objectName(), sheet);
        // The one tab is all a screen reader hears of the tab bar too.
        QCOMPARE(pages->count(), 1);
        QCOMPARE(pages->tabText(0), tab);
        // Only children with the PageTab role are counted, since a tab bar's accessible interface
        // may have other children.
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(pages->tabBar());
        QStringList tabs;
        for (int i = 0; i < bar->childCount(); ++i) {
            if (bar->child(i)->role() == QAccessible::PageTab)
                tabs << bar->child(i)->text(QAccessible::Name);
        }
        QCOMPARE(tabs, QStringList{tab});
        d.show();
        const QStringList unnamed = testing::controls_without_accessible_name(&d);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
    }

    void an_unknown_page_opens_nothing()
    {
        // None of these numbers is a page. show_option must throw before the modal hook runs,
        // whatever the sign or size of the value.
        for (int page : {0, 2, 7, -1}) {
            bool shown = false;
            uikit::set_modal_hook([&](QDialog&) { return shown = true; });
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, options::show_option(page, nullptr, effects.targets()));
            QVERIFY(!shown);
        }
        // Rejecting the page also happens before any opacity is sent to the main window.
        QVERIFY(effects.opacities.isEmpty());
    }

    // ------------------------------------------------------------ loading

    void the_defaults()
    {
        options::Tfrm_option d(options::basic_page, effects.targets());
        QVERIFY(child<QCheckBox>(&d, "cb_desktoplink")->isChecked());
        QVERIFY(child<QCheckBox>(&d, "cb_autorun")->isChecked());
        QCOMPARE(child<QCheckBox>(&d, "cb_desktop_notify")->text(), QStringLiteral("同时以系统通知提醒"));
        QVERIFY(child<QCheckBox>(&d, "cb_desktop_notify")->isChecked());
        QCOMPARE(slider(&d)->value(), 255);
        // Building the dialog already sends the slider's value to the main window once.
        QCOMPARE(effects.opacities, QList<int>{255});
        // "微软雅黑" is chosen where it is installed; elsewhere nothing is.
        QCOMPARE(font_list(&d)->currentText(), QFontDatabase::families().contains("微软雅黑") ? "微软雅黑" : "");
        QCOMPARE(colour_list(&d)->currentText(), QStringLiteral("Blue"));
        QCOMPARE(size_list(&d)->currentText(), QStringLiteral("9"));
        QVERIFY(child<QCheckBox>(&d, "cb_taskhint")->isChecked());
        QVERIFY(child<QCheckBox>(&d, "cb_holiday_marks")->isChecked());
        QVERIFY(child<QCheckBox>(&d, "cb_holiday_update")->isChecked());
        QVERIFY(child<QCheckBox>(&d, "cb_holiday_notice")->isChecked());
        QCOMPARE(child<QComboBox>(&d, "cmb_week_start")->currentText(), QStringLiteral("星期日"));
        QCOMPARE(hours_field(&d)->text(), QStringLiteral("2"));
        QCOMPARE(preview(&d)->toPlainText(), QStringLiteral("Velkin是一款绿色免费、小巧实用的日历计划管理软件！"));
        // The preview takes the default Blue at once: 0x0000FF as a QColor.
        QCOMPARE(preview_colour(&d), QColor(0, 0, 255));
        QCOMPARE(preview(&d)->font().pointSize(), 9);
    }

    void stored_values_are_shown()
    {
        app_settings.desktoplink = "0";
        app_settings.autorun = "yes";  // only "1" ticks
        app_settings.taskhint_use = "0";
        app_settings.desktop_notify = "0";
        app_settings.taskhint_time = 24;
        app_settings.note_fontcolor = "0";  // the first entry of that value
        app_settings.note_fontsize = 20;
        app_settings.holiday_update = "0";
        app_settings.holiday_notice = "0";
        // week_start 1 selects "星期一"; the default selects "星期日".
        app_settings.week_start = 1;
        options::Tfrm_option d(options::reminder_page, effects.targets());
        QVERIFY(!child<QCheckBox>(&d, "cb_holiday_update")->isChecked());
        QVERIFY(!child<QCheckBox>(&d, "cb_holiday_notice")->isChecked());
        QCOMPARE(child<QComboBox>(&d, "cmb_week_start")->currentText(), QStringLiteral("星期一"));
        QVERIFY(!child<QCheckBox>(&d, "cb_desktoplink")->isChecked());
        QVERIFY(!child<QCheckBox>(&d, "cb_autorun")->isChecked());
        QVERIFY(!child<QCheckBox>(&d, "cb_taskhint")->isChecked());
        QVERIFY(!child<QCheckBox>(&d, "cb_desktop_notify")->isChecked());
        QCOMPARE(hours_field(&d)->text(), QStringLiteral("24"));
        QCOMPARE(colour_list(&d)->currentText(), QStringLiteral("Default"));
        QCOMPARE(preview_colour(&d), QColor(0, 0, 0));
        QCOMPARE(size_list(&d)->currentText(), QStringLiteral("20"));
        QCOMPARE(preview(&d)->font().pointSize(), 20);

        // A family taken from the list itself, so the check runs on any machine whatever fonts are
        // installed.
        const QString family = installed_family(&d);
        QVERIFY(!family.isEmpty());
        app_settings.note_fontname = family.toStdString();
        // A second dialog reads the stored name at construction and selects it in the list and in
        // the preview.
        options::Tfrm_option again(options::reminder_page, effects.targets());
        QCOMPARE(font_list(&again)->currentText(), family);
        QCOMPARE(preview(&again)->font().family(), family);
    }

    // The slider's range holds whatever the file says; the window's opacity
    // follows the slider from the start, even at the slider's own position.
    void the_opacity_at_opening_data()
    {
        QTest::addColumn<int>("form_blend");
        QTest::addColumn<int>("position");
        QTest::newRow("opaque") << 255 << 255;
        QTest::newRow("the slider's own start") << 50 << 50;
        QTest::newRow("lowest") << 30 << 30;
        // Values outside 30 to 255 are clamped: 0 gives 30 and 300 gives 255.
        QTest::newRow("below the range") << 0 << 30;
        QTest::newRow("above the range") << 300 << 255;
    }

    void the_opacity_at_opening()
    {
        QFETCH(int, form_blend);
        QFETCH(int, position);
        app_settings.form_blend = form_blend;
        options::Tfrm_option d(options::note_editor_page, effects.targets());
        QCOMPARE(slider(&d)->value(), position);
        // The main window receives the clamped position, not the stored value.
        QCOMPARE(effects.opacities, QList<int>{position});
        // Opening the dialog leaves the stored value unchanged, even when it lies out of range.
        QCOMPARE(app_settings.form_blend, form_blend);
    }

    // A stored colour that the list does not hold: nothing is selected, the
    // preview shows the stored colour (blue when it is no colour number),
    // and it is kept unless a colour is chosen.
    void a_colour_the_list_does_not_hold_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QColor>("shown");
        // 1193046 is 0x123456. Its low byte 0x56 is red, 0x34 green and 0x12 blue, so the preview
        // shows (0x56, 0x34, 0x12).
        QTest::newRow("another colour") << "1193046" << QColor(0x56, 0x34, 0x12);
        QTest::newRow("no number") << "clBlue" << QColor(0, 0, 255);
        QTest::newRow("empty") << "" << QColor(0, 0, 255);
        // Only decimal digits count as a colour number; "0xFF" is treated as no number at all.
        QTest::newRow("hexadecimal") << "0xFF" << QColor(0, 0, 255);
        QTest::newRow("negative") << "-255" << QColor(0, 0, 255);
        // 16777471 is 0x10000FF, beyond 24 bits, so it falls back to blue like a value that is no
        // number.
        QTest::newRow("beyond 24 bits") << "16777471" << QColor(0, 0, 255);
    }

    void a_colour_the_list_does_not_hold()
    {
        QFETCH(QString, stored);
        QFETCH(QColor, shown);
        app_settings.note_fontcolor = stored.toStdString();
        {
            options::Tfrm_option d(options::note_editor_page, effects.targets());
            // An index of -1 means no entry is selected, not even Default.
            QCOMPARE(colour_list(&d)->currentIndex(), -1);
            QCOMPARE(preview_colour(&d), shown);
            choose(size_list(&d), "12");  // another list's change leaves the colour
            QCOMPARE(preview_colour(&d), shown);
            d.show();
            confirm(&d);
            // A successful confirmation hides the dialog.
            QVERIFY(!d.isVisible());
        }
        // The stored string is written back byte for byte, even where it is no colour number.
        QCOMPARE(app_settings.note_fontcolor, stored.toStdString());
        QCOMPARE(app_settings.note_fontsize, 12);

        options::Tfrm_option d(options::note_editor_page, effects.targets());
        choose(colour_list(&d), "Teal");
        QCOMPARE(preview_colour(&d), QColor(0x00, 0x80, 0x80));
        confirm(&d);
        // Teal is stored as 8421376, that is 0x808000: red 0, green 0x80, blue 0x80.
        QCOMPARE(app_settings.note_fontcolor, std::string("8421376"));
    }

    // A font that is not installed, or a size the list does not offer,
    // selects nothing and is kept unless one is chosen.
    void a_font_or_size_the_lists_do_not_hold()
    {
        app_settings.note_fontname = "No Such Family";
        app_settings.note_fontsize = 13;
        QString own_family;
        {
            options::Tfrm_option d(options::note_editor_page, effects.targets());
            QCOMPARE(font_list(&d)->currentIndex(), -1);
            QCOMPARE(size_list(&d)->currentIndex(), -1);
            own_family = preview(&d)->font().family();
            // For an unknown family, the preview uses whatever family a QFont built for "微软雅黑"
            // reports, not the stored name.
            QCOMPARE(own_family, QFont(QStringLiteral("微软雅黑")).family());
            QCOMPARE(preview(&d)->font().pointSize(), 13);
            confirm(&d);
        }
        // Confirming without choosing keeps the unknown family and the unlisted size as they were.
        QCOMPARE(app_settings.note_fontname, std::string("No Such Family"));
        QCOMPARE(app_settings.note_fontsize, 13);

        options::Tfrm_option d(options::note_editor_page, effects.targets());
        const QString family = installed_family(&d);
        choose(font_list(&d), family);
        QCOMPARE(preview(&d)->font().family(), family);
        // Choosing a family gives a plain font, neither bold nor italic.
        QCOMPARE(preview(&d)->font().weight(), QFont::Normal);
        QVERIFY(!preview(&d)->font().italic());
        confirm(&d);
        QCOMPARE(app_settings.note_fontname, family.toStdString());
    }

    void red_at_16_points()
    {
        options::Tfrm_option d(options::note_editor_page, effects.targets());
        choose(colour_list(&d), "Red");
        choose(size_list(&d), "16");
        QCOMPARE(preview_colour(&d), QColor(255, 0, 0));
        QCOMPARE(preview(&d)->font().pointSize(), 16);
        confirm(&d);
        // Red is stored as 255, its red byte in the lowest place.
        QCOMPARE(app_settings.note_fontcolor, std::string("255"));
        QCOMPARE(app_settings.note_fontsize, 16);
    }

    // ------------------------------------------------------------ the interval

    void the_interval_field_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // An empty field becomes 1 once the user leaves it, the same as 0.
        QTest::newRow("empty") << ""
                               << "1";
        QTest::newRow("zero") << "0"
                              << "1";
        QTest::newRow("in range") << "7"
                                  << "7";
        QTest::newRow("leading zeros") << "0024"
                                       << "24";
        QTest::newRow("above") << "25"
                               << "24";
        // Twenty digits overflow any int, yet the field still shows 24 rather than a wrapped
        // number.
        QTest::newRow("far above") << "99999999999999999999"
                                   << "24";
        // Only the digits are taken: "a1b2-" keeps "12".
        QTest::newRow("letters are not taken") << "a1b2-"
                                               << "12";
        // Full-width digits are read as their ordinary values, so "１２" becomes "12".
        QTest::newRow("full-width digits") << "１２"
                                           << "12";
    }

    void the_interval_field()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        options::Tfrm_option d(options::reminder_page, effects.targets());
        QLineEdit* field = hours_field(&d);
        // Selecting everything and pressing Delete empties the field before typing.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        type_into(field, typed);
        leave_field(field);
        QCOMPARE(field->text(), shown);
        confirm(&d);
        // The confirmed interval is the number the field shows after the correction.
        QCOMPARE(app_settings.taskhint_time, shown.toInt());
    }

    // The confirmation reads the field within 1 to 24 even when the focus
    // never left it; a hand-edited interval shows as the reminder runs it.
    void the_interval_always_lies_in_range()
    {
        // A stored -3 is shown as 1 when the dialog opens.
        app_settings.taskhint_time = -3;
        {
            options::Tfrm_option d(options::reminder_page, effects.targets());
            QCOMPARE(hours_field(&d)->text(), QStringLiteral("1"));
            // setText bypasses the focus change, so only the confirmation can bring 40 down to 24.
            hours_field(&d)->setText(QStringLiteral("40"));
            confirm(&d);
        }
        QCOMPARE(app_settings.taskhint_time, 24);
        // A stored 100 is shown as 24, the largest interval.
        app_settings.taskhint_time = 100;
        options::Tfrm_option d(options::reminder_page, effects.targets());
        QCOMPARE(hours_field(&d)->text(), QStringLiteral("24"));
    }

    // ------------------------------------------------------------ confirming

    // Every page writes all values back: a confirmation on the basic page
    // keeps the reminder at 5 hours and the note font as stored.
    void a_confirmation_from_one_page_keeps_the_others()
    {
        app_settings.taskhint_time = 5;
        app_settings.taskhint_use = "0";
        app_settings.note_fontcolor = "255";
        app_settings.note_fontsize = 16;
        app_settings.note_fontname = "No Such Family";
        app_settings.desktoplink = "0";
        const Settings before = app_settings;
        options::Tfrm_option d(options::basic_page, effects.targets());
        confirm(&d);
        QCOMPARE(app_settings.taskhint_time, 5);
        QCOMPARE(app_settings.taskhint_use, before.taskhint_use);
        QCOMPARE(app_settings.note_fontcolor, before.note_fontcolor);
        QCOMPARE(app_settings.note_fontsize, before.note_fontsize);
        QCOMPARE(app_settings.note_fontname, before.note_fontname);
        QCOMPARE(app_settings.desktoplink, std::string("0"));
        // autorun was never set here, so the box ticked by default writes "1".
        QCOMPARE(app_settings.autorun, std::string("1"));
        // The untouched slider writes its default of 255 back.
        QCOMPARE(app_settings.form_blend, 255);
    }

    // The wishes reach vk_reg through the settings file: the file is
    // written after the Settings and the reminder, and before vk_reg starts.
    void the_steps_in_order()
    {
        options::Tfrm_option d(options::basic_page, effects.targets());
        d.show();
        child<QCheckBox>(&d, "cb_autorun")->setChecked(false);
        child<QCheckBox>(&d, "cb_desktop_notify")->setChecked(false);
        // Home moves the slider to its minimum, 30.
        QTest::keyClick(slider(&d), Qt::Key_Home);
        // The opacity follows the slider at once, while form_blend in the Settings waits for the
        // confirmation.
        QCOMPARE(effects.opacities.last(), 30);
        QCOMPARE(app_settings.form_blend, 255);
        // The check inside on_save runs during the save step. It shows the Settings already hold
        // the unticked autorun by then.
        effects.on_save = [] { QCOMPARE(app_settings.autorun, std::string("0")); };
        confirm(&d);
        // The reminder comes first, then the save, then vk_reg; "reminder 1" is the default
        // taskhint_use.
        QCOMPARE(effects.steps, (QStringList{"reminder 1", "save", "vk_reg"}));
        QCOMPARE(app_settings.form_blend, 30);
        QCOMPARE(app_settings.desktop_notify, std::string("0"));
        // The dialog ends with Accepted, and the hidden dialog shows the modal loop would end.
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(!d.isVisible());
        QVERIFY(messages.isEmpty());
    }

    // Even with nothing changed vk_reg starts on every confirmation.
    void every_confirmation_starts_vk_reg()
    {
        // A fresh dialog per page; each one is confirmed without any change.
        for (int page : {options::basic_page, options::note_editor_page, options::reminder_page}) {
            options::Tfrm_option d(page, effects.targets());
            confirm(&d);
        }
        QCOMPARE(effects.steps.count(QStringLiteral("vk_reg")), 3);
    }

    // "取消", the close box and Escape change no Setting and put the main
    // window back at form_blend at once.
    void cancelling_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("取消") << "button";
        QTest::newRow("close box") << "close";
        QTest::newRow("Escape") << "escape";
    }

    void cancelling()
    {
        QFETCH(QString, way);
        app_settings.form_blend = 200;
        options::Tfrm_option d(options::basic_page, effects.targets());
        d.show();
        // The dialog is made active before anything is changed, so each of the three ways acts on
        // the active window.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        slider(&d)->setValue(100);
        child<QCheckBox>(&d, "cb_autorun")->setChecked(false);
        // 200 comes from opening the dialog, 100 from the slider.
        QCOMPARE(effects.opacities, (QList<int>{200, 100}));
        if (way == "button")
            cancel(&d);
        else if (way == "close")
            d.close();
        else
            QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        // Cancelling sends the stored 200 once more, putting the main window back.
        QCOMPARE(effects.opacities, (QList<int>{200, 100, 200}));
        QCOMPARE(app_settings.form_blend, 200);
        QCOMPARE(app_settings.autorun, std::string("1"));
        // No reminder, save or vk_reg step runs on a cancel.
        QVERIFY(effects.steps.isEmpty());
    }

    // A settings file that cannot be written, or a vk_reg that cannot be
    // started, is told; the dialog stays open and a later confirmation
    // runs every step again.
    void a_failure_keeps_the_dialog_open()
    {
        options::Tfrm_option d(options::basic_page, effects.targets());
        d.show();
        child<QCheckBox>(&d, "cb_autorun")->setChecked(false);
        // The exception's text becomes the message shown to the user.
        effects.on_save = [] { throw std::runtime_error("Unable to write to /x/vkset.vki"); };
        confirm(&d);
        QCOMPARE(messages, QStringList{"Unable to write to /x/vkset.vki"});
        // After a failed save, vk_reg is not started.
        QCOMPARE(effects.steps, (QStringList{"reminder 1", "save"}));
        QVERIFY(d.isVisible());
        QCOMPARE(app_settings.autorun, std::string("0"));  // the Settings changed already

        // Without the seam: no vk_reg in the program folder.
        options::set_vk_reg_start_hook({});
        // Without on_save the save succeeds, so the failure now comes from starting vk_reg.
        effects.on_save = nullptr;
        messages.clear();
        confirm(&d);
        QCOMPARE(messages.size(), 1);
        // The message names the full path of vk_reg in the program folder.
        QVERIFY2(messages[0].contains(QString::fromStdString(program_folder()) + "vk_reg"), qPrintable(messages[0]));
        QVERIFY(messages[0].contains(QStringLiteral("找不到程序")));
        QVERIFY(d.isVisible());

        // A vk_reg that cannot be run.
        write_file(folder.filePath("vk_reg"), "not a program");
        // Read and write for the owner only, with no execute bit, so the file exists but cannot be
        // run.
        QFile::setPermissions(folder.filePath("vk_reg"), QFile::ReadOwner | QFile::WriteOwner);
        messages.clear();
        confirm(&d);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(QStringLiteral("无法启动程序")), qPrintable(messages[0]));
        QVERIFY(d.isVisible());
        // The file is removed before the restored hook takes over, so the last confirmation runs
        // through the hook alone.
        QFile::remove(folder.filePath("vk_reg"));

        options::set_vk_reg_start_hook([this] { effects.steps << QStringLiteral("vk_reg"); });
        effects.steps.clear();
        confirm(&d);
        // The whole sequence runs again from the start, and this time the dialog closes.
        QCOMPARE(effects.steps, (QStringList{"reminder 1", "save", "vk_reg"}));
        QVERIFY(!d.isVisible());
    }

    // ------------------------------------------------------------ the main window

    // From the menu: the slider changes the window at once, cancelling puts
    // it back, and a confirmed 30 is kept.
    void the_menu_item_and_the_live_opacity()
    {
        WindowFixture f;
        auto w = f.open_window(QDate(2024, 2, 10));
        // An opacity of 1.0 corresponds to the default form_blend of 255.
        QCOMPARE(w->windowOpacity(), 1.0);
        testing::answer_modal<options::Tfrm_option>([&](options::Tfrm_option* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("选项设置"));
            QCOMPARE(d->parentWidget(), w.get());
            slider(d)->setValue(30);
            // The window takes 30 / 255, about 0.1176, while the dialog is still open.
            QVERIFY(qAbs(w->windowOpacity() - 30 / 255.0) < 0.001);
            cancel(d);
        });
        // N5 is the menu item that opens the options dialog modally over the main window; the
        // answer drives it.
        child<QAction>(w.get(), "N5")->trigger();
        QCOMPARE(w->windowOpacity(), 1.0);
        QCOMPARE(app_settings.form_blend, 255);

        testing::answer_modal<options::Tfrm_option>([&](options::Tfrm_option* d) {
            QTest::keyClick(slider(d), Qt::Key_Home);
            confirm(d);
        });
        child<QAction>(w.get(), "N5")->trigger();
        QVERIFY(qAbs(w->windowOpacity() - 30 / 255.0) < 0.001);
        QCOMPARE(app_settings.form_blend, 30);
        QVERIFY(f.messages.isEmpty());
    }

    // The switch takes the badges away at once and is kept in the file.
    void the_holiday_switch_redraws_the_month()
    {
        WindowFixture f;
        auto w = f.open_window(QDate(2024, 2, 10));
        // The badges of a day are found by name from the cell that holds 10 February 2024.
        auto* festival_badge = child<QWidget>(w.get(), QStringLiteral("holiday_badges_%1").arg(cell_of(w.get(), 10)));
        QVERIFY(festival_badge->isVisibleTo(w.get()));
        testing::answer_modal<options::Tfrm_option>([&](options::Tfrm_option* d) {
            child<QCheckBox>(d, "cb_holiday_marks")->setChecked(false);
            confirm(d);
        });
        child<QAction>(w.get(), "N5")->trigger();
        QVERIFY(!festival_badge->isVisibleTo(w.get()));
        // The file is read back, so the switch is checked on disk as well as in memory.
        QCOMPARE(read_settings(f.folder() + "vkset.vki").holiday_marks, std::string("0"));
        QVERIFY(f.messages.isEmpty());
    }

    // The week's first day is kept, and the month starts on it at once.
    void the_week_start_redraws_the_month()
    {
        WindowFixture f;
        auto w = f.open_window(QDate(2024, 2, 10));
        QCOMPARE(cell_of(w.get(), 1), 5);  // a Thursday
        testing::answer_modal<options::Tfrm_option>([&](options::Tfrm_option* d) {
            choose(child<QComboBox>(d, "cmb_week_start"), QStringLiteral("星期一"));
            child<QCheckBox>(d, "cb_holiday_update")->setChecked(false);
            child<QCheckBox>(d, "cb_holiday_notice")->setChecked(false);
            confirm(d);
        });
        child<QAction>(w.get(), "N5")->trigger();
        // With Monday as the first day, 1 February 2024 moves from cell 5 to cell 4.
        QCOMPARE(cell_of(w.get(), 1), 4);
        const Settings saved = read_settings(f.folder() + "vkset.vki");
        QCOMPARE(saved.week_start, 1);
        // Joining the two strings checks both at once: each must be "0".
        QCOMPARE(saved.holiday_update + saved.holiday_notice, std::string("00"));
    }

    // The settings file holds the new wishes, and the window's position,
    // by the time vk_reg starts.
    void the_settings_file_is_written_before_vk_reg_starts()
    {
        WindowFixture f;
        auto w = f.open_window(QDate(2024, 2, 10));
        Settings seen;
        // The hook reads the file at the moment vk_reg would start, so what it sees is what vk_reg
        // would read.
        options::set_vk_reg_start_hook([&] { seen = read_settings(f.folder() + "vkset.vki"); });
        testing::answer_modal<options::Tfrm_option>([&](options::Tfrm_option* d) {
            child<QCheckBox>(d, "cb_autorun")->setChecked(false);
            confirm(d);
        });
        child<QAction>(w.get(), "N5")->trigger();
        QCOMPARE(seen.autorun, std::string("0"));
        QCOMPARE(seen.desktoplink, std::string("1"));
        // The window's position is written too, so pos_left must hold a real value.
        QVERIFY(seen.pos_left >= 0);
    }

    // Without vk_reg beside the program the message names it and the dialog
    // stays open until the user cancels.
    void a_missing_vk_reg_from_the_menu()
    {
        WindowFixture f;
        auto w = f.open_window(QDate(2024, 2, 10));
        // With the hook cleared, the real start looks for vk_reg in the fixture folder, which does
        // not hold it.
        options::set_vk_reg_start_hook({});
        bool stayed_open = false;
        testing::answer_modal<options::Tfrm_option>([&](options::Tfrm_option* d) {
            confirm(d);
            // The state is recorded inside the answer, since after the cancel the dialog is
            // closed.
            stayed_open = QApplication::activeModalWidget() == d && d->isVisible();
            cancel(d);
        });
        child<QAction>(w.get(), "N5")->trigger();
        QVERIFY(stayed_open);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].contains(f.file("vk_reg")), qPrintable(f.messages[0]));
    }

    // "提醒" opens the reminder page; switching off stops the timer at
    // once, a new interval starts a full period.
    void the_reminder_button_and_the_timer()
    {
        WindowFixture f;
        auto w = f.open_window(QDate(2024, 2, 10));
        auto* timer = child<QTimer>(w.get(), "Timer_taskhint");
        QVERIFY(timer->isActive());
        testing::answer_modal<options::Tfrm_option>([&](options::Tfrm_option* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("任务提醒"));
            child<QCheckBox>(d, "cb_taskhint")->setChecked(false);
            confirm(d);
        });
        // Button7 is the "提醒" button; it opens the reminder page.
        child<QPushButton>(w.get(), "Button7")->click();
        QVERIFY(!timer->isActive());

        testing::answer_modal<options::Tfrm_option>([&](options::Tfrm_option* d) {
            child<QCheckBox>(d, "cb_taskhint")->setChecked(true);
            hours_field(d)->setText(QStringLiteral("5"));
            confirm(d);
        });
        child<QPushButton>(w.get(), "Button7")->click();
        QVERIFY(timer->isActive());
        // The interval is 5 hours, 18,000,000 milliseconds.
        QCOMPARE(timer->interval(), 5 * hour);
        // Remaining time over 5 hours less one minute shows the timer started a new full period
        // instead of keeping the old one.
        QVERIFY(timer->remainingTime() > 5 * hour - 60'000);
        QVERIFY(f.messages.isEmpty());
    }

    // "编辑器设置" opens the note-editor page over the open editor, whose
    // text takes the confirmed font at once and keeps it after "取消".
    void the_note_editor_takes_the_font_at_once()
    {
        WindowFixture f;
        auto w = f.open_window(QDate(2024, 2, 10));
        auto* page = w->findChild<notes::NotePage*>();
        QVERIFY(page);
        QFont after_confirm, after_cancel;
        QColor colour_after_confirm;
        // The editor's answer runs inside its own modal loop, and the options dialog's answers run
        // nested inside it.
        testing::answer_modal<QDialog>([&](QDialog* editor) {
            QCOMPARE(editor->objectName(), QStringLiteral("frm_noteedit"));
            auto* memo = child<QPlainTextEdit>(editor, "Memo1");
            memo->setPlainText(QStringLiteral("typed"));
            testing::answer_modal<options::Tfrm_option>([&](options::Tfrm_option* d) {
                QCOMPARE(d->windowTitle(), QStringLiteral("编辑器设置"));
                QCOMPARE(d->parentWidget(), editor);
                choose(colour_list(d), "Red");
                choose(size_list(d), "16");
                confirm(d);
            });
            // Button3 in the editor opens the options dialog on its note-editor page.
            child<QPushButton>(editor, "Button3")->click();
            after_confirm = memo->font();
            colour_after_confirm = memo->palette().color(QPalette::Text);

            testing::answer_modal<options::Tfrm_option>([&](options::Tfrm_option* d) {
                choose(size_list(d), "20");
                cancel(d);
            });
            child<QPushButton>(editor, "Button3")->click();
            // After the cancel the font must still be 16 points; 20 was never applied.
            after_cancel = memo->font();
            QCOMPARE(memo->toPlainText(), QStringLiteral("typed"));
            // Button2 closes the editor, so the double-click below returns.
            child<QPushButton>(editor, "Button2")->click();
        });
        // The double-click handler opens the editor that the outer answer drives.
        page->Memo_noteDblClick();
        QCOMPARE(after_confirm.pointSize(), 16);
        QCOMPARE(colour_after_confirm, QColor(255, 0, 0));
        QCOMPARE(after_cancel.pointSize(), 16);
        QCOMPARE(app_settings.note_fontsize, 16);
        QVERIFY(f.messages.isEmpty());
    }

    // The whole way: ticking "开机时启动软件" and confirming makes, through
    // the real vk_reg, an autostart entry whose Exec line, run as a session
    // runs it, starts the program of this folder; unticking removes it.
    void autorun_through_vk_reg()
    {
        WindowFixture f;
        // A temporary folder is used for HOME and XDG_CONFIG_HOME, so the autostart entry is
        // written there and not into the user's real configuration.
        QTemporaryDir user;
        const QString config = user.filePath("config");
        QDir().mkpath(config);
        ScopedEnv home("HOME", user.filePath("home"));
        ScopedEnv xdg("XDG_CONFIG_HOME", config);
        // The real vk_reg from the build is copied beside the program.
        QVERIFY(QFile::copy(QStringLiteral(VK_REG_EXE), f.file("vk_reg")));
        QVERIFY(QFile::copy(QStringLiteral(VELKIN_BIN_DIR "/velkin.png"), f.file("velkin.png")));
        write_file(f.file("velkin"), "#!/bin/sh\nprintf '%s' \"$0\" > \"$(dirname \"$0\")/ran\"\n");
        // The execute bit is added to the permissions the file already has.
        QFile::setPermissions(f.file("velkin"), QFile::permissions(f.file("velkin")) | QFile::ExeOwner);
        // The settings file starts with autorun and desktoplink at 0, using CRLF line ends, so the
        // box opens unticked.
        write_file(f.file("vkset.vki"), "[option]\r\nautorun=0\r\ndesktoplink=0\r\n");
        auto w = f.open_window(QDate(2024, 2, 10));
        // The hook is cleared so that confirming starts the copied vk_reg for real.
        options::set_vk_reg_start_hook({});
        const QString entry = config + "/autostart/velkin.desktop";

        testing::answer_modal<options::Tfrm_option>([&](options::Tfrm_option* d) {
            QVERIFY(!child<QCheckBox>(d, "cb_autorun")->isChecked());
            child<QCheckBox>(d, "cb_autorun")->setChecked(true);
            confirm(d);
        });
        child<QAction>(w.get(), "N5")->trigger();
        QVERIFY(f.messages.isEmpty());
        // vk_reg runs as a separate process, so the entry is waited for, for up to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(entry), 10000);
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The Exec value is split into arguments the way a session would split it before running
        // it.
        const auto args =
            testing::exec_arguments(testing::desktop_entry_keys(QString::fromUtf8(file.readAll())).value("Exec"));
        QVERIFY(args && !args->isEmpty());
        QCOMPARE(args->first(), f.file("velkin"));
        // The first argument must be the program of this folder, and running it must exit with 0.
        QCOMPARE(QProcess::execute(args->first(), args->mid(1)), 0);
        QFile ran(f.file("ran"));
        QVERIFY(ran.open(QIODevice::ReadOnly));
        // The file holds the path the script was started under, the program of this folder.
        QCOMPARE(QString::fromUtf8(ran.readAll()), f.file("velkin"));

        testing::answer_modal<options::Tfrm_option>([&](options::Tfrm_option* d) {
            child<QCheckBox>(d, "cb_autorun")->setChecked(false);
            confirm(d);
        });
        child<QAction>(w.get(), "N5")->trigger();
        // Unticking makes vk_reg remove the entry, again waited for up to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(entry), 10000);
    }
};

QTEST_MAIN(TestOption)
#include "test_option.moc"
