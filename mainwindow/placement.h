// Where the main window stands and how it looks from outside: its fixed
// outer size, its opacity and its position on the screen.  A position is
// always the top-left corner of the window's frame, title bar included:
// what the user sees as the window's place, saved and restored alike.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

class QTimer;
class QWidget;

// The start-up position: (left, top), or the top-left corner of the screen
// coordinates when either is negative, brought to the nearest place where
// the whole window of `outer` size lies on `screen`.
QPoint start_position(int left, int top, QSize outer, QRect screen);

class WindowPlacement : public QObject, private QAbstractNativeEventFilter {
    Q_OBJECT

public:
    static constexpr int outer_width = 328;
    static constexpr int outer_height = 560;
    static QSize outer_size() { return {outer_width, outer_height}; }

    explicit WindowPlacement(QWidget& window);

    // Opacity from the setting form_blend.  A hand-edited value outside what
    // the options offer (0 would make the window invisible) is brought back
    // into range here; the stored value stays as it is.
    void apply_opacity(int form_blend);
    // Places the window at start-up (start_position on the primary screen).
    void place_at_start(int left, int top);
    // Keeps the outer size at 328 x 560, frame included.
    void keep_outer_size();
    // The position the shutdown save stores: where the frame is, or where
    // it was asked to be while it is hidden or being put in place.
    QPoint position() const;
    // The frame on the screen as the window system last reported it, and
    // whether `point` lies on the window's own caption or border.  Cheap:
    // asked a hundred times a second while the window is docked.
    QRect frame_geometry() const;
    bool on_frame(QPoint point) const;
    // The position the program last gave the window, or where the user put
    // it since: the place a slide goes on from, even where a window manager
    // keeps the window from going all the way.
    QPoint logical_position() const { return logical_position_; }

    // Moves the frame's top-left corner to `position`: always a request of
    // its own, even when the window seems to be there already, so the
    // window manager never places the window by its own rules instead.
    void move_to(QPoint position);
    QWidget& window() const { return window_; }
    // move_to, asked of the window manager a second way too: right after a
    // drag of its own a manager may let a plain request pass.
    void move_after_drag(QPoint position);
    // Restored, raised and activated on the desktop the user is on.
    void bring_to_front();

    // The window is withdrawn and something else stands in for it at
    // `position`: the place a slide goes on from and the one saved.
    void stand_in_at(QPoint position) { logical_position_ = position; }
    // Shows the withdrawn window again at its position, without taking the
    // keyboard from the window the user types in; stands_in_place follows.
    void show_again();
    // Whether the window manager is still putting the window where it was
    // asked, just mapped or just placed after a drag: what it reports then
    // is no move of the user's.
    bool settling() const { return settling_; }

    // Qt's primary screen, asked afresh: a monitor may have been unplugged.
    static QRect primary_screen();
    // Whether the program runs on X11, whose window system the platform
    // layer asks directly.
    static bool on_x11();

signals:
    // The window moved, and not because the program moved it: the user
    // dragged it, or another program moved it.
    void moved_by_user(QPoint position);
    // The window, just shown, stands where it was asked to, or the window
    // manager would not put it there in time.
    void stands_in_place();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;
    QMargins frame_margins() const;
    void on_frame_announced();
    void move_frame(QPoint position);
    void on_moved(bool from_window_system);
    void remember_request(QPoint position);
    void forget_answered_requests();
    bool is_own_move(QPoint position);
    void on_state_changed();
    void restore();
    void put_back();
    bool move_firmly(QPoint position);
    // Where the client stands inside a frame whose corner is `frame_corner`.
    QPoint client_corner(QPoint frame_corner) const;
    // Where the window system says the frame is, whatever the moment.
    QPoint reported_position() const;
    void map_again();
    void start_settling();
    void check_settling();

    QWidget& window_;
    QPoint logical_position_;
    // Where the client (the window inside the frame) was last put, by the
    // program or by the user.
    QPoint client_at_;
    bool frame_known_ = false;
    bool restoring_ = false;
    QPoint restore_to_;
    // The frame the window manager announces; Qt's own idea of the frame
    // is used until it does.
    QMargins announced_frame_;
    bool frame_announced_ = false;
    // The moves the program asked for lately, to tell the window manager's
    // answers from the user's drags.
    struct Request {
        QPoint position;
        qint64 asked_at = 0;
    };
    std::vector<Request> requests_;
    QElapsedTimer clock_;
    // From the window's mapping, or a placing after a drag, until its frame
    // stands where it was asked.
    bool settling_ = false;
    qint64 settling_since_ = 0;
    int put_backs_ = 0;
    // A manager that refuses the place asked for after its drag is made to
    // take it by a new mapping.
    bool map_again_if_refused_ = false;
    bool focus_held_back_ = false;
    QTimer* settling_timer_ = nullptr;
};
