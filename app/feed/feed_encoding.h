#pragma once

#include <string>
#include <string_view>

namespace wendrel::app {

// How a feed's bytes are to be read, decided as XML decides it: a byte-order mark first, then the encoding
// the declaration names (either quote style, any case, wherever it stands among the pseudo-attributes),
// UTF-8 when neither says anything.
struct FeedEncoding {
  enum class Form { Bytes, Utf16LE, Utf16BE };
  // The encoding's name: as the declaration writes it, "UTF-8" or "UTF-16" when only the mark or nothing
  // tells.
  std::string name;
  Form form = Form::Bytes;
  // False for an encoding the XML reader cannot read: only UTF-8, UTF-16, ISO-8859-1 and the encodings it
  // reads as their Latin-1 superset (windows-1252, US-ASCII) are readable.
  bool readable = true;
  // The name the normalised text's header gives the bytes the normaliser works on.
  std::string headerName;
};

FeedEncoding DetectFeedEncoding(std::string_view body);

// The body as the bytes the normaliser's text steps work on: a UTF-16 body becomes UTF-8 without its mark
// and with a declaration naming UTF-8; any other body stays as it is.
std::string FeedTextBytes(std::string_view body, const FeedEncoding& encoding);

}  // namespace wendrel::app
