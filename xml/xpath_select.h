#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "xml/node_list.h"
#include "xml/xpath_value.h"

namespace wendrel::xml {

class TXpNode;

// Evaluating an expression with a node as the context node. Syntax errors raise TXpDOMException code 12
// (with the expected token kind), unknown axes and failing functions TXpXPathException.

// The expression's value; nullptr for an empty expression. With a context list, position() is the node's
// index in it (from 1; 0 when it is not in it) and last() its length; without one both are 1.
std::unique_ptr<TXpValue> SelectValue(TXpNode& node, std::u16string_view expression,
                                      const TXpNodeList* contextList = nullptr);
// The nodes the expression selects, in document order; empty for an empty expression or a value that
// is not a node set.
std::unique_ptr<TXpNodeList> SelectNodes(TXpNode& node, std::u16string_view expression);
// The value converted to a string (a node set gives the string value of its first node).
std::u16string SelectString(TXpNode& node, std::u16string_view expression);
std::u16string SelectStringInContext(TXpNode& node, std::u16string_view expression, const TXpNodeList* contextList);
double SelectNumber(TXpNode& node, std::u16string_view expression);
bool SelectBoolean(TXpNode& node, std::u16string_view expression);

}  // namespace wendrel::xml
