#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wendrel::app {

// Plain string scanning for tags in feed text, done before any parsing.

// The 1-based position of the first occurrence of tag in text; 0 when absent or when tag is empty.
std::size_t FindTag(std::string_view tag, std::string_view text);

// The text between the first openTag and the first closeTag behind it; empty when either is missing.
// For the open tag "<title" the attributes are skipped, so "<title>" and "<title type=...>" both
// yield just the element's text.
std::string FirstTagContents(std::string_view openTag, std::string_view closeTag, std::string_view text);

// The text behind the first `">` of text, or text without its first character when there is none:
// the content of an element whose open tag was cut before its attributes.
std::string_view SkipOpenTagRest(std::string_view text);

}  // namespace wendrel::app
