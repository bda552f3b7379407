#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wendrel::test {

// What a structural reading of an RTF document found.
struct RtfReading {
  // Empty when the document is 7-bit, its groups balance and every control word is well formed.
  std::string Error;
  // The readable text as UTF-8: body, table cells and text boxes ("\shptxt"), with "\uN?" and "\'hh"
  // decoded; tables, list levels, shape properties and the shapes' fallback copies are left out.
  std::string Text;
  int PageBreaks = 0;
};

RtfReading ReadRtf(std::string_view rtf);

// Empty when every word occurs in text in the given order, each after the previous one; otherwise the
// first word that could not be found there.
std::string FirstWordOutOfOrder(std::string_view text, const std::vector<std::string>& words);

// Empty when each word occurs exactly once among the blank-separated tokens of text; otherwise the first
// word that is missing or repeated.
std::string FirstWordNotOnce(std::string_view text, const std::vector<std::string>& words);

}  // namespace wendrel::test
