// The settings file vkset.vki (INI, GBK, section "option") and the Settings
// held in memory while the program runs.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Where the holiday arrangements are fetched from; {year} stands for the
// year asked for.
inline constexpr const char* default_holiday_url =
    "https://cdn.jsdelivr.net/gh/NateScarlet/holiday-cn@master/{year}.json";

struct Settings {
    int pos_top = -1;
    int pos_left = -1;
    int form_blend = 255;
    std::string desktoplink = "1";
    std::string autorun = "1";
    std::string note_fontname = "微软雅黑";
    std::string note_fontcolor = "16711680";
    int note_fontsize = 9;
    std::string taskhint_use = "1";
    int taskhint_time = 2;
    int backup_keep = 7;  // automatic copies of the data file kept; 0: none made
    std::string holiday_marks = "1";  // the month view's 休 and 班
    std::string desktop_notify = "1";  // reminders sent to the desktop's notifications too
    std::string holiday_update = "1";  // the holiday arrangements fetched from holiday_url
    std::string holiday_url = default_holiday_url;
    std::string holiday_checked;  // when they were last asked for, "yyyy-mm-dd hh:mm:ss"; "": never
    std::string holiday_notice = "1";  // a word the evening before a 班 day or days off
    std::string holiday_notice_shown;  // the evening it was last said, "yyyy-mm-dd"
    int week_start = 0;  // the month view's first column: 0 Sunday, 1 Monday
    // The sync with a calendar server (CalDAV): the server, the user (the
    // password is never kept here), the address of the calendar of each
    // kind ("" until the first sync finds or makes it, "-" for a kind kept
    // here only), how often it runs, whether plain HTTP to another machine
    // is allowed, and the certificates the user accepted ("host:port=sha256
    // hex", several separated by ';').
    std::string sync_url;
    std::string sync_user;
    std::string sync_tasks;
    std::string sync_notes;
    std::string sync_anniversaries;
    int sync_interval = 15;  // minutes
    std::string sync_plain_http = "0";
    std::string sync_certificates;
};

// The keys of the sync's settings with their values, for a writer of a
// few keys at once.
std::vector<std::pair<std::string, std::string>> sync_setting_values(const Settings& settings);

// The program's Settings, filled at start-up and written at shutdown.
extern Settings app_settings;

// settings_folder() + "vkset.vki"
std::string settings_file_path();

// Reads a settings file; a missing file, key or unreadable number keeps the
// default.
Settings read_settings(const std::string& path);

// Writes the section "option" into the file at `path`, keeping every other
// section, key and comment.  Written to a temporary file and renamed over
// the old one; raises std::runtime_error "Unable to write to <path>".
void write_settings(const std::string& path, const Settings& settings, int window_left, int window_top);

// Writes the keys `values` names into the section "option" of the file at
// `path` at once, leaving the rest of the file as it is: for what must
// outlast a crash, not only a shutdown.  Raises as write_settings does.
void write_setting_values(const std::string& path, const std::vector<std::pair<std::string, std::string>>& values);

// Start-up: app_settings := read_settings(settings_file_path()).
void initapp_fromlocalset();
// Shutdown: writes app_settings with the window's current position.
void save_local_vki(int window_left, int window_top);
