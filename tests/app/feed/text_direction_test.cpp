#include "app/feed/text_direction.h"

#include <gtest/gtest.h>

#include "tests/app/feed/direction_names.h"

namespace wendrel::app {
namespace {

using testing::Named;
using testing::Spelled;

struct DirectionCase {
  const char* input;
  TextForm form;
  const char* expected;
};

TEST(TextDirection, UnpairedControlsGoAndPairedOnesStay) {
  const DirectionCase cases[] = {
      // Unpaired: an override or embedding left open, an isolate left open, pops that close nothing.
      {"safe<RLO>gpj.exe", TextForm::Plain, "safegpj.exe"},
      {"<LRE>a<RLE>b", TextForm::Plain, "ab"},
      {"a<PDF>b<PDI>c", TextForm::Plain, "abc"},
      {"<RLI>tail", TextForm::Plain, "tail"},
      {"<PDF><RLO>x", TextForm::Plain, "x"},
      // Paired, also nested; a second pop closes nothing.
      {"safe<RLO>gpj<PDF>.exe", TextForm::Plain, "safe<RLO>gpj<PDF>.exe"},
      {"a<FSI>b<PDI>c<LRI>d<PDI>", TextForm::Plain, "a<FSI>b<PDI>c<LRI>d<PDI>"},
      {"<RLE>a<LRO>b<PDF>c<PDF>", TextForm::Plain, "<RLE>a<LRO>b<PDF>c<PDF>"},
      {"<RLO>a<PDF><PDF>", TextForm::Plain, "<RLO>a<PDF>"},
      // An isolate's pop ends the embeddings opened inside it; an embedding's pop does not reach past an
      // open isolate.
      {"<RLI>a<RLO>b<PDI>c", TextForm::Plain, "<RLI>ab<PDI>c"},
      {"<RLO>a<RLI>b<PDF>c<PDI>", TextForm::Plain, "a<RLI>bc<PDI>"},
      // Right-to-left writing and the marks are no controls to pair.
      {"\u05E9\u05DC\u05D5\u05DD world", TextForm::Plain, "\u05E9\u05DC\u05D5\u05DD world"},
      {"\u0645\u0631\u062D\u0628\u0627 \u200F(1)", TextForm::Plain, "\u0645\u0631\u062D\u0628\u0627 \u200F(1)"},
      {"\u2065 \u202F \u2014 \u20AC", TextForm::Plain, "\u2065 \u202F \u2014 \u20AC"},
      // HTML writes them as numeric references too, with or without ";"; plain text only as characters.
      {"safe&#x202E;gpj.exe", TextForm::Html, "safegpj.exe"},
      {"safe&#8238gpj &#X202e;x &#x0202E;", TextForm::Html, "safegpj x "},
      {"a&#x202E;b&#8236;c", TextForm::Html, "a&#x202E;b&#8236;c"},
      {"x&#x2067;y<RLO>z", TextForm::Html, "xyz"},
      {"safe&#x202E;gpj.exe", TextForm::Plain, "safe&#x202E;gpj.exe"},
      {"&#; &#x; &#99999999999999999999; &#8217;", TextForm::Html, "&#; &#x; &#99999999999999999999; &#8217;"},
      // Cut characters and empty text.
      {"\xE2\x80", TextForm::Plain, "\xE2\x80"},
      {"", TextForm::Plain, ""},
  };
  for (const DirectionCase& c : cases) {
    EXPECT_EQ(Named(WithoutUnpairedDirectionControls(Spelled(c.input), c.form)), c.expected)
        << c.input << (c.form == TextForm::Html ? " (HTML)" : "");
  }
}

TEST(TextDirection, IsolatedTextWrapsTheTextInAFirstStrongIsolate) {
  EXPECT_EQ(Named(IsolatedText(Spelled("safe<RLO>gpj.exe"))), "<FSI>safe<RLO>gpj.exe<PDI>");
  EXPECT_EQ(Named(IsolatedText("\u05D7\u05D3\u05E9\u05D5\u05EA")), "<FSI>\u05D7\u05D3\u05E9\u05D5\u05EA<PDI>");
  EXPECT_EQ(Named(IsolatedText("")), "<FSI><PDI>");
}

}  // namespace
}  // namespace wendrel::app
