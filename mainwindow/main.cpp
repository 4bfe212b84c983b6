#include <QTimer>

#include "mainwindow/DateWin.h"
#include "platform/displaychoice.h"
#include "uikit/application.h"
#include "uikit/messagebox.h"

int main(int argc, char** argv)
{
    // Docking and placement need X11: a Wayland desktop that runs an X
    // server is used through it.
    const platform::DisplayChoice display = platform::choose_display_here();
    if (display == platform::DisplayChoice::x11)
        qputenv("QT_QPA_PLATFORM", "xcb");
    uikit::Application app(argc, argv);
    // The main window is a tool window, which Qt does not count as the last
    // window; the program ends when it closes.
    app.setQuitOnLastWindowClosed(false);

    StartOptions options;
#ifdef VELKIN_TEST_INSTANCE_NAME
    // The copy the tests start claims a name of its own, so a Velkin running
    // on the same machine and the tests never refuse each other.
    options.instance_name = VELKIN_TEST_INSTANCE_NAME;
    // Nor does it reach the network.
    options.update_holidays = false;
    options.sync = false;
#endif
    TFRM_Date window(options);
    if (window.refused())
        return window.exit_code();
    QObject::connect(&window, &TFRM_Date::closed, &app, &QApplication::quit, Qt::QueuedConnection);
    window.show();
    if (display == platform::DisplayChoice::wayland_without_x11)
        QTimer::singleShot(0, &window, [&window] {
            uikit::message_box(&window, QStringLiteral("这个桌面没有 X11：窗口不能停靠在屏幕边缘，"
                                                       "也不能保持在原来的位置和总在最前。"));
        });
    return app.exec();
}
