#pragma once

#include <string>

namespace wendrel::xml {
class TXpElement;
}

namespace wendrel::app {

// The markup of a stored file's root element, written with formatted output (one element per line,
// indented) and as plain ASCII: every other character is a character reference, so the file is valid
// under any declared encoding.
std::string FormattedMarkup(const xml::TXpElement& root);

// The markup text as ASCII bytes, characters outside ASCII written as character references.
std::string AsciiMarkup(const std::u16string& markup);

}  // namespace wendrel::app
