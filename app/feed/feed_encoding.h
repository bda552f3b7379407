#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace wendrel::app {

// A feed body larger than this is no feed a reader can show: its request is aborted and nothing stored. The text
// decoded from a body is held to as many bytes, whatever its encoding makes of them.
inline constexpr long long kMaxFeedBytes = 16LL << 20;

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

// The charset parameter of a Content-Type value ("text/xml; charset=\"KOI8-R\"" gives "KOI8-R"); empty when it
// names none.
std::string ContentTypeCharset(std::string_view contentType);

// The encoding of a received body; httpCharset is the charset of the answer's Content-Type, if any. Labels are
// read as browsers read them, as the larger encoding their publishers' systems write: ISO-8859-1 and US-ASCII as
// windows-1252 (0x80-0x9F are the quotes, dashes and euro sign meant), Shift_JIS as windows-31J, GB2312 and GBK
// as GB18030, EUC-KR as windows-949 and Big5 as Big5-HKSCS. A wide encoding (UTF-16, UTF-32) is read as named
// when the body's first characters are in that form, in the byte order the label names or, when it names none,
// the one they show; a body so labelled but written in bytes (a declaration readable as such) is read as UTF-8.
FeedEncoding DetectFeedEncoding(std::string_view body, std::string_view httpCharset = {});

// How many bytes the text decoded from bodyBytes bytes in the encoding may take, up to maxTextBytes as
// DecodeFeedBody holds it: UTF-8 is counted at its size (only its invalid bytes grow); a converted character or an
// invalid byte may take three bytes for one, and some encodings write several characters with one byte (TSCII: up
// to four, twelve bytes).
std::size_t DecodedTextBytes(const FeedEncoding& encoding, std::size_t bodyBytes,
                             std::size_t maxTextBytes = static_cast<std::size_t>(kMaxFeedBytes));

// A received body as every text step reads it: UTF-8 that holds only characters XML allows.
struct FeedText {
  FeedEncoding encoding;
  // The bytes as received when the encoding cannot be read; only the text's start when the whole passes its limit.
  std::string text;
  // The limit (DecodeFeedBody's maxTextBytes) when the whole text would take more bytes than it.
  std::optional<std::size_t> passedLimit;
  // The answer declared the body's length, and all of it arrived: a body that stops before its end was sent so.
  bool lengthDeclared = false;
};

// Decodes the body by the encoding decided for it. A byte sequence that is invalid in its encoding becomes one
// U+FFFD, and the bytes after it are read from the next character on; the characters XML allows nowhere (the
// controls other than tab, line feed and carriage return, U+FFFE and U+FFFF) are dropped; a declaration that
// names another encoding than UTF-8 is rewritten to name UTF-8. A text that would take more than maxTextBytes
// bytes is decoded no further (passedLimit).
FeedText DecodeFeedBody(std::string body, FeedEncoding encoding,
                        std::size_t maxTextBytes = static_cast<std::size_t>(kMaxFeedBytes));
// The same with the encoding decided here.
FeedText DecodeFeedBody(std::string body, std::string_view httpCharset = {},
                        std::size_t maxTextBytes = static_cast<std::size_t>(kMaxFeedBytes));

}  // namespace wendrel::app
