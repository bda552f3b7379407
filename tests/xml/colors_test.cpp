/*
 * Checks colour lookup by name and by the # form: the components come out through the three
 * references, and the return value packs them with red in the low byte.
 */
#include "xml/colors.h"

#include <gtest/gtest.h>

#include <array>

#include "xml/utf8_text.h"

namespace wendrel::xml {
namespace {

TEST(Colors, NamesAndHashFormsGiveComponentsAndColourValue) {
  struct Case {
    std::u16string_view name;
    int r, g, b;
  } cases[] = {
      {u"AliceBlue", 240, 248, 255},
      {u"aqua", 0, 255, 255},
      {u"yellowgreen", 154, 205, 50},
      {u"lightgoldenrodyellow", 250, 250, 210},
      {u"black", 0, 0, 0},
      {u"grey", 0, 0, 0},
      {u"darkslategrey", 0, 0, 0},
      {u"", 0, 0, 0},
      {u"#FF8000", 255, 128, 0},
      {u"#ff8000", 255, 128, 0},
      {u"#zz8000", 0, 128, 0},
      {u"#", 0, 0, 0},
      {u"#F80", 248, 0, 0},
      {u"#FF80", 255, 128, 0},
      {u"#FF80001234", 255, 128, 0},
  };
  for (const auto& c : cases) {
    // Components start at 1 so that each case shows they are written even when the result is 0, as
    // for the empty string or a lone #.
    std::uint8_t r = 1, g = 1, b = 1;
    const std::uint32_t value = XpColorNameToRGB(c.name, r, g, b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{c.r, c.g, c.b})) << XpToUtf8(c.name);
    EXPECT_EQ(value, static_cast<std::uint32_t>(c.b << 16 | c.g << 8 | c.r)) << XpToUtf8(c.name);
  }
}

TEST(Colors, HashFormValueHasRedInTheLowByte) {
  std::uint8_t r, g, b;
  EXPECT_EQ(XpColorNameToRGB(u"#FF8000", r, g, b), 0x0080FFu);
}

}  // namespace
}  // namespace wendrel::xml
