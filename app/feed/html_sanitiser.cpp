#include "app/feed/html_sanitiser.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <vector>

#include "app/feed/entity_dtd.h"
#include "app/feed/text_filters.h"
#include "app/feed/web_address.h"
#include "platform/text_kit.h"
#include "xml/utf8_text.h"

namespace wendrel::app {
namespace {

// The parser's memory grows with the square of the nesting depth and with the formatting elements it
// reopens in every paragraph, so markup nested deeper than this, or with more open elements times
// start tags than the budget, is read as text only.
constexpr std::size_t kMaxNesting = 500;
constexpr std::size_t kMaxNestingTimesTags = 2'000'000;
// Each pass drops what the allow-list refuses; dropping a wrapper can let the parser nest the rest
// differently, so passes repeat until the markup is stable, at most this many times.
constexpr int kMaxPasses = 6;

// Text, list, table, image and link markup.
constexpr std::string_view kAllowedElements[] = {
    "a",      "abbr",       "acronym", "address", "article", "aside",   "b",     "bdi",   "bdo",
    "big",    "blockquote", "br",      "caption", "center",  "cite",    "code",  "col",   "colgroup",
    "dd",     "del",        "details", "dfn",     "div",     "dl",      "dt",    "em",    "figcaption",
    "figure", "font",       "footer",  "h1",      "h2",      "h3",      "h4",    "h5",    "h6",
    "header", "hr",         "i",       "img",     "ins",     "kbd",     "li",    "mark",  "ol",
    "p",      "pre",        "q",       "s",       "samp",    "section", "small", "span",  "strike",
    "strong", "sub",        "summary", "sup",     "table",   "tbody",   "td",    "tfoot", "th",
    "thead",  "time",       "tr",      "tt",      "u",       "ul",      "var",   "wbr"};

// Elements whose whole content goes with them: code, styles, frames, embedded objects, controls, and
// foreign content, whose parsing rules differ from HTML's.
constexpr std::string_view kDroppedWithContent[] = {
    "applet", "embed",  "frame",  "frameset", "head", "iframe",   "math",     "noembed", "noframes", "noscript",
    "object", "script", "select", "style",    "svg",  "template", "textarea", "title",   "button",   "marquee"};

struct AllowedAttribute {
  std::string_view element;  // "*": every allowed element
  std::string_view attribute;
};
constexpr AllowedAttribute kAllowedAttributes[] = {
    {"*", "title"},           {"*", "lang"},        {"*", "dir"},
    {"*", "style"},           {"a", "href"},        {"img", "src"},
    {"img", "alt"},           {"img", "width"},     {"img", "height"},
    {"img", "border"},        {"img", "align"},     {"img", "hspace"},
    {"img", "vspace"},        {"table", "border"},  {"table", "cellpadding"},
    {"table", "cellspacing"}, {"table", "width"},   {"table", "align"},
    {"table", "summary"},     {"td", "colspan"},    {"td", "rowspan"},
    {"td", "width"},          {"td", "height"},     {"td", "align"},
    {"td", "valign"},         {"td", "nowrap"},     {"th", "colspan"},
    {"th", "rowspan"},        {"th", "width"},      {"th", "height"},
    {"th", "align"},          {"th", "valign"},     {"th", "scope"},
    {"tr", "align"},          {"tr", "valign"},     {"thead", "align"},
    {"tbody", "align"},       {"tfoot", "align"},   {"col", "span"},
    {"col", "width"},         {"colgroup", "span"}, {"colgroup", "width"},
    {"p", "align"},           {"div", "align"},     {"h1", "align"},
    {"h2", "align"},          {"h3", "align"},      {"h4", "align"},
    {"ol", "start"},          {"ol", "type"},       {"ul", "type"},
    {"li", "value"},          {"font", "color"},    {"font", "size"},
    {"font", "face"},         {"hr", "width"},      {"hr", "align"},
    {"time", "datetime"},
};

// Words of a style value that load something (url(), image-set(), @import), run something
// (expression(), behavior, -moz-binding, script addresses) or hide such words (escapes, comments).
constexpr std::string_view kUnsafeStyleWords[] = {"url(",    "image",  "@import", "expression", "behavior",
                                                  "binding", "script", "\\",      "/*",         "src"};

// Elements that stand apart from the text around them (blocks, rows and cells, line breaks): a line of text
// keeps a blank where one starts or ends.
constexpr std::string_view kTextBreaks[] = {"address", "article", "aside", "blockquote", "br", "caption",    "center",
                                            "dd",      "details", "div",   "dl",         "dt", "figcaption", "figure",
                                            "footer",  "h1",      "h2",    "h3",         "h4", "h5",         "h6",
                                            "header",  "hr",      "li",    "ol",         "p",  "pre",        "section",
                                            "summary", "table",   "td",    "th",         "tr", "ul"};

// Allowed elements that have no content and no end tag.
constexpr std::string_view kVoidElements[] = {"br", "col", "hr", "img", "wbr"};

template <std::size_t N>
bool Contains(const std::string_view (&list)[N], std::string_view name) {
  return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

bool IsAllowedElement(std::string_view name) { return Contains(kAllowedElements, name); }

bool IsAllowedAttribute(std::string_view element, std::string_view attribute) {
  return std::any_of(std::begin(kAllowedAttributes), std::end(kAllowedAttributes),
                     [&](const AllowedAttribute& allowed) {
                       return allowed.attribute == attribute && (allowed.element == "*" || allowed.element == element);
                     });
}

// Properties that take an element out of its place in the text or lift it over the page, so that a
// feed could lay its own content and links over the reader's: offsets, stacking, transforms. Their
// longhands ("inset-block", "offset-path") count as they do.
constexpr std::string_view kUnsafeStyleProperties[] = {"z-index",   "top",       "right", "bottom", "left", "inset",
                                                       "transform", "translate", "scale", "rotate", "zoom", "offset"};
// The places an element may keep: its own in the flow of the text.
constexpr std::string_view kSafePositions[] = {"static", "relative"};

constexpr std::string_view kCssBlanks = " \t\n\r\f";

bool IsUnsafeProperty(std::string_view name) {
  // A vendor form (-webkit-transform) acts as the property it prefixes.
  if (name.starts_with('-') && name.find('-', 1) != std::string_view::npos) name.remove_prefix(name.find('-', 1) + 1);
  return std::any_of(std::begin(kUnsafeStyleProperties), std::end(kUnsafeStyleProperties),
                     [name](std::string_view unsafe) {
                       return name.starts_with(unsafe) && (name.size() == unsafe.size() || name[unsafe.size()] == '-');
                     });
}

// One declaration "name: value" of a lower-cased style.
bool IsSafeDeclaration(std::string_view declaration) {
  const std::size_t colon = declaration.find(':');
  if (colon == std::string_view::npos) return true;
  const std::string_view name = platform::Trim(declaration.substr(0, colon), kCssBlanks);
  if (IsUnsafeProperty(name)) return false;
  if (name != "position") return true;
  std::string_view value = declaration.substr(colon + 1);
  value = platform::Trim(value.substr(0, value.find('!')), kCssBlanks);  // without "!important"
  return Contains(kSafePositions, value);
}

bool IsSafeStyle(std::string_view style) {
  const std::string lowered = platform::LowerCase(style);
  if (std::any_of(std::begin(kUnsafeStyleWords), std::end(kUnsafeStyleWords),
                  [&lowered](std::string_view word) { return ContainsText(lowered, word); }))
    return false;
  // Split at every ";", inside quotes too: that only ever finds more declarations than a browser does.
  std::string_view rest(lowered);
  while (true) {
    const std::size_t end = rest.find(';');
    if (!IsSafeDeclaration(rest.substr(0, end))) return false;
    if (end == std::string_view::npos) return true;
    rest.remove_prefix(end + 1);
  }
}

bool IsMailAddress(std::string_view url) { return platform::LowerCase(url.substr(0, 7)) == "mailto:"; }

// The address an href or src may keep: http, https or mailto; none for any other.
std::optional<std::string> SafeAddress(std::string_view value, std::string_view base) {
  std::string resolved = ResolveUrl(base, value);
  if (IsWebAddress(resolved) || (HasUrlScheme(resolved) && IsMailAddress(resolved))) return resolved;
  return std::nullopt;
}

// Characters XML cannot carry (controls other than tab, LF and CR; U+FFFE and U+FFFF) are left out,
// so that the article file that stores the text always parses; so are the characters a reference may
// produce but the HTML parser reads back raw as U+FFFD (DEL, the C1 controls U+0080 to U+009F, U+FDD0 to
// U+FDEF and the last two code points of every plane), so that sanitised markup sanitises to itself.
// text is well-formed UTF-8.
bool IsXmlIllegalAt(std::string_view text, std::size_t pos, std::size_t& length) {
  char32_t ch = 0;
  length = xml::XpDecodeUtf8At(text, pos, ch);
  if (ch < 0x20) return ch != '\t' && ch != '\n' && ch != '\r';
  return (ch >= 0x7F && ch <= 0x9F) || (ch >= 0xFDD0 && ch <= 0xFDEF) || (ch & 0xFFFE) == 0xFFFE;
}

// The windows-1252 character of a C1 control's byte (U+0092 is an apostrophe), or 0 for the five bytes
// windows-1252 leaves undefined. HTML reads a reference to a C1 control ("don&#146;t") as that character,
// and a C1 control in a feed's text is nearly always a windows-1252 byte carried over unconverted.
char16_t Windows1252OfC1Control(char32_t control) {
  static constexpr std::array<char16_t, 32> kCharacters = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  return kCharacters[control - 0x80];
}

bool IsAsciiLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// A tag name starts after "<" (or "</"); "<" followed by anything else is text.
bool StartsMarkup(std::string_view text, std::size_t less) {
  if (less + 1 >= text.size()) return false;
  const char next = text[less + 1];
  return (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '/' || next == '!' || next == '?';
}

bool HasMarkup(std::string_view text) {
  for (std::size_t less = text.find('<'); less != std::string_view::npos; less = text.find('<', less + 1))
    if (StartsMarkup(text, less)) return true;
  return false;
}

// An "&" a browser could read as the start of a reference: one followed by a letter, digit or "#".
bool StartsReference(std::string_view text, std::size_t amp) {
  if (amp + 1 >= text.size()) return false;
  return IsAsciiLetterOrDigit(text[amp + 1]) || text[amp + 1] == '#';
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// The names HTML reads as references without their ";" ("&copy 2024", "&lt"): the Latin-1 entities and the
// markup characters' names the feed DTD declares, and the capitals of a few.
constexpr std::string_view kCapitalLegacyNames[] = {"AMP", "COPY", "GT", "LT", "QUOT", "REG"};
constexpr std::size_t kShortestLegacyName = 2;
constexpr std::size_t kLongestLegacyName = 6;

// An "&" that begins what a title's page would read as a reference: a name or number written with its ";"
// ("&lt;", "&#8211;"), a number without it ("&#169") or a name HTML reads without it ("&copy"). A bare "&"
// ("AT&T") reads as itself.
bool StartsTitleReference(std::string_view text, std::size_t amp) {
  std::size_t end = amp + 1;
  while (end < text.size() && (IsAsciiLetterOrDigit(text[end]) || text[end] == '#')) ++end;
  if (end > amp + 1 && end < text.size() && text[end] == ';') return true;
  const std::string_view word = text.substr(amp + 1, end - amp - 1);
  if (word.size() >= 2 && word[0] == '#')
    return (word[1] >= '0' && word[1] <= '9') || ((word[1] | 0x20) == 'x' && word.size() > 2 && IsHexDigit(word[2]));
  for (std::size_t length = kShortestLegacyName; length <= std::min(word.size(), kLongestLegacyName); ++length) {
    const std::string_view name = word.substr(0, length);
    if (IsDeclaredEntity(name) || Contains(kCapitalLegacyNames, name)) return true;
  }
  return false;
}

// The longest name of an element HTML knows ("annotation-xml").
constexpr std::size_t kLongestElementName = 14;

// Whether the "<" at text[less] begins markup of a title's HTML: a start or end tag of an element HTML knows that a
// ">" closes ("<b>", "<img src=x>", "</b>") or a comment ("<!--"). lastGreater is the position of the text's last
// ">". Any other "<" is text, as in "x<y", "vector<bool>" and "1<p<2".
bool BeginsTitleMarkup(std::string_view text, std::size_t less, std::size_t lastGreater) {
  if (text.compare(less, 4, "<!--") == 0) return true;
  std::size_t name = less + 1;
  if (name < text.size() && text[name] == '/') ++name;
  if (name >= text.size() || !IsAsciiLetter(text[name])) return false;
  // A tag's name runs up to a blank, "/" or ">": "<p<2" names "p<2".
  const std::size_t length = text.substr(name, kLongestElementName + 1).find_first_of(" \t\n\r\f/>");
  if (length == std::string_view::npos || lastGreater == std::string_view::npos || lastGreater < name + length)
    return false;
  return gumbo_tagn_enum(text.data() + name, static_cast<unsigned>(length)) != GUMBO_TAG_UNKNOWN;
}

// Text of ASCII characters XML can carry, without markup or references: nothing in it is malformed,
// left out or escaped.
bool IsPlainAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 0x20 && c < 0x7F && c != '<' && c != '&') || c == '\t' || c == '\n' || c == '\r';
  });
}

// Whether the text holds no sequence the UTF-8 conversions would replace.
bool IsWellFormedUtf8(std::string_view text) {
  char32_t ch = 0;
  for (std::size_t pos = 0, length = 0; pos < text.size(); pos += length) {
    length = xml::XpDecodeUtf8At(text, pos, ch);
    if (length == 0) return false;
  }
  return true;
}

// The text without the characters XML cannot carry, a C1 control given as its windows-1252 character where
// it has one. Malformed UTF-8 (from the feed, or made by the HTML parser from a reference out of range) is
// replaced first, as the parser replaces it when the markup is read back.
std::string XmlLegal(std::string_view text) {
  if (!IsWellFormedUtf8(text)) return XmlLegal(xml::XpToUtf8(xml::XpFromUtf8(text)));
  std::string legal;
  legal.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = 1;
    if (!IsXmlIllegalAt(text, pos, length)) {
      legal.append(text.substr(pos, length));
    } else {
      char32_t ch = 0;
      xml::XpDecodeUtf8At(text, pos, ch);
      if (ch >= 0x80 && ch <= 0x9F)
        if (const char16_t meant = Windows1252OfC1Control(ch)) legal += xml::XpToUtf8(std::u16string(1, meant));
    }
    pos += length;
  }
  return legal;
}

// Text or an attribute value written so that it reads back as itself: "<", "&" and (in attributes)
// '"' are escaped only where a browser would otherwise take them for markup, so plain text stays as
// its author wrote it. What follows the text is a tag, a quote or the end, none of which continues a
// tag name or a reference. A carriage return (only a reference can still hold one) is written as the
// line feed the parser would read a raw one back as.
void AppendEscaped(std::string& out, std::string_view raw, bool attribute) {
  // Characters are left out first, so that what follows an "&" or "<" is what is written after it.
  const std::string text = XmlLegal(raw);
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '&' && StartsReference(text, pos))
      out += "&amp;";
    else if (c == '<' && (attribute || StartsMarkup(text, pos)))
      out += "&lt;";
    else if (c == '"' && attribute)
      out += "&quot;";
    else if (c == '\r')
      out += '\n';
    else
      out += c;
  }
}

// Start tags that never stay open around what follows: void elements and those the parser closes when
// the next one of their kind starts.
constexpr std::string_view kNotNesting[] = {"area", "base", "br",     "col",    "embed", "hr",  "img",    "input",
                                            "link", "meta", "param",  "source", "track", "wbr", "p",      "li",
                                            "dt",   "dd",   "option", "tr",     "td",    "th",  "keygen", "basefont"};

// Whether the parser can take the markup within its memory budget, judged from its start and end tags.
bool WithinNestingBudget(std::string_view html) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  std::size_t startTags = 0;
  for (std::size_t less = html.find('<'); less != std::string_view::npos; less = html.find('<', less + 1)) {
    if (!StartsMarkup(html, less)) continue;
    if (html[less + 1] == '/') {
      if (depth > 0) --depth;
      continue;
    }
    std::size_t nameEnd = less + 1;
    while (nameEnd < html.size() && IsAsciiLetterOrDigit(html[nameEnd])) ++nameEnd;
    if (nameEnd == less + 1) continue;
    ++startTags;
    const std::size_t greater = html.find('>', nameEnd);
    const bool selfClosing = greater != std::string_view::npos && greater > 0 && html[greater - 1] == '/';
    if (selfClosing || Contains(kNotNesting, platform::LowerCase(html.substr(less + 1, nameEnd - less - 1)))) continue;
    deepest = std::max(deepest, ++depth);
  }
  return deepest <= kMaxNesting && deepest * startTags <= kMaxNestingTimesTags;
}

// The markup's text with every tag left out: what deeply nested markup is reduced to.
std::string WithoutTags(std::string_view html) {
  std::string text;
  for (std::size_t pos = 0; pos < html.size();) {
    const std::size_t less = html.find('<', pos);
    text.append(html.substr(pos, less - pos));
    if (less == std::string_view::npos) break;
    const std::size_t greater = html.find('>', less);
    pos = greater == std::string_view::npos ? html.size() : greater + 1;
  }
  return text;
}

// One parse of a fragment as a browser parses the content of a div; freed with it.
class ParsedFragment {
 public:
  explicit ParsedFragment(std::string_view html) : source_(html) {
    if (!WithinNestingBudget(html)) {
      flattened_ = WithoutTags(html);
      source_ = flattened_;
    }
    options_.fragment_context = GUMBO_TAG_DIV;
    options_.max_errors = 0;  // parse errors are not read; recording them costs time
    output_ = gumbo_parse_with_options(&options_, source_.data(), source_.size());
  }
  ~ParsedFragment() { gumbo_destroy_output(&options_, output_); }
  ParsedFragment(const ParsedFragment&) = delete;
  ParsedFragment& operator=(const ParsedFragment&) = delete;

  // The fragment's nodes are the children of the root the parser makes for it.
  const GumboVector& nodes() const { return output_->root->v.element.children; }

 private:
  std::string flattened_;    // the markup's text, when it is nested too deep to parse
  std::string_view source_;  // what is parsed; the parser's tree points into it
  GumboOptions options_ = kGumboDefaultOptions;
  GumboOutput* output_ = nullptr;
};

std::string_view TagName(const GumboNode& node) {
  if (node.type == GUMBO_NODE_TEMPLATE) return "template";
  if (node.v.element.tag_namespace == GUMBO_NAMESPACE_SVG) return "svg";
  if (node.v.element.tag_namespace == GUMBO_NAMESPACE_MATHML) return "math";
  return node.v.element.tag == GUMBO_TAG_UNKNOWN ? std::string_view() : gumbo_normalized_tagname(node.v.element.tag);
}

bool IsElement(const GumboNode& node) { return node.type == GUMBO_NODE_ELEMENT || node.type == GUMBO_NODE_TEMPLATE; }

bool IsText(const GumboNode& node) {
  return node.type == GUMBO_NODE_TEXT || node.type == GUMBO_NODE_WHITESPACE || node.type == GUMBO_NODE_CDATA;
}

// Walks a parsed fragment without recursion, calling visit(node, entering) for each element on the way
// in (returning false skips its content) and on the way out, and other(node) for every text and comment.
template <typename Visit, typename Other>
void Walk(const GumboVector& nodes, Visit visit, Other other) {
  struct Frame {
    const GumboNode* element;
    const GumboVector* children;
    unsigned next;
  };
  std::vector<Frame> stack{{nullptr, &nodes, 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.children->length) {
      if (frame.element) visit(*frame.element, false);
      stack.pop_back();
      continue;
    }
    const auto& node = *static_cast<const GumboNode*>(frame.children->data[frame.next++]);
    if (!IsElement(node)) {
      other(node);
    } else if (visit(node, true)) {
      stack.push_back({&node, &node.v.element.children, 0});
    }
  }
}

class Sanitiser {
 public:
  explicit Sanitiser(std::string_view base) : base_(base) {}

  // One pass; changedStructure tells whether an element was unwrapped or the tree was restructured.
  std::string Pass(std::string_view html, bool& changedStructure) {
    const ParsedFragment fragment(html);
    out_.clear();
    out_.reserve(html.size());
    kept_.clear();
    openLinks_ = 0;
    openPres_ = 0;
    changed_ = false;
    Walk(
        fragment.nodes(),
        [this](const GumboNode& element, bool entering) {
          if (entering) return Enter(element);
          Leave(element);
          return true;
        },
        [this](const GumboNode& node) {
          NoteRestructuring(node);
          if (IsText(node)) text_ += node.v.text.text;
        });
    FlushText();
    changedStructure = changed_;
    return std::move(out_);
  }

 private:
  // Trees the parser built by moving or cloning nodes (misnested formatting, content moved out of
  // tables) do not always read back as themselves once written out, so the result is parsed once more.
  // The parser does not flag every node it moves out of a table, so any table counts.
  void NoteRestructuring(const GumboNode& node) {
    constexpr unsigned kRestructured = GUMBO_INSERTION_ADOPTION_AGENCY_CLONED | GUMBO_INSERTION_ADOPTION_AGENCY_MOVED |
                                       GUMBO_INSERTION_FOSTER_PARENTED;
    if ((static_cast<unsigned>(node.parse_flags) & kRestructured) ||
        (IsElement(node) && node.v.element.tag == GUMBO_TAG_TABLE))
      changed_ = true;
  }

  bool Enter(const GumboNode& element) {
    NoteRestructuring(element);
    const std::string_view name = TagName(element);
    // A whole subtree that goes leaves the rest of the tree as the parser built it.
    if (Contains(kDroppedWithContent, name)) return false;
    if (name == "base") {
      FollowBase(element);
      return false;
    }
    // A link inside a link cannot be written so that it reads back inside it: the inner one goes.
    const bool keep = IsAllowedElement(name) && !(name == "a" && openLinks_ > 0);
    if (name == "a" && keep) ++openLinks_;
    kept_.push_back(keep);
    if (!keep) {
      changed_ = true;
      return true;
    }
    FlushText();
    out_ += '<';
    out_ += name;
    const GumboVector& attributes = element.v.element.attributes;
    for (unsigned i = 0; i < attributes.length; ++i)
      AppendAttribute(name, *static_cast<const GumboAttribute*>(attributes.data[i]));
    out_ += '>';
    afterPreStart_ = name == "pre";
    if (name == "pre") ++openPres_;
    return true;
  }

  void Leave(const GumboNode& element) {
    const bool kept = kept_.back();
    kept_.pop_back();
    const std::string_view name = TagName(element);
    if (!kept || Contains(kVoidElements, name)) return;
    if (name == "a") --openLinks_;
    FlushText();
    if (name == "pre") --openPres_;
    out_ += "</";
    out_ += name;
    out_ += '>';
  }

  // Text runs together across the elements left out, and is escaped as one run, so that the result
  // reads back as the same text however the parser splits it.
  void FlushText() {
    const std::string text = XmlLegal(text_);
    // The parser drops a line feed right after <pre>, so one that belongs to the text needs another.
    if (afterPreStart_ && !text.empty() && text.front() == '\n') out_ += openPres_ > 0 ? "&#10;" : "\n";
    afterPreStart_ = false;
    if (openPres_ > 0) {
      std::string escaped;
      AppendEscaped(escaped, text, false);
      AppendPreformatted(escaped);
    } else {
      AppendEscaped(out_, text, false);
    }
    text_.clear();
  }

  // Preformatted text keeps its white space where the reader's stored files collapse it: every blank,
  // tab and line feed is written as a reference, except a single blank between two other characters.
  void AppendPreformatted(std::string_view escaped) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    for (std::size_t i = 0; i < escaped.size(); ++i) {
      const char c = escaped[i];
      const bool single =
          c == ' ' && !out_.empty() && !isSpace(out_.back()) && (i + 1 == escaped.size() || !isSpace(escaped[i + 1]));
      if (!isSpace(c) || single)
        out_ += c;
      else
        out_ += c == ' ' ? "&#32;" : c == '\t' ? "&#9;" : "&#10;";
    }
  }

  // The first base element with a web address becomes the base of the addresses behind it; it is not
  // written out.
  void FollowBase(const GumboNode& element) {
    if (followedBase_) return;
    const GumboAttribute* href = gumbo_get_attribute(&element.v.element.attributes, "href");
    if (!href) return;
    std::string resolved = ResolveUrl(base_, XmlLegal(href->value));
    if (!IsWebAddress(resolved)) return;
    base_ = std::move(resolved);
    followedBase_ = true;
  }

  void AppendAttribute(std::string_view element, const GumboAttribute& attribute) {
    const std::string_view name = attribute.name;
    if (!IsAllowedAttribute(element, name)) return;
    // Checked as it is written: without the characters that are left out.
    std::string value = XmlLegal(attribute.value);
    if (name == "href" || name == "src") {
      std::optional<std::string> address = SafeAddress(value, base_);
      if (!address) return;
      value = std::move(*address);
    }
    if (name == "style" && !IsSafeStyle(value)) return;
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    AppendEscaped(out_, value, true);
    out_ += '"';
  }

  std::string base_;
  bool followedBase_ = false;
  std::string out_;
  std::string text_;            // text not yet written
  bool afterPreStart_ = false;  // nothing written yet after a <pre> start tag
  int openLinks_ = 0;           // a elements written and not yet closed
  int openPres_ = 0;            // pre elements written and not yet closed
  std::vector<bool> kept_;      // for each element entered and not yet left: whether it is written out
  bool changed_ = false;
};

}  // namespace

std::string SanitiseHtml(std::string_view html, std::string_view base) {
  // Text without markup or references reads back as itself: printable ASCII as it stands, other text
  // once malformed UTF-8 is replaced, as the parser would replace it.
  if (IsPlainAscii(html)) return std::string(html);
  if (html.find_first_of("<&") == std::string_view::npos) return XmlLegal(html);
  Sanitiser sanitiser(base);
  bool changed = false;
  std::string result = sanitiser.Pass(html, changed);
  // Once the first pass changed the structure, passes go on until one writes what it read.
  for (int pass = 1; changed && pass < kMaxPasses; ++pass) {
    std::string again = sanitiser.Pass(result, changed);
    changed = again != result;
    result = std::move(again);
  }
  return result;
}

std::string HtmlText(std::string_view html) {
  if (html.find_first_of("<&") == std::string_view::npos) return XmlLegal(html);
  // One parse: what the markup's text holds after its references are decoded ("<blink>" written as
  // "&lt;blink&gt;") is text, not markup to drop in its turn.
  const ParsedFragment fragment(html);
  std::string text;
  Walk(
      fragment.nodes(), [](const GumboNode& element, bool) { return !Contains(kDroppedWithContent, TagName(element)); },
      [&text](const GumboNode& node) {
        if (IsText(node)) text += XmlLegal(node.v.text.text);
      });
  return text;
}

std::string HtmlTextLine(std::string_view html) {
  const ParsedFragment fragment(html);
  std::string text;
  Walk(
      fragment.nodes(),
      [&text](const GumboNode& element, bool) {
        const std::string_view name = TagName(element);
        if (Contains(kDroppedWithContent, name)) return false;
        if (Contains(kTextBreaks, name)) text += ' ';
        return true;
      },
      [&text](const GumboNode& node) {
        if (IsText(node)) text += XmlLegal(node.v.text.text);
      });
  // Runs of white space, no-break spaces among them, are one blank.
  static constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
  std::string line;
  line.reserve(text.size());
  bool blank = false;
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    if (text.compare(pos, kNoBreakSpace.size(), kNoBreakSpace) == 0) {
      blank = true;
      ++pos;
    } else if (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r') {
      blank = true;
    } else {
      if (blank && !line.empty()) line += ' ';
      blank = false;
      line += text[pos];
    }
  }
  return line;
}

std::string TitleHtml(std::string_view title) {
  if (title.find('<') == std::string_view::npos) return std::string(title);
  const std::size_t lastGreater = title.rfind('>');
  std::string html;
  html.reserve(title.size());
  for (std::size_t pos = 0; pos < title.size(); ++pos) {
    if (title[pos] == '<' && StartsMarkup(title, pos) && !BeginsTitleMarkup(title, pos, lastGreater))
      html += "&lt;";
    else
      html += title[pos];
  }
  return html;
}

std::string PlainTitle(std::string_view title) {
  // Characters are left out first: dropping one may join a "<" to what makes it a tag.
  std::string html = TitleHtml(XmlLegal(title));
  if (!HasMarkup(html)) return html;
  return TitleOfText(HtmlText(html));
}

std::string TitleOfText(std::string_view content) {
  std::string text;
  text.reserve(content.size());
  for (std::size_t pos = 0; pos < content.size(); ++pos) {
    if (content[pos] == '<' && StartsMarkup(content, pos))
      text += "&lt;";
    else if (content[pos] == '&' && StartsTitleReference(content, pos))
      text += "&amp;";
    else
      text += content[pos];
  }
  return text;
}

bool HoldsOnlyAllowedMarkup(std::string_view html) {
  const ParsedFragment fragment(html);
  bool allowed = true;
  Walk(
      fragment.nodes(),
      [&allowed](const GumboNode& element, bool entering) {
        if (!entering) return true;
        const std::string_view name = TagName(element);
        allowed = allowed && IsAllowedElement(name);
        const GumboVector& attributes = element.v.element.attributes;
        for (unsigned i = 0; i < attributes.length; ++i) {
          const auto& attribute = *static_cast<const GumboAttribute*>(attributes.data[i]);
          const std::string_view attributeName = attribute.name;
          const std::string_view value = attribute.value;
          allowed = allowed && IsAllowedAttribute(name, attributeName);
          if ((attributeName == "href" || attributeName == "src") && SafeAddress(value, {}) != value) allowed = false;
          if (attributeName == "style" && !IsSafeStyle(value)) allowed = false;
        }
        return true;
      },
      [&allowed](const GumboNode& node) { allowed = allowed && IsText(node); });
  return allowed;
}

}  // namespace wendrel::app
