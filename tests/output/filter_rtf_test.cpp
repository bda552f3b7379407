// The RTF filter: text escaping, fonts and colours, the document frame, saving, and the flow of blocks,
// lists and pages, each document read back by the structural checker.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "output/rtf_text_detail.h"
#include "platform/file_replace.h"
#include "tests/output/rtf_support.h"
#include "tests/support/rtf_check.h"
#include "tests/support/temp_folder.h"
#include "xml/streams.h"

namespace wendrel::output {
namespace {

namespace fs = std::filesystem;
using test::FoPage;
using test::RootTemplate;
using test::RtfTransformation;

// Converts the filter's UTF-16 text to UTF-8, so it can be compared with the std::string returned
// by Run and printed in failure messages.
std::string Utf8(const std::u16string& text) { return xml::XpToUtf8(text); }

// Reads the document and fails the test when its structure is broken.
wendrel::test::RtfReading Checked(const std::string& rtf) {
  wendrel::test::RtfReading reading = wendrel::test::ReadRtf(rtf);
  // EXPECT rather than ASSERT, so the caller still gets the reading and can go on checking its
  // text and page breaks; the whole document is printed when the check fails.
  EXPECT_EQ(reading.Error, "") << rtf;
  return reading;
}

// The checker itself is tested first, because every later test relies on it to tell a sound
// document from a broken one.
TEST(RtfChecker, RefusesBrokenDocumentsAndDecodesText) {
  struct Case {
    std::string rtf;
    std::string error;  // the start of the expected error; empty when the document is sound
    // The text the checker decodes: here a \par reads as a space, a {\page} group as a newline,
    // and a \shprslt copy is skipped while the text box's \shptxt text is kept.
    std::string text;
  } cases[] = {
      {"{\\rtf a\\par b}", "", "a b"},
      {"{\\rtf {\\fonttbl{\\f0 X;}}caf\\'e9 \\u8364?{\\page}}", "", "caf\u00E9 \u20AC\n"},
      {"{\\rtf \\u-10179?\\u-8704?{\\shprslt copy}{\\*\\shpinst{\\shptxt box}}}", "", "\U0001F600box\n"},
      {"{\\rtf a", "unclosed group", ""},
      {"{\\rtf a}}", "unbalanced '}'", ""},
      {"{\\rtf caf\xC3\xA9}", "byte above 0x7F", ""},
      {"{\\rtf \\abcdefghijklmnopqrstuvwxyzabcdefgh}", "malformed control word", ""},
  };
  for (const Case& c : cases) {
    const wendrel::test::RtfReading reading = wendrel::test::ReadRtf(c.rtf);
    // Compares only the prefix of the reported error. With an empty expected error the prefix is
    // empty and always matches, so the next line is what demands that a sound document reports no
    // error at all.
    EXPECT_EQ(reading.Error.substr(0, c.error.size()), c.error) << c.rtf;
    EXPECT_EQ(reading.Error.empty(), c.error.empty()) << c.rtf << ": " << reading.Error;
    if (c.error.empty()) {
      EXPECT_EQ(reading.Text, c.text) << c.rtf;
    }
  }
  // PageBreaks counts the {\page} groups, here two.
  EXPECT_EQ(wendrel::test::ReadRtf("{a{\\page}b{\\page}}").PageBreaks, 2);
}

TEST(RtfText, EscapesAndSevenBitUnicode) {
  struct Case {
    std::u16string input;
    std::string expected;
  } cases[] = {
      {u"{a\\b}", "\\{a\\\\b\\}"}, {u"\u00E9", "\\u233?"},
      {u"\u20AC", "\\u8364?"},     {u"\U0001F600", "\\u-10179?\\u-8704?"},
      {u"a\tb", "a\\tab b"},       {u"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RtfEscapeText(c.input), c.expected) << Utf8(c.input);
}

TEST(RtfText, RawTextKeepsRtfAndMarksLineBreaks) {
  EXPECT_EQ(RtfRawText(u"{\\b x}\ny", false), "{\\b x}\\par y");
  EXPECT_EQ(RtfRawText(u"x\r\ny", false), "x\\par y");
  EXPECT_EQ(RtfRawText(u"x\ny", true), "x\\par\\intbl y");
  EXPECT_EQ(RtfRawText(u"\u00E9", false), "\\u233?");
  // Raw text that would break the groups around it is escaped instead.
  struct Case {
    std::u16string raw;
    std::string written;
  } cases[] = {
      {u"{\\b x}", "{\\b x}"}, {u"\\{", "\\{"}, {u"{x", "\\{x"}, {u"x}", "x\\}"}, {u"}{", "\\}\\{"}, {u"x\\", "x\\\\"},
  };
  // Balanced groups and an already escaped brace are kept. A lone brace, a '}' that closes before
  // any '{' opens, or a trailing backslash makes the whole text escaped, so the groups the filter
  // wrote around it stay balanced.
  for (const Case& c : cases) EXPECT_EQ(RtfSafeRawText(c.raw, false), c.written) << Utf8(c.raw);
}

// Hex digits and colour names are matched without regard to case. An unknown name such as grey and
// an empty value both give black. In "#zz0010" the unreadable pair gives 0 and the pair 10 gives
// 16.
TEST(RtfText, ColourEntries) {
  struct Case {
    std::u16string value;
    std::string entry;
  } cases[] = {
      {u"#0000FF", "\\red0\\green0\\blue255;"}, {u"#0000ff", "\\red0\\green0\\blue255;"},
      {u"aqua", "\\red0\\green255\\blue255;"},  {u"AQUA", "\\red0\\green255\\blue255;"},
      {u"grey", "\\red0\\green0\\blue0;"},      {u"", "\\red0\\green0\\blue0;"},
      {u"#zz0010", "\\red0\\green0\\blue16;"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8(ColorToRTF(c.value)), c.entry) << Utf8(c.value);
}

// Font names map to RTF family words, with nil for names outside the known families.
TEST(RtfText, FontFamiliesAndScaling) {
  EXPECT_EQ(RtfFontFamily(u"Times New Roman"), u"roman");
  EXPECT_EQ(RtfFontFamily(u"courier new"), u"modern");
  EXPECT_EQ(RtfFontFamily(u"Miriam"), u"bidi");
  EXPECT_EQ(RtfFontFamily(u"Verdana"), u"nil");
  // ScaleValue keeps zero at zero and makes each positive value in these cases a little larger,
  // for example 16 to 18 and 70 to 80.
  struct Case {
    int32_t n, scaled;
  } cases[] = {{16, 18}, {10, 12}, {30, 34}, {70, 80}, {0, 0}, {13, 15}};
  for (const Case& c : cases) EXPECT_EQ(ScaleValue(c.n), c.scaled) << c.n;
}

// Each test gets a fresh transformation; Run returns the RTF text, and Filter holds the state that
// is inspected afterwards.
class RtfFilterTest : public ::testing::Test {
 protected:
  RtfTransformation run;
};

TEST_F(RtfFilterTest, PlainResultIsOneLetterPage) {
  const std::string rtf = run.Run(RootTemplate("<p>Hello <b>brave</b> world</p>"));
  // rfind from position 0 returns 0 only when the document starts with this header, so this is a
  // starts-with check.
  ASSERT_EQ(rtf.rfind("{\\rtf\\ansi\\uc1\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}", 0), 0u) << rtf;
  EXPECT_NE(rtf.find("{\\colortbl\\red0\\green0\\blue0;"), std::string::npos);
  // Sizes are in twips, 1440 per inch: 11 x 1440 = 15840 and 8.5 x 1440 = 12240.
  EXPECT_NE(rtf.find("\\paperh15840\\paperw12240"), std::string::npos) << rtf;  // 8.5 x 11 inches
  // At 96 pixels per inch a pixel is 15 twips, so 94 x 15 = 1410.
  EXPECT_NE(rtf.find("\\margt1410\\margl1410"), std::string::npos) << rtf;      // 94 pixels
  EXPECT_EQ(run.Filter.PageCount(), 1);
  const auto reading = Checked(rtf);
  // FirstWordOutOfOrder returns an empty string when every listed word is found in that order.
  EXPECT_EQ(wendrel::test::FirstWordOutOfOrder(reading.Text, {"Hello", "brave", "world"}), "");
  EXPECT_EQ(reading.PageBreaks, 0);
}

// The title's CDATA holds RTF markup. Copied by value-of or by apply-templates it is source text
// and must be escaped; only the disable-output-escaping value-of copies it raw, next to the raw
// xsl:text.
TEST_F(RtfFilterTest, SourceTextIsEscapedAndOnlyUnescapedSheetTextIsRaw) {
  run.LoadSource("<doc><title><![CDATA[{\\page} x]]></title></doc>");
  const std::string rtf = run.Run(
      RootTemplate("<p><xsl:value-of select='doc/title'/>|<xsl:apply-templates select='doc/title/node()'/>|"
                   "<xsl:text disable-output-escaping='yes'>{\\ul u}</xsl:text>|<xsl:value-of select='doc/title' "
                   "disable-output-escaping='yes'/></p>"));
  // find equals rfind, so "{\page}" occurs at most once. The page-break count below shows it
  // occurs exactly once.
  EXPECT_EQ(rtf.find("{\\page}"), rtf.rfind("{\\page}")) << rtf;  // only the raw copy
  EXPECT_NE(rtf.find("\\{\\\\page\\} x"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\ul u}"), std::string::npos) << rtf;
  EXPECT_EQ(Checked(rtf).PageBreaks, 1);
}

// Result events sent by hand, as a processor that kept the sheet's CDATA sections would send them.
class RtfEventsTest : public ::testing::Test {
 protected:
  // Events are sent with a null sender, straight to a filter that belongs to no transformation.
  TXpFilterRTF filter;
  void Start(const std::u16string& name) { filter.ElementStart(nullptr, name); }
  void End() { filter.ElementEnd(nullptr, u""); }
  void Cdata(const std::u16string& text) { filter.CDATASection(nullptr, text, false); }
};

// The events are bracketed by ApplyStyleStart and ApplyStyleEnd, as a transformation would send
// them, before the text is read back.
TEST_F(RtfEventsTest, SheetCdataIsRawWithParagraphMarksThatFollowTheOpenTable) {
  filter.ApplyStyleStart(nullptr);
  Start(u"p");
  Cdata(u"{\\b raw}\nA\r\nB");
  Cdata(u" {\\i");
  End();
  Start(u"table");
  Start(u"tr");
  Start(u"td");
  Cdata(u"in\ncell");
  End();
  End();
  End();
  Start(u"p");
  Cdata(u"out\nside");
  End();
  filter.ApplyStyleEnd(nullptr);
  const std::string rtf = Utf8(filter.GetRTFText());
  // Both \n and \r\n in the first section became \par, and the braces of "{\b raw}" were kept.
  EXPECT_NE(rtf.find("{\\b raw}\\par A\\par B"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find(" \\{\\\\i"), std::string::npos) << rtf;  // unbalanced: written as text
  // Inside the open table cell each line break is followed by \intbl; after the table closes, the
  // paragraph below gets a plain \par.
  EXPECT_NE(rtf.find("in\\par\\intbl cell"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("out\\par side"), std::string::npos) << rtf;
  Checked(rtf);
}

TEST_F(RtfFilterTest, CharacterFormattingAndTables) {
  const std::string rtf = run.Run(RootTemplate(FoPage(
      "<fo:block font-style='italic' font-weight='normal' font-family='Verdana' color='#0000FF'>Slanted</fo:block>"
      "<fo:block font-family='A}b\\c;d' font-weight='bold'>Odd</fo:block>")));
  // font-weight='normal' writes \b0 and italic writes \i, before the alignment.
  EXPECT_NE(rtf.find("\\b0 \\i \\ql Slanted"), std::string::npos) << rtf;
  // Verdana is the second font entry, after the default font f0, and gets the nil family.
  EXPECT_NE(rtf.find("{\\f1\\fnil Verdana;}"), std::string::npos) << rtf;
  // In a font name '}' and '\' are escaped and ';' is written as \'3b, since a bare ';' would end
  // the font table entry.
  EXPECT_NE(rtf.find("{\\f2\\fnil A\\}b\\\\c\\'3bd;}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\red0\\green0\\blue255;"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\b \\i0 \\ql Odd"), std::string::npos) << rtf;
  // \nolead follows the paper size in the document frame.
  EXPECT_NE(rtf.find("\\paperh15840\\paperw12240\\nolead"), std::string::npos) << rtf;
  Checked(rtf);
}

TEST_F(RtfFilterTest, FontsAndColoursOfRegionsEnterTheTables) {
  const std::string rtf = run.Run(RootTemplate(
      FoPage("<fo:block>Body</fo:block>", "<fo:region-body margin-top='1in'/><fo:region-before extent='1in'/>",
             "<fo:static-content flow-name='xsl-region-before'><fo:block font-family='Courier New' color='red'>Head"
             "</fo:block></fo:static-content>")));
  // Fonts and colours used only in region-before static content still get table entries, and the
  // header's text comes before the body's.
  EXPECT_NE(rtf.find("\\fmodern Courier New;}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\red255\\green0\\blue0;"), std::string::npos) << rtf;
  const auto reading = Checked(rtf);
  EXPECT_EQ(wendrel::test::FirstWordOutOfOrder(reading.Text, {"Head", "Body"}), "") << reading.Text;
}

TEST_F(RtfFilterTest, ListRowsHaveTwoFixedCellsAndCloseTheTable) {
  const std::string rtf = run.Run(RootTemplate(
      FoPage("<fo:list-block><fo:list-item><fo:list-item-label><fo:block>1.</fo:block></fo:list-item-label>"
             "<fo:list-item-body><fo:block>one</fo:block><fo:block>two</fo:block></fo:list-item-body></fo:list-item>"
             "</fo:list-block><fo:block>after</fo:block>")));
  // A list row has two fixed cells, the label ending at 1000 twips and the body at 4000, and \pard
  // follows the cell definitions.
  EXPECT_NE(rtf.find("\\cellx1000"), std::string::npos);
  EXPECT_NE(rtf.find("\\cellx4000\\pard"), std::string::npos);
  // Blocks in one cell are paragraphs of their own.
  EXPECT_NE(rtf.find("one\\par\\intbl "), std::string::npos) << rtf;
  // The table ends before the next block, which is no longer in it.
  const std::string tail = rtf.substr(rtf.rfind("\\row }"));
  EXPECT_NE(tail.find("\\pard"), std::string::npos) << tail;
  EXPECT_EQ(tail.find("\\intbl"), std::string::npos) << tail;
  EXPECT_NE(tail.find("after"), std::string::npos) << tail;
  const auto reading = Checked(rtf);
  EXPECT_EQ(wendrel::test::FirstWordOutOfOrder(reading.Text, {"1.", "one", "two", "after"}), "");
}

// Blocks with forced breaks; the page count and "{\page}" marks must agree.
std::string BreakingBlocks(const std::string& breakAttribute) {
  return FoPage("<fo:block>first</fo:block><fo:block " + breakAttribute +
                ">second</fo:block><fo:block>third</fo:block>");
}

// The first page is odd. An odd-page break there needs no new page and gives one page, while an
// even-page break moves on to page 2.
TEST_F(RtfFilterTest, ForcedBreaksFollowPageParity) {
  struct Case {
    std::string attribute;
    int32_t pages;
  } cases[] = {
      {"break-before='page'", 2}, {"break-before='even-page'", 2}, {"break-before='odd-page'", 1},
      {"break-after='page'", 2},  {"break-after='odd-page'", 1},   {"", 1},
  };
  for (const Case& c : cases) {
    const std::string rtf = run.Run(RootTemplate(BreakingBlocks(c.attribute)));
    EXPECT_EQ(run.Filter.PageCount(), c.pages) << c.attribute;
    const auto reading = Checked(rtf);
    // One {\page} between each two pages, so no blank page is written for a parity break.
    EXPECT_EQ(reading.PageBreaks + 1, run.Filter.PageCount()) << c.attribute;
    EXPECT_EQ(wendrel::test::FirstWordOutOfOrder(reading.Text, {"first", "second", "third"}), "") << c.attribute;
  }
}

// Page 1 holds one, the break puts two on page 2, and three's even-page break is already met on
// page 2. Four's odd-page break then starts page 3: three pages and two breaks.
TEST_F(RtfFilterTest, EvenPageBreakOnAnEvenPageDoesNotBreak) {
  const std::string rtf = run.Run(RootTemplate(
      FoPage("<fo:block>one</fo:block><fo:block break-before='page'>two</fo:block>"
             "<fo:block break-before='even-page'>three</fo:block><fo:block break-before='odd-page'>four</fo:block>")));
  EXPECT_EQ(run.Filter.PageCount(), 3);
  EXPECT_EQ(Checked(rtf).PageBreaks, 2);
  EXPECT_NE(rtf.find("three"), std::string::npos);
}

TEST_F(RtfFilterTest, LongFlowIsCutIntoPagesWithEveryWordKept) {
  std::string blocks;
  std::vector<std::string> words;
  // The trailing x keeps one word from occurring inside another, as word1 would inside word10.
  for (int i = 0; i < 120; ++i) {
    words.push_back("word" + std::to_string(i) + "x");
    blocks += "<fo:block space-before='12pt'>" + words.back() + " and some more text on the line</fo:block>";
  }
  // One block taller than any page, first on its page, must not stop the layout.
  std::string tall = "<fo:block>";
  for (int i = 0; i < 600; ++i) tall += "tall ";
  tall += "tallend</fo:block>";
  words.push_back("tallend");
  const std::string rtf = run.Run(RootTemplate(FoPage(blocks + tall)));
  EXPECT_GT(run.Filter.PageCount(), 2);
  const auto reading = Checked(rtf);
  EXPECT_EQ(reading.PageBreaks + 1, run.Filter.PageCount());
  EXPECT_EQ(wendrel::test::FirstWordOutOfOrder(reading.Text, words), "");
}

// Every "\\cbpatN" and "\\cfN" of the document, as numbers; -1 for a control word without one.
std::vector<int> ColourNumbers(const std::string& rtf) {
  std::vector<int> numbers;
  for (const std::string word : {"\\cbpat", "\\cf"})
    for (std::size_t at = rtf.find(word); at != std::string::npos; at = rtf.find(word, at + 1)) {
      const std::size_t digits = at + word.size();
      const bool hasNumber = digits < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[digits]));
      numbers.push_back(hasNumber ? std::atoi(rtf.c_str() + digits) : -1);
    }
  return numbers;
}

TEST_F(RtfFilterTest, PageCutInsideABlockKeepsItsWordsAndColours) {
  // A coloured block whose own colour is written only by its spacing, cut across pages, with a colour met
  // first on its second page: the tables number their entries as the layout meets them, page by page.
  std::string inner;
  std::vector<std::string> words;
  for (int i = 0; i < 120; ++i) {
    words.push_back("inner" + std::to_string(i) + "x");
    inner += std::string("<fo:block background-color='") + (i < 80 ? "aqua" : "#c0c0c0") + "'>" + words.back() +
             " with more words to fill the line</fo:block>";
  }
  words.push_back("lastword");
  const std::string rtf =
      run.Run(RootTemplate(FoPage("<fo:block background-color='yellow' space-after='12pt'>" + inner +
                                  "</fo:block><fo:block background-color='navy' color='red'>lastword</fo:block>")));
  ASSERT_GT(run.Filter.PageCount(), 1);
  // The first #c0c0c0 block comes after the first page break, so that colour is first met on a
  // later page.
  EXPECT_GT(rtf.find("inner80x"), rtf.find("{\\page}"));
  const auto reading = Checked(rtf);
  EXPECT_EQ(reading.PageBreaks + 1, run.Filter.PageCount());
  EXPECT_EQ(wendrel::test::FirstWordOutOfOrder(reading.Text, words), "");
  // FirstWordNotOnce checks that the cut neither drops nor repeats any word.
  EXPECT_EQ(wendrel::test::FirstWordNotOnce(reading.Text, words), "");
  const auto colours = static_cast<int>(run.Filter.Colors().size());
  // Every colour number written must index an entry of the filter's colour table.
  for (const int number : ColourNumbers(rtf)) EXPECT_TRUE(number >= 0 && number < colours) << number;
  // Entry 0 is the default black, then the colours in the order the layout meets them: aqua,
  // #c0c0c0, yellow, navy, red.
  const std::vector<std::u16string> expected = {u"\\red0\\green0\\blue0;",       u"\\red0\\green255\\blue255;",
                                                u"\\red192\\green192\\blue192;", u"\\red255\\green255\\blue0;",
                                                u"\\red0\\green0\\blue128;",     u"\\red255\\green0\\blue0;"};
  EXPECT_EQ(run.Filter.Colors(), expected);
  // GetRTFText gives the same text that Run returned.
  EXPECT_EQ(Utf8(run.Filter.GetRTFText()), rtf);
}

TEST_F(RtfFilterTest, MasterKnownOnlyWithThePageCountWritesOneDocument) {
  // The first page's master is missing, so that page keeps the alternatives' name and is written after the
  // layout; every writing and saving still gives the same document.
  std::string blocks;
  for (int i = 0; i < 80; ++i) blocks += "<fo:block>block" + std::to_string(i) + "x with words</fo:block>";
  // Pages are 4in by 3in, so 80 blocks take more than two pages. The first-page alternative names
  // master zz, which no simple-page-master defines; later pages use a.
  const std::string style = RootTemplate(
      "<fo:root><fo:layout-master-set><fo:simple-page-master master-name='a' page-width='4in' page-height='3in' "
      "margin-left='1cm'><fo:region-body/></fo:simple-page-master><fo:page-sequence-master master-name='alt'>"
      "<fo:repeatable-page-master-alternatives><fo:conditional-page-master-reference master-name='zz' "
      "page-position='first'/><fo:conditional-page-master-reference master-name='a'/>"
      "</fo:repeatable-page-master-alternatives></fo:page-sequence-master></fo:layout-master-set>"
      "<fo:page-sequence master-name='alt'><fo:flow flow-name='xsl-region-body'>" +
      blocks + "</fo:flow></fo:page-sequence></fo:root>");
  const std::string rtf = run.Run(style);
  ASSERT_GT(run.Filter.PageCount(), 2);
  EXPECT_EQ(Checked(rtf).PageBreaks + 1, run.Filter.PageCount());
  EXPECT_EQ(Utf8(run.Filter.GetRTFText()), rtf);
  xml::TMemoryStream stream;
  // The stream receives the exact bytes of the document text.
  ASSERT_TRUE(run.Filter.SaveToStream(stream));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size())), rtf);
}

// Every page's paper width, from the "\\paperw" each page starts with (the header's own comes first).
std::vector<int> PageWidths(const std::string& rtf) {
  // The 7 skipped characters are the length of "\paperw".
  std::vector<int> widths;
  for (std::size_t at = rtf.find("\\paperw"); at != std::string::npos; at = rtf.find("\\paperw", at + 1))
    widths.push_back(std::atoi(rtf.c_str() + at + 7));
  if (!widths.empty()) widths.erase(widths.begin());
  return widths;
}

TEST_F(RtfFilterTest, SubSequencesFollowThePageNumberWithinItsSequence) {
  // Master a (5in wide) for one page, then b (6in) for the rest, in each of two page sequences.
  std::string blocks;
  // 60 blocks on 3-inch-high pages fill several pages in each sequence.
  for (int i = 0; i < 60; ++i) blocks += "<fo:block>block" + std::to_string(i) + "x with words</fo:block>";
  const std::string sequence = "<fo:page-sequence master-name='ab'><fo:flow flow-name='xsl-region-body'>" + blocks +
                               "</fo:flow></fo:page-sequence>";
  const std::string style = RootTemplate(
      "<fo:root><fo:layout-master-set>"
      "<fo:simple-page-master master-name='a' page-width='5in' page-height='3in'><fo:region-body/>"
      "</fo:simple-page-master><fo:simple-page-master master-name='b' page-width='6in' page-height='3in'>"
      "<fo:region-body/></fo:simple-page-master><fo:page-sequence-master master-name='ab'>"
      "<fo:repeatable-page-master-reference master-name='a' maximum-repeats='1'/>"
      "<fo:repeatable-page-master-reference master-name='b'/></fo:page-sequence-master></fo:layout-master-set>" +
      sequence + sequence + "</fo:root>");
  const std::string rtf = run.Run(style);
  // More than four pages in all, so each of the two sequences has room for an a page and b pages.
  ASSERT_GT(run.Filter.PageCount(), 4);
  const std::vector<int> widths = PageWidths(rtf);
  ASSERT_EQ(widths.size(), static_cast<std::size_t>(run.Filter.PageCount())) << rtf;
  // The second sequence starts again with a.
  const auto restart = std::find(widths.begin() + 1, widths.end(), 7200);
  ASSERT_NE(restart, widths.end());
  for (auto width = widths.begin(); width != widths.end(); ++width)
    EXPECT_EQ(*width, width == widths.begin() || width == restart ? 7200 : 8640) << width - widths.begin() + 1;
  // Each sequence also has at least one b page, so a restart right after the first page, or on the
  // last page, fails.
  EXPECT_GT(restart - widths.begin(), 1);
  EXPECT_GT(widths.end() - restart, 1);
  EXPECT_EQ(Checked(rtf).PageBreaks + 1, run.Filter.PageCount());
}

// The number of lines the words first..last (as "wN") take: the spacer paragraphs between them, plus one.
int LinesBetween(const std::string& rtf, const std::string& first, const std::string& last) {
  // The space after the first word keeps it from matching a longer word that starts with it. Each
  // line break is counted by a spacer paragraph ending in "\par}".
  const std::size_t from = rtf.find(first + " "), to = rtf.find(last);
  int lines = 1;
  for (std::size_t at = rtf.find("\\par}", from); at < to; at = rtf.find("\\par}", at + 1)) ++lines;
  return lines;
}

std::string Words(int first, int count) {
  // Each word is preceded by a space; Words(100, 2) gives " w100 w101".
  std::string words;
  for (int i = first; i < first + count; ++i) words += " w" + std::to_string(i);
  return words;
}

TEST_F(RtfFilterTest, StartIndentNarrowsEveryLineAndTextIndentTheFirst) {
  const std::string rtf =
      run.Run(RootTemplate(FoPage("<fo:block>" + Words(100, 60) + " </fo:block><fo:block start-indent='3in'>" +
                                  Words(200, 60) + " </fo:block><fo:block text-indent='0.5in'>" + Words(300, 60) +
                                  " </fo:block><fo:block>" + Words(400, 60) + " </fo:block>")));
  // The indented block wraps sooner than the same words without an indent.
  EXPECT_GT(LinesBetween(rtf, "w200", "w259"), LinesBetween(rtf, "w100", "w159") + 1) << rtf;
  // Each block's indents are written as its first paragraph opens; the first line's indent only once.
  const std::size_t bodyStart = rtf.find("\\noproof}");
  auto before = [&](const std::string& word) { return rtf.substr(bodyStart, rtf.find(word + " ") - bodyStart); };
  EXPECT_EQ(before("w100").find("\\li"), std::string::npos);
  // 3in = 4320 twips. \fi0 is written along with the left indent.
  EXPECT_TRUE(before("w200").ends_with("\\li4320\\lin4320\\fi0 ")) << before("w200");
  // 0.5in = 720 twips of first-line indent, and the left indent returns to 0.
  EXPECT_TRUE(before("w300").ends_with("\\li0\\lin0\\fi720 ")) << before("w300");
  const std::string third = rtf.substr(rtf.find("w300 "), rtf.find("w400") - rtf.find("w300 "));
  // "\par}" is 5 characters, so \fi0 comes right after the first line's spacer paragraph: the
  // first-line indent is undone after one line.
  EXPECT_EQ(third.find("\\fi0 "), third.find("\\par}") + 5) << third;
  // The fourth block writes only its alignment, with no indents.
  EXPECT_TRUE(before("w400").ends_with("\\ql ")) << before("w400");
  const auto reading = Checked(rtf);
  EXPECT_EQ(wendrel::test::FirstWordOutOfOrder(reading.Text, {"w100", "w159", "w200", "w259", "w300", "w459"}), "");
}

TEST_F(RtfFilterTest, BodyParagraphsSetTheirOwnFormattingAfterTheRegions) {
  // The header's paragraph formatting ends with its text box; the body's first paragraph writes its own.
  const std::string format = "text-align='right' start-indent='1in'";
  const std::string rtf = run.Run(RootTemplate(FoPage(
      "<fo:block " + format + ">Body</fo:block>", "<fo:region-body margin-top='1in'/><fo:region-before extent='1in'/>",
      "<fo:static-content flow-name='xsl-region-before'><fo:block " + format +
          ">Head</fo:block></fo:static-content>")));
  const std::size_t lastHead = rtf.rfind("Head");
  const std::string beforeBody = rtf.substr(lastHead, rtf.find("Body") - lastHead);
  // Right alignment is \qr and 1in is 1440 twips. The body writes them again after the header's
  // text box, which carried the same values.
  EXPECT_NE(beforeBody.find("\\qr \\li1440\\lin1440\\fi0 "), std::string::npos) << beforeBody;
}

TEST_F(RtfFilterTest, BodyAttributesAreTheFlowsProperties) {
  // A result that is no XSL-FO gives its body attributes with the first xsl:attribute.
  const std::string rtf = run.Run(RootTemplate(
      "<xsl:attribute name='Font-Size'>20pt</xsl:attribute><xsl:attribute name='start-indent'>1in</xsl:attribute>"
      "<p>Hello <b>world</b></p>Tail"));
  const std::string body = rtf.substr(rtf.rfind("\\noproof}"));
  // 20pt is 40 half-points. \fs20, 10pt, must not appear anywhere in the body.
  EXPECT_NE(body.find("\\fs40"), std::string::npos) << body;
  EXPECT_EQ(body.find("\\fs20"), std::string::npos) << body;
  EXPECT_TRUE(body.substr(0, body.find("Hello")).ends_with("\\li1440\\lin1440\\fi0 ")) << body;
  EXPECT_EQ(wendrel::test::FirstWordOutOfOrder(Checked(rtf).Text, {"Hello", "world", "Tail"}), "");
}

TEST_F(RtfFilterTest, AlignmentIsRewrittenAfterEveryParagraphReset) {
  const std::string style = RootTemplate(FoPage(
      "<fo:block text-align='right'>r1</fo:block><fo:block break-before='page' text-align='right'>r2</fo:block>"));
  const std::string rtf = run.Run(style);
  const std::string secondPage = rtf.substr(rtf.find("{\\page}"));
  // After {\page} the paragraph formatting is reset, so the second page's block writes \qr again.
  EXPECT_NE(secondPage.find("\\qr r2"), std::string::npos) << secondPage;
  EXPECT_EQ(Utf8(run.Filter.GetRTFText()), rtf);
}

TEST_F(RtfFilterTest, ZeroWidthCellStillWritesEveryWord) {
  // A width of 0 leaves the first cell no room, yet its words must still be written, in order.
  const std::string rtf = run.Run(
      RootTemplate("<table><tr><td width='0'>alpha beta gamma</td><td width='*'>delta</td></tr></table><p>after</p>"));
  const auto reading = Checked(rtf);
  EXPECT_EQ(wendrel::test::FirstWordOutOfOrder(reading.Text, {"alpha", "beta", "gamma", "delta", "after"}), "")
      << reading.Text;
}

TEST_F(RtfFilterTest, SpaceBeforeWritesOneSpacerParagraph) {
  const std::string rtf = run.Run(RootTemplate(FoPage("<fo:block space-before='12pt'>x</fo:block>")));
  // 12pt = 16 pixels, advanced by 18 pixels = 13.5 points, written as 14 points in half-points.
  EXPECT_NE(rtf.find("{\\fs28\\par}"), std::string::npos) << rtf;
}

TEST_F(RtfFilterTest, SavingWritesTheSameBytesOrReportsFailure) {
  const std::string rtf = run.Run(RootTemplate("<p>caf\u00E9</p>"));
  const testsupport::TempFolder folder;
  const fs::path file = folder / "out.rtf";
  EXPECT_TRUE(run.Filter.SaveToFile(u"file://" + xml::XpFromUtf8(file.string())));
  EXPECT_EQ(platform::ReadFileBytes(file), rtf);
  xml::TMemoryStream stream;
  EXPECT_TRUE(run.Filter.SaveToStream(stream));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size())), rtf);
  // Saving into a folder that does not exist returns false.
  EXPECT_FALSE(run.Filter.SaveToFile(xml::XpFromUtf8((folder / "missing" / "out.rtf").string())));
}

// A stream on a full disk: the first piece is taken, the next one raises.
class FullDiskStream : public xml::TStream {
 public:
  std::int64_t Read(void*, std::int64_t) override { return 0; }
  void Write(const void*, std::int64_t count) override {
    if (written_ > 0) throw std::runtime_error("disk full");
    written_ += count;
  }
  std::int64_t Seek(std::int64_t, xml::TSeekOrigin) override { return written_; }
  std::int64_t Size() override { return written_; }

 private:
  std::int64_t written_ = 0;
};

TEST_F(RtfFilterTest, FailedStreamWriteIsReported) {
  const std::string rtf =
      run.Run(RootTemplate(FoPage("<fo:block>a</fo:block><fo:block break-before='page'>b</fo:block>")));
  FullDiskStream full;
  // The test passes only if SaveToStream returns false instead of letting the exception out.
  EXPECT_FALSE(run.Filter.SaveToStream(full));
  // The filter is still usable afterwards.
  EXPECT_EQ(Utf8(run.Filter.GetRTFText()), rtf);
}

TEST_F(RtfFilterTest, RenderingTwoDocumentsStartsAfreshEachTime) {
  // substr(8) drops the eight characters of "<fo:root", so the root tag is rebuilt with the
  // namespace declaration from kFoNamespace.
  const std::string fo =
      std::string("<fo:root ") + test::kFoNamespace + FoPage("<fo:block>rendered</fo:block>").substr(8);
  ASSERT_TRUE(run.Filter.RenderMemory(fo.data(), fo.size()));
  const std::string first = Utf8(run.Filter.GetRTFText());
  ASSERT_TRUE(run.Filter.RenderMemory(fo.data(), fo.size()));
  // A second render of the same input gives the same text, so nothing is left over from the first
  // render.
  EXPECT_EQ(Utf8(run.Filter.GetRTFText()), first);
  EXPECT_NE(first.find("rendered"), std::string::npos) << first;
  Checked(first);
  // Nothing to render leaves an empty, well-formed document.
  EXPECT_FALSE(run.Filter.RenderMemory("", 0));
  EXPECT_EQ(Checked(Utf8(run.Filter.GetRTFText())).Text, "");
  EXPECT_EQ(run.Filter.PageCount(), 0);
}

TEST(RtfFilter, NewFilterRendersNothingIntoAnEmptyDocument) {
  TXpFilterRTF filter;
  EXPECT_FALSE(filter.RenderMemory("", 0));
  EXPECT_EQ(Checked(Utf8(filter.GetRTFText())).Text, "");
}

TEST_F(RtfFilterTest, OutputMethodSelectsTheFilter) {
  // Output methods are registered, and the processor's own filter is removed, so the filter can
  // only come from the xsl:output method in the sheet.
  XpRegisterOutput();
  RtfTransformation other;
  other.Processor.SetFilter(nullptr);
  other.Processor.SetStyleText(
      xml::XpFromUtf8(RootTemplate("<p>x</p>", "<xsl:output method='w:rtf' xmlns:w='urn:wendrel:xslt-output'/>")));
  ASSERT_TRUE(other.Processor.ApplyStyle());
  // dynamic_cast gives null unless the chosen filter is the RTF filter.
  auto* filter = dynamic_cast<TXpFilterRTF*>(other.Processor.Filter());
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->FilterKind(), "RTF");
}

}  // namespace
}  // namespace wendrel::output
