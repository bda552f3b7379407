#pragma once

#include <vector>

#include "xml/xpath_expression.h"

namespace wendrel::xml {
class TXpNode;
}

namespace wendrel::xml::detail {

// True for the nodes that expressions see in the tree: elements, text, CDATA sections, entity
// references, processing instructions and comments (not the XML declaration, the document type and its
// declarations).
bool IsPathNode(const TXpNode& node);

// True when the node passes the step's node test on the step's axis (the principal node type of the
// attribute axis is the attribute, of the namespace axis the namespace node, of every other axis the
// element). Names compare exactly,
// or also upper-cased when the document ignores case.
bool PassesNodeTest(const TXpNode& node, const TXpStep& step, bool ignoreCase);

// Appends the nodes of the step's axis from node that pass its node test, in axis order: reverse axes
// (ancestor, ancestor-or-self, preceding, preceding-sibling) nearest first, the others in document order.
void CollectAxis(TXpNode& node, const TXpStep& step, std::vector<TXpNode*>& out);

bool IsReverseAxis(int axis);

// Namespace declarations (the "xmlns" and "xmlns:prefix" attributes) are namespace nodes, not attributes.
bool IsNamespaceDeclaration(const TXpNode& attribute);

}  // namespace wendrel::xml::detail
