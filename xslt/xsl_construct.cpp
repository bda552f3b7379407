// The instructions that build result nodes from names and source nodes: xsl:element, xsl:attribute,
// xsl:attribute-set, xsl:copy and xsl:copy-of.
#include "xml/attribute.h"
#include "xml/document.h"
#include "xml/named_node_map.h"
#include "xml/string_utils.h"
#include "xslt/attr_set_manager_detail.h"
#include "xslt/namespace_manager_detail.h"
#include "xslt/style_namespaces_detail.h"
#include "xslt/xsl_exceptions_detail.h"
#include "xslt/xsl_instructions_detail.h"
#include "xslt/xsl_messages.h"
#include "xslt/xsl_runtime.h"

namespace wendrel::xslt {

using xml::TXpNode;

namespace {

// The attribute's name is made once: xsl:copy asks for it at every node it copies.
const std::u16string& UseAttributeSets() {
  static const std::u16string name = u"use-attribute-sets";
  return name;
}

bool IsQName(const std::u16string& name) {
  if (name.empty() || name.front() == u':' || name.back() == u':') return false;
  int colons = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c > 0x7F;
    const bool other = (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
    if (c == u':') {
      ++colons;
    } else if (!letter && !(other && i > 0 && name[i - 1] != u':')) {
      return false;
    }
  }
  return colons <= 1;
}

// The element open in the result: nullptr when there is none.
xml::TXpElement* OpenResultElement(TXpXSLRuntime& runtime) {
  TXpNode* node = runtime.GetResultNode();
  return node && node->NodeType() == xml::ELEMENT_NODE ? static_cast<xml::TXpElement*>(node) : nullptr;
}

// The namespace URI of an element's or attribute's name in the source (no prefix: no namespace for an
// attribute, the default namespace for an element).
std::u16string NamespaceOfName(const TXpNode& node) {
  if (node.NodeName().find(u':') == std::u16string::npos) {
    // Unprefixed: only a default namespace applies, and only to an element; a document that declares none
    // spares the walk up the ancestors.
    if (node.NodeType() == xml::ATTRIBUTE_NODE) return {};
    const xml::TXpDocument* document = node.GetOwnerDocument();
    return document && !document->HasDefaultNamespace ? std::u16string() : node.LookupNamespace({});
  }
  const std::u16string prefix = node.GetPrefix();
  if (prefix == u"xml") return kXmlNamespaceURI;
  return node.LookupNamespace(prefix);
}

bool IsNamespaceDeclaration(const TXpNode& attr) { return attr.NodeName() == u"xmlns" || attr.GetPrefix() == u"xmlns"; }

// An attribute reaches the open result element only before its first child; after that the attribute has
// no place, and every instruction that adds one says so the same way.
void RefuseAttributeAfterChildren(const xml::TXpElement& target, const std::u16string& what) {
  if (target.HasChildNodes())
    throw EXpXSLException(u"The current element in the result tree already has child nodes when trying to execute " +
                          what + u".");
}

void CopyAttribute(TXpXSLRuntime& runtime, const TXpNode& attr) {
  if (!IsNamespaceDeclaration(attr)) runtime.DoAttributeNS(attr.NodeName(), NamespaceOfName(attr), attr.NodeValue());
}

// A copied namespace node declares its prefix on the element open in the result. The "xml" prefix needs no
// declaration; without an open element, or once it has children, there is nothing to declare on.
void CopyNamespace(TXpXSLRuntime& runtime, const TXpNode& namespaceNode) {
  const std::u16string& prefix = namespaceNode.NodeName();
  const xml::TXpElement* target = OpenResultElement(runtime);
  if (prefix == u"xml" || !target || target->HasChildNodes()) return;
  runtime.DoNamespace(prefix, namespaceNode.NodeValue());
}

void CopyNode(TXpBaseXSLElement& owner, TXpXSLContext& context, TXpNode* node) {
  TXpXSLRuntime& runtime = owner.Runtime();
  switch (node->NodeType()) {
    case xml::ELEMENT_NODE: {
      runtime.DoElementStart(node->NodeName(), NamespaceOfName(*node));
      if (const xml::TXpNamedNodeMap* attrs = node->Attributes())
        for (std::int32_t i = 0; i < attrs->GetLength(); ++i) CopyAttribute(runtime, *attrs->Item(i));
      for (const auto& child : node->ChildNodes()) CopyNode(owner, context, child.get());
      runtime.DoElementEnd();
      break;
    }
    case xml::ATTRIBUTE_NODE:
      if (const xml::TXpElement* target = OpenResultElement(runtime))
        RefuseAttributeAfterChildren(*target, u"xsl:copy-of on attribute " + XslQuote(node->NodeName()));
      CopyAttribute(runtime, *node);
      break;
    case xml::NAMESPACE_NODE: CopyNamespace(runtime, *node); break;
    case xml::TEXT_NODE: runtime.DoTextNode(node); break;
    case xml::CDATA_SECTION_NODE: runtime.DoText(node->NodeValue()); break;
    case xml::COMMENT_NODE: runtime.DoComment(node->NodeValue()); break;
    case xml::PROCESSING_INSTRUCTION_NODE:
      if (node->NodeName() == u"xml") break;  // the XML declaration
      runtime.DoProcessingInstruction(node->NodeName(), node->NodeValue());
      break;
    case xml::DOCUMENT_NODE:
    case xml::DOCUMENT_FRAGMENT_NODE:
      for (const auto& child : node->ChildNodes()) CopyNode(owner, context, child.get());
      break;
    default: break;
  }
}

}  // namespace

// ---- xsl:element -----------------------------------------------------------------------------------------

bool TXpXSLElement::Validate(TXpXSLContext&, std::u16string& message) {
  return ValidateBodyRequired(message) && ValidateRequired(message, {u"name"});
}

void TXpXSLElement::Execute(TXpXSLContext& context) {
  TXpXSLRuntime& runtime = Runtime();
  std::u16string name = ExpandAttrValueTemplate(context, GetAttribute(u"name"));
  if (!IsQName(name)) {
    // No element can have this name: the content goes to the enclosing element instead.
    runtime.DoSkippedElementStart();
    ExecuteChildren(context);
    runtime.DoElementEnd();
    return;
  }
  const std::u16string prefix = XpPrefixOf(name);
  std::u16string uri;
  if (HasAttribute(u"namespace")) {
    uri = ExpandAttrValueTemplate(context, GetAttribute(u"namespace"));
    if (!uri.empty() && prefix.empty() && runtime.Namespaces().Lookup(u"") != uri)
      name = runtime.Namespaces().GeneratePrefix() + u":" + name;
  } else {
    // The name's prefix, or for no prefix the default namespace, as declared where xsl:element stands.
    uri = XpNamespaceOfPrefix(*this, prefix);
    if (!prefix.empty() && uri.empty())
      throw EXpXSLException(u"Could not resolve namespace prefix " + XslQuote(prefix) +
                            u" for name attribute having value " + XslQuote(name) + u" for " + NodeName() +
                            u" element.");
  }
  runtime.DoElementStart(name, uri);
  if (HasAttribute(UseAttributeSets())) runtime.ApplyAttributeSets(context, GetAttribute(UseAttributeSets()), *this);
  ExecuteChildren(context);
  runtime.DoElementEnd();
}

// ---- xsl:attribute ---------------------------------------------------------------------------------------

bool TXpXSLAttribute::Validate(TXpXSLContext&, std::u16string& message) {
  return ValidateBodyRequired(message) && ValidateRequired(message, {u"name"});
}

void TXpXSLAttribute::Execute(TXpXSLContext& context) {
  TXpXSLRuntime& runtime = Runtime();
  if (runtime.Namespaces().DropsAttributes()) return;
  const std::u16string name = ExpandAttrValueTemplate(context, GetAttribute(u"name"));
  const bool hasNamespace = HasAttribute(u"namespace");
  const std::u16string uri = hasNamespace ? ExpandAttrValueTemplate(context, GetAttribute(u"namespace")) : u"";
  const std::u16string described = XslQuote(name) + u" and namespace " + XslQuote(uri);
  xml::TXpElement* target = OpenResultElement(runtime);
  if (!target)
    throw EXpXSLException(u"No current element in result tree when executing xsl:attribute with name " + described +
                          u".");
  RefuseAttributeAfterChildren(*target, u"xsl:attribute with name " + described);
  if (name == u"xmlns" || name.rfind(u"xmlns:", 0) == 0 || !IsQName(name))
    throw EXpXSLException(u"Invalid attribute name: The xsl:attribute element with attributes name " +
                          XslQuote(GetAttribute(u"name")) + u" and namespace " + XslQuote(GetAttribute(u"namespace")) +
                          u" generated the attribute name " + XslQuote(name) + u".");
  std::u16string attrURI = uri;
  if (!hasNamespace) {
    const std::u16string prefix = XpPrefixOf(name);
    if (!prefix.empty()) {
      attrURI = XpNamespaceOfPrefix(*this, prefix);
      if (attrURI.empty())
        throw EXpXSLException(u"Could not resolve namespace prefix " + XslQuote(prefix) +
                              u" for name attribute having value " + XslQuote(name) + u" for " + NodeName() +
                              u" element.");
    }
  }
  bool nonText = false;
  const std::u16string value = CollectText(context, nonText);
  runtime.DoAttributeNS(name, attrURI, value);
}

// ---- xsl:attribute-set -------------------------------------------------------------------------------------

bool TXpXSLAttributeSet::Validate(TXpXSLContext&, std::u16string& message) {
  return ValidateTopLevel(message) && ValidateRequired(message, {u"name"});
}

void TXpXSLAttributeSet::Prepare(TXpXSLContext& context) {
  if (Prepared()) return;
  TXpBaseXSLElement::Prepare(context);
  SetPrepared();
  TXpAttributeSetEntry entry;
  entry.Set = this;
  entry.Name = ResolveQName(GetAttribute(u"name"));
  for (const std::u16string& used : xml::XpSplitWhitespace(GetAttribute(UseAttributeSets())))
    entry.UsedSets.push_back(ResolveQName(used));
  entry.ImportPrecedence = GetStylesheet()->ImportPrecedence;
  Runtime().AttributeSets().Add(entry);
}

void TXpXSLAttributeSet::Execute(TXpXSLContext& context) {
  TXpXSLRuntime& runtime = Runtime();
  const std::u16string name = ResolveQName(GetAttribute(u"name"));
  if (runtime.AttributeSets().CheckCircular(name))
    throw EXpXSLException(u"xsl:attribute-set " + XslQuote(name) + u" contains a circular reference to itself.");
  runtime.AttributeSets().ApplyUsedSets(this, [&](TXpXSLAttributeSet* set) { set->Execute(context); });
  // Attribute sets are evaluated as if at the top level: only global variables are visible.
  for (const auto& child : ChildNodes())
    if (XpXslKindOf(child.get()) == TXpXSLKind::Attribute) ExecuteNode(child.get(), context);
}

// ---- xsl:copy, xsl:copy-of ----------------------------------------------------------------------------------

bool TXpXSLCopy::Validate(TXpXSLContext&, std::u16string& message) { return ValidateBodyRequired(message); }

void TXpXSLCopy::Execute(TXpXSLContext& context) {
  TXpXSLRuntime& runtime = Runtime();
  TXpNode* node = context.CurrentNode;
  switch (node->NodeType()) {
    case xml::ELEMENT_NODE:
      runtime.DoElementStart(node->NodeName(), NamespaceOfName(*node));
      if (HasAttribute(UseAttributeSets()))
        runtime.ApplyAttributeSets(context, GetAttribute(UseAttributeSets()), *this);
      ExecuteChildren(context);
      runtime.DoElementEnd();
      break;
    case xml::ATTRIBUTE_NODE: {
      xml::TXpElement* target = OpenResultElement(runtime);
      if (!target)
        throw EXpXSLException(u"No current element in result tree when executing xsl:copy on attribute " +
                              XslQuote(node->NodeName()) + u".");
      RefuseAttributeAfterChildren(*target, u"xsl:copy on attribute " + XslQuote(node->NodeName()));
      CopyAttribute(runtime, *node);
      break;
    }
    case xml::DOCUMENT_NODE:
    case xml::DOCUMENT_FRAGMENT_NODE:
      // No node is made for the root, so only the content runs: attribute sets have no element of their own
      // to go to, and the element the result has open belongs to someone else.
      ExecuteChildren(context);
      break;
    default: CopyNode(*this, context, node); break;
  }
}

bool TXpXSLCopyOf::Validate(TXpXSLContext&, std::u16string& message) {
  if (!ValidateBodyRequired(message)) return false;
  if (HasAttribute(u"select")) return true;
  message = XslQuote(NodeName()) + u" does not have a mandatory select attribute.";
  return false;
}

void TXpXSLCopyOf::Execute(TXpXSLContext& context) {
  const std::unique_ptr<xml::TXpValue> value = Evaluate(context, CompileOnce(GetAttribute(u"select")));
  if (value->Kind() != xml::vkNodeSet) {
    const std::u16string text = xml::XpValueToString(*value);
    if (!text.empty()) Runtime().DoText(text);
    return;
  }
  if (const xml::TXpNodeList* nodes = value->GetAsNodeList())
    for (const auto& node : *nodes) CopyNode(*this, context, node.get());
}

}  // namespace wendrel::xslt
