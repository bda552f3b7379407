// The shared text kit: which characters each trim removes, ASCII-only lower-casing, case folding and the markup
// each escape writes, for UTF-8 and UTF-16 alike.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/text_kit.h"

namespace wendrel::platform {
namespace {

// Each char becomes one char16_t code unit, so every ASCII case below can be replayed through the
// UTF-16 overloads unit for unit.
std::u16string Widened(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Selects which trim function Trimmed calls; Controls ignores the blanks field.
enum class TrimKind { Both, Start, End, Controls };

struct TrimCase {
  TrimKind kind;
  std::string_view blanks;
  std::string_view text;
  std::string_view expected;
};

// The first three rows show that kXmlSpace leaves form feed and vertical tab in place while
// kAsciiSpace removes them. Rows with an explicit blanks string check that only those characters
// are removed: a blank outside the set stops the trim, as the leading "\r" does in " \t value
// \t\r".
constexpr TrimCase kTrimCases[] = {
    {TrimKind::Both, kXmlSpace, " \t\r\nword word\n\r\t ", "word word"},
    {TrimKind::Both, kXmlSpace, "\fword\v", "\fword\v"},
    {TrimKind::Both, kAsciiSpace, "\f\v \t\r\nword\n\v", "word"},
    {TrimKind::Start, kAsciiSpace, "\v\f <!doctype html> ", "<!doctype html> "},
    {TrimKind::Both, kXmlSpace, "", ""},
    {TrimKind::Both, kXmlSpace, " \n\t ", ""},
    {TrimKind::Both, " \t", "\r\t value \t\r", "\r\t value \t\r"},
    {TrimKind::Both, " \t", " \t value \t", "value"},
    {TrimKind::Both, " ", "\t 12 \t", "\t 12 \t"},
    {TrimKind::Both, " \t\n\r\f", "\f red \n", "red"},
    {TrimKind::Both, " \t\r\n\"'", " 'Times New Roman'\" ", "Times New Roman"},
    {TrimKind::Start, " \t", " \t value \r", "value \r"},
    {TrimKind::End, " \t\r", " \t value \t\r", " \t value"},
    {TrimKind::End, " \t\r", " \r\t", ""},
    {TrimKind::Controls, "", "\x01\x1f \thost\x7f \r", "host\x7f"},
    {TrimKind::Controls, "", "\x01 \x1f", ""},
};

// Dispatches one table row to the trim named by its kind, for both std::string_view and
// std::u16string_view.
template <typename View>
View Trimmed(const TrimCase& c, View text) {
  switch (c.kind) {
    case TrimKind::Both: return Trim(text, c.blanks);
    case TrimKind::Start: return TrimStart(text, c.blanks);
    case TrimKind::End: return TrimEnd(text, c.blanks);
    case TrimKind::Controls: return TrimControls(text);
  }
  // Reached only for a kind outside the four enumerators; the text then comes back untrimmed.
  return text;
}

TEST(TextKit, TrimRemovesOnlyTheNamedBlanksAtEitherEnd) {
  for (const TrimCase& c : kTrimCases) {
    // The loop runs many cases under one test, so the trace names the failing row.
    SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\", blanks \"" << c.blanks << "\"");
    EXPECT_EQ(Trimmed(c, c.text), c.expected);
    // The same row is checked again through the UTF-16 overloads.
    const std::u16string wide = Widened(c.text);
    EXPECT_EQ(Trimmed(c, std::u16string_view(wide)), Widened(c.expected));
  }
}

// Trims return views into the input rather than copies: an all-blank text gives an empty view
// positioned at the end of the input, and " word " starts one character in.
TEST(TextKit, TrimmedTextLiesInsideTheOriginal) {
  const std::string_view text = "  \t ";
  EXPECT_EQ(Trim(text, " \t").data(), text.data() + text.size());
  const std::string_view word = " word ";
  EXPECT_EQ(Trim(word).data(), word.data() + 1);
}

// Non-ASCII spaces such as U+00A0, U+2003 and U+3000, and C1 controls such as U+0085, are not
// removed by Trim or TrimControls, and bytes above 0x7F are not removed in UTF-8.
TEST(TextKit, TrimLeavesCharactersBeyondAsciiAlone) {
  EXPECT_EQ(Trim("\xC2\xA0word\xC2\xA0"), "\xC2\xA0word\xC2\xA0");
  EXPECT_EQ(Trim(u"\u00A0\u2003word\u3000 "), u"\u00A0\u2003word\u3000");
  EXPECT_EQ(TrimControls(u"\u00A0word\u0085"), u"\u00A0word\u0085");
  EXPECT_EQ(TrimControls("\xA0word\x85"), "\xA0word\x85");
}

struct LowerCase8 {
  std::string_view text;
  std::string_view expected;
};

// "@AZ[`az{" puts the characters just outside 'A'..'Z' and 'a'..'z' next to the letters, so it
// checks the range boundaries. Rows with bytes above 0x7F must come back byte for byte.
constexpr LowerCase8 kLowerCases[] = {
    {"", ""},
    {"HTTP://Example.COM/Path", "http://example.com/path"},
    {"@AZ[`az{", "@az[`az{"},
    {"\xC3\x89T\xC3\x89", "\xC3\x89t\xC3\x89"},
    {"\xC0\xDE", "\xC0\xDE"},
};

TEST(TextKit, LowerCaseChangesOnlyAsciiCapitals) {
  for (const LowerCase8& c : kLowerCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LowerCase(c.text), c.expected);
    EXPECT_EQ(LowerCase(std::u16string_view(Widened(c.text))), Widened(c.expected));
  }
  // In UTF-16, capitals above ASCII, including U+0130, stay as they are; only 'T' changes.
  EXPECT_EQ(LowerCase(u"\u00C9T\u00C9 \u0130"), u"\u00C9t\u00C9 \u0130");
  EXPECT_EQ(LowerAscii('Q'), 'q');
  EXPECT_EQ(LowerAscii(u'\u00D6'), u'\u00D6');
}

// Only the ASCII letters compare without case: "key" and "keys" differ by length, and '[' with '{'
// or '@' with '`' differ by the same 0x20 as letter pairs but still compare unequal.
TEST(TextKit, EqualsIgnoringCaseComparesAsciiLettersOnly) {
  EXPECT_TRUE(EqualsIgnoringCase("Section", "sECTION"));
  EXPECT_TRUE(EqualsIgnoringCase("", ""));
  EXPECT_FALSE(EqualsIgnoringCase("key", "keys"));
  EXPECT_FALSE(EqualsIgnoringCase("\xC3\x89", "\xC3\xA9"));
  EXPECT_FALSE(EqualsIgnoringCase("[", "{"));
  EXPECT_TRUE(EqualsIgnoringCase(u"xml:Lang", u"XML:LANG"));
  EXPECT_FALSE(EqualsIgnoringCase(u"\u00C9t\u00E9", u"\u00E9t\u00E9"));
  EXPECT_FALSE(EqualsIgnoringCase(u"@", u"`"));
}

struct FoldCaseCase {
  std::string_view name;
  std::string_view text;
  std::string_view expected;
};

// Each row's expected text is its text after simple (one code point to one code point) folding.
// Characters whose only folding is to several code points, and characters without case, stay as
// they are. Malformed UTF-8 bytes stay byte for byte while the valid letters around them still
// fold.
constexpr FoldCaseCase kFoldCases[] = {
    {"ASCII", "HTTP://Example.COM/@[`{", "http://example.com/@[`{"},
    {"Latin-1, the multiplication sign has no small letter", "ÀÉÎÕÜÞ × ÿ", "àéîõüþ × ÿ"},
    {"Latin Extended, capitals and small letters alternating", "ĀāĂăŹź Ÿ", "āāăăźź ÿ"},
    {"Cyrillic with Ё", "ЁЛКИ Ёлки ЯЎЏ", "ёлки ёлки яўџ"},
    {"Greek final sigma folds to sigma", "ΟΔΟΣ Οδός", "οδοσ οδόσ"},
    {"Greek with diacritics keeps one code point each", "ΐ ΰ Ά ᾼ", "ΐ ΰ ά ᾳ"},
    {"Armenian", "ԱՐՄԵՆԻԱ", "արմենիա"},
    {"Georgian Mtavruli and Asomtavruli", "ᲐᲑᲒ ႠႡ", "აბგ ⴀⴁ"},
    {"Cherokee folds to its capitals", "ꭰꭱ ᏸ Ꭰ", "ᎠᎡ Ᏸ Ꭰ"},
    {"Deseret above U+FFFF", "𐐀𐐁 𐐨", "𐐨𐐩 𐐨"},
    {"Turkish dotted capital I has no simple folding, dotless i none at all", "İI ı", "İi ı"},
    {"Kelvin and ohm signs, capital sharp s, long s, micro sign", "\u212A \u2126 ẞ ſ µ", "k ω ß s μ"},
    {"sharp s and ligatures fold only to several letters", "ß ﬀ ŉ", "ß ﬀ ŉ"},
    {"scripts without case", "日本語 한국어 עברית 😀", "日本語 한국어 עברית 😀"},
    {"malformed UTF-8 byte for byte: overlong, surrogate, stray, cut short", "\xC0\xAF A \xED\xA0\x80 \x80\xFF Ё\xD0",
     "\xC0\xAF a \xED\xA0\x80 \x80\xFF ё\xD0"},
};

// The row name is printed with a failure, since there is no SCOPED_TRACE here.
TEST(TextKit, FoldCaseGivesTheSimpleCaseFoldingOfEveryScript) {
  for (const FoldCaseCase& c : kFoldCases) EXPECT_EQ(FoldCase(c.text), c.expected) << c.name;
  EXPECT_EQ(FoldCase(""), "");
}

struct EscapeCase {
  std::string_view markup;
  std::string_view text;
  std::string_view expected;
};

// The four sets grow in turn: kTextMarkup escapes only < and &, kTextMarkupAndGt adds >,
// kAttributeMarkup adds the double quote but not >, and kAllMarkup escapes all five. Existing
// references are escaped again ("&amp;" becomes "&amp;amp;"), and non-ASCII bytes pass through.
constexpr EscapeCase kEscapeCases[] = {
    {kTextMarkup, "a < b && c > \"d\" 'e'", "a &lt; b &amp;&amp; c > \"d\" 'e'"},
    {kTextMarkupAndGt, "a < b && c > \"d\" 'e'", "a &lt; b &amp;&amp; c &gt; \"d\" 'e'"},
    {kAttributeMarkup, "a < b && c > \"d\" 'e'", "a &lt; b &amp;&amp; c > &quot;d&quot; 'e'"},
    {kAllMarkup, "a < b && c > \"d\" 'e'", "a &lt; b &amp;&amp; c &gt; &quot;d&quot; &apos;e&apos;"},
    {kAllMarkup, "&amp;", "&amp;amp;"},
    {kAllMarkup, "", ""},
    {kAllMarkup, "caf\xC3\xA9 \xE2\x80\x94", "caf\xC3\xA9 \xE2\x80\x94"},
};

TEST(TextKit, EscapeMarkupWritesTheNamedReferencesOfItsSet) {
  for (const EscapeCase& c : kEscapeCases) {
    SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\", markup \"" << c.markup << "\"");
    EXPECT_EQ(EscapeMarkup(c.text, c.markup), c.expected);
    EXPECT_EQ(EscapeMarkup(std::u16string_view(Widened(c.text)), c.markup), Widened(c.expected));
  }
  // A code point above U+FFFF, stored as a surrogate pair, passes through untouched between the
  // escaped brackets.
  EXPECT_EQ(EscapeMarkup(u"\u00E9<\U0001F600>", kTextMarkupAndGt), u"\u00E9&lt;\U0001F600&gt;");
}

}  // namespace
}  // namespace wendrel::platform
