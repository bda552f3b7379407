#pragma once

#include <string>
#include <string_view>

namespace wendrel::app {

// Small text filters shared by the whole reader. Text is UTF-8; searches are case-sensitive.

// Every blank becomes "%20".
std::string ConvertSpace(std::string_view text);
// Every "%20" becomes a blank.
std::string RevertSpace(std::string_view text);
// CR and LF characters removed.
std::string ConvertCRLF(std::string_view text);
// Every "&" after the first ";" becomes "&amp;" (every "&" when there is no ";"); an "&" before or
// at the first ";" is taken as the start of an entity and stays.
std::string ConvertAmp(std::string_view text);
// A blank right after a kept blank is dropped; a dropped blank does not count as kept, so a run of
// n blanks becomes (n + 1) / 2 blanks.
std::string TrimDoubleSpace(std::string_view text);
// As TrimDoubleSpace, and every character below the blank or above U+00A9 is dropped as well.
std::string TrimDoubleSpaceAndAscii(std::string_view text);

// True when part occurs in text. An empty part never matches anything.
bool ContainsText(std::string_view text, std::string_view part);
// ASCII letters lower-cased; every other byte unchanged.
std::string LowerCase(std::string_view text);
// The text as one CDATA section, split wherever it holds "]]>" so that it cannot end the section early.
std::string CDataSection(std::string_view text);

}  // namespace wendrel::app
