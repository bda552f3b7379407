#include <algorithm>
#include <cstring>

#include "xml/char_conversions_detail.h"
#include "xml/char_filters.h"
#include "xml/exceptions.h"
#include "xml/messages.h"
#include "xml/utf16_blocks_detail.h"

namespace wendrel::xml {
namespace {

// Room for the longest byte-order mark and a whole character between flushes.
constexpr std::int32_t kMinimumBufferSize = 16;
constexpr char32_t kMaxUnicode = 0x10FFFF;
constexpr char32_t kReplacementChar = 0xFFFD;
constexpr std::size_t kMaxUtf8PerUnit = 3;

bool IsSurrogateValue(char32_t ch) { return ch >= 0xD800 && ch <= 0xDFFF; }

using Bytes8 = std::uint8_t __attribute__((vector_size(8)));

// Copies units as bytes, eight at a time, while all eight are ASCII; stops before the first block that is not.
std::uint8_t* CopyAsciiBlocks(const char16_t*& unit, const char16_t* stop, std::uint8_t* out) {
  while (stop - unit >= 8) {
    const detail::TUnits8 units = detail::LoadUnits8(unit);
    if (detail::AnyLane(units & 0xFF80)) break;
    const Bytes8 bytes = __builtin_convertvector(units, Bytes8);
    std::memcpy(out, &bytes, sizeof bytes);
    unit += 8;
    out += 8;
  }
  return out;
}

}  // namespace

TXpOutCharFilter::TXpOutCharFilter(TStream& stream, std::int32_t bufferSize)
    : TXpBaseCharFilter(stream, bufferSize, kMinimumBufferSize) {}

TXpOutCharFilter::~TXpOutCharFilter() {
  if (bufferPos_ == 0) return;
  try {
    Flush();
  } catch (const EXpStreamError&) {
    // A destructor cannot report the failure; callers that need to know call Flush first.
  }
}

std::int64_t TXpOutCharFilter::StreamSize() const { return stream_.Size() + bufferPos_; }

void TXpOutCharFilter::SetFormat(TXpStreamFormat format) {
  if (format == sfWindows1252) format = sfISO88591;
  const bool onlyMarkProduced = startPos_ == 0 && flushedBytes_ == 0 && bufferPos_ == markBytes_;
  format_ = format;
  if (!onlyMarkProduced) return;
  bufferPos_ = 0;
  markBytes_ = 0;
  switch (format) {
    case sfUTF8:
      if (writeUtf8Signature_) {
        PutByte(0xEF);
        PutByte(0xBB);
        PutByte(0xBF);
      }
      break;
    case sfUTF16LE:
      PutByte(0xFF);
      PutByte(0xFE);
      break;
    case sfUTF16BE:
      PutByte(0xFE);
      PutByte(0xFF);
      break;
    case sfISO88591:
    case sfWindows1252: break;
  }
  markBytes_ = bufferPos_;
}

void TXpOutCharFilter::WriteChar(char32_t ch) {
  switch (format_) {
    case sfISO88591:
    case sfWindows1252: {
      std::uint8_t byte = 0;
      if (!XpUcs4ToIso88591(ch, byte)) RaiseEncodeError(65210);
      PutByte(byte);
      return;
    }
    case sfUTF16LE:
    case sfUTF16BE: {
      char16_t unit1 = 0;
      char16_t unit2 = 0;
      if (IsSurrogateValue(ch) || !XpUcs4ToUtf16(ch, unit1, unit2)) RaiseEncodeError(65211);
      PutUtf16Unit(unit1);
      if (unit2 != 0) PutUtf16Unit(unit2);
      return;
    }
    case sfUTF8: {
      // Beyond U+10FFFF and for surrogate code points no decoder would accept the bytes.
      if (IsSurrogateValue(ch) || ch > kMaxUnicode) RaiseEncodeError(65212);
      TXpUtf8Buffer bytes{};
      XpUcs4ToUtf8(ch, bytes);
      for (std::size_t i = 1; i <= bytes[0]; ++i) PutByte(bytes[i]);
      return;
    }
  }
}

void TXpOutCharFilter::PutString(std::u16string_view text) {
  if (format_ == sfUTF8) {
    PutUtf8(text);
    return;
  }
  // ASCII is one byte of the same value in ISO-8859-1: runs of it are copied at once.
  const bool asciiAsBytes = format_ == sfISO88591 || format_ == sfWindows1252;
  for (std::size_t i = 0; i < text.size();) {
    if (asciiAsBytes && text[i] < 0x80) {
      if (bufferPos_ == static_cast<std::int32_t>(buffer_.size())) Flush();
      const std::size_t room = std::min(text.size() - i, buffer_.size() - static_cast<std::size_t>(bufferPos_));
      const char16_t* unit = text.data() + i;
      const char16_t* const stop = unit + room;
      std::uint8_t* out = CopyAsciiBlocks(unit, stop, buffer_.data() + bufferPos_);
      while (unit < stop && *unit < 0x80) *out++ = static_cast<std::uint8_t>(*unit++);
      bufferPos_ = static_cast<std::int32_t>(out - buffer_.data());
      i = static_cast<std::size_t>(unit - text.data());
      continue;
    }
    const char16_t next = i + 1 < text.size() ? text[i + 1] : text[i];
    char32_t ch = 0;
    bool secondUsed = false;
    if (!XpUtf16ToUcs4(text[i], next, ch, secondUsed)) ch = kReplacementChar;
    WriteChar(ch);
    i += secondUsed ? 2 : 1;
  }
}

// UTF-16 never needs more than three bytes of UTF-8 per unit (a surrogate pair takes four for its two), so
// each stretch that fits the free room is encoded without checking for room per character.
void TXpOutCharFilter::PutUtf8(std::u16string_view text) {
  const char16_t* unit = text.data();
  const char16_t* const end = unit + text.size();
  while (unit != end) {
    if (buffer_.size() - static_cast<std::size_t>(bufferPos_) < kMaxUtf8PerUnit + 1) Flush();
    // One more byte than three per unit: a pair that starts on the last unit reads one unit beyond.
    const std::size_t fits = (buffer_.size() - static_cast<std::size_t>(bufferPos_) - 1) / kMaxUtf8PerUnit;
    const char16_t* const stop = unit + std::min<std::size_t>(fits, static_cast<std::size_t>(end - unit));
    std::uint8_t* out = buffer_.data() + bufferPos_;
    while (unit < stop) {
      char32_t ch = *unit++;
      if (ch < 0x80) {
        // Blocks are tried only after ASCII: in other scripts a block would rarely pass.
        *out++ = static_cast<std::uint8_t>(ch);
        out = CopyAsciiBlocks(unit, stop, out);
        continue;
      }
      if (ch < 0x800) {
        out[0] = static_cast<std::uint8_t>(0xC0 | (ch >> 6));
        out[1] = static_cast<std::uint8_t>(0x80 | (ch & 0x3F));
        out += 2;
        continue;
      }
      if (IsSurrogateValue(ch)) {
        // A lone surrogate is written as U+FFFD, as are both halves of a pair in the wrong order.
        if (ch <= 0xDBFF && unit != end && *unit >= 0xDC00 && *unit <= 0xDFFF) {
          ch = 0x10000 + ((ch - 0xD800) << 10) + (*unit++ - 0xDC00);
          out[0] = static_cast<std::uint8_t>(0xF0 | (ch >> 18));
          out[1] = static_cast<std::uint8_t>(0x80 | ((ch >> 12) & 0x3F));
          out[2] = static_cast<std::uint8_t>(0x80 | ((ch >> 6) & 0x3F));
          out[3] = static_cast<std::uint8_t>(0x80 | (ch & 0x3F));
          out += 4;
          continue;
        }
        ch = kReplacementChar;
      }
      out[0] = static_cast<std::uint8_t>(0xE0 | (ch >> 12));
      out[1] = static_cast<std::uint8_t>(0x80 | ((ch >> 6) & 0x3F));
      out[2] = static_cast<std::uint8_t>(0x80 | (ch & 0x3F));
      out += 3;
    }
    bufferPos_ = static_cast<std::int32_t>(out - buffer_.data());
  }
}

void TXpOutCharFilter::Flush() {
  if (bufferPos_ == 0) return;
  stream_.Write(buffer_.data(), bufferPos_);
  flushedBytes_ += bufferPos_;
  bufferPos_ = 0;
}

void TXpOutCharFilter::PutByte(std::uint8_t byte) {
  if (bufferPos_ == static_cast<std::int32_t>(buffer_.size())) Flush();
  BufferByte(bufferPos_++) = byte;
}

void TXpOutCharFilter::PutUtf16Unit(char16_t unit) {
  const auto high = static_cast<std::uint8_t>(unit >> 8);
  const auto low = static_cast<std::uint8_t>(unit);
  PutByte(format_ == sfUTF16LE ? low : high);
  PutByte(format_ == sfUTF16LE ? high : low);
}

void TXpOutCharFilter::RaiseEncodeError(int messageId) const {
  throw EXpStreamError(static_cast<std::int32_t>(startPos_ + flushedBytes_ + bufferPos_),
                       std::u16string(XpMessage(messageId)));
}

}  // namespace wendrel::xml
