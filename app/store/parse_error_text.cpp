/*
 * Turns a parser's error list into one UTF-8 line: the first error from its "Line: " marker on, or
 * all of it without one.
 */
#include "app/store/parse_error_text.h"

#include "xml/utf8_text.h"

namespace wendrel::app {

std::string ParseErrorText(const std::vector<std::u16string>& errors) {
  if (errors.empty()) return {};
  const std::string errorLine = xml::XpToUtf8(errors.front());
  const std::size_t line = errorLine.find("Line: ");
  return line == std::string::npos ? errorLine : errorLine.substr(line);
}

}  // namespace wendrel::app
