#pragma once

#include <string>
#include <vector>

#include "xml/node.h"

namespace wendrel::xslt {

inline constexpr char16_t kXmlNamespaceURI[] = u"http://www.w3.org/XML/1998/namespace";
inline constexpr char16_t kFONamespaceURI[] = u"http://www.w3.org/1999/XSL/Format";

// One namespace binding: prefix ("" for the default namespace) and URI.
struct TXpNamespaceBinding {
  std::u16string Prefix;
  std::u16string URI;
  bool operator==(const TXpNamespaceBinding&) const = default;
};

// The namespace URI a prefix ("" for the default namespace) is bound to at an element, read from the "xmlns"
// attributes of the element and its ancestors, so that xmlns="" undeclares the default namespace. "xml" is
// always bound; "" when the prefix is unbound. A style-sheet module imported or included into another sees
// only its own declarations.
std::u16string XpNamespaceOfPrefix(const xml::TXpNode& element, const std::u16string& prefix);

// A prefixed name as namespace URI ":" local name (a name without prefix unchanged); false when the prefix is
// unbound.
bool XpExpandQName(const xml::TXpNode& element, const std::u16string& name, std::u16string& expanded);

// The namespace nodes a literal result element of a style sheet carries into the result: every binding in
// scope (the innermost of each prefix) except the XSLT namespace and the namespaces excluded by
// exclude-result-prefixes or extension-element-prefixes, on the style-sheet element or (in the XSLT
// namespace) on the element and the literal result elements around it. "#default" names the default
// namespace, "#all" every namespace in scope where the attribute stands.
std::vector<TXpNamespaceBinding> XpLiteralNamespaceNodes(const xml::TXpNode& element);

// True when the element's namespace is an extension namespace where it stands: named by
// extension-element-prefixes on its style-sheet element, or by xsl:extension-element-prefixes on the element
// or a literal result element around it.
bool XpIsExtensionElement(const xml::TXpNode& element);

std::u16string XpPrefixOf(const std::u16string& qname);
std::u16string XpLocalOf(const std::u16string& qname);

}  // namespace wendrel::xslt
