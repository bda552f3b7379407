/*
 * Table-driven checks of the string filters in text_filters.h and of platform::LowerCase. It also
 * checks ContainsText and how TextLines splits text. Every filter shares the signature
 * string(string_view), so one table holds them all, each row paired with a printable name for
 * failure messages.
 */
#include "app/feed/text_filters.h"
#include "platform/text_kit.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace wendrel::app {
namespace {

// Holds a plain function pointer, which is why every filter under test must take a string_view and
// return a string.
struct FilterCase {
  std::string (*filter)(std::string_view);
  const char* name;
  std::string input;
  std::string expected;
};

// RevertSpace leaves a short "%2" as it is. ConvertCRLF drops CR and LF rather than replacing
// them. TrimDoubleSpace replaces each non-overlapping pair of spaces with one, so 3 spaces give 2,
// 4 give 2 and 5 give 3. It leaves tabs, NUL bytes and broken UTF-8 untouched.
TEST(TextFilters, RewriteSpacesLineBreaksAmpersandsAndCData) {
  // ConvertAmp keeps an ampersand only where it starts a reference the rows accept. That means the
  // lower-case amp, lt, gt, eacute, quot and apos entities, or a decimal or lower-case x numeric
  // reference to a valid code point ending in ";". &AMP;, &hellip;, &#XE9;, &#0;, surrogates,
  // values above 0x10FFFF and references with no ";" are escaped.
  const FilterCase cases[] = {
      {ConvertSpace, "ConvertSpace", "http://a.com/my feed.xml", "http://a.com/my%20feed.xml"},
      {ConvertSpace, "ConvertSpace", "  ", "%20%20"},
      {RevertSpace, "RevertSpace", "my%20feed%20%20x", "my feed  x"},
      {RevertSpace, "RevertSpace", "%2%20", "%2 "},
      {ConvertCRLF, "ConvertCRLF", "a\r\nb\rc\nd", "abcd"},
      {ConvertAmp, "ConvertAmp", "Tom &amp; Jerry & Co", "Tom &amp; Jerry &amp; Co"},
      {ConvertAmp, "ConvertAmp", "A & B & C", "A &amp; B &amp; C"},
      {ConvertAmp, "ConvertAmp", "&lt;b&gt; & x", "&lt;b&gt; &amp; x"},
      {ConvertAmp, "ConvertAmp", "Q&amp;A: &#8220;quoted&#8221; &amp; done",
       "Q&amp;A: &#8220;quoted&#8221; &amp; done"},
      {ConvertAmp, "ConvertAmp", "caf&eacute; &#xE9;&#XE9; &quot;&apos;", "caf&eacute; &#xE9;&amp;#XE9; &quot;&apos;"},
      {ConvertAmp, "ConvertAmp", "AT&T; ?a=1&b=2 &AMP; &hellip; &;",
       "AT&amp;T; ?a=1&amp;b=2 &amp;AMP; &amp;hellip; &amp;;"},
      {ConvertAmp, "ConvertAmp", "&#0; &#xD800; &#x110000; &#65; &#9;",
       "&amp;#0; &amp;#xD800; &amp;#x110000; &#65; &#9;"},
      {ConvertAmp, "ConvertAmp", "&#123456789; &#x; &# 1; &amp", "&amp;#123456789; &amp;#x; &amp;# 1; &amp;amp"},
      {ConvertAmp, "ConvertAmp", "no ampersand; here", "no ampersand; here"},
      {ConvertAmp, "ConvertAmp", "", ""},
      {TrimDoubleSpace, "TrimDoubleSpace", "a b", "a b"},
      {TrimDoubleSpace, "TrimDoubleSpace", "a  b", "a b"},
      {TrimDoubleSpace, "TrimDoubleSpace", "a   b", "a  b"},
      {TrimDoubleSpace, "TrimDoubleSpace", "a    b", "a  b"},
      {TrimDoubleSpace, "TrimDoubleSpace", "a     b", "a   b"},
      {TrimDoubleSpace, "TrimDoubleSpace", "\t\tx  \n", "\t\tx \n"},
      {TrimDoubleSpace, "TrimDoubleSpace", std::string("a\0  b", 5), std::string("a\0 b", 4)},
      {TrimDoubleSpace, "TrimDoubleSpace", "  caf\xC3\xA9  \xFF\xC3  \xE2\x80\x9C ",
       " caf\xC3\xA9 \xFF\xC3 \xE2\x80\x9C "},
      {TrimDoubleSpaceAndAscii, "TrimDoubleSpaceAndAscii", "a\t  b\r\n", "a b"},
      {TrimDoubleSpaceAndAscii, "TrimDoubleSpaceAndAscii", "caf\xC3\xA9 \xC2\xA9 \xC2\xAE", "caf \xC2\xA9 "},
      {TrimDoubleSpaceAndAscii, "TrimDoubleSpaceAndAscii", "x\xFF\xC3y", "xy"},
      {platform::LowerCase, "LowerCase", "&LT;IFrame \xC3\x89", "&lt;iframe \xC3\x89"},
      {CDataSection, "CDataSection", "a<b>", "<![CDATA[a<b>]]>"},
      {CDataSection, "CDataSection", "x]]>y]]>", "<![CDATA[x]]]]><![CDATA[>y]]]]><![CDATA[>]]>"},
  };
  // CDataSection splits each "]]>" across two sections, so "x]]>" closes after "]]" and reopens
  // before ">". The message prints the filter name and its input.
  for (const FilterCase& c : cases) {
    EXPECT_EQ(c.filter(c.input), c.expected) << c.name << "(\"" << c.input << "\")";
  }
}

// Matching is case-sensitive. An empty needle never matches, even inside empty text.
TEST(TextFilters, EmptyTextNeverMatches) {
  EXPECT_TRUE(ContainsText("Breaking news", "news"));
  EXPECT_FALSE(ContainsText("Breaking news", "News"));
  EXPECT_FALSE(ContainsText("Breaking news", ""));
  EXPECT_FALSE(ContainsText("", ""));
  EXPECT_FALSE(ContainsText("", "a"));
}

// A lone CR counts as a break only when the text has no LF at all. Otherwise it stays inside the
// line, as in "a\rb\r". A final terminator adds no empty last line, and empty text gives no lines.
TEST(TextFilters, TextLinesEndAtLineFeedsOrAtCarriageReturnsWithoutThem) {
  using Lines = std::vector<std::string_view>;
  const struct {
    std::string_view text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\nc", {"a", "b", "c"}},
      {"a\n", {"a"}},
      {"a\n\n\r\nb", {"a", "", "", "b"}},
      {"a\rb\r\r\n", {"a\rb\r"}},
      {"\r", {""}},
      {"a\rb\r\rc\r", {"a", "b", "", "c"}},
      {"[A]\rk=1\r", {"[A]", "k=1"}},
  };
  // Each row is named by its text, because several rows differ only in where CRs fall.
  for (const auto& c : cases) EXPECT_EQ(TextLines(c.text), c.lines) << "text \"" << c.text << "\"";
}

}  // namespace
}  // namespace wendrel::app
