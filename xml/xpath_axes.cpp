#include "xml/xpath_axes.h"

#include <algorithm>
#include <string>

#include "xml/document.h"
#include "xml/element.h"
#include "xml/node.h"

namespace wendrel::xml::detail {
namespace {

// Attributes and namespace nodes: they belong to an element without being among its children.
bool IsAttributeLike(const TXpNode& node) {
  return node.NodeType() == ATTRIBUTE_NODE || node.NodeType() == NAMESPACE_NODE;
}

const std::u16string kNoNamespace;

// The default namespace in force at an element: that of the nearest xmlns declaration on it or above.
const std::u16string& DefaultNamespaceAt(const TXpNode* element) {
  for (; element && element->NodeType() == ELEMENT_NODE; element = element->ParentNode())
    if (!element->DefaultNamespaceURI().empty() || element->UndeclaresDefaultNamespace())
      return element->DefaultNamespaceURI();
  return kNoNamespace;
}

// What one walk along an axis learns about default namespaces: whether the document has any at all, and
// the one at the parent of the nodes last tested (the siblings an axis walks share it).
struct DefaultNamespaceMemo {
  bool DocumentHasNone = false;
  const TXpNode* Parent = nullptr;
  const std::u16string* Uri = nullptr;
};

// True when a name test sees the node in namespace uri: an attribute without a prefix is in none, an
// element without one in the default namespace.
// colon: where the node's name has its colon, npos without one.
bool InNamespace(const TXpNode& node, std::size_t colon, const std::u16string& uri, DefaultNamespaceMemo* memo) {
  if (colon != std::u16string::npos) return node.LookupNamespace(node.NodeName().substr(0, colon)) == uri;
  if (node.NodeType() != ELEMENT_NODE || (memo && memo->DocumentHasNone)) return uri.empty();
  if (!node.DefaultNamespaceURI().empty() || node.UndeclaresDefaultNamespace())
    return node.DefaultNamespaceURI() == uri;
  const TXpNode* parent = node.ParentNode();
  if (!memo) return DefaultNamespaceAt(parent) == uri;
  if (memo->Parent != parent || !memo->Uri) {
    memo->Parent = parent;
    memo->Uri = &DefaultNamespaceAt(parent);
  }
  return *memo->Uri == uri;
}

bool Passes(const TXpNode& node, const TXpStep& step, bool ignoreCase, DefaultNamespaceMemo* memo);

// True when the node's name is localName, alone or after a prefix; colon tells where the prefix ends (npos
// without one). Checked from the end of the name, so a name of another length is rejected without a scan.
bool LocalNameMatches(const TXpNode& node, std::u16string_view localName, bool ignoreCase, std::size_t& colon) {
  const std::u16string_view name = node.NodeName();
  if (name.size() < localName.size()) return false;
  const std::size_t start = name.size() - localName.size();
  if (start > 0 && (start < 2 || name[start - 1] != u':')) return false;
  colon = start > 0 ? start - 1 : std::u16string_view::npos;
  const std::u16string_view tail = name.substr(start);
  if (tail == localName) return true;
  if (!ignoreCase) return false;
  auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; };
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (upper(tail[i]) != upper(localName[i])) return false;
  return true;
}

class AxisWalker {
 public:
  AxisWalker(const TXpStep& step, const TXpDocument* document, std::vector<TXpNode*>& out)
      : step_(step), ignoreCase_(document && document->IgnoreCase), out_(out) {
    memo_.DocumentHasNone = document && !document->HasDefaultNamespace;
  }

  void Visit(TXpNode* node) {
    if (Passes(*node, step_, ignoreCase_, &memo_)) out_.push_back(node);
  }

  // Room for every node of a sibling list at once, instead of growing step by step; growing at least
  // twofold, so that collecting from many context nodes in turn never reallocates for each of them.
  void ReserveFor(std::size_t count) {
    if (out_.capacity() - out_.size() < count) out_.reserve(std::max(out_.size() + count, 2 * out_.capacity()));
  }

  void Children(const TXpNode& node) {
    ReserveFor(static_cast<std::size_t>(node.ChildNodes().GetLength()));
    for (const auto& child : node.ChildNodes()) {
      if (IsPathNode(*child)) Visit(child.get());
    }
  }

  // Every descendant in document order.
  void Descendants(const TXpNode& root) {
    VisitPathDescendants(root, [this](TXpNode* descendant) {
      Visit(descendant);
      return false;
    });
  }

  // Every descendant in reverse document order.
  void DescendantsReversed(const TXpNode& root) {
    const std::size_t start = out_.size();
    Descendants(root);
    std::reverse(out_.begin() + static_cast<std::ptrdiff_t>(start), out_.end());
  }

  void Following(TXpNode& start) {
    TXpNode* node = &start;
    if (IsAttributeLike(start)) {
      node = start.ParentNode();
      if (!node) return;
      Descendants(*node);
    }
    for (; node && node->NodeType() != DOCUMENT_NODE; node = node->ParentNode()) {
      for (TXpNode* sibling = node->GetNextSibling(); sibling; sibling = sibling->GetNextSibling()) {
        if (!IsPathNode(*sibling)) continue;
        Visit(sibling);
        Descendants(*sibling);
      }
    }
  }

  void Preceding(TXpNode& start) {
    TXpNode* node = IsAttributeLike(start) ? start.ParentNode() : &start;
    for (; node && node->NodeType() != DOCUMENT_NODE; node = node->ParentNode()) {
      for (TXpNode* sibling = node->GetPreviousSibling(); sibling; sibling = sibling->GetPreviousSibling()) {
        if (!IsPathNode(*sibling)) continue;
        DescendantsReversed(*sibling);
        Visit(sibling);
      }
    }
  }

  void Attributes(const TXpNode& node) {
    if (node.NodeType() != ELEMENT_NODE || !node.Attributes()) return;
    ReserveFor(static_cast<std::size_t>(node.Attributes()->GetLength()));
    for (const auto& attribute : *node.Attributes()) {
      if (!IsNamespaceDeclaration(*attribute)) Visit(attribute.get());
    }
  }

  void Namespaces(const TXpNode& node) {
    if (node.NodeType() != ELEMENT_NODE) return;
    for (const auto& namespaceNode : static_cast<const TXpElement&>(node).GetNamespaceNodes())
      Visit(namespaceNode.get());
  }

 private:
  const TXpStep& step_;
  const bool ignoreCase_;
  std::vector<TXpNode*>& out_;
  DefaultNamespaceMemo memo_;
};

bool PrincipalTypeMatches(const TXpNode& node, int axis) {
  if (axis == tkAxisAttribute) return node.NodeType() == ATTRIBUTE_NODE;
  if (axis == tkAxisNamespace) return node.NodeType() == NAMESPACE_NODE;
  return node.NodeType() == ELEMENT_NODE;
}

bool Passes(const TXpNode& node, const TXpStep& step, bool ignoreCase, DefaultNamespaceMemo* memo) {
  switch (step.Test) {
    case TXpNodeTestKind::Node: return true;
    case TXpNodeTestKind::Text: return node.NodeType() == TEXT_NODE || node.NodeType() == CDATA_SECTION_NODE;
    case TXpNodeTestKind::Comment: return node.NodeType() == COMMENT_NODE;
    case TXpNodeTestKind::ProcessingInstruction:
      return node.NodeType() == PROCESSING_INSTRUCTION_NODE && (!step.HasTarget || node.NodeName() == step.Name);
    case TXpNodeTestKind::Any: return PrincipalTypeMatches(node, step.Axis);
    case TXpNodeTestKind::PrefixAny:
      // A namespace node's name has no namespace, so no "prefix:*" matches it.
      if (!PrincipalTypeMatches(node, step.Axis) || step.Axis == tkAxisNamespace) return false;
      if (step.ByNamespace) return InNamespace(node, node.NodeName().find(u':'), step.NamespaceURI, memo);
      return node.GetPrefix() == step.Name;
    case TXpNodeTestKind::Name:
      if (!PrincipalTypeMatches(node, step.Axis)) return false;
      if (step.ByNamespace) {
        std::size_t colon = std::u16string::npos;
        return LocalNameMatches(node, step.LocalName, ignoreCase, colon) &&
               InNamespace(node, colon, step.NamespaceURI, memo);
      }
      return node.NodeName() == step.Name || (ignoreCase && node.NodeNameMatches(step.Name));
  }
  return false;
}

}  // namespace
}  // namespace wendrel::xml::detail

namespace wendrel::xml {

bool IsPathNode(const TXpNode& node) {
  switch (node.NodeType()) {
    case ELEMENT_NODE:
    case TEXT_NODE:
    case CDATA_SECTION_NODE:
    case ENTITY_REFERENCE_NODE:
    case COMMENT_NODE: return true;
    case PROCESSING_INSTRUCTION_NODE:
      // The tree keeps the XML declaration as an instruction named "xml"; it is no node of the data model.
      return node.NodeName() != u"xml";
    default: return false;
  }
}

}  // namespace wendrel::xml

namespace wendrel::xml::detail {

bool IsNamespaceDeclaration(const TXpNode& attribute) {
  std::u16string_view name = attribute.NodeName();
  return name == u"xmlns" || name.starts_with(u"xmlns:");
}

bool IsReverseAxis(int axis) {
  return axis == tkAxisAncestor || axis == tkAxisAncestorOrSelf || axis == tkAxisPreceding ||
         axis == tkAxisPrecedingSibling;
}

bool PassesNodeTest(const TXpNode& node, const TXpStep& step, bool ignoreCase) {
  return Passes(node, step, ignoreCase, nullptr);
}

void CollectAxis(TXpNode& node, const TXpStep& step, std::vector<TXpNode*>& out) {
  // Every node of an axis is in the start node's tree, so the document's settings are read once.
  AxisWalker walker(step, node.GetOwnerDocument(), out);
  switch (step.Axis) {
    case tkAxisChild: walker.Children(node); break;
    case tkAxisDescendant: walker.Descendants(node); break;
    case tkAxisDescendantOrSelf:
      walker.Visit(&node);
      walker.Descendants(node);
      break;
    case tkAxisSelf: walker.Visit(&node); break;
    case tkAxisParent:
      if (TXpNode* parent = node.ParentNode()) walker.Visit(parent);
      break;
    case tkAxisAncestorOrSelf: walker.Visit(&node); [[fallthrough]];
    case tkAxisAncestor:
      for (TXpNode* parent = node.ParentNode(); parent; parent = parent->ParentNode()) walker.Visit(parent);
      break;
    case tkAxisFollowingSibling:
      if (IsAttributeLike(node)) break;
      for (TXpNode* sibling = node.GetNextSibling(); sibling; sibling = sibling->GetNextSibling()) {
        if (IsPathNode(*sibling)) walker.Visit(sibling);
      }
      break;
    case tkAxisPrecedingSibling:
      if (IsAttributeLike(node)) break;
      for (TXpNode* sibling = node.GetPreviousSibling(); sibling; sibling = sibling->GetPreviousSibling()) {
        if (IsPathNode(*sibling)) walker.Visit(sibling);
      }
      break;
    case tkAxisFollowing: walker.Following(node); break;
    case tkAxisPreceding: walker.Preceding(node); break;
    case tkAxisAttribute: walker.Attributes(node); break;
    case tkAxisNamespace: walker.Namespaces(node); break;
    default: break;
  }
}

}  // namespace wendrel::xml::detail
