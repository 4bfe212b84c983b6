// The program's paths and process-wide state set at start-up.
//
// Two layouts, chosen once at start-up from where the executable lies:
// - portable: the program folder holds everything (the build folder, a copy
//   on a stick); the data and the settings lie beside the program, unless
//   the user may not write that folder;
// - installed: the program in <prefix>/bin, its helpers in
//   <prefix>/libexec/velkin, its documents in <prefix>/share/doc/velkin; the
//   data in $XDG_DATA_HOME/velkin and the settings in $XDG_CONFIG_HOME/velkin.
// Every folder below ends with the path separator.
#pragma once

#include <optional>
#include <string>

// The executable's folder.
const std::string& program_folder();
// Makes `folder` a portable program folder holding everything (tests run
// each case in a folder of its own).
void set_program_folder(const std::string& folder);

// True when the copy that runs is an installed one.
bool is_installed_copy();
// Where the user's data lives: the data file, the `holidays` folder and the
// backups.
const std::string& data_folder();
// Where the settings file lives.
const std::string& settings_folder();
// Where the main program `velkin` lies.
const std::string& main_program_folder();
// Where the helper programs lie (vk_reg).
const std::string& helper_folder();
// Where the home page and the licences lie.
const std::string& doc_folder();

// Short date and time formats used wherever a conversion names none.
inline constexpr const char* short_date_format = "yyyy-mm-dd";
inline constexpr const char* short_time_format = "hh:mm:ss";

// Start-up: fixes the layout from the executable's folder and, for an
// installed copy, makes the data and settings folders when missing.  Raises
// std::runtime_error when they cannot be found or made.  The task lists
// reset their own flags.
void initvar();

namespace paths {

// The folders of the installed layout, relative to the prefix, as the build
// installs them.
struct InstallDirs {
    std::string bin = "bin/";
    std::string helpers = "libexec/velkin/";
    std::string docs = "share/doc/velkin/";
};
const InstallDirs& install_dirs();

// The prefix that `folder` lies in when it is the bin or the helper folder
// of the installed layout; nothing otherwise.  Looks at the text only.
std::optional<std::string> prefix_of(const std::string& folder, const InstallDirs& dirs, char separator);

// An XDG base folder: `value` when it is an absolute path (the
// XDG Base Directory rules ignore relative ones), else home + `fallback`.
std::string xdg_base(const char* value, const std::string& home, const std::string& fallback, char separator);

// What the choice of the layout rests on.
struct Facts {
    std::optional<std::string> installed_prefix;  // the layout is complete there
    bool folder_writable = true;
    std::string home;  // empty: unknown
    const char* xdg_data_home = nullptr;
    const char* xdg_config_home = nullptr;
};

struct Places {
    bool installed = false;
    std::string program, main_program, helpers, docs, data, settings;
};

// The folders for a program in `folder`.  A copy whose data cannot lie
// beside it with no home folder known has empty data and settings folders.
Places places_for(const std::string& folder, const Facts& facts, const InstallDirs& dirs, char separator);

}  // namespace paths
