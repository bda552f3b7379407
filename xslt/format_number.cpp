/*
 * Implements format-number(). The pattern is split into a positive subpattern and an optional
 * negative one, each parsed into affixes, digit counts, grouping size and a multiplier. The number
 * is printed to the positive subpattern's maximum fraction digits, trimmed to its minimum, padded
 * to its minimum integer digits, grouped, and mapped onto the declared zero digit and separators.
 * Of the negative subpattern, only its affixes are ever used. Malformed patterns raise
 * EXpXSLException through Malformed.
 */
#include "xslt/format_number_detail.h"

#include <cmath>
#include <cstdio>

#include "xslt/xsl_exceptions_detail.h"

namespace wendrel::xslt {

namespace {

// MinInt counts zero digits before the decimal separator; MinFrac counts zero digits after it, and
// MaxFrac counts all digits after it. GroupSize is the number of integer digits after the last
// grouping separator.
struct SubPattern {
  std::u16string Prefix, Suffix;
  int MinInt = 0;
  int MinFrac = 0;
  int MaxFrac = 0;
  int GroupSize = 0;
  double Multiplier = 1;
  bool HasNumber = false;
};

[[noreturn]] void Malformed(const std::u16string& pattern, const char16_t* reason) {
  throw EXpXSLException(u"Malformed format-number pattern (" + pattern + u"): " + reason + u".");
}

// Reads one subpattern from pattern[i] up to the pattern separator; i ends on the separator or the end.
SubPattern ParseSubPattern(const std::u16string& pattern, std::size_t& i, const TXpDecimalFormatSymbols& s) {
  SubPattern sub;
  auto isNumberChar = [&](char16_t c) {
    return c == s.Digit || c == s.ZeroDigit || c == s.GroupingSeparator || c == s.DecimalSeparator;
  };
  // Phase 0: prefix, 1: number, 2: suffix.
  int phase = 0;
  bool decimalSeen = false, zeroSeen = false;
  // Minus one means no grouping separator yet. Each separator resets the count to zero, so only
  // the last group sets the size. For "#,##0.00" the three characters after the comma give
  // GroupSize 3, with MinInt 1, MinFrac 2 and MaxFrac 2.
  int sinceGrouping = -1;
  bool multiplierSet = false;
  while (i < pattern.size() && pattern[i] != s.PatternSeparator) {
    const char16_t c = pattern[i];
    // Number characters are taken only until the suffix starts; one met later is rejected below.
    if (phase < 2 && isNumberChar(c)) {
      phase = 1;
      sub.HasNumber = true;
      if (c == s.DecimalSeparator) {
        if (decimalSeen) Malformed(pattern, u"Pattern contains more than one decimal separator");
        decimalSeen = true;
      } else if (c == s.GroupingSeparator) {
        if (decimalSeen) Malformed(pattern, u"Pattern contains a grouping separator after the decimal separator");
        sinceGrouping = 0;
      } else if (c == s.ZeroDigit) {
        if (decimalSeen) {
          // A zero after a digit character in the fraction is rejected, as in "0.#0".
          if (sub.MaxFrac > sub.MinFrac) Malformed(pattern, u"Unexpected zero digit encountered");
          ++sub.MinFrac;
          ++sub.MaxFrac;
        } else {
          ++sub.MinInt;
          zeroSeen = true;
          if (sinceGrouping >= 0) ++sinceGrouping;
        }
      } else {  // digit
        if (decimalSeen) {
          ++sub.MaxFrac;
        } else {
          // A digit character after zeros in the integer part is rejected, as in "0#".
          if (zeroSeen)
            Malformed(pattern, u"Digit character (i.e., #) encountered after zero digits but before decimal separator");
          if (sinceGrouping >= 0) ++sinceGrouping;
        }
      }
      ++i;
      continue;
    }
    // The first character that is not a number character ends the number part, so everything after
    // it is suffix.
    if (phase == 1) phase = 2;
    std::u16string& text = phase == 0 ? sub.Prefix : sub.Suffix;
    // A doubled quote gives one literal quote. Otherwise the characters up to the closing quote
    // are copied as they stand, even number characters or a pattern separator, and the closing
    // quote is skipped.
    if (c == u'\'') {
      ++i;
      if (i < pattern.size() && pattern[i] == u'\'') {
        text.push_back(u'\'');
        ++i;
        continue;
      }
      while (i < pattern.size() && pattern[i] != u'\'') text.push_back(pattern[i++]);
      ++i;
      continue;
    }
    // The percent or per-mille sign sets the multiplier and is still kept in the affix text by the
    // push below.
    if (c == s.Percent || c == s.PerMille) {
      if (multiplierSet) Malformed(pattern, u"More than one multiplier (i.e., percent, per mille) found in pattern");
      multiplierSet = true;
      sub.Multiplier = c == s.Percent ? 100 : 1000;
    } else if (phase == 2 && isNumberChar(c)) {
      Malformed(pattern, u"Invalid characters in positive or negative suffix");
    }
    // Affixes are written as they stand: the declared minus-sign is only the default negative prefix.
    text.push_back(c);
    ++i;
  }
  // A grouping separator directly before the decimal separator leaves the count at zero, which
  // means no grouping.
  sub.GroupSize = sinceGrouping > 0 ? sinceGrouping : 0;
  return sub;
}

// Each ASCII digit is mapped by its offset from '0' onto code units counting up from the declared
// zero digit.
std::u16string Digits(const std::string& ascii, char16_t zero) {
  std::u16string text;
  for (char c : ascii) text.push_back(static_cast<char16_t>(zero + (c - '0')));
  return text;
}

}  // namespace

std::u16string XpFormatDecimal(double number, const std::u16string& pattern, const TXpDecimalFormatSymbols& s) {
  std::size_t i = 0;
  SubPattern positive = ParseSubPattern(pattern, i, s);
  if (!positive.HasNumber)
    Malformed(pattern, u"No digits found in positive pattern. Make sure pattern separator is correctly placed");
  // ParseSubPattern stops on the pattern separator, so a position short of the end means a
  // negative subpattern follows.
  const bool hasNegative = i < pattern.size();
  SubPattern negative;
  if (hasNegative) {
    ++i;
    negative = ParseSubPattern(pattern, i, s);
  }
  // NaN is written as the NaN symbol alone, with no prefix or suffix.
  if (std::isnan(number)) return s.NaN;
  const bool isNegative = number < 0;
  std::u16string prefix, suffix;
  // A negative subpattern that repeats the positive affixes tells negative numbers apart by nothing, so it
  // counts as absent.
  const bool negativeAffixes =
      hasNegative && (negative.Prefix != positive.Prefix || negative.Suffix != positive.Suffix);
  // For "#0.0;(#0.0)" and -1.5 this gives "(1.5)". For "#0.0" alone, the minus sign is put before
  // the positive prefix instead.
  if (isNegative) {
    prefix = negativeAffixes ? negative.Prefix : std::u16string(1, s.MinusSign) + positive.Prefix;
    suffix = negativeAffixes ? negative.Suffix : positive.Suffix;
  } else {
    prefix = positive.Prefix;
    suffix = positive.Suffix;
  }
  // Only the positive multiplier applies. For example, 0.25 with "#%" becomes 25 and is written
  // "25%".
  const double value = std::fabs(number) * positive.Multiplier;
  // Infinity keeps the affixes; multiplying by 100 or 1000 can also push a large finite number
  // here.
  if (std::isinf(value)) return prefix + s.Infinity + suffix;

  // Sized for any value and any number of fraction digits the pattern asks for.
  std::string text(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%.*f", positive.MaxFrac, value)), '\0');
  std::snprintf(text.data(), text.size() + 1, "%.*f", positive.MaxFrac, value);
  std::string integer = text, fraction;
  if (const std::size_t dot = text.find('.'); dot != std::string::npos) {
    integer = text.substr(0, dot);
    fraction = text.substr(dot + 1);
  }
  // Trailing zeros beyond MinFrac are dropped. For "0.0#" and 2.5, the printed "2.50" becomes the
  // fraction "5", giving "2.5".
  while (static_cast<int>(fraction.size()) > positive.MinFrac && !fraction.empty() && fraction.back() == '0')
    fraction.pop_back();
  // A zero integer part counts as no digits; MinInt padding or the steps below put a single zero
  // back when needed.
  if (integer == "0") integer.clear();
  if (static_cast<int>(integer.size()) < positive.MinInt)
    integer.insert(0, static_cast<std::size_t>(positive.MinInt) - integer.size(), '0');
  std::u16string digits = Digits(integer, s.ZeroDigit);
  // Separators are placed counting from the right. For "1234567" with GroupSize 3 they go before
  // positions 1 and 4, giving "1,234,567".
  if (positive.GroupSize > 0 && digits.size() > static_cast<std::size_t>(positive.GroupSize)) {
    std::u16string grouped;
    for (std::size_t k = 0; k < digits.size(); ++k) {
      if (k > 0 && (digits.size() - k) % static_cast<std::size_t>(positive.GroupSize) == 0)
        grouped.push_back(s.GroupingSeparator);
      grouped.push_back(digits[k]);
    }
    digits = grouped;
  }
  // At least one zero digit always comes before a decimal separator, and a value with no digits
  // left is written as one zero.
  if (!fraction.empty()) {
    if (digits.empty()) digits.push_back(s.ZeroDigit);
    digits.push_back(s.DecimalSeparator);
    digits += Digits(fraction, s.ZeroDigit);
  } else if (digits.empty()) {
    digits.push_back(s.ZeroDigit);
  }
  return prefix + digits + suffix;
}

}  // namespace wendrel::xslt
