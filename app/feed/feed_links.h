#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace wendrel::app {

// Links as the normaliser finds them in a feed's raw text, made absolute against the feed's address.

// Where an attribute's value stands in the text of an open tag's attributes (without its quotes).
struct AttributeSpan {
  std::size_t begin = 0;
  std::size_t length = 0;
};

// The value of the attribute name (double or single quotes, blanks around "=" allowed) in the
// attribute text of an open tag; none when it is absent or not quoted. Names are case-sensitive.
std::optional<AttributeSpan> FindAttribute(std::string_view attributes, std::string_view name);
// The raw value of the attribute, as written (references not resolved); empty when absent.
std::string_view AttributeValue(std::string_view attributes, std::string_view name);

// The address raw XML text denotes: CDATA sections taken as they stand, references outside them
// resolved; a reference to a character beyond ASCII becomes its UTF-8 bytes percent-encoded.
std::string UrlFromXmlText(std::string_view raw);

// The base of what an element holds: its xml:base attribute resolved against the base of its parent,
// or the parent's base when it has none.
std::string ElementBase(std::string_view parentBase, std::string_view attributes);

// The link a feed gives as raw XML text, resolved against base and escaped for XML; empty when it is
// blank or no http or https address.
std::string StoredLink(std::string_view base, std::string_view raw);

}  // namespace wendrel::app
