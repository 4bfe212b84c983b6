/*
 * Brings the autostart entry and the desktop launcher in line with the user's wishes. set_up
 * checks that the program can run and builds both entry texts. It then calls want_entry or
 * unwant_entry for each place. look_at classifies the existing file, and only files that
 * made_by_vk_reg recognises are rewritten or removed; anything else earns a note. Writes go
 * through a temporary file that is renamed into place. Failures land in the Report; only
 * read_wishes throws.
 */
#include "vk_reg/setup.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "storage/settings.h"
#include "vk_reg/desktopentry.h"

namespace fs = std::filesystem;

namespace vkreg {

namespace {

constexpr fs::perms entry_perms =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
// A launcher on the desktop runs only when it is executable.
constexpr fs::perms launcher_perms =
    entry_perms | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

// An entry file as found: none, one of ours, or something else that stays.
struct Found {
    // An unreadable file is kept apart from a foreign one, so a failed read is reported as an
    // error rather than a note.
    enum { none, ours, foreign, unreadable } state = none;
    std::string text;
    fs::perms perms = fs::perms::none;
};

Found look_at(const std::string& file)
{
    std::error_code ec;
    const fs::file_status link = fs::symlink_status(file, ec);
    // symlink_status counts a dangling link as present, so it ends up foreign and untouched. A
    // status error yields an unknown type, which is treated as no file.
    if (!fs::exists(link))
        return {};
    const fs::file_status target = fs::status(file, ec);
    if (!fs::is_regular_file(target))
        return {Found::foreign, {}, {}};
    std::ifstream in(file, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    // A file that fails to open leaves the stream failed without end-of-file, so it counts as
    // unreadable rather than as an empty foreign file.
    if (!in && !in.eof())
        return {Found::unreadable, {}, {}};
    if (!made_by_vk_reg(text))
        return {Found::foreign, {}, {}};
    // The mode is kept so that a changed mode alone causes a rewrite.
    return {Found::ours, std::move(text), target.permissions()};
}

std::string reason_of(const std::error_code& ec) { return ec.message(); }

void leave_foreign(const std::string& file, Report& report)
{
    report.notes.push_back("已有一个不是 vk_reg 创建的 " + file + "，未作改动。");
}

// Written beside its final name and renamed over it, so an entry is never
// found half-written.
void write_entry(const std::string& folder, const std::string& file, const std::string& text, fs::perms perms,
                 Report& report)
{
    const std::string temp = folder + "/.velkin.desktop.vk_reg-new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        // The stream is closed before its state is checked, so write errors from flushing the
        // buffer are caught too.
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            report.errors.push_back("无法写入 " + file + "。");
            return;
        }
    }
    std::error_code ec;
    // Permissions are set on the temporary file before the rename, so the entry never appears with
    // the wrong mode. A launcher needs its execute bits.
    fs::permissions(temp, perms, fs::perm_options::replace, ec);
    if (!ec)
        fs::rename(temp, file, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        report.errors.push_back("无法写入 " + file + "：" + reason_of(ec));
    }
}

void want_entry(const std::string& folder, const std::string& text, fs::perms perms, Report& report)
{
    const std::string file = folder + "/" + entry_file_name;
    const Found found = look_at(file);
    switch (found.state) {
    case Found::foreign: leave_foreign(file, report); return;
    case Found::unreadable: report.errors.push_back("无法读取 " + file + "。"); return;
    case Found::ours:
        // Equal text and mode mean nothing is written, so a second run with the same wishes
        // changes nothing.
        if (found.text == text && found.perms == perms)
            return;
        break;
    case Found::none: break;
    }
    std::error_code ec;
    // The folder is created only once a write is certain; the autostart folder may not exist yet.
    fs::create_directories(folder, ec);
    if (ec) {
        report.errors.push_back("无法创建文件夹 " + folder + "：" + reason_of(ec));
        return;
    }
    write_entry(folder, file, text, perms, report);
}

void unwant_entry(const std::string& folder, Report& report)
{
    const std::string file = folder + "/" + entry_file_name;
    const Found found = look_at(file);
    switch (found.state) {
    case Found::none: return;
    case Found::foreign: leave_foreign(file, report); return;
    case Found::unreadable: report.errors.push_back("无法读取 " + file + "。"); return;
    case Found::ours: break;
    }
    std::error_code ec;
    fs::remove(file, ec);
    if (ec)
        report.errors.push_back("无法删除 " + file + "：" + reason_of(ec));
}

bool is_executable_file(const std::string& path)
{
    std::error_code ec;
    // access checks the execute right for the user running this, and the regular-file test rules
    // out directories.
    return fs::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

Wishes read_wishes(const std::string& settings_path)
{
    // A file that is there but cannot be read must not pass for the
    // defaults, which would make what the user may have turned off.
    std::error_code ec;
    // An error from exists counts as no file, and reading falls through to read_settings.
    if (fs::exists(settings_path, ec) && !std::ifstream(settings_path, std::ios::binary))
        throw std::runtime_error("无法读取设置文件 " + settings_path + "。");
    const Settings settings = read_settings(settings_path);
    return {settings.autorun == "1", settings.desktoplink == "1"};
}

Report set_up(const Wishes& wishes, const Places& places, const std::string& program_folder,
              const std::string& theme_icon)
{
    Report report;
    const std::string program = program_folder + program_file_name;
    // For program_folder "/opt/v/" this gives program "/opt/v/velkin" and icon
    // "/opt/v/velkin.png". Without that file the icon is cleared, and entries are built without
    // one. A theme icon is never checked.
    std::string icon = theme_icon.empty() ? program_folder + icon_file_name : theme_icon;
    std::error_code ec;
    if (theme_icon.empty() && !fs::is_regular_file(icon, ec))
        icon.clear();

    // Both texts, or none when the entries could not start the program.
    std::optional<std::string> autostart, launcher;
    // Texts are built only when some entry is wanted, since removal needs none.
    if (wishes.autorun || wishes.desktoplink) {
        if (!is_executable_file(program)) {
            report.errors.push_back("找不到可以运行的程序 " + program + "，开机启动项和桌面快捷方式未能创建。");
        } else {
            try {
                autostart = entry_text(EntryKind::autostart, program, icon);
                launcher = entry_text(EntryKind::launcher, program, icon);
            } catch (const std::invalid_argument&) {
                report.errors.push_back("程序的路径 " + program + " 含有控制字符，开机启动项和桌面快捷方式未能创建。");
            }
        }
    }

    // Turning autorun off removes our entry even when the program is missing. When autorun is on
    // but no text could be built, an existing entry is left as it is.
    if (!wishes.autorun)
        unwant_entry(places.autostart_folder, report);
    else if (autostart)
        want_entry(places.autostart_folder, *autostart, entry_perms, report);

    // Without a desktop folder nothing is removed, and a note appears only when a launcher was
    // wished for.
    if (!places.desktop_folder) {
        if (wishes.desktoplink)
            report.notes.push_back("桌面文件夹已关闭（XDG_DESKTOP_DIR 是主文件夹），未创建桌面快捷方式。");
    } else if (!fs::is_directory(*places.desktop_folder, ec)) {
        if (wishes.desktoplink)
            report.notes.push_back("没有桌面文件夹 " + *places.desktop_folder + "，未创建桌面快捷方式。");
    } else if (!wishes.desktoplink) {
        unwant_entry(*places.desktop_folder, report);
    } else if (launcher) {
        want_entry(*places.desktop_folder, *launcher, launcher_perms, report);
    }
    return report;
}

}  // namespace vkreg
