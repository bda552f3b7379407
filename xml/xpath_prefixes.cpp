/*
 * Binds the namespace prefixes in a compiled expression's name tests to URIs, using the given
 * scope node's namespace declarations. ResolvePrefixes walks every expression node once with an
 * explicit stack and hands each step to ResolveStep, which fills NamespaceURI, LocalName and
 * ByNamespace from the step's Name.
 */
#include <string>
#include <vector>

#include "xml/node.h"
#include "xml/xpath_expression.h"

namespace wendrel::xml {
namespace {

void ResolveStep(TXpStep& step, const TXpNode& scope) {
  // Steps on the namespace axis keep their names as written and are not resolved.
  if (step.Axis == tkAxisNamespace) return;
  // For "prefix:*" the step's Name holds the prefix; ByNamespace is set only when the scope
  // declares that prefix.
  if (step.Test == TXpNodeTestKind::PrefixAny) {
    step.NamespaceURI = scope.LookupNamespace(step.Name);
    step.ByNamespace = !step.NamespaceURI.empty();
  } else if (step.Test == TXpNodeTestKind::Name) {
    const std::size_t colon = step.Name.find(u':');
    // An unprefixed name resolves to the empty namespace URI with ByNamespace true, so the default
    // namespace of the scope is not applied.
    if (colon == std::u16string::npos) {
      step.NamespaceURI.clear();
      step.LocalName = step.Name;
      step.ByNamespace = true;
    } else {
      step.NamespaceURI = scope.LookupNamespace(step.Name.substr(0, colon));
      step.LocalName = step.Name.substr(colon + 1);
      step.ByNamespace = !step.NamespaceURI.empty();
    }
  }
}

}  // namespace

void TXpExpression::ResolvePrefixes(const TXpNode& scope) {
  if (!root_) return;
  // An explicit stack instead of recursion; the visiting order does not matter because each step
  // is resolved independently.
  std::vector<TXpExprNode*> pending{root_.get()};
  while (!pending.empty()) {
    TXpExprNode* node = pending.back();
    pending.pop_back();
    for (const TXpExprPtr& operand : node->Operands) pending.push_back(operand.get());
    if (node->Filter) pending.push_back(node->Filter.get());
    for (const TXpExprPtr& predicate : node->FilterPredicates) pending.push_back(predicate.get());
    for (TXpStep& step : node->Steps) {
      ResolveStep(step, scope);
      for (const TXpExprPtr& predicate : step.Predicates) pending.push_back(predicate.get());
    }
  }
}

}  // namespace wendrel::xml
