// Calls every function of platform/platform.h, so linking it with the
// Windows implementation shows any that Windows lacks.  Never run.
#include "platform/platform.h"

// Only linking matters here: every return value is dropped, and each call is made so the linker
// has to find that function in the Windows implementation.
int main()
{
    platform::executable_path();
    platform::path_separator();
    platform::is_read_only_file("");
    platform::is_writable_folder("");
    platform::home_folder();
    platform::claim_single_instance("probe");
    platform::ask_instance_to_show("probe");
    platform::watch_show_requests("probe");
    platform::take_show_requests();
    platform::watch_session_end();
    platform::take_session_end_request();
    platform::os_name();
    platform::is_administrator();
    platform::lang_text("", "", "");
    platform::start_program("", 0, "", "", "");
    platform::vk_reg_file_name();
    platform::regautoandlink("");
    platform::hide_from_taskbar(0);
    platform::frame_extents(0, nullptr);
    platform::is_frame_announcement(nullptr, 0);
    // frame_position and pointer_position write into their last two arguments, so they need
    // variables rather than literals.
    int x = 0, y = 0;
    platform::frame_position(0, x, y);
    platform::pointer_position(x, y);
    // pointer_state fills a PointerState that the caller supplies, so one is declared here.
    platform::PointerState state;
    platform::pointer_state(state);
    platform::watch_pointer_input();
    platform::place_window(0, 0, 0);
    platform::ask_manager_to_place_frame(0, 0, 0);
    platform::move_to_current_desktop(0);
    platform::local_time_now();
    platform::local_time_of(0);
    platform::utc_seconds_of(platform::LocalTime{});
    platform::time_zone_id();
    platform::wall_clock_alarm();
    platform::set_wall_clock_alarm(2026, 12, 13, 14, 50);
    platform::clear_wall_clock_alarm();
    platform::take_wall_clock_event();
    platform::watch_time_zone();
    platform::take_time_zone_change();
    // The handle from try_lock_file goes straight into unlock_file, so both functions are
    // referenced in one statement.
    platform::unlock_file(platform::try_lock_file(""));
    platform::gbk_to_utf8("");
    platform::utf8_to_gbk("");
    return 0;
}
