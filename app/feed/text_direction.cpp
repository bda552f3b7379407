#include "app/feed/text_direction.h"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace wendrel::app {

namespace {

enum class Role { OpensEmbedding, ClosesEmbedding, OpensIsolate, ClosesIsolate };

std::optional<Role> RoleOf(char32_t code) {
  if (code == 0x202C) return Role::ClosesEmbedding;                   // POP DIRECTIONAL FORMATTING
  if (code >= 0x202A && code <= 0x202E) return Role::OpensEmbedding;  // LRE, RLE, LRO, RLO
  if (code == 0x2069) return Role::ClosesIsolate;                     // POP DIRECTIONAL ISOLATE
  if (code >= 0x2066 && code <= 0x2068) return Role::OpensIsolate;    // LRI, RLI, FSI
  return std::nullopt;
}

// A direction control in the text: where it is written and what it does.
struct Control {
  std::size_t begin;
  std::size_t length;
  Role role;
};

// The character of a numeric reference at text[pos] ("&#x202E;", or without its ";" as HTML reads it
// too) and the reference's length; none when no reference begins there.
std::optional<std::pair<char32_t, std::size_t>> NumericReference(std::string_view text, std::size_t pos) {
  if (text.compare(pos, 2, "&#") != 0) return std::nullopt;
  std::size_t end = pos + 2;
  const bool hex = end < text.size() && (text[end] == 'x' || text[end] == 'X');
  if (hex) ++end;
  const std::size_t digitsBegin = end;
  char32_t code = 0;
  for (; end < text.size(); ++end) {
    const char c = text[end];
    const int lower = c | 0x20;
    const int digit = c >= '0' && c <= '9' ? c - '0' : hex && lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
    if (digit < 0) break;
    // Past U+10FFFF no reference names a direction control; the digits are still part of the reference.
    if (code <= 0x10FFFF) code = code * (hex ? 16U : 10U) + static_cast<char32_t>(digit);
  }
  if (end == digitsBegin) return std::nullopt;
  if (end < text.size() && text[end] == ';') ++end;
  return std::pair{code, end - pos};
}

// The direction control written at text[pos], if any: its three bytes of UTF-8 or, in HTML, a numeric
// reference.
std::optional<Control> ControlAt(std::string_view text, std::size_t pos, TextForm form) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  if (byte(pos) == 0xE2 && pos + 2 < text.size() && (byte(pos + 1) & 0xFE) == 0x80 && (byte(pos + 2) & 0xC0) == 0x80) {
    const char32_t code =
        0x2000 | static_cast<char32_t>((byte(pos + 1) & 0x3F) << 6) | static_cast<char32_t>(byte(pos + 2) & 0x3F);
    if (const std::optional<Role> role = RoleOf(code)) return Control{pos, 3, *role};
  }
  if (form == TextForm::Html && text[pos] == '&') {
    if (const auto reference = NumericReference(text, pos)) {
      if (const std::optional<Role> role = RoleOf(reference->first)) return Control{pos, reference->second, *role};
    }
  }
  return std::nullopt;
}

bool MayHoldControls(std::string_view text, TextForm form) {
  return text.find('\xE2') != std::string_view::npos ||
         (form == TextForm::Html && text.find("&#") != std::string_view::npos);
}

}  // namespace

std::string IsolatedText(std::string_view text) {
  std::string isolated;
  isolated.reserve(kFirstStrongIsolate.size() + text.size() + kPopDirectionalIsolate.size());
  return isolated.append(kFirstStrongIsolate).append(text).append(kPopDirectionalIsolate);
}

std::string WithoutUnpairedDirectionControls(std::string_view text, TextForm form) {
  if (!MayHoldControls(text, form)) return std::string(text);
  std::vector<Control> controls;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::optional<Control> control = ControlAt(text, pos, form);
    if (!control) {
      ++pos;
      continue;
    }
    controls.push_back(*control);
    pos += control->length;
  }
  if (controls.empty()) return std::string(text);

  // Pair them with a stack of the controls still open; only the paired ones are kept.
  std::vector<bool> kept(controls.size(), false);
  std::vector<std::size_t> open;
  const auto keep = [&](std::size_t opener, std::size_t closer) { kept[opener] = kept[closer] = true; };
  for (std::size_t i = 0; i < controls.size(); ++i) {
    switch (controls[i].role) {
      case Role::OpensEmbedding:
      case Role::OpensIsolate: open.push_back(i); break;
      case Role::ClosesEmbedding:
        if (!open.empty() && controls[open.back()].role == Role::OpensEmbedding) {
          keep(open.back(), i);
          open.pop_back();
        }
        break;
      case Role::ClosesIsolate: {
        std::size_t depth = open.size();
        while (depth > 0 && controls[open[depth - 1]].role != Role::OpensIsolate) --depth;
        if (depth == 0) break;
        keep(open[depth - 1], i);
        open.resize(depth - 1);
        break;
      }
    }
  }

  std::string result;
  result.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (kept[i]) continue;
    result.append(text.substr(from, controls[i].begin - from));
    from = controls[i].begin + controls[i].length;
  }
  result.append(text.substr(from));
  return result;
}

}  // namespace wendrel::app
