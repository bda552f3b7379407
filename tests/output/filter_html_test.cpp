/*
 * Runs result trees through the HTML output filter and compares the written page with what is
 * expected. Most cases sit in one parameterised table: each case's root template goes through
 * HtmlTransformation with the chosen CSS and XmlValidHtml switches. A body starting "FO:" is first
 * wrapped into an XSL-FO page, so the filter lays out formatting objects. The remaining tests
 * cover the html output method, the nesting limit, output modes, saving to a file, the processor's
 * switch from the bound XML filter, length parsing and escaping of values the filter writes into
 * its own markup.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "html_support.h"
#include "platform/file_replace.h"
#include "tests/support/temp_folder.h"
#include "xml/exceptions.h"
#include "xslt/filter_xml.h"

namespace wendrel::output {
namespace {

using test::FoPage;
using test::HtmlTransformation;
using test::RootTemplate;

// One row of the table: name becomes the test's name, and expected is either the exact page or,
// when it starts with "ERROR", a prefix the page must begin with.
struct HtmlCase {
  const char* name;
  const char* body;  // the root template's body; "FO:" puts it into the body flow of an XSL-FO page
  // With css set, formatting properties are expected inside one style attribute instead of as
  // separate attributes.
  bool css;
  // With xmlValidHtml set, empty elements are expected closed in XML form, as "<br/>".
  bool xmlValidHtml;
  const char* expected;
};

// Lets gtest show the case's name instead of dumping the struct's bytes when a case fails.
void PrintTo(const HtmlCase& c, std::ostream* os) { *os << c.name; }

class HtmlFilterCases : public ::testing::TestWithParam<HtmlCase> {};

// Every case runs on a fresh transformation, so the switches of one case never carry into the
// next.
TEST_P(HtmlFilterCases, WriteTheExpectedMarkup) {
  const HtmlCase& c = GetParam();
  HtmlTransformation t;
  t.Filter.CSS = c.css;
  t.Filter.XmlValidHtml = c.xmlValidHtml;
  std::string body = c.body;
  std::string expected = c.expected;
  // rfind with position 0 is a starts-with test; substr(3) drops the three characters of "FO:".
  if (body.rfind("FO:", 0) == 0) {
    body = FoPage(body.substr(3));
    // A laid-out FO page comes out inside an HTML element, so "<div>x</div>" is compared as
    // "<HTML><div>x</div></HTML>"; error prefixes are left unwrapped, because they are matched
    // only at the page's start.
    if (expected.rfind("ERROR", 0) != 0) expected = "<HTML>" + expected + "</HTML>";
  }
  const std::string page = t.Run(RootTemplate(body));
  // Only the beginning is compared, so an error message may carry more detail after the expected
  // prefix.
  if (expected.rfind("ERROR", 0) == 0)
    EXPECT_EQ(page.rfind(expected, 0), 0u) << page;
  else
    EXPECT_EQ(page, expected);
}

// Named switches keep the table rows readable where a bare true would not say which flag it sets.
constexpr bool kCss = true;
constexpr bool kXmlForm = true;

// Plain HTML rules. br, img and isindex get a start tag only unless XML form is asked; other
// elements always get an end tag. Attribute values keep < and >, and doubled braces reach the
// output single. selected is minimised. href percent-escapes non-ASCII bytes where title uses a
// character reference. A processing instruction ends in ">". Every head gets a META as its first
// child. Namespaced elements are written as XML. script and style are raw, and a character the
// encoding cannot carry in a script is an error.
INSTANTIATE_TEST_SUITE_P(
    WritingRules, HtmlFilterCases,
    ::testing::Values(
        HtmlCase{"EmptyElementsTakeAStartTagOnly", "<p>a<br/>b<img src='x'/><isindex/></p>", false, false,
                 "<p>a<br>b<img src=\"x\"><isindex></p>"},
        HtmlCase{"EmptyElementsInXmlForm", "<p>a<br/></p>", false, kXmlForm, "<p>a<br/></p>"},
        HtmlCase{"OtherElementsAlwaysEnd", "<div/><p/><textarea/><script src='s'/>", false, false,
                 "<div></div><p></p><textarea></textarea><script src=\"s\"></script>"},
        HtmlCase{"AttributesKeepLessThanAndBraces", "<a title='a&lt;b&gt;c' onclick='x&amp;{{y}}' alt='&amp;&quot;'/>",
                 false, false, "<a title=\"a<b>c\" onclick=\"x&{y}\" alt=\"&amp;&#34;\"></a>"},
        HtmlCase{"BooleanAttributesMinimised", "<select><option selected='selected' value='v'>x</option></select>",
                 false, false, "<select><option selected value=\"v\">x</option></select>"},
        HtmlCase{"UriAttributesEscapeNonAscii", "<a href='http://h/\xC3\xA9t\xC3\xA9 x' title='\xC3\xA9'>l</a>", false,
                 false, "<a href=\"http://h/%C3%A9t%C3%A9 x\" title=\"&#233;\">l</a>"},
        HtmlCase{"ProcessingInstructionEndsWithGreaterThan",
                 "<p><xsl:processing-instruction name='php'>echo 1</xsl:processing-instruction></p>", false, false,
                 "<p><?php echo 1></p>"},
        HtmlCase{"MetaFollowsHead", "<html><head><title>t</title></head><head/></html>", false, false,
                 "<html><head><META http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">"
                 "<title>t</title></head><head><META http-equiv=\"Content-Type\" content=\"text/html; "
                 "charset=ISO-8859-1\"></head></html>"},
        HtmlCase{"NamespacedElementsAreXml", "<p><svg:rect xmlns:svg='urn:s'/><m xmlns='urn:m'/></p>", false, false,
                 "<p><svg:rect xmlns:svg=\"urn:s\"/><m xmlns=\"urn:m\"/></p>"},
        HtmlCase{"ScriptAndStyleAreRaw", "<script>if (a &lt; b &amp;&amp; c) x();</script><style>p&gt;b{}</style>",
                 false, false, "<script>if (a < b && c) x();</script><style>p>b{}</style>"},
        HtmlCase{"ScriptCannotCarryWhatTheEncodingCannot", "<script>var s='\xE3\x81\x81';</script>", false, false,
                 "ERROR"},
        HtmlCase{"TextKeepsXmlEscaping", "<p>a &lt; b &amp; c \xC3\xA9\xE3\x81\x81</p>", false, false,
                 "<p>a &lt; b &amp; c &#233;&#12353;</p>"},
        HtmlCase{"DisabledEscapingWritesTextAsItStands",
                 "<p><xsl:text disable-output-escaping='yes'>&lt;b&gt;x&amp;nbsp;</xsl:text>&lt;</p>", false, false,
                 "<p><b>x&nbsp;&lt;</p>"},
        HtmlCase{"HtmlWithBodyStaysOneElement", "<HTML><body>x</body></HTML>", false, false,
                 "<HTML><body>x</body></HTML>"},
        HtmlCase{"PlainResultIsNotWrapped", "<div>x</div>", false, false, "<div>x</div>"},
        HtmlCase{"CommentBeforeHtmlDoesNotNest", "<xsl:comment>c</xsl:comment><HTML/>", false, false,
                 "<!--c--><HTML></HTML>"}),
    [](const ::testing::TestParamInfo<HtmlCase>& paramInfo) { return std::string(paramInfo.param.name); });

// Formatting-object rules. text-align start and end become left and right. A link with
// show-destination new gets TARGET _blank, and an internal destination becomes "#n". A list
// becomes a full-width table whose label column takes provisional-label-separation. Graphic
// lengths become pixels at 96 per inch (36pt is 36/72*96 = 48) and stay attributes even with CSS.
// The later of space-before and space-before.optimum wins. nowrap gives PRE, and table parts keep
// only their blocks. A page-sequence naming an unknown master is an error.
INSTANTIATE_TEST_SUITE_P(
    FormattingObjects, HtmlFilterCases,
    ::testing::Values(
        HtmlCase{"BlockPropertiesAsAttributes", "FO:<fo:block font-size='12pt' text-align='start'>x</fo:block>", false,
                 false, "<div font-size=\"12pt\" text-align=\"left\">x</div>"},
        HtmlCase{"BlockPropertiesAsStyle", "FO:<fo:block font-size='12pt' text-align='end'>x</fo:block>", kCss, false,
                 "<div style=\"font-size: 12pt; text-align: right;\">x</div>"},
        HtmlCase{"LinkClosesBeforeTheFollowingText",
                 "FO:<fo:block><fo:basic-link external-destination='u' show-destination='new'>L</fo:basic-link> after"
                 "</fo:block>",
                 false, false, "<div><a href=\"u\" TARGET=\"_blank\">L</a> after</div>"},
        HtmlCase{"LinkTargetStaysAnAttributeWithCss",
                 "FO:<fo:block><fo:basic-link internal-destination='n' show-destination='new' color='red'>L"
                 "</fo:basic-link></fo:block>",
                 kCss, false, "<div><a href=\"#n\" TARGET=\"_blank\" style=\"color: red;\">L</a></div>"},
        HtmlCase{"ListClosesBeforeTheFollowingBlock",
                 "FO:<fo:list-block provisional-label-separation='20%'><fo:list-item><fo:list-item-label><fo:block>1"
                 "</fo:block></fo:list-item-label><fo:list-item-body><fo:block>b</fo:block></fo:list-item-body>"
                 "</fo:list-item></fo:list-block><fo:block>next</fo:block>",
                 false, false,
                 "<table width=\"100%\" provisional-label-separation=\"20%\"><tr><td width=\"20%\"><div>1</div></td>"
                 "<td width=\"*\"><div>b</div></td></tr></table><div>next</div>"},
        HtmlCase{"GraphicSizesInPixelsStayAttributes",
                 "FO:<fo:block><fo:external-graphic src='p.png' width='1in' height='36pt'/></fo:block>", kCss, false,
                 "<div><img src=\"p.png\" width=\"96\" height=\"48\"></div>"},
        HtmlCase{"InlineAndEmptyAnchor",
                 "FO:<fo:block id='top' xmlns:fo='http://www.w3.org/1999/XSL/Format'>a<fo:inline font-weight='bold'>b"
                 "</fo:inline>c</fo:block>",
                 false, false, "<div><a name=\"top\"></a>a<span font-weight=\"bold\">b</span>c</div>"},
        HtmlCase{"PageNumberIsOne", "FO:<fo:block>page <fo:page-number/></fo:block>", false, false,
                 "<div>page 1</div>"},
        HtmlCase{"SpacesBecomePaddingTheLastOneWinning",
                 "FO:<fo:block space-before='1pt' space-after='4pt' space-before.optimum='3pt'>x</fo:block>", kCss,
                 false, "<div style=\"padding-top: 3pt; padding-bottom: 4pt;\">x</div>"},
        HtmlCase{"NoWrapBlockIsPre", "FO:<fo:block wrap-option='nowrap'>a  b</fo:block>", false, false,
                 "<PRE>a  b</PRE>"},
        HtmlCase{"BackgroundPartsMerge",
                 "FO:<fo:block background-image='i.png' background-position-horizontal='10%'>x</fo:block>", false,
                 false, "<div background-image=\"url(i.png)\" background-position=\"10% 0%\">x</div>"},
        HtmlCase{"TablesKeepTheirBlocks",
                 "FO:<fo:table><fo:table-body><fo:table-row><fo:table-cell><fo:block>c</fo:block></fo:table-cell>"
                 "</fo:table-row></fo:table-body></fo:table>",
                 false, false, "<div>c</div>"},
        HtmlCase{"OtherKindsWriteTheirContentOnly",
                 "FO:<fo:block><fo:leader leader-length='2in'/><fo:wrapper color='red'>w</fo:wrapper>"
                 "<fo:character character='c'/><fo:inline-container><fo:block>i</fo:block></fo:inline-container>"
                 "<fo:footnote><fo:inline>n</fo:inline></fo:footnote></fo:block>",
                 false, false, "<div>w<div>i</div><span>n</span></div>"},
        HtmlCase{"PageSequenceNamingNoMasterFails",
                 "<fo:root><fo:layout-master-set><fo:simple-page-master master-name='m'><fo:region-body/>"
                 "</fo:simple-page-master></fo:layout-master-set><fo:page-sequence master-name='letter'>"
                 "<fo:flow flow-name='xsl-region-body'><fo:block>x</fo:block></fo:flow></fo:page-sequence></fo:root>",
                 false, false, "ERROR: Formatting object fo:page-sequence names the master 'letter'"},
        HtmlCase{
            "ObjectFromAVariableIsLaidOut",
            "FO:<xsl:variable name='v'><fo:block color='red'>v</fo:block></xsl:variable><xsl:copy-of select='$v'/>",
            false, false, "<div color=\"red\">v</div>"}),
    [](const ::testing::TestParamInfo<HtmlCase>& paramInfo) { return std::string(paramInfo.param.name); });

// OverrideFilter lets the stylesheet's xsl:output choose the html method. With indent every block
// element starts a new CRLF-ended line, while pre content and the inline b and i inside td stay on
// their line. The META charset follows the requested encoding.
TEST(HtmlFilter, OutputMethodAppliesEncodingIndentAndDocumentType) {
  HtmlTransformation t;
  t.Processor.OverrideFilter = true;
  const std::string page = t.Run(
      RootTemplate("<html><head/><body><pre>a\n b</pre><table><tr><td><b>a</b><i>b</i></td></tr></table></body></html>",
                   "<xsl:output method='html' encoding='UTF-8' indent='yes' doctype-public='-//W3C//DTD HTML 4.01//EN' "
                   "doctype-system='http://www.w3.org/TR/html4/strict.dtd'/>"));
  EXPECT_EQ(page,
            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">\r\n"
            "<html>\r\n<head>\r\n<META http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\r\n"
            "</head>\r\n<body>\r\n<pre>a\r\n b</pre>\r\n<table>\r\n<tr>\r\n<td><b>a</b><i>b</i></td>\r\n</tr>\r\n"
            "</table>\r\n</body>\r\n</html>");
}

// The page is written by recursion: one nested deeper than a parsed document may be is refused with an
// error rather than running the stack over.
TEST(HtmlFilter, PagesNestedDeeperThanAParsedDocumentAreRefused) {
  // Each call of the template writes two nested div elements, so n calls nest 2n levels: 500 calls
  // reach 1000 levels and 501 reach 1002.
  const std::string nest =
      "<xsl:template name='nest'><xsl:param name='n'/><div><div><xsl:if test='$n &gt; 1'><xsl:call-template "
      "name='nest'><xsl:with-param name='n' select='$n - 1'/></xsl:call-template></xsl:if></div></div>"
      "</xsl:template>";
  // A new transformation per depth keeps the refused run from affecting the accepted one.
  auto page = [&](int pairs) {
    HtmlTransformation t;
    return t.Run(RootTemplate("<xsl:call-template name='nest'><xsl:with-param name='n' select='" +
                                  std::to_string(pairs) + "'/></xsl:call-template>",
                              nest));
  };
  // The accepted page is the 1000 start tags followed by the 1000 end tags, with nothing between
  // them.
  std::string within;
  for (int i = 0; i < 1000; ++i) within += "<div>";
  for (int i = 0; i < 1000; ++i) within += "</div>";
  EXPECT_EQ(page(500), within);
  EXPECT_EQ(page(501), "ERROR: The HTML page nests its elements too deeply (more than 1000 levels).");
}

// The result is built once by Apply, and HTMLText is read again after OutputMode changes, so the
// mode is applied when the text is written.
TEST(HtmlFilter, ModesShapeAPlainResult) {
  HtmlTransformation t;
  ASSERT_TRUE(t.Apply(RootTemplate("<Html><p>x</p></Html>")));
  // Body-only mode replaces the Html element with html and body elements on CRLF-separated lines;
  // fragment mode writes the result as it was built.
  t.Filter.OutputMode = xphomBodyOnly;
  EXPECT_EQ(xml::XpToUtf8(t.Filter.HTMLText()), "<html>\r\n<body>\r\n<p>x</p>\r\n</body>\r\n</html>");
  t.Filter.OutputMode = xphomFragment;
  EXPECT_EQ(xml::XpToUtf8(t.Filter.HTMLText()), "<Html><p>x</p></Html>");
}

// The file URI's scheme is dropped to reach the plain path, and the non-ASCII character is written
// as a character reference.
TEST(HtmlFilter, SaveToFileDropsTheFileSchemeAndWritesTheEncoding) {
  const testsupport::TempFolder folder;
  const std::filesystem::path file = folder / "page.htm";
  HtmlTransformation t;
  ASSERT_TRUE(t.Apply(RootTemplate("<p>\xC3\xA9</p>")));
  EXPECT_TRUE(t.Filter.SaveToFile(u"file://" + xml::XpFromUtf8(file.string())));
  EXPECT_EQ(platform::ReadFileBytes(file), "<p>&#233;</p>");
}

}  // namespace
}  // namespace wendrel::output

namespace wendrel::output {
namespace {

// The processor picks the html method for a result whose document element is html when it may pick the filter.
TEST(HtmlFilter, DefaultRuleReplaysAnHtmlResultIntoTheHtmlMethod) {
  // With override set the processor may replace its bound filter; "XML" marks results for which
  // the bound XML filter must stay.
  struct Case {
    const char* body;
    bool override;
    const char* expected;  // "XML" when the XML filter keeps the result
  };
  // Only an unprefixed, namespace-free html element at the top switches the filter, and whitespace
  // text or a comment may come before it. Without override, in the XHTML namespace, under a
  // prefix, nested in a div or after text, the result stays XML.
  const Case cases[] = {
      {"<html><script src='s.js'/><textarea/></html>", true,
       "<html><script src=\"s.js\"></script><textarea></textarea></html>"},
      {"<xsl:text> </xsl:text><xsl:comment>c</xsl:comment><HTML><br/></HTML>", true, " <!--c--><HTML><br></HTML>"},
      {"<html><script src='s.js'/></html>", false, "XML"},
      {"<html xmlns='http://www.w3.org/1999/xhtml'><br/></html>", true, "XML"},
      {"<x:html xmlns:x='urn:x'/>", true, "XML"},
      {"<div><html/></div>", true, "XML"},
      {"text<html/>", true, "XML"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    XpRegisterOutput();
    xml::TXpObjModel source;
    // The source is UTF-16 with a byte-order mark; LoadMemory takes a size in bytes, the character
    // count times sizeof(char16_t).
    const std::u16string text = u"\uFEFF<doc/>";
    source.LoadMemory(text.data(), text.size() * sizeof(char16_t));
    xslt::TXpFilterXML xmlFilter;
    xslt::TXpXSLProcessor processor;
    processor.XmlObjModel = &source;
    processor.SetFilter(&xmlFilter);
    processor.OverrideFilter = c.override;
    processor.SetStyleText(xml::XpFromUtf8(RootTemplate(c.body)));
    ASSERT_TRUE(processor.ApplyStyle());
    // The cast gives null whenever the processor kept the XML filter, which the "XML" branch
    // checks before the pointer is used.
    auto* html = dynamic_cast<TXpFilterHTML*>(processor.Filter());
    if (std::string(c.expected) == "XML") {
      EXPECT_EQ(processor.Filter(), &xmlFilter);
      continue;
    }
    ASSERT_NE(html, nullptr);
    // Turning off formatted output removes line breaks, so the page can be compared exactly with
    // the expected markup.
    html->FormattedOutput = false;
    EXPECT_EQ(xml::XpToUtf8(html->HTMLText()), c.expected);
    // The next transformation starts from the bound filter again.
    processor.SetStyleText(xml::XpFromUtf8(RootTemplate("<out/>")));
    ASSERT_TRUE(processor.ApplyStyle());
    EXPECT_EQ(processor.Filter(), &xmlFilter);
  }
}

}  // namespace
}  // namespace wendrel::output

namespace wendrel::output {
namespace {

TEST(HtmlFilter, LengthsRefuseNonFiniteNumbersAndHoldHugeOnesAtTheLimit) {
  // Finite lengths too large for an int are held at 2147483647 in the target unit, with the sign
  // kept. Infinity and NaN in any spelling raise EXpException. A pixel result carries no unit
  // suffix, as "96" for 1in.
  TXpFilterHTML filter;
  struct Case {
    const char16_t* value;
    xslt::TXpLengthUnit unit;
    const char16_t* expected;  // nullptr: raises
  };
  const Case cases[] = {
      {u"1e30pt", xslt::luTw, u"2147483647tw"},
      {u"-1e30pt", xslt::luPx, u"-2147483647"},
      {u"3e38in", xslt::luPt, u"2147483647pt"},
      {u"infpt", xslt::luPx, nullptr},
      {u"nanpt", xslt::luTw, nullptr},
      {u"INFINITYcm", xslt::luPt, nullptr},
      {u"1in", xslt::luPx, u"96"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(xml::XpToUtf8(c.value));
    std::u16string result;
    if (!c.expected) {
      // The non-finite value must throw before any result is written, so result is left unchecked
      // here.
      EXPECT_THROW(filter.ParseLength(c.value, c.unit, result, 100), xml::EXpException);
      continue;
    }
    filter.ParseLength(c.value, c.unit, result, 100);
    EXPECT_EQ(result, c.expected);
  }
}

}  // namespace
}  // namespace wendrel::output

namespace wendrel::output {
namespace {

// Values the filter writes into markup of its own (cell attributes, the style block, the document type).
TEST(HtmlFilter, ValuesWrittenByTheFilterCannotBreakOutOfTheirPlace) {
  // Hostile values reach three places the filter writes itself. A region's background colour goes
  // into the style block, a region extent into a cell's width attribute and the system identifier
  // into the document type.
  XpRegisterOutput();
  const std::string fo =
      "<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:layout-master-set>"
      "<fo:simple-page-master master-name='m'><fo:region-body background-color='red&lt;/style>&lt;script>'/>"
      "<fo:region-start extent='1\" onmouseover=\"x'/></fo:simple-page-master></fo:layout-master-set>"
      "<fo:page-sequence master-name='m'><fo:static-content flow-name='xsl-region-start'><fo:block>s</fo:block>"
      "</fo:static-content><fo:flow flow-name='xsl-region-body'><fo:block>b</fo:block></fo:flow>"
      "</fo:page-sequence></fo:root>";
  TXpFilterHTML filter;
  filter.CSS = true;
  filter.OutputMode = xphomFull;
  // The system identifier is set on the filter directly, so no stylesheet escaping stands between
  // it and the page.
  filter.DocTypeSystem = u"a\"><script>";
  // RenderMemory lays out the FO document from its bytes without a stylesheet, and CSS with full
  // mode makes the filter write its own style block.
  ASSERT_TRUE(filter.RenderMemory(fo.data(), fo.size()));
  const std::string page = xml::XpToUtf8(filter.HTMLText());
  // The expectations show each way out being closed. The document type drops quotes and angle
  // brackets, leaving "ascript". The style block writes "<" as the CSS escape "\3C ". The cell
  // attribute writes quotes as &quot;.
  EXPECT_EQ(page.find("<script>"), std::string::npos) << page;
  EXPECT_EQ(page.rfind("<!DOCTYPE HTML SYSTEM \"ascript\">", 0), 0u) << page;
  EXPECT_NE(page.find("background-color: red\\3C /style>\\3C script>;"), std::string::npos) << page;
  EXPECT_NE(page.find("width=\"1&quot; onmouseover=&quot;x\""), std::string::npos) << page;
}

}  // namespace
}  // namespace wendrel::output
