#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <stdexcept>
#include <string_view>
#include <utility>

#include "xml/char_conversions_detail.h"
#include "xml/char_filters.h"
#include "xml/exceptions.h"
#include "xml/messages.h"
#include "xml/utf8_text.h"

namespace wendrel::xml {
namespace {

// A refill happens when no more than this many bytes are left unread, so that a keyword try
// finds its bytes in the buffer.
constexpr std::int32_t kRefillMargin = 64;
constexpr std::int32_t kMinimumBufferSize = 4 * kRefillMargin;
// The most bytes one character takes in any format (a 4-byte UTF-8 sequence or a surrogate pair).
constexpr std::int32_t kMaxCharBytes = 4;

TStream& Required(const std::unique_ptr<TStream>& stream) {
  if (!stream) throw std::logic_error("TXpInCharFilter needs a stream");
  return *stream;
}

// Widens eight bytes to eight characters.
void WidenEight(const std::uint8_t* bytes, char32_t* out) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i units = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)), zero);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(units, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(units, zero));
#else
  for (int i = 0; i < 8; ++i) out[i] = bytes[i];
#endif
}

bool IsUtf16(TXpStreamFormat format) { return format == sfUTF16LE || format == sfUTF16BE; }

}  // namespace

TXpInCharFilter::TXpInCharFilter(std::unique_ptr<TStream> stream, std::int32_t bufferSize,
                                 std::vector<std::uint8_t>* lentBuffer)
    : TXpInCharFilter(Required(stream), bufferSize, lentBuffer) {
  ownedStream_ = std::move(stream);
}

TXpInCharFilter::TXpInCharFilter(TStream& stream, std::int32_t bufferSize, std::vector<std::uint8_t>* lentBuffer)
    : TXpBaseCharFilter(stream, bufferSize, kMinimumBufferSize, lentBuffer), bufferStreamPos_(startPos_) {
  LoadFirstBuffer();
}

void TXpInCharFilter::LoadFirstBuffer() {
  EnsureAhead(static_cast<std::int32_t>(buffer_.size()));
  if (bytesValid_ == 0) endOfInput_ = true;
  DetectByteOrderMark();
}

void TXpInCharFilter::DetectByteOrderMark() {
  const std::uint8_t* b = buffer_.data();
  if (bytesValid_ >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    format_ = sfUTF16BE;
    bufferPos_ = 2;
  } else if (bytesValid_ >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    format_ = sfUTF16LE;
    bufferPos_ = 2;
  } else if (bytesValid_ >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    format_ = sfUTF8;
    bufferPos_ = 3;
  } else {
    format_ = sfUTF8;
  }
}

void TXpInCharFilter::EnsureAhead(std::int32_t wanted) {
  const auto capacity = static_cast<std::int32_t>(buffer_.size());
  while (!inKeywordTry_ && !streamExhausted_ && Unread() < wanted && Unread() < capacity) {
    Refill();
  }
}

void TXpInCharFilter::Refill() {
  // The unread bytes move to the front, so none is lost however small the buffer is.
  const std::int32_t unread = Unread();
  if (bufferPos_ > 0 && unread > 0)
    std::memmove(buffer_.data(), buffer_.data() + bufferPos_, static_cast<std::size_t>(unread));
  bufferStreamPos_ += bufferPos_;
  bufferPos_ = 0;
  const std::int64_t read = stream_.Read(buffer_.data() + unread, static_cast<std::int64_t>(buffer_.size()) - unread);
  bytesValid_ = unread + static_cast<std::int32_t>(read);
  if (read == 0) streamExhausted_ = true;
}

char32_t TXpInCharFilter::Decode(std::int32_t& byteLength) {
  const char32_t ch = DecodeBytes(byteLength);
  return ch == kXpEndOfInput && byteLength > 0 ? kXpNotACharacter : ch;
}

char32_t TXpInCharFilter::DecodeBytes(std::int32_t& byteLength) {
  byteLength = 0;
  EnsureAhead(kRefillMargin + 1);
  if (Unread() == 0) return kXpEndOfInput;
  const std::uint8_t byte = BufferByte(bufferPos_);
  char32_t ch = 0;
  switch (format_) {
    case sfUTF8: return DecodeUtf8(byteLength);
    case sfUTF16LE:
    case sfUTF16BE: return DecodeUtf16(byteLength);
    case sfISO88591: XpIso88591ToUcs4(byte, ch); break;
    case sfWindows1252: XpWindows1252ToUcs4(byte, ch); break;
  }
  byteLength = 1;
  ++bufferPos_;
  return ch;
}

char32_t TXpInCharFilter::DecodeUtf8(std::int32_t& byteLength) {
  const int length = XpUtf8SequenceLength(BufferByte(bufferPos_));
  if (length == 0) RaiseDecodeError(65209);
  if (Unread() < length) {
    // The input ends inside the sequence (or, during a keyword try, the bytes are not buffered).
    if (streamExhausted_) bufferPos_ = bytesValid_;
    return kXpEndOfInput;
  }
  TXpUtf8Buffer bytes{};
  bytes[0] = static_cast<std::uint8_t>(length);
  std::memcpy(&bytes[1], buffer_.data() + bufferPos_, static_cast<std::size_t>(length));
  char32_t ch = 0;
  if (!XpUtf8ToUcs4(bytes, length, ch)) RaiseDecodeError(65209);
  byteLength = length;
  bufferPos_ += length;
  return ch;
}

char32_t TXpInCharFilter::DecodeUtf16(std::int32_t& byteLength) {
  const bool littleEndian = format_ == sfUTF16LE;
  const auto unitAt = [&](std::int32_t offset) {
    const std::uint8_t first = BufferByte(bufferPos_ + offset);
    const std::uint8_t second = BufferByte(bufferPos_ + offset + 1);
    return static_cast<char16_t>(littleEndian ? first | second << 8 : first << 8 | second);
  };
  const auto endInside = [&] {
    if (streamExhausted_) bufferPos_ = bytesValid_;
    return kXpEndOfInput;
  };
  if (Unread() < 2) return endInside();
  const char16_t unit1 = unitAt(0);
  char16_t unit2 = 0;
  if (unit1 >= 0xD800 && unit1 <= 0xDFFF) {
    if (Unread() < 4) return endInside();
    unit2 = unitAt(2);
  }
  char32_t ch = 0;
  bool secondUsed = false;
  if (!XpUtf16ToUcs4(unit1, unit2, ch, secondUsed)) {
    RaiseDecodeError(littleEndian ? 65208 : 65207);
  }
  byteLength = secondUsed ? 4 : 2;
  bufferPos_ += byteLength;
  return ch;
}

void TXpInCharFilter::RaiseDecodeError(int messageId) const {
  throw EXpFilterError(static_cast<std::int32_t>(bufferStreamPos_ + bufferPos_), line_, column_,
                       std::u16string(XpMessage(messageId)));
}

char32_t TXpInCharFilter::ReadChar() {
  if (pushBack_) return *std::exchange(pushBack_, std::nullopt);
  std::int32_t length = 0;
  const char32_t ch = Decode(length);
  if (ch != U'\r') return ch;
  // CR LF and a lone CR both read as one LF: look at the next character and step back over it
  // (by its real byte length) unless it is the LF.
  char32_t next = kXpEndOfInput;
  try {
    next = Decode(length);
  } catch (const EXpFilterError&) {
    // The bad bytes stay unread and raise at the next read, where they belong.
    return U'\n';
  }
  if (next != U'\n' && next != kXpEndOfInput) bufferPos_ -= length;
  return U'\n';
}

std::size_t TXpInCharFilter::ReadAsciiRun(char32_t* out, std::size_t max) {
  if (pushBack_) return 0;
  EnsureAhead(kRefillMargin + 1);
  if (IsUtf16(format_)) return ReadUtf16Run(out, max);
  const bool utf8 = settled_ && format_ == sfUTF8;
  const std::uint8_t* bytes = buffer_.data() + bufferPos_;
  const auto available = static_cast<std::size_t>(Unread());
  std::size_t count = 0;
  std::size_t at = 0;
  // Eight bytes at a time while none of them is at or above 0x80, below 0x02 or a CR.
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  while (count < max && at < available) {
    while (count + 8 <= max && at + 8 <= available) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes + at, 8);
      const std::uint64_t crs = word ^ (kOnes * '\r');
      const std::uint64_t stops = word | ((word - kOnes * 2) & ~word) | ((crs - kOnes) & ~crs);
      if ((stops & kHighBits) != 0) break;
      WidenEight(bytes + at, out + count);
      count += 8;
      at += 8;
    }
    if (count == max || at == available) break;
    const std::uint8_t byte = bytes[at];
    if (byte < 0x80) {
      if (byte == '\r' || byte <= kXpEndOfInput) break;
      out[count++] = byte;
      ++at;
      continue;
    }
    if (!utf8) break;
    // Two- and three-byte sequences, which carry most text outside ASCII, are decoded here; the
    // checks are those of the general decoder (no overlong form, no surrogate). Two-byte ones (the
    // letters of most alphabets) mostly follow one another: they pass in a loop of their own.
    const std::size_t before = at;
    while (count < max && available - at >= 2) {
      const std::uint8_t lead = bytes[at];
      const std::uint8_t trail = bytes[at + 1];
      if (lead < 0xC2 || lead >= 0xE0 || (trail & 0xC0) != 0x80) break;
      out[count++] = static_cast<char32_t>(lead & 0x1F) << 6 | (trail & 0x3F);
      at += 2;
    }
    if (at != before) continue;
    if ((byte & 0xF0) == 0xE0 && available - at >= 3 && (bytes[at + 1] & 0xC0) == 0x80 &&
        (bytes[at + 2] & 0xC0) == 0x80) {
      const char32_t ch = static_cast<char32_t>(byte & 0x0F) << 12 | static_cast<char32_t>(bytes[at + 1] & 0x3F) << 6 |
                          (bytes[at + 2] & 0x3F);
      if (ch >= 0x800 && (ch < 0xD800 || ch > 0xDFFF)) {
        out[count++] = ch;
        at += 3;
        continue;
      }
    }
    // Any other whole, well-formed sequence joins the run; anything else is left to ReadChar.
    char32_t ch = 0;
    const std::size_t length =
        XpDecodeUtf8At(std::string_view(reinterpret_cast<const char*>(bytes), available), at, ch);
    if (length == 0) break;
    out[count++] = ch;
    at += length;
  }
  bufferPos_ += static_cast<std::int32_t>(at);
  return count;
}

std::size_t TXpInCharFilter::ReadUtf16Run(char32_t* out, std::size_t max) {
  const bool littleEndian = format_ == sfUTF16LE;
  const std::uint8_t* bytes = buffer_.data() + bufferPos_;
  const std::size_t units = static_cast<std::size_t>(Unread()) / 2;
  std::size_t count = 0;
  while (count < max && count < units) {
    const std::uint8_t first = bytes[2 * count];
    const std::uint8_t second = bytes[2 * count + 1];
    const char16_t unit = static_cast<char16_t>(littleEndian ? first | second << 8 : first << 8 | second);
    // Surrogates, CR and the characters that stand for the end go through ReadChar.
    if ((unit >= 0xD800 && unit <= 0xDFFF) || unit == u'\r' || unit <= kXpEndOfInput) break;
    out[count++] = unit;
  }
  bufferPos_ += static_cast<std::int32_t>(2 * count);
  return count;
}

void TXpInCharFilter::Count(char32_t ch) {
  if (ch == kXpEndOfInput) {
    endOfInput_ = true;
  } else if (ch == U'\n') {
    ++line_;
    column_ = 1;
  } else {
    ++column_;
  }
}

char32_t TXpInCharFilter::ReadCharCounted() {
  const char32_t ch = ReadChar();
  Count(ch);
  return ch;
}

char32_t TXpInCharFilter::PeekChar() {
  if (!pushBack_) pushBack_ = ReadChar();
  if (*pushBack_ == kXpEndOfInput) endOfInput_ = true;
  return *pushBack_;
}

void TXpInCharFilter::SkipChar() { ReadCharCounted(); }

TXpInCharFilter::Position TXpInCharFilter::Save() const { return {bufferPos_, pushBack_, line_, column_, endOfInput_}; }

void TXpInCharFilter::Restore(const Position& position) {
  bufferPos_ = position.bufferPos;
  pushBack_ = position.pushBack;
  line_ = position.line;
  column_ = position.column;
  endOfInput_ = position.endOfInput;
}

bool TXpInCharFilter::TryRead(std::u32string_view chars) {
  // Everything the try may look at is buffered first: no refill may move the bytes under it.
  const auto keywordBytes = static_cast<std::int64_t>(chars.size() + 1) * kMaxCharBytes;
  EnsureAhead(static_cast<std::int32_t>(std::min(keywordBytes, static_cast<std::int64_t>(buffer_.size()))));
  const Position saved = Save();
  bool matched = true;
  inKeywordTry_ = true;
  try {
    for (const char32_t expected : chars) {
      if (ReadCharCounted() != expected) {
        matched = false;
        break;
      }
    }
  } catch (...) {
    inKeywordTry_ = false;
    Restore(saved);
    throw;
  }
  inKeywordTry_ = false;
  if (!matched) {
    Restore(saved);
    return false;
  }
  if (!pushBack_) {
    EnsureAhead(1);
    if (Unread() == 0) endOfInput_ = true;
  }
  return true;
}

void TXpInCharFilter::PushBackChar(char32_t ch) {
  if (pushBack_) throw std::logic_error("TXpInCharFilter: push-back slot is full");
  pushBack_ = ch;
}

void TXpInCharFilter::SetFormat(TXpStreamFormat format) {
  if (IsUtf16(format_) || IsUtf16(format)) return;
  format_ = format;
}

}  // namespace wendrel::xml
