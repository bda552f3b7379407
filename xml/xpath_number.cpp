/*
 * Converts between doubles, their expression text and 64-bit integers. XpFloatToText takes the
 * shortest round-trip scientific form from std::to_chars and lays its digits out in plain decimal
 * notation; XpTextToFloat validates a restricted decimal syntax by hand before handing it to
 * std::from_chars; XpFloatToInt64 truncates with clamping.
 */
#include "xml/xpath_number.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "xml/char_classes_detail.h"

namespace wendrel::xml {
namespace {

std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

std::u16string XpFloatToText(double value) {
  if (std::isnan(value)) return u"NaN";
  if (std::isinf(value)) return value > 0 ? u"Infinity" : u"-Infinity";
  // Negative zero compares equal to 0, so it also prints as "0" without a sign.
  if (value == 0) return u"0";

  // The shortest scientific form that reads back as the same number gives the digits and the decimal
  // exponent; they are then laid out in plain decimal notation.
  char buffer[64];
  // The absolute value is formatted; the sign is prepended separately below, so the digit layout
  // only ever deals with positive numbers.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
  std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t ePos = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, ePos)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  // std::from_chars does not accept a leading '+', so the sign after 'e' is skipped when positive.
  std::from_chars(scientific.data() + ePos + 1 + (scientific[ePos + 1] == '+' ? 1 : 0),
                  scientific.data() + scientific.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string text = value < 0 ? "-" : "";
  // Example: 1234.5 gives "1.2345e+03", digits "12345", exponent 3, four whole digits, so
  // "1234.5"; 0.001 gives "1e-03", -2 whole digits, so "0." plus "00" plus "1".
  const int integerDigits = exponent + 1;
  if (integerDigits <= 0) {
    text += "0.";
    text.append(static_cast<std::size_t>(-integerDigits), '0');
    text += digits;
  } else if (const auto wholeDigits = static_cast<std::size_t>(integerDigits); wholeDigits >= digits.size()) {
    text += digits;
    text.append(wholeDigits - digits.size(), '0');
  } else {
    text += digits.substr(0, wholeDigits);
    text += '.';
    text += digits.substr(wholeDigits);
  }
  return Widen(text);
}

double XpTextToFloat(std::u16string_view text) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && XpIsWhitespace(text[begin])) ++begin;
  while (end > begin && XpIsWhitespace(text[end - 1])) --end;

  std::string ascii;
  ascii.reserve(end - begin);
  std::size_t i = begin;
  if (i < end && text[i] == u'-') {
    ascii += '-';
    ++i;
  }
  bool anyDigit = false;
  bool seenPoint = false;
  for (; i < end; ++i) {
    const char16_t c = text[i];
    if (c >= u'0' && c <= u'9') {
      anyDigit = true;
    } else if (c == u'.' && !seenPoint) {
      seenPoint = true;
    } else {
      return kNaN;
    }
    ascii += static_cast<char>(c);
  }
  // Rejects texts with no digit at all, such as "-", "." or an empty or all-blank string.
  if (!anyDigit) return kNaN;

  double value = 0;
  const char* first = ascii.data();
  const char* last = ascii.data() + ascii.size();
  // The fixed format excludes exponents, matching the hand-check above, which already rejected
  // 'e'.
  auto result = std::from_chars(first, last, value, std::chars_format::fixed);
  if (result.ec == std::errc::result_out_of_range) {
    // Beyond the range of a double: a huge value overflows to infinity, a tiny one underflows to zero.
    const bool negative = ascii.front() == '-';
    // When there is no point, find gives npos, and substr then takes everything after the sign.
    const std::string_view integerPart = std::string_view(ascii).substr(negative, ascii.find('.') - negative);
    const bool huge = integerPart.find_first_not_of('0') != std::string_view::npos;
    // Example: "-0.000…01" beyond the double range has an all-zero integer part, so the result is
    // -1.0 * 0.0, a negative zero.
    return (negative ? -1.0 : 1.0) * (huge ? std::numeric_limits<double>::infinity() : 0.0);
  }
  if (result.ec != std::errc() || result.ptr != last) return kNaN;
  return value;
}

std::int64_t XpFloatToInt64(double value) {
  if (std::isnan(value)) return 0;
  // This limit is 2^63; any double at or above it cannot fit in int64_t, so the value is clamped
  // before the cast, which truncates toward zero.
  constexpr double kLimit = 9.2233720368547758e18;
  if (value >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (value <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

}  // namespace wendrel::xml
