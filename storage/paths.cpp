// The program's folders: the layout of the copy that runs, chosen once.
#include "storage/paths.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/platform.h"

#ifndef VELKIN_INSTALL_BINDIR
// Install folders relative to the prefix; a build may define its own, and install_dirs adds the
// trailing slash.
#define VELKIN_INSTALL_BINDIR "bin"
#endif
#ifndef VELKIN_INSTALL_HELPERDIR
#define VELKIN_INSTALL_HELPERDIR "libexec/velkin"
#endif
#ifndef VELKIN_INSTALL_DOCDIR
#define VELKIN_INSTALL_DOCDIR "share/doc/velkin"
#endif

namespace fs = std::filesystem;

namespace {

// The file that must be in bin when the program runs from the helpers folder.
constexpr const char* main_program_file = "velkin";
// The folder made under the XDG data and config homes.
constexpr const char* own_folder_name = "velkin";

// Set by initvar or set_program_folder, or on first use by places().
std::optional<paths::Places> chosen;

std::string with_trailing_separator(std::string folder, char sep)
{
    if (folder.empty() || folder.back() != sep)
        folder.push_back(sep);
    return folder;
}

std::string in_separators(std::string path, char sep)
{
    for (char& c : path)
        if (c == '/')
            c = sep;
    return path;
}

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Built from a u8string, so the bytes are read as UTF-8 whatever the platform's native encoding.
fs::path fs_path(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

bool is_file(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(fs_path(path), ec);
}

// With no separator in the path, the result is just the separator.
std::string executable_folder()
{
    std::string exe = platform::executable_path();
    std::size_t cut = exe.find_last_of(platform::path_separator());
    return with_trailing_separator(cut == std::string::npos ? std::string() : exe.substr(0, cut),
                                   platform::path_separator());
}

// The installed layout counts only when its other half is there too: a
// program that merely lies in some folder called bin stays portable.
std::optional<std::string> complete_install_prefix(const std::string& folder)
{
    const char sep = platform::path_separator();
    const auto& dirs = paths::install_dirs();
    // Example: folder "/usr/bin/" ends with "/bin/" and gives prefix "/usr/". bin is then
    // "/usr/bin/", and the helpers folder must hold the file named by vk_reg_file_name. When the
    // program runs from the helpers folder, "/usr/bin/velkin" must exist instead.
    const auto prefix = paths::prefix_of(folder, dirs, sep);
    if (!prefix)
        return std::nullopt;
    const std::string bin = *prefix + in_separators(dirs.bin, sep);
    const std::string helpers = *prefix + in_separators(dirs.helpers, sep);
    const std::string other = folder == bin ? helpers + platform::vk_reg_file_name() : bin + main_program_file;
    return is_file(other) ? prefix : std::nullopt;
}

paths::Places places_of_executable()
{
    const std::string folder = executable_folder();
    paths::Facts facts;
    facts.installed_prefix = complete_install_prefix(folder);
    facts.folder_writable = platform::is_writable_folder(folder);
    facts.home = platform::home_folder();
    facts.xdg_data_home = std::getenv("XDG_DATA_HOME");
    facts.xdg_config_home = std::getenv("XDG_CONFIG_HOME");
    return paths::places_for(folder, facts, paths::install_dirs(), platform::path_separator());
}

const paths::Places& places()
{
    // Tools that never run initvar still get the executable's layout.
    if (!chosen)
        chosen = places_of_executable();
    return *chosen;
}

// The user's own folder, private as the XDG convention asks.
void make_private_folder(const std::string& folder)
{
    std::error_code ec;
    const fs::path path = fs_path(folder);
    if (fs::is_directory(path, ec))
        return;
    fs::create_directories(path, ec);
    if (!ec)
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec)
        throw std::runtime_error("无法创建文件夹 " + folder + "：" + ec.message());
}

}  // namespace

namespace paths {

const InstallDirs& install_dirs()
{
    static const InstallDirs dirs{VELKIN_INSTALL_BINDIR "/", VELKIN_INSTALL_HELPERDIR "/", VELKIN_INSTALL_DOCDIR "/"};
    return dirs;
}

std::optional<std::string> prefix_of(const std::string& folder, const InstallDirs& dirs, char separator)
{
    // bin is tried before helpers. The prefix returned keeps its trailing separator, as the substr
    // length includes it.
    for (const std::string& dir : {dirs.bin, dirs.helpers}) {
        const std::string end = std::string(1, separator) + in_separators(dir, separator);
        if (ends_with(folder, end))
            return folder.substr(0, folder.size() - end.size() + 1);
    }
    return std::nullopt;
}

std::string xdg_base(const char* value, const std::string& home, const std::string& fallback, char separator)
{
    const std::string given = value ? value : "";
    // On '/' platforms an absolute value starts with '/'; elsewhere the library decides. Relative
    // or unset values fall back to home, as the XDG convention asks.
    const bool absolute = separator == '/' ? given.rfind('/', 0) == 0 : fs_path(given).is_absolute();
    if (absolute)
        return with_trailing_separator(given, separator);
    // With no usable value and no home the result is "", which initvar reports.
    if (home.empty())
        return {};
    // Example: home "/home/u" and fallback ".local/share" give "/home/u/.local/share/".
    return with_trailing_separator(home, separator) + in_separators(fallback, separator) + separator;
}

Places places_for(const std::string& folder, const Facts& facts, const InstallDirs& dirs, char separator)
{
    Places p;
    p.program = with_trailing_separator(folder, separator);
    p.installed = facts.installed_prefix.has_value();
    if (p.installed) {
        p.main_program = *facts.installed_prefix + in_separators(dirs.bin, separator);
        p.helpers = *facts.installed_prefix + in_separators(dirs.helpers, separator);
        p.docs = *facts.installed_prefix + in_separators(dirs.docs, separator);
    } else {
        p.main_program = p.helpers = p.docs = p.program;
    }
    // A portable copy in a writable folder keeps its data and settings beside the program. An
    // installed copy or an unwritable folder uses the XDG homes.
    if (!p.installed && facts.folder_writable) {
        p.data = p.settings = p.program;
        return p;
    }
    const std::string data_home = xdg_base(facts.xdg_data_home, facts.home, ".local/share", separator);
    const std::string config_home = xdg_base(facts.xdg_config_home, facts.home, ".config", separator);
    if (!data_home.empty())
        p.data = data_home + own_folder_name + separator;
    if (!config_home.empty())
        p.settings = config_home + own_folder_name + separator;
    return p;
}

}  // namespace paths

const std::string& program_folder() { return places().program; }

void set_program_folder(const std::string& folder)
{
    paths::Facts portable;
    // Replaces any layout chosen before, including one places() picked on its own.
    chosen = paths::places_for(folder, portable, paths::install_dirs(), platform::path_separator());
}

bool is_installed_copy() { return places().installed; }
const std::string& data_folder() { return places().data; }
const std::string& settings_folder() { return places().settings; }
const std::string& main_program_folder() { return places().main_program; }
const std::string& helper_folder() { return places().helpers; }
const std::string& doc_folder() { return places().docs; }

void initvar()
{
    chosen = places_of_executable();
    // Portable layout: the data folder is the program folder, which already exists.
    if (chosen->data == chosen->program)
        return;
    // Empty means neither an absolute XDG variable nor a home folder was found.
    if (chosen->data.empty() || chosen->settings.empty())
        throw std::runtime_error("找不到用户的主文件夹（HOME），无法确定数据文件和设置文件的位置。");
    // Made at start-up, so later writes into the data and settings folders find them already
    // there.
    make_private_folder(chosen->data);
    make_private_folder(chosen->settings);
}
