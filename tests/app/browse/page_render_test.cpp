#include "app/browse/page_render.h"

#include <gtest/gtest.h>

#include "tests/app/store/list_samples.h"
#include "tests/app/store/temp_folder.h"

namespace wendrel::app {
namespace {

constexpr char kMeta[] =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'; object-src 'none'; frame-src 'none'\">";

constexpr char kSheet[] = R"(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="xml"/>
<xsl:template match="/">
<html><head><title>News</title></head><body>
<xsl:for-each select="rss/channel/item"><p><strong/><a href="{link}"><xsl:value-of select="title"/></a></p></xsl:for-each>
</body></html>
</xsl:template>
</xsl:stylesheet>)";

std::string Page(const std::string& href) {
  return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"" + href +
         "\"?>\n<rss version=\"2.0\"><channel><title>T</title><item><title>A &amp; \xE9</title>"
         "<link>http://example.com/a</link></item></channel></rss>";
}

TEST(RenderLocalPage, TransformsThroughTheSheetBesideThePageAsHtmlUnderThePolicy) {
  testing::TempFolder folder;
  folder.Write("headlines.xsl", kSheet);
  folder.Write("feed.xml", Page("headlines.xsl"));
  const LocalPage page = RenderLocalPage(folder / "feed.xml");
  EXPECT_EQ(page.mimeType, "text/html");
  EXPECT_EQ(page.body.rfind(kMeta, 0), 0u) << page.body;
  EXPECT_NE(page.body.find("<a href=\"http://example.com/a\">A &amp; &#233;</a>"), std::string::npos) << page.body;
  // Written as HTML even though the sheet asks for XML: an empty element must not stay open.
  EXPECT_EQ(page.body.find("<strong/>"), std::string::npos) << page.body;
}

// Pages that cannot be rendered say why in a page of their own, still under the policy.
TEST(RenderLocalPage, ErrorsBecomeAnExplainingPage) {
  const struct {
    const char* name;
    const char* href;
    const char* expected;
  } cases[] = {
      {"remote sheet", "http://127.0.0.1:1/evil.xsl", "is not a file beside the page"},
      {"sheet in another folder", "../headlines.xsl", "is not a file beside the page"},
      {"missing sheet", "absent.xsl", "absent.xsl"},
  };
  testing::TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write("feed.xml", Page(c.href));
    const LocalPage page = RenderLocalPage(folder / "feed.xml");
    EXPECT_EQ(page.mimeType, "text/html");
    EXPECT_EQ(page.body.rfind(kMeta, 0), 0u);
    EXPECT_NE(page.body.find(c.expected), std::string::npos) << page.body;
  }
  const LocalPage missing = RenderLocalPage(folder / "gone.xml");
  EXPECT_EQ(missing.mimeType, "text/html");
  EXPECT_NE(missing.body.find("gone.xml"), std::string::npos) << missing.body;
}

TEST(RenderLocalPage, OtherFilesPassAsTheyAre) {
  testing::TempFolder folder;
  folder.Write("plain.xml", "<rss><channel/></rss>");
  folder.Write("broken.xml", "<rss><channel>");
  folder.Write("WendrelIcon.GIF", "GIF89a");
  EXPECT_EQ(RenderLocalPage(folder / "plain.xml").mimeType, "text/xml");
  EXPECT_EQ(RenderLocalPage(folder / "plain.xml").body, "<rss><channel/></rss>");
  EXPECT_EQ(RenderLocalPage(folder / "broken.xml").body, "<rss><channel>");
  EXPECT_EQ(RenderLocalPage(folder / "WendrelIcon.GIF").mimeType, "image/gif");
  EXPECT_EQ(RenderLocalPage(folder / "WendrelIcon.GIF").body, "GIF89a");
}

// The shipped list sheet turns every feed and category into a "||title||" link, at any depth.
TEST(RenderLocalPage, TheShippedListSheetLinksEveryNodeByItsTitle) {
  testing::TempFolder folder;
  folder.Write("wendrel.xsl",
               ReadFileBytes(std::filesystem::path(WENDREL_TEST_SOURCE_DIR) / "../../app/pages/wendrel.xsl"));
  folder.Write("wendrel.xml", testing::kFeedList);
  const LocalPage page = RenderLocalPage(folder / "wendrel.xml");
  ASSERT_EQ(page.mimeType, "text/html");
  for (const char* link :
       {"href=\"||Wendrel||\"", "href=\"||News||\"", "href=\"||Daily||\"", "href=\"||Cup||\"", "href=\"||Tech||\""})
    EXPECT_NE(page.body.find(link), std::string::npos) << link << "\n" << page.body;
  EXPECT_NE(page.body.find("(3)"), std::string::npos);
}

TEST(WithSecurityPolicy, GoesAfterADocumentTypeElseFirst) {
  EXPECT_EQ(WithSecurityPolicy("<html></html>"), std::string(kMeta) + "<html></html>");
  EXPECT_EQ(WithSecurityPolicy("\n<!DOCTYPE html>\n<html/>"), std::string("\n<!DOCTYPE html>") + kMeta + "\n<html/>");
}

}  // namespace
}  // namespace wendrel::app
