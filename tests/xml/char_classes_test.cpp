/*
 * Checks the XML character-class predicates one code point at a time at the edges of their ranges,
 * using a table of class, predicate, code point and expected answer. It then checks the UTF-16
 * unit forms used for names. A failing row reports its class and the code point in hex, and every
 * row is checked even after one fails.
 */
#include "xml/char_classes_detail.h"

#include <gtest/gtest.h>

namespace wendrel::xml {
namespace {

TEST(CharClasses, EachClassAtItsBoundaries) {
  using Predicate = bool (*)(char32_t);
  // Predicates are stored as plain function pointers, so each class under test must be a free
  // function taking char32_t and returning bool.
  struct Case {
    const char* what;
    Predicate is;
    char32_t ch;
    // Rows mostly come in pairs on either side of a range edge, such as U+D7FF inside Char and
    // U+D800 outside it, or U+FFFD inside and U+FFFE outside.
    bool expected;
  } cases[] = {
      {"Char", XpIsChar, 0x9, true},
      {"Char", XpIsChar, 0x8, false},
      {"Char", XpIsChar, 0xD, true},
      {"Char", XpIsChar, 0x1F, false},
      {"Char", XpIsChar, 0xD7FF, true},
      {"Char", XpIsChar, 0xD800, false},
      {"Char", XpIsChar, 0xDFFF, false},
      {"Char", XpIsChar, 0xE000, true},
      {"Char", XpIsChar, 0xFFFD, true},
      {"Char", XpIsChar, 0xFFFE, false},
      {"Char", XpIsChar, 0xFFFF, false},
      {"Char", XpIsChar, 0x10000, true},
      {"Char", XpIsChar, 0x10FFFF, true},
      {"Char", XpIsChar, 0x110000, false},
      {"BaseChar", XpIsBaseChar, 0xC0, true},
      {"BaseChar", XpIsBaseChar, 0xD7, false},
      {"BaseChar", XpIsBaseChar, 0xF7, false},
      {"BaseChar", XpIsBaseChar, 0x0132, false},
      {"BaseChar", XpIsBaseChar, 0x0386, true},
      {"BaseChar", XpIsBaseChar, 0x0387, false},
      {"BaseChar", XpIsBaseChar, 0xAC00, true},
      {"BaseChar", XpIsBaseChar, 0xD7A3, true},
      {"BaseChar", XpIsBaseChar, 0xD7A4, false},
      {"BaseChar", XpIsBaseChar, 0x4E00, false},
      {"Ideographic", XpIsIdeographic, 0x4E00, true},
      {"Ideographic", XpIsIdeographic, 0x9FA5, true},
      {"Ideographic", XpIsIdeographic, 0x9FA6, false},
      {"Ideographic", XpIsIdeographic, 0x3007, true},
      {"Ideographic", XpIsIdeographic, 0x3020, false},
      {"Ideographic", XpIsIdeographic, 0x3029, true},
      {"Letter", XpIsLetter, U'z', true},
      {"Letter", XpIsLetter, 0x3021, true},
      {"Letter", XpIsLetter, U'1', false},
      {"Letter", XpIsLetter, 0x10000, false},
      {"CombiningChar", XpIsCombiningChar, 0x0300, true},
      {"CombiningChar", XpIsCombiningChar, 0x0346, false},
      {"CombiningChar", XpIsCombiningChar, 0x309A, true},
      {"CombiningChar", XpIsCombiningChar, 0x05A2, false},
      {"Digit", XpIsDigitChar, U'0', true},
      {"Digit", XpIsDigitChar, 0x0669, true},
      {"Digit", XpIsDigitChar, 0x0BE6, false},
      {"Digit", XpIsDigitChar, 0x0F29, true},
      {"Extender", XpIsExtender, 0xB7, true},
      {"Extender", XpIsExtender, 0x02D2, false},
      {"Extender", XpIsExtender, 0x30FE, true},
      {"Extender", XpIsExtender, 0x30FF, false},
      {"PubidChar", XpIsPubidChar, U'%', true},
      {"PubidChar", XpIsPubidChar, U'\'', true},
      {"PubidChar", XpIsPubidChar, U'"', false},
      {"PubidChar", XpIsPubidChar, U'&', false},
      {"PubidChar", XpIsPubidChar, U'\t', false},
      {"PubidChar", XpIsPubidChar, 0xE9, false},
      {"NameStartChar", XpIsNameStartChar, U'_', true},
      {"NameStartChar", XpIsNameStartChar, U':', true},
      {"NameStartChar", XpIsNameStartChar, U'-', false},
      {"NameStartChar", XpIsNameStartChar, 0x0300, false},
      {"NameChar", XpIsNameChar, U'-', true},
      {"NameChar", XpIsNameChar, U'.', true},
      {"NameChar", XpIsNameChar, 0x0300, true},
      {"NameChar", XpIsNameChar, 0xB7, true},
      {"NameChar", XpIsNameChar, U' ', false},
      {"NameChar", XpIsNameChar, 0xD7, false},
  };
  for (const auto& c : cases) {
    // The cast to uint32_t makes the code point stream as a hex number instead of going through
    // the char32_t overload.
    EXPECT_EQ(c.is(c.ch), c.expected) << c.what << " U+" << std::hex << std::uint32_t{c.ch};
  }
}

TEST(CharClasses, NameCharsByUtf16Unit) {
  // The first argument says whether the unit opens a name: 'a' may, '1' may not, yet '1' is
  // allowed after the first character.
  EXPECT_TRUE(XpIsValidNameChar(true, u'a'));
  EXPECT_FALSE(XpIsValidNameChar(true, u'1'));
  EXPECT_TRUE(XpIsValidNameChar(false, u'1'));
  // A surrogate unit on its own is refused even after the start of a name.
  EXPECT_FALSE(XpIsValidNameChar(false, 0xD800));
  // The surrogate range is checked at both ends, U+D800 and U+DFFF, and just past it at U+E000.
  EXPECT_TRUE(XpIsSurrogate(0xD800));
  EXPECT_TRUE(XpIsSurrogate(0xDFFF));
  EXPECT_FALSE(XpIsSurrogate(0xE000));
}

}  // namespace
}  // namespace wendrel::xml
