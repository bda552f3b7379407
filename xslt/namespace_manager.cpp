/*
 * Tracks namespace bindings per result tree so that each written name keeps its namespace while
 * each declaration is emitted only where needed. Trees form a stack, and only the top one is
 * consulted. Each tree keeps three stacks in step. Elements marks where each open element's
 * bindings begin. Bindings holds those bindings in order. InScope maps every prefix to its URIs,
 * innermost last. StartElement or StartSkippedElement must come before AddNamespaceNode or
 * AttributePrefix for that element, and every element needs a matching EndElement so the stacks
 * unwind together.
 */
#include "xslt/namespace_manager_detail.h"

#include "xslt/style_namespaces_detail.h"

namespace wendrel::xslt {

// A tree with FixUp true is made on demand, so callers need not push one first.
TXpNamespaceManager::Tree& TXpNamespaceManager::Current() {
  if (trees_.empty()) trees_.emplace_back();
  return trees_.back();
}

void TXpNamespaceManager::PushTree(bool fixUp) { trees_.push_back(Tree{{}, {}, {}, fixUp}); }

void TXpNamespaceManager::PopTree() {
  if (!trees_.empty()) trees_.pop_back();
}

void TXpNamespaceManager::SetFixUp(bool fixUp) { Current().FixUp = fixUp; }

void TXpNamespaceManager::Clear() {
  trees_.clear();
  counter_ = 0;
}

namespace {

// Lookup returns references, so the answers for unbound prefixes and for "xml" live in statics.
const std::u16string kUnbound;
const std::u16string kXmlNamespace = kXmlNamespaceURI;

}  // namespace

const std::u16string& TXpNamespaceManager::Lookup(const std::u16string& prefix) const {
  // "xml" is fixed by XML itself: it is never bound, stacked or declared.
  if (prefix == u"xml") return kXmlNamespace;
  if (trees_.empty()) return kUnbound;
  const auto& inScope = trees_.back().InScope;
  const auto found = inScope.find(prefix);
  // back() is the innermost binding; EndElement erases emptied vectors, so a found entry is never
  // empty.
  return found == inScope.end() ? kUnbound : found->second.back();
}

// Callers open an element first; only that element's own bindings, from its FirstBinding on, are
// scanned.
TXpNamespaceManager::Binding* TXpNamespaceManager::OwnBinding(Tree& tree, const std::u16string& prefix) {
  for (std::size_t i = tree.Elements.back().FirstBinding; i < tree.Bindings.size(); ++i)
    if (tree.Bindings[i].Prefix == prefix) return &tree.Bindings[i];
  return nullptr;
}

void TXpNamespaceManager::Bind(const std::u16string& prefix, const std::u16string& uri) {
  // operator[] creates the prefix's entry when the prefix is new.
  Bind(prefix, uri, Current().InScope[prefix]);
}

void TXpNamespaceManager::Bind(const std::u16string& prefix, const std::u16string& uri,
                               std::vector<std::u16string>& uris) {
  Tree& tree = Current();
  // A second binding of one prefix on the same element overwrites in place rather than stacking,
  // keeping one InScope entry per Binding so EndElement's pops match.
  if (Binding* own = OwnBinding(tree, prefix)) {
    own->URI = uri;
    uris.back() = uri;
  } else {
    tree.Bindings.push_back(Binding{prefix, uri});
    uris.push_back(uri);
  }
}

void TXpNamespaceManager::Declare(const std::u16string& prefix, const std::u16string& uri, const Emit& emit) {
  Bind(prefix, uri);
  // The binding is recorded even when FixUp is off, so later lookups still see the prefix.
  if (Current().FixUp) emit(prefix.empty() ? std::u16string(u"xmlns") : u"xmlns:" + prefix, uri);
}

void TXpNamespaceManager::StartElement(const std::u16string& name, const std::u16string& prefix,
                                       const std::u16string& uri, const Emit& emit) {
  Tree& tree = Current();
  // FirstBinding is taken before any binding of this element, marking where EndElement unwinds to.
  tree.Elements.push_back(Element{name, tree.Bindings.size(), false});
  if (prefix == u"xml") return;
  // One search serves both the question and the binding: nearly every element keeps the namespaces in effect.
  std::vector<std::u16string>& uris = tree.InScope[prefix];
  // An empty stack means unbound, which is in effect only for no namespace. For example, prefix
  // "a" with uri "u" under an element binding a to "v" is not in effect, so xmlns:a="u" is
  // emitted.
  const bool inEffect = uris.empty() ? uri.empty() : uris.back() == uri;
  if (inEffect)
    Bind(prefix, uri, uris);  // claimed, so no namespace node rebinds it here
  else
    Declare(prefix, uri, emit);
}

void TXpNamespaceManager::StartSkippedElement() {
  Tree& tree = Current();
  // A skipped element still gets a frame, so EndElement pairs with it; it binds nothing.
  tree.Elements.push_back(Element{{}, tree.Bindings.size(), true});
}

std::u16string TXpNamespaceManager::EndElement() {
  Tree& tree = Current();
  // An unmatched EndElement returns "" and changes nothing.
  if (tree.Elements.empty()) return {};
  Element& element = tree.Elements.back();
  // The lookup is not checked: every Binding has a matching InScope entry, because Bind always
  // pushes to both.
  for (std::size_t i = element.FirstBinding; i < tree.Bindings.size(); ++i) {
    const auto uris = tree.InScope.find(tree.Bindings[i].Prefix);
    uris->second.pop_back();
    if (uris->second.empty()) tree.InScope.erase(uris);
  }
  tree.Bindings.resize(element.FirstBinding);
  // The name is moved out before pop_back destroys the element.
  std::u16string name = std::move(element.Name);
  tree.Elements.pop_back();
  return name;
}

bool TXpNamespaceManager::DropsAttributes() const {
  return !trees_.empty() && !trees_.back().Elements.empty() && trees_.back().Elements.back().Skipped;
}

void TXpNamespaceManager::AddNamespaceNode(const std::u16string& prefix, const std::u16string& uri, const Emit& emit) {
  Tree& tree = Current();
  // Namespace nodes need an element that is written; "xml" and "xmlns" are never declared.
  if (tree.Elements.empty() || tree.Elements.back().Skipped || prefix == u"xml" || prefix == u"xmlns") return;
  // Nothing is declared when the URI is already in effect or the element binds the prefix itself;
  // the earlier binding wins.
  if (Lookup(prefix) == uri || OwnBinding(tree, prefix)) return;
  Declare(prefix, uri, emit);
}

// counter_ persists until Clear. From 0, "ns0" is tried; if it is bound, "ns1" is tried, and so on
// until an unbound prefix is found.
std::u16string TXpNamespaceManager::GeneratePrefix() {
  std::u16string prefix;
  do {
    prefix = u"ns";
    for (char c : std::to_string(counter_++)) prefix.push_back(static_cast<char16_t>(c));
  } while (!Lookup(prefix).empty());
  return prefix;
}

std::u16string TXpNamespaceManager::AttributePrefix(const std::u16string& preferred, const std::u16string& uri,
                                                    const Emit& emit) {
  Tree& tree = Current();
  // With no open element, preferred is returned without declaring anything.
  if (tree.Elements.empty()) return preferred;
  // An empty prefix cannot name an attribute's namespace, since unprefixed attributes have none,
  // and "xmlns" is reserved.
  if (!preferred.empty() && preferred != u"xmlns") {
    if (Lookup(preferred) == uri) return preferred;
    // A prefix the element does not bind itself can be declared here, shadowing only outer
    // bindings.
    if (!OwnBinding(tree, preferred)) {
      Declare(preferred, uri, emit);
      return preferred;
    }
  }
  // The innermost element that binds a prefix to uri still in effect; of its prefixes, the first in order.
  std::size_t end = tree.Bindings.size();
  for (auto element = tree.Elements.rbegin(); element != tree.Elements.rend(); ++element) {
    const std::u16string* found = nullptr;
    for (std::size_t i = element->FirstBinding; i < end; ++i) {
      const Binding& binding = tree.Bindings[i];
      // Lookup skips prefixes shadowed further in. Among candidates the smallest wins: if an
      // element binds b and a to uri, "a" is returned.
      if (!binding.Prefix.empty() && binding.URI == uri && (!found || binding.Prefix < *found) &&
          Lookup(binding.Prefix) == uri)
        found = &binding.Prefix;
    }
    if (found) return *found;
    end = element->FirstBinding;
  }
  // No prefix in scope binds uri, so a fresh one is declared on the open element.
  const std::u16string generated = GeneratePrefix();
  Declare(generated, uri, emit);
  return generated;
}

}  // namespace wendrel::xslt
