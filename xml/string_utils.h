#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wendrel::xml {

// Text and number routines used across the library. Positions and indexes are 1-based, counted
// in UTF-16 units.

// Smallest integer not below x / largest integer not above x; saturated at the 64-bit limits,
// 0 for NaN.
std::int64_t XpCeil(double x);
std::int64_t XpFloor(double x);
int XpMin(int a, int b);

// At most count units of s from the 1-based index, cut at the end of s; an index below 1, a
// count below 1 or an index beyond the end give the empty text.
std::u16string XpCopy(std::u16string_view s, int index, int count);
// 1-based position of the first (XpPos) or last (XpRPos) occurrence of sub in s, 0 when absent.
int XpPos(std::u16string_view sub, std::u16string_view s);
int XpRPos(std::u16string_view sub, std::u16string_view s);
// True when s begins with a non-empty prefix.
bool XpStartsWith(std::u16string_view prefix, std::u16string_view s);
// True when the first n units of a and b are equal (always for n below 1). A text shorter than n
// takes part with all it has.
bool XpCompareChars(std::u16string_view a, std::u16string_view b, int n);
// The same, ignoring case.
bool XpCompareTextN(std::u16string_view a, std::u16string_view b, int n);
// Upper case of the ASCII and Latin-1 letters; every other unit is kept.
std::u16string XpUpperCase(std::u16string_view s);
// Every occurrence of oldText replaced, scanning left to right past each replacement; s unchanged
// when s or oldText is empty.
std::u16string XpReplaceAll(std::u16string_view s, std::u16string_view oldText, std::u16string_view newText);
// The tokens of s separated by XML whitespace (blank, tab, CR, LF); empty tokens are dropped.
std::vector<std::u16string> XpSplitWhitespace(std::u16string_view s);
// The leading part of s up to (not including) the first blank or carriage return.
std::u16string XpFirstWord(std::u16string_view s);
// dir + "/" + file; "./" + file for an empty dir; no second "/" when dir ends in one.
std::u16string XpJoinPath(std::u16string_view dir, std::u16string_view file);
// file unchanged when it is absolute or holds a colon (a URL); otherwise joined to the folder of
// base.
std::u16string XpResolveFileName(std::u16string_view file, std::u16string_view base);

}  // namespace wendrel::xml
