#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace wendrel::app {

inline constexpr std::string_view kSettingsFileName = "wendrel.ini";
inline constexpr std::string_view kProgramDataFolder = "wendrel";

// The folder of the running executable.
std::filesystem::path ExecutableFolder();

// True when a file can be made in the folder (the folder exists and takes writes).
bool FolderWritable(const std::filesystem::path& folder);

// The user's home folder: $HOME, or the account's own home folder when HOME is unset or empty.
std::string HomeFolder();

// The program folder, where the settings file, the lists and the news folder live: the executable's
// folder when it takes writes, else $XDG_DATA_HOME/wendrel (~/.local/share/wendrel when XDG_DATA_HOME
// is unset, empty or not absolute), which is created when missing. xdgDataHome and home are the values
// of those variables ("" when unset).
std::filesystem::path ChooseAppFolder(const std::filesystem::path& executableFolder, std::string_view xdgDataHome,
                                      std::string_view home);
// As above with the process's own executable and environment.
std::filesystem::path AppFolder();

// The settings file of a program folder.
std::filesystem::path SettingsFileName(const std::filesystem::path& appFolder);

}  // namespace wendrel::app
