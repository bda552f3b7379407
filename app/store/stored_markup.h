#pragma once

#include <string>

namespace wendrel::xml {
class TXpElement;
}

namespace wendrel::app {

// The markup of a stored file's root element, written with formatted output (one element per line),
// as ISO-8859-1 bytes (AppendAsciiMarkup).
std::string FormattedMarkup(const xml::TXpElement& root);
// The same appended to bytes, written piece by piece so that no whole UTF-16 text of it is ever held.
void AppendFormattedMarkup(const xml::TXpElement& root, std::string& bytes);

}  // namespace wendrel::app
