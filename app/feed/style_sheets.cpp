#include "app/feed/style_sheets.h"

#include <map>
#include <memory>
#include <stdexcept>

#include "xml/utf8_text.h"
#include "xslt/filter_xml.h"
#include "xslt/xsl_processor.h"

namespace wendrel::app {

namespace {

// A sheet's lines: the style-sheet frame with one template for the root around the body.
std::vector<std::string> FramedSheet(std::initializer_list<const char*> body) {
  std::vector<std::string> sheet = {
      R"~(<?xml version="1.0"?>)~",
      R"~(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">)~",
      R"~(<xsl:template match="/">)~",
  };
  sheet.insert(sheet.end(), body.begin(), body.end());
  sheet.emplace_back("</xsl:template>");
  sheet.emplace_back("</xsl:stylesheet>");
  return sheet;
}

}  // namespace

const std::vector<std::string>& NormaliseSheet() {
  static const std::vector<std::string> sheet = FramedSheet({
      R"~(<rss version="2.0">)~",
      R"~(<channel>)~",
      R"~( <xsl:for-each select="//channel">)~",
      R"~(  <title><xsl:value-of select="title"/></title>)~",
      R"~(    <xsl:if test="skipDays/day">)~",
      R"~(     <skipDays>)~",
      R"~(      <xsl:for-each select="//day">)~",
      R"~(      <day><xsl:value-of select="."/></day>)~",
      R"~(      </xsl:for-each>)~",
      R"~(     </skipDays>)~",
      R"~(    </xsl:if>)~",
      R"~(    <xsl:if test="skipHours/hour">)~",
      R"~(     <skipHours>)~",
      R"~(      <xsl:for-each select="//hour">)~",
      R"~(      <hour><xsl:value-of select="."/></hour>)~",
      R"~(      </xsl:for-each>)~",
      R"~(     </skipHours>)~",
      R"~(    </xsl:if>)~",
      R"~( </xsl:for-each>)~",
      R"~( <image>)~",
      R"~(  <xsl:for-each select="//image">)~",
      R"~(   <url><xsl:value-of select="url"/></url>)~",
      R"~(   <title><xsl:value-of select="title"/></title>)~",
      R"~(   <link><xsl:value-of select="link"/></link>)~",
      R"~(  </xsl:for-each>)~",
      R"~( </image>)~",
      R"~( <xsl:for-each select="//item">)~",
      R"~( <item>)~",
      "\t"
      R"~(<title><xsl:value-of select="title" /></title>)~",
      "\t"
      R"~(<description><xsl:value-of select="description" /></description>)~",
      "\t"
      R"~(<link><xsl:value-of select="link" /></link>)~",
      "\t"
      R"~(<pubDate><xsl:value-of select="pubDate" /></pubDate>)~",
      "\t"
      R"~(<age><xsl:value-of select="age" /></age>)~",
      "\t"
      R"~(<foundDate><xsl:value-of select="foundDate" /></foundDate>)~",
      R"~(    <xsl:if test="enclosure">)~",
      R"~(     <enclosure url="{enclosure/@url}" type="{enclosure/@type}" length="{enclosure/@length}" />)~",
      R"~(    </xsl:if>)~",
      R"~( </item>)~",
      R"~( </xsl:for-each>)~",
      R"~(</channel>)~",
      R"~(</rss>)~",
  });
  return sheet;
}

// The feed's text stands in isolating elements, a bdi for a title and a block of its own direction for a
// description, so that neither its direction controls nor its right-to-left letters reorder the page around it.
const std::vector<std::string>& HeadlineSheet() {
  static const std::vector<std::string> sheet = FramedSheet({
      R"~(<html>)~",
      R"~(<head>)~",
      R"~(<style type="text/css">)~",
      // Articles fit the window: the two columns share it, and no image, video, table, preformatted text
      // or long word of a description makes the page wider.
      R"~(table { table-layout: fixed; width: 100%; })~",
      R"~(td table { table-layout: auto; width: auto; max-width: 100%; })~",
      R"~(td { overflow-wrap: anywhere; })~",
      R"~(img, video { max-width: 100%; height: auto; overflow: hidden; })~",
      R"~(pre { white-space: pre-wrap; })~",
      // The page's images hold their room before they arrive, so that no headline moves under the pointer
      // while they come: the feed's image stands as high as the reader's own icon, its width following its
      // shape, and the enclosure icon has its size.
      R"~(img.feed-image { height: 32px; width: auto; })~",
      R"~(</style>)~",
      R"~(</head>)~",
      R"~(<body style="font:bold 10pt Arial; color: #000000">)~",
      R"~(<table border="0" width="100%">)~",
      R"~(<xsl:for-each select="//image">)~",
      R"~(<tr>)~",
      R"~(<td align="left" valign="bottom"><strong><bdi><xsl:value-of select="title"/></bdi></strong></td>)~",
      R"~(<td align="right" valign="bottom"><a href="{link}"><img class="feed-image" src="{url}" border="0" align="bottom" /></a></td>)~",
      R"~(</tr>)~",
      R"~(</xsl:for-each>)~",
      R"~(<tr>)~",
      R"~(<td colspan="2"><hr style="color: #882222" /></td>)~",
      R"~(</tr>)~",
      R"~(</table>)~",
      R"~(<table border="0" cellpadding="4">)~",
      R"~(<xsl:for-each select="//item">)~",
      R"~(<xsl:if test="(position() mod 2) = 1">)~",
      R"~(<tr>)~",
      R"~(<td valign="top" width="50%">)~",
      R"~(<a href="{link}"><strong><bdi><xsl:value-of select="title" disable-output-escaping="yes" /></bdi></strong></a>)~",
      R"~(<xsl:if test="enclosure/@url !=''">)~",
      R"~(&#160;<a href="{enclosure/@url}"><img src="pod.gif" width="16" height="16" border="0" title="{enclosure/@type} {enclosure/@length}" /></a>)~",
      R"~(</xsl:if>)~",
      R"~(<br />)~",
      R"~(<span style="font: bold 8pt; color: #555555"><xsl:value-of select="pubDate" /></span><xsl:value-of select="age" disable-output-escaping="yes" /><br />)~",
      R"~(<div dir="auto"><xsl:value-of select="description" disable-output-escaping="yes" /></div>)~",
      R"~(</td> )~",
      R"~(<td valign="top" width="50%">)~",
      R"~(<a href="{following-sibling::item/link}"><strong><bdi><xsl:value-of select="following-sibling::item/title" disable-output-escaping="yes" /></bdi></strong></a>)~",
      // The next item's enclosure shows unless it repeats this item's address; a comparison with an item that
      // has none is false either way, so the test asks for a repeat and denies it.
      R"~(<xsl:if test="following-sibling::item[1]/enclosure/@url != '' and not(following-sibling::item[1]/enclosure/@url = enclosure/@url)">)~",
      R"~(&#160;<a href="{following-sibling::item/enclosure/@url}"><img src="pod.gif" width="16" height="16" border="0" title="{following-sibling::item/enclosure/@type} {following-sibling::item/enclosure/@length}" /></a>)~",
      R"~(</xsl:if>)~",
      R"~(<br />)~",
      R"~(<span style="font: bold 8pt; color: #555555"><xsl:value-of select="following-sibling::item/pubDate" /></span><xsl:value-of select="following-sibling::item/age" disable-output-escaping="yes" /><br />)~",
      R"~(<div dir="auto"><xsl:value-of select="following-sibling::item/description" disable-output-escaping="yes" /></div>)~",
      R"~(</td>)~",
      R"~(</tr>)~",
      R"~(<tr>)~",
      R"~(<td>&#160;</td>)~",
      R"~(<td>&#160;</td>)~",
      R"~(</tr>)~",
      R"~(</xsl:if>)~",
      R"~(</xsl:for-each>)~",
      R"~(<tr >)~",
      R"~(<td colspan="2" align="center" style="font:bold 16pt verdana; color: #226688">)~",
      R"~(<a href="||Wendrel||">)~",
      R"~(<img align="bottom" alt="Wendrel" src="WendrelIcon.gif" height="32" width="32" border="0" />)~",
      R"~(<img align="top" alt="Wendrel" src="WendrelLogo.gif" border="0" />)~",
      R"~(</a>)~",
      R"~(<br />)~",
      R"~(<span style="font:bold 8pt verdana">Wendrel, the news that finds you</span>)~",
      R"~(</td>)~",
      R"~(</tr>)~",
      R"~(</table>)~",
      R"~(</body>)~",
      R"~(</html>)~",
  });
  return sheet;
}

const std::vector<std::string>& OpmlSheet() {
  static const std::vector<std::string> sheet = FramedSheet({
      R"~(<opml>)~",
      R"~(<head>)~",
      R"~(<title>Feeds exported by Wendrel</title>)~",
      R"~(</head>)~",
      R"~(<body>)~",
      R"~(  <xsl:for-each select="//category">)~",
      R"~(   <outline text="{title}" title="{title}">)~",
      R"~(    <xsl:for-each select="item">)~",
      R"~(     <outline text="{title}" title="{title}" description="" htmlUrl="" xmlUrl="{xmlurl}" />)~",
      R"~(    </xsl:for-each>)~",
      R"~(   </outline>)~",
      R"~(  </xsl:for-each>)~",
      R"~(</body>)~",
      R"~(</opml>)~",
  });
  return sheet;
}

std::string StyleSheetText(const std::vector<std::string>& sheet) {
  std::string text;
  for (const std::string& line : sheet) {
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  return text;
}

namespace {

// The sheet compiled by this thread, on its first use there. Compiling the normalising sheet (its entity
// declarations read, its templates and patterns made) costs more than running it over a part of a feed, and a
// feed goes through it a part at a time, so each thread compiles each sheet once and keeps it. A processor is
// not shared between threads: a run changes its state.
xslt::TXpXSLProcessor& CompiledSheet(const std::vector<std::string>& sheet) {
  thread_local std::map<const std::vector<std::string>*, std::unique_ptr<xslt::TXpXSLProcessor>> compiled;
  std::unique_ptr<xslt::TXpXSLProcessor>& processor = compiled[&sheet];
  if (!processor) {
    processor = std::make_unique<xslt::TXpXSLProcessor>();
    processor->RaiseErrors = false;
    processor->SetStyleText(xml::XpFromUtf8(StyleSheetText(sheet)));
  }
  return *processor;
}

// Runs the sheet over source into the filter, which then holds the whole result.
void ApplySheet(xml::TXpObjModel& source, const std::vector<std::string>& sheet, xslt::TXpFilterXML& filter) {
  filter.OmitXMLDeclaration = true;
  xslt::TXpXSLProcessor& processor = CompiledSheet(sheet);
  processor.XmlObjModel = &source;
  processor.SetFilter(&filter);
  const bool applied = processor.ApplyStyle();
  // The kept processor holds on to neither, so that both may go once this run is over.
  processor.XmlObjModel = nullptr;
  processor.SetFilter(nullptr);
  if (!applied) throw std::runtime_error(xml::XpToUtf8(processor.Errors().front()));
}

}  // namespace

std::u16string TransformWithSheet(xml::TXpObjModel& source, const std::vector<std::string>& sheet) {
  xslt::TXpFilterXML filter;
  ApplySheet(source, sheet, filter);
  return filter.GetResultText();
}

void NormaliseBySheetInto(xml::TXpObjModel& normalisedFeed, xslt::TXpFilterXML& result) {
  ApplySheet(normalisedFeed, NormaliseSheet(), result);
  // The feed's tree goes as soon as the result is complete, so that a big feed's two trees and whatever is
  // made of the result are never held at once.
  normalisedFeed.ClearDocument();
}

}  // namespace wendrel::app
