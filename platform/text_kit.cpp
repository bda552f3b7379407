#include "platform/text_kit.h"

#include <cstddef>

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

std::string EscapeMarkup(std::string_view text, std::string_view markup) { return EscapeMarkupOf(text, markup); }
std::u16string EscapeMarkup(std::u16string_view text, std::string_view markup) { return EscapeMarkupOf(text, markup); }

}  // namespace wendrel::platform
