#include "app/feed/feed_encoding.h"

#include <algorithm>
#include <array>
#include <optional>

#include "app/feed/feed_links.h"
#include "platform/text_kit.h"
#include "xml/utf8_text.h"

namespace wendrel::app {
namespace {

using Form = FeedEncoding::Form;

// A declaration longer than this is no declaration a feed writes.
constexpr std::size_t kMaxDeclaration = 1024;
// Encoding names are letters, digits and "._-", at most this long; anything else names no encoding.
constexpr std::size_t kMaxEncodingName = 40;

struct KnownEncoding {
  std::string_view name;        // lower case
  std::string_view headerName;  // empty: the declared name itself, which the reader knows
};
// What the XML reader reads: UTF-8, UTF-16 (decoded before the text steps) and ISO-8859-1 under their
// usual names, windows-1252 as itself and US-ASCII as its Latin-1 superset.
constexpr std::array<KnownEncoding, 15> kReadable = {{
    {"utf-8", {}},
    {"utf8", {}},
    {"utf-16", "UTF-8"},
    {"utf-16le", "UTF-8"},
    {"utf-16be", "UTF-8"},
    {"iso-8859-1", {}},
    {"latin1", {}},
    {"iso8859-1", "iso-8859-1"},
    {"iso_8859-1", "iso-8859-1"},
    {"latin-1", "iso-8859-1"},
    {"l1", "iso-8859-1"},
    {"windows-1252", {}},
    {"cp1252", {}},
    {"us-ascii", "iso-8859-1"},
    {"ascii", "iso-8859-1"},
}};

bool StartsWith(std::string_view body, std::string_view bytes) { return body.substr(0, bytes.size()) == bytes; }

bool IsWellFormedName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxEncodingName && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
  });
}

// The pseudo-attributes of the declaration that opens the body (behind a UTF-8 mark and white space);
// empty when there is none.
std::string_view DeclarationAttributes(std::string_view body) {
  if (StartsWith(body, "\xEF\xBB\xBF")) body.remove_prefix(3);
  const std::size_t start = body.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos || body.compare(start, 5, "<?xml") != 0) return {};
  const std::string_view rest = body.substr(start + 5, kMaxDeclaration);
  const std::size_t end = rest.find("?>");
  if (end == std::string_view::npos ||
      (!rest.empty() && rest[0] != ' ' && rest[0] != '\t' && rest[0] != '\r' && rest[0] != '\n')) {
    return {};
  }
  return rest.substr(0, end);
}

Form MarkedForm(std::string_view body) {
  if (StartsWith(body, std::string_view("\xFF\xFE\0\0", 4)) || StartsWith(body, std::string_view("\0\0\xFE\xFF", 4)))
    return Form::Bytes;  // UTF-32, refused below
  if (StartsWith(body, "\xFF\xFE") || StartsWith(body, std::string_view("<\0?\0", 4))) return Form::Utf16LE;
  if (StartsWith(body, "\xFE\xFF") || StartsWith(body, std::string_view("\0<\0?", 4))) return Form::Utf16BE;
  return Form::Bytes;
}

bool IsUtf32(std::string_view body) {
  return StartsWith(body, std::string_view("\xFF\xFE\0\0", 4)) ||
         StartsWith(body, std::string_view("\0\0\xFE\xFF", 4)) || StartsWith(body, std::string_view("\0\0\0<", 4)) ||
         StartsWith(body, std::string_view("<\0\0\0", 4));
}

}  // namespace

FeedEncoding DetectFeedEncoding(std::string_view body) {
  FeedEncoding encoding;
  if (IsUtf32(body)) {
    encoding.name = "UTF-32";
    encoding.readable = false;
    encoding.headerName = "UTF-8";
    return encoding;
  }
  encoding.form = MarkedForm(body);
  if (encoding.form != Form::Bytes) {
    encoding.name = "UTF-16";
    encoding.headerName = "UTF-8";
    return encoding;
  }
  if (StartsWith(body, "\xEF\xBB\xBF")) {
    encoding.name = "UTF-8";
    encoding.headerName = "UTF-8";
    return encoding;
  }
  const std::string_view declaration = DeclarationAttributes(body);
  const std::optional<AttributeSpan> declared = FindAttribute(platform::LowerCase(declaration), "encoding");
  if (!declared) {
    encoding.name = "UTF-8";
    encoding.headerName = "UTF-8";
    return encoding;
  }
  encoding.name = declaration.substr(declared->begin, declared->length);
  const std::string lowered = platform::LowerCase(encoding.name);
  const auto* known = std::find_if(kReadable.begin(), kReadable.end(),
                                   [&lowered](const KnownEncoding& readable) { return readable.name == lowered; });
  encoding.readable = known != kReadable.end();
  encoding.headerName = !IsWellFormedName(encoding.name)                         ? std::string("UTF-8")
                        : known != kReadable.end() && !known->headerName.empty() ? std::string(known->headerName)
                                                                                 : encoding.name;
  return encoding;
}

std::string FeedTextBytes(std::string_view body, const FeedEncoding& encoding) {
  if (encoding.form == Form::Bytes) return std::string(body);
  const bool little = encoding.form == Form::Utf16LE;
  if (StartsWith(body, little ? "\xFF\xFE" : "\xFE\xFF")) body.remove_prefix(2);
  std::u16string units;
  units.reserve(body.size() / 2);
  for (std::size_t at = 0; at + 1 < body.size(); at += 2) {
    const auto first = static_cast<unsigned char>(body[at]);
    const auto second = static_cast<unsigned char>(body[at + 1]);
    units += static_cast<char16_t>(little ? (second << 8 | first) : (first << 8 | second));
  }
  // A lone surrogate stands for no character: it becomes U+FFFD.
  std::string text = xml::XpToUtf8(units);
  // The declaration still names UTF-16; the text now is UTF-8.
  if (text.starts_with("<?xml")) {
    const std::size_t end = text.find("?>");
    if (end != std::string::npos) text.replace(0, end + 2, R"(<?xml version="1.0" encoding="UTF-8"?>)");
  }
  return text;
}

}  // namespace wendrel::app
