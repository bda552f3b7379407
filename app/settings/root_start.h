#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wendrel::app {

// The web engine that shows the pages will not start as root while its sandbox is on: it ends the
// process with only a line of its own on standard error. The reader says so first, and how to run it.
inline constexpr std::string_view kRootStartMessage =
    "Wendrel cannot start as root: its web engine refuses to run as root while the engine's sandbox is on.\n"
    "Start Wendrel as a normal user. If it must run as root, turn the sandbox off: set the variable "
    "QTWEBENGINE_DISABLE_SANDBOX=1, or start it with --no-sandbox.";

// What the process was started with, as far as the web engine's sandbox is concerned.
struct ProcessStart {
  unsigned effectiveUser = 0;
  bool disableSandboxSet = false;  // QTWEBENGINE_DISABLE_SANDBOX is set
  std::string chromiumFlags;       // QTWEBENGINE_CHROMIUM_FLAGS
  std::vector<std::string> arguments;
};

// True when the web engine would refuse to start: root, and the sandbox not turned off by the
// variable, by --no-sandbox among the arguments or among the engine's flags.
bool WebEngineRefusesRoot(const ProcessStart& start);

// The same for this process.
ProcessStart ThisProcessStart(int argc, char** argv);

}  // namespace wendrel::app
