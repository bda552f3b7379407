#include "app/settings/app_folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace wendrel::app {

std::filesystem::path ExecutableFolder() {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::filesystem::current_path();
  return executable.parent_path();
}

bool FolderWritable(const std::filesystem::path& folder) {
  // A probe file answers for what access() cannot: read-only mounts and the privileges of root.
  std::string probe = (folder / ".wendrel-write-probe-").string() + std::to_string(::getpid());
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

std::filesystem::path ChooseAppFolder(const std::filesystem::path& executableFolder, std::string_view xdgDataHome,
                                      std::string_view home) {
  if (FolderWritable(executableFolder)) return executableFolder;
  std::filesystem::path dataHome(xdgDataHome);
  if (dataHome.empty() || !dataHome.is_absolute()) dataHome = std::filesystem::path(home) / ".local" / "share";
  std::filesystem::path folder = dataHome / kProgramDataFolder;
  std::filesystem::create_directories(folder);
  return folder;
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  // Without HOME the account's own home folder, so that data never lands in whatever folder the program
  // was started from.
  if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_dir) return account->pw_dir;
  return {};
}

std::filesystem::path AppFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  return ChooseAppFolder(ExecutableFolder(), dataHome ? dataHome : "", HomeFolder());
}

std::filesystem::path SettingsFileName(const std::filesystem::path& appFolder) { return appFolder / kSettingsFileName; }

}  // namespace wendrel::app
