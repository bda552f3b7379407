/*
 * Small text and number helpers with 1-based positions. Out-of-range inputs give empty results
 * instead of failing. Upper-casing covers ASCII and the Latin-1 small letters.
 */
#include "xml/string_utils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wendrel::xml {
namespace {

std::int64_t SaturatedInteger(double x) {
  if (std::isnan(x)) return 0;
  // 2^63 is exactly representable; anything at or beyond it saturates.
  constexpr double kLimit = 9223372036854775808.0;
  // Example: 1e19 lies beyond 2^63 and gives the largest int64.
  if (x >= kLimit) return std::numeric_limits<std::int64_t>::max();
  // -2^63 itself passes and converts exactly to the smallest int64.
  if (x < -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(x);
}

char16_t UpperCaseUnit(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  // Latin-1 small letters à-þ (except the division sign) sit 0x20 above their capitals.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
  return c;
}

}  // namespace

std::int64_t XpCeil(double x) { return SaturatedInteger(std::ceil(x)); }
std::int64_t XpFloor(double x) { return SaturatedInteger(std::floor(x)); }
int XpMin(int a, int b) { return std::min(a, b); }

std::u16string XpCopy(std::u16string_view s, int index, int count) {
  // An index equal to the size still copies the last unit. Example: XpCopy("hello", 2, 3) gives
  // "ell".
  if (index < 1 || count < 1 || static_cast<std::size_t>(index) > s.size()) return {};
  return std::u16string(s.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count)));
}

int XpPos(std::u16string_view sub, std::u16string_view s) {
  const auto found = s.find(sub);
  // An empty sub is found at 0 and gives 1.
  return found == std::u16string_view::npos ? 0 : static_cast<int>(found) + 1;
}

int XpRPos(std::u16string_view sub, std::u16string_view s) {
  // Answers 0 early when sub cannot fit. An empty sub gives s.size() + 1.
  if (sub.size() > s.size()) return 0;
  const auto found = s.rfind(sub);
  return found == std::u16string_view::npos ? 0 : static_cast<int>(found) + 1;
}

bool XpStartsWith(std::u16string_view prefix, std::u16string_view s) {
  return !prefix.empty() && s.starts_with(prefix);
}

bool XpCompareChars(std::u16string_view a, std::u16string_view b, int n) {
  if (n < 1) return true;
  const auto count = static_cast<std::size_t>(n);
  // substr cuts at the end, so "ab" against "abc" with n 3 compares "ab" with "abc" and is false.
  return a.substr(0, count) == b.substr(0, count);
}

bool XpCompareTextN(std::u16string_view a, std::u16string_view b, int n) {
  if (n < 1) return true;
  const auto count = static_cast<std::size_t>(n);
  return XpUpperCase(a.substr(0, count)) == XpUpperCase(b.substr(0, count));
}

std::u16string XpUpperCase(std::u16string_view s) {
  std::u16string out(s);
  std::transform(out.begin(), out.end(), out.begin(), UpperCaseUnit);
  return out;
}

std::vector<std::u16string> XpSplitWhitespace(std::u16string_view s) {
  std::vector<std::u16string> tokens;
  std::u16string token;
  for (char16_t c : s) {
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
      // The moved-from string is cleared so the next token starts empty.
      if (!token.empty()) tokens.push_back(std::move(token));
      token.clear();
    } else {
      token.push_back(c);
    }
  }
  if (!token.empty()) tokens.push_back(std::move(token));
  return tokens;
}

std::u16string XpReplaceAll(std::u16string_view s, std::u16string_view oldText, std::u16string_view newText) {
  if (s.empty() || oldText.empty()) return std::u16string(s);
  std::u16string out;
  std::size_t from = 0;
  // The search resumes after each match, so a replacement is never rescanned: replacing "aa" in
  // "aaa" with "b" gives "ba".
  for (auto found = s.find(oldText); found != std::u16string_view::npos; found = s.find(oldText, from)) {
    out.append(s.substr(from, found - from));
    out.append(newText);
    from = found + oldText.size();
  }
  out.append(s.substr(from));
  return out;
}

// With no blank or carriage return, npos makes substr take all of s.
std::u16string XpFirstWord(std::u16string_view s) { return std::u16string(s.substr(0, s.find_first_of(u" \r"))); }

std::u16string XpJoinPath(std::u16string_view dir, std::u16string_view file) {
  if (dir.empty()) return u"./" + std::u16string(file);
  std::u16string path(dir);
  if (!path.ends_with(u'/')) path.push_back(u'/');
  path.append(file);
  return path;
}

std::u16string XpResolveFileName(std::u16string_view file, std::u16string_view base) {
  // A colon anywhere in the text counts as absolute.
  if (file.find(u':') != std::u16string_view::npos || file.starts_with(u'/')) {
    return std::u16string(file);
  }
  const auto slash = base.rfind(u'/');
  // The folder keeps its trailing slash. Example: base "docs/main.xml" and file "part.xml" give
  // "docs/part.xml". A base without a slash gives "./part.xml".
  const auto folder = slash == std::u16string_view::npos ? std::u16string_view() : base.substr(0, slash + 1);
  return XpJoinPath(folder, file);
}

}  // namespace wendrel::xml
