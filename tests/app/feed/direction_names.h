#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace wendrel::app::testing {

// The Unicode direction controls by their short names, so that a test's text reads as it looks
// ("safe<RLO>gpj.exe") and a failure shows where the invisible controls stand.
inline constexpr std::pair<std::string_view, std::string_view> kDirectionNames[] = {
    {"<LRE>", "\u202A"}, {"<RLE>", "\u202B"}, {"<PDF>", "\u202C"}, {"<LRO>", "\u202D"}, {"<RLO>", "\u202E"},
    {"<LRI>", "\u2066"}, {"<RLI>", "\u2067"}, {"<FSI>", "\u2068"}, {"<PDI>", "\u2069"},
};

namespace detail {
// text with every occurrence of a pair's first part written as its second.
inline std::string Replaced(std::string_view text, bool toControls) {
  std::string result;
  for (std::size_t pos = 0; pos < text.size();) {
    bool replaced = false;
    for (const auto& [name, control] : kDirectionNames) {
      const std::string_view from = toControls ? name : control;
      if (text.compare(pos, from.size(), from) == 0) {
        result += toControls ? control : name;
        pos += from.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) result += text[pos++];
  }
  return result;
}
}  // namespace detail

// The text with each short name ("<RLO>") written as its control.
inline std::string Spelled(std::string_view named) { return detail::Replaced(named, true); }
// The text with each control written as its short name.
inline std::string Named(std::string_view text) { return detail::Replaced(text, false); }

}  // namespace wendrel::app::testing
