#include "xml/xpath_evaluator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "xml/node.h"
#include "xml/xpath_axes.h"
#include "xml/xpath_exception.h"
#include "xml/xpath_number.h"
#include "xml/xpath_string_value.h"

namespace wendrel::xml {
namespace detail {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::size_t Depth(const TXpNode* node) {
  std::size_t depth = 0;
  for (const TXpNode* parent = node->ParentNode(); parent; parent = parent->ParentNode()) ++depth;
  return depth;
}

bool SameDepth(const XpNodes& nodes) {
  const std::size_t depth = Depth(nodes.front());
  for (const TXpNode* node : nodes) {
    if (Depth(node) != depth) return false;
  }
  return true;
}

bool NumbersCompare(TXpExprOp op, double left, double right) {
  switch (op) {
    case TXpExprOp::Equal: return left == right;
    case TXpExprOp::NotEqual: return left != right;
    case TXpExprOp::Less: return left < right;
    case TXpExprOp::LessEqual: return left <= right;
    case TXpExprOp::Greater: return left > right;
    case TXpExprOp::GreaterEqual: return left >= right;
    default: return false;
  }
}

bool IsRelational(TXpExprOp op) { return op != TXpExprOp::Equal && op != TXpExprOp::NotEqual; }

// Compares two atomic values: = and != as Booleans when either is one, else as numbers when either is
// one, else as strings; relational operators always as numbers.
bool AtomsCompare(TXpExprOp op, const XpResult& left, const XpResult& right) {
  if (IsRelational(op)) return NumbersCompare(op, ToNumber(left), ToNumber(right));
  if (left.Kind == vkBoolean || right.Kind == vkBoolean) {
    const bool equal = ToBoolean(left) == ToBoolean(right);
    return op == TXpExprOp::Equal ? equal : !equal;
  }
  if (left.Kind == vkNumber || right.Kind == vkNumber) return NumbersCompare(op, ToNumber(left), ToNumber(right));
  const bool equal = ToString(left) == ToString(right);
  return op == TXpExprOp::Equal ? equal : !equal;
}

// The same comparison with the operands swapped: a < b is b > a.
TXpExprOp Mirror(TXpExprOp op) {
  switch (op) {
    case TXpExprOp::Less: return TXpExprOp::Greater;
    case TXpExprOp::LessEqual: return TXpExprOp::GreaterEqual;
    case TXpExprOp::Greater: return TXpExprOp::Less;
    case TXpExprOp::GreaterEqual: return TXpExprOp::LessEqual;
    default: return op;
  }
}

// An integer as the quotient operator reads it: a number that is not whole counts as 0.
std::int64_t WholeOrZero(double value) {
  return std::trunc(value) == value ? XpFloatToInt64(value) : 0;
}

}  // namespace

XpResult XpResult::FromBoolean(bool value) {
  XpResult result;
  result.Kind = vkBoolean;
  result.Boolean = value;
  return result;
}

XpResult XpResult::FromNumber(double value) {
  XpResult result;
  result.Kind = vkNumber;
  result.Number = value;
  return result;
}

XpResult XpResult::FromString(std::u16string value) {
  XpResult result;
  result.Kind = vkString;
  result.String = std::move(value);
  return result;
}

XpResult XpResult::FromNodes(XpNodes nodes) {
  XpResult result;
  result.Kind = vkNodeSet;
  result.Nodes = std::move(nodes);
  return result;
}

bool ToBoolean(const XpResult& value) {
  switch (value.Kind) {
    case vkNodeSet: return !value.Nodes.empty();
    case vkBoolean: return value.Boolean;
    case vkNumber: return value.Number != 0 && !std::isnan(value.Number);
    case vkString: return !value.String.empty();
    default: return false;
  }
}

double ToNumber(const XpResult& value) {
  switch (value.Kind) {
    case vkNodeSet: return value.Nodes.empty() ? kNaN : XpTextToFloat(XpStringValue(*value.Nodes.front()));
    case vkBoolean: return value.Boolean ? 1 : 0;
    case vkNumber: return value.Number;
    case vkString: return XpTextToFloat(value.String);
    default: return kNaN;
  }
}

std::u16string ToString(const XpResult& value) {
  switch (value.Kind) {
    case vkNodeSet: return value.Nodes.empty() ? std::u16string() : XpStringValue(*value.Nodes.front());
    case vkBoolean: return value.Boolean ? u"true" : u"false";
    case vkNumber: return XpFloatToText(value.Number);
    case vkString: return value.String;
    default: return {};
  }
}

XpResult XpEvaluator::Evaluate(const TXpExprNode& expression, const TXpContext& context) {
  const auto& operands = expression.Operands;
  switch (expression.Op) {
    case TXpExprOp::Literal:
      return XpResult::FromString(expression.Text);
    case TXpExprOp::Number:
      return XpResult::FromNumber(expression.Number);
    case TXpExprOp::Variable:
      return LookUpVariable(expression.Text, context);
    case TXpExprOp::Or:
      return XpResult::FromBoolean(ToBoolean(Evaluate(*operands[0], context)) ||
                                   ToBoolean(Evaluate(*operands[1], context)));
    case TXpExprOp::And:
      return XpResult::FromBoolean(ToBoolean(Evaluate(*operands[0], context)) &&
                                   ToBoolean(Evaluate(*operands[1], context)));
    case TXpExprOp::Equal:
    case TXpExprOp::NotEqual:
    case TXpExprOp::Less:
    case TXpExprOp::LessEqual:
    case TXpExprOp::Greater:
    case TXpExprOp::GreaterEqual: {
      XpResult left = Evaluate(*operands[0], context);
      XpResult right = Evaluate(*operands[1], context);
      return Compare(expression.Op, left, right);
    }
    case TXpExprOp::Add:
    case TXpExprOp::Subtract:
    case TXpExprOp::Multiply:
    case TXpExprOp::Divide:
    case TXpExprOp::Modulo:
    case TXpExprOp::Quotient: {
      const double left = ToNumber(Evaluate(*operands[0], context));
      const double right = ToNumber(Evaluate(*operands[1], context));
      return Arithmetic(expression.Op, left, right);
    }
    case TXpExprOp::Negate:
      return XpResult::FromNumber(-ToNumber(Evaluate(*operands[0], context)));
    case TXpExprOp::Union:
      return Union(Evaluate(*operands[0], context), Evaluate(*operands[1], context));
    case TXpExprOp::Function:
      return CallFunction(expression, context);
    case TXpExprOp::Path:
      return EvaluatePath(expression, context);
  }
  return {};
}

XpResult XpEvaluator::Arithmetic(TXpExprOp op, double left, double right) {
  switch (op) {
    case TXpExprOp::Add: return XpResult::FromNumber(left + right);
    case TXpExprOp::Subtract: return XpResult::FromNumber(left - right);
    case TXpExprOp::Multiply: return XpResult::FromNumber(left * right);
    case TXpExprOp::Divide: return XpResult::FromNumber(left / right);
    case TXpExprOp::Modulo: return XpResult::FromNumber(std::fmod(left, right));
    case TXpExprOp::Quotient: {
      const std::int64_t dividend = WholeOrZero(left);
      const std::int64_t divisor = WholeOrZero(right);
      if (divisor == 0) return XpResult::FromNumber(kNaN);
      // The one quotient that overflows 64 bits.
      if (divisor == -1) return XpResult::FromNumber(-static_cast<double>(dividend));
      return XpResult::FromNumber(static_cast<double>(dividend / divisor));
    }
    default: return XpResult::FromNumber(kNaN);
  }
}

XpResult XpEvaluator::Compare(TXpExprOp op, const XpResult& left, const XpResult& right) {
  const bool leftNodes = left.Kind == vkNodeSet;
  const bool rightNodes = right.Kind == vkNodeSet;
  if (leftNodes && rightNodes) {
    if (IsRelational(op)) {
      // Only the extremes matter for an existential numeric comparison.
      double leftMin = kNaN, leftMax = kNaN, rightMin = kNaN, rightMax = kNaN;
      auto extremes = [](const XpNodes& nodes, double& low, double& high) {
        for (const TXpNode* node : nodes) {
          const double value = XpTextToFloat(XpStringValue(*node));
          if (std::isnan(value)) continue;
          if (std::isnan(low) || value < low) low = value;
          if (std::isnan(high) || value > high) high = value;
        }
      };
      extremes(left.Nodes, leftMin, leftMax);
      extremes(right.Nodes, rightMin, rightMax);
      const bool less = op == TXpExprOp::Less || op == TXpExprOp::LessEqual;
      return XpResult::FromBoolean(less ? NumbersCompare(op, leftMin, rightMax)
                                        : NumbersCompare(op, leftMax, rightMin));
    }
    std::unordered_set<std::u16string> rightValues;
    for (const TXpNode* node : right.Nodes) rightValues.insert(XpStringValue(*node));
    for (const TXpNode* node : left.Nodes) {
      const std::u16string value = XpStringValue(*node);
      if (op == TXpExprOp::Equal) {
        if (rightValues.contains(value)) return XpResult::FromBoolean(true);
      } else if (rightValues.size() > 1 || (rightValues.size() == 1 && !rightValues.contains(value))) {
        return XpResult::FromBoolean(true);
      }
    }
    return XpResult::FromBoolean(false);
  }
  if (leftNodes || rightNodes) {
    const XpResult& nodes = leftNodes ? left : right;
    const XpResult& other = leftNodes ? right : left;
    const TXpExprOp nodesOnLeftOp = leftNodes ? op : Mirror(op);
    if (other.Kind == vkBoolean) {
      return XpResult::FromBoolean(AtomsCompare(nodesOnLeftOp, XpResult::FromBoolean(ToBoolean(nodes)), other));
    }
    for (const TXpNode* node : nodes.Nodes) {
      XpResult value = XpResult::FromString(XpStringValue(*node));
      if (other.Kind == vkNumber) value = XpResult::FromNumber(ToNumber(value));
      if (AtomsCompare(nodesOnLeftOp, value, other)) return XpResult::FromBoolean(true);
    }
    return XpResult::FromBoolean(false);
  }
  return XpResult::FromBoolean(AtomsCompare(op, left, right));
}

XpResult XpEvaluator::Union(XpResult left, XpResult right) {
  if (left.Kind != vkNodeSet || right.Kind != vkNodeSet) ThrowExpectedNodeSet();
  if (left.Nodes.empty()) return right;
  if (right.Nodes.empty()) return left;
  left.Nodes.insert(left.Nodes.end(), right.Nodes.begin(), right.Nodes.end());
  order_.SortUnique(left.Nodes);
  return left;
}

XpResult XpEvaluator::EvaluatePath(const TXpExprNode& path, const TXpContext& context) {
  XpNodes nodes;
  if (path.Filter) {
    XpResult start = Evaluate(*path.Filter, context);
    if (path.FilterPredicates.empty() && path.Steps.empty()) return start;
    if (start.Kind != vkNodeSet) ThrowExpectedNodeSet();
    nodes = std::move(start.Nodes);
    ApplyPredicates(path.FilterPredicates, nodes);
  } else if (path.Absolute) {
    // The root of the tree that holds the context node: its document, or the top of a detached tree.
    TXpNode* root = context.Node;
    while (root->ParentNode()) root = root->ParentNode();
    nodes.push_back(root);
  } else {
    nodes.push_back(context.Node);
  }
  for (const TXpStep& step : path.Steps) {
    if (nodes.empty()) break;
    nodes = EvaluateStep(step, nodes);
  }
  return XpResult::FromNodes(std::move(nodes));
}

XpNodes XpEvaluator::EvaluateStep(const TXpStep& step, const XpNodes& contexts) {
  XpNodes result;
  if (contexts.size() == 1) {
    CollectAxis(*contexts.front(), step, result);
    ApplyPredicates(step.Predicates, result);
    if (IsReverseAxis(step.Axis)) std::reverse(result.begin(), result.end());
    return result;
  }
  XpNodes found;
  for (TXpNode* context : contexts) {
    found.clear();
    CollectAxis(*context, step, found);
    ApplyPredicates(step.Predicates, found);
    if (IsReverseAxis(step.Axis)) std::reverse(found.begin(), found.end());
    result.insert(result.end(), found.begin(), found.end());
  }
  if (contexts.size() < 2 || result.size() < 2) return result;

  // Context node sets are in document order. A node's namespace nodes and attributes come right after it
  // and belong to it alone, so what those axes (and self) find from them is in order too. Context nodes of
  // equal depth are disjoint subtrees, so what the downward axes find from them is in order as well.
  switch (step.Axis) {
    case tkAxisNamespace:
    case tkAxisAttribute:
    case tkAxisSelf:
      return result;
    case tkAxisChild:
    case tkAxisDescendant:
    case tkAxisDescendantOrSelf:
      if (SameDepth(contexts)) return result;
      break;
    case tkAxisParent:
      if (SameDepth(contexts)) {
        result.erase(std::unique(result.begin(), result.end()), result.end());
        return result;
      }
      break;
    default:
      break;
  }
  order_.SortUnique(result);
  return result;
}

void XpEvaluator::ApplyPredicates(const std::vector<TXpExprPtr>& predicates, XpNodes& nodes) {
  for (const TXpExprPtr& predicate : predicates) {
    if (nodes.empty()) return;
    XpNodes kept;
    const std::size_t size = nodes.size();
    for (std::size_t i = 0; i < size; ++i) {
      TXpContext context{nodes[i], i + 1, size};
      XpResult value = Evaluate(*predicate, context);
      const bool keep = value.Kind == vkNumber ? value.Number == static_cast<double>(i + 1) : ToBoolean(value);
      if (keep) kept.push_back(nodes[i]);
    }
    nodes = std::move(kept);
  }
}

}  // namespace detail

std::unique_ptr<TXpValue> XpEvaluate(const TXpExpression& expression, const TXpContext& context,
                                     TXpDocument* callbacks) {
  if (expression.Empty() || !context.Node) return nullptr;
  detail::XpEvaluator evaluator(callbacks ? callbacks : context.Node->GetOwnerDocument());
  detail::XpResult result = evaluator.Evaluate(*expression.Root(), context);
  auto value = std::make_unique<TXpValue>();
  switch (result.Kind) {
    case vkNodeSet: value->SetAsNodes(result.Nodes); break;
    case vkBoolean: value->SetAsBoolean(result.Boolean); break;
    case vkNumber: value->SetAsNumber(result.Number); break;
    case vkString: value->SetAsString(std::move(result.String)); break;
    default: break;
  }
  return value;
}

std::u16string XpEvaluateString(const TXpExpression& expression, const TXpContext& context,
                                TXpDocument* callbacks) {
  if (expression.Empty() || !context.Node) return {};
  detail::XpEvaluator evaluator(callbacks ? callbacks : context.Node->GetOwnerDocument());
  return detail::ToString(evaluator.Evaluate(*expression.Root(), context));
}

}  // namespace wendrel::xml
