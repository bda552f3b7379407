/*
 * Answers namespace questions about style-sheet elements by walking from an element up through its
 * ancestors, stopping at the root of its own style-sheet module. It resolves prefixes and QNames,
 * lists the namespace bindings in scope, and works out which of them a literal result element
 * passes to the output after the exclusion lists, including "#all" and "#default". It also decides
 * whether an element is an extension element. The innermost declaration of a prefix always wins.
 */
#include "xslt/style_namespaces_detail.h"

#include <algorithm>
#include <set>

#include "xml/named_node_map.h"
#include "xml/string_utils.h"
#include "xslt/xsl_element.h"

namespace wendrel::xslt {

namespace {

constexpr std::u16string_view kXmlnsPrefix = u"xmlns:";

// The elements whose declarations are in scope at element, innermost first: up to the root of its style-sheet
// module (an imported module sits under the importing element but does not see its declarations).
template <class Visit>
void ForEachScopeElement(const xml::TXpNode& element, Visit visit) {
  // The walk stops at a non-element parent such as the document, or after visiting an element
  // whose parent loads a module, so an imported module's root is visited but the importing element
  // is not.
  for (const xml::TXpNode* node = &element; node && node->NodeType() == xml::ELEMENT_NODE; node = node->ParentNode()) {
    visit(*node);
    if (XpLoadsModule(XpXslKindOf(node->ParentNode()))) break;
  }
}

// The prefix a namespace declaration attribute declares; false for other attributes.
bool DeclaredPrefix(const xml::TXpNode& attr, std::u16string& prefix) {
  // Plain "xmlns" declares the empty prefix, that is, the default namespace.
  const std::u16string& name = attr.NodeName();
  if (name == u"xmlns") {
    prefix.clear();
    return true;
  }
  if (name.compare(0, kXmlnsPrefix.size(), kXmlnsPrefix) != 0) return false;
  prefix = name.substr(kXmlnsPrefix.size());
  return true;
}

// Because seen records each prefix at its innermost declaration, outer declarations of the same
// prefix are ignored. An empty value records the prefix without adding a binding, so inner
// xmlns="" hides an outer xmlns="u".
std::vector<TXpNamespaceBinding> InScope(const xml::TXpNode& element) {
  std::vector<TXpNamespaceBinding> bindings;
  std::set<std::u16string> seen;  // a set: elements may declare many namespaces
  ForEachScopeElement(element, [&](const xml::TXpNode& node) {
    const xml::TXpNamedNodeMap* attrs = node.Attributes();
    if (!attrs) return;
    for (std::int32_t i = 0; i < attrs->GetLength(); ++i) {
      std::u16string prefix;
      if (!DeclaredPrefix(*attrs->Item(i), prefix) || !seen.insert(prefix).second) continue;
      if (!attrs->Item(i)->NodeValue().empty()) bindings.push_back({prefix, attrs->Item(i)->NodeValue()});
    }
  });
  return bindings;
}

// The namespace URIs an exclusion list names at element.
void AddExcluded(const xml::TXpNode& element, const std::u16string& list, std::set<std::u16string>& excluded) {
  // "#all" adds every URI bound in scope, and "#default" adds the default namespace. An unbound
  // prefix adds an empty string, which removes nothing because InScope never returns empty URIs.
  for (const std::u16string& token : xml::XpSplitWhitespace(list)) {
    if (token == u"#all") {
      for (const TXpNamespaceBinding& binding : InScope(element)) excluded.insert(binding.URI);
    } else {
      excluded.insert(XpNamespaceOfPrefix(element, token == u"#default" ? std::u16string() : token));
    }
  }
}

}  // namespace

// Splits at the first colon, and a name with no colon has an empty prefix.
std::u16string XpPrefixOf(const std::u16string& qname) {
  const std::size_t colon = qname.find(u':');
  return colon == std::u16string::npos ? std::u16string() : qname.substr(0, colon);
}

std::u16string XpLocalOf(const std::u16string& qname) {
  const std::size_t colon = qname.find(u':');
  return colon == std::u16string::npos ? qname : qname.substr(colon + 1);
}

std::u16string XpNamespaceOfPrefix(const xml::TXpNode& element, const std::u16string& prefix) {
  // The xml prefix is bound by definition and needs no declaration.
  if (prefix == u"xml") return kXmlNamespaceURI;
  const std::u16string declaration = prefix.empty() ? std::u16string(u"xmlns") : u"xmlns:" + prefix;
  std::u16string uri;
  bool found = false;
  // The innermost declaration is found first, and later visits return at once. An empty declared
  // value still stops the search and yields an empty URI, which callers treat as unbound.
  ForEachScopeElement(element, [&](const xml::TXpNode& node) {
    if (found || !node.Attributes()) return;
    if (const xml::TXpNode* attr = node.Attributes()->GetNamedItem(declaration)) {
      uri = attr->NodeValue();
      found = true;
    }
  });
  return uri;
}

bool XpExpandQName(const xml::TXpNode& element, const std::u16string& name, std::u16string& expanded) {
  const std::u16string prefix = XpPrefixOf(name);
  // An unprefixed name is left as it is; no default namespace is applied to it.
  if (prefix.empty()) {
    expanded = name;
    return true;
  }
  const std::u16string uri = XpNamespaceOfPrefix(element, prefix);
  // Fails when the prefix is unbound, leaving expanded unchanged.
  if (uri.empty()) return false;
  expanded = uri + u":" + XpLocalOf(name);
  return true;
}

std::vector<TXpNamespaceBinding> XpLiteralNamespaceNodes(const xml::TXpNode& element) {
  // The XSLT namespace itself is always excluded.
  std::set<std::u16string> excluded{kXslNamespaceURI};
  ForEachScopeElement(element, [&](const xml::TXpNode& node) {
    const auto& scoped = static_cast<const xml::TXpElement&>(node);
    const TXpXSLKind kind = XpXslKindOf(&node);
    // On the stylesheet element the exclusion attributes have no prefix, and the callback returns
    // at once since nothing else applies there. Other XSLT instructions contribute nothing.
    if (kind == TXpXSLKind::Stylesheet) {
      AddExcluded(node, scoped.GetAttribute(u"exclude-result-prefixes"), excluded);
      AddExcluded(node, scoped.GetAttribute(u"extension-element-prefixes"), excluded);
      return;
    }
    if (kind != TXpXSLKind::None || !node.Attributes()) return;
    const xml::TXpNamedNodeMap* attrs = node.Attributes();
    for (std::int32_t i = 0; i < attrs->GetLength(); ++i) {
      const xml::TXpNode& attr = *attrs->Item(i);
      const std::u16string local = attr.GetLocalName();
      // On a literal result element the attribute must have a prefix bound to the XSLT namespace;
      // an unprefixed attribute with the same local name is ordinary output.
      if ((local == u"exclude-result-prefixes" || local == u"extension-element-prefixes") &&
          !attr.GetPrefix().empty() && XpNamespaceOfPrefix(node, attr.GetPrefix()) == kXslNamespaceURI)
        AddExcluded(node, attr.NodeValue(), excluded);
    }
  });
  // The bindings in scope, minus every excluded URI, are what the literal result element passes to
  // its output.
  std::vector<TXpNamespaceBinding> nodes = InScope(element);
  nodes.erase(std::remove_if(nodes.begin(), nodes.end(),
                             [&](const TXpNamespaceBinding& binding) { return excluded.count(binding.URI) > 0; }),
              nodes.end());
  return nodes;
}

bool XpIsExtensionElement(const xml::TXpNode& element) {
  // An unprefixed element is looked up through the default namespace. No namespace, or the XSLT
  // namespace, is never an extension.
  const std::u16string uri = XpNamespaceOfPrefix(element, element.GetPrefix());
  if (uri.empty() || uri == kXslNamespaceURI) return false;
  std::set<std::u16string> extensions;
  // Collects the URIs named by extension-element-prefixes on the stylesheet element and on
  // enclosing literal result elements, up to the module root.
  ForEachScopeElement(element, [&](const xml::TXpNode& node) {
    const auto& scoped = static_cast<const xml::TXpElement&>(node);
    const TXpXSLKind kind = XpXslKindOf(&node);
    if (kind == TXpXSLKind::Stylesheet) {
      AddExcluded(node, scoped.GetAttribute(u"extension-element-prefixes"), extensions);
    } else if (kind == TXpXSLKind::None && node.Attributes()) {
      const xml::TXpNamedNodeMap* attrs = node.Attributes();
      for (std::int32_t i = 0; i < attrs->GetLength(); ++i) {
        const xml::TXpNode& attr = *attrs->Item(i);
        if (attr.GetLocalName() == u"extension-element-prefixes" && !attr.GetPrefix().empty() &&
            XpNamespaceOfPrefix(node, attr.GetPrefix()) == kXslNamespaceURI)
          AddExcluded(node, attr.NodeValue(), extensions);
      }
    }
  });
  return extensions.count(uri) > 0;
}

}  // namespace wendrel::xslt
