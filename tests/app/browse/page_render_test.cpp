/*
 * Checks RenderLocalPage, which turns a file in the served folders into a LocalPage of mime type
 * and body. A page naming an XSL sheet beside it is transformed and written as HTML, with the
 * Content-Security-Policy meta first. Rendering failures become an explaining HTML page, and
 * sheets may read only files of the served folders. HTML and XHTML files receive the policy while
 * other files pass unchanged. The shipped list sheet and the built-in headline sheet are checked
 * for their links and text isolation, and WithSecurityPolicy for where the meta goes.
 */
#include "app/browse/page_render.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/feed/style_sheets.h"
#include "app/store/file_replace.h"
#include "tests/app/store/list_samples.h"
#include "tests/support/temp_folder.h"

namespace wendrel::app {
namespace {

// The exact policy tag that every rendered HTML body is expected to begin with, or to carry right
// after a document type.
constexpr char kMeta[] =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'; object-src 'none'; frame-src 'none'\">";

// A minimal sheet that asks for XML output and emits an empty strong element, so the test can show
// that the output is still written as HTML.
constexpr char kSheet[] = R"(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="xml"/>
<xsl:template match="/">
<html><head><title>News</title></head><body>
<xsl:for-each select="rss/channel/item"><p><strong/><a href="{link}"><xsl:value-of select="title"/></a></p></xsl:for-each>
</body></html>
</xsl:template>
</xsl:stylesheet>)";

// Builds a Latin-1 feed that names href as its stylesheet. Its item title holds an escaped
// ampersand and the byte E9, which is é in ISO-8859-1.
std::string Page(const std::string& href) {
  return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"" + href +
         "\"?>\n<rss version=\"2.0\"><channel><title>T</title><item><title>A &amp; \xE9</title>"
         "<link>http://example.com/a</link></item></channel></rss>";
}

TEST(RenderLocalPage, TransformsThroughTheSheetBesideThePageAsHtmlUnderThePolicy) {
  testsupport::TempFolder folder;
  folder.Write("headlines.xsl", kSheet);
  folder.Write("feed.xml", Page("headlines.xsl"));
  // The second argument lists the folders being served. Here it is only the page's own folder.
  const LocalPage page = RenderLocalPage(folder / "feed.xml", {folder.path()});
  EXPECT_EQ(page.mimeType, "text/html");
  // rfind with position 0 can match only at the start, so this is a starts-with test.
  EXPECT_EQ(page.body.rfind(kMeta, 0), 0u) << page.body;
  // The & stays escaped, and the Latin-1 é comes out as the character reference &#233;.
  EXPECT_NE(page.body.find("<a href=\"http://example.com/a\">A &amp; &#233;</a>"), std::string::npos) << page.body;
  // Written as HTML even though the sheet asks for XML: an empty element must not stay open.
  EXPECT_EQ(page.body.find("<strong/>"), std::string::npos) << page.body;
}

// Pages that cannot be rendered say why in a page of their own, still under the policy.
TEST(RenderLocalPage, ErrorsBecomeAnExplainingPage) {
  // The sheet must be a file beside the page. A network address and a path climbing into another
  // folder get the same message, while a missing sheet is named in the page.
  const struct {
    const char* name;
    const char* href;
    const char* expected;
  } cases[] = {
      {"remote sheet", "http://127.0.0.1:1/evil.xsl", "is not a file beside the page"},
      {"sheet in another folder", "../headlines.xsl", "is not a file beside the page"},
      {"missing sheet", "absent.xsl", "absent.xsl"},
  };
  testsupport::TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write("feed.xml", Page(c.href));
    const LocalPage page = RenderLocalPage(folder / "feed.xml", {folder.path()});
    EXPECT_EQ(page.mimeType, "text/html");
    EXPECT_EQ(page.body.rfind(kMeta, 0), 0u);
    EXPECT_NE(page.body.find(c.expected), std::string::npos) << page.body;
  }
  // A page that does not exist still yields an HTML page, and that page names the file.
  const LocalPage missing = RenderLocalPage(folder / "gone.xml", {folder.path()});
  EXPECT_EQ(missing.mimeType, "text/html");
  EXPECT_NE(missing.body.find("gone.xml"), std::string::npos) << missing.body;
}

// A sheet reads only what the page's folders serve: no file elsewhere, through a link or not, and nothing
// from the network.
TEST(RenderLocalPage, SheetsReadOnlyFilesOfTheServedFolders) {
  testsupport::TempFolder folder;
  // The path is built by appending to the temporary folder's name, so elsewhere is a sibling
  // outside the served folder.
  const std::filesystem::path elsewhere = folder.path().string() + "-elsewhere";
  std::filesystem::create_directories(elsewhere);
  ReplaceFile(elsewhere / "secret.xml", "<secret>hidden words</secret>");
  ReplaceFile(elsewhere / "other.xsl", kSheet);
  // Links that sit inside the served folder but lead to the files outside it.
  std::filesystem::create_symlink(elsewhere / "secret.xml", folder / "linked.xml");
  std::filesystem::create_symlink(elsewhere / "other.xsl", folder / "linked.xsl");
  folder.Write("mine.xml", "<mine>own words</mine>");
  // Builds a sheet whose output is the text of document(href), so the body shows whatever the
  // sheet managed to read.
  auto sheetReading = [](const std::string& href) {
    return "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
           "<xsl:template match=\"/\"><html><body><xsl:value-of select=\"document('" +
           href + "')\"/></body></html></xsl:template></xsl:stylesheet>";
  };
  // Only the first case reads something. Each other route out, whether an absolute path, a link, a
  // network address or an xsl:import, must end in the "may not read" page.
  const struct {
    const char* name;
    std::string sheet;
    const char* page;  // the sheet the page names
    const char* expected;
  } cases[] = {
      {"a file of the folder", sheetReading("mine.xml"), "reader.xsl", "own words"},
      {"a file elsewhere", sheetReading((elsewhere / "secret.xml").string()), "reader.xsl", "may not read"},
      {"a link to a file elsewhere", sheetReading("linked.xml"), "reader.xsl", "may not read"},
      {"a network address", sheetReading("http://127.0.0.1:1/feed.xml"), "reader.xsl", "may not read"},
      {"an import from elsewhere",
       "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:import href=\"" +
           (elsewhere / "other.xsl").string() + "\"/></xsl:stylesheet>",
       "reader.xsl", "may not read"},
      {"a sheet linked from elsewhere", "", "linked.xsl", "is not a file beside the page"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty sheet leaves reader.xsl as it was. The last case names linked.xsl instead, which
    // must be refused as not being beside the page.
    if (!c.sheet.empty()) folder.Write("reader.xsl", c.sheet);
    folder.Write("feed.xml", Page(c.page));
    const LocalPage page = RenderLocalPage(folder / "feed.xml", {folder.path()});
    EXPECT_EQ(page.body.rfind(kMeta, 0), 0u);
    EXPECT_NE(page.body.find(c.expected), std::string::npos) << page.body;
    // Whatever route a case takes, the secret's text must never reach the body.
    EXPECT_EQ(page.body.find("hidden words"), std::string::npos) << page.body;
  }
  // elsewhere is a sibling of the temporary folder rather than part of it, so the test removes it
  // itself.
  std::filesystem::remove_all(elsewhere);
}

// Every page the browser could run anything of carries the policy: HTML files before their content, XHTML
// pages in their head; other XML that holds XHTML shows as text.
TEST(RenderLocalPage, EveryPageThatCouldRunScriptCarriesThePolicy) {
  // The tag is written without its opening bracket or prefix, so it matches both <meta and
  // <h:meta.
  constexpr char kXhtmlMeta[] =
      "meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'; object-src 'none'; "
      "frame-src 'none'\"";
  // The cases cover these outcomes: HTML found by extension in any letter case; XHTML in XML
  // served as text/xml with the policy in its head, which is created with the page's own prefix if
  // missing; and XHTML elements nested in other XML, or XHTML that fails to parse because of the
  // undefined &nbsp;, served as text/plain.
  const struct {
    const char* file;
    const char* bytes;
    const char* type;
    const char* startsWith;  // the body's start, or where the policy stands in it
  } cases[] = {
      {"page.html", "<html><script>x()</script></html>", "text/html", kMeta},
      {"page.HTM", "<!DOCTYPE html><p>x", "text/html", "<!DOCTYPE html><meta"},
      {"page.xml",
       "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>"
       "\xE9</title></head><body><script>x()</script></body></html>",
       "text/xml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><meta"},
      {"headless.xml", "<h:html xmlns:h=\"http://www.w3.org/1999/xhtml\"><h:body/></h:html>", "text/xml",
       "<h:html xmlns:h=\"http://www.w3.org/1999/xhtml\"><h:head><h:meta"},
      {"inside.xml", "<rss><x:script xmlns:x=\"http://www.w3.org/1999/xhtml\">x()</x:script></rss>", "text/plain",
       "<rss>"},
      {"broken.xml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>&nbsp;<script>x()</script>", "text/plain",
       "<html"},
  };
  testsupport::TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    folder.Write(c.file, c.bytes);
    const LocalPage page = RenderLocalPage(folder / c.file, {folder.path()});
    EXPECT_EQ(page.mimeType, c.type);
    // For HTML this checks the body's start. For XML pages it checks that the body opens with the
    // root element.
    EXPECT_EQ(page.body.rfind(c.startsWith, 0), 0u) << page.body;
    if (page.mimeType == "text/xml") {
      EXPECT_NE(page.body.find(kXhtmlMeta), std::string::npos) << page.body;
      // The XML declaration, which named iso-8859-1 in the first XHTML case, must be gone from the
      // served body.
      EXPECT_EQ(page.body.find("<?xml"), std::string::npos) << page.body;
    }
  }
}

// XML that holds no XHTML is served as text/xml byte for byte, even when it is broken. The GIF is
// recognised by its upper-case extension and passes unchanged.
TEST(RenderLocalPage, OtherFilesPassAsTheyAre) {
  testsupport::TempFolder folder;
  folder.Write("plain.xml", "<rss><channel/></rss>");
  folder.Write("broken.xml", "<rss><channel>");
  folder.Write("WendrelIcon.GIF", "GIF89a");
  EXPECT_EQ(RenderLocalPage(folder / "plain.xml", {folder.path()}).mimeType, "text/xml");
  EXPECT_EQ(RenderLocalPage(folder / "plain.xml", {folder.path()}).body, "<rss><channel/></rss>");
  EXPECT_EQ(RenderLocalPage(folder / "broken.xml", {folder.path()}).body, "<rss><channel>");
  EXPECT_EQ(RenderLocalPage(folder / "WendrelIcon.GIF", {folder.path()}).mimeType, "image/gif");
  EXPECT_EQ(RenderLocalPage(folder / "WendrelIcon.GIF", {folder.path()}).body, "GIF89a");
}

// The shipped list sheet turns every feed and category into a "||title||" link, at any depth.
TEST(RenderLocalPage, TheShippedListSheetLinksEveryNodeByItsTitle) {
  testsupport::TempFolder folder;
  // Uses the sheet from the source tree, located through WENDREL_TEST_SOURCE_DIR, so the test
  // checks the file that is shipped.
  folder.Write("wendrel.xsl",
               ReadFileBytes(std::filesystem::path(WENDREL_TEST_SOURCE_DIR) / "../../app/pages/wendrel.xsl"));
  // The sample list is expected to hold the feeds and categories named below at several depths.
  folder.Write("wendrel.xml", testing::kFeedList);
  const LocalPage page = RenderLocalPage(folder / "wendrel.xml", {folder.path()});
  ASSERT_EQ(page.mimeType, "text/html");
  for (const char* link :
       {"href=\"||Wendrel||\"", "href=\"||News||\"", "href=\"||Daily||\"", "href=\"||Cup||\"", "href=\"||Tech||\""})
    EXPECT_NE(page.body.find(link), std::string::npos) << link << "\n" << page.body;
  // At least one node shows a count of three.
  EXPECT_NE(page.body.find("(3)"), std::string::npos);
  // Each title stands isolated, so that nothing in it can move the count after it.
  EXPECT_NE(page.body.find("<bdi>Daily</bdi></a> <span class=\"count\">(3)</span>"), std::string::npos) << page.body;
  // Sport is checked for isolation only. No count after it is required.
  EXPECT_NE(page.body.find("<bdi>Sport</bdi></a>"), std::string::npos) << page.body;
}

// The built-in headline sheet isolates the feed's text: the channel's and the items' titles in bdi elements,
// each description in a block of its own direction. A title stored with an open override (as files written
// before such titles were mended hold them) turns around nothing outside its own element.
TEST(RenderLocalPage, TheHeadlinePageIsolatesTheFeedsText) {
  testsupport::TempFolder folder;
  // The headline sheet comes from HeadlineSheet, not from a file, and is written beside the page
  // under the name the page refers to.
  folder.Write("headlines.xsl", StyleSheetText(HeadlineSheet()));
  // &#8238; is the open override that the comment above describes, placed in both the image title
  // and an item title. The description holds escaped markup that is expected to come out as real
  // elements. The second item has no description at all.
  folder.Write(
      "feed.xml",
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
      "<?xml-stylesheet type=\"text/xsl\" href=\"headlines.xsl\"?>\n"
      "<rss version=\"2.0\"><channel><title>Files</title><image><url>u.gif</url><title>Bidi&#8238;lmth.exe</title>"
      "<link>http://files.example/</link></image><item><title>safe&#8238;gpj.exe</title>"
      "<description>&lt;p&gt;&#1513;&#1500;&#1493;&#1501;&lt;/p&gt;</description>"
      "<link>http://files.example/1</link><pubDate>12/12/2026 10:00:00</pubDate><age/><foundDate/></item>"
      "<item><title>Second</title><link>http://files.example/2</link></item></channel></rss>");
  const LocalPage page = RenderLocalPage(folder / "feed.xml", {folder.path()});
  ASSERT_EQ(page.mimeType, "text/html") << page.body;
  // Each title must sit in its own bdi element, so the override ends with that element. The
  // description must be unescaped into a dir="auto" div.
  for (const char* isolated : {"<strong><bdi>Bidi&#8238;lmth.exe</bdi></strong>",
                               "<a href=\"http://files.example/1\"><strong><bdi>safe&#8238;gpj.exe</bdi></strong></a>",
                               "<div dir=\"auto\"><p>&#1513;&#1500;&#1493;&#1501;</p></div>",
                               "<a href=\"http://files.example/2\"><strong><bdi>Second</bdi></strong></a>"})
    EXPECT_NE(page.body.find(isolated), std::string::npos) << isolated << "\n" << page.body;
}

// The meta is placed directly after a document type, after any text before it such as the leading
// newline, and is otherwise prepended to the whole body.
TEST(WithSecurityPolicy, GoesAfterADocumentTypeElseFirst) {
  EXPECT_EQ(WithSecurityPolicy("<html></html>"), std::string(kMeta) + "<html></html>");
  EXPECT_EQ(WithSecurityPolicy("\n<!DOCTYPE html>\n<html/>"), std::string("\n<!DOCTYPE html>") + kMeta + "\n<html/>");
}

}  // namespace
}  // namespace wendrel::app
