// The document grammar: prolog, elements, attributes, content, references.

#include <algorithm>
#include <array>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "xml/char_classes_detail.h"
#include "xml/char_conversions_detail.h"
#include "xml/messages.h"
#include "xml/parser_run_detail.h"

namespace wendrel::xml::detail {

namespace {

// What an ASCII character is to the hot loops of the grammar, one bit for each question.
enum AsciiClass : std::uint8_t { kNameStart = 1, kNameChar = 2, kPlainData = 4, kPlainCData = 8 };
// Built at compile time. For example, 'a' gets all four bits (15), '-' gets every bit except
// kNameStart (14), '<' gets only kPlainCData (8), and both ']' and U+0001 get 0.
constexpr std::array<std::uint8_t, 0x80> kAsciiClasses = [] {
  std::array<std::uint8_t, 0x80> classes{};
  for (char32_t c = 0; c < 0x80; ++c) {
    const bool letter = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    const bool digit = c >= U'0' && c <= U'9';
    // Control characters other than TAB, LF and CR are not XML characters. Everything from a blank
    // up is.
    const bool xmlChar = c >= 0x20 || c == U'\n' || c == U'\t' || c == U'\r';
    int bits = 0;
    if (letter || c == U'_' || c == U':') bits |= kNameStart;
    if (letter || digit || c == U'_' || c == U':' || c == U'.' || c == U'-') bits |= kNameChar;
    if (xmlChar && c != U'<' && c != U'&' && c != U']') bits |= kPlainData;
    if (xmlChar && c != U']') bits |= kPlainCData;
    classes[c] = static_cast<std::uint8_t>(bits);
  }
  return classes;
}();

// kEnd is rejected here, before XpIsNameStartChar is asked.
bool IsNameStart(char32_t c) {
  if (c < 0x80) return (kAsciiClasses[c] & kNameStart) != 0;
  return c != kEnd && XpIsNameStartChar(c);
}

bool IsNameChar(char32_t c) {
  if (c < 0x80) return (kAsciiClasses[c] & kNameChar) != 0;
  return c != kEnd && XpIsNameChar(c);
}

inline bool IsXmlChar(char32_t c) {
  // A value from a blank up to U+D7FF is accepted without a call. Values from U+D800 up, including
  // kEnd, are left to XpIsChar.
  if (c >= 0x20) return c < 0xD800 || XpIsChar(c);
  return c == U'\n' || c == U'\t' || c == U'\r';
}

// Character data that needs no look of its own: not markup, not a reference, no "]" (which may close
// "]]>"), and a character of XML text.
bool IsPlainData(char32_t c) {
  if (c < 0x80) return (kAsciiClasses[c] & kPlainData) != 0;
  return c < 0xD800 || XpIsChar(c);
}

// The same inside a CDATA section, where only "]" may end it.
bool IsPlainCData(char32_t c) {
  if (c < 0x80) return (kAsciiClasses[c] & kPlainCData) != 0;
  return c < 0xD800 || XpIsChar(c);
}

// Skips blocks of four characters from a blank up to U+D7FF, none of them a stop: text that IsPlainData
// (with its three stops) or IsPlainCData (with "]" alone) accepts, with no line end in it.
template <char32_t... Stops>
const char32_t* SkipPlainBlocks(const char32_t* c, [[maybe_unused]] const char32_t* end) {
#if defined(__SSE2__)
  // Compared as signed numbers: the end (all bits set) is below a blank.
  const __m128i belowBlank = _mm_set1_epi32(0x1F);
  const __m128i surrogates = _mm_set1_epi32(0xD800);
  // A lane passes when its value is signed-greater than 0x1F and below 0xD800. A line end fails
  // this test, so a skipped block never crosses a line the Source has to count.
  for (; end - c >= 4; c += 4) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
    __m128i plain = _mm_and_si128(_mm_cmpgt_epi32(block, belowBlank), _mm_cmplt_epi32(block, surrogates));
    ((plain = _mm_andnot_si128(_mm_cmpeq_epi32(block, _mm_set1_epi32(static_cast<int>(Stops))), plain)), ...);
    // The mask is 0xFFFF only when all four 32-bit lanes pass. For example, the block
    // 'a','b','<','c' gives 0xF0FF, and the loop stops at that block's first character so the
    // caller can check it one character at a time.
    if (_mm_movemask_epi8(plain) != 0xFFFF) break;
  }
#endif
  // Without SSE2, c comes back unchanged and the caller's per-character test does all the work.
  return c;
}

void Append(std::u16string& text, char32_t c) {
  // Characters in the BMP take one unit. Characters above it are appended as a surrogate pair by
  // XpAppendUcs4.
  if (c < 0x10000) {
    text.push_back(static_cast<char16_t>(c));
  } else {
    XpAppendUcs4(text, c);
  }
}

std::u16string Quoted(std::u16string_view text) { return u"'" + std::u16string(text) + u"'"; }

std::u16string CharText(char32_t c) {
  std::u16string text;
  // At the end of input the character shows as empty quotes in messages.
  if (c == kEnd) return text;
  Append(text, c);
  return text;
}

std::u16string Message(MessageId id) { return std::u16string(XpMessage(id)); }

// Trims blanks, TABs, CRs and LFs and collapses each inner run of them to one blank.
// Collapses each run of whitespace to one blank and drops leading and trailing whitespace, in place
// (the result is never longer), so the buffer keeps its capacity.
void NormaliseWhitespace(std::u16string& text) {
  std::size_t length = 0;
  bool pendingSpace = false;
  // Writes never overtake reads, because length never exceeds the read position. For example, "  a
  // \n b  " becomes "a b".
  for (const char16_t c : text) {
    if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
      // A blank is only held pending after something has been kept. This drops leading whitespace,
      // and a trailing run is never written.
      pendingSpace = length > 0;
    } else {
      if (pendingSpace) text[length++] = u' ';
      pendingSpace = false;
      text[length++] = c;
    }
  }
  text.resize(length);
}

// True when NormaliseWhitespace would answer the text unchanged.
bool IsNormalisedWhitespace(std::u16string_view text) {
  // front() and back() need non-empty text. FlushCharData returns on empty text before calling
  // this.
  if (text.front() == u' ' || text.back() == u' ') return false;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Eight units at a time, each beside the one after it.
  const __m128i blank = _mm_set1_epi16(u' ');
  // i + 9 <= size keeps the second load, which starts at i + 1, inside the text. For size 17 the
  // blocks start at 0 and 8, and the scalar loop starts at 16.
  for (; i + 9 <= text.size(); i += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + 1));
    __m128i wrong =
        _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(u'\t')), _mm_cmpeq_epi16(units, _mm_set1_epi16(u'\n')));
    wrong = _mm_or_si128(wrong, _mm_cmpeq_epi16(units, _mm_set1_epi16(u'\r')));
    // Flags a lane where this unit and the next are both blanks.
    wrong = _mm_or_si128(wrong, _mm_and_si128(_mm_cmpeq_epi16(units, blank), _mm_cmpeq_epi16(next, blank)));
    if (_mm_movemask_epi8(wrong) != 0) return false;
  }
#endif
  // previous is the last unit of the final block, so a pair of blanks that straddles the block
  // edge is still caught.
  char16_t previous = i > 0 ? text[i - 1] : 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\t' || c == u'\n' || c == u'\r' || (c == u' ' && previous == u' ')) return false;
    previous = c;
  }
  return true;
}

bool IsAllWhitespace(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; });
}

// An event with no handler assigned is skipped.
template <typename Event, typename... Args>
void Fire(const Event& event, TXpParser& parser, Args&&... args) {
  if (event) event(parser, std::forward<Args>(args)...);
}

}  // namespace

// ---- Lexical helpers -------------------------------------------------------------------------

bool ParseRun::SkipWhitespace() {
  bool skipped = false;
  // Each character goes through AdvancePast so the source can keep its line and column counts. The
  // return value lets callers require separation between tokens.
  for (char32_t c = Peek(); XpIsWhitespace(c); c = Peek()) {
    cur_->AdvancePast(c);
    skipped = true;
  }
  return skipped;
}

void ParseRun::RequireWhitespace() {
  if (!SkipWhitespace()) {
    Fail(Message(MessageId::WhitespaceExpected) + u"Line: " + XpFormat(u"%d", {Line()}) + u" Position: " +
         XpFormat(u"%d", {Column()}));
  }
}

void ParseRun::Require(char32_t c) {
  if (Peek() == c) {
    cur_->AdvancePast(c);
    return;
  }
  Fail(Message(MessageId::EndOfInputBeforeDelimiter) + Quoted(CharText(c)));
}

void ParseRun::RequireKeyword(std::string_view keyword) {
  if (TryRead(keyword)) return;
  Fail(Message(MessageId::EndOfInputBeforeDelimiter) + Quoted(std::u16string(keyword.begin(), keyword.end())));
}

void ParseRun::CheckChar(char32_t c, MessageId message) {
  if (!IsXmlChar(c)) Fail(Message(message) + Quoted(CharText(c)));
}

std::u16string ParseRun::ParseName() {
  std::u16string name;
  ParseName(name);
  return name;
}

void ParseRun::ParseName(std::u16string& name) {
  name.clear();
  char32_t c = Peek();
  if (!IsNameStart(c)) {
    // An ASCII non-name character, whitespace or the end returns an empty name for the caller to
    // report. A non-ASCII character that cannot start a name fails here.
    if (c == kEnd || XpIsWhitespace(c) || c < 0x80) return;
    Fail(Message(MessageId::InvalidXmlName) + Quoted(CharText(c)));
  }
  // Every character that may start a name may go on with it: the run takes the first one too.
  c = cur_->TakeWhile(name, IsNameChar);
  // An ASCII character after the name is left for the caller as a delimiter. A non-ASCII character
  // that is neither a name character nor whitespace fails.
  if (c >= 0x80 && c != kEnd && !XpIsWhitespace(c)) Fail(Message(MessageId::InvalidXmlName) + Quoted(CharText(c)));
}

std::u16string ParseRun::RequireName(MessageId message) {
  std::u16string name;
  RequireName(message, name);
  return name;
}

void ParseRun::RequireName(MessageId message, std::u16string& name) {
  ParseName(name);
  if (name.empty()) Fail(Message(message) + Quoted(CharText(Peek())));
}

std::u16string ParseRun::ParseNmtoken() {
  std::u16string token;
  // Unlike a name, any name character may start a token, so "1a" is accepted here.
  while (IsNameChar(Peek())) {
    Append(token, Peek());
    Advance();
  }
  if (token.empty()) Fail(Message(MessageId::InvalidXmlName) + Quoted(CharText(Peek())));
  return token;
}

char32_t ParseRun::ParseCharRef() {
  // Called just after "&#". For example, "x41;" gives 0x41 and "65;" gives 65. The ";" is only
  // accepted after at least one digit, so "&#;" fails.
  const bool hex = Peek() == U'x';
  if (hex) Advance();
  char32_t value = 0;
  bool digits = false;
  for (;;) {
    const char32_t c = Peek();
    int digit = -1;
    if (c >= U'0' && c <= U'9') {
      digit = static_cast<int>(c - U'0');
    } else if (hex && c >= U'a' && c <= U'f') {
      digit = static_cast<int>(c - U'a' + 10);
    } else if (hex && c >= U'A' && c <= U'F') {
      digit = static_cast<int>(c - U'A' + 10);
    } else if (c == U';' && digits) {
      Advance();
      break;
    }
    if (digit < 0) {
      Fail(XpFormat(MessageId::IllegalCharInReference,
                    {CharText(c), static_cast<std::int64_t>(c == kEnd ? -1 : static_cast<std::int64_t>(c))}));
    }
    value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    // Capping keeps the arithmetic from wrapping. The largest next step is 0x110000 × 16 + 15,
    // which fits in 32 bits, and 0x110000 then fails the check below.
    if (value > 0x10FFFF) value = 0x110000;  // stays out of range however many digits follow
    digits = true;
    Advance();
  }
  // This also rejects references to control characters and surrogates. For example, "&#1;" and
  // "&#xD800;" both fail.
  if (!IsXmlChar(value)) {
    Fail(XpFormat(MessageId::IllegalCharInReference, {u"#", static_cast<std::int64_t>(value)}));
  }
  return value;
}

// Reads a quoted literal without interpreting it; line ends arrive as LF from the input filter.
std::u16string ParseRun::ReadQuoted(bool forbidLessThan) {
  std::u16string text;
  ReadQuoted(forbidLessThan, text);
  return text;
}

void ParseRun::ReadQuoted(bool forbidLessThan, std::u16string& text) {
  const char32_t quote = Peek();
  if (quote != U'"' && quote != U'\'' && quote != U'~') Fail(Message(MessageId::ExpectedQuote));
  Advance();
  text.clear();
  for (;;) {
    // Takes a run in one step, up to the quote, a "<" or a non-XML character. The slow path below
    // handles a single character and then resumes the run.
    cur_->TakeWhile(text, [&](char32_t d) { return d != quote && d != U'<' && IsXmlChar(d); });
    const char32_t c = Peek();
    if (c == quote) break;
    // End of input before the closing quote fails, naming the quote that was expected.
    if (c == kEnd) Fail(std::u16string(kExpectedDelimiter) + CharText(quote));
    if (forbidLessThan && c == U'<') Fail(Message(MessageId::InvalidAttributeValueChar) + u"'<'");
    CheckChar(c, MessageId::InvalidAttributeValueChar);
    Append(text, c);
    cur_->AdvancePast(c);
  }
  Advance();
}

// Collects text up to the delimiter, which is consumed and not kept.
std::u16string ParseRun::ReadUntil(std::string_view delimiter, MessageId invalidChars) {
  std::u16string text;
  // Widening through unsigned char keeps a byte at or above 0x80 from turning into a huge
  // negative-derived value.
  const char32_t first = static_cast<unsigned char>(delimiter[0]);
  for (;;) {
    cur_->TakeWhile(text, [&](char32_t d) { return d != first && IsXmlChar(d); });
    const char32_t c = Peek();
    if (c == kEnd) {
      Fail(Message(MessageId::EndOfInputBeforeDelimiter) + Quoted(std::u16string(delimiter.begin(), delimiter.end())));
    }
    // When the first character matches but the whole delimiter does not follow, that character is
    // kept. For example, "a?b?>" read up to "?>" gives "a?b".
    if (c == first && TryRead(delimiter)) return text;
    CheckChar(c, invalidChars);
    Append(text, c);
    cur_->AdvancePast(c);
  }
}

// ---- Prolog ----------------------------------------------------------------------------------

bool ParseRun::AtXmlDeclaration() {
  // The six-character look-ahead consumes nothing unless it matches. "<?xml" must be followed by
  // whitespace, so "<?xml-stylesheet" goes on to the processing-instruction path.
  return PeekAt(0) == U'<' && PeekAt(1) == U'?' && PeekAt(2) == U'x' && PeekAt(3) == U'm' && PeekAt(4) == U'l' &&
         XpIsWhitespace(PeekAt(5)) && TryRead("<?xml");
}

void ParseRun::ParseDocument() {
  if (AtXmlDeclaration()) ParseXmlDeclaration(false);
  // Runs after the declaration, which may already have passed its encoding on through SetEncoding.
  cur_->SettleFormat();
  ParseMisc(true);
  if (Peek() == kEnd) Fail(Message(MessageId::UnexpectedEndOfFile));
  if (Peek() != U'<') Fail(Message(MessageId::ExpectedElementStart));
  // Steps past "<", because ParseElement begins at the name.
  Advance();
  ParseElement();
  ParseMisc(false);
  if (Peek() != kEnd) Fail(Message(MessageId::DataAfterDocument));
}

void ParseRun::ParseMisc(bool allowDoctype) {
  bool doctypeSeen = false;
  for (;;) {
    SkipWhitespace();
    if (TryRead("<?")) {
      ParseProcessingInstruction();
    } else if (TryRead("<!--")) {
      ParseComment();
    } else if (allowDoctype && !doctypeSeen && TryRead("<!DOCTYPE")) {
      doctypeSeen = true;
      ParseDoctype();
    } else {
      return;
    }
  }
}

// After "<?xml" and before its whitespace. A text declaration (the start of an external entity)
// needs its encoding, may omit the version and has no standalone part; it fires no event.
void ParseRun::ParseXmlDeclaration(bool textDeclaration) {
  // Collects the pseudo-attributes in double-quoted form, separated by single blanks, for the
  // OnProcessingInstruction event.
  std::u16string rebuilt;
  auto readValue = [&]() {
    SkipWhitespace();
    Require(U'=');
    SkipWhitespace();
    return ReadQuoted(false);
  };

  // spaced records whether whitespace came before the next pseudo-attribute. Each one after the
  // first needs that separation.
  bool spaced = SkipWhitespace();
  if (TryRead("version")) {
    const std::u16string version = readValue();
    if (version.empty() || !std::all_of(version.begin(), version.end(), [](char16_t c) {
          return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
                 c == u'.' || c == u':' || c == u'-';
        })) {
      Fail(Message(MessageId::InvalidXmlVersion) + version);
    }
    // Only version 1.0 is accepted. Any other well-formed version number is reported as
    // unsupported.
    if (version != u"1.0") Fail(XpFormat(MessageId::UnsupportedXmlVersion, {u"1.0"}));
    rebuilt = u"version=\"" + version + u"\"";
    spaced = SkipWhitespace();
  } else if (!textDeclaration) {
    Fail(Message(MessageId::InvalidXmlVersion));
  }

  if (spaced && TryRead("encoding")) {
    const std::u16string encoding = readValue();
    const bool valid = !encoding.empty() &&
                       ((encoding[0] >= u'a' && encoding[0] <= u'z') || (encoding[0] >= u'A' && encoding[0] <= u'Z')) &&
                       std::all_of(encoding.begin(), encoding.end(), [](char16_t c) {
                         return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                                c == u'_' || c == u'.' || c == u'-';
                       });
    if (!valid) Fail(Message(MessageId::InvalidEncodingDeclaration) + encoding);
    const bool utf16Input = cur_->Format() == sfUTF16LE || cur_->Format() == sfUTF16BE;
    // Matches names starting with "utf-16", with "utf" in any letter case. For example, "UTF-16"
    // and "utf-16le" both count as UTF-16 names.
    const bool utf16Named = encoding.size() >= 6 && (encoding[0] | 0x20) == u'u' && (encoding[1] | 0x20) == u't' &&
                            (encoding[2] | 0x20) == u'f' && encoding[3] == u'-' && encoding[4] == u'1' &&
                            encoding[5] == u'6';
    // Text read byte by byte cannot be UTF-16: the declaration contradicts the document.
    if (utf16Named && !utf16Input) Fail(Message(MessageId::InvalidEncodingDeclaration) + encoding);
    cur_->SetEncoding(encoding);
    if (!rebuilt.empty()) rebuilt += u' ';
    rebuilt += u"encoding=\"" + encoding + u"\"";
    spaced = SkipWhitespace();
  } else if (textDeclaration) {
    Fail(Message(MessageId::InvalidEncodingDeclaration));
  }

  // Only the document's own declaration may carry standalone. A text declaration ignores it here,
  // and "?>" is then required.
  if (!textDeclaration && spaced && TryRead("standalone")) {
    const std::u16string value = readValue();
    if (value != u"yes" && value != u"no") Fail(Message(MessageId::BadStandaloneValue));
    standalone_ = value == u"yes";
    // Kept in two places: in the run for entity checks, and in the parser for Standalone().
    parser_.standalone_ = standalone_;
    if (!rebuilt.empty()) rebuilt += u' ';
    rebuilt += u"standalone=\"" + value + u"\"";
    SkipWhitespace();
  }
  RequireKeyword("?>");
  // For example, data of version="1.0" encoding="UTF-8".
  if (!textDeclaration) Fire(parser_.OnProcessingInstruction, parser_, std::u16string(u"xml"), rebuilt);
}

void ParseRun::ParseProcessingInstruction() {
  const std::u16string target = RequireName(MessageId::InvalidXmlName);
  // Targets that spell "xml" in any letter case are reserved; here only a misplaced declaration.
  if (target.size() == 3 && (target[0] | 0x20) == u'x' && (target[1] | 0x20) == u'm' && (target[2] | 0x20) == u'l') {
    Fail(Message(MessageId::XmlDeclarationNotFirst));
  }
  std::u16string data;
  // "<?pi?>" gives empty data. Otherwise whitespace must separate the target from the data.
  if (!TryRead("?>")) {
    RequireWhitespace();
    data = ReadUntil("?>", MessageId::InvalidXmlName);
  }
  // Pending character data is reported first, so events stay in document order.
  FlushCharData();
  Fire(parser_.OnProcessingInstruction, parser_, target, data);
}

void ParseRun::ParseComment() {
  std::u16string text;
  for (;;) {
    cur_->TakeWhile(text, [](char32_t d) { return d != U'-' && IsXmlChar(d); });
    const char32_t c = Peek();
    if (c == kEnd) Fail(Message(MessageId::EndOfInputBeforeDelimiter) + u"'-->'");
    // "--" is only allowed as part of "-->". For example, "<!-- a -- b -->" fails.
    if (c == U'-' && PeekAt(1) == U'-') {
      if (PeekAt(2) != U'>') Fail(Message(MessageId::InvalidComment));
      TryRead("-->");
      break;
    }
    CheckChar(c, MessageId::InvalidComment);
    Append(text, c);
    cur_->AdvancePast(c);
  }
  if (!text.empty() && text.back() == u'-') Fail(Message(MessageId::InvalidComment));
  FlushCharData();
  Fire(parser_.OnComment, parser_, text);
}

// ---- Elements --------------------------------------------------------------------------------

void ParseRun::ParseElement() {
  // Depth is checked before anything else, so a deeply nested document fails at element 1001.
  if (++depth_ > TXpParser::kMaxElementDepth)
    Fail(std::u16string(kElementsTooDeep) + XpFormat(u"%d", {std::int64_t{TXpParser::kMaxElementDepth}}));
  // The end tag must come from this same source. An end tag inside entity text cannot close an
  // element opened outside it.
  const Source* start = cur_;
  // There is one name slot per depth, reused by siblings so each string keeps its capacity.
  if (elementNames_.size() < static_cast<std::size_t>(depth_)) elementNames_.emplace_back();
  std::u16string& name = elementNames_[static_cast<std::size_t>(depth_ - 1)];
  RequireName(MessageId::InvalidElementName, name);
  const int parentContentType = contentType_;
  const bool parentPreserve = preserveSpace_;

  ElementInfo* info = nullptr;
  if (!elements_.empty()) {
    if (auto found = elements_.find(name); found != elements_.end()) info = &found->second;
  }
  // An undeclared element counts as ANY content, so whitespace inside it is never reported as
  // ignorable.
  contentType_ = info != nullptr && info->contentType != ctUndeclared ? info->contentType : ctAny;

  // One member can serve every depth because all of an element's attributes are read before any
  // child starts.
  GivenAttributes& given = givenAttributes_;
  given.Clear();
  std::u16string xmlSpace;
  bool xmlSpaceGiven = false;
  for (;;) {
    const bool spaced = SkipWhitespace();
    const char32_t c = Peek();
    if (c == U'>' || c == U'/' || c == kEnd) break;
    // Attributes must be separated by whitespace. "<a b='1'c='2'>" fails at c.
    if (!spaced) RequireWhitespace();
    ParseAttribute(info, given, xmlSpace, xmlSpaceGiven);
  }

  if (info != nullptr) {
    // Declared defaults fire after the given attributes, with bSpecified false. Only value and
    // fixed defaults carry a value, and names already given are skipped.
    for (AttributeInfo& attribute : info->attributes) {
      if (attribute.defaultKind != dkValue && attribute.defaultKind != dkFixed) continue;
      if (given.Contains(attribute.name)) continue;
      if (attribute.name == u"xml:space" && !xmlSpaceGiven) {
        xmlSpace = attribute.defaultValue;
        xmlSpaceGiven = true;
      }
      Fire(parser_.OnAttribute, parser_, attribute.name, attribute.defaultValue, false);
    }
  }

  // "preserve" turns preservation on, and "default" sets it to the opposite of NormalizeData. Any
  // other value leaves the inherited setting.
  if (xmlSpaceGiven) {
    if (xmlSpace == u"preserve") {
      preserveSpace_ = true;
    } else if (xmlSpace == u"default") {
      preserveSpace_ = !parser_.NormalizeData;
    }
  }
  Fire(parser_.OnPreserveSpace, parser_, name, preserveSpace_);

  if (TryRead("/>")) {
    Fire(parser_.OnStartElement, parser_, name);
    Fire(parser_.OnEndElement, parser_, name);
  } else {
    Require(U'>');
    Fire(parser_.OnStartElement, parser_, name);
    ParseContent(name, start);
  }
  // Restores the parent's settings once the element and all its children are done.
  contentType_ = parentContentType;
  preserveSpace_ = parentPreserve;
  --depth_;
}

void ParseRun::ParseAttribute(ElementInfo* info, GivenAttributes& given, std::u16string& xmlSpace,
                              bool& xmlSpaceGiven) {
  std::u16string& name = attributeName_;
  RequireName(MessageId::InvalidXmlName, name);
  // A repeated attribute name within one tag fails.
  if (!given.Add(name)) Fail(Message(MessageId::AttributeRedefined));
  SkipWhitespace();
  Require(U'=');
  SkipWhitespace();
  int type = atUndeclared;
  if (info != nullptr) {
    if (const auto found = info->attributeIndex.find(name); found != info->attributeIndex.end()) {
      type = info->attributes[found->second].type;
    }
  }
  std::u16string& raw = attributeValue_;
  ReadQuoted(true, raw);
  // A value without references or white space other than blanks is its own normal form.
  const bool plain = (type == atUndeclared || type == atCDATA) && raw.find_first_of(u"&\t\n\r") == std::u16string::npos;
  if (!plain) raw = NormaliseAttribute(raw, type);
  if (name == u"xml:space") {
    xmlSpace = raw;
    xmlSpaceGiven = true;
  }
  Fire(parser_.OnAttribute, parser_, name, raw, true);
}

// Attribute-value normalisation: references replaced, each white-space character becomes a blank;
// values of a declared type other than CDATA are then trimmed and their blanks collapsed.
std::u16string ParseRun::NormaliseAttribute(std::u16string_view raw, int type) {
  std::u16string value;
  value.reserve(raw.size());
  AppendAttributeText(raw, value, 0);
  if (type == atUndeclared || type == atCDATA) return value;
  std::u16string collapsed;
  collapsed.reserve(value.size());
  for (const char16_t c : value) {
    if (c == u' ' && (collapsed.empty() || collapsed.back() == u' ')) continue;
    collapsed.push_back(c);
  }
  if (!collapsed.empty() && collapsed.back() == u' ') collapsed.pop_back();
  return collapsed;
}

// depth counts nested expansions. attributeEntities_ lists the entities being expanded right now.
// For example, if e holds "&f;" and f holds "&e;", reaching e again fails as circular.
void ParseRun::AppendAttributeText(std::u16string_view raw, std::u16string& out, int depth) {
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char16_t c = raw[i];
    if (c == u'\t' || c == u'\n' || c == u'\r') {
      out.push_back(u' ');
      continue;
    }
    if (c == u'<') Fail(Message(MessageId::InvalidAttributeValueChar) + u"'<'");
    if (c != u'&') {
      out.push_back(c);
      continue;
    }
    // A reference runs to the next ";". A "&" with no ";" after it fails.
    const std::size_t semicolon = raw.find(u';', i + 1);
    if (semicolon == std::u16string_view::npos) Fail(Message(MessageId::InvalidAttributeValueChar) + u"'&'");
    const std::u16string_view reference = raw.substr(i + 1, semicolon - i - 1);
    i = semicolon;
    if (!reference.empty() && reference[0] == u'#') {
      // A character reference: its character is kept as it is, white space included.
      Source source(Source::EntityText, std::u16string(reference.substr(1)) + u";", nullptr);
      Source* saved = cur_;
      cur_ = &source;
      char32_t value = 0;
      try {
        value = ParseCharRef();
      } catch (...) {
        cur_ = saved;
        throw;
      }
      const bool rest = source.Peek() != kEnd;
      cur_ = saved;
      if (rest) Fail(XpFormat(MessageId::IllegalCharInReference, {std::u16string(reference), std::int64_t{0}}));
      Append(out, value);
      continue;
    }
    const std::u16string name(reference);
    if (name.empty() || !IsNameStart(name[0]) || !std::all_of(name.begin(), name.end(), [](char16_t u) {
          // Checked one UTF-16 unit at a time. A unit of a surrogate pair is let through because
          // IsNameChar cannot judge half a pair.
          return IsNameChar(u) || (u >= 0xD800 && u <= 0xDFFF);
        })) {
      Fail(Message(MessageId::InvalidAttributeValueChar) + u"'&'");
    }
    const EntityInfo* entity = FindGeneral(name);
    if (entity == nullptr) {
      // Without the external declarations having been read, and when not standalone, an unknown
      // entity is dropped silently.
      if (EntityMustBeDeclared()) Fail(Message(MessageId::UndeclaredEntity) + name);
      continue;
    }
    if (entity->kind == EntityInfo::Unparsed) Fail(std::u16string(kUnparsedEntityReference) + name);
    if (entity->kind == EntityInfo::External) Fail(std::u16string(kExternalEntityInAttribute) + name);
    if (entity->predefined) {
      // Appended as-is without rescanning, so "&lt;" yields "<" without tripping the "<" check
      // above.
      out += entity->text;
      continue;
    }
    if (std::find(attributeEntities_.begin(), attributeEntities_.end(), entity) != attributeEntities_.end() ||
        depth >= TXpParser::kMaxEntityNesting) {
      Fail(Message(MessageId::CircularReference) + name);
    }
    // Each expansion's length is counted before its text is scanned.
    CountExpansion(entity->text.size());
    attributeEntities_.push_back(entity);
    AppendAttributeText(entity->text, out, depth + 1);
    attributeEntities_.pop_back();
  }
}

// An entity must be declared when there are no external declarations to hide it, or when the
// document is standalone.
bool ParseRun::EntityMustBeDeclared() const { return !hasExternalDeclarations_ || standalone_; }

// A general entity by name. A standalone document may not use entities declared outside its
// internal subset.
const EntityInfo* ParseRun::FindGeneral(const std::u16string& name) {
  const auto found = generalEntities_.find(name);
  if (found == generalEntities_.end()) return nullptr;
  // With standalone="yes", an entity declared outside the internal subset fails as though it were
  // undeclared.
  if (standalone_ && found->second.declaredExternally) Fail(Message(MessageId::UndeclaredEntity) + name);
  return &found->second;
}

const EntityInfo* ParseRun::FindParameter(const std::u16string& name) const {
  const auto found = parameterEntities_.find(name);
  return found == parameterEntities_.end() ? nullptr : &found->second;
}

// ---- Content ---------------------------------------------------------------------------------

void ParseRun::ParseContent(const std::u16string& name, const Source* start) {
  for (;;) {
    const char32_t c = Peek();
    if (c == U'<') {
      const char32_t next = PeekAt(1);
      if (next == U'/') {
        FlushCharData();
        TryRead("</");
        // The fast path consumes the expected name in place. Otherwise the name is read in full
        // and compared, and an end tag found in a different source fails even when the name
        // matches.
        if (cur_ != start || !TryReadEndName(name)) {
          std::u16string& endName = endName_;
          ParseName(endName);
          if (endName != name || cur_ != start) {
            Fail(Message(MessageId::MismatchedEndTag) + u"Start tag = \"" + name + u"\" End tag = \"" + endName +
                 u"\"");
          }
        }
        SkipWhitespace();
        Require(U'>');
        Fire(parser_.OnEndElement, parser_, name);
        return;
      }
      if (next == U'!') {
        if (TryRead("<!--")) {
          ParseComment();
        } else if (TryRead("<![CDATA[")) {
          ParseCDataSection();
        } else {
          Fail(Message(MessageId::ExpectedCommentOrCData) + u"(" + CharText(PeekAt(2)) + u")");
        }
      } else if (next == U'?') {
        TryRead("<?");
        ParseProcessingInstruction();
      } else {
        FlushCharData();
        Advance();
        ParseElement();
      }
    } else if (c == U'&') {
      Advance();
      ParseReferenceInContent();
    } else if (c == kEnd) {
      // The end of entity text pops back to the source that referenced it. The end of the
      // element's own source, or of the document, ends the file too early.
      if (cur_ == start || sources_.size() == 1) Fail(Message(MessageId::UnexpectedEndOfFile));
      Pop();
    } else {
      // A run of character data.
      char32_t d = c;
      do {
        // "]]>" may not appear in character data, but a lone "]" continues the run.
        if (d == U']' && PeekAt(1) == U']' && PeekAt(2) == U'>') {
          Fail(Message(MessageId::InvalidCharData) + u"']]>'");
        }
        if (!IsXmlChar(d)) Fail(Message(MessageId::InvalidCharData) + Quoted(CharText(d)));
        Append(charData_, d);
        cur_->AdvancePast(d);
        // Takes the following plain run in one step, and stops at "<", "&", "]", a line end or
        // anything that needs its own check.
        d = cur_->TakeWhile(charData_, IsPlainData, SkipPlainBlocks<U'<', U'&', U']'>);
      } while (d != U'<' && d != U'&' && d != kEnd);
    }
  }
}

// Most end tags name the open element: that name is compared with the input in place and consumed
// when it follows whole (an ASCII character that ends a name after it). Anything else is left to the
// general path, which reads the name and reports what is wrong with it.
bool ParseRun::TryReadEndName(std::u16string_view name) {
  const auto size = static_cast<unsigned>(name.size());
  // A name too long for the look-ahead takes the general path.
  if (size >= Source::kMaxAhead) return false;
  const char32_t* next = cur_->Ahead(size + 1);
  for (unsigned i = 0; i < size; ++i) {
    // A unit of a surrogate pair never equals a character of the look-ahead, so such names take the
    // general path; no name holds a line end.
    if (next[i] != name[i]) return false;
  }
  // The name only matches whole. For example, with name "a" and input "</ab>", the "b" sends the
  // parse down the general path, which reports the mismatch.
  if (next[size] >= 0x80 || IsNameChar(next[size])) return false;
  cur_->SkipOnLine(size);
  return true;
}

void ParseRun::ParseCDataSection() {
  // Character data that came before the section is reported first.
  FlushCharData();
  std::u16string& text = cdata_;
  text.clear();
  for (;;) {
    cur_->TakeWhile(text, IsPlainCData, SkipPlainBlocks<U']'>);
    const char32_t c = Peek();
    if (c == kEnd) Fail(Message(MessageId::EndOfInputBeforeDelimiter) + u"']]>'");
    if (c == U']' && TryRead("]]>")) break;
    CheckChar(c, MessageId::InvalidCDataChars);
    Append(text, c);
    cur_->AdvancePast(c);
  }
  Fire(parser_.OnCDATASection, parser_, text);
}

void ParseRun::ParseReferenceInContent() {
  if (Peek() == U'#') {
    Advance();
    Append(charData_, ParseCharRef());
    return;
  }
  const std::u16string name = ParseName();
  // A reference needs a name directly followed by ";". "& x;" and "&x" both fail.
  if (name.empty() || Peek() != U';') {
    Fail(XpFormat(
        MessageId::IllegalCharInReference,
        {CharText(Peek()), static_cast<std::int64_t>(Peek() == kEnd ? -1 : static_cast<std::int64_t>(Peek()))}));
  }
  Advance();
  const EntityInfo* entity = FindGeneral(name);
  if (entity == nullptr) {
    if (EntityMustBeDeclared()) Fail(Message(MessageId::UndeclaredEntity) + name);
    return;
  }
  if (entity->predefined) {
    charData_ += entity->text;
    return;
  }
  // Referencing an entity whose text is already being read fails as circular.
  if (InEntityText(entity)) Fail(Message(MessageId::CircularReference) + name);
  switch (entity->kind) {
    case EntityInfo::Internal:
      CountExpansion(entity->text.size());
      // Internal text becomes a new source, and the content loop parses its markup and references
      // as if it stood in the document.
      Push(std::make_unique<Source>(Source::EntityText, entity->text, entity));
      cur_->external = false;
      break;
    case EntityInfo::Unparsed:
      // Unparsed entities are named in ENTITY attributes, never referenced in content.
      Fail(std::u16string(kUnparsedEntityReference) + name);
    case EntityInfo::External: {
      FlushCharData();
      std::u16string location = entity->systemId;
      // The handler may rewrite the location. An empty result, or LoadExternalEntities being off,
      // skips the entity silently.
      Fire(parser_.OnResolveEntity, parser_, name, entity->publicId, entity->systemId, location);
      if (location.empty() || !parser_.LoadExternalEntities) return;
      auto source = OpenExternal(Source::ExternalEntity, location, entity->base);
      source->SetEntity(entity);
      Push(std::move(source));
      // An external entity may start with a text declaration, which must come before its content.
      if (AtXmlDeclaration()) ParseXmlDeclaration(true);
      break;
    }
  }
}

void ParseRun::FlushCharData() {
  if (charData_.empty()) return;
  // The text is handed on from charData_ itself, which keeps its capacity for the next run.
  if (parser_.NormalizeData && !preserveSpace_ && !IsNormalisedWhitespace(charData_)) {
    NormaliseWhitespace(charData_);
  }
  // Whitespace-only text normalises to nothing and fires no event.
  if (charData_.empty()) return;
  // Ignorable whitespace gets this far only when normalisation was skipped, because normalising
  // all-whitespace text leaves it empty.
  if (contentType_ == ctElements && IsAllWhitespace(charData_)) {
    Fire(parser_.OnIgnorableWhitespace, parser_, charData_);
  } else {
    Fire(parser_.OnCharData, parser_, charData_);
  }
  charData_.clear();
}

}  // namespace wendrel::xml::detail
