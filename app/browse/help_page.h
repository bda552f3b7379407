#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app/store/local_address.h"

namespace wendrel::app {

// The help page shipped beside the program: what each menu does, where the files are, how to run it.
inline constexpr std::string_view kHelpPageName = "help.html";

// Help Topics: the help page beside the program.
LocalAddress HelpPage(const std::filesystem::path& programFolder);

// Report Bug and the home page: the project's address given at build time when it is a web address
// (http or https), else the help page, so that neither command leads nowhere.
std::string ProjectPage(std::string_view projectAddress, const std::filesystem::path& programFolder);

}  // namespace wendrel::app
