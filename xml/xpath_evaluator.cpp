#include "xml/xpath_evaluator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "xml/document.h"
#include "xml/node.h"
#include "xml/xpath_axes.h"
#include "xml/xpath_exception_detail.h"
#include "xml/xpath_number.h"
#include "xml/xpath_string_value_detail.h"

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

template <class Node>
Node* RootOf(Node* node) {
  while (Node* parent = node->ParentNode()) node = parent;
  return node;
}

// Where a location path starts: the context node, or for an absolute path the root of its tree (its
// document, or the top of a detached tree).
TXpNode* PathStart(const TXpExprNode& path, TXpNode* context) { return path.Absolute ? RootOf(context) : context; }

// The last node of a node's subtree in document order; attributes and namespace nodes end where they are.
const TXpNode* SubtreeEnd(const TXpNode* node) {
  if (node->NodeType() == ATTRIBUTE_NODE || node->NodeType() == NAMESPACE_NODE) return node;
  return node->GetLastDescendant();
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

// Axes whose nodes, seen from one node, are disjoint subtrees.
bool DisjointFromOne(int axis) {
  switch (axis) {
    case tkAxisChild:
    case tkAxisAttribute:
    case tkAxisSelf:
    case tkAxisParent:
    case tkAxisFollowingSibling:
    case tkAxisPrecedingSibling: return true;
    default: return false;
  }
}

// Axes that find each node from one context node at most.
bool FindsFromOneContext(int axis) {
  switch (axis) {
    case tkAxisChild:
    case tkAxisAttribute:
    case tkAxisNamespace:
    case tkAxisSelf: return true;
    default: return false;
  }
}

// Axes that stay inside the subtree of their node.
bool StaysInside(int axis) {
  switch (axis) {
    case tkAxisChild:
    case tkAxisAttribute:
    case tkAxisSelf:
    case tkAxisDescendant:
    case tkAxisDescendantOrSelf: return true;
    default: return false;
  }
}

// True when a depth-first walk of the steps meets the path's first node in document order before any
// other: every step after the first finds its nodes inside its context node, and each step before the
// last finds disjoint subtrees, so what a walk finds from an earlier node all comes earlier.
bool WalkMeetsFirstFirst(const std::vector<TXpStep>& steps) {
  for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
    if (!DisjointFromOne(steps[i].Axis) || !StaysInside(steps[i + 1].Axis)) return false;
  }
  return true;
}

// A path the walker takes: one that starts at the context node or the root.
bool Walkable(const TXpExprNode& expression) { return expression.Op == TXpExprOp::Path && !expression.Filter; }

bool IsComparison(TXpExprOp op) { return op >= TXpExprOp::Equal && op <= TXpExprOp::GreaterEqual; }

// Expressions whose value is never a number, so that as predicates they always test a Boolean.
bool NeverNumber(const TXpExprNode& expression) {
  switch (expression.Op) {
    case TXpExprOp::Or:
    case TXpExprOp::And: return true;
    case TXpExprOp::Path: return Walkable(expression);
    case TXpExprOp::Function: return expression.FunctionKind == tkNot || expression.FunctionKind == tkFnBoolean;
    default: return IsComparison(expression.Op);
  }
}

// The purpose of walks that want any node at all.
constexpr char kAnyNode = 0;

// An integer as the quotient operator reads it: a number that is not whole counts as 0.
std::int64_t WholeOrZero(double value) { return std::trunc(value) == value ? XpFloatToInt64(value) : 0; }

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
    case TXpExprOp::Literal: return XpResult::FromString(expression.Text);
    case TXpExprOp::Number: return XpResult::FromNumber(expression.Number);
    case TXpExprOp::Variable: return LookUpVariable(expression.Text, context);
    case TXpExprOp::Or:
    case TXpExprOp::And: return XpResult::FromBoolean(EvaluateBoolean(expression, context));
    case TXpExprOp::Equal:
    case TXpExprOp::NotEqual:
    case TXpExprOp::Less:
    case TXpExprOp::LessEqual:
    case TXpExprOp::Greater:
    case TXpExprOp::GreaterEqual: {
      if (bool result; CompareLazily(expression, context, result)) return XpResult::FromBoolean(result);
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
      const double left = ToNumber(EvaluateFirst(*operands[0], context));
      const double right = ToNumber(EvaluateFirst(*operands[1], context));
      return Arithmetic(expression.Op, left, right);
    }
    case TXpExprOp::Negate: return XpResult::FromNumber(-ToNumber(EvaluateFirst(*operands[0], context)));
    case TXpExprOp::Union: return Union(Evaluate(*operands[0], context), Evaluate(*operands[1], context));
    case TXpExprOp::Function: return CallFunction(expression, context);
    case TXpExprOp::Path: return EvaluatePath(expression, context);
  }
  return {};
}

bool XpEvaluator::EvaluateBoolean(const TXpExprNode& expression, const TXpContext& context) {
  const auto& operands = expression.Operands;
  switch (expression.Op) {
    case TXpExprOp::Path:
      if (Walkable(expression)) return WalkPath(expression, context, &kAnyNode, [](TXpNode*) { return true; });
      break;
    case TXpExprOp::Or: return EvaluateBoolean(*operands[0], context) || EvaluateBoolean(*operands[1], context);
    case TXpExprOp::And: return EvaluateBoolean(*operands[0], context) && EvaluateBoolean(*operands[1], context);
    case TXpExprOp::Function:
      if (expression.FunctionKind == tkNot) return !EvaluateBoolean(*operands[0], context);
      if (expression.FunctionKind == tkFnBoolean) return EvaluateBoolean(*operands[0], context);
      break;
    default:
      if (bool result; IsComparison(expression.Op) && CompareLazily(expression, context, result)) return result;
      break;
  }
  return ToBoolean(Evaluate(expression, context));
}

XpResult XpEvaluator::EvaluateFirst(const TXpExprNode& expression, const TXpContext& context) {
  if (expression.Op == TXpExprOp::Union) {
    // The first node of a union is the earlier of the first nodes of its sides.
    XpResult left = EvaluateFirst(*expression.Operands[0], context);
    XpResult right = EvaluateFirst(*expression.Operands[1], context);
    if (left.Kind != vkNodeSet || right.Kind != vkNodeSet) ThrowExpectedNodeSet();
    XpNodes firsts;
    if (!left.Nodes.empty()) firsts.push_back(left.Nodes.front());
    if (!right.Nodes.empty()) firsts.push_back(right.Nodes.front());
    order_.SortUnique(firsts);
    firsts.resize(std::min<std::size_t>(firsts.size(), 1));
    return XpResult::FromNodes(std::move(firsts));
  }
  if (!Walkable(expression) || !WalkMeetsFirstFirst(expression.Steps)) return Evaluate(expression, context);
  TXpNode* first = nullptr;
  WalkPath(expression, context, &kAnyNode, [&first](TXpNode* node) {
    first = node;
    return true;
  });
  return XpResult::FromNodes(first ? XpNodes{first} : XpNodes{});
}

bool XpEvaluator::PathsShareAValue(const TXpExprNode& left, const TXpExprNode& right, const TXpContext& context) {
  std::unordered_set<std::u16string> rightValues;
  for (const TXpNode* node : Evaluate(right, context).Nodes) rightValues.insert(XpStringValue(*node));
  if (rightValues.empty()) return false;
  return WalkPath(left, context, nullptr,
                  [&rightValues](TXpNode* node) { return rightValues.contains(XpStringValue(*node)); });
}

bool XpEvaluator::PathsDifferInAValue(const TXpExprNode& left, const TXpExprNode& right, const TXpContext& context) {
  // Once one node of the left is known, the right differs from it somewhere, or is empty, or holds only its
  // value, and then the left must hold another.
  TXpNode* some = nullptr;
  WalkPath(left, context, &kAnyNode, [&some](TXpNode* node) {
    some = node;
    return true;
  });
  if (!some) return false;
  const std::u16string value = XpStringValue(*some);
  const auto differs = [&value](TXpNode* node) { return XpStringValue(*node) != value; };
  bool rightEmpty = true;
  if (WalkPath(right, context, nullptr, [&](TXpNode* node) {
        rightEmpty = false;
        return differs(node);
      }))
    return true;
  return !rightEmpty && WalkPath(left, context, nullptr, differs);
}

bool XpEvaluator::CompareLazily(const TXpExprNode& comparison, const TXpContext& context, bool& result) {
  const TXpExprNode& left = *comparison.Operands[0];
  const TXpExprNode& right = *comparison.Operands[1];
  if (Walkable(left) && Walkable(right)) {
    if (IsRelational(comparison.Op)) return false;
    result = comparison.Op == TXpExprOp::Equal ? PathsShareAValue(left, right, context)
                                               : PathsDifferInAValue(left, right, context);
    return true;
  }
  const bool pathOnLeft = Walkable(*comparison.Operands[0]);
  const TXpExprNode& path = *comparison.Operands[pathOnLeft ? 0 : 1];
  const TXpExprNode& atom = *comparison.Operands[pathOnLeft ? 1 : 0];
  if (!Walkable(path) || (atom.Op != TXpExprOp::Literal && atom.Op != TXpExprOp::Number)) return false;
  const XpResult other = Evaluate(atom, context);
  const TXpExprOp op = pathOnLeft ? comparison.Op : Mirror(comparison.Op);
  // The comparison with its literal is what the walk wants, the same for a node whenever it is asked.
  result = WalkPath(path, context, &comparison, [&](TXpNode* node) {
    XpResult value = XpResult::FromString(XpStringValue(*node));
    if (other.Kind == vkNumber) value = XpResult::FromNumber(ToNumber(value));
    return AtomsCompare(op, value, other);
  });
  return true;
}

template <class Visit>
bool XpEvaluator::WalkPath(const TXpExprNode& path, const TXpContext& context, const void* purpose, Visit&& visit) {
  TXpNode* start = PathStart(path, context.Node);
  const std::vector<TXpStep>& steps = path.Steps;
  // The first step starts from one node, so only later steps can meet a node twice.
  Walk walk{steps.size(), {}, purpose, steps.size()};
  for (std::size_t i = 1; i + 1 < steps.size(); ++i) {
    if (!FindsFromOneContext(steps[i].Axis)) {
      walk.FirstRepeating = i + 1;
      break;
    }
  }
  walk.Walked.resize(steps.size() - walk.FirstRepeating);
  if (purpose && walk.Walked.empty()) {
    // Predicates may read variables and the like, which change from one evaluation to the next.
    walk.FirstRemembering = 0;
    for (std::size_t i = 0; i < steps.size(); ++i)
      if (!steps[i].Predicates.empty()) walk.FirstRemembering = i + 1;
  }
  return WalkSteps(steps, 0, start, walk, visit);
}

template <class Offer>
bool XpEvaluator::OfferSiblings(const TXpStep& step, const Walk& walk, std::size_t index, bool ignoreCase,
                                TXpNode& parent, std::int32_t from, Offer& offer) {
  const TXpNodeList& siblings = parent.ChildNodes();
  const bool remember = index >= walk.FirstRemembering;
  std::int32_t i = remember ? step.LastScan.Start(parent, walk.Purpose, ignoreCase, from) : from;
  for (; i < siblings.GetLength(); ++i) {
    TXpNode* sibling = siblings.Item(i);
    if (IsPathNode(*sibling) && offer(sibling)) break;
  }
  if (remember) step.LastScan.Remember(parent, walk.Purpose, ignoreCase, from, i);
  return i < siblings.GetLength();
}

template <class Visit>
bool XpEvaluator::WalkSteps(const std::vector<TXpStep>& steps, std::size_t index, TXpNode* node, Walk& walk,
                            Visit& visit) {
  if (index == steps.size()) return visit(node);
  if (index >= walk.FirstRepeating && !walk.Walked[index - walk.FirstRepeating].insert(node).second) return false;
  const TXpStep& step = steps[index];
  if (step.PositionFree) {
    // The nodes of the common forward axes are tested one by one, so the walk stops where the answer is.
    const TXpDocument* document = node->GetOwnerDocument();
    const bool ignoreCase = document && document->IgnoreCase;
    auto offer = [&](TXpNode* candidate) {
      return PassesNodeTest(*candidate, step, ignoreCase) && PassesPredicates(step, candidate) &&
             WalkSteps(steps, index + 1, candidate, walk, visit);
    };
    switch (step.Axis) {
      case tkAxisSelf: return offer(node);
      case tkAxisChild:
        for (const auto& child : node->ChildNodes()) {
          if (IsPathNode(*child) && offer(child.get())) return true;
        }
        return false;
      case tkAxisFollowingSibling: {
        const std::int32_t at = node->NodeType() == ATTRIBUTE_NODE ? -1 : node->IndexInParent();
        if (at < 0) return false;
        return OfferSiblings(step, walk, index, ignoreCase, *node->ParentNode(), at + 1, offer);
      }
      case tkAxisDescendantOrSelf:
        if (offer(node)) return true;
        [[fallthrough]];
      case tkAxisDescendant: return VisitPathDescendants(*node, offer);
      default: break;
    }
  }
  XpNodes found;
  CollectAxis(*node, step, found);
  ApplyPredicates(step.Predicates, found);
  if (IsReverseAxis(step.Axis)) std::reverse(found.begin(), found.end());
  for (TXpNode* next : found) {
    if (WalkSteps(steps, index + 1, next, walk, visit)) return true;
  }
  return false;
}

bool XpEvaluator::PassesPredicates(const TXpStep& step, TXpNode* node) {
  const TXpContext context{node, 1, 1};
  for (const TXpExprPtr& predicate : step.Predicates) {
    if (!EvaluateBoolean(*predicate, context)) return false;
  }
  return true;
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

bool XpEvaluator::AppendNodes(const TXpExprNode& expression, const TXpContext& context, XpNodes& nodes) {
  const std::size_t start = nodes.size();
  if (expression.Op == TXpExprOp::Union) {
    if (!AppendNodes(*expression.Operands[0], context, nodes)) {
      Evaluate(*expression.Operands[1], context);  // its errors come first, as when both sides are evaluated
      ThrowExpectedNodeSet();
    }
    const std::size_t middle = nodes.size();
    if (!AppendNodes(*expression.Operands[1], context, nodes)) ThrowExpectedNodeSet();
    if (start > 0 || (middle > start && nodes.size() > middle)) order_.SortUnique(nodes);
    return true;
  }
  if (Walkable(expression) && expression.Steps.size() == 1 && expression.Steps.front().Predicates.empty()) {
    const TXpStep& step = expression.Steps.front();
    CollectAxis(*PathStart(expression, context.Node), step, nodes);
    if (IsReverseAxis(step.Axis)) std::reverse(nodes.begin() + static_cast<std::ptrdiff_t>(start), nodes.end());
    return true;
  }
  XpResult value = Evaluate(expression, context);
  if (value.Kind != vkNodeSet) return false;
  if (start == 0)
    nodes = std::move(value.Nodes);
  else
    nodes.insert(nodes.end(), value.Nodes.begin(), value.Nodes.end());
  return true;
}

XpResult XpEvaluator::EvaluatePath(const TXpExprNode& path, const TXpContext& context) {
  XpNodes nodes;
  auto step = path.Steps.begin();
  if (path.Filter) {
    XpResult start = Evaluate(*path.Filter, context);
    if (path.FilterPredicates.empty() && path.Steps.empty()) return start;
    if (start.Kind != vkNodeSet) ThrowExpectedNodeSet();
    nodes = std::move(start.Nodes);
    ApplyPredicates(path.FilterPredicates, nodes);
  } else {
    TXpNode* start = PathStart(path, context.Node);
    // The first step goes from the one start node directly, without a list holding it.
    if (step == path.Steps.end()) return XpResult::FromNodes({start});
    nodes = EvaluateStepFrom(*start, *step++);
  }
  for (; step != path.Steps.end(); ++step) {
    if (nodes.empty()) break;
    nodes = EvaluateStep(*step, nodes);
  }
  return XpResult::FromNodes(std::move(nodes));
}

XpNodes XpEvaluator::EvaluateStepFrom(TXpNode& context, const TXpStep& step) {
  XpNodes result;
  CollectAxis(context, step, result);
  ApplyPredicates(step.Predicates, result);
  if (IsReverseAxis(step.Axis)) std::reverse(result.begin(), result.end());
  return result;
}

XpNodes XpEvaluator::EvaluateStep(const TXpStep& step, const XpNodes& contexts) {
  if (contexts.size() == 1) return EvaluateStepFrom(*contexts.front(), step);
  // Context node sets are in document order. Without predicates, what some axes find from many contexts of
  // one tree is what they find from one of them, or from those inside no other: collecting it from each
  // would make such steps quadratic.
  const bool oneTree = RootOf(contexts.front()) == RootOf(contexts.back());
  if (step.Predicates.empty() && oneTree) {
    switch (step.Axis) {
      case tkAxisPreceding:
        // What comes before the last context and is not its ancestor comes before every other too.
        return EvaluateStepFrom(*contexts.back(), step);
      case tkAxisFollowing:
        // Everything after the subtree that ends first.
        return EvaluateStepFrom(*EarliestEnding(contexts), step);
      case tkAxisDescendant: return EvaluateFromOutermost(step, contexts);
      case tkAxisDescendantOrSelf:
        // An attribute or namespace node finds itself, which no other context's subtree holds.
        if (std::none_of(contexts.begin(), contexts.end(), [](const TXpNode* node) {
              return node->NodeType() == ATTRIBUTE_NODE || node->NodeType() == NAMESPACE_NODE;
            }))
          return EvaluateFromOutermost(step, contexts);
        break;
      default: break;
    }
  }
  XpNodes result;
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
    case tkAxisSelf: return result;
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
    default: break;
  }
  order_.SortUnique(result);
  return result;
}

TXpNode* XpEvaluator::EarliestEnding(const XpNodes& contexts) {
  TXpNode* earliest = contexts.front();
  XpDocumentOrder::Place earliestEnd = order_.PlaceOf(SubtreeEnd(earliest));
  for (TXpNode* context : contexts) {
    // A context after the earliest end starts a later subtree, and so do all that follow it.
    if (order_.PlaceOf(context) > earliestEnd) break;
    if (const XpDocumentOrder::Place end = order_.PlaceOf(SubtreeEnd(context)); end < earliestEnd) {
      earliest = context;
      earliestEnd = end;
    }
  }
  return earliest;
}

XpNodes XpEvaluator::EvaluateFromOutermost(const TXpStep& step, const XpNodes& contexts) {
  // The descendants of a context inside another are among the outer one's; the outer contexts left are
  // disjoint subtrees in document order, so what they find is in document order too.
  XpNodes result;
  XpNodes found;
  XpDocumentOrder::Place outerEnd;
  bool haveOuter = false;
  for (TXpNode* context : contexts) {
    if (haveOuter && order_.PlaceOf(context) <= outerEnd) continue;
    outerEnd = order_.PlaceOf(SubtreeEnd(context));
    haveOuter = true;
    found.clear();
    CollectAxis(*context, step, found);
    result.insert(result.end(), found.begin(), found.end());
  }
  return result;
}

void XpEvaluator::ApplyPredicates(const std::vector<TXpExprPtr>& predicates, XpNodes& nodes) {
  for (const TXpExprPtr& predicate : predicates) {
    if (nodes.empty()) return;
    if (predicate->Op == TXpExprOp::Number) {
      // A number selects the node at that position alone.
      const double at = predicate->Number;
      const bool inRange = at >= 1 && at <= static_cast<double>(nodes.size()) && std::trunc(at) == at;
      TXpNode* kept = inRange ? nodes[static_cast<std::size_t>(at) - 1] : nullptr;
      nodes.clear();
      if (kept) nodes.push_back(kept);
      continue;
    }
    XpNodes kept;
    const std::size_t size = nodes.size();
    for (std::size_t i = 0; i < size; ++i) {
      TXpContext context{nodes[i], i + 1, size};
      bool keep;
      if (NeverNumber(*predicate)) {
        keep = EvaluateBoolean(*predicate, context);
      } else {
        XpResult value = Evaluate(*predicate, context);
        keep = value.Kind == vkNumber ? value.Number == static_cast<double>(i + 1) : ToBoolean(value);
      }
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

bool XpEvaluateNodes(const TXpExpression& expression, const TXpContext& context, TXpDocument* callbacks,
                     TXpNodeList& nodes) {
  if (expression.Empty() || !context.Node) return false;
  detail::XpEvaluator evaluator(callbacks ? callbacks : context.Node->GetOwnerDocument());
  detail::XpNodes found;
  if (!evaluator.AppendNodes(*expression.Root(), context, found)) return false;
  // Taken into the list while the evaluator still holds whatever it borrowed them from.
  nodes.Reserve(nodes.GetLength() + static_cast<std::int32_t>(found.size()));
  for (TXpNode* node : found) nodes.Add(node);
  return true;
}

std::u16string XpEvaluateString(const TXpExpression& expression, const TXpContext& context, TXpDocument* callbacks) {
  if (expression.Empty() || !context.Node) return {};
  detail::XpEvaluator evaluator(callbacks ? callbacks : context.Node->GetOwnerDocument());
  return detail::ToString(evaluator.EvaluateFirst(*expression.Root(), context));
}

bool XpEvaluateBoolean(const TXpExpression& expression, const TXpContext& context, TXpDocument* callbacks) {
  if (expression.Empty() || !context.Node) return false;
  detail::XpEvaluator evaluator(callbacks ? callbacks : context.Node->GetOwnerDocument());
  return evaluator.EvaluateBoolean(*expression.Root(), context);
}

}  // namespace wendrel::xml
