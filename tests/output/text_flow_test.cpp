/*
 * Checks the pure pieces that text layout is built from, each through its own free function or
 * small class: a font-family list becomes a font kind and then a Liberation font file, text is
 * measured from that font's metrics, byte strings are cleaned to valid UTF-8, text runs are split
 * into words, words are broken into lines, and forced breaks or overflow decide where a page is
 * cut. TXpTextMeasure is the only stateful piece here: SetFont chooses the face and size that
 * later TextWidth, LineHeight and Ascent calls use. SplitWords is fed run after run with one
 * shared flag, so a space at the end of one run marks the first word of the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/flow_words_detail.h"
#include "output/page_cut_detail.h"
#include "output/text_measure_detail.h"

namespace wendrel::output {
namespace {

// The list is read from left to right with quotes and blanks trimmed, and the first recognised
// name decides; unknown names and the empty string give Sans.
TEST(FontFamilies, FamilyListPicksTheFirstKnownName) {
  struct Case {
    const char* Families;
    TXpFontKind Kind;
  };
  const Case cases[] = {
      {"Arial", TXpFontKind::Sans},
      {"sans-serif", TXpFontKind::Sans},
      {"Times New Roman", TXpFontKind::Serif},
      {"SERIF", TXpFontKind::Serif},
      {"Courier New", TXpFontKind::Mono},
      {"monospace", TXpFontKind::Mono},
      {"Wingdings", TXpFontKind::Sans},
      {"", TXpFontKind::Sans},
      {"Wingdings, 'Times New Roman', monospace", TXpFontKind::Serif},
      {" \"Courier New\" ,serif", TXpFontKind::Mono},
  };
  for (const auto& c : cases) EXPECT_EQ(FontKindOf(c.Families), c.Kind) << c.Families;
}

// The kind picks the family and the two flags pick the style, with both flags together giving
// BoldItalic.
TEST(FontFamilies, BoldAndItalicPickTheirOwnFiles) {
  EXPECT_EQ(FontFileOf(TXpFontKind::Sans, false, false),
            "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
  EXPECT_EQ(FontFileOf(TXpFontKind::Serif, true, false),
            "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf");
  EXPECT_EQ(FontFileOf(TXpFontKind::Mono, false, true),
            "/usr/share/fonts/truetype/liberation2/LiberationMono-Italic.ttf");
  EXPECT_EQ(FontFileOf(TXpFontKind::Sans, true, true),
            "/usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf");
}

// At 96 dpi, 10pt is 96 × 10 / 72 = 40/3 ≈ 13.33 px per em, so "abcd" in the monospaced face is 4
// × 0.6001 × 13.33 ≈ 32.0 px.
TEST(TextMeasure, WidthsScaleLinearlyAndFollowTheFace) {
  TXpTextMeasure measure(96);
  measure.SetFont({"Courier New", 10, false, false});
  // Liberation Mono advances 1229/2048 em per glyph: 10pt at 96 dpi is 13.333 px per em.
  EXPECT_NEAR(measure.TextWidth("abcd"), 4 * 1229.0 / 2048 * 40 / 3, 1e-9);
  EXPECT_NEAR(measure.TextWidth("\xC3\xA9"), measure.TextWidth("e"), 1e-9);  // one glyph, two bytes
  const double small = measure.TextWidth("Hello");
  measure.SetFont({"Courier New", 20, false, false});
  EXPECT_NEAR(measure.TextWidth("Hello"), 2 * small, 1e-9);

  measure.SetFont({"Arial", 10, false, false});
  const double regular = measure.TextWidth("Wide words");
  measure.SetFont({"Arial", 10, true, false});
  EXPECT_GT(measure.TextWidth("Wide words"), regular);
  EXPECT_GT(measure.LineHeight(), measure.Ascent());
  // 2288/2048 em at 13.33 px per em gives a line height of about 14.9 px.
  EXPECT_NEAR(measure.LineHeight(), 2288.0 / 2048 * 40 / 3, 1e-9);
  EXPECT_EQ(measure.TextWidth(""), 0);
  EXPECT_GT(measure.TextWidth("\xFF\xC3"), 0);  // malformed bytes still measure, as replacement glyphs
}

// Each invalid sequence becomes a single U+FFFD (EF BF BD): a stray byte, a sequence cut off at
// the end, a surrogate, an overlong form and even NUL. A valid four-byte character passes through
// unchanged.
TEST(TextMeasure, ValidUtf8ReplacesWhatCannotBeDrawn) {
  struct Case {
    std::string In, Out;
  };
  const std::string bad = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain \xC3\xA9t\xC3\xA9", "plain \xC3\xA9t\xC3\xA9"},
      {"a\xFFz", "a" + bad + "z"},
      {"cut\xE2\x82", "cut" + bad},
      {"\xED\xA0\x80", bad},  // a surrogate
      {"\xC0\xAF", bad},      // overlong "/"
      {std::string("a\0b", 3), "a" + bad + "b"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidUtf8(c.In), c.Out) << c.In;
}

// Writes "_" before each word that has a space before it and "|" after every word, so "Click here"
// gives "Click|_here|".
std::string Joined(const std::vector<TXpWord>& words) {
  std::string out;
  for (const auto& word : words) out += (word.SpaceBefore ? "_" : "") + std::string(word.Text) + "|";
  return out;
}

// The carried flag outlives each call: a run that ends in blanks marks the next run's first word,
// a run of blanks alone adds no word but keeps the flag set, and leading blanks mark even the very
// first word.
TEST(FlowWords, AnyXmlSpaceSeparatesWordsCollapsedAcrossRuns) {
  struct Case {
    std::vector<const char*> Runs;
    const char* Expected;  // "_" marks a word with space before it
  };
  const Case cases[] = {
      {{"line\nnext"}, "line|_next|"},
      {{"a\tb\r\nc  d"}, "a|_b|_c|_d|"},
      {{"Click ", "here"}, "Click|_here|"},
      {{"Click", " here"}, "Click|_here|"},
      {{"Click", "here"}, "Click|here|"},
      {{"a\n", "  ", " b"}, "a|_b|"},
      {{"  lead"}, "_lead|"},
      {{""}, ""},
  };
  for (const auto& c : cases) {
    bool carried = false;
    std::vector<TXpWord> all;
    for (const char* run : c.Runs) {
      for (const auto& word : SplitWords(run, carried)) all.push_back(word);
    }
    EXPECT_EQ(Joined(all), c.Expected) << c.Runs.front();
  }
}

TEST(FlowWords, LinesTakeWordsWhileTheyFitAndAlwaysTheirFirst) {
  // Widths 30, blank 5: "30 30" is 65 wide.
  const auto lines = BreakLines({30, 30, 30, 200, 10}, 5, 65, 70);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].First, 0u);
  EXPECT_EQ(lines[0].Count, 2u);
  EXPECT_EQ(lines[0].Width, 65);
  EXPECT_EQ(lines[1].First, 2u);
  EXPECT_EQ(lines[1].Count, 1u);
  EXPECT_EQ(lines[2].First, 3u);  // wider than the line: alone, never dropped
  EXPECT_EQ(lines[2].Width, 200);
  EXPECT_EQ(lines[3].First, 4u);
  EXPECT_TRUE(BreakLines({}, 5, 10, 10).empty());
  // Even with negative limits, each word gets a line of its own rather than being lost.
  EXPECT_EQ(BreakLines({5, 5}, 1, -20, -20).size(), 2u);  // a negative width still shows each word
}

TEST(PageCut, ForcedBreaksFollowPageParityAndNeverMakeEmptyPages) {
  struct Case {
    const char16_t* Value;
    int32_t Page;
    bool HasContent;
    bool Cuts;
  };
  // "page" cuts only when the page already has content; "odd-page" cuts on page 2 and "even-page"
  // on page 1, so a break toward the parity the page already has is a no-op; "auto", "column" and
  // the empty value never cut.
  const Case cases[] = {
      {u"page", 1, true, true},     {u"page", 1, false, false},    {u"odd-page", 1, true, false},
      {u"odd-page", 2, true, true}, {u"even-page", 1, true, true}, {u"even-page", 2, true, false},
      {u"auto", 1, true, false},    {u"column", 3, true, false},   {u"", 1, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ForcedBreakCuts(ParseBreak(c.Value), c.Page, c.HasContent), c.Cuts)
        << std::string(c.Value, c.Value + std::char_traits<char16_t>::length(c.Value)) << " page " << c.Page;
  }
}

TEST(PageCut, AnOverflowingFirstChildIsSplitOrKeptNeverMoved) {
  // When the first flag is false, the result is BeforeChild whatever the second flag is; when it
  // is true, the second flag chooses between InsideChild and Keep.
  EXPECT_EQ(OverflowCut(false, true), TXpOverflowCut::BeforeChild);
  EXPECT_EQ(OverflowCut(false, false), TXpOverflowCut::BeforeChild);
  EXPECT_EQ(OverflowCut(true, true), TXpOverflowCut::InsideChild);
  EXPECT_EQ(OverflowCut(true, false), TXpOverflowCut::Keep);
  // 35 holds three lines of 10, and the 5 left after 30 holds none; the last flag turns that 0
  // into 1, and a zero line height gives 0.
  EXPECT_EQ(LinesThatFit(0, 10, 35, false), 3);
  EXPECT_EQ(LinesThatFit(30, 10, 35, false), 0);
  EXPECT_EQ(LinesThatFit(30, 10, 35, true), 1);
  EXPECT_EQ(LinesThatFit(0, 0, 35, false), 0);
}

}  // namespace
}  // namespace wendrel::output
