/*
 * Tests XPath number conversion in both directions. Numbers are written in plain decimal with no
 * exponent, using just enough digits to read back as the same double, with NaN and the infinities
 * spelled out and -0 written as "0". Text is read only in the plain form: an optional minus,
 * digits and an optional point, with surrounding white space allowed; anything else gives NaN.
 * Out-of-range text saturates to infinity or zero, and conversion to a 64-bit integer truncates
 * and clamps.
 */
#include "xml/xpath_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "xml/utf8_text.h"

namespace wendrel::xml {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(XPathNumber, NumbersAreWrittenInPlainDecimalWithTheDigitsThatTellThemApart) {
  // For example, 1234567890123456789.0 is written as its shortest distinguishing digits padded
  // with zeros, "1234567890123456800", and not in exponent form.
  struct Case {
    double value;
    std::u16string_view text;
  } cases[] = {
      {0, u"0"},
      {-0.0, u"0"},
      {1, u"1"},
      {-42, u"-42"},
      {1.5, u"1.5"},
      {-0.25, u"-0.25"},
      {0.1 + 0.2, u"0.30000000000000004"},
      {0.3, u"0.3"},
      {1.0 / 3, u"0.3333333333333333"},
      {2.0 / 3, u"0.6666666666666666"},
      {123456789012345, u"123456789012345"},
      {12345678901234567.0, u"12345678901234568"},
      {1234567890123456789.0, u"1234567890123456800"},
      {1e-13 + 1e-28, u"0.0000000000001000000000000001"},
      {1e20, u"100000000000000000000"},
      {1e-7, u"0.0000001"},
      {1.5e-10, u"0.00000000015"},
      {12345.678, u"12345.678"},
      {kNaN, u"NaN"},
      {kInf, u"Infinity"},
      {-kInf, u"-Infinity"},
  };
  for (const auto& c : cases) {
    // The value is streamed so that a failure names the case.
    EXPECT_EQ(XpFloatToText(c.value), c.text) << c.value;
  }
}

TEST(XPathNumber, TextIsReadAsAnXPathNumberOrNaN) {
  struct Case {
    std::u16string_view text;
    double value;
  } cases[] = {
      {u"12", 12},         {u" 12 ", 12},    {u"-3.5", -3.5}, {u".5", 0.5},      {u"5.", 5},     {u"\t\n7\r", 7},
      {u"-.25", -0.25},    {u"007", 7},      {u"", kNaN},     {u"  ", kNaN},     {u"abc", kNaN}, {u"1e3", kNaN},
      {u"+5", kNaN},       {u"1.2.3", kNaN}, {u"-", kNaN},    {u".", kNaN},      {u"5-3", kNaN}, {u"1 2", kNaN},
      {u"Infinity", kNaN}, {u"NaN", kNaN},   {u"0x10", kNaN}, {u"\u0661", kNaN},
  };
  for (const auto& c : cases) {
    const double actual = XpTextToFloat(c.text);
    // NaN never compares equal to itself, so an EXPECT_EQ against kNaN would always fail; isnan is
    // checked instead.
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(actual)) << XpToUtf8(c.text) << " gave " << actual;
    } else {
      EXPECT_EQ(actual, c.value) << XpToUtf8(c.text);
    }
  }
}

TEST(XPathNumber, HugeAndTinyTextsSaturate) {
  // This text is 10^400, beyond the largest double (about 1.8e308), so it reads as infinity.
  const std::u16string huge = u"1" + std::u16string(400, u'0');
  // This text is 10^-401, below the smallest subnormal (about 4.9e-324), so it rounds to 0.
  const std::u16string tiny = u"0." + std::u16string(400, u'0') + u"1";
  EXPECT_EQ(XpTextToFloat(huge), kInf);
  EXPECT_EQ(XpTextToFloat(u"-" + huge), -kInf);
  EXPECT_EQ(XpTextToFloat(tiny), 0);
}

TEST(XPathNumber, TextRoundTripsExactly) {
  // Each value must survive writing and reading back bit for bit; 0.1 + 0.2 needs 17 significant
  // digits for that.
  for (double value : {3.141592653589793, -2.5e-5, 98765.4321, 1e15, 7e-300, 0.1 + 0.2, 2.0 / 3}) {
    EXPECT_EQ(XpTextToFloat(XpFloatToText(value)), value) << value;
  }
}

TEST(XPathNumber, IntegerConversionIsSixtyFourBitAndSafe) {
  EXPECT_EQ(XpFloatToInt64(5e12), 5000000000000LL);
  // The conversion truncates toward zero, so -2.7 becomes -2, not -3.
  EXPECT_EQ(XpFloatToInt64(-2.7), -2);
  EXPECT_EQ(XpFloatToInt64(kNaN), 0);
  // Infinity and values beyond the range clamp to the int64 limits, while NaN gives 0.
  EXPECT_EQ(XpFloatToInt64(kInf), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(XpFloatToInt64(-1e300), std::numeric_limits<std::int64_t>::min());
}

}  // namespace
}  // namespace wendrel::xml
