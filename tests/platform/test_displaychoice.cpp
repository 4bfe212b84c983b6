// The display platform chosen from the environment: X11 whenever a Wayland
// session also has an X server, the user's own choice always, and a notice
// where neither X11 nor a choice is there.
#include <QTest>
#include <optional>
#include <string>

#include "platform/displaychoice.h"

using platform::DisplayChoice;

// Registering DisplayChoice as a metatype is what lets it serve as a QTest column type and as a
// QFETCH target below.
Q_DECLARE_METATYPE(DisplayChoice)

namespace {

// A variable's value in the table; "-" for one that is not set.
std::optional<std::string_view> value(const QByteArray& text)
{
    // The view points into the QByteArray's own bytes, so it is valid only while that array lives.
    // An empty array gives a set but empty value, not nullopt, which is why the table can tell ""
    // apart from "-".
    return text == "-" ? std::nullopt : std::optional<std::string_view>(text.constData());
}

}  // namespace

class TestDisplayChoice : public QObject {
    Q_OBJECT

private slots:
    // The three text columns go to choose_display's three arguments in order. Traced rows: with
    // wayland and display both set and qpa unset or empty, the result is x11. If display is unset
    // or empty, it is wayland_without_x11. Any non-empty qpa gives as_the_toolkit_chooses, as does
    // an empty or unset wayland value.
    void chosen_from_the_environment_data()
    {
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("qpa");
        QTest::addColumn<DisplayChoice>("choice");
        const DisplayChoice as_chosen = DisplayChoice::as_the_toolkit_chooses;
        QTest::newRow("X11 session") << QByteArray("-") << QByteArray(":0") << QByteArray("-") << as_chosen;
        QTest::newRow("Wayland with XWayland")
            << QByteArray("wayland-0") << QByteArray(":1") << QByteArray("-") << DisplayChoice::x11;
        QTest::newRow("Wayland, empty platform")
            << QByteArray("wayland-0") << QByteArray(":1") << QByteArray("") << DisplayChoice::x11;
        QTest::newRow("Wayland without X")
            << QByteArray("wayland-0") << QByteArray("-") << QByteArray("-") << DisplayChoice::wayland_without_x11;
        QTest::newRow("Wayland, empty DISPLAY")
            << QByteArray("wayland-0") << QByteArray("") << QByteArray("-") << DisplayChoice::wayland_without_x11;
        QTest::newRow("the user asks for wayland")
            << QByteArray("wayland-0") << QByteArray(":1") << QByteArray("wayland") << as_chosen;
        QTest::newRow("the user asks for xcb without X")
            << QByteArray("wayland-0") << QByteArray("-") << QByteArray("xcb") << as_chosen;
        QTest::newRow("empty WAYLAND_DISPLAY") << QByteArray("") << QByteArray("-") << QByteArray("-") << as_chosen;
        QTest::newRow("no display at all")
            << QByteArray("-") << QByteArray("-") << QByteArray("offscreen") << as_chosen;
    }
    void chosen_from_the_environment()
    {
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, qpa);
        QFETCH(DisplayChoice, choice);
        // The fetched QByteArray locals outlive this call, so the views value() builds from them
        // stay valid throughout choose_display.
        QCOMPARE(platform::choose_display(value(wayland), value(display), value(qpa)), choice);
    }
};

QTEST_APPLESS_MAIN(TestDisplayChoice)
#include "test_displaychoice.moc"
