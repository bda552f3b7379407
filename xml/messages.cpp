/*
 * Numbered library messages are kept as fixed UTF-16 texts in a constant table sorted by id, which
 * XpMessage searches by binary search. XpFormat fills a pattern's %s and %d placeholders in order
 * from a list of variant arguments. Each argument is a text or a 64-bit number. The MessageId
 * overloads convert the enum to its integer id and reuse the int versions, so enum values must
 * equal table ids.
 */
#include "xml/messages.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace wendrel::xml {
namespace {

struct MessageEntry {
  int id;
  std::u16string_view text;
};

// Sorted by id for the binary search in XpMessage.
constexpr MessageEntry kMessages[] = {
    {65200, u"String %s cannot be converted into a valid number."},
    {65201, u"No handler specified for %s() function."},
    {65202, u"Node set expected %s"},
    {65203, u"for 2nd parameter of document() function"},
    {65204, u"Entity %s is not an unparsed entity."},
    {65205, u"Multiple entity declarations found for name %s"},
    {65206, u"No DTD in document for unparsed-entity-uri(%s)"},
    {65207, u"Invalid (big-endian) UTF-16 character encoding"},
    {65208, u"Invalid (little-endian) UTF-16 character encoding"},
    {65209, u"Badly formed UTF-8 character in stream"},
    {65210, u"Cannot convert UCS-4 character to ISO-8859-1"},
    {65211, u"Cannot convert UCS-4 character to UTF-16"},
    {65212, u"Cannot convert UCS-4 character to UTF-8"},
    {65216, u"Invalid PublicID character: "},
    {65217, u"NDATA not allowed in parameter entity declaration"},
    {65218, u"Standalone value must equal 'yes' or 'no'"},
    {65219, u"Invalid encoding declaration: "},
    {65220, u"Invalid XML version number: "},
    {65221, u"Invalid character in entity value: "},
    {65222, u"Parameter entities not allowed in DTD internal subset"},
    {65223, u"The XML declaration must appear before the first element"},
    {65224, u"Invalid element name: "},
    {65225, u"Parameter-entity text must be properly nested: "},
    {65226, u"Invalid character encoding specified."},
    {65227, u"Attribute %s of element %s does not have an integer value."},
    {65228, u"Unknown axis specifier: %s"},
    {65229, u"Encountered malformed IGNORE section."},
    {65230, u"Expected start of new element."},
    {65231, u"Cannot mix absolute local path %s with internet path %s"},
    {65232, u"Illegal character in reference: %s (%d)"},
    {65233, u"Reference to undeclared entity: "},
    {65234, u"Whitespace expected at "},
    {65235, u"End of input while looking for delimiter: "},
    {65236, u"Expected \" or '"},
    {65237, u"XpXML does not support XML specification greater than %s"},
    {65238, u"Invalid XML name: "},
    {65239, u"Invalid comment text"},
    {65240, u"Document cannot start with a comment if it also contains an XML declaration"},
    {65241, u"Invalid characters in CDATA section"},
    {65242, u"Attributes cannot be redefined in a start tag"},
    {65243, u"Circular reference to: "},
    {65244, u"Invalid character in attribute value: "},
    {65245, u"Invalid characters in element's character data: "},
    {65246, u"There is invalid data after valid XML document"},
    {65247, u"Conditional sections not allowed in internal subset of document type declaration"},
    {65248, u"Invalid ftp location"},
    {65249, u"Invalid ftp directory"},
    {65250, u"Unable to open ftp file"},
    {65251, u"Could not save file via ftp to %s"},
    {65252, u"Unable to load source "},
    {65253, u"File: %s. Line: %d Col: %d Error: %s"},
    {65254, u"Expected markup declaration, but found: "},
    {65255, u"Illegal attribute type: "},
    {65256, u"Illegal keyword for attribute default value: "},
    {65257, u"System identifier missing "},
    {65258, u"External modifier missing: "},
    {65259, u"Conditional section must begin with INCLUDE or IGNORE"},
    {65260, u"Bad separator in content model: "},
    {65261, u"Expected comment or CDATA section "},
    {65262, u"Unexpected end of file "},
    {65263, u"Mismatched end tag: "},
    {65273, u"Cannot open WININET, Microsoft IE required"},
    {65274, u"File %s could not be found"},
    {65275, u"Http data not available"},
    {65276, u"Unable to send http request"},
    {65277, u"Unable to open http request"},
    {65278, u"Unable to make Internet connection"},
    {65279, u"Unable to open Internet"},
};

// Checks the order at compile time, so an entry inserted out of order fails the build. Equal ids
// still pass this check; lower_bound would then return the first of them.
static_assert(std::is_sorted(std::begin(kMessages), std::end(kMessages),
                             [](const MessageEntry& a, const MessageEntry& b) { return a.id < b.id; }));

// Twenty-four characters always hold an int64, whose longest form (the minimum value with its
// sign) is 20 characters, so the error code is not checked. The digits are ASCII, which makes
// widening each char to char16_t exact.
void AppendNumber(std::u16string& out, std::int64_t value) {
  std::array<char, 24> digits{};
  auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  for (const char* p = digits.data(); p != end; ++p) out.push_back(static_cast<char16_t>(*p));
}

// The placeholder letter is not passed in: a text given for %d or a number given for %s is written
// just the same.
void AppendArg(std::u16string& out, const XpFormatArg& arg) {
  if (const auto* text = std::get_if<std::u16string_view>(&arg)) {
    out.append(*text);
  } else {
    AppendNumber(out, std::get<std::int64_t>(arg));
  }
}

}  // namespace

std::u16string_view XpMessage(int id) {
  // lower_bound yields the first entry whose id is not below the key. For example, 65213 lands on
  // the 65216 entry, whose id differs, so the result is an empty view.
  const auto* found = std::lower_bound(std::begin(kMessages), std::end(kMessages), id,
                                       [](const MessageEntry& e, int key) { return e.id < key; });
  if (found == std::end(kMessages) || found->id != id) return {};
  return found->text;
}

std::u16string_view XpMessage(MessageId id) { return XpMessage(static_cast<int>(id)); }

std::u16string XpFormat(std::u16string_view pattern, std::initializer_list<XpFormatArg> args) {
  std::u16string out;
  out.reserve(pattern.size());
  auto next = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i];
    // A percent sign at the very end gets '\0' here and is therefore copied literally.
    const char16_t kind = i + 1 < pattern.size() ? pattern[i + 1] : u'\0';
    // A percent sign followed by any other character is copied as is, for example "%x" stays "%x".
    if (c != u'%' || (kind != u's' && kind != u'd' && kind != u'%')) {
      out.push_back(c);
      continue;
    }
    ++i;
    if (kind == u'%') {
      out.push_back(u'%');
    } else if (next != args.end()) {
      AppendArg(out, *next++);
    }
  }
  return out;
}

// An unknown id gives an empty pattern and so an empty result, whatever the arguments.
std::u16string XpFormat(MessageId id, std::initializer_list<XpFormatArg> args) { return XpFormat(XpMessage(id), args); }

}  // namespace wendrel::xml
