#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace wendrel::app {

// What start-up reads from the settings file before the window shows.
struct StartUpSettings {
  bool maximized = false;
  std::filesystem::path sourceFile;
  std::filesystem::path topicFile;
  std::string sourceDisplayName;  // the feed list's file name without ".xml"
  bool minimizeClose = false;
  int responseTimeMs = 30000;
  std::filesystem::path newsFolder;
  bool noPop = true;
};

// Start-up's pass over the settings file of the program folder: writes [Application] Handle (when a
// handle is given), each missing or empty search-engine template and the selected engine when empty,
// then creates the news folder. A start with nothing new to write leaves the file untouched.
StartUpSettings ReadStartUpSettings(const std::filesystem::path& appFolder,
                                    std::optional<std::int64_t> applicationHandle);

// The main window's remembered geometry.
struct FormGeometry {
  int width = 800;
  int height = 600;
  int top = 0;  // 0: centred on the screen
  int left = 0;
  int navWidth = 185;
  int feedHeight = 320;
  int topicHeight = 320;
  bool maximized = false;
};

FormGeometry ReadFormGeometry(const std::filesystem::path& appFolder);

enum class WindowState { Normal, Maximized, Minimized };

// The layout saved at exit: the geometry and Max=0 for a normal window, Max=1 alone for a maximised
// one, neither for a minimised one; the panel sizes always.
void WriteFormGeometry(const std::filesystem::path& appFolder, WindowState state, const FormGeometry& geometry);

}  // namespace wendrel::app
