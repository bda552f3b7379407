#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wendrel::app {

// Small text filters shared by the whole reader. Text is UTF-8; searches are case-sensitive.

// Every blank becomes "%20".
std::string ConvertSpace(std::string_view text);
// Every "%20" becomes a blank.
std::string RevertSpace(std::string_view text);
// CR and LF characters removed.
std::string ConvertCRLF(std::string_view text);
// Every "&" that does not begin a well-formed reference becomes "&amp;". A reference is a character
// reference to a character XML allows ("&#233;", "&#xE9;") or an entity the feed DTD declares
// ("&amp;", "&eacute;"), so the text parses and shows what its author wrote.
std::string ConvertAmp(std::string_view text);
// The length of the well-formed reference that begins at text[pos] (an "&"); 0 when there is none.
std::size_t ReferenceLength(std::string_view text, std::size_t pos);
// The character a well-formed reference (from its "&" to its ";", as ReferenceLength finds it) stands for.
char32_t ReferencedCharacter(std::string_view reference);
// A blank right after a kept blank is dropped; a dropped blank does not count as kept, so a run of
// n blanks becomes (n + 1) / 2 blanks.
std::string TrimDoubleSpace(std::string_view text);
// As TrimDoubleSpace, and every character below the blank or above U+00A9 is dropped as well.
std::string TrimDoubleSpaceAndAscii(std::string_view text);

// True when part occurs in text. An empty part never matches anything.
bool ContainsText(std::string_view text, std::string_view part);
// The lines of a text, each ended by LF (one CR before it dropped) or by the end of the text; in a text
// without any LF, by CR. A final line end starts no further line.
std::vector<std::string_view> TextLines(std::string_view text);
// The text as one CDATA section, split wherever it holds "]]>" so that it cannot end the section early.
std::string CDataSection(std::string_view text);

}  // namespace wendrel::app
