#include "xml/xml_writer.h"

#include <array>
#include <cstdint>
#include <vector>

#include "xml/attribute.h"
#include "xml/char_classes_detail.h"
#include "xml/character_data.h"
#include "xml/document.h"
#include "xml/document_type.h"
#include "xml/dtd_nodes_detail.h"
#include "xml/element.h"
#include "xml/node.h"
#include "xml/node_list.h"
#include "xml/utf16_blocks_detail.h"

namespace wendrel::xml {

namespace {

constexpr std::u16string_view kCrLf = u"\r\n";
constexpr char32_t kReplacementChar = 0xFFFD;
constexpr int kChoice = 0;  // relation of a particle followed by "|"

// Attribute types 1-8 as written in an attribute-list declaration.
constexpr std::array<std::u16string_view, 8> kAttributeTypeNames = {
    u" CDATA", u" ID", u" IDREF", u" IDREFS", u" ENTITY", u" ENTITIES", u" NMTOKEN", u" NMTOKENS",
};

constexpr std::array<std::u16string_view, 4> kOccurrenceMarks = {u"", u"?", u"*", u"+"};

// Default kinds of an attribute definition, as written after its type.
constexpr std::array<std::u16string_view, 5> kDefaultKeywords = {u"", u"", u" #IMPLIED", u" #REQUIRED", u" #FIXED"};

bool IsXmlChar(char32_t c) {
  if (c >= 0x20) return c <= 0xD7FF || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
  return c == 0x9 || c == 0xA || c == 0xD;
}

// Whether the output encoding carries every character, so that characters are written as they are. Only
// UTF-8 and UTF-16 do; the reader's ISO-8859-1 files keep every character outside ASCII as a reference.
bool CarriesUnicode(TXpCharEncoding encoding) {
  return encoding == ceUTF8 || encoding == ceUTF16LE || encoding == ceUTF16BE;
}

// Controls stay references.
bool Carries(TXpCharEncoding encoding, char32_t c) { return CarriesUnicode(encoding) && c >= 0xA0 && IsXmlChar(c); }

// Which text a run of plain characters belongs to: what ends it differs.
enum class RunKind { Escaped, Unescaped, CData };

// Whether an ASCII unit ends a run of plain characters: controls and DEL (references, or line breaks to
// translate) and, in escaped text, the markup characters; in a CDATA section TAB passes and "]" may start
// the "]]>" that has to be split. Answers for one unit or for each lane of a vector of them.
template <RunKind kind, typename Units>
auto AsciiStops(Units units) {
  // The characters as plain numbers: clang 14 crashes on a vector compared with a char16_t.
  constexpr std::uint16_t kTab = u'\t', kBracket = u']', kAmp = u'&', kLess = u'<', kGreater = u'>', kQuote = u'"';
  if constexpr (kind == RunKind::CData) {
    return ((units < 0x20) & (units != kTab)) | (units > 0x7E) | (units == kBracket);
  } else if constexpr (kind == RunKind::Escaped) {
    return (units < 0x20) | (units > 0x7E) | (units == kAmp) | (units == kLess) | (units == kGreater) |
           (units == kQuote);
  } else {
    return (units < 0x20) | (units > 0x7E);
  }
}

// The same for characters beyond ASCII that a UTF encoding carries as they are: C1 controls, surrogates
// (a pair is left to the caller) and the noncharacters U+FFFE and U+FFFF end a run.
template <RunKind kind>
auto UnicodeStops(detail::TUnits8 units) {
  return (AsciiStops<kind>(units) & (units < 0x80)) | ((units >= 0x80) & (units < 0xA0)) |
         ((units >= 0xD800) & (units < 0xE000)) | (units >= 0xFFFE);
}

// Skips blocks of eight units that all pass; unicode: the output encoding carries every character.
template <RunKind kind>
std::size_t SkipPlainBlocks(std::u16string_view text, std::size_t i, bool unicode) {
  while (text.size() - i >= 8) {
    const detail::TUnits8 units = detail::LoadUnits8(text.data() + i);
    if (detail::AnyLane(unicode ? UnicodeStops<kind>(units) : AsciiStops<kind>(units))) break;
    i += 8;
  }
  return i;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The end of the run from i on of characters written as they are: ASCII that AsciiStops lets pass and, when
// the output encoding carries it, every character from U+00A0 on that XML allows (surrogate pairs whole).
// C1 controls, noncharacters and lone surrogates end the run, as everything else does.
template <RunKind kind>
std::size_t PlainRunEnd(std::u16string_view text, std::size_t i, bool unicode) {
  const std::size_t size = text.size();
  while (i < size) {
    const char16_t unit = text[i];
    if (unit < 0x80) {
      if (AsciiStops<kind>(unit)) break;
      i = SkipPlainBlocks<kind>(text, i + 1, unicode);
    } else if (!unicode || unit < 0xA0 || unit >= 0xFFFE) {
      break;
    } else if (unit < 0xD800 || unit >= 0xE000) {
      i = SkipPlainBlocks<kind>(text, i + 1, unicode);
    } else if (IsHighSurrogate(unit) && i + 1 < size && IsLowSurrogate(text[i + 1])) {
      i += 2;
    } else {
      break;
    }
  }
  return i;
}

void AppendChar(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
    return;
  }
  out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
  out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
}

void AppendCharRef(std::u16string& out, char32_t c) {
  char16_t digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + c % 10);
    c /= 10;
  } while (c != 0);
  out += u"&#";
  while (count > 0) out.push_back(digits[--count]);
  out += u';';
}

// The character at text[i], a surrogate pair joined; step tells how many units it takes. A lone
// surrogate reads as U+FFFD.
char32_t CharAt(std::u16string_view text, std::size_t i, std::size_t& step) {
  const char16_t unit = text[i];
  step = 1;
  if (unit < 0xD800 || unit > 0xDFFF) return unit;
  if (unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
    step = 2;
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  }
  return kReplacementChar;
}

const TXpDocument* OwnerOf(const TXpNode& node) {
  if (node.NodeType() == DOCUMENT_NODE) return static_cast<const TXpDocument*>(&node);
  return node.GetOwnerDocument();
}

std::u16string LineBreakOf(const TXpNode& node) {
  const TXpDocument* document = OwnerOf(node);
  return document != nullptr ? document->GetLineBreak() : std::u16string(kCrLf);
}

bool Formatted(const TXpNode& node) {
  const TXpDocument* document = OwnerOf(node);
  return document != nullptr && document->FormattedOutput;
}

std::u16string_view OccurrenceMark(int occurrence) {
  return occurrence >= 0 && occurrence < static_cast<int>(kOccurrenceMarks.size())
             ? kOccurrenceMarks[static_cast<std::size_t>(occurrence)]
             : u"";
}

class Writer {
 public:
  Writer(std::u16string& out, TXpCharEncoding encoding, const TXpMarkupSink* sink = nullptr)
      : out_(out), start_(out.size()), encoding_(encoding), sink_(sink) {}

  // Hands what has been written to the sink once it fills a piece.
  void FlushIfFull() {
    if (sink_ == nullptr || out_.size() < kPieceSize) return;
    (*sink_)(out_);
    out_.clear();
    start_ = 0;
    flushed_ = true;
  }
  void Write(const TXpNode& node);
  void WriteJoined(const TXpNodeList& nodes, std::u16string_view separator);

 private:
  void WriteIndent(const TXpNode& node);
  void WriteElement(const TXpElement& root);
  bool WriteStartTag(const TXpElement& element);
  void AppendTranslated(const TXpNode& node, std::u16string_view text);
  void WriteCData(const TXpNode& node);
  void WriteDocumentType(const TXpDocumentType& doctype);
  void WriteDeclarations(const TXpNode& node);
  void WriteQuoted(std::u16string_view text);
  void WriteSystemLiteral(std::u16string_view systemId);
  void WriteExternalId(std::u16string_view publicId, std::u16string_view systemId);
  void WriteGroup(const TXpNode& group, int occurrence);
  void WriteDeclaration(const TXpNode& node);
  void WriteAttDefinition(const TXpDTDAttDefinition& definition);
  void WriteEntityValue(const TXpDTDEntity& entity);

  bool Breaks(const TXpNode& node) const { return !inMixedContent_ && Formatted(node); }

  static constexpr std::size_t kPieceSize = 1 << 18;

  bool WroteAnything() const { return flushed_ || out_.size() > start_; }

  std::u16string& out_;
  std::size_t start_;  // what out_ held before this writer
  const TXpCharEncoding encoding_;
  const TXpMarkupSink* sink_;
  bool flushed_ = false;  // pieces have gone to the sink
  int depth_ = 0;
  // Inside an element that holds text, added line breaks would become part of that text.
  bool inMixedContent_ = false;
};

bool HoldsText(const TXpElement& element) {
  for (const auto& child : element.ChildNodes())
    if (child->NodeType() == TEXT_NODE || child->NodeType() == CDATA_SECTION_NODE) return true;
  return false;
}

void Writer::Write(const TXpNode& node) {
  switch (node.NodeType()) {
    case ELEMENT_NODE: WriteElement(static_cast<const TXpElement&>(node)); break;
    case ATTRIBUTE_NODE: XpWriteEscaped(node, out_, node.NodeValue(), false, encoding_); break;
    case TEXT_NODE: XpWriteEscaped(node, out_, node.NodeValue(), false, encoding_); break;
    case CDATA_SECTION_NODE: WriteCData(node); break;
    case ENTITY_REFERENCE_NODE: out_ += u"&" + node.NodeName() + u";"; break;
    case PROCESSING_INSTRUCTION_NODE: out_ += u"<?" + node.NodeName() + u" " + node.NodeValue() + u"?>"; break;
    case COMMENT_NODE:
      if (Breaks(node)) WriteIndent(node);
      out_ += u"<!--";
      AppendTranslated(node, node.NodeValue());
      out_ += u"-->";
      break;
    case DOCUMENT_NODE: WriteJoined(node.ChildNodes(), kCrLf); break;
    case DOCUMENT_FRAGMENT_NODE: WriteJoined(node.ChildNodes(), u""); break;
    case DOCUMENT_TYPE_NODE: WriteDocumentType(static_cast<const TXpDocumentType&>(node)); break;
    default: WriteDeclaration(node); break;
  }
}

void Writer::WriteJoined(const TXpNodeList& nodes, std::u16string_view separator) {
  bool first = true;
  for (const auto& child : nodes) {
    if (!first) out_ += separator;
    first = false;
    Write(*child);
  }
}

void Writer::WriteIndent(const TXpNode& node) {
  out_ += LineBreakOf(node);
  for (int i = 0; i < depth_; ++i) out_ += u"  ";
}

// Elements are written from a stack of their own rather than by recursion, so that a tree of any depth
// (one built through the API is not held to the parser's nesting limit) cannot run the stack over.
void Writer::WriteElement(const TXpElement& root) {
  struct Open {
    const TXpElement* element;
    std::int32_t next;  // the child to write next
    bool outerMixed;    // inMixedContent_ outside the element
  };
  std::vector<Open> open;
  const TXpElement* element = &root;
  while (element != nullptr) {
    if (WriteStartTag(*element)) {
      open.push_back({element, 0, inMixedContent_});
      inMixedContent_ = HoldsText(*element);
      ++depth_;
    } else if (!open.empty()) {
      FlushIfFull();
    }
    element = nullptr;
    while (element == nullptr && !open.empty()) {
      Open& parent = open.back();
      if (parent.next < parent.element->ChildNodes().GetLength()) {
        const TXpNode& child = *parent.element->ChildNodes().Item(parent.next++);
        if (child.NodeType() == ELEMENT_NODE) {
          element = static_cast<const TXpElement*>(&child);
        } else {
          Write(child);
          FlushIfFull();
        }
        continue;
      }
      --depth_;
      if (Breaks(*parent.element)) out_ += kCrLf;
      inMixedContent_ = parent.outerMixed;
      out_ += u"</";
      out_ += parent.element->NodeName();
      out_ += u'>';
      open.pop_back();
      if (!open.empty()) FlushIfFull();
    }
  }
}

// Writes the element's start tag; an element without children is written whole. True when its
// children and end tag are still to come.
bool Writer::WriteStartTag(const TXpElement& element) {
  if (Breaks(element) && WroteAnything()) out_ += LineBreakOf(element);
  out_ += u'<';
  out_ += element.NodeName();
  if (const TXpNamedNodeMap* attributes = element.Attributes()) {
    for (const auto& attribute : *attributes) {
      out_ += u' ';
      out_ += attribute->NodeName();
      out_ += u"=\"";
      XpWriteEscaped(*attribute, out_, attribute->NodeValue(), true, encoding_);
      out_ += u'"';
    }
  }
  if (element.HasChildNodes()) {
    out_ += u'>';
    return true;
  }
  if (element.NoEndTag()) {
    out_ += u'>';
  } else if (element.FullEndTag()) {
    out_ += u"></";
    out_ += element.NodeName();
    out_ += u'>';
  } else {
    out_ += u"/>";
  }
  return false;
}

// Line feeds become the document's line break, unless that is LF.
void Writer::AppendTranslated(const TXpNode& node, std::u16string_view text) {
  const TXpDocument* document = OwnerOf(node);
  if (document == nullptr || !document->NeedsLineBreakTranslation()) {
    out_ += text;
    return;
  }
  const std::u16string lineBreak = document->GetLineBreak();
  for (std::size_t feed = text.find(u'\n'); feed != std::u16string_view::npos; feed = text.find(u'\n')) {
    out_ += text.substr(0, feed);
    out_ += lineBreak;
    text.remove_prefix(feed + 1);
  }
  out_ += text;
}

// A CDATA section carries printable ASCII, TAB, line breaks and what the output encoding carries.
// "]]>" is split over two sections; every other character closes the section, follows as a character
// reference and a new section opens.
void Writer::WriteCData(const TXpNode& node) {
  const std::u16string_view text = node.NodeValue();
  const TXpDocument* document = OwnerOf(node);
  const std::u16string lineBreak =
      document == nullptr || document->NeedsLineBreakTranslation() ? LineBreakOf(node) : std::u16string(u"\n");
  out_ += u"<![CDATA[";
  const bool unicode = CarriesUnicode(encoding_);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t plain = PlainRunEnd<RunKind::CData>(text, i, unicode);
    out_.append(text.data() + i, plain - i);
    i = plain;
    if (i == text.size()) break;
    std::size_t step = 1;
    char32_t c = CharAt(text, i, step);
    if (c == u']' && text.substr(i, 3) == u"]]>") {
      out_ += u"]]]]><![CDATA[>";
      i += 3;
      continue;
    }
    if (c == u'\n') {
      out_ += lineBreak;
    } else if (c == u'\t' || (c >= 32 && c <= 126) || Carries(encoding_, c)) {
      AppendChar(out_, c);
    } else {
      out_ += u"]]>";
      AppendCharRef(out_, IsXmlChar(c) ? c : kReplacementChar);
      out_ += u"<![CDATA[";
    }
    i += step;
  }
  out_ += u"]]>";
}

void Writer::WriteDocumentType(const TXpDocumentType& doctype) {
  out_ += u"<!DOCTYPE " + doctype.NodeName();
  if (!doctype.PublicId.empty() || !doctype.SystemId.empty()) WriteExternalId(doctype.PublicId, doctype.SystemId);
  if (doctype.HasChildNodes()) {
    out_ += u" [";
    WriteDeclarations(doctype);
    out_ += kCrLf;
    out_ += u']';
  }
  out_ += u'>';
}

// Declarations of a subset or a conditional section, each on a line of its own, indented.
void Writer::WriteDeclarations(const TXpNode& node) {
  for (const auto& child : node.ChildNodes()) {
    out_ += kCrLf;
    out_ += u"  ";
    Write(*child);
  }
}

void Writer::WriteQuoted(std::u16string_view text) {
  out_ += u'"';
  out_ += text;
  out_ += u'"';
}

// A system literal cannot escape its quote: one holding a double quote stands between single quotes.
void Writer::WriteSystemLiteral(std::u16string_view systemId) {
  if (systemId.find(u'"') == std::u16string_view::npos) {
    WriteQuoted(systemId);
    return;
  }
  out_ += u'\'';
  out_ += systemId;
  out_ += u'\'';
}

void Writer::WriteExternalId(std::u16string_view publicId, std::u16string_view systemId) {
  if (!publicId.empty()) {
    out_ += u" PUBLIC ";
    WriteQuoted(publicId);
    if (!systemId.empty()) {
      out_ += u' ';
      WriteSystemLiteral(systemId);
    }
  } else {
    out_ += u" SYSTEM ";
    WriteSystemLiteral(systemId);
  }
}

// The length of a general entity reference ("&name;") at the start of text, 0 when text does not start with one.
std::size_t GeneralReferenceLength(std::u16string_view text) {
  // Surrogate halves pass as name characters: a name may hold characters beyond the BMP.
  auto nameChar = [](char16_t c, bool first) {
    return (c >= 0xD800 && c <= 0xDFFF) || (first ? XpIsNameStartChar(c) : XpIsNameChar(c));
  };
  std::size_t i = 1;
  while (i < text.size() && nameChar(text[i], i == 1)) ++i;
  return i > 1 && i < text.size() && text[i] == u';' ? i + 1 : 0;
}

// An entity's replacement text, written so that reading it back gives the same text: general entity
// references and markup stay as they are (they are expanded where the entity is used), and what the parser
// would otherwise read as a reference or as the closing quote becomes a character reference.
void Writer::WriteEntityValue(const TXpDTDEntity& entity) {
  const std::u16string_view text = entity.NodeValue();
  if (!entity.Escape()) {
    out_ += text;
    return;
  }
  std::size_t run = 0;  // start of the characters not yet written
  for (std::size_t i = 0; i < text.size();) {
    const char16_t c = text[i];
    std::size_t length = 0;
    std::u16string_view replacement;
    if (c == u'&') {
      length = GeneralReferenceLength(text.substr(i));
      if (length == 0) replacement = u"&#38;";
    } else if (c == u'%') {
      replacement = u"&#37;";
    } else if (c == u'"') {
      replacement = u"&#34;";
    } else if (c == u'<' || c == u'>') {
      length = 1;
    }
    if (length == 0 && replacement.empty()) {
      ++i;
      continue;
    }
    XpWriteEscaped(entity, out_, text.substr(run, i - run), true, encoding_);
    if (replacement.empty()) {
      out_ += text.substr(i, length);
      i += length;
    } else {
      out_ += replacement;
      ++i;
    }
    run = i;
  }
  XpWriteEscaped(entity, out_, text.substr(run), true, encoding_);
}

// A content-model group: particles joined by ", " (sequence) or " | " (choice), each group and
// particle followed by its occurrence mark.
void Writer::WriteGroup(const TXpNode& group, int occurrence) {
  out_ += u'(';
  const TXpNodeList& particles = group.ChildNodes();
  for (int i = 0; i < particles.GetLength(); ++i) {
    const TXpNode& particle = *particles.Item(i);
    int relation = 1;
    if (particle.NodeType() == DTD_ELEMENT_GROUP_NODE) {
      const auto& inner = static_cast<const TXpDTDElementGroup&>(particle);
      WriteGroup(inner, inner.Occurrence);
      relation = inner.Relation;
    } else if (particle.NodeType() == DTD_ELEMENT_CONTENT_NODE) {
      const auto& content = static_cast<const TXpDTDElementContent&>(particle);
      out_ += content.NodeName();
      out_ += OccurrenceMark(content.Occurrence);
      relation = content.Relation;
    }
    if (i + 1 < particles.GetLength()) out_ += relation == kChoice ? u" | " : u", ";
  }
  out_ += u')';
  out_ += OccurrenceMark(occurrence);
}

void Writer::WriteDeclaration(const TXpNode& node) {
  switch (node.NodeType()) {
    case DTD_ELEMENT_NODE: {
      const auto& element = static_cast<const TXpDTDElement&>(node);
      out_ += u"<!ELEMENT " + element.NodeName() + u" ";
      const TXpNode* group = element.GetFirstChild();
      if (element.ContentType() == 2) {
        out_ += u"EMPTY";
      } else if (group == nullptr || group->NodeType() != DTD_ELEMENT_GROUP_NODE) {
        out_ += u"ANY";
      } else {
        WriteGroup(*group, static_cast<const TXpDTDElementGroup&>(*group).Occurrence);
      }
      out_ += u'>';
      break;
    }
    case DTD_ELEMENT_GROUP_NODE: WriteGroup(node, static_cast<const TXpDTDElementGroup&>(node).Occurrence); break;
    case DTD_ELEMENT_CONTENT_NODE: out_ += node.NodeName(); break;
    case DTD_ATTLIST_NODE:
      out_ += u"<!ATTLIST " + node.NodeName();
      for (const auto& child : node.ChildNodes()) {
        if (child->NodeType() == DTD_ATT_DEFINITION_NODE) {
          WriteAttDefinition(static_cast<const TXpDTDAttDefinition&>(*child));
        }
      }
      out_ += u'>';
      break;
    case DTD_ATT_DEFINITION_NODE: WriteAttDefinition(static_cast<const TXpDTDAttDefinition&>(node)); break;
    case DTD_ENTITY_NODE: {
      const auto& entity = static_cast<const TXpDTDEntity&>(node);
      out_ += u"<!ENTITY ";
      if (entity.PeFlag) out_ += u"% ";
      out_ += entity.NodeName();
      if (entity.SystemId.empty()) {
        out_ += u" \"";
        WriteEntityValue(entity);
        out_ += u'"';
      } else {
        WriteExternalId(entity.PublicId, entity.SystemId);
        if (!entity.NotationName.empty()) out_ += u" NDATA " + entity.NotationName;
      }
      out_ += u'>';
      break;
    }
    case DTD_NOTATION_NODE: {
      const auto& notation = static_cast<const TXpDTDNotation&>(node);
      out_ += u"<!NOTATION " + notation.NodeName();
      WriteExternalId(notation.PublicId, notation.SystemId);
      out_ += u'>';
      break;
    }
    case DTD_CONDITIONAL_NODE:
      out_ += static_cast<const TXpDTDConditional&>(node).Type() == 0 ? u"<![INCLUDE[" : u"<![IGNORE[";
      WriteDeclarations(node);
      out_ += u"]]>";
      break;
    default: break;
  }
}

void Writer::WriteAttDefinition(const TXpDTDAttDefinition& definition) {
  out_ += u' ';
  out_ += definition.NodeName();
  const int type = definition.AttrType;
  if (type == atEnumeration || type == atNOTATION) {
    out_ += type == atNOTATION ? u" NOTATION (" : u" (";
    if (definition.Enumeration) {
      bool first = true;
      for (const auto& value : *definition.Enumeration) {
        if (!first) out_ += u" | ";
        first = false;
        out_ += value;
      }
    }
    out_ += u')';
  } else if (type >= atCDATA && type <= atNMTOKENS) {
    out_ += kAttributeTypeNames[static_cast<std::size_t>(type - atCDATA)];
  }
  const int kind = definition.ValueType;
  if (kind > 1 && kind < static_cast<int>(kDefaultKeywords.size()))
    out_ += kDefaultKeywords[static_cast<std::size_t>(kind)];
  if (kind != 2 && kind != 3) {
    out_ += u' ';
    WriteQuoted(definition.NodeValue());
  }
}

}  // namespace

void XpWriteEscaped(const TXpNode& node, std::u16string& out, std::u16string_view text, bool attributeMode,
                    TXpCharEncoding encoding) {
  const bool escape = node.Escape();
  const TXpDocument* document = OwnerOf(node);
  const TXpLineBreakMode mode = document != nullptr ? document->LineBreakMode : lbmDefault;
  const bool replace = document != nullptr && document->LineBreakCharReplace;
  const bool unicode = CarriesUnicode(encoding);
  for (std::size_t i = 0; i < text.size();) {
    // A run of characters written as they are is copied at once.
    const std::size_t plain =
        escape ? PlainRunEnd<RunKind::Escaped>(text, i, unicode) : PlainRunEnd<RunKind::Unescaped>(text, i, unicode);
    out.append(text.data() + i, plain - i);
    i = plain;
    if (i == text.size()) break;
    std::size_t step = 1;
    const char32_t c = CharAt(text, i, step);
    i += step;
    if (escape) {
      switch (c) {
        case u'&': out += u"&amp;"; continue;
        case u'<': out += u"&lt;"; continue;
        case u'>':
          // Written as it is, except where it would close "]]>", which text may not hold.
          out += i >= 3 && text[i - 2] == u']' && text[i - 3] == u']' ? u"&gt;" : u">";
          continue;
        case u'"': out += attributeMode ? u"&#34;" : u"\""; continue;
        case u'\n':
          if (attributeMode) {
            out += u"&#xA;";
          } else if (mode == lbmCR) {
            out += replace ? u"&#13;" : u"\r";
          } else if (mode == lbmLF) {
            out += replace ? u"&#10;" : u"\n";
          } else {
            out += kCrLf;
          }
          continue;
        default: break;
      }
    } else if (c == u'\n') {
      out += u"&#10;";
      continue;
    }
    if (Carries(encoding, c)) {
      AppendChar(out, c);  // a lone surrogate, read as U+FFFD
    } else if (c == u'\t' && !attributeMode) {
      out += u'\t';
    } else {
      // A TAB in an attribute value would be read back as a blank, so it is a reference too.
      AppendCharRef(out, IsXmlChar(c) ? c : kReplacementChar);
    }
  }
}

std::u16string XpGetXmlText(const TXpNode& node) {
  std::u16string out;
  Writer(out, ceUnknown).Write(node);
  return out;
}

void XpStreamXmlText(const TXpNode& node, TXpCharEncoding encoding, const TXpMarkupSink& sink) {
  std::u16string piece;
  Writer(piece, encoding, &sink).Write(node);
  if (!piece.empty()) sink(piece);
}

std::u16string XpGetXmlText(const TXpNodeList& list) {
  std::u16string out;
  Writer(out, ceUnknown).WriteJoined(list, u"");
  return out;
}

}  // namespace wendrel::xml
