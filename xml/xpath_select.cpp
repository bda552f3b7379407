/*
 * Convenience entry points that compile an expression and evaluate it with one node as the
 * context. Each call compiles the text anew through TXpExpression::Compile, and ContextIn builds
 * the context position and size from an optional list; the typed functions convert the resulting
 * value, mapping a null value to an empty list, NaN or false.
 */
#include "xml/xpath_select.h"

#include <limits>

#include "xml/node.h"
#include "xml/xpath_evaluator.h"
#include "xml/xpath_expression.h"
#include "xml/xpath_number.h"

namespace wendrel::xml {
namespace {

TXpContext ContextIn(TXpNode& node, const TXpNodeList* contextList) {
  // Without a context list, position and size are both 1.
  TXpContext context{&node, 1, 1};
  if (contextList) {
    // IndexOf is zero-based while position() counts from 1, hence the +1.
    context.Position = static_cast<std::size_t>(contextList->IndexOf(&node) + 1);
    context.Size = static_cast<std::size_t>(contextList->GetLength());
  }
  return context;
}

}  // namespace

std::unique_ptr<TXpValue> SelectValue(TXpNode& node, std::u16string_view expression, const TXpNodeList* contextList) {
  return XpEvaluate(TXpExpression::Compile(expression), ContextIn(node, contextList));
}

std::unique_ptr<TXpNodeList> SelectNodes(TXpNode& node, std::u16string_view expression) {
  std::unique_ptr<TXpValue> value = SelectValue(node, expression);
  auto nodes = std::make_unique<TXpNodeList>();
  // The nodes are copied into a list the caller owns, since the value holding them is destroyed on
  // return.
  if (value && value->Kind() == vkNodeSet) nodes->CopyList(value->GetAsNodeList());
  return nodes;
}

std::u16string SelectStringInContext(TXpNode& node, std::u16string_view expression, const TXpNodeList* contextList) {
  return XpEvaluateString(TXpExpression::Compile(expression), ContextIn(node, contextList));
}

std::u16string SelectString(TXpNode& node, std::u16string_view expression) {
  return SelectStringInContext(node, expression, nullptr);
}

double SelectNumber(TXpNode& node, std::u16string_view expression) {
  std::unique_ptr<TXpValue> value = SelectValue(node, expression);
  // A null value, which comes from an empty expression, reads as NaN instead of failing.
  return value ? value->GetAsNumber() : std::numeric_limits<double>::quiet_NaN();
}

bool SelectBoolean(TXpNode& node, std::u16string_view expression) {
  std::unique_ptr<TXpValue> value = SelectValue(node, expression);
  return value && value->GetAsBoolean();
}

}  // namespace wendrel::xml
