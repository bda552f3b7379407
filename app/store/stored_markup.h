#pragma once

#include <string>

namespace wendrel::xml {
class TXpElement;
}

namespace wendrel::app {

// The markup of a stored file's root element, written with formatted output (one element per line),
// as ISO-8859-1 bytes (AsciiMarkup).
std::string FormattedMarkup(const xml::TXpElement& root);

// Markup as the bytes of an ISO-8859-1 file. The writer leaves only ASCII in text and attribute values;
// what else remains (in names, comments and instructions) is written as its ISO-8859-1 byte, and a
// character beyond that as a character reference.
std::string AsciiMarkup(const std::u16string& markup);

}  // namespace wendrel::app
