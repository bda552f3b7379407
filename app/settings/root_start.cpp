/*
 * Decides whether the web engine would refuse to start, from the effective user, the sandbox
 * variable, the command-line arguments and the engine's flags variable. ThisProcessStart gathers
 * those inputs from the running process.
 */
#include "app/settings/root_start.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace wendrel::app {

namespace {

constexpr std::string_view kNoSandbox = "--no-sandbox";

}  // namespace

bool WebEngineRefusesRoot(const ProcessStart& start) {
  if (start.effectiveUser != 0 || start.disableSandboxSet) return false;
  if (std::find(start.arguments.begin(), start.arguments.end(), kNoSandbox) != start.arguments.end()) return false;
  // The flags variable is split on whitespace, and a token counts only when it equals --no-sandbox
  // exactly.
  std::istringstream flags(start.chromiumFlags);
  for (std::string flag; flags >> flag;)
    if (flag == kNoSandbox) return false;
  return true;
}

ProcessStart ThisProcessStart(int argc, char** argv) {
  ProcessStart start;
  start.effectiveUser = geteuid();
  start.disableSandboxSet = std::getenv("QTWEBENGINE_DISABLE_SANDBOX") != nullptr;
  if (const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS")) start.chromiumFlags = flags;
  // argv[0], the program itself, is left out.
  start.arguments.assign(argv + 1, argv + argc);
  return start;
}

}  // namespace wendrel::app
