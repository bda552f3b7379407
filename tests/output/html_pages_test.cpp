// Pages of an XSL-FO document with four regions in each output mode, compared with their golden files and
// parsed by html5lib as a browser would. WENDREL_UPDATE_GOLDEN=1 rewrites the golden files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "output/filter_html.h"
#include "output/register.h"
#include "platform/file_replace.h"
#include "tests/support/temp_folder.h"
#include "xml/utf8_text.h"

namespace wendrel::output {
namespace {

namespace fs = std::filesystem;

// Fixture and golden files live under the data folder of the test source directory, a path fixed
// at build time.
const fs::path kData = fs::path(WENDREL_TEST_SOURCE_DIR) / "data";

// One rendering: whether the fixture sets precedence, the output mode, the mode's name for the
// golden file, and the marker words in reading order.
struct PageCase {
  bool precedence;
  TXpHTMLOutputMode mode;
  const char* modeName;
  const char* words;  // the marker words in the order a reader meets them
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.modeName << (c.precedence ? "Precedence" : ""); }

constexpr char kBodyWords[] = "BODY1 LINK AFTERLINK ITEM1 ITEM2 AFTERLIST";

class FourRegionPages : public ::testing::TestWithParam<PageCase> {};

TEST_P(FourRegionPages, MatchTheirGoldenFilesAndParseAsWritten) {
  const PageCase& c = GetParam();
  XpRegisterOutput();
  std::string fo = platform::ReadFileBytes(kData / "four_regions.fo");
  // The fixture holds two "PRECEDENCE" placeholders, each replaced in turn by the first find; 10
  // is the placeholder's length.
  fo.replace(fo.find("PRECEDENCE"), 10, c.precedence ? "true" : "false");
  fo.replace(fo.find("PRECEDENCE"), 10, c.precedence ? "true" : "false");
  const testsupport::TempFolder folder;
  const fs::path source = folder / "four_regions.fo";
  platform::ReplaceFile(source, fo);

  TXpFilterHTML filter;
  filter.CSS = true;
  filter.OutputMode = c.mode;
  ASSERT_TRUE(filter.RenderFile(xml::XpFromUtf8(source.string())));
  const fs::path page = folder / "page.html";
  ASSERT_TRUE(filter.SaveToFile(xml::XpFromUtf8(page.string())));
  const std::string written = platform::ReadFileBytes(page);

  const std::string name = std::string("four_regions_") + c.modeName + (c.precedence ? "_precedence" : "") + ".html";
  const fs::path golden = kData / "golden" / name;
  // Only the presence of WENDREL_UPDATE_GOLDEN is checked, so any value overwrites the golden file
  // with this output before the comparison, which then passes.
  if (std::getenv("WENDREL_UPDATE_GOLDEN")) platform::ReplaceFile(golden, written);
  EXPECT_EQ(written, platform::ReadFileBytes(golden)) << name;

  // The script gets the page and the marker words as separate arguments; exit status 0 means it
  // accepted the page.
  const std::string command = "/usr/bin/python3 " + (fs::path(WENDREL_TEST_SOURCE_DIR) / "html5_check.py").string() +
                              " " + page.string() + " " + c.words;
  EXPECT_EQ(std::system(command.c_str()), 0) << name;
}

// Fragment pages hold only the body words, body pages add the title, and full pages add all four
// regions; with precedence the before region comes ahead of start, and end follows the body.
INSTANTIATE_TEST_SUITE_P(
    Modes, FourRegionPages,
    ::testing::Values(PageCase{false, xphomFragment, "fragment", kBodyWords},
                      PageCase{true, xphomFragment, "fragment", kBodyWords},
                      PageCase{false, xphomBodyOnly, "body", "TITLE1 BODY1 LINK AFTERLINK ITEM1 ITEM2 AFTERLIST"},
                      PageCase{true, xphomBodyOnly, "body", "TITLE1 BODY1 LINK AFTERLINK ITEM1 ITEM2 AFTERLIST"},
                      PageCase{false, xphomFull, "full",
                               "TITLE1 START1 BEFORE1 END1 BODY1 LINK AFTERLINK ITEM1 ITEM2 AFTERLIST AFTER1"},
                      PageCase{true, xphomFull, "full",
                               "TITLE1 BEFORE1 START1 BODY1 LINK AFTERLINK ITEM1 ITEM2 AFTERLIST END1 AFTER1"}),
    [](const ::testing::TestParamInfo<PageCase>& paramInfo) {
      // Test names are the mode name plus "Precedence" when set, for example fullPrecedence.
      return std::string(paramInfo.param.modeName) + (paramInfo.param.precedence ? "Precedence" : "");
    });

}  // namespace
}  // namespace wendrel::output
