#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xml/stream_format.h"
#include "xml/streams.h"

namespace wendrel::xml {

// The character the input filter answers at the end of the input (no XML text holds U+0001).
inline constexpr char32_t kXpEndOfInput = 1;
// What a U+0001 in the input reads as, so that it cannot pass for the end: a noncharacter that
// the parser refuses like any other character outside XML text.
inline constexpr char32_t kXpNotACharacter = 0xFFFE;

// A buffered character filter over a stream: bytes in one of the stream formats on one side,
// UCS-4 characters on the other.
class TXpBaseCharFilter {
 public:
  static constexpr std::int32_t kDefaultBufferSize = 8192;

  TXpBaseCharFilter(const TXpBaseCharFilter&) = delete;
  TXpBaseCharFilter& operator=(const TXpBaseCharFilter&) = delete;
  virtual ~TXpBaseCharFilter() = default;

  virtual std::int64_t StreamSize() const { return streamSize_; }
  virtual void SetFormat(TXpStreamFormat format) = 0;
  TXpStreamFormat Format() const { return format_; }

 protected:
  // The buffer holds at least minimumBufferSize bytes whatever the caller asks for. It is the filter's
  // own, or a caller's that outlives the filter and serves one filter after another (a parser's).
  TXpBaseCharFilter(TStream& stream, std::int32_t bufferSize, std::int32_t minimumBufferSize,
                    std::vector<std::uint8_t>* lentBuffer = nullptr);

  TStream& stream_;
  std::vector<std::uint8_t> ownBuffer_;
  std::vector<std::uint8_t>& buffer_;
  std::int32_t bufferPos_ = 0;  // next byte to read, or bytes held for writing
  // The buffered byte at a position the filter counts (never negative).
  std::uint8_t& BufferByte(std::int32_t pos) { return buffer_[static_cast<std::size_t>(pos)]; }
  TXpStreamFormat format_ = sfUTF8;
  std::int64_t startPos_;  // the stream's position when the filter was made
  std::int64_t streamSize_;
};

// Reads characters: detects a byte-order mark, turns CR LF and lone CR into LF, counts lines
// and columns, lets the reader peek one character ahead, push one back and try a keyword with
// full roll-back. A malformed byte sequence raises EXpFilterError; a stream that ends inside a
// character simply ends the input.
class TXpInCharFilter : public TXpBaseCharFilter {
 public:
  // Reads and frees a stream of its own. A lent buffer, when given, is used in place of one of the
  // filter's own and must outlive the filter.
  TXpInCharFilter(std::unique_ptr<TStream> stream, std::int32_t bufferSize = kDefaultBufferSize,
                  std::vector<std::uint8_t>* lentBuffer = nullptr);
  // Reads a caller's stream, which must outlive the filter.
  TXpInCharFilter(TStream& stream, std::int32_t bufferSize = kDefaultBufferSize,
                  std::vector<std::uint8_t>* lentBuffer = nullptr);

  // Next character with line ends normalised, not counted; kXpEndOfInput at the end.
  char32_t ReadChar();
  // Reads a run of up to `max` characters at once, as ReadChar would, while they are ASCII other
  // than CR and U+0001 and no character is pushed back; answers how many (0 where the next one
  // needs ReadChar). Such bytes read the same in every single-byte format, so a later switch of
  // the format never changes what was read ahead, and a malformed byte is never passed. Once the
  // format is settled, well-formed UTF-8 sequences join the run, and UTF-16 runs always hold
  // every unit outside the surrogates.
  std::size_t ReadAsciiRun(char32_t* out, std::size_t max);
  // The format no longer changes (the document's declaration has been read).
  void SettleFormat() { settled_ = true; }
  // ReadChar, counting: the end sets EndOfInput, LF starts a new line, any other adds a column.
  char32_t ReadCharCounted();
  // The next character, whole (characters above U+FFFF included), without consuming it.
  char32_t PeekChar();
  // Consumes the next character (the peeked one, if any) and counts it.
  void SkipChar();
  // Consumes the characters when they come next and answers True; otherwise answers False and
  // leaves position, peek, push-back, line and column exactly as they were. A keyword longer than
  // a quarter of the buffer cannot match.
  bool TryRead(std::u32string_view chars);
  // Keeps one character for the next read; a second one while the slot is full is a programming
  // error (std::logic_error).
  void PushBackChar(char32_t ch);

  // Decodes the following bytes in another format (an encoding declaration). Ignored once a
  // UTF-16 byte-order mark has fixed the format, and a switch to UTF-16 without such a mark is
  // ignored too: the bytes read so far were single-byte text.
  void SetFormat(TXpStreamFormat format) override;

  // The location the input came from, for error messages; empty when unknown.
  const std::u16string& GetUrl() const { return url_; }
  void SetUrl(std::u16string url) { url_ = std::move(url); }

  std::int32_t Line() const { return line_; }
  std::int32_t LinePos() const { return column_; }
  bool EndOfInput() const { return endOfInput_; }

 private:
  struct Position {
    std::int32_t bufferPos;
    std::optional<char32_t> pushBack;
    std::int32_t line;
    std::int32_t column;
    bool endOfInput;
  };

  void LoadFirstBuffer();
  void DetectByteOrderMark();
  std::int32_t Unread() const { return bytesValid_ - bufferPos_; }
  // Makes sure at least `wanted` unread bytes are in the buffer unless the stream has run out;
  // never during a keyword try, whose positions must stay valid.
  void EnsureAhead(std::int32_t wanted);
  void Refill();
  // The next character (no line-end rule), with its length in bytes (0 at the end).
  char32_t Decode(std::int32_t& byteLength);
  // The same as the bytes hold it, a U+0001 included.
  char32_t DecodeBytes(std::int32_t& byteLength);
  char32_t DecodeUtf8(std::int32_t& byteLength);
  char32_t DecodeUtf16(std::int32_t& byteLength);
  std::size_t ReadUtf16Run(char32_t* out, std::size_t max);
  [[noreturn]] void RaiseDecodeError(int messageId) const;
  void Count(char32_t ch);
  Position Save() const;
  void Restore(const Position& position);

  std::unique_ptr<TStream> ownedStream_;
  std::int32_t bytesValid_ = 0;
  std::int64_t bufferStreamPos_;  // stream offset of buffer_[0]
  bool streamExhausted_ = false;
  std::u16string url_;
  std::optional<char32_t> pushBack_;  // a pushed-back or peeked character
  std::int32_t line_ = 1;
  std::int32_t column_ = 1;
  bool endOfInput_ = false;
  bool inKeywordTry_ = false;
  bool settled_ = false;
};

// Writes characters: a byte-order mark at the start, then each character in the format. A
// character the format cannot hold raises EXpStreamError. Never frees the stream; bytes still
// buffered are written when the filter is destroyed (call Flush to see a write failure).
class TXpOutCharFilter : public TXpBaseCharFilter {
 public:
  TXpOutCharFilter(TStream& stream, std::int32_t bufferSize = kDefaultBufferSize);
  ~TXpOutCharFilter() override;

  std::int64_t StreamSize() const override;
  // Sets the format. While nothing but a byte-order mark has been produced on a stream that
  // started empty-handed (position 0), the mark of the new format replaces it: EF BB BF for UTF-8
  // when WriteUTF8Signature is set, FF FE, FE FF, nothing for ISO-8859-1. windows-1252 is an
  // input format; it writes as ISO-8859-1.
  void SetFormat(TXpStreamFormat format) override;
  bool WriteUTF8Signature() const { return writeUtf8Signature_; }
  void SetWriteUTF8Signature(bool value) { writeUtf8Signature_ = value; }

  void WriteChar(char32_t ch);
  // Writes a UTF-16 text; a lone surrogate is written as U+FFFD (so the rest of the text is
  // never lost, and ISO-8859-1 output raises as for any other character it cannot hold).
  void PutString(std::u16string_view text);
  void Flush();

 private:
  void PutByte(std::uint8_t byte);
  void PutUtf16Unit(char16_t unit);
  void PutUtf8(std::u16string_view text);
  [[noreturn]] void RaiseEncodeError(int messageId) const;

  bool writeUtf8Signature_ = true;
  std::int32_t markBytes_ = 0;  // the mark at the start of the buffer while nothing else is there
  std::int64_t flushedBytes_ = 0;
};

}  // namespace wendrel::xml
