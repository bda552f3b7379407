#include "app/feed/feed_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "app/feed/feed_links.h"
#include "platform/text_kit.h"

namespace wendrel::app {
namespace {

using namespace std::string_view_literals;

// A declaration longer than this is no declaration a feed writes.
constexpr std::size_t kMaxDeclaration = 1024;
// Encoding names are letters, digits and "._-", at most this long; anything else names no encoding.
constexpr std::size_t kMaxEncodingName = 40;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
// A converted character, or an invalid byte's replacement character, takes at most this many bytes for each
// byte received in all but the encodings that write several characters with one byte.
constexpr std::size_t kDecodedBytesPerByte = 3;
// No encoding writes a character with more bytes than this.
constexpr std::size_t kMaxCharacterBytes = 4;

// What a byte-order mark, or the first characters of a document in a wide form, tell.
struct Mark {
  std::string_view bytes;
  std::string_view name;
  std::string_view converter;
};
constexpr std::array<Mark, 9> kMarks = {{
    {"\xFF\xFE\0\0"sv, "UTF-32", "UTF-32LE"},
    {"\0\0\xFE\xFF"sv, "UTF-32", "UTF-32BE"},
    {"\0\0\0<"sv, "UTF-32", "UTF-32BE"},
    {"<\0\0\0"sv, "UTF-32", "UTF-32LE"},
    {"\xFF\xFE"sv, "UTF-16", "UTF-16LE"},
    {"\xFE\xFF"sv, "UTF-16", "UTF-16BE"},
    {"<\0?\0"sv, "UTF-16", "UTF-16LE"},
    {"\0<\0?"sv, "UTF-16", "UTF-16BE"},
    {kUtf8Mark, "UTF-8", {}},
}};

constexpr std::array<std::string_view, 2> kUtf8Labels = {"utf-8", "utf8"};

// The labels browsers read as a larger encoding than the one they name, each the encoding the publishers'
// systems write under it.
constexpr std::string_view kWindows1252Labels[] = {
    "ansi_x3.4-1968", "ascii",      "cp1252",    "cp819",        "csisolatin1", "ibm819",
    "iso-8859-1",     "iso-ir-100", "iso8859-1", "iso88591",     "iso_8859-1",  "l1",
    "latin1",         "latin-1",    "us-ascii",  "windows-1252", "x-cp1252",    "windows1252",
};
constexpr std::string_view kWindows31jLabels[] = {"csshiftjis", "ms932", "ms_kanji",    "shift-jis",
                                                  "shift_jis",  "sjis",  "windows-31j", "x-sjis"};
constexpr std::string_view kGb18030Labels[] = {"chinese",   "csgb2312", "csiso58gb231280", "gb18030",
                                               "gb2312",    "gb_2312",  "gb_2312-80",      "gbk",
                                               "iso-ir-58", "x-gbk"};
constexpr std::string_view kWindows949Labels[] = {"cseuckr",  "csksc56011987",  "euc-kr",         "iso-ir-149",
                                                  "korean",   "ks_c_5601-1987", "ks_c_5601-1989", "ksc5601",
                                                  "ksc_5601", "windows-949"};
constexpr std::string_view kBig5HkscsLabels[] = {"big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"};

struct Superset {
  std::string_view converter;
  std::span<const std::string_view> labels;
};
constexpr Superset kSupersets[] = {
    {"WINDOWS-1252", kWindows1252Labels}, {"WINDOWS-31J", kWindows31jLabels}, {"GB18030", kGb18030Labels},
    {"CP949", kWindows949Labels},         {"BIG5-HKSCS", kBig5HkscsLabels},
};

// What browsers read a single byte as that the converter of its encoding leaves out: Windows writes the euro
// sign of GBK as 0x80, which GB18030 has no place for.
struct ByteReading {
  std::string_view converter;
  char byte;
  std::string_view text;
};
constexpr ByteReading kByteReadings[] = {{"GB18030", '\x80', "\xE2\x82\xAC"}};

// Labels of the wide encodings, read as UTF-8 when the body is in bytes after all.
constexpr std::array<std::string_view, 9> kWidePrefixes = {"utf-16", "utf16", "utf-32", "utf32",  "ucs-2",
                                                           "ucs2",   "ucs-4", "ucs4",   "unicode"};
// The wide labels whose characters take four bytes.
constexpr std::array<std::string_view, 4> kFourBytePrefixes = {"utf-32", "utf32", "ucs-4", "ucs4"};

// What iconv answers when it stops short of the end.
constexpr auto kFailed = static_cast<std::size_t>(-1);

template <typename Labels>
bool IsListed(const Labels& labels, std::string_view lowered) {
  return std::find(std::begin(labels), std::end(labels), lowered) != std::end(labels);
}

template <typename Prefixes>
bool StartsWithAny(const Prefixes& prefixes, std::string_view lowered) {
  return std::any_of(std::begin(prefixes), std::end(prefixes),
                     [lowered](std::string_view prefix) { return lowered.starts_with(prefix); });
}

const Superset* SupersetOf(std::string_view lowered) {
  for (const Superset& superset : kSupersets)
    if (IsListed(superset.labels, lowered)) return &superset;
  return nullptr;
}

bool IsWellFormedName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxEncodingName && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
  });
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The encoding name a declaration gives, and where it stands in the body.
struct DeclaredName {
  std::size_t begin = 0;
  std::string_view name;
};

// The encoding pseudo-attribute of the declaration that opens the body (behind a UTF-8 mark and white space).
std::optional<DeclaredName> DeclaredEncoding(std::string_view body) {
  const std::size_t markLength = body.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
  const std::size_t start = body.find_first_not_of(" \t\r\n", markLength);
  if (start == std::string_view::npos || body.compare(start, 5, "<?xml") != 0) return std::nullopt;
  const std::size_t attributesBegin = start + 5;
  const std::string_view rest = body.substr(attributesBegin, kMaxDeclaration);
  const std::size_t end = rest.find("?>");
  if (end == std::string_view::npos || (!rest.empty() && !IsBlank(rest[0]))) return std::nullopt;
  const std::string_view attributes = rest.substr(0, end);
  const std::optional<AttributeSpan> value = FindAttribute(platform::LowerCase(attributes), "encoding");
  if (!value) return std::nullopt;
  return DeclaredName{attributesBegin + value->begin, attributes.substr(value->begin, value->length)};
}

// An open converter from an encoding into UTF-8, closed when it goes.
class Converter {
 public:
  explicit Converter(const std::string& from) : handle_(iconv_open("UTF-8", from.c_str())) {}
  ~Converter() {
    if (IsOpen()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // False when the converter does not know the encoding or cannot be had (the system is short of memory or
  // descriptors).
  bool IsOpen() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  // Converts as iconv does, answering kFailed with errno set when it stops short; given no bytes, it writes what
  // a stateful encoding holds back.
  std::size_t Convert(char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) {
    return iconv(handle_, in, inLeft, out, outLeft);
  }
  // Back to the encoding's initial state.
  void Reset() { iconv(handle_, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t handle_;
};

bool ConverterKnows(std::string_view name) { return Converter(std::string(name)).IsOpen(); }

// The converter of a body labelled with a wide encoding: its characters in the byte order the label names, else
// in the one its first character shows. None when no NUL stands among its first bytes, as none does in text
// written in bytes while one does in every wide character of markup: the body is in bytes.
std::string WideConverter(std::string_view lowered, std::string_view body) {
  if (body.substr(0, kMaxCharacterBytes).find('\0') == std::string_view::npos) return {};
  const bool bigEndian = lowered.ends_with("be") || (!lowered.ends_with("le") && body.front() == '\0');
  return std::string(StartsWithAny(kFourBytePrefixes, lowered) ? "UTF-32" : "UTF-16") + (bigEndian ? "BE" : "LE");
}

FeedEncoding Named(std::string_view name, std::string_view body) {
  FeedEncoding encoding;
  encoding.name = name;
  if (!IsWellFormedName(name)) {
    encoding.readable = false;
    return encoding;
  }
  const std::string lowered = platform::LowerCase(name);
  if (IsListed(kUtf8Labels, lowered)) return encoding;
  if (StartsWithAny(kWidePrefixes, lowered)) {
    encoding.converter = WideConverter(lowered, body);
    return encoding;
  }
  // A converter without the larger encoding reads the one named.
  if (const Superset* superset = SupersetOf(lowered); superset && ConverterKnows(superset->converter))
    encoding.converter = superset->converter;
  else if (ConverterKnows(name))
    encoding.converter = name;
  else
    encoding.readable = false;
  return encoding;
}

// Bytes a character of the encoding takes at least: what an invalid one costs.
std::size_t UnitBytes(std::string_view converter) {
  if (converter.starts_with("UTF-32")) return 4;
  if (converter.starts_with("UTF-16")) return 2;
  return 1;
}

// Whether the bytes begin a character that the encoding writes with more bytes.
bool BeginsCharacter(Converter& converter, std::string_view bytes) {
  if (!converter.IsOpen()) return false;
  converter.Reset();
  std::array<char, 64> text{};
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* out = text.data();
  std::size_t outLeft = text.size();
  return converter.Convert(&in, &inLeft, &out, &outLeft) == kFailed && errno == EINVAL;
}

// How many bytes the invalid character at the start of rest takes, counted as browsers count them, so that the
// text after it is read in step: its first byte, and when that begins a character of the encoding the bytes
// after it that could go on with it, up to an ASCII byte, which begins the next character.
std::size_t InvalidCharacterBytes(std::string_view converterName, std::unique_ptr<Converter>& probe,
                                  std::string_view rest) {
  if (const std::size_t unit = UnitBytes(converterName); unit > 1) return std::min(unit, rest.size());
  if (!probe) probe = std::make_unique<Converter>(std::string(converterName));
  std::size_t length = 1;
  while (length < std::min(rest.size(), kMaxCharacterBytes) && static_cast<unsigned char>(rest[length]) >= 0x80 &&
         BeginsCharacter(*probe, rest.substr(0, length)))
    ++length;
  return length;
}

// What an invalid single byte of the encoding reads as: what browsers read it as, else U+FFFD.
std::string_view InvalidByteReading(std::string_view converterName, char byte) {
  for (const ByteReading& reading : kByteReadings)
    if (reading.converter == converterName && reading.byte == byte) return reading.text;
  return kReplacementCharacter;
}

// The most bytes of UTF-8 that one byte of the encoding becomes, at least kDecodedBytesPerByte; found once for
// each converter by converting every byte on its own.
std::size_t MostBytesPerByte(const std::string& converterName) {
  static std::mutex mutex;
  static std::map<std::string, std::size_t, std::less<>> found;
  const std::lock_guard lock(mutex);
  if (const auto known = found.find(converterName); known != found.end()) return known->second;
  Converter converter(converterName);
  if (!converter.IsOpen()) return kDecodedBytesPerByte;
  std::size_t most = kDecodedBytesPerByte;
  for (int value = 0; value <= 0xFF; ++value) {
    converter.Reset();
    char byte = static_cast<char>(value);
    std::array<char, 64> text{};
    char* in = &byte;
    std::size_t inLeft = 1;
    char* out = text.data();
    std::size_t outLeft = text.size();
    converter.Convert(&in, &inLeft, &out, &outLeft);
    converter.Convert(nullptr, nullptr, &out, &outLeft);
    most = std::max(most, text.size() - outLeft);
  }
  found.emplace(converterName, most);
  return most;
}

// The bytes of bodyBytes bytes that make perByte bytes each, or maxBytes when that is less.
std::size_t TextBytes(std::size_t bodyBytes, std::size_t perByte, std::size_t maxBytes) {
  return bodyBytes <= maxBytes / perByte ? bodyBytes * perByte : maxBytes;
}

// Makes more room for text, up to maxBytes; false when it has that much already.
bool Grow(std::string& text, std::size_t maxBytes) {
  if (text.size() >= maxBytes) return false;
  text.resize(std::min(std::max<std::size_t>(2 * text.size(), 16), maxBytes));
  return true;
}

enum class Conversion { Done, PassedLimit, NoConverter };

// Converts the bytes into UTF-8 text of at most maxBytes bytes; an invalid character becomes U+FFFD, one cut off at
// the end too. Past the limit, text holds what was converted.
Conversion ConvertToUtf8(std::string_view bytes, const std::string& converterName, std::size_t maxBytes,
                         std::string& text) {
  Converter converter(converterName);
  if (!converter.IsOpen()) return Conversion::NoConverter;
  // Asks whether bytes begin a character, once an invalid one turns up.
  std::unique_ptr<Converter> probe;
  // Room for all that the bytes can make: a converter that writes several characters for one byte loses those that
  // do not fit.
  text.assign(TextBytes(bytes.size(), MostBytesPerByte(converterName), maxBytes), '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  std::size_t used = 0;
  Conversion outcome = Conversion::Done;
  // Past the last byte, the converter is asked for what a stateful encoding holds back.
  for (bool ended = false; !ended;) {
    char* out = text.data() + used;
    std::size_t outLeft = text.size() - used;
    const bool flushing = inLeft == 0;
    const std::size_t converted = flushing ? converter.Convert(nullptr, nullptr, &out, &outLeft)
                                           : converter.Convert(&in, &inLeft, &out, &outLeft);
    const int error = errno;
    used = static_cast<std::size_t>(out - text.data());
    if (converted != kFailed) {
      ended = flushing;
      continue;
    }
    if (error == E2BIG) {
      if (!Grow(text, maxBytes)) {
        outcome = Conversion::PassedLimit;
        break;
      }
      continue;
    }
    // EINVAL: the bytes end inside a character.
    const std::size_t skipped = error == EILSEQ ? InvalidCharacterBytes(converterName, probe, {in, inLeft}) : inLeft;
    const std::string_view reading =
        error == EILSEQ && skipped == 1 ? InvalidByteReading(converterName, *in) : kReplacementCharacter;
    if (outLeft < reading.size()) {
      if (!Grow(text, maxBytes)) {
        outcome = Conversion::PassedLimit;
        break;
      }
      continue;
    }
    text.replace(used, reading.size(), reading);
    used += reading.size();
    in += skipped;
    inLeft -= skipped;
  }
  text.resize(used);
  // A text of mostly ASCII needs far less room than was made for it.
  if (text.capacity() > used + used / 4) text.shrink_to_fit();
  return outcome;
}

enum class Step { Keep, Drop, Replace };

bool IsContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
  return byte >= low && byte <= high;
}

// What becomes of the UTF-8 sequence at text[pos], and how many bytes it takes: a character XML allows is kept,
// one it allows nowhere dropped, and an invalid sequence (as far as it goes) replaced.
Step Examine(std::string_view text, std::size_t pos, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    length = 1;
    return lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' ? Step::Keep : Step::Drop;
  }
  // The sequence's length and the range of its second byte, which rules out overlong forms, surrogates and
  // characters beyond U+10FFFF.
  std::size_t need = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  }
  length = 1;
  if (need == 0) return Step::Replace;
  for (; length < need; ++length) {
    if (pos + length >= text.size()) return Step::Replace;
    if (length == 1 ? !IsContinuation(byte(1), low, high) : !IsContinuation(byte(length))) return Step::Replace;
  }
  // U+FFFE and U+FFFF.
  const bool nonCharacter = lead == 0xEF && byte(1) == 0xBF && byte(2) >= 0xBE;
  return nonCharacter ? Step::Drop : Step::Keep;
}

// Whether the eight bytes at text are all ASCII that XML allows (0x20-0x7F, tab, line feed, carriage return),
// which needs no closer look. Each byte is tested in its own lane: no sum carries into the next.
bool PlainAscii(const char* text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x80 * kOnes;
  constexpr std::uint64_t kLowBits = 0x7F * kOnes;
  std::uint64_t word = 0;
  std::memcpy(&word, text, sizeof word);
  if ((word & kHighBits) != 0) return false;
  // The high bit of each lane whose byte is 0x20 or above.
  const std::uint64_t printable = (word + 0x60 * kOnes) & kHighBits;
  if (printable == kHighBits) return true;
  // The high bit of each lane whose byte is c.
  const auto lanesOf = [word](std::uint64_t c) {
    const std::uint64_t differs = word ^ (c * kOnes);
    return ~((differs + kLowBits) | differs) & kHighBits;
  };
  return (printable | lanesOf('\t') | lanesOf('\n') | lanesOf('\r')) == kHighBits;
}

// The length of the text's start that is UTF-8 of characters XML allows.
std::size_t KeptPrefix(std::string_view text) {
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  std::size_t pos = 0;
  std::size_t length = 0;
  while (pos < text.size()) {
    if (text.size() - pos >= kWord && PlainAscii(text.data() + pos)) {
      pos += kWord;
      continue;
    }
    // Character by character to the end of the word that holds something else.
    for (const std::size_t end = std::min(pos + kWord, text.size()); pos < end; pos += length) {
      if (Examine(text, pos, length) != Step::Keep) return pos;
    }
  }
  return pos;
}

// Leaves in the UTF-8 text only characters XML allows; a text that has only those stays as it is. False when the
// text this makes passes maxBytes, as much of it as was made then standing in text.
bool KeepXmlCharacters(std::string& text, std::size_t maxBytes) {
  std::size_t pos = KeptPrefix(text);
  if (pos == text.size()) return text.size() <= maxBytes;
  std::size_t length = 0;
  std::string kept;
  kept.reserve(text.size());
  kept.append(text, 0, pos);
  while (pos < text.size() && kept.size() <= maxBytes) {
    switch (Examine(text, pos, length)) {
      case Step::Keep: kept.append(text, pos, length); break;
      case Step::Drop: break;
      case Step::Replace: kept += kReplacementCharacter; break;
    }
    pos += length;
  }
  text = std::move(kept);
  return text.size() <= maxBytes;
}

// The text is UTF-8 now: its declaration says so.
void NameUtf8InDeclaration(std::string& text) {
  const std::optional<DeclaredName> declared = DeclaredEncoding(text);
  if (declared && !IsListed(kUtf8Labels, platform::LowerCase(declared->name)))
    text.replace(declared->begin, declared->name.size(), "UTF-8");
}

}  // namespace

std::string ContentTypeCharset(std::string_view contentType) {
  for (std::size_t start = contentType.find(';'); start != std::string_view::npos;) {
    ++start;
    const std::size_t end = contentType.find(';', start);
    const std::string_view parameter =
        contentType.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end;
    const std::size_t equals = parameter.find('=');
    if (equals == std::string_view::npos ||
        platform::LowerCase(platform::Trim(parameter.substr(0, equals))) != "charset")
      continue;
    std::string_view value = platform::Trim(parameter.substr(equals + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = platform::Trim(value.substr(1, value.size() - 2));
    return std::string(value);
  }
  return {};
}

FeedEncoding DetectFeedEncoding(std::string_view body, std::string_view httpCharset) {
  for (const Mark& mark : kMarks) {
    if (!body.starts_with(mark.bytes)) continue;
    FeedEncoding encoding;
    encoding.name = mark.name;
    encoding.converter = mark.converter;
    return encoding;
  }
  if (const std::optional<DeclaredName> declared = DeclaredEncoding(body)) return Named(declared->name, body);
  if (!httpCharset.empty()) return Named(httpCharset, body);
  return {};
}

std::size_t DecodedTextBytes(const FeedEncoding& encoding, std::size_t bodyBytes, std::size_t maxTextBytes) {
  return TextBytes(bodyBytes, encoding.converter.empty() ? 1 : MostBytesPerByte(encoding.converter), maxTextBytes);
}

FeedText DecodeFeedBody(std::string body, FeedEncoding encoding, std::size_t maxTextBytes) {
  FeedText decoded{std::move(encoding), std::move(body), std::nullopt};
  if (!decoded.encoding.readable) return decoded;
  bool fits = true;
  if (!decoded.encoding.converter.empty()) {
    std::string text;
    switch (ConvertToUtf8(decoded.text, decoded.encoding.converter, maxTextBytes, text)) {
      case Conversion::NoConverter: decoded.encoding.readable = false; return decoded;
      case Conversion::PassedLimit: fits = false; break;
      case Conversion::Done: break;
    }
    // The body goes: holding both would double it.
    decoded.text = std::move(text);
    // A byte-order mark was read as a character.
    if (decoded.text.starts_with(kUtf8Mark)) decoded.text.erase(0, kUtf8Mark.size());
  }
  fits = fits && KeepXmlCharacters(decoded.text, maxTextBytes);
  if (fits) NameUtf8InDeclaration(decoded.text);
  if (!fits || decoded.text.size() > maxTextBytes) decoded.passedLimit = maxTextBytes;
  return decoded;
}

FeedText DecodeFeedBody(std::string body, std::string_view httpCharset, std::size_t maxTextBytes) {
  FeedEncoding encoding = DetectFeedEncoding(body, httpCharset);
  return DecodeFeedBody(std::move(body), std::move(encoding), maxTextBytes);
}

}  // namespace wendrel::app
