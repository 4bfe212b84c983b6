// Which of the toolkit's display platforms the program runs on.  Docking,
// placement and "stays on top" need a program to place its own window,
// which X11 allows and Wayland does not; a Wayland desktop that also runs
// an X server (XWayland) is therefore asked for through X11.
#pragma once

#include <optional>
#include <string_view>

namespace platform {

enum class DisplayChoice {
    // The toolkit chooses, or the user has chosen (QT_QPA_PLATFORM).
    as_the_toolkit_chooses,
    // Run on X11 ("xcb"), which the toolkit would not have chosen itself.
    x11,
    // A Wayland session without an X server: the program runs, but its
    // window cannot be placed or docked, and the user is told so.
    wayland_without_x11,
};

// The choice for an environment with these variables; std::nullopt for a
// variable that is not set.  An empty value counts as not set.
DisplayChoice choose_display(std::optional<std::string_view> wayland_display, std::optional<std::string_view> display,
                             std::optional<std::string_view> qt_qpa_platform);

// choose_display for this process's own environment.
DisplayChoice choose_display_here();

}  // namespace platform
