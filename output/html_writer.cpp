/*
 * Writes a DOM tree as an HTML page into a buffer, which is passed in chunks to a sink function.
 * WriteNode dispatches on node type. WriteElement recurses through the children and passes a Scope
 * down by copy. The writer keeps the buffer, the depth counters and the trait caches for element
 * and attribute names across the whole walk. The HTML rules (line breaks around blocks, boolean
 * and URI attributes, empty-element forms, the META charset line) apply only to unprefixed
 * elements outside a default namespace; others are written XML style, and formatting objects are
 * left out.
 */
#include "output/html_writer_detail.h"

#include <algorithm>
#include <array>

#include "platform/text_kit.h"
#include "xml/element.h"
#include "xml/exceptions.h"
#include "xml/messages.h"
#include "xml/named_node_map.h"
#include "xml/node.h"
#include "xml/parser.h"
#include "xml/string_utils.h"
#include "xml/xml_writer.h"
#include "xslt/fo_object.h"

namespace wendrel::output {

using xml::TXpNode;

namespace {

// Buffer size that triggers a flush after a node is written; a single node can push the buffer
// well past it.
constexpr std::size_t kFlushSize = 32 * 1024;
// Line break that BreakLine puts when indenting.
constexpr std::u16string_view kCrLf = u"\r\n";

// Elements that start a block: a line break beside them changes nothing that a browser shows.
constexpr std::array<std::u16string_view, 48> kBlockElements = {
    u"ADDRESS",  u"BLOCKQUOTE", u"BODY",   u"CAPTION", u"CENTER",   u"COL",   u"COLGROUP", u"DD",
    u"DIR",      u"DIV",        u"DL",     u"DT",      u"FIELDSET", u"FORM",  u"FRAME",    u"FRAMESET",
    u"H1",       u"H2",         u"H3",     u"H4",      u"H5",       u"H6",    u"HEAD",     u"HR",
    u"HTML",     u"ISINDEX",    u"LEGEND", u"LI",      u"LINK",     u"MENU",  u"META",     u"NOFRAMES",
    u"NOSCRIPT", u"OL",         u"P",      u"PRE",     u"STYLE",    u"TABLE", u"TBODY",    u"TD",
    u"TFOOT",    u"TH",         u"THEAD",  u"TITLE",   u"TR",       u"UL",    u"BASE",     u"OPTGROUP",
};
// Elements whose content is shown as written: no line break is added inside them.
constexpr std::array<std::u16string_view, 7> kPreserving = {u"PRE",     u"TEXTAREA", u"SCRIPT",   u"STYLE",
                                                            u"LISTING", u"XMP",      u"PLAINTEXT"};
// Attributes that may be written as the bare name when the value repeats the name.
constexpr std::array<std::u16string_view, 13> kBooleanAttributes = {
    u"CHECKED", u"COMPACT",  u"DECLARE", u"DEFER",  u"DISABLED", u"ISMAP",    u"MULTIPLE",
    u"NOHREF",  u"NORESIZE", u"NOSHADE", u"NOWRAP", u"READONLY", u"SELECTED",
};
// Attributes whose values are URIs; their non-ASCII characters are percent-escaped.
constexpr std::array<std::u16string_view, 12> kUriAttributes = {
    u"ACTION", u"ARCHIVE", u"BACKGROUND", u"CITE",    u"CLASSID", u"CODEBASE",
    u"DATA",   u"HREF",    u"LONGDESC",   u"PROFILE", u"SRC",     u"USEMAP",
};

template <std::size_t N>
bool In(const std::array<std::u16string_view, N>& names, std::u16string_view upper) {
  return std::find(names.begin(), names.end(), upper) != names.end();
}

// The character at text[i] with its surrogate partner; step tells how many units it takes.
char32_t CharAt(std::u16string_view text, std::size_t i, std::size_t& step) {
  const char16_t unit = text[i];
  step = 1;
  // Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, with step 2.
  if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
    step = 2;
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  }
  // A surrogate with no partner, including a high surrogate at the end of the text, reads as
  // U+FFFD with step 1.
  return unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit;
}

bool Carries(xml::TXpCharEncoding encoding, char32_t c) {
  // The three Unicode encodings carry every character; any other encoding is taken to carry only
  // characters up to U+00FF.
  return encoding == xml::ceUTF8 || encoding == xml::ceUTF16LE || encoding == xml::ceUTF16BE || c <= 0xFF;
}

// Non-ASCII characters of a URI as %HH of their UTF-8 bytes.
std::u16string EscapeUri(std::u16string_view value) {
  // Example: "é" (U+00E9) becomes the bytes C3 A9, written as "%C3%A9". ASCII, including space and
  // "%", passes unchanged, and an unpaired surrogate becomes "%EF%BF%BD".
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string out;
  for (std::size_t i = 0; i < value.size();) {
    std::size_t step = 1;
    const char32_t c = CharAt(value, i, step);
    i += step;
    if (c < 0x80) {
      out.push_back(static_cast<char16_t>(c));
      continue;
    }
    // The branches fill all but the last byte; the last continuation byte, holding the low six
    // bits, is added after them, so count ends at 2, 3 or 4.
    unsigned char bytes[4];
    int count;
    if (c < 0x800) {
      bytes[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
      count = 1;
    } else if (c < 0x10000) {
      bytes[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
      bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      count = 2;
    } else {
      bytes[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
      bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
      bytes[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      count = 3;
    }
    bytes[count++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    for (int b = 0; b < count; ++b) {
      out.push_back(u'%');
      out.push_back(kHex[bytes[b] >> 4]);
      out.push_back(kHex[bytes[b] & 0xF]);
    }
  }
  return out;
}

// Bit flags; element traits and attribute traits share one set.
enum NameTrait : std::uint8_t {
  kBlock = 1,
  kPreservesLines = 2,
  kRawContent = 4,
  kHead = 8,
  kBoolean = 16,
  kUri = 32,
};

std::uint8_t ClassifyElement(std::u16string_view name) {
  // Names are compared in upper case, so "pre" and "Pre" both match.
  const std::u16string upper = xml::XpUpperCase(name);
  std::uint8_t traits = 0;
  if (In(kBlockElements, upper)) traits |= kBlock;
  if (In(kPreserving, upper)) traits |= kPreservesLines;
  // Only script and style take raw text; the other line-preserving elements still escape their
  // content.
  if (upper == u"SCRIPT" || upper == u"STYLE") traits |= kRawContent;
  if (upper == u"HEAD") traits |= kHead;
  return traits;
}

std::uint8_t ClassifyAttribute(std::u16string_view name) {
  const std::u16string upper = xml::XpUpperCase(name);
  return static_cast<std::uint8_t>((In(kBooleanAttributes, upper) ? kBoolean : 0) |
                                   (In(kUriAttributes, upper) ? kUri : 0));
}

// An element in no namespace, which the HTML rules apply to; defaultNamespace tells whether a default
// namespace is declared around it.
bool IsHtml(const xml::TXpElement& element, bool defaultNamespace) {
  // A prefixed name, or a default namespace declared around the element, makes it XML rather than
  // HTML, and none of the HTML rules apply to it.
  return !defaultNamespace && element.NodeName().find(u':') == std::u16string::npos;
}

}  // namespace

// Per-element state, copied down the recursion, so a change made for one element reaches its
// descendants but never its siblings.
struct THtmlWriter::Scope {
  bool DefaultNamespace = false;
  bool RawContent = false;  // inside script or style
};

THtmlWriter::THtmlWriter(const THtmlWriteOptions& options, Sink sink) : options_(options), sink_(std::move(sink)) {
  // Headroom beyond the flush size for the node that crosses it.
  buffer_.reserve(kFlushSize + 1024);
}

THtmlWriter::~THtmlWriter() = default;

void THtmlWriter::Put(std::u16string_view text) { buffer_ += text; }

// Names are shared between the nodes that carry them, so each is classified once per writer.
std::uint8_t THtmlWriter::ElementTraits(const std::u16string& name) {
  // The cache key is the address of the name string, not its text, so equal names held in
  // different strings are classified separately.
  const auto [found, added] = elementTraits_.try_emplace(&name, 0);
  if (added) found->second = ClassifyElement(name);
  return found->second;
}

std::uint8_t THtmlWriter::AttributeTraits(const std::u16string& name) {
  const auto [found, added] = attributeTraits_.try_emplace(&name, 0);
  if (added) found->second = ClassifyAttribute(name);
  return found->second;
}

// Records what the sink has received, so that BreakLine can still tell whether output sits at a
// line start when the buffer is empty.
void THtmlWriter::Flush() {
  if (buffer_.empty()) return;
  sink_(buffer_);
  wroteAny_ = true;
  atLineStart_ = buffer_.back() == u'\n';
  buffer_.clear();
}

void THtmlWriter::WriteRaw(std::u16string_view text) { Put(text); }

void THtmlWriter::BreakLine() {
  if (!options_.Indent || preserveDepth_ != 0) return;
  // With nothing buffered, the start of output counts as a line start, as does a flush that ended
  // in a newline; otherwise the last buffered unit decides.
  const bool atLineStart = buffer_.empty() ? !wroteAny_ || atLineStart_ : buffer_.back() == u'\n';
  if (!atLineStart) Put(kCrLf);
}

// Each call starts with a fresh Scope: no default namespace and no raw content.
void THtmlWriter::Write(const TXpNode& node) {
  Scope scope;
  WriteNode(node, scope);
}

// Writes only the children, each starting from the same fresh Scope; the node itself is not
// written.
void THtmlWriter::WriteChildren(const TXpNode& node) {
  Scope scope;
  for (const auto& child : node.ChildNodes()) WriteNode(*child, scope);
}

void THtmlWriter::WriteNode(const TXpNode& node, Scope& scope) {
  switch (node.NodeType()) {
    case xml::ELEMENT_NODE: WriteElement(static_cast<const xml::TXpElement&>(node), scope); break;
    case xml::TEXT_NODE:
    case xml::CDATA_SECTION_NODE:
      // Inside script or style the text goes out unescaped; anywhere else it is escaped, with the
      // node passed for context.
      if (scope.RawContent)
        WriteRawText(node, node.NodeValue());
      else
        xml::XpWriteEscaped(node, buffer_, node.NodeValue(), false);
      break;
    case xml::ENTITY_REFERENCE_NODE:
      Put(u"&");
      Put(node.NodeName());
      Put(u";");
      break;
    case xml::COMMENT_NODE:
      Put(u"<!--");
      Put(node.NodeValue());
      Put(u"-->");
      break;
    case xml::PROCESSING_INSTRUCTION_NODE:
      Put(u"<?");
      Put(node.NodeName());
      Put(u" ");
      Put(node.NodeValue());
      // Under HTML rules a processing instruction closes with ">"; under a default namespace it
      // keeps the XML "?>".
      Put(scope.DefaultNamespace ? u"?>" : u">");
      break;
    case xml::DOCUMENT_NODE:
    case xml::DOCUMENT_FRAGMENT_NODE:
      // Document and fragment nodes add nothing of their own; their children share the caller's
      // scope.
      for (const auto& child : node.ChildNodes()) WriteNode(*child, scope);
      break;
    default:  // document types and declarations have no place in an HTML page
      break;
  }
  // Checked after every node, nested ones included, so the buffer is handed to the sink only at
  // node boundaries.
  if (buffer_.size() >= kFlushSize) Flush();
}

// Raw text cannot use character references, so every character is checked against the encoding
// before any of the text is buffered. On failure nothing of the text is written, and the exception
// names the code point in decimal, the encoding and the parent element.
void THtmlWriter::WriteRawText(const TXpNode& node, std::u16string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t step = 1;
    const char32_t c = CharAt(text, i, step);
    if (!Carries(options_.Encoding, c))
      throw xml::EXpException(
          xml::XpFormat(u"The character %d cannot be written in %s inside the %s element of an HTML page.",
                        {static_cast<std::int64_t>(c), xml::XpCharEncodingToName(options_.Encoding),
                         node.ParentNode() ? node.ParentNode()->NodeName() : std::u16string()}));
    i += step;
  }
  Put(text);
}

void THtmlWriter::WriteAttributes(const xml::TXpElement& element, bool html) {
  const xml::TXpNamedNodeMap* attributes = element.Attributes();
  if (!attributes) return;
  for (const auto& attribute : *attributes) {
    const std::u16string& name = attribute->NodeName();
    const std::u16string& value = attribute->NodeValue();
    Put(u" ");
    Put(name);
    // Attributes of non-HTML elements get no traits, so they take the plain XML path.
    const std::uint8_t traits = html ? AttributeTraits(name) : 0;
    // Example: selected="SELECTED" is written as just " selected"; the name is already out, so
    // skipping the rest leaves the bare name.
    if ((traits & kBoolean) && platform::EqualsIgnoringCase(value, name)) continue;
    Put(u"=\"");
    if (!html) {
      xml::XpWriteEscaped(*attribute, buffer_, value, true);
    } else {
      // URI values are percent-escaped first and then escaped as markup.
      const std::u16string text = (traits & kUri) ? EscapeUri(value) : value;
      // "<" and the "&" of "&{" stand as they are; everything else is escaped as in XML.
      std::size_t run = 0;
      for (std::size_t i = 0; i < text.size(); ++i) {
        // Example: in "a<b&{x}&c" the "<" and the first "&" stay raw while the last "&" is
        // escaped; each run between kept characters is escaped separately.
        const bool keep = text[i] == u'<' || (text[i] == u'&' && i + 1 < text.size() && text[i + 1] == u'{');
        if (!keep) continue;
        xml::XpWriteEscaped(*attribute, buffer_, std::u16string_view(text).substr(run, i - run), true);
        buffer_.push_back(text[i]);
        run = i + 1;
      }
      xml::XpWriteEscaped(*attribute, buffer_, std::u16string_view(text).substr(run), true);
    }
    Put(u"\"");
  }
}

void THtmlWriter::WriteElement(const xml::TXpElement& element, Scope& scope) {
  // Formatting objects are left out of the page together with their whole subtree.
  if (xslt::XpAsFormattingObject(const_cast<xml::TXpElement*>(&element))) return;  // the layout tree
  // Elements are written by recursion; a page nested deeper than a parsed document may be is refused
  // before it can run the stack over.
  if (elementDepth_ >= xml::TXpParser::kMaxElementDepth)
    throw xml::EXpException(xml::XpFormat(u"The HTML page nests its elements too deeply (more than %d levels).",
                                          {std::int64_t{xml::TXpParser::kMaxElementDepth}}));
  ++elementDepth_;
  // Decrements the depth on every way out, including the early return for empty elements and any
  // exception from below.
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{elementDepth_};
  // A copy, so what this element declares applies to its descendants only.
  Scope inner = scope;
  // xmlns="" clears an inherited default namespace and a non-empty xmlns sets one; a non-empty
  // DefaultNamespaceURI on the element then sets it regardless.
  if (const xml::TXpNamedNodeMap* attributes = element.Attributes())
    if (const TXpNode* declaration = attributes->GetNamedItem(u"xmlns"))
      inner.DefaultNamespace = !declaration->NodeValue().empty();
  if (!element.DefaultNamespaceURI().empty()) inner.DefaultNamespace = true;
  const bool html = IsHtml(element, inner.DefaultNamespace);
  const std::u16string& name = element.NodeName();
  const std::uint8_t traits = html ? ElementTraits(name) : 0;
  const bool block = traits & kBlock;
  const bool head = traits & kHead;
  // A block element starts on its own line when indenting.
  if (block) BreakLine();
  Put(u"<");
  Put(name);
  WriteAttributes(element, html);
  // HEAD always gets an end tag, even with no children, because the META line goes inside it.
  if (!element.HasChildNodes() && !head) {
    // For an empty element, an HTML element marked as having no end tag is written like "<BR>" and
    // one marked with a full end tag like "<P></P>". Anything else, including every non-HTML
    // element, is written as "<x/>".
    if (html && element.NoEndTag()) {
      Put(u">");
    } else if (html && element.FullEndTag()) {
      Put(u"></");
      Put(name);
      Put(u">");
    } else {
      Put(u"/>");
    }
    return;
  }
  Put(u">");
  // The META line is the first thing inside HEAD and names the output encoding; any META child in
  // the tree follows it.
  if (head) {
    BreakLine();
    Put(u"<META http-equiv=\"Content-Type\" content=\"text/html; charset=");
    Put(xml::XpCharEncodingToName(options_.Encoding));
    Put(u"\">");
  }
  // An HTML element decides raw content by its own name; a non-HTML element keeps its parent's
  // setting, so XML nested in a script stays raw.
  inner.RawContent = html ? (traits & kRawContent) != 0 : scope.RawContent;
  const bool preserve = traits & kPreservesLines;
  // A counter rather than a flag, so nested preserving elements restore the state correctly;
  // BreakLine adds nothing while it is above zero.
  if (preserve) ++preserveDepth_;
  // Starts true for HEAD, so a childless HEAD breaks the line after its META line before
  // "</HEAD>".
  bool lastWasBlock = head;
  for (const auto& child : element.ChildNodes()) {
    WriteNode(*child, inner);
    lastWasBlock = false;
    // Only an HTML block element as the last child counts; trailing text or an inline element
    // leaves the end tag on the same line.
    if (child->NodeType() == xml::ELEMENT_NODE) {
      const auto& childElement = static_cast<const xml::TXpElement&>(*child);
      lastWasBlock = IsHtml(childElement, inner.DefaultNamespace) && (ElementTraits(childElement.NodeName()) & kBlock);
    }
  }
  if (preserve) --preserveDepth_;
  // Example: a TABLE whose last child is a TR puts "</TABLE>" on a new line, while a P that ends
  // in text does not.
  if (block && lastWasBlock) BreakLine();
  Put(u"</");
  Put(name);
  Put(u">");
}

}  // namespace wendrel::output
