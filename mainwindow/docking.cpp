#include "mainwindow/docking.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>

#include "mainwindow/placement.h"
#include "platform/platform.h"

namespace docking {

QPoint clamp_to_screen(QPoint position, QSize window, QRect screen)
{
    const int right = screen.x() + screen.width(), bottom = screen.y() + screen.height();
    return {std::min(std::max(position.x(), screen.x()), right - window.width()),
            std::min(std::max(position.y(), screen.y()), bottom - window.height())};
}

int edges_touched(QPoint position, QSize window, QRect screen)
{
    int edges = 0;
    if (position.x() == screen.x())
        edges |= edge_left;
    if (position.x() + window.width() == screen.x() + screen.width())
        edges |= edge_right;
    if (position.y() == screen.y())
        edges |= edge_top;
    if (position.y() + window.height() == screen.y() + screen.height())
        edges |= edge_bottom;
    return edges;
}

bool pointer_over(QPoint pointer, QRect frame, bool on_own_frame)
{
    const int left = frame.x(), top = frame.y();
    return on_own_frame || (left < pointer.x() && pointer.x() < left + frame.width() && top < pointer.y() &&
                            pointer.y() < top + frame.height());
}

int slide_for(int dock_edges, bool pointer_is_over)
{
    const int out = pointer_is_over ? 0 : out_left - in_left;
    int slide = no_slide;
    if (dock_edges & edge_left)
        slide = in_left + out;
    if (dock_edges & edge_top)
        slide = in_top + out;
    if (dock_edges & edge_right)
        slide = in_right + out;
    if (dock_edges & edge_bottom)
        slide = in_bottom + out;
    return slide;
}

namespace {

// One axis of a slide: moves by `step` while `moving` holds, else ends at `end`.
SlideStep along(QPoint position, bool horizontal, bool moving, int step, int end)
{
    int& value = horizontal ? position.rx() : position.ry();
    value = moving ? value + step : end;
    return {position, !moving};
}

}  // namespace

SlideStep slide_step(int slide, QPoint position, QSize window, QRect screen)
{
    const int left = screen.x(), top = screen.y();
    const int right = left + screen.width(), bottom = top + screen.height();
    const int x = position.x(), y = position.y();
    const int w = window.width(), h = window.height();
    constexpr int dx = horizontal_step, dy = vertical_step;
    switch (slide) {
    case in_left: return along(position, true, x < left, dx, left);
    case in_top: return along(position, false, y < top, dy, top);
    case in_right: return along(position, true, x > right - w, -dx, right - w);
    case in_bottom: return along(position, false, y > bottom - h, -dy, bottom - h);
    case out_left: return along(position, true, x > left + strip - w, -dx, left + strip - w);
    case out_top: return along(position, false, y > top + strip - h, -dy, top + strip - h);
    case out_right: return along(position, true, x < right - strip, dx, right - strip);
    case out_bottom: return along(position, false, y < bottom - strip, dy, bottom - strip);
    default: return {position, true};
    }
}

}  // namespace docking

namespace {

// How long the moves must have stopped, with no button held, before a
// window manager's drag counts as ended.
constexpr int settle_ms = 120;
// Unchanged poll ticks before the poll rests, and how often it looks at the
// pointer while it rests.
constexpr int still_ticks_before_rest = 20;
constexpr int rest_look_ms = 400;

// The window as the user sees it, frame and all, taken from the screen;
// the window's own drawing where the screen cannot be read.
QPixmap picture_of(QWidget& window, QRect frame)
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QPixmap shot = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        if (shot.size() == frame.size())
            return shot;
    }
    QPixmap drawn(frame.size());
    drawn.fill(window.palette().color(QPalette::Mid));
    QPainter painter(&drawn);
    painter.drawPixmap(window.geometry().topLeft() - frame.topLeft(), window.grab());
    return drawn;
}

}  // namespace

EdgeDocking::EdgeDocking(WindowPlacement& placement, PointerSource pointer)
    : QObject(&placement), placement_(placement), pointer_(std::move(pointer))
{
    const bool system = !pointer_;
    if (system)
        pointer_ = [this] { return system_pointer(); };
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, &EdgeDocking::Timer1Timer);
    Timer_formhide = new QTimer(this);
    Timer_formhide->setObjectName(QStringLiteral("Timer_formhide"));
    Timer_formhide->setInterval(5);
    connect(Timer_formhide, &QTimer::timeout, this, &EdgeDocking::Timer_formhideTimer);
    settle_timer_ = new QTimer(this);
    settle_timer_->setSingleShot(true);
    settle_timer_->setInterval(settle_ms);
    connect(settle_timer_, &QTimer::timeout, this, &EdgeDocking::settle);
    connect(&placement_, &WindowPlacement::moved_by_user, this, &EdgeDocking::on_moving);
    connect(&placement_, &WindowPlacement::stands_in_place, this, [this] {
        if (!standing_in_ && picture_)
            picture_->hide();
    });
    placement_.window().installEventFilter(this);

    use_stand_in_ = WindowPlacement::on_x11();
    const std::intptr_t input = system && use_stand_in_ ? platform::watch_pointer_input() : -1;
    if (input >= 0) {
        pointer_input_ = new QSocketNotifier(static_cast<qintptr>(input), QSocketNotifier::Read, this);
        pointer_input_->setEnabled(false);
        connect(pointer_input_, &QSocketNotifier::activated, this, &EdgeDocking::wake);
        rest_look_ = new QTimer(this);
        rest_look_->setInterval(rest_look_ms);
        connect(rest_look_, &QTimer::timeout, this, &EdgeDocking::Timer1Timer);
    }
}

EdgeDocking::~EdgeDocking() = default;

QWidget* EdgeDocking::picture() const { return picture_.get(); }

// Asked of the window system on a connection of its own: through Qt's the
// question wakes Qt's event reader too, which made up most of what the
// docked window at rest costs.
QPoint EdgeDocking::system_pointer()
{
    platform::PointerState state;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (WindowPlacement::on_x11() && screen && screen->devicePixelRatio() == 1.0 && platform::pointer_state(state)) {
        button_held_ = state.button_held;
        return {state.x, state.y};
    }
    button_held_ = QGuiApplication::mouseButtons() != Qt::NoButton;
    return QCursor::pos();
}

void EdgeDocking::on_moving(QPoint position)
{
    dock_at(position);
    // The window manager may ignore the clamp while it drags the window.
    settle_timer_->start();
}

void EdgeDocking::dock_at(QPoint position, bool after_drag)
{
    const QRect screen = WindowPlacement::primary_screen();
    const QSize size = WindowPlacement::outer_size();
    const QPoint inside = docking::clamp_to_screen(position, size, screen);
    // The user has taken hold of the window: a slide under way would pull
    // it back to where it was.
    Timer_formhide->stop();
    if (inside != position && after_drag)
        placement_.move_after_drag(inside);
    else if (inside != position)
        placement_.move_to(inside);
    dock_edges_ = docking::edges_touched(inside, size, screen);
    wake();
    if (dock_edges_ != 0)
        Timer1->start();
    else
        Timer1->stop();
}

// The drag has ended where the window stands now, which may be partly off
// the screen: the clamp and the edges follow from there.
void EdgeDocking::settle()
{
    try {
        pointer_();
    } catch (...) {
        button_held_ = false;
    }
    if (button_held_) {
        settle_timer_->start();
        return;
    }
    if (standing_in_ || !placement_.window().isVisible() || placement_.settling())
        return;
    dock_at(placement_.position(), true);
}

// The poll runs a hundred times a second: an error in it is dropped, never
// shown.
void EdgeDocking::Timer1Timer()
{
    try {
        poll();
    } catch (...) {
    }
}

void EdgeDocking::poll()
{
    const QPoint pointer = pointer_();
    // The user holds the window, or presses on another one.
    if (button_held_)
        return;
    const QPoint at = placement_.logical_position();
    const QSize size = WindowPlacement::outer_size();
    const bool shown = !standing_in_;
    const QRect frame = shown ? placement_.frame_geometry() : QRect(at, size);
    const bool over = docking::pointer_over(pointer, frame, shown && placement_.on_frame(pointer));
    const int slide = docking::slide_for(dock_edges_, over);
    if (slide == docking::no_slide)
        return;
    const bool still = pointer == last_pointer_;
    last_pointer_ = pointer;
    // A slide that would arrive where the window stands changes nothing.
    const docking::SlideStep step = docking::slide_step(slide, at, size, WindowPlacement::primary_screen());
    if (step.arrived && step.position == at && pointer_input_) {
        slide_direction_ = slide;
        if (!still)
            still_ticks_ = 0;
        else if (++still_ticks_ >= still_ticks_before_rest)
            rest();
        return;
    }
    wake();
    formhide(slide);
}

void EdgeDocking::formhide(int direction)
{
    slide_direction_ = direction;
    if (!Timer_formhide->isActive())
        Timer_formhide->start();
}

// Goes by the positions the slide asked for, not by where the window
// manager put the window: a manager that keeps a window partly on the
// screen cannot keep a slide from arriving.
void EdgeDocking::Timer_formhideTimer()
{
    Timer1->stop();
    const QPoint from = placement_.logical_position();
    const docking::SlideStep step =
        docking::slide_step(slide_direction_, from, WindowPlacement::outer_size(), WindowPlacement::primary_screen());
    if (step.arrived) {
        Timer_formhide->stop();
        Timer1->start();
    }
    // A window already at the slide's end is left alone, unmoved and
    // unpainted: the docked window at rest costs next to nothing.
    if (step.position != from)
        move_window(step.position);
    if (step.arrived && standing_in_ && slide_direction_ < docking::out_left)
        end_stand_in();
}

void EdgeDocking::move_window(QPoint position)
{
    if (!use_stand_in_) {
        placement_.move_to(position);
        return;
    }
    if (!standing_in_)
        begin_stand_in();
    placement_.stand_in_at(position);
    picture_->move(position);
}

// The picture takes the window's place, above every window, and the
// managed window is withdrawn: the manager cannot keep it on the screen.
void EdgeDocking::begin_stand_in()
{
    QWidget& window = placement_.window();
    const QRect frame(placement_.logical_position(), WindowPlacement::outer_size());
    if (!picture_) {
        picture_ = std::make_unique<QLabel>();
        picture_->setObjectName(QStringLiteral("dock_picture"));
        picture_->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                                 Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
        picture_->setAttribute(Qt::WA_ShowWithoutActivating);
        picture_->setAccessibleName(window.windowTitle());
    }
    if (!picture_->isVisible())
        picture_->setPixmap(picture_of(window, frame));
    picture_->setGeometry(frame);
    picture_->show();
    picture_->raise();
    standing_in_ = true;
    window.hide();
}

// Slid in: the window is shown again where the slide arrived, wholly on the
// screen, and the picture goes once the window stands there.
void EdgeDocking::end_stand_in()
{
    standing_in_ = false;
    QWidget& window = placement_.window();
    // A manager may drop the window's states when it is withdrawn.
    platform::hide_from_taskbar(static_cast<std::uintptr_t>(window.winId()));
    placement_.show_again();
}

bool EdgeDocking::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && picture_)
        picture_->hide();
    return QObject::eventFilter(watched, event);
}

// Until the pointing device stirs, or the next look.
void EdgeDocking::rest()
{
    resting_ = true;
    Timer1->stop();
    rest_look_->start();
    pointer_input_->setEnabled(true);
}

void EdgeDocking::wake()
{
    still_ticks_ = 0;
    if (!resting_)
        return;
    resting_ = false;
    pointer_input_->setEnabled(false);
    rest_look_->stop();
    if (dock_edges_ != 0)
        Timer1->start();
}
