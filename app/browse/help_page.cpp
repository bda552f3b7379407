/*
 * Builds the help page's local address beside the program. It also picks where Report Bug and the
 * home page lead, falling back to the help page when the project address is not a web address.
 */
#include "app/browse/help_page.h"

#include "app/feed/web_address.h"

namespace wendrel::app {

LocalAddress HelpPage(const std::filesystem::path& programFolder) {
  return LocalAddress(programFolder / kHelpPageName);
}

std::string ProjectPage(std::string_view projectAddress, const std::filesystem::path& programFolder) {
  if (IsWebAddress(projectAddress)) return std::string(projectAddress);
  return HelpPage(programFolder).Text();
}

}  // namespace wendrel::app
