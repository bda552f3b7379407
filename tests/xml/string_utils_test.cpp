/*
 * Tests the UTF-16 string helpers, which count positions from 1 and answer 0 or an empty string
 * when nothing fits, along with the path helpers, the rounding helpers that saturate instead of
 * overflowing, and the UTF-8 conversions that turn malformed input into U+FFFD.
 */
#include "xml/string_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "xml/utf8_text.h"

namespace wendrel::xml {
namespace {

// Index 2 of "abc" starts at 'b' and the count of 10 is cut at the end, giving "bc". Index 0, an
// index past 3, a negative index and a negative count all give "".
TEST(StringUtils, CopyCutsAtTheEndAndRefusesBadRanges) {
  struct Case {
    std::u16string_view s;
    int index;
    int count;
    std::u16string_view expected;
  } cases[] = {
      {u"abc", 2, 10, u"bc"}, {u"abc", 0, 2, u""},  {u"abc", 1, 0, u""},  {u"abc", 4, 1, u""},
      {u"abc", 3, 1, u"c"},   {u"abc", -5, 3, u""}, {u"abc", 1, -1, u""}, {u"", 1, 1, u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(XpCopy(c.s, c.index, c.count), c.expected) << XpToUtf8(c.s) << " from " << c.index << " for " << c.count;
  }
}

TEST(StringUtils, PositionsAreOneBasedAndZeroWhenAbsent) {
  // The substring comes first and the searched text second, so "b" in "abcb" is at 2.
  EXPECT_EQ(XpPos(u"b", u"abcb"), 2);
  EXPECT_EQ(XpPos(u"x", u"abcb"), 0);
  EXPECT_EQ(XpRPos(u"b", u"abcb"), 4);
  // A pattern longer than the text gives 0, not an error.
  EXPECT_EQ(XpRPos(u"abcde", u"abc"), 0);
  EXPECT_EQ(XpRPos(u"x", u"abc"), 0);
  EXPECT_TRUE(XpStartsWith(u"ab", u"abc"));
  // An empty prefix does not count as a match.
  EXPECT_FALSE(XpStartsWith(u"", u"abc"));
  EXPECT_FALSE(XpStartsWith(u"abcd", u"abc"));
}

TEST(StringUtils, CompareFirstCharacters) {
  EXPECT_TRUE(XpCompareChars(u"abcX", u"abcY", 3));
  EXPECT_FALSE(XpCompareChars(u"abcX", u"abcY", 4));
  // A count of 0 compares nothing and answers true. On the next line a count of 3 reaches past
  // "ab" and fails.
  EXPECT_TRUE(XpCompareChars(u"a", u"b", 0));
  EXPECT_FALSE(XpCompareChars(u"ab", u"abc", 3));
  // Only the first 8 characters are compared, without regard to case, so the trailing '=' is
  // ignored. The next line shows this also holds for é against É.
  EXPECT_TRUE(XpCompareTextN(u"ENCODING=", u"encoding", 8));
  EXPECT_TRUE(XpCompareTextN(u"\u00e9t\u00e9", u"\u00c9T\u00c9", 3));
  EXPECT_FALSE(XpCompareTextN(u"abc", u"abd", 3));
}

TEST(StringUtils, ReplaceAllScansPastEachReplacement) {
  EXPECT_EQ(XpReplaceAll(u"a&b&c", u"&", u"&amp;"), u"a&amp;b&amp;c");
  // Scanning resumes after the inserted text: "aaa" becomes "a" + "a", not "a".
  EXPECT_EQ(XpReplaceAll(u"aaa", u"aa", u"a"), u"aa");
  // An empty pattern leaves the text unchanged.
  EXPECT_EQ(XpReplaceAll(u"abc", u"", u"x"), u"abc");
  EXPECT_EQ(XpReplaceAll(u"", u"a", u"x"), u"");
  EXPECT_EQ(XpReplaceAll(u"abab", u"ab", u""), u"");
}

TEST(StringUtils, FirstWordEndsAtBlankOrCarriageReturn) {
  EXPECT_EQ(XpFirstWord(u"text/xml; charset"), u"text/xml;");
  EXPECT_EQ(XpFirstWord(u"one\rtwo"), u"one");
  EXPECT_EQ(XpFirstWord(u"single"), u"single");
  // A leading blank ends the word at once, giving "".
  EXPECT_EQ(XpFirstWord(u" lead"), u"");
}

TEST(StringUtils, JoinAndResolvePaths) {
  // An empty directory becomes "./", and a separator is added only when it is missing.
  EXPECT_EQ(XpJoinPath(u"", u"a.xml"), u"./a.xml");
  EXPECT_EQ(XpJoinPath(u"/data/", u"a.xml"), u"/data/a.xml");
  EXPECT_EQ(XpJoinPath(u"/data", u"a.xml"), u"/data/a.xml");
  // A relative name is taken against the base file's directory, while absolute paths and names
  // with a scheme are kept.
  EXPECT_EQ(XpResolveFileName(u"b.dtd", u"/data/feeds/a.xml"), u"/data/feeds/b.dtd");
  EXPECT_EQ(XpResolveFileName(u"b.dtd", u"a.xml"), u"./b.dtd");
  EXPECT_EQ(XpResolveFileName(u"/etc/b.dtd", u"/data/a.xml"), u"/etc/b.dtd");
  EXPECT_EQ(XpResolveFileName(u"http://x/b.dtd", u"/data/a.xml"), u"http://x/b.dtd");
}

TEST(StringUtils, CeilFloorMinSaturateInsteadOfOverflowing) {
  EXPECT_EQ(XpCeil(1.2), 2);
  EXPECT_EQ(XpCeil(-1.2), -1);
  EXPECT_EQ(XpFloor(-1.2), -2);
  EXPECT_EQ(XpFloor(3.0), 3);
  // Results beyond int64 saturate at its limits, and NaN gives 0.
  EXPECT_EQ(XpCeil(1e300), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(XpFloor(-1e300), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(XpFloor(std::nan("")), 0);
  EXPECT_EQ(XpMin(3, -4), -4);
}

TEST(Utf8Text, RoundTripsAndReplacesMalformedInput) {
  EXPECT_EQ(XpFromUtf8("Caf\xC3\xA9 \xF0\x9F\x98\x80"), u"Caf\u00e9 \U0001F600");
  EXPECT_EQ(XpToUtf8(u"Caf\u00e9 \U0001F600"), "Caf\xC3\xA9 \xF0\x9F\x98\x80");
  // Each byte of an overlong or surrogate sequence becomes its own U+FFFD, a cut-off sequence
  // becomes one, and an encoded U+FFFD passes through unchanged.
  EXPECT_EQ(XpFromUtf8("a\xC0\xAFz"), u"a\uFFFD\uFFFDz");            // overlong "/"
  EXPECT_EQ(XpFromUtf8("a\xED\xA0\x80z"), u"a\uFFFD\uFFFD\uFFFDz");  // encoded surrogate
  EXPECT_EQ(XpFromUtf8("\xC3"), u"\uFFFD");
  EXPECT_EQ(XpFromUtf8("\xEF\xBF\xBD"), u"\uFFFD");
  // A lone high surrogate is written as the UTF-8 form of U+FFFD.
  EXPECT_EQ(XpToUtf8(std::u16string{u'a', 0xD800, u'b'}),
            "a\xEF\xBF\xBD"
            "b");
}

}  // namespace
}  // namespace wendrel::xml
