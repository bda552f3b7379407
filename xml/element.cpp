/*
 * Implements element nodes: attribute access and update, namespace bookkeeping, child creation,
 * name- and id-based searches, whitespace stripping and shallow cloning. Attributes live in a
 * named-node map that EnsureAttributes creates on first need. Each attribute added through
 * SetAttribute, SetAttributeNode or AppendUniqueAttribute also passes through RegisterNamespace,
 * which keeps the default namespace URI and a prefix map current. Namespace nodes are computed on
 * demand from this element and its element ancestors and cached in the rare fields, so repeated
 * calls answer the same objects. Descendant searches run through WalkDescendants with a callback
 * that returns false once nothing more is wanted.
 */
#include "xml/element.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "platform/text_kit.h"
#include "xml/attribute.h"
#include "xml/character_data.h"
#include "xml/document.h"
#include "xml/element_factory.h"
#include "xml/exceptions.h"
#include "xml/messages.h"
#include "xml/node_walk.h"

namespace wendrel::xml {

namespace {

// Serves both as the whole name of a default-namespace declaration and as the prefix of a prefixed
// one.
constexpr char16_t kNamespacePrefix[] = u"xmlns";

// Only the four XML whitespace characters separate ids; other Unicode spaces stay inside an id.
bool IsXmlWhitespace(char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u' '; }

// The prefix of a "prefix:*" test; empty for any other test.
std::u16string_view PrefixWildcard(std::u16string_view test) {
  // At least one character must precede ":*": "a:*" gives "a", while ":*" and "*" give empty,
  // which callers read as no prefix test.
  return test.size() > 2 && test.ends_with(u":*") ? test.substr(0, test.size() - 2) : std::u16string_view();
}

// Unchecked downcast: every caller checks NodeType() == ELEMENT_NODE first.
TXpElement& AsElement(TXpNode& node) { return static_cast<TXpElement&>(node); }

}  // namespace

TXpElement::TXpElement(std::u16string_view name) : TXpNode(ELEMENT_NODE, name) {}

std::u16string TXpElement::GetAttribute(const std::u16string& name) const {
  // No map yet means the element has never held an attribute.
  const TXpNode* attr = Attributes() ? Attributes()->GetNamedItem(name) : nullptr;
  if (!attr) return {};
  // An attribute built from parsed content may keep its value in a child instead.
  if (attr->NodeValue().empty())
    if (const TXpNode* last = attr->GetLastChild()) return last->NodeValue();
  return attr->NodeValue();
}

int32_t TXpElement::GetAttributeInt(const std::u16string& name) const {
  const std::u16string text = GetAttribute(name);
  if (text.empty()) return 0;
  // Narrowing truncates units above 0x7F, which is why asciiOnly must hold before a parsed value
  // is accepted.
  const std::string narrow(text.begin(), text.end());
  const bool asciiOnly = std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
  // One optional sign: from_chars takes a minus itself; a plus is skipped only before a digit.
  const bool plus = narrow.size() > 1 && narrow[0] == '+' && narrow[1] >= '0' && narrow[1] <= '9';
  const char* first = narrow.data() + (plus ? 1 : 0);
  int32_t value = 0;
  // from_chars takes no spaces and fails on overflow, so " 7", "7 " and "3000000000" all throw;
  // "+12" parses from the second character to 12, while "+" and "+-1" keep the plus and fail.
  const auto [end, error] = std::from_chars(first, narrow.data() + narrow.size(), value);
  // The whole text must be consumed: "12abc" parses 12, but end stops at 'a', so it throws.
  if (!asciiOnly || error != std::errc() || end != narrow.data() + narrow.size())
    throw EXpException(XpFormat(MessageId::AttributeNotInteger, {name, NodeName()}));
  return value;
}

TXpAttribute* TXpElement::GetAttributeNode(const std::u16string& name) const {
  return Attributes() ? static_cast<TXpAttribute*>(Attributes()->GetNamedItem(name)) : nullptr;
}

bool TXpElement::HasAttribute(const std::u16string& name) const { return GetAttributeNode(name) != nullptr; }

void TXpElement::SetAttribute(const std::u16string& name, const std::u16string& value) {
  // The replaced attribute is only released: whoever still holds it keeps a live node.
  EnsureAttributes().RemoveNamedItem(name);
  Ref<TXpAttribute> attr = CreateOwned<TXpAttribute>(name, value);
  Attributes()->Add(attr.get());
  // Keeps DefaultNamespaceURI and the prefix map in step when the name is xmlns or xmlns:prefix.
  RegisterNamespace(*attr);
}

Ref<TXpNode> TXpElement::SetAttributeNode(const Ref<TXpAttribute>& attr) {
  if (!attr) throw TXpDOMException(MISSING_NODE_ERR);
  // Setting an attribute this element already holds changes nothing and reports no replacement.
  if (attr->ParentNode() == this && Attributes() && Attributes()->IndexOf(attr.get()) >= 0) return nullptr;
  // Removing by name first keeps one attribute per name; EnsureAttributes also creates the map
  // that the Add below relies on.
  Ref<TXpNode> replaced = EnsureAttributes().RemoveNamedItem(attr->NodeName());
  // Taken out of any previous owner so that the node has a single parent.
  attr->DetachFromParent();
  Attributes()->Add(attr.get());
  RegisterNamespace(*attr);
  return replaced;
}

void TXpElement::AppendUniqueAttribute(const Ref<TXpAttribute>& attr) {
  if (!attr) throw TXpDOMException(MISSING_NODE_ERR);
  // The name must be new, since nothing here removes an earlier entry of the same name.
  EnsureAttributes().Add(attr.get());
  // mayRedeclare false skips the search of the prefix map, in line with the no-duplicate
  // precondition.
  RegisterNamespace(*attr, false);
}

void TXpElement::RegisterNamespace(const TXpNode& attr, bool mayRedeclare) {
  // A declaration named exactly "xmlns" sets the default namespace; the flag records whether it
  // was xmlns="".
  if (attr.NodeName() == kNamespacePrefix) {
    SetDefaultNamespaceURI(attr.NodeValue());
    undeclaresDefaultNamespace_ = attr.NodeValue().empty();
  } else if (attr.GetPrefix() == kNamespacePrefix) {
    // Prefixed declarations go into a separate map keyed by the part after the colon, e.g.
    // xmlns:dc="u" is stored as dc with value u.
    TXpNamedNodeMap& declarations = EnsureNamespaceMap();
    // A redeclared prefix takes the new URI.
    if (mayRedeclare) declarations.RemoveNamedItem(attr.GetLocalName());
    declarations.Add(CreateOwned<TXpAttribute>(attr.GetLocalName(), attr.NodeValue()).get());
  }
}

std::u16string TXpElement::GetBaseURI() const {
  std::u16string base = GetAttribute(u"xml:base");
  // An xml:base on this element is returned as written, even when relative; without one the
  // node-level base applies.
  return base.empty() ? TXpNode::GetBaseURI() : base;
}

const TXpNodeList& TXpElement::GetNamespaceNodes() const {
  static const std::u16string kXmlPrefix = u"xml";
  static const std::u16string kXmlNamespace = u"http://www.w3.org/XML/1998/namespace";
  // The bindings in scope, nearest first; an undeclaration (an empty URI) only hides outer bindings.
  std::vector<std::pair<std::u16string_view, std::u16string>> bindings;
  // A prefix already seen on a nearer element shadows every outer declaration of it.
  auto bound = [&](std::u16string_view prefix) {
    return std::any_of(bindings.begin(), bindings.end(), [&](const auto& b) { return b.first == prefix; });
  };
  // Climbs until the first parent that is not an element (such as the document) or null.
  for (const TXpNode* element = this; element && element->NodeType() == ELEMENT_NODE; element = element->ParentNode()) {
    if (!element->Attributes()) continue;
    for (const auto& attr : *element->Attributes()) {
      std::u16string_view name = attr->NodeName();
      // Only "xmlns" and "xmlns:x..." with something after the colon count; "xmlnsfoo" and a bare
      // "xmlns:" are skipped.
      if (name != kNamespacePrefix && !(name.starts_with(kNamespacePrefix) && name.size() > 6 && name[5] == u':'))
        continue;
      // "xmlns:dc" gives "dc"; the default declaration gives an empty prefix.
      const std::u16string_view prefix = name.size() > 6 ? name.substr(6) : std::u16string_view();
      if (bound(prefix)) continue;
      // A declaration built from parsed content may keep its value in children.
      bindings.emplace_back(prefix, attr->NodeValue().empty() ? attr->GetText() : attr->NodeValue());
    }
  }
  // "xml" is in scope unless an element declares it, and is appended after every declared binding.
  if (!bound(kXmlPrefix)) bindings.emplace_back(kXmlPrefix, kXmlNamespace);
  // Empty URIs are dropped only after the shadowing checks, so xmlns="" on a nearer element still
  // hides an outer default namespace.
  std::erase_if(bindings, [](const auto& b) { return b.second.empty(); });

  // Kept with the fields few nodes carry: most elements are never asked for their namespace nodes.
  std::unique_ptr<TXpNodeList>& namespaceNodes = const_cast<TXpElement*>(this)->Rare().namespaceNodes;
  // Created once per element and reused on every later call.
  if (!namespaceNodes) namespaceNodes = std::make_unique<TXpNodeList>(const_cast<TXpElement*>(this));
  TXpNodeList& kept = *namespaceNodes;
  // The same bindings in the same order answer the cached nodes untouched.
  const bool unchanged =
      kept.GetLength() == static_cast<int32_t>(bindings.size()) &&
      std::equal(bindings.begin(), bindings.end(), kept.begin(), [](const auto& b, const Ref<TXpNode>& node) {
        return node->NodeName() == b.first && node->NodeValue() == b.second;
      });
  if (unchanged) return kept;
  // Nodes of bindings that still hold are kept; the others leave the element (their holders keep them alive).
  std::vector<Ref<TXpNode>> nodes;
  for (const auto& [prefix, uri] : bindings) {
    Ref<TXpNode> node;
    // A binding whose prefix and URI both still match reuses its node; rebinding dc from u1 to u2
    // gives dc a fresh node while other prefixes keep theirs.
    for (const auto& old : kept)
      if (old->NodeName() == prefix && old->NodeValue() == uri) node = old;
    if (!node) node = CreateOwned<TXpNode>(NAMESPACE_NODE, std::u16string(prefix), uri);
    nodes.push_back(std::move(node));
  }
  // nodes holds Refs to the reused nodes while the list is cleared and refilled in binding order.
  kept.Clear();
  for (const auto& node : nodes) kept.Add(node.get());
  return kept;
}

TXpElement* TXpElement::CreateChildElement(const std::u16string& name) {
  TXpDocument* document = GetOwnerDocument();
  if (!document) throw TXpDOMException(WRONG_DOCUMENT_ERR);
  return static_cast<TXpElement*>(AppendChild(document->CreateElement(name)));
}

TXpText* TXpElement::CreateChildText(const std::u16string& text) {
  TXpDocument* document = GetOwnerDocument();
  if (!document) throw TXpDOMException(WRONG_DOCUMENT_ERR);
  return static_cast<TXpText*>(AppendChild(document->CreateTextNode(text)));
}

TXpCDataSection* TXpElement::CreateChildCDataSection(const std::u16string& text) {
  TXpDocument* document = GetOwnerDocument();
  if (!document) throw TXpDOMException(WRONG_DOCUMENT_ERR);
  return static_cast<TXpCDataSection*>(AppendChild(document->CreateCDataSection(text)));
}

TXpElement* TXpElement::FindElement(const std::u16string& name) const {
  TXpElement* found = nullptr;
  WalkDescendants(*this, [&](TXpNode& node) {
    // Only the first match in walk order is kept; the callback returns false right after it.
    if (node.NodeType() == ELEMENT_NODE && node.NodeNameMatches(name)) found = &AsElement(node);
    return found == nullptr;
  });
  return found;
}

std::unique_ptr<TXpNodeList> TXpElement::GetChildElementsByName(const std::u16string& name) const {
  auto list = std::make_unique<TXpNodeList>();
  const std::u16string_view prefix = PrefixWildcard(name);
  for (const auto& child : ChildNodes()) {
    if (child->NodeType() != ELEMENT_NODE) continue;
    // "*" takes every child element, "p:*" compares prefixes, and any other name goes through
    // NodeNameMatches.
    if (name == u"*" || child->NodeNameMatches(name) || (!prefix.empty() && child->GetPrefix() == prefix))
      list->Add(child.get());
  }
  return list;
}

std::unique_ptr<TXpNodeList> TXpElement::MatchingDescendants(const std::u16string* namespaceURI,
                                                             const std::u16string& name) const {
  const TXpDocument* document = GetOwnerDocument();
  // Case folding applies only when the owner document sets IgnoreCase; an element without an owner
  // document compares exactly.
  const bool ignoreCase = document && document->IgnoreCase;
  auto same = [ignoreCase](std::u16string_view a, std::u16string_view b) {
    return ignoreCase ? platform::EqualsIgnoringCase(a, b) : a == b;
  };
  const std::u16string_view prefix = PrefixWildcard(name);
  auto list = std::make_unique<TXpNodeList>();
  WalkDescendants(*this, [&](TXpNode& node) {
    if (node.NodeType() != ELEMENT_NODE) return true;
    bool matches;
    // A "p:*" test checks only the prefix; the namespace URI test below may still narrow it.
    if (!prefix.empty())
      matches = same(node.GetPrefix(), prefix);
    else
      // Without a namespace URI a qualified name matches as written, so that "dc:date" finds dc:date.
      matches = name == u"*" || same(node.GetLocalName(), name) || (!namespaceURI && same(node.NodeName(), name));
    // No URI (GetElementsByTagName) or a URI of "*" skips this comparison.
    if (matches && namespaceURI && *namespaceURI != u"*") matches = node.GetNamespaceURI() == *namespaceURI;
    if (matches) list->Add(&node);
    // Always true: every descendant is visited.
    return true;
  });
  return list;
}

std::unique_ptr<TXpNodeList> TXpElement::GetElementsByTagName(const std::u16string& name) const {
  return MatchingDescendants(nullptr, name);
}

std::unique_ptr<TXpNodeList> TXpElement::GetElementsByTagNameNS(const std::u16string& namespaceURI,
                                                                const std::u16string& localName) const {
  return MatchingDescendants(&namespaceURI, localName);
}

bool TXpElement::IsNthNamesake(int32_t n) const {
  // Positions count from 1, so 0 and negatives never match; a parentless element is the first and
  // only one of its name.
  if (n < 1) return false;
  if (!ParentNode()) return n == 1;
  int32_t seen = 0;
  for (const auto& sibling : ParentNode()->ChildNodes()) {
    // With children a, b, a, the second a sees 1 and then 2 at itself, so only n == 2 is true for
    // it.
    if (sibling->NodeType() == ELEMENT_NODE && sibling->NodeNameMatches(NodeName())) ++seen;
    if (sibling.get() == this) return seen == n;
    // Once n namesakes precede this element it cannot be the n-th, so the scan stops early.
    if (seen >= n) return false;
  }
  return false;
}

std::unique_ptr<TXpNodeList> TXpElement::GetElementsByIds(const std::u16string& attrName,
                                                          const std::u16string& idList) const {
  std::vector<std::u16string> ids;
  // Splits on XML whitespace and drops empty pieces: " a  b " gives a and b; a repeated id is kept
  // twice.
  for (size_t i = 0; i < idList.size();) {
    while (i < idList.size() && IsXmlWhitespace(idList[i])) ++i;
    const size_t start = i;
    while (i < idList.size() && !IsXmlWhitespace(idList[i])) ++i;
    if (i > start) ids.push_back(idList.substr(start, i - start));
  }
  auto list = std::make_unique<TXpNodeList>();
  // An empty or all-whitespace list walks nothing.
  if (ids.empty()) return list;
  WalkDescendants(*this, [&](TXpNode& node) {
    if (node.NodeType() == ELEMENT_NODE && AsElement(node).HasAttribute(attrName) &&
        std::find(ids.begin(), ids.end(), AsElement(node).GetAttribute(attrName)) != ids.end())
      list->Add(&node);
    // The walk stops once as many elements as ids have been found; "x x" counts as two ids.
    return list->GetLength() < static_cast<int32_t>(ids.size());
  });
  return list;
}

void TXpElement::StripWhitespace(bool deep) {
  static constexpr char16_t kSpaceAttribute[] = u"xml:space";
  auto preserves = [](const TXpElement& element, bool inherited) {
    const std::u16string space = element.GetAttribute(kSpaceAttribute);
    return space.empty() ? inherited : space == u"preserve";
  };
  bool preserve = false;
  // The starting setting comes from the nearest xml:space on this element or an ancestor; any
  // value but "preserve" turns preserving off.
  for (const TXpNode* node = this; node && node->NodeType() == ELEMENT_NODE; node = node->ParentNode()) {
    const std::u16string space = static_cast<const TXpElement*>(node)->GetAttribute(kSpaceAttribute);
    if (!space.empty()) {
      preserve = space == u"preserve";
      break;
    }
  }
  // Explicit stack instead of recursion; each entry carries the setting that element inherits.
  std::vector<std::pair<TXpElement*, bool>> pending{{this, preserve}};
  while (!pending.empty()) {
    auto [element, preserved] = pending.back();
    pending.pop_back();
    // Children are visited from last to first so that RemoveChild does not shift the indexes still
    // to come.
    for (int32_t i = element->ChildNodes().GetLength() - 1; i >= 0; --i) {
      TXpNode* child = element->ChildNodes().Item(i);
      if (child->NodeType() == TEXT_NODE) {
        if (!preserved && static_cast<TXpText*>(child)->IsWhitespace()) element->RemoveChild(child);
      } else if (deep && child->NodeType() == ELEMENT_NODE && child->NodeName() != u"xsl:text") {
        // A child's own xml:space overrides what it inherits; xsl:text children and everything
        // below them stay untouched.
        pending.emplace_back(&AsElement(*child), preserves(AsElement(*child), preserved));
      }
    }
  }
}

Ref<TXpNode> TXpElement::CloneShallow() const {
  const TXpDocument* document = GetOwnerDocument();
  // The owner document's factory gives the copy the same element class; an element without an
  // owner document uses the preferred factory.
  TXpElementFactory& factory = document ? document->ElementFactory() : TXpElementFactory::Preferred();
  Ref<TXpElement> copy = factory.CreateElement(NodeName());
  CopyNodeFieldsTo(*copy);
  copy->SetDefaultNamespaceURI(DefaultNamespaceURI());
  copy->undeclaresDefaultNamespace_ = undeclaresDefaultNamespace_;
  copy->SetFullEndTag(FullEndTag());
  copy->SetNoEndTag(NoEndTag());
  // Both maps are cloned with the copy as their owner rather than shared.
  if (Attributes()) copy->SetAttributes(Attributes()->CloneMap(copy.get()));
  if (NamespaceMap()) copy->SetNamespaceMap(NamespaceMap()->CloneMap(copy.get()));
  return copy;
}

}  // namespace wendrel::xml
