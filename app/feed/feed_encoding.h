#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wendrel::app {

// How a feed's bytes are to be read, decided once per received body as XML decides it: a byte-order mark
// first, then the encoding the declaration names (either quote style, any case, wherever it stands among the
// pseudo-attributes), then the charset of the answer's Content-Type, UTF-8 when none of them says anything.
struct FeedEncoding {
  // The encoding's name as the mark, the declaration or the answer names it; "UTF-8" when none tells.
  std::string name = "UTF-8";
  // The converter's name for the bytes; empty when they are read as UTF-8.
  std::string converter;
  // False for an encoding the converter does not know (or cannot be had for): its bytes would be read as other
  // characters.
  bool readable = true;
};

// A converted body's text may take up to this many bytes for each byte received (a single-byte encoding's
// character that needs three bytes in UTF-8).
inline constexpr std::size_t kMaxDecodedBytesPerByte = 3;

// The charset parameter of a Content-Type value ("text/xml; charset=\"KOI8-R\"" gives "KOI8-R"); empty when it
// names none.
std::string ContentTypeCharset(std::string_view contentType);

// The encoding of a received body; httpCharset is the charset of the answer's Content-Type, if any. Bytes
// labelled ISO-8859-1 or US-ASCII are read as windows-1252, as browsers read them, so that 0x80-0x9F are the
// quotes, dashes and euro sign their publishers meant. A body labelled with a wide encoding (UTF-16, UTF-32)
// that shows neither its mark nor its first characters in that form is written in bytes: it is read as UTF-8.
FeedEncoding DetectFeedEncoding(std::string_view body, std::string_view httpCharset = {});

// A received body as every text step reads it: UTF-8 that holds only characters XML allows.
struct FeedText {
  FeedEncoding encoding;
  // The bytes as received when the encoding cannot be read.
  std::string text;
  // The answer declared the body's length, and all of it arrived: a body that stops before its end was sent so.
  bool lengthDeclared = false;
};

// Decodes the body by the encoding decided for it. A byte sequence that is invalid in its encoding becomes
// U+FFFD; the characters XML allows nowhere (the controls other than tab, line feed and carriage return,
// U+FFFE and U+FFFF) are dropped; a declaration that names another encoding than UTF-8 is rewritten to name
// UTF-8.
FeedText DecodeFeedBody(std::string body, FeedEncoding encoding);
// The same with the encoding decided here.
FeedText DecodeFeedBody(std::string body, std::string_view httpCharset = {});

}  // namespace wendrel::app
