/*
 * Byte-level filters over UTF-8 text: substitution, line splitting, blank collapsing and the
 * reference checks behind XML escaping. ReferenceLength is the single rule for a well-formed
 * reference: ConvertAmp escapes every "&" it rejects, and ReferencedCharacter decodes only what it
 * accepted. ReplaceAll backs the space and CDATA filters, and DecodeCharacter feeds
 * TrimDoubleSpaceAndAscii.
 */
#include "app/feed/text_filters.h"

#include <algorithm>

#include "app/feed/entity_dtd.h"

namespace wendrel::app {
namespace {

// Matches are taken left to right without overlap, each search starting after the last match:
// replacing "aa" in "aaa" gives one replacement and keeps the final "a".
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  result.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t found = text.find(from); found != std::string_view::npos; found = text.find(from, start)) {
    result.append(text.substr(start, found - start));
    result.append(to);
    start = found + from.size();
  }
  result.append(text.substr(start));
  return result;
}

// The length of the UTF-8 sequence starting at text[pos] and its code point; a byte that starts no
// well-formed sequence counts as one character with the byte's own value.
std::size_t DecodeCharacter(std::string_view text, std::size_t pos, char32_t& code) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  std::size_t length = lead < 0x80                   ? 1
                       : lead >= 0xC2 && lead < 0xE0 ? 2
                       : lead >= 0xE0 && lead < 0xF0 ? 3
                       : lead >= 0xF0 && lead < 0xF5 ? 4
                                                     : 0;
  if (length == 0 || pos + length > text.size()) {
    code = lead;
    return 1;
  }
  // The lead keeps only its payload bits, 0x1F for two bytes, 0x0F for three and 0x07 for four;
  // for "é" (C3 A9) that is 3, then (3 << 6) | 0x29 gives 0xE9.
  code = length == 1 ? lead : lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) {
      code = lead;
      return 1;
    }
    code = (code << 6) | (byte(pos + i) & 0x3F);
  }
  return length;
}

}  // namespace

std::string ConvertSpace(std::string_view text) { return ReplaceAll(text, " ", "%20"); }

// This undoes ConvertSpace only when the original held no "%20": "a%20b" comes back as "a b".
std::string RevertSpace(std::string_view text) { return ReplaceAll(text, "%20", " "); }

// Line ends are removed, not replaced by a blank: "a\r\nb" becomes "ab".
std::string ConvertCRLF(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n') result += c;
  }
  return result;
}

std::size_t ReferenceLength(std::string_view text, std::size_t pos) {
  // Longer names and numbers than these are never references the parser takes.
  constexpr std::size_t kMaxNameLength = 8;
  constexpr std::size_t kMaxDigits = 8;
  if (pos >= text.size() || text[pos] != '&') return 0;
  const std::size_t semicolon = text.find(';', pos + 1);
  // With no ";" after the "&" there is no reference at all.
  if (semicolon == std::string_view::npos) return 0;
  const std::string_view body = text.substr(pos + 1, semicolon - pos - 1);
  if (body.empty()) return 0;
  if (body.front() != '#') return body.size() <= kMaxNameLength && IsDeclaredEntity(body) ? body.size() + 2 : 0;

  // Only a lowercase "x" marks hex: "&#XE9;" reads "XE9" as decimal digits and is rejected, while
  // "&#xE9;" gives code 0xE9 and length 6.
  const bool hex = body.size() > 1 && body[1] == 'x';
  const std::string_view digits = body.substr(hex ? 2 : 1);
  // At most eight digits keep the code within 32 bits, so it cannot wrap before the range check
  // below.
  if (digits.empty() || digits.size() > kMaxDigits) return 0;
  char32_t code = 0;
  for (char c : digits) {
    int digit = -1;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    if (digit < 0) return 0;
    code = code * (hex ? 16 : 10) + static_cast<char32_t>(digit);
  }
  // Only characters XML allows: a reference to any other makes the whole document fail to parse.
  const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                       (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
  return allowed ? body.size() + 2 : 0;
}

// The reference must already have passed ReferenceLength: neither its digits nor its length are
// checked here.
char32_t ReferencedCharacter(std::string_view reference) {
  const std::string_view body = reference.substr(1, reference.size() - 2);
  if (body.front() != '#') return DeclaredEntityCharacter(body);
  const bool hex = body.size() > 1 && body[1] == 'x';
  char32_t code = 0;
  for (char c : body.substr(hex ? 2 : 1)) {
    const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    code = code * (hex ? 16 : 10) + static_cast<char32_t>(digit);
  }
  return code;
}

std::string ConvertAmp(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    // "Tom & Jerry" becomes "Tom &amp; Jerry", "&#233;" stays as written, and "&#0;" becomes
    // "&amp;#0;" because code 0 is not allowed.
    if (text[pos] == '&' && ReferenceLength(text, pos) == 0)
      result += "&amp;";
    else
      result += text[pos];
  }
  return result;
}

std::string TrimDoubleSpace(std::string_view text) {
  // A blank byte is never part of a longer UTF-8 sequence, so the text between blanks goes in one piece.
  std::string result;
  result.reserve(text.size());
  bool lastKeptBlank = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t blank = std::min(text.find(' ', pos), text.size());
    if (blank > pos) {
      result.append(text.substr(pos, blank - pos));
      lastKeptBlank = false;
    }
    if (blank == text.size()) break;
    if (!lastKeptBlank) result += ' ';
    // Each blank flips the flag, so blanks are kept and dropped in turn: "a   b" keeps the first
    // and third blank and becomes "a  b".
    lastKeptBlank = !lastKeptBlank;
    pos = blank + 1;
  }
  return result;
}

std::string TrimDoubleSpaceAndAscii(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  bool lastKeptBlank = false;
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t code = 0;
    const std::size_t length = DecodeCharacter(text, pos, code);
    if (code == U' ' && lastKeptBlank) {
      lastKeptBlank = false;
    } else if (code >= U' ' && code <= 0xA9) {
      result.append(text.substr(pos, length));
      lastKeptBlank = code == U' ';
    } else {
      // A dropped character ends the run of blanks, so "a \t b" keeps both blanks and becomes "a
      // b".
      lastKeptBlank = false;
    }
    pos += length;
  }
  return result;
}

bool ContainsText(std::string_view text, std::string_view part) {
  return !part.empty() && text.find(part) != std::string_view::npos;
}

std::vector<std::string_view> TextLines(std::string_view text) {
  // A text with a line feed ends its lines there, and a lone CR in it is part of a line; a text without
  // one was written with CR line ends.
  const char lineEnd = text.find('\n') == std::string_view::npos ? '\r' : '\n';
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(lineEnd, start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (lineEnd == '\n' && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // A line end at the very end of the text stops the loop and adds no empty line, while two in a
    // row give one: "a\n\nb" yields "a", "" and "b".
    start = end + 1;
  }
  return lines;
}

// "x]]>y" becomes "<![CDATA[x]]]]><![CDATA[>y]]>": the first section ends after "x]]" and the
// second begins with ">y".
std::string CDataSection(std::string_view text) {
  return "<![CDATA[" + ReplaceAll(text, "]]>", "]]]]><![CDATA[>") + "]]>";
}

}  // namespace wendrel::app
