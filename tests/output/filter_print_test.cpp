/*
 * Tests the print filter's layout by rendering documents through PrintedDocument and checking the
 * words it records, each with its page and drawn box. The table-driven test checks that every word
 * appears once and in order, on the expected number of pages, inside the body and without
 * overlapping another. Other tests check rows taller than a page, static bands, page masters, line
 * filling, indent and centring. Several drive the filter's handlers directly, as the processor
 * does for a plain result, to check the made-up page, tables, borders and the nesting limit. The
 * rest cover reset between runs, the page bitmap's ink, creation through the output method and
 * preview scrolling.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "output/filter_print.h"
#include "output/flow_words_detail.h"
#include "output/text_measure_detail.h"
#include "tests/output/print_support.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/exceptions.h"
#include "xslt/output_manager.h"

namespace wendrel::output {
namespace {

using test::FoDocument;
using test::NumberedWords;
using test::PrintedDocument;

// The A4 master of FoDocument at 96 dpi: 210mm x 297mm (794 x 1123 pixels) less 20mm (76 pixel) margins.
constexpr double kBodyLeft = 76, kBodyTop = 76, kBodyRight = 794 - 76, kBodyBottom = 1123 - 76;

// Writes each word as page:text@left,top, so a failed expectation shows where every word landed.
std::string Describe(const PrintedDocument& doc) {
  std::ostringstream out;
  for (const auto& w : doc.Words) out << w.Page << ":" << w.Text << "@" << w.Left << "," << w.Top << " ";
  return out.str();
}

// When Document is non-empty it is rendered whole, and Body is ignored.
struct LayoutCase {
  const char* Name;
  std::string Body;   // the flow's content
  std::string Words;  // every word expected, once and in order
  int Pages;
  std::string Document = "";  // a whole document instead of FoDocument(Body)
};

// Lets gtest print only the case's name when a case fails.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.Name; }

class PrintLayoutWords : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PrintLayoutWords, EveryWordOnceInOrderWithinTheBody) {
  const auto& c = GetParam();
  PrintedDocument doc;
  // Render returns false on failure and leaves the reason in doc.Error.
  ASSERT_TRUE(doc.Render(c.Document.empty() ? FoDocument(c.Body) : c.Document)) << doc.Error;
  // Both the filter's own page count and the number of pages actually printed must match the case.
  EXPECT_EQ(doc.Filter.PageCount(), c.Pages);
  EXPECT_EQ(doc.PageCount, c.Pages);
  EXPECT_EQ(doc.Text(), c.Words) << Describe(doc);
  // No word is drawn over another (a row lower than its cells would overdraw the next one).
  for (std::size_t i = 0; i < doc.Words.size(); ++i) {
    // The inner loop stops at the first word of another page, which relies on words being recorded
    // page by page; each word is compared with every later word on its page.
    for (std::size_t j = i + 1; j < doc.Words.size() && doc.Words[j].Page == doc.Words[i].Page; ++j) {
      const auto &a = doc.Words[i], &b = doc.Words[j];
      // The one-pixel allowance on every side keeps boxes that merely touch from counting as
      // overlap.
      const bool overlap = a.Left < b.Right - 1 && b.Left < a.Right - 1 && a.Top < b.Bottom - 1 && b.Top < a.Bottom - 1;
      EXPECT_FALSE(overlap) << a.Text << " and " << b.Text << " on page " << a.Page;
    }
  }
  // Every word must lie inside the body rectangle of the A4 master, give or take a pixel.
  for (const auto& w : doc.Words) {
    EXPECT_GE(w.Left, kBodyLeft - 1) << w.Text;
    EXPECT_LE(w.Right, kBodyRight + 1) << w.Text;
    EXPECT_GE(w.Top, kBodyTop - 1) << w.Text;
    EXPECT_LE(w.Bottom, kBodyBottom + 1) << w.Text;
  }
}

// Item i has the label "i." and a body of 30 numbered words starting at i*100, so item 2's body
// runs from w200 to w229.
std::string ListItems(int count) {
  std::string out;
  for (int i = 1; i <= count; ++i)
    out += "<fo:list-item><fo:list-item-label><fo:block>" + std::to_string(i) +
           ".</fo:block></fo:list-item-label><fo:list-item-body><fo:block>" + NumberedWords(30, i * 100) +
           "</fo:block></fo:list-item-body></fo:list-item>";
  return out;
}

// Gives the text expected from ListItems(count): each label followed by its body's words, all
// separated by single blanks.
std::string ListWords(int count) {
  std::string out;
  for (int i = 1; i <= count; ++i) out += (i > 1 ? " " : "") + std::to_string(i) + ". " + NumberedWords(30, i * 100);
  return out;
}

// Both sequences use the same A4 master; the 1200 words fill two pages, and the second sequence
// must start a page of its own, giving three.
std::string TwoSequences() {
  const std::string master =
      "<fo:simple-page-master master-name='A4' page-width='210mm' page-height='297mm' margin-top='20mm' "
      "margin-bottom='20mm' margin-left='20mm' margin-right='20mm'><fo:region-body/></fo:simple-page-master>";
  return "<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:layout-master-set>" + master +
         "</fo:layout-master-set>"
         "<fo:page-sequence master-name='A4'><fo:flow flow-name='xsl-region-body'><fo:block>" +
         NumberedWords(1200) +
         "</fo:block></fo:flow></fo:page-sequence>"
         "<fo:page-sequence master-name='A4'><fo:flow flow-name='xsl-region-body'><fo:block>second "
         "sequence</fo:block></fo:flow></fo:page-sequence></fo:root>";
}

// A paragraph longer than a page is split and not moved, whether or not it is first on its page.
// break-before odd-page on page one and break-before page first on a page add no page, while
// break-after cuts before the next block. Static content whose region the master lacks is not
// painted. The page number prints as 1, and leaders and images draw no word.
INSTANTIATE_TEST_SUITE_P(
    Documents, PrintLayoutWords,
    ::testing::Values(
        LayoutCase{"ShortParagraphs", "<fo:block>one two</fo:block><fo:block>three</fo:block>", "one two three", 1},
        LayoutCase{"LongDescriptionFirstOnItsPage", "<fo:block>" + NumberedWords(1500) + "</fo:block>",
                   NumberedWords(1500), 2},
        LayoutCase{"ParagraphTallerThanAPageAfterAnother",
                   "<fo:block>intro</fo:block><fo:block>" + NumberedWords(1500) + "</fo:block>",
                   "intro " + NumberedWords(1500), 3},
        LayoutCase{"WhiteSpaceSeparatesWordsAcrossRuns",
                   "<fo:block>Click <fo:inline>here</fo:inline> or\nthere<fo:inline> now</fo:inline></fo:block>",
                   "Click here or there now", 1},
        LayoutCase{"CentredTextWraps", "<fo:block text-align='center'>" + NumberedWords(200) + "</fo:block>",
                   NumberedWords(200), 1},
        LayoutCase{"RightAlignedTextWraps", "<fo:block text-align='end'>" + NumberedWords(200) + "</fo:block>",
                   NumberedWords(200), 1},
        LayoutCase{"WrappedListItems",
                   "<fo:list-block>" + ListItems(40) + "</fo:list-block><fo:block>after the list</fo:block>",
                   ListWords(40) + " after the list", 2},
        LayoutCase{"ListItemTallerThanAPage",
                   "<fo:block>intro</fo:block><fo:list-block><fo:list-item><fo:list-item-label><fo:block>1."
                   "</fo:block></fo:list-item-label><fo:list-item-body><fo:block>" +
                       NumberedWords(2500) + "</fo:block></fo:list-item-body></fo:list-item></fo:list-block>",
                   "intro 1. " + NumberedWords(2500), 4},
        LayoutCase{"NarrowColumn",
                   "<fo:list-block><fo:list-item><fo:list-item-label><fo:block>label</fo:block>"
                   "</fo:list-item-label><fo:list-item-body><fo:block>" +
                       NumberedWords(20) + "</fo:block></fo:list-item-body></fo:list-item></fo:list-block>",
                   "label " + NumberedWords(20), 1},
        LayoutCase{"PageNumberIsClosed", "<fo:block>page <fo:page-number/> of 10</fo:block>", "page 1 of 10", 1},
        LayoutCase{"LeaderIsClosed", "<fo:block>before<fo:leader/>after</fo:block>", "before after", 1},
        LayoutCase{"TwoSequences", "", NumberedWords(1200) + " second sequence", 3, TwoSequences()},
        LayoutCase{"OddPageOnPageOneDoesNotBreak", "<fo:block break-before='odd-page'>first</fo:block>", "first", 1},
        LayoutCase{"PageBreakFirstOnItsPageIsNone", "<fo:block break-before='page'>only</fo:block>", "only", 1},
        LayoutCase{"BreakAfterCutsBeforeTheNextBlock",
                   "<fo:block break-after='page'>first</fo:block><fo:block>second</fo:block>", "first second", 2},
        LayoutCase{"PreformattedLines", "<fo:block white-space='pre'>one two\nthree</fo:block>", "one two three", 1},
        LayoutCase{"PageBreakBetweenBlocks",
                   "<fo:block>first</fo:block><fo:block break-before='page'>second</fo:block>", "first second", 2},
        LayoutCase{"StaticContentWithoutItsRegionIsNotPainted", "", "body", 1,
                   FoDocument("<fo:block>body</fo:block>", "",
                              "<fo:static-content flow-name='xsl-region-before'><fo:block>header</fo:block>"
                              "</fo:static-content>")},
        LayoutCase{"ImageDrawsNothing", "<fo:block>before <fo:external-graphic src='x.png'/> after</fo:block>",
                   "before after", 1}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.Name); });

// The label holds one word a line and the body many, so the row runs over more than ten pages for
// the label but at most four for the body. Each page continues both cells from the top of the
// body.
TEST(PrintLayout, RowTallerThanAPageContinuesEveryCellSideBySide) {
  // A narrow label of one word a line needs many pages; the wide body beside it needs few.
  constexpr int kWords = 1500, kBodyFirst = 10001;
  PrintedDocument doc;
  ASSERT_TRUE(doc.Render(
      FoDocument("<fo:list-block><fo:list-item><fo:list-item-label><fo:block>" + NumberedWords(kWords) +
                 "</fo:block></fo:list-item-label><fo:list-item-body>"
                 "<fo:block>" +
                 NumberedWords(kWords, kBodyFirst) + "</fo:block></fo:list-item-body></fo:list-item></fo:list-block>")))
      << doc.Error;
  // Each cell's words once and in order, page by page; the body's words on the pages the label starts on.
  std::vector<const test::PrintedWord*> label, body;
  // Words are sorted into the two cells by their number: body words start at 10001 and label words
  // run from 1 to 1500; substr(1) drops the leading "w".
  for (const auto& w : doc.Words) (std::stoi(w.Text.substr(1)) >= kBodyFirst ? body : label).push_back(&w);
  ASSERT_EQ(label.size(), std::size_t(kWords)) << Describe(doc);
  ASSERT_EQ(body.size(), std::size_t(kWords)) << Describe(doc);
  for (int i = 0; i < kWords; ++i) {
    const auto at = static_cast<std::size_t>(i);
    EXPECT_EQ(label[at]->Text, "w" + std::to_string(i + 1));
    EXPECT_EQ(body[at]->Text, "w" + std::to_string(kBodyFirst + i));
  }
  EXPECT_GT(label.back()->Page, 10);
  EXPECT_EQ(body.front()->Page, 1);
  EXPECT_LE(body.back()->Page, 4);
  EXPECT_EQ(doc.PageCount, label.back()->Page);
  // On every page the body's words stand right of the label's, from the top of the body down.
  for (int page = 1; page <= body.back()->Page; ++page) {
    // The starting values are the far edges, so the first word on the page sets each minimum and
    // maximum.
    double labelRight = 0, bodyLeft = kBodyRight, labelTop = kBodyBottom, bodyTop = kBodyBottom;
    for (const auto* w : label)
      if (w->Page == page) labelRight = std::max(labelRight, w->Right), labelTop = std::min(labelTop, w->Top);
    for (const auto* w : body)
      if (w->Page == page) bodyLeft = std::min(bodyLeft, w->Left), bodyTop = std::min(bodyTop, w->Top);
    EXPECT_LT(labelRight, bodyLeft) << "page " << page;
    // On each page both cells start at the same height, within two pixels, and within 30 pixels of
    // the body's top.
    EXPECT_NEAR(labelTop, bodyTop, 2.0) << "page " << page;
    EXPECT_LT(bodyTop, kBodyTop + 30) << "page " << page;
  }
}

// At 96 dpi the before extent of 15mm is about 57 pixels and the after extent of 10mm about 38, so
// words above kBodyTop + 57 form the header band and body words must end 38 pixels above the
// margin.
TEST(PrintLayout, StaticContentRepeatsInItsBandWithThePageNumber) {
  PrintedDocument doc;
  const std::string regions = "<fo:region-before extent='15mm'/><fo:region-after extent='10mm'/>";
  const std::string header =
      "<fo:static-content flow-name='xsl-region-before'><fo:block>Header <fo:page-number/> "
      "end</fo:block></fo:static-content>";
  ASSERT_TRUE(doc.Render(FoDocument("<fo:block>" + NumberedWords(1500) + "</fo:block>", regions, header)));
  ASSERT_EQ(doc.Filter.PageCount(), 2);
  EXPECT_EQ(doc.PageCount, 2);
  for (int page = 1; page <= 2; ++page) {
    std::string band;
    for (const auto& w : doc.Words) {
      if (w.Page != page) continue;
      if (w.Top < kBodyTop + 57 - 1) {
        band += w.Text + " ";
        EXPECT_GE(w.Top, kBodyTop - 1);
      } else {
        EXPECT_LE(w.Bottom, kBodyBottom - 38 + 1) << w.Text;  // the body ends above the after band
      }
    }
    // The header is written again on every page, and its page number follows the page it is
    // painted on.
    EXPECT_EQ(band, "Header " + std::to_string(page) + " end ");
  }
}

TEST(PrintLayout, PageSequenceMasterGivesTheFirstPageItsOwnMaster) {
  PrintedDocument doc;
  // Builds an A4 master that differs from the others only in its top margin.
  auto a4Master = [](const char* name, const char* top) {
    return std::string("<fo:simple-page-master master-name='") + name +
           "' page-width='210mm' page-height='297mm' margin-top='" + top +
           "' margin-bottom='20mm' margin-left='20mm' margin-right='20mm'><fo:region-body/></fo:simple-page-master>";
  };
  const std::string master = a4Master("first", "100mm") + a4Master("rest", "20mm");
  ASSERT_TRUE(doc.Render(
      "<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:layout-master-set>" + master +
      "<fo:page-sequence-master master-name='book'><fo:single-page-master-reference master-name='first'/>"
      "<fo:repeatable-page-master-reference master-name='rest'/></fo:page-sequence-master></fo:layout-master-set>"
      "<fo:page-sequence master-name='book'><fo:flow flow-name='xsl-region-body'><fo:block>" +
      NumberedWords(2500) + "</fo:block></fo:flow></fo:page-sequence></fo:root>"))
      << doc.Error;
  ASSERT_GE(doc.PageCount, 3);
  EXPECT_EQ(doc.Text(), NumberedWords(2500));
  for (int page = 1; page <= doc.PageCount; ++page) {
    double top = 1e9;
    for (const auto& w : doc.Words)
      if (w.Page == page) top = std::min(top, w.Top);
    // The first page's 100mm top margin is 100/25.4*96, about 378 pixels; later pages use the 20mm
    // margin, about 76 pixels.
    EXPECT_NEAR(top, page == 1 ? 378 : 76, 1.0) << "page " << page;
  }
}

// Words are grouped into lines by a jump in their top. Each line must start at the body's left
// edge and must end only when the next word, after one blank, would pass the right edge.
TEST(PrintLayout, LinesStartAtTheBodyAndEndWhereTheNextWordWouldNotFit) {
  PrintedDocument doc;
  ASSERT_TRUE(doc.Render(FoDocument("<fo:block>" + NumberedWords(300) + "</fo:block>"))) << doc.Error;
  // The measure uses the font the filter lays plain blocks out in, 10-point Arial at 96 dpi, so
  // the widths match the drawn ones.
  TXpTextMeasure measure(96);
  measure.SetFont({"Arial", 10, false, false});
  const double blank = measure.TextWidth(" ");
  ASSERT_GT(doc.Words.size(), 2u);
  int lines = 1;
  EXPECT_NEAR(doc.Words[0].Left, kBodyLeft, 1.0);
  for (std::size_t i = 1; i < doc.Words.size(); ++i) {
    const auto& previous = doc.Words[i - 1];
    const auto& word = doc.Words[i];
    if (word.Top > previous.Top + 1) {
      ++lines;
      EXPECT_NEAR(word.Left, kBodyLeft, 1.0) << word.Text;
      // The first word of a line would not have fitted after the last word of the one before.
      EXPECT_GT(previous.Right + blank + measure.TextWidth(word.Text), kBodyRight - 1.5) << word.Text;
    }
  }
  EXPECT_GT(lines, 5);
}

// A 40-pixel indent shifts only the first word of the block; the first word of the second line
// starts back at the body's edge.
TEST(PrintLayout, TextIndentIndentsOnlyTheFirstLine) {
  PrintedDocument doc;
  ASSERT_TRUE(doc.Render(FoDocument("<fo:block text-indent='40px'>" + NumberedWords(60) + "</fo:block>")));
  ASSERT_GT(doc.Words.size(), 30u);
  EXPECT_NEAR(doc.Words[0].Left, kBodyLeft + 40, 1.0);
  const auto second =
      std::find_if(doc.Words.begin(), doc.Words.end(), [&](const auto& w) { return w.Top > doc.Words[0].Top + 1; });
  ASSERT_NE(second, doc.Words.end());
  EXPECT_NEAR(second->Left, kBodyLeft, 1.0);
}

// Lines are found by grouping words with the same top, and each line's extent from its first
// word's left to its last word's right must centre within two pixels of the body's middle.
TEST(PrintLayout, CentredLinesAreCentredInTheBody) {
  PrintedDocument doc;
  ASSERT_TRUE(doc.Render(FoDocument("<fo:block text-align='center'>" + NumberedWords(120) + "</fo:block>")));
  const double middle = (kBodyLeft + kBodyRight) / 2;
  // The first and last word of each line sit symmetrically about the middle.
  for (std::size_t first = 0; first < doc.Words.size();) {
    std::size_t last = first;
    while (last + 1 < doc.Words.size() && doc.Words[last + 1].Top < doc.Words[first].Top + 1) ++last;
    EXPECT_NEAR((doc.Words[first].Left + doc.Words[last].Right) / 2, middle, 2.0) << doc.Words[first].Text;
    first = last + 1;
  }
}

// Drives the handlers as the processor does for a result that is no XSL-FO document.
void PlainResult(TXpFilterPrint& filter, const std::u16string& text) {
  filter.ApplyStyleStart(nullptr);
  filter.ElementStart(nullptr, u"p");
  filter.Text(nullptr, text);
  filter.ElementEnd(nullptr, u"p");
  filter.ApplyStyleEnd(nullptr);
}

// A single CDATA section larger than a page is split across pages, with none of its words lost.
TEST(PrintLayout, LongCdataSectionFirstOnItsPageIsSplitNotLost) {
  PrintedDocument doc;
  doc.Filter.ApplyStyleStart(nullptr);
  doc.Filter.ElementStart(nullptr, u"p");
  doc.Filter.CDATASection(nullptr, xml::XpFromUtf8(NumberedWords(2500)), false);
  doc.Filter.ElementEnd(nullptr, u"p");
  doc.Filter.ApplyStyleEnd(nullptr);
  ASSERT_TRUE(doc.Print()) << doc.Error;
  EXPECT_GE(doc.PageCount, 2);
  EXPECT_EQ(doc.Text(), NumberedWords(2500));
}

// The layout walks the content by recursion: content nested deeper than a parsed document may be is
// refused with an error rather than running the stack over; content within the limit prints.
TEST(PrintLayout, ContentNestedDeeperThanAParsedDocumentIsRefused) {
  // 998 nested spans stay within the 1000-level limit and print. 3000 exceed it, and ApplyStyleEnd
  // throws because layout runs at the end of the result.
  for (const int depth : {998, 3000}) {
    PrintedDocument doc;
    doc.Filter.ApplyStyleStart(nullptr);
    for (int i = 0; i < depth; ++i) doc.Filter.ElementStart(nullptr, u"span");
    doc.Filter.Text(nullptr, u"deep");
    for (int i = 0; i < depth; ++i) doc.Filter.ElementEnd(nullptr, u"span");
    if (depth > 1000) {
      EXPECT_THROW(doc.Filter.ApplyStyleEnd(nullptr), xml::EXpException);
      continue;
    }
    doc.Filter.ApplyStyleEnd(nullptr);
    ASSERT_TRUE(doc.Print()) << doc.Error;
    EXPECT_EQ(doc.Text(), "deep");
  }
}

// The made-up page is 806 by 1141 pixels with a 94-pixel inset on each side, so text may reach x =
// 806 - 94 = 712 and y = 1141 - 94 = 1047.
TEST(PrintLayout, PlainResultUsesTheMadeUpPageInsetBy94Pixels) {
  PrintedDocument doc;
  PlainResult(doc.Filter, xml::XpFromUtf8(NumberedWords(2000)));
  ASSERT_TRUE(doc.Print()) << doc.Error;
  EXPECT_EQ(doc.Filter.BitmapWidth(), 806);
  EXPECT_EQ(doc.Filter.BitmapHeight(), 1141);
  EXPECT_EQ(doc.Text(), NumberedWords(2000));
  double left = 1e9, top = 1e9, right = 0, bottom = 0;
  for (const auto& w : doc.Words) {
    left = std::min(left, w.Left);
    top = std::min(top, w.Top);
    right = std::max(right, w.Right);
    bottom = std::max(bottom, w.Bottom);
  }
  EXPECT_NEAR(left, 94, 1);
  EXPECT_NEAR(top, 94, 1);
  EXPECT_LE(right, 712 + 1);
  // The lower bounds show the text really fills the inset width and height, within 40 pixels of
  // the edges.
  EXPECT_GT(right, 712 - 40);
  EXPECT_LE(bottom, 1047 + 1);
  EXPECT_GT(bottom, 1047 - 40);
}

// An attribute given before the first element applies to the whole body. At 30pt (40 pixels) every
// word must be taller than 30 pixels and end above the bottom inset.
TEST(PrintLayout, BodyAttributesAreLaidOutAsTheyArePainted) {
  // The body's font is three times the default: pages cut at the default size would spill off the paper.
  PrintedDocument doc;
  doc.Filter.ApplyStyleStart(nullptr);
  doc.Filter.Attribute(nullptr, u"font-size", u"30pt");
  doc.Filter.ElementStart(nullptr, u"p");
  doc.Filter.Text(nullptr, xml::XpFromUtf8(NumberedWords(1500)));
  doc.Filter.ElementEnd(nullptr, u"p");
  doc.Filter.ApplyStyleEnd(nullptr);
  ASSERT_TRUE(doc.Print()) << doc.Error;
  EXPECT_EQ(doc.Text(), NumberedWords(1500));
  EXPECT_GT(doc.PageCount, 8);
  for (const auto& w : doc.Words) {
    ASSERT_LE(w.Bottom, doc.Filter.BitmapHeight() - 94 + 1) << w.Text << " on page " << w.Page;
    ASSERT_GT(w.Bottom - w.Top, 30) << w.Text << " is not in the body's font";
  }
}

// The fixed columns of 900 and 600 pixels together exceed the 618-pixel table, so they are scaled
// down. The "*" column still gets a blank's width and draws one word a line.
TEST(PrintLayout, FixedColumnsWiderThanTheTableAreScaledAndStarColumnsStillDraw) {
  PrintedDocument doc;
  auto& f = doc.Filter;
  f.ApplyStyleStart(nullptr);
  f.ElementStart(nullptr, u"table");
  f.ElementStart(nullptr, u"tr");
  const std::pair<const char16_t*, const char16_t*> cells[] = {
      {u"900", u"alpha beta"}, {u"*", u"gamma delta"}, {u"600", u"epsilon zeta"}};
  for (const auto& [width, text] : cells) {
    f.ElementStart(nullptr, u"td");
    f.Attribute(nullptr, u"width", width);
    f.Text(nullptr, text);
    f.ElementEnd(nullptr, u"td");
  }
  f.ElementEnd(nullptr, u"tr");
  f.ElementEnd(nullptr, u"table");
  f.ElementStart(nullptr, u"p");
  f.Text(nullptr, u"after");
  f.ElementEnd(nullptr, u"p");
  f.ApplyStyleEnd(nullptr);
  ASSERT_TRUE(doc.Print()) << doc.Error;
  // The "*" column is left a blank's width: each of its lines holds one word, all drawn.
  std::vector<std::string> words;
  for (const auto& w : doc.Words) words.push_back(w.Text);
  // Sorting makes the comparison independent of the order in which the cells' words are drawn.
  std::sort(words.begin(), words.end());
  EXPECT_EQ(words, (std::vector<std::string>{"after", "alpha", "beta", "delta", "epsilon", "gamma", "zeta"}));
  for (const auto& w : doc.Words) {
    EXPECT_GE(w.Left, 94 - 1) << w.Text;
    EXPECT_LE(w.Right, 712 + 1) << w.Text;
  }
}

// The table is laid out and painted straight into PageBitmap, without Print. Its 300-pixel width
// starts at the 94-pixel inset, so red border pixels are expected from about x = 94 to 394, with
// the blue left border at x = 94.
TEST(PrintLayout, TableBordersAreDrawnInTheirColourAroundTheRows) {
  PrintedDocument doc;
  auto& f = doc.Filter;
  f.ApplyStyleStart(nullptr);
  f.ElementStart(nullptr, u"table");
  f.Attribute(nullptr, u"width", u"300px");
  f.Attribute(nullptr, u"border-width", u"3px");
  f.Attribute(nullptr, u"border-color", u"red");
  f.Attribute(nullptr, u"border-left-color", u"blue");
  for (int row = 0; row < 3; ++row) {
    f.ElementStart(nullptr, u"tr");
    f.ElementStart(nullptr, u"td");
    f.Text(nullptr, u"cell text that wraps over more than one line in its column");
    f.ElementEnd(nullptr, u"td");
    f.ElementEnd(nullptr, u"tr");
  }
  f.ElementEnd(nullptr, u"table");
  f.ApplyStyleEnd(nullptr);
  TXpCanvas& bitmap = f.PageBitmap();
  const unsigned char* pixels = bitmap.Pixels();
  int redLeft = 10000, redRight = 0, blueTop = 10000, blueBottom = 0, blueX = -1;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      // Each pixel is four bytes: blue, green, red, then one unused. A pixel counts as red or blue
      // when that channel is above 200 and the other two are below 60.
      const auto* p = pixels + y * bitmap.Stride() + x * 4;  // blue, green, red, unused
      if (p[2] > 200 && p[1] < 60 && p[0] < 60) {
        redLeft = std::min(redLeft, x);
        redRight = std::max(redRight, x);
      }
      if (p[0] > 200 && p[1] < 60 && p[2] < 60) {
        blueTop = std::min(blueTop, y);
        blueBottom = std::max(blueBottom, y);
        blueX = x;
      }
    }
  }
  EXPECT_NEAR(redLeft, 94, 3);
  EXPECT_NEAR(redRight, 94 + 300, 3);
  EXPECT_NEAR(blueX, 94, 3);
  // Three rows of wrapped text: the left border spans them all.
  EXPECT_GT(blueBottom - blueTop, 3 * 2 * 14);
}

// Reset clears the page count, so a second run starts from nothing. An empty result then leaves a
// blank page instead of the previous run's last page.
TEST(PrintFilter, RunsTwiceAndForgetsThePreviousRun) {
  PrintedDocument doc;
  ASSERT_TRUE(doc.Render(FoDocument("<fo:block>" + NumberedWords(1500) + "</fo:block>")));
  EXPECT_EQ(doc.Filter.PageCount(), 2);
  doc.Filter.Reset();
  EXPECT_EQ(doc.Filter.PageCount(), 0);  // a stale count would make a middle page look like the last
  ASSERT_TRUE(doc.Render(FoDocument("<fo:block>again</fo:block>"))) << doc.Error;
  EXPECT_EQ(doc.Filter.PageCount(), 1);
  EXPECT_EQ(doc.Text(), "again");

  // An empty result leaves a blank page, not the last one shown.
  doc.Filter.ApplyStyleStart(nullptr);
  doc.Filter.ApplyStyleEnd(nullptr);
  TXpCanvas& bitmap = doc.Filter.PageBitmap();
  const unsigned char* pixels = bitmap.Pixels();
  int inked = 0;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width() * 4; ++x) inked += pixels[y * bitmap.Stride() + x] < 255 && x % 4 != 3;
  EXPECT_EQ(inked, 0);
}

TEST(PrintFilter, PageBitmapHoldsInkOnlyInsideTheBody) {
  PrintedDocument doc;
  ASSERT_TRUE(doc.Render(FoDocument("<fo:block font-size='14pt' font-weight='bold'>Title</fo:block><fo:block>" +
                                    NumberedWords(400) +
                                    "</fo:block><fo:block><fo:leader leader-length='100%' "
                                    "rule-thickness='2px'/></fo:block>")));
  // SetPageCurrent(1) selects the page that PageBitmap then paints.
  doc.Filter.SetPageCurrent(1);
  TXpCanvas& bitmap = doc.Filter.PageBitmap();
  // Written next to the test for a person to look at.
  EXPECT_TRUE(bitmap.WritePng(WENDREL_TEST_ARTEFACTS "/print_page1.png"));
  const unsigned char* pixels = bitmap.Pixels();
  int inside = 0, outside = 0;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      const auto* pixel = pixels + y * bitmap.Stride() + x * 4;
      // A pixel with every colour channel above 128 counts as background; any darker one is ink
      // and must lie inside the body, with a one-pixel allowance.
      if (pixel[0] > 128 && pixel[1] > 128 && pixel[2] > 128) continue;
      const bool inBody = x >= kBodyLeft - 1 && x <= kBodyRight + 1 && y >= kBodyTop - 1 && y <= kBodyBottom + 1;
      ++(inBody ? inside : outside);
    }
  }
  EXPECT_GT(inside, 1000);
  EXPECT_EQ(outside, 0);
}

// An xsl:output whose method is qualified by the output-method namespace makes the manager create
// the print filter, which reports "PRINT" as its kind.
TEST(PrintFilter, PrintOutputMethodMakesThePrintFilter) {
  XpRegisterOutput();
  xml::TXpDocument styleSheet;
  auto output = styleSheet.CreateElement(u"xsl:output");
  styleSheet.AppendChild(output);
  output->SetAttribute(u"xmlns:w", xslt::kXpOutputMethodNamespace);
  xslt::TXpOutputManager manager;
  manager.SetProperty(u"method", u"w:print", output.get(), 1);
  const auto filter = manager.CreateFilter();
  ASSERT_NE(dynamic_cast<TXpFilterPrint*>(filter.get()), nullptr);
  EXPECT_EQ(filter->FilterKind(), "PRINT");
}

// Scroll limits are the bitmap's size less the control's, clamped at zero. With the default paper
// the bitmap is 816 by 1056, so a 300 by 200 control gives limits of 816 - 300 = 516 and 1056 -
// 200 = 856. The vertical position is clamped to its limit, while a negative horizontal position
// is kept and Paint clips the copy instead.
TEST(PrintFilter, SlideLimitsAndCurrentPage) {
  TXpFilterPrint filter;
  filter.ReadPaper = [] { return TXpPaper{}; };
  int invalidated = 0;
  filter.OnInvalidate = [&] { ++invalidated; };
  // Before any result is rendered a request for page 0 settles on page 1 and does not invalidate
  // the display.
  filter.SetPageCurrent(0);
  EXPECT_EQ(filter.PageCurrent(), 1);
  EXPECT_EQ(invalidated, 0);

  PlainResult(filter, u"text");
  EXPECT_EQ(filter.BitmapWidth(), 816);
  EXPECT_EQ(filter.BitmapHeight(), 1056);
  filter.Resize(2000, 2000);
  EXPECT_EQ(filter.HorizontalLimit(), 0);
  EXPECT_EQ(filter.VerticalLimit(), 0);
  filter.SetHSlidePosition(50);
  filter.SetVSlidePosition(50);
  EXPECT_EQ(filter.HSlidePosition(), 0);
  EXPECT_EQ(filter.VSlidePosition(), 0);

  filter.Resize(300, 200);
  EXPECT_EQ(filter.HorizontalLimit(), 516);
  EXPECT_EQ(filter.VerticalLimit(), 856);
  filter.SetVSlidePosition(5000);
  EXPECT_EQ(filter.VSlidePosition(), 856);
  filter.SetHSlidePosition(-20);  // kept as given; the copy is clipped to the bitmap
  EXPECT_EQ(filter.HSlidePosition(), -20);
  // The copy starts at source x 0 because the position is negative, and its width shrinks by the
  // 20 pixels left of the bitmap, from 300 to 280.
  const auto copy = filter.Paint();
  EXPECT_EQ(copy.SourceX, 0);
  EXPECT_EQ(copy.Width, 280);
  EXPECT_EQ(copy.SourceY, 856);
  EXPECT_EQ(copy.Height, 200);
  // Growing the control to 1000 pixels tall lowers the limit to 1056 - 1000 = 56, and the vertical
  // position follows it down.
  filter.Resize(300, 1000);  // a taller control lowers the vertical position to the new limit
  EXPECT_EQ(filter.VSlidePosition(), 56);
  // With one page only, a request for page 2 stays on page 1; the changes made above have
  // invalidated the display at least once.
  filter.SetPageCurrent(2);
  EXPECT_EQ(filter.PageCurrent(), 1);
  EXPECT_GT(invalidated, 0);
}

}  // namespace
}  // namespace wendrel::output
