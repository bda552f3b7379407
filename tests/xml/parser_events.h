#pragma once

// Records a parser's events as one compact line, so tests compare whole event sequences.

#include <string>

#include "xml/parser.h"
#include "xml/utf8_text.h"

namespace wendrel::xml::testing {

class EventTrace {
 public:
  explicit EventTrace(TXpParser& parser);
  std::string text;

 private:
  void Add(const std::string& item) {
    if (!text.empty()) text += ' ';
    text += item;
  }
  static std::string U(const std::u16string& s) { return XpToUtf8(s); }
};

// Parses text from memory with the given settings and answers the events, or "ERROR: <line>".
std::string ParseEvents(const std::string& document, bool normalize = false);

}  // namespace wendrel::xml::testing
