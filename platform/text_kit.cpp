#include "platform/text_kit.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "platform/case_fold_table_detail.h"

namespace wendrel::platform {

namespace {

template <typename Char>
bool InSet(Char c, std::string_view set) {
  if constexpr (sizeof(Char) == 1)
    return set.find(c) != std::string_view::npos;
  else
    return c < 0x80 && set.find(static_cast<char>(c)) != std::string_view::npos;
}

template <typename Char, typename Blank>
std::basic_string_view<Char> TrimStartIf(std::basic_string_view<Char> text, Blank blank) {
  std::size_t first = 0;
  while (first < text.size() && blank(text[first])) ++first;
  return text.substr(first);
}

template <typename Char, typename Blank>
std::basic_string_view<Char> TrimEndIf(std::basic_string_view<Char> text, Blank blank) {
  std::size_t last = text.size();
  while (last > 0 && blank(text[last - 1])) --last;
  // An all-blank text gives the empty part at its end, as TrimStartIf does.
  return last == 0 ? text.substr(text.size()) : text.substr(0, last);
}

template <typename Char>
auto SetBlank(std::string_view set) {
  return [set](Char c) { return InSet(c, set); };
}

template <typename Char>
bool IsControlOrBlank(Char c) {
  if constexpr (sizeof(Char) == 1)
    return static_cast<unsigned char>(c) <= ' ';
  else
    return c <= u' ';
}

template <typename Char>
std::basic_string<Char> LowerCaseOf(std::basic_string_view<Char> text) {
  std::basic_string<Char> lower(text);
  for (Char& c : lower) c = LowerAscii(c);
  return lower;
}

template <typename Char>
bool EqualsIgnoringCaseOf(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

template <typename Char>
std::basic_string<Char> EscapeMarkupOf(std::basic_string_view<Char> text, std::string_view markup) {
  struct Reference {
    char c;
    std::string_view text;
  };
  static constexpr Reference kReferences[] = {
      {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&apos;"}};
  std::basic_string<Char> escaped;
  escaped.reserve(text.size());
  for (const Char c : text) {
    const Reference* found = nullptr;
    if (InSet(c, markup))
      for (const Reference& reference : kReferences)
        if (static_cast<Char>(reference.c) == c) found = &reference;
    if (found == nullptr)
      escaped += c;
    else
      escaped.append(found->text.begin(), found->text.end());
  }
  return escaped;
}

// The simple case folding of one code point: itself unless a run of the table holds it.
constexpr char32_t FoldFromRuns(char32_t code) {
  const auto after = std::upper_bound(std::begin(detail::kCaseFoldRuns), std::end(detail::kCaseFoldRuns), code,
                                      [](char32_t c, const detail::CaseFoldRun& run) { return c < run.first; });
  if (after == std::begin(detail::kCaseFoldRuns)) return code;
  const detail::CaseFoldRun& run = *std::prev(after);
  if (code > run.last || (code - run.first) % run.stride != 0) return code;
  return static_cast<char32_t>(static_cast<std::int32_t>(code) + run.delta);
}

// The code points that UTF-8 writes in two bytes or fewer (Latin, Greek, Cyrillic, Armenian, Hebrew,
// Arabic, ...) are folded through a table made from the runs when the program is built.
constexpr char32_t kDirectFoldEnd = 0x800;
constexpr std::array<char32_t, kDirectFoldEnd> kDirectFolds = [] {
  std::array<char32_t, kDirectFoldEnd> folds{};
  for (char32_t code = 0; code < kDirectFoldEnd; ++code) folds[code] = FoldFromRuns(code);
  return folds;
}();

char32_t FoldCodePoint(char32_t code) { return code < kDirectFoldEnd ? kDirectFolds[code] : FoldFromRuns(code); }

// One character of UTF-8 text; length 0 when the bytes at its place form no well-formed sequence.
struct Utf8Char {
  char32_t code = 0;
  std::size_t length = 0;
};

// The character that starts with the byte at text[at], which is not ASCII.
Utf8Char DecodeUtf8(std::string_view text, std::size_t at) {
  struct Form {
    unsigned char leadBits;  // the lead byte's bits that belong to the code point
    char32_t least;          // the smallest code point of this length: a smaller one is overlong
  };
  static constexpr Form kForms[] = {{0x1F, 0x80}, {0x0F, 0x800}, {0x07, 0x10000}};
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || at + length > text.size()) return {};
  const Form& form = kForms[length - 2];
  char32_t code = lead & form.leadBits;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return {};
    code = code << 6 | (next & 0x3F);
  }
  if (code < form.least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, length};
}

// Writes the code point in UTF-8 at out; returns the place after it.
char* WriteUtf8(char* out, char32_t code) {
  const auto byte = [&out](char32_t bits) { *out++ = static_cast<char>(bits); };
  if (code < 0x80) {
    byte(code);
  } else if (code < 0x800) {
    byte(0xC0 | code >> 6);
    byte(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    byte(0xE0 | code >> 12);
    byte(0x80 | (code >> 6 & 0x3F));
    byte(0x80 | (code & 0x3F));
  } else {
    byte(0xF0 | code >> 18);
    byte(0x80 | (code >> 12 & 0x3F));
    byte(0x80 | (code >> 6 & 0x3F));
    byte(0x80 | (code & 0x3F));
  }
  return out;
}

}  // namespace

std::string_view TrimStart(std::string_view text, std::string_view blanks) {
  return TrimStartIf(text, SetBlank<char>(blanks));
}
std::u16string_view TrimStart(std::u16string_view text, std::string_view blanks) {
  return TrimStartIf(text, SetBlank<char16_t>(blanks));
}
std::string_view TrimEnd(std::string_view text, std::string_view blanks) {
  return TrimEndIf(text, SetBlank<char>(blanks));
}
std::u16string_view TrimEnd(std::u16string_view text, std::string_view blanks) {
  return TrimEndIf(text, SetBlank<char16_t>(blanks));
}
std::string_view Trim(std::string_view text, std::string_view blanks) {
  return TrimEnd(TrimStart(text, blanks), blanks);
}
std::u16string_view Trim(std::u16string_view text, std::string_view blanks) {
  return TrimEnd(TrimStart(text, blanks), blanks);
}
std::string_view TrimControls(std::string_view text) {
  return TrimEndIf(TrimStartIf(text, IsControlOrBlank<char>), IsControlOrBlank<char>);
}
std::u16string_view TrimControls(std::u16string_view text) {
  return TrimEndIf(TrimStartIf(text, IsControlOrBlank<char16_t>), IsControlOrBlank<char16_t>);
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }
std::string LowerCase(std::string_view text) { return LowerCaseOf(text); }
std::u16string LowerCase(std::u16string_view text) { return LowerCaseOf(text); }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) { return EqualsIgnoringCaseOf(a, b); }
bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) { return EqualsIgnoringCaseOf(a, b); }

std::string FoldCase(std::string_view text) {
  // A folding takes at most half as many bytes again as its character (U+023A, two bytes, folds to U+2C65,
  // three), as the table's generator checks.
  std::string folded(text.size() + text.size() / 2, '\0');
  char* out = folded.data();
  for (std::size_t at = 0; at < text.size();) {
    const char byte = text[at];
    // ASCII, most of what feeds write, needs no decoding.
    if (static_cast<unsigned char>(byte) < 0x80) {
      *out++ = LowerAscii(byte);
      ++at;
      continue;
    }
    const Utf8Char c = DecodeUtf8(text, at);
    if (c.length == 0) {
      *out++ = byte;
      ++at;
      continue;
    }
    out = WriteUtf8(out, FoldCodePoint(c.code));
    at += c.length;
  }
  folded.resize(static_cast<std::size_t>(out - folded.data()));
  return folded;
}

std::string EscapeMarkup(std::string_view text, std::string_view markup) { return EscapeMarkupOf(text, markup); }
std::u16string EscapeMarkup(std::u16string_view text, std::string_view markup) { return EscapeMarkupOf(text, markup); }

}  // namespace wendrel::platform
