// The settings file vkset.vki and the Settings held in memory.
#include "storage/settings.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/replacefile.h"

namespace fs = std::filesystem;

// Holds the defaults of Settings until initapp_fromlocalset replaces it with what the file says,
// and is what save_local_vki writes back.
Settings app_settings;

namespace {

// Every key read or written here lies in this one section; IniDocument carries the file's other
// sections through a rewrite.
constexpr const char* section = "option";

// The target is left untouched when the key is absent or parse_profile_int finds no number in its
// text, so the default stays: a file saying pos_top=abc keeps pos_top at -1.
void read_int(const IniDocument& doc, const char* key, int& target)
{
    if (auto text = doc.value(section, key))
        if (auto n = parse_profile_int(*text))
            target = *n;
}

// Unlike read_int, any text the file has for the key replaces the default, with no check of its
// form.
void read_text(const IniDocument& doc, const char* key, std::string& target)
{
    if (auto text = doc.value(section, key))
        target = *text;
}

}  // namespace

std::string settings_file_path() { return settings_folder() + "vkset.vki"; }

// A file that file_bytes cannot give back yields the defaults of Settings unchanged.
Settings read_settings(const std::string& path)
{
    Settings s;
    auto bytes = file_bytes(path);
    if (!bytes)
        return s;
    const IniDocument doc(*bytes);
    read_int(doc, "pos_top", s.pos_top);
    read_int(doc, "pos_left", s.pos_left);
    read_int(doc, "form_blend", s.form_blend);
    read_text(doc, "desktoplink", s.desktoplink);
    read_text(doc, "autorun", s.autorun);
    read_text(doc, "note_fontname", s.note_fontname);
    read_text(doc, "note_fontcolor", s.note_fontcolor);
    read_int(doc, "note_fontsize", s.note_fontsize);
    read_text(doc, "taskhint_use", s.taskhint_use);
    read_int(doc, "taskhint_time", s.taskhint_time);
    read_int(doc, "backup_keep", s.backup_keep);
    read_text(doc, "holiday_marks", s.holiday_marks);
    read_text(doc, "desktop_notify", s.desktop_notify);
    read_text(doc, "holiday_update", s.holiday_update);
    read_text(doc, "holiday_url", s.holiday_url);
    read_text(doc, "holiday_checked", s.holiday_checked);
    read_text(doc, "holiday_notice", s.holiday_notice);
    read_text(doc, "holiday_notice_shown", s.holiday_notice_shown);
    read_int(doc, "week_start", s.week_start);
    read_text(doc, "sync_url", s.sync_url);
    read_text(doc, "sync_user", s.sync_user);
    read_text(doc, "sync_tasks", s.sync_tasks);
    read_text(doc, "sync_notes", s.sync_notes);
    read_text(doc, "sync_anniversaries", s.sync_anniversaries);
    read_int(doc, "sync_interval", s.sync_interval);
    read_text(doc, "sync_plain_http", s.sync_plain_http);
    read_text(doc, "sync_certificates", s.sync_certificates);
    return s;
}

// The interval is the only value converted, to decimal text. The rest go out as held, so a later
// read_settings gets them back as they were.
std::vector<std::pair<std::string, std::string>> sync_setting_values(const Settings& s)
{
    return {{"sync_url", s.sync_url},
            {"sync_user", s.sync_user},
            {"sync_tasks", s.sync_tasks},
            {"sync_notes", s.sync_notes},
            {"sync_anniversaries", s.sync_anniversaries},
            {"sync_interval", std::to_string(s.sync_interval)},
            {"sync_plain_http", s.sync_plain_http},
            {"sync_certificates", s.sync_certificates}};
}

// Rewrites from the file's current bytes, so keys and sections this code does not know survive. A
// missing file starts as an empty document. The window position comes from the arguments, never
// from s.pos_top or s.pos_left, and note the keys take top before left while the parameters take
// left before top.
void write_settings(const std::string& path, const Settings& s, int window_left, int window_top)
{
    IniDocument doc(file_bytes(path).value_or(std::string()));
    doc.set_value(section, "pos_top", std::to_string(window_top));
    doc.set_value(section, "pos_left", std::to_string(window_left));
    doc.set_value(section, "form_blend", std::to_string(s.form_blend));
    doc.set_value(section, "desktoplink", s.desktoplink);
    doc.set_value(section, "autorun", s.autorun);
    doc.set_value(section, "note_fontname", s.note_fontname);
    doc.set_value(section, "note_fontcolor", s.note_fontcolor);
    doc.set_value(section, "note_fontsize", std::to_string(s.note_fontsize));
    doc.set_value(section, "taskhint_use", s.taskhint_use);
    doc.set_value(section, "taskhint_time", std::to_string(s.taskhint_time));
    doc.set_value(section, "backup_keep", std::to_string(s.backup_keep));
    doc.set_value(section, "holiday_marks", s.holiday_marks);
    doc.set_value(section, "desktop_notify", s.desktop_notify);
    doc.set_value(section, "holiday_update", s.holiday_update);
    doc.set_value(section, "holiday_url", s.holiday_url);
    doc.set_value(section, "holiday_checked", s.holiday_checked);
    doc.set_value(section, "holiday_notice", s.holiday_notice);
    doc.set_value(section, "holiday_notice_shown", s.holiday_notice_shown);
    doc.set_value(section, "week_start", std::to_string(s.week_start));
    // The file of a user who never synced stays without the sync's keys.
    if (!s.sync_url.empty() || doc.value(section, "sync_url"))
        for (const auto& [key, value] : sync_setting_values(s))
            doc.set_value(section, key, value);
    // All set_value calls happen in memory first, so an exception before this line leaves the file
    // as it was.
    replace_file(path, doc.file_bytes());
}

// Any key may be named, not only the sync ones. A later write_settings sets every key it knows
// from the Settings it is given. A value written here therefore outlasts shutdown only if the
// Settings in memory carries the same value.
void write_setting_values(const std::string& path, const std::vector<std::pair<std::string, std::string>>& values)
{
    IniDocument doc(file_bytes(path).value_or(std::string()));
    for (const auto& [key, value] : values)
        doc.set_value(section, key, value);
    replace_file(path, doc.file_bytes());
}

void initapp_fromlocalset() { app_settings = read_settings(settings_file_path()); }

// app_settings' own pos_top and pos_left are ignored here; only the position passed in is stored.
void save_local_vki(int window_left, int window_top)
{
    write_settings(settings_file_path(), app_settings, window_left, window_top);
}
