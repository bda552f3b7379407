#pragma once

#include <cstddef>
#include <optional>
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

// One element found by its name in raw feed text.
struct TagElement {
  std::string_view attributes;  // the text of the open tag behind its name, without the closing ">" or "/>"
  std::string_view contents;    // empty for an element written as "<name .../>"
  std::size_t end = 0;          // where the text behind the element starts
};

// The first element named name (a whole name: "link" finds "<link>" and "<link rel='x'/>", not "<links>")
// at or after from, with attributes in either quote style; its contents reach to the first "</name>" behind
// the open tag. None when there is no such element or its contents are never closed.
std::optional<TagElement> FindElement(std::string_view text, std::string_view name, std::size_t from = 0);

}  // namespace wendrel::app
