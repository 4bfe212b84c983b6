/*
 * Chooses the display backend from the environment: an explicit QT_QPA_PLATFORM or no Wayland
 * leaves it to the toolkit.
 */
#include "platform/displaychoice.h"

#include <cstdlib>

namespace platform {

namespace {

// Empty variables count as unset.
bool is_set(std::optional<std::string_view> value) { return value && !value->empty(); }

std::optional<std::string_view> variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string_view>(value) : std::nullopt;
}

}  // namespace

DisplayChoice choose_display(std::optional<std::string_view> wayland_display, std::optional<std::string_view> display,
                             std::optional<std::string_view> qt_qpa_platform)
{
    if (is_set(qt_qpa_platform) || !is_set(wayland_display))
        return DisplayChoice::as_the_toolkit_chooses;
    // Under Wayland: DISPLAY also set (e.g. ":0") gives x11, otherwise wayland_without_x11.
    return is_set(display) ? DisplayChoice::x11 : DisplayChoice::wayland_without_x11;
}

DisplayChoice choose_display_here()
{
    return choose_display(variable("WAYLAND_DISPLAY"), variable("DISPLAY"), variable("QT_QPA_PLATFORM"));
}

}  // namespace platform
