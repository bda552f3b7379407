#pragma once

// One parse of TXpParser: the input stack, the declarations of the DTD and the grammar. Made by an
// entry point and destroyed when the parse ends, whatever happened, so nothing of one parse (entities,
// inputs, xml:space) reaches the next.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "xml/data_source_detail.h"
#include "xml/dir_context_detail.h"
#include "xml/dtd_nodes_detail.h"
#include "xml/exceptions.h"
#include "xml/messages.h"
#include "xml/parser.h"
#include "xml/stream_format.h"

namespace wendrel::xml::detail {

// The type of an attribute without a declaration.
constexpr int atUndeclared = 0;

// End of the current input (never a character).
constexpr char32_t kEnd = 0xFFFFFFFF;

// The parser's refusals beyond the numbered messages: hostile input and misplaced references.
inline constexpr std::u16string_view kElementsTooDeep = u"Elements nested too deeply: ";
inline constexpr std::u16string_view kEntitiesTooDeep = u"Entities nested too deeply: ";
inline constexpr std::u16string_view kExpansionLimit = u"Entity expansion limit exceeded: ";
inline constexpr std::u16string_view kUnparsedEntityReference = u"Reference to unparsed entity: ";
inline constexpr std::u16string_view kExternalEntityInAttribute = u"Reference to external entity in attribute value: ";
inline constexpr std::u16string_view kExpectedDelimiter = u"Expected: ";
inline constexpr std::u16string_view kAlreadyParsing = u"The parser is already reading a document";

struct EntityInfo {
  enum Kind { Internal = 1, Unparsed = 2, External = 3 };
  Kind kind = Internal;
  bool parameter = false;
  bool predefined = false;
  std::u16string publicId;
  std::u16string systemId;
  std::u16string text;  // replacement text of an internal entity
  std::u16string notation;
  bool declaredExternally = false;  // in the external subset or an external parameter entity
  // The context of the input that declared an external entity: its system id is relative to it.
  std::shared_ptr<const TXpBaseDirContext> base;
};

struct AttributeInfo {
  std::u16string name;
  int type = atCDATA;
  int defaultKind = dkImplied;
  std::u16string defaultValue;  // normalised, references expanded
};

struct ElementInfo {
  int contentType = ctUndeclared;
  std::u16string model;
  std::vector<AttributeInfo> attributes;                           // in declaration order; the first definition binds
  std::unordered_map<std::u16string, std::size_t> attributeIndex;  // name -> position in attributes
};

// The attribute names of one start tag: a short list while there are few, a hash set beyond, so a
// tag with thousands of attributes costs no quadratic time.
class GivenAttributes {
 public:
  // False when the name was given already.
  bool Add(const std::u16string& name) {
    if (Contains(name)) return false;
    if (!set_.empty()) {
      set_.insert(name);
    } else if (listed_ < kListLimit) {
      if (listed_ == list_.size()) list_.emplace_back();
      list_[listed_++] = name;
    } else {
      set_.insert(list_.begin(), list_.end());
      set_.insert(name);
    }
    return true;
  }
  // Forgets every name; the list keeps its strings' capacity for the next start tag.
  void Clear() {
    listed_ = 0;
    set_.clear();
  }
  bool Contains(const std::u16string& name) const {
    if (!set_.empty()) return set_.count(name) != 0;
    for (std::size_t i = 0; i < listed_; ++i) {
      if (list_[i] == name) return true;
    }
    return false;
  }

 private:
  static constexpr std::size_t kListLimit = 16;
  std::vector<std::u16string> list_;
  std::size_t listed_ = 0;  // names in use at the front of list_
  std::unordered_set<std::u16string> set_;
};

// The TakeWhile scan without blocks.
inline constexpr auto kSkipNone = [](const char32_t* c, const char32_t*) { return c; };

// One level of the input stack: a character filter over a document or external entity, or the
// replacement text of an internal entity.
class Source {
 public:
  enum Kind { Document, ExternalSubset, ExternalEntity, EntityText };

  Source(Kind kind, TXpDataSource data);
  Source(Kind kind, std::u16string text, const EntityInfo* entity);

  char32_t Peek() {
    // Nothing consumed the end, so reading on at the end answers the end again.
    if (count_ == 0) Fill(1);
    return ahead_[head_];
  }
  char32_t PeekAt(unsigned n) {
    if (count_ <= n) Fill(n + 1);
    return ahead_[head_ + n];
  }
  void Advance() {
    const char32_t c = Peek();
    if (c == kEnd) return;
    AdvancePast(c);
  }
  // Consumes c, the character Peek() has just answered (not the end).
  void AdvancePast(char32_t c) {
    ++head_;
    --count_;
    ++offset_;
    if (c == U'\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
  }
  // Consumes the characters that `take` accepts (never the end), appending them to text, and answers
  // the first one it refuses, not consumed. The loops of the grammar call it for their plain
  // characters, which thus pass in runs, and handle the character it stops at one by one. One pass
  // over the look-ahead tests each character, counts its line ends and notes whether any needs two
  // UTF-16 units; the run is then appended at once. `skip`, given a stretch of the look-ahead,
  // answers how far from its start `take` accepts every character, none of them a line end or beyond
  // U+FFFF (it may stop early), so that a scan in blocks can go ahead of the one by one.
  template <typename Take, typename Skip = decltype(kSkipNone)>
  char32_t TakeWhile(std::u16string& text, Take take, Skip skip = kSkipNone) {
    for (;;) {
      if (count_ == 0) Fill(1);
      const char32_t* const begin = ahead_ + head_;
      const char32_t* const end = begin + count_;
      const char32_t* c = begin;
      const char32_t* lastLineEnd = nullptr;
      char32_t all = 0;
      int lines = 0;
      for (;;) {
        c = skip(c, end);
        if (c == end || !take(*c)) break;
        all |= *c;
        if (*c == U'\n') {
          ++lines;
          lastLineEnd = c;
        }
        ++c;
      }
      const auto n = static_cast<unsigned>(c - begin);
      AppendRun(text, begin, n, all >= 0x10000);
      if (lines == 0) {
        column_ += static_cast<int>(n);
      } else {
        line_ += lines;
        column_ = static_cast<int>(c - lastLineEnd);
      }
      head_ += n;
      count_ -= n;
      offset_ += n;
      if (c != end) return *c;
    }
  }
  // The next n characters (n well below kAhead), padded with the end when the input ends first.
  const char32_t* Ahead(unsigned n) {
    if (count_ < n) Fill(n);
    return ahead_ + head_;
  }
  // Consumes the first n characters of Ahead(n), none of them a line end or the end.
  void SkipOnLine(unsigned n) {
    head_ += n;
    count_ -= n;
    offset_ += n;
    column_ += static_cast<int>(n);
  }
  // The longest text Ahead() looks at in one piece (half the look-ahead).
  static constexpr unsigned kMaxAhead = 128;
  // Consumes the ASCII keyword (no line end in it) when it follows exactly; consumes nothing otherwise.
  bool TryRead(std::string_view keyword) {
    const auto size = static_cast<unsigned>(keyword.size());
    const char32_t* next = Ahead(size);
    for (unsigned i = 0; i < size; ++i) {
      if (next[i] != static_cast<char32_t>(static_cast<unsigned char>(keyword[i]))) return false;
    }
    SkipOnLine(size);
    return true;
  }
  // Switches a filter source to ISO-8859-1 or windows-1252 after an encoding declaration.
  void SetEncoding(std::u16string_view name);
  // The declaration has been read: the filter may decode non-ASCII text in runs.
  void SettleFormat();
  TXpStreamFormat Format() const;

  Kind kind() const { return kind_; }
  const EntityInfo* entity() const { return entity_; }
  void SetEntity(const EntityInfo* entity) { entity_ = entity; }
  int line() const { return line_; }
  int column() const { return column_; }
  std::uint64_t offset() const { return offset_; }
  std::u16string Url() const;
  const std::shared_ptr<const TXpBaseDirContext>& context() const { return context_; }
  void InheritContext(std::shared_ptr<const TXpBaseDirContext> context) { context_ = std::move(context); }

  // Markup declarations that come from this source may hold parameter-entity references
  // (the external subset, external parameter entities and what they expand to).
  bool external = false;
  // A parameter entity expanded inside a declaration: its text is read with a blank on each side.
  bool insideDeclaration = false;

 private:
  // Characters are read ahead in runs, so that the grammar takes them from here without a call
  // into the input for each one; a look-ahead never needs more than a keyword's length.
  static constexpr unsigned kAhead = 256;
  static_assert(kMaxAhead * 2 <= kAhead);
  // Makes at least n characters (n well below kAhead) available from head_.
  void Fill(unsigned n);
  // Appends n characters with one growth of the text; wide: some lie beyond U+FFFF.
  static void AppendRun(std::u16string& text, const char32_t* run, unsigned n, bool wide);
  // Appends what the input holds next at ahead_[tail]: one character, or a run of simple ones.
  unsigned ReadRun(unsigned tail);
  char32_t ReadRaw();
  // Raises a decoding error of the filter again with the line and column of the bad bytes.
  [[noreturn]] void RaiseAtBadBytes(const EXpFilterError& error) const;

  Kind kind_;
  TXpDataSource data_;
  std::shared_ptr<const TXpBaseDirContext> context_;
  std::u16string text_;
  std::size_t textPos_ = 0;
  const EntityInfo* entity_ = nullptr;
  char32_t ahead_[kAhead];  // ahead_[head_] up to head_ + count_ is valid
  unsigned head_ = 0;
  unsigned count_ = 0;
  int line_ = 1;
  int column_ = 1;
  std::uint64_t offset_ = 0;
};

class ParseRun {
 public:
  ParseRun(TXpParser& parser, TXpDataSource document);
  ~ParseRun();

  void ParseDocument();
  [[noreturn]] void Fail(std::u16string message);
  std::u16string CurrentUrl() const;
  int Line() const { return cur_->line(); }
  int Column() const { return cur_->column(); }
  TXpStreamFormat DocumentFormat() const { return sources_.front()->Format(); }

 private:
  // Input stack.
  char32_t Peek() { return cur_->Peek(); }
  char32_t PeekAt(unsigned n) { return cur_->PeekAt(n); }
  void Advance() { cur_->Advance(); }
  bool TryRead(std::string_view keyword) { return cur_->TryRead(keyword); }
  void Push(std::unique_ptr<Source> source);
  void Pop();
  bool InEntityText(const EntityInfo* entity) const;
  std::shared_ptr<const TXpBaseDirContext> BaseContext() const;
  std::unique_ptr<Source> OpenExternal(Source::Kind kind, const std::u16string& systemId,
                                       const std::shared_ptr<const TXpBaseDirContext>& base);
  void CountExpansion(std::size_t units);

  // Lexical helpers.
  bool SkipWhitespace();
  void RequireWhitespace();
  void Require(char32_t c);
  void RequireKeyword(std::string_view keyword);
  std::u16string ParseName();
  std::u16string RequireName(MessageId message);
  // The same into a buffer of the caller's, which keeps its capacity from one name to the next.
  void ParseName(std::u16string& name);
  void RequireName(MessageId message, std::u16string& name);
  std::u16string ParseNmtoken();
  char32_t ParseCharRef();  // after "&#"
  std::u16string ReadQuoted(bool forbidLessThan);
  void ReadQuoted(bool forbidLessThan, std::u16string& text);
  std::u16string ReadUntil(std::string_view delimiter, MessageId invalidChars);
  void CheckChar(char32_t c, MessageId message);

  // Document (prolog, elements, content).
  bool AtXmlDeclaration();  // consumes "<?xml" when a declaration starts here
  void ParseXmlDeclaration(bool textDeclaration);
  void ParseMisc(bool allowDoctype);
  void ParseProcessingInstruction();  // after "<?"
  void ParseComment();                // after "<!--"
  void ParseElement();                // after "<"
  void ParseAttribute(ElementInfo* info, GivenAttributes& given, std::u16string& xmlSpace, bool& xmlSpaceGiven);
  void ParseContent(const std::u16string& name, const Source* start);
  bool TryReadEndName(std::u16string_view name);  // after "</"
  void ParseCDataSection();                       // after "<![CDATA["
  void ParseReferenceInContent();                 // after "&"
  void FlushCharData();
  void AppendAttributeText(std::u16string_view raw, std::u16string& out, int depth);
  std::u16string NormaliseAttribute(std::u16string_view raw, int type);
  bool EntityMustBeDeclared() const;
  const EntityInfo* FindGeneral(const std::u16string& name);
  const EntityInfo* FindParameter(const std::u16string& name) const;

  // Document type declaration.
  enum class DeclarationMode { InternalSubset, ExternalSubset, IncludeSection };
  void ParseDoctype();  // after "<!DOCTYPE"
  void LoadExternalSubset(std::u16string systemId);
  void ParseDeclarations(DeclarationMode mode);
  void ParseMarkupDeclaration();
  bool SkipDeclarationSpace();
  void RequireDeclarationSpace();
  void ExpandPeInDeclaration();
  const EntityInfo* ParsePeReferenceName();
  void ParsePeReferenceBetweenDeclarations();
  void ParseExternalId(std::u16string& publicId, std::u16string& systemId, bool notation);
  void ParseElementDecl();
  int ParseContentGroup(std::u16string& model);
  void ParseAttlistDecl();
  std::u16string ExpandCharRefs(std::u16string_view raw);
  void ParseEntityDecl();
  std::u16string ParseEntityValue();
  void ParseNotationDecl();
  void ParseConditionalSection();

  TXpParser& parser_;
  std::vector<std::unique_ptr<Source>> sources_;
  Source* cur_ = nullptr;

  std::unordered_map<std::u16string, EntityInfo> generalEntities_;
  std::unordered_map<std::u16string, EntityInfo> parameterEntities_;
  std::unordered_map<std::u16string, ElementInfo> elements_;

  std::vector<const EntityInfo*> attributeEntities_;  // entities being expanded in an attribute value
  std::u16string charData_;
  // Buffers reused from one tag to the next, so that reading markup seldom allocates: the name of the
  // open element at each depth, the attribute being read, the end tag and the CDATA section.
  std::deque<std::u16string> elementNames_;
  GivenAttributes givenAttributes_;
  std::u16string attributeName_;
  std::u16string attributeValue_;
  std::u16string endName_;
  std::u16string cdata_;
  int contentType_ = ctUndeclared;
  bool preserveSpace_ = false;
  int depth_ = 0;
  int groupDepth_ = 0;
  std::size_t expanded_ = 0;
  bool hasExternalDeclarations_ = false;  // an external subset or a parameter-entity reference
  bool standalone_ = false;
};

}  // namespace wendrel::xml::detail
