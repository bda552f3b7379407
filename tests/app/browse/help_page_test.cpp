/*
 * Checks that ProjectPage returns an http or https address unchanged, and otherwise falls back to
 * the file address of the help page in the program folder.
 */
#include "app/browse/help_page.h"

#include <gtest/gtest.h>

namespace wendrel::app {
namespace {

TEST(ProjectPage, IsTheProjectsWebAddressOrElseTheHelpPage) {
  const std::filesystem::path program = "/opt/wendrel";
  const std::string help = "file:///opt/wendrel/help.html";
  // HelpPage built from the program folder yields the file URL of help.html inside it. Every
  // refused address below must come back as exactly this text.
  EXPECT_EQ(HelpPage(program).Text(), help);
  struct Case {
    const char* address;
    std::string expected;
  } cases[] = {
      {"", help},
      {"https://example.org/wendrel", "https://example.org/wendrel"},
      {"http://example.org/", "http://example.org/"},
      {"example.org/wendrel", help},
      {"javascript:alert(1)", help},
      {"file:///etc/passwd", help},
  };
  // The address is streamed into the failure message so that a failing row names its input.
  for (const Case& c : cases) EXPECT_EQ(ProjectPage(c.address, program), c.expected) << c.address;
}

}  // namespace
}  // namespace wendrel::app
