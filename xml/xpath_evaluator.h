#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "xml/xpath_document_order_detail.h"
#include "xml/xpath_expression.h"
#include "xml/xpath_value.h"

namespace wendrel::xml {

class TXpDocument;
class TXpNode;
class TXpNodeList;

// The context of an evaluation: the context node and its position (from 1) in a context list of Size
// nodes.
struct TXpContext {
  TXpNode* Node = nullptr;
  std::size_t Position = 1;
  std::size_t Size = 1;
};

// Evaluates a compiled expression. The callbacks (variables, keys, documents, unknown functions and the
// like) are those of `callbacks`, by default of the context node's owner document; a host evaluating on
// nodes of other trees (loaded documents, result tree fragments) passes the document it bound. The caller
// owns the answered value; an empty expression answers nullptr.
std::unique_ptr<TXpValue> XpEvaluate(const TXpExpression& expression, const TXpContext& context,
                                     TXpDocument* callbacks = nullptr);
// For a value that is a node set: its nodes added to nodes, in document order, and True. False (nodes
// untouched) for any other value and for an empty expression. Spares the value a caller would only take
// the nodes from.
bool XpEvaluateNodes(const TXpExpression& expression, const TXpContext& context, TXpDocument* callbacks,
                     TXpNodeList& nodes);
// The value converted to a string (a node set gives its first node's string value); "" for an empty
// expression.
std::u16string XpEvaluateString(const TXpExpression& expression, const TXpContext& context,
                                TXpDocument* callbacks = nullptr);
// The value converted to a Boolean; False for an empty expression.
bool XpEvaluateBoolean(const TXpExpression& expression, const TXpContext& context, TXpDocument* callbacks = nullptr);

namespace detail {

using XpNodes = std::vector<TXpNode*>;

// The value of a part of an expression while it is evaluated. Node sets are in document order without
// duplicates; their nodes are borrowed from the trees (and from the values the evaluator holds).
struct XpResult {
  std::uint8_t Kind = vkNone;
  bool Boolean = false;
  double Number = 0;
  std::u16string String;
  XpNodes Nodes;

  static XpResult FromBoolean(bool value);
  static XpResult FromNumber(double value);
  static XpResult FromString(std::u16string value);
  static XpResult FromNodes(XpNodes nodes);
};

bool ToBoolean(const XpResult& value);
double ToNumber(const XpResult& value);
std::u16string ToString(const XpResult& value);

class XpEvaluator {
 public:
  // callbacks: the document whose handlers answer variables, keys and the like (may be nullptr).
  explicit XpEvaluator(TXpDocument* callbacks) : callbacks_(callbacks) {}

  XpResult Evaluate(const TXpExprNode& expression, const TXpContext& context);
  // The value converted to a Boolean. Paths are walked only until a node settles the answer.
  bool EvaluateBoolean(const TXpExprNode& expression, const TXpContext& context);
  // Appends the nodes of an expression whose value is a node set to nodes, in document order; False (nodes
  // untouched) for a value of another kind. Unions and single steps put their nodes straight into nodes,
  // without a set of their own; a union orders all it appended.
  bool AppendNodes(const TXpExprNode& expression, const TXpContext& context, XpNodes& nodes);
  // The value, except that a node set holds at most its first node; paths whose first node a walk meets
  // first are walked only up to it.
  XpResult EvaluateFirst(const TXpExprNode& expression, const TXpContext& context);

 private:
  // Calls visit on the nodes of a path without filter expression, stopping as soon as visit answers True;
  // answers whether it stopped. Nodes come depth first, in document order within each step, and may come
  // more than once. purpose names what visit wants when its answer depends on the node alone (the same
  // purpose, the same answer for a node, from one evaluation to the next), so that following-sibling steps
  // may reuse what earlier walks learnt; nullptr when it depends on more.
  template <class Visit>
  bool WalkPath(const TXpExprNode& path, const TXpContext& context, const void* purpose, Visit&& visit);
  // What one walk has seen: from the first step whose context nodes may repeat (a step after one that can
  // find a node from several contexts, as in //a//b), the nodes already walked at each step. A node met
  // again there settles nothing new, and walking it again would make such paths exponential.
  struct Walk {
    std::size_t FirstRepeating;
    std::vector<std::unordered_set<const TXpNode*>> Walked;  // per step from FirstRepeating on
    const void* Purpose;
    // The first step from which on what a walk finds from a node depends on that node alone: no step
    // after it has predicates, and no node is skipped for having been walked.
    std::size_t FirstRemembering;
  };
  // Offers the children of parent from index from on, in order, until offer accepts one; answers whether
  // one was accepted. A step may start where an earlier walk found its answer (see XpSiblingScan).
  template <class Offer>
  bool OfferSiblings(const TXpStep& step, const Walk& walk, std::size_t index, bool ignoreCase, TXpNode& parent,
                     std::int32_t from, Offer& offer);
  // A comparison of two paths by = or != (some node of each with equal, or with different, string
  // values), walking the paths only as far as the answer needs.
  bool PathsShareAValue(const TXpExprNode& left, const TXpExprNode& right, const TXpContext& context);
  bool PathsDifferInAValue(const TXpExprNode& left, const TXpExprNode& right, const TXpContext& context);
  template <class Visit>
  bool WalkSteps(const std::vector<TXpStep>& steps, std::size_t index, TXpNode* node, Walk& walk, Visit& visit);
  // A node set compared with a literal, settled by the first node that satisfies the comparison. False
  // (result untouched) when the comparison has another shape.
  bool CompareLazily(const TXpExprNode& comparison, const TXpContext& context, bool& result);
  // Whether a node passes every predicate of a step whose predicates do not depend on positions.
  bool PassesPredicates(const TXpStep& step, TXpNode* node);
  XpResult EvaluatePath(const TXpExprNode& path, const TXpContext& context);
  XpNodes EvaluateStep(const TXpStep& step, const XpNodes& contexts);
  XpNodes EvaluateStepFrom(TXpNode& context, const TXpStep& step);
  // Of contexts in document order, the one whose subtree ends first.
  TXpNode* EarliestEnding(const XpNodes& contexts);
  // A downward step without predicates from the contexts that lie inside no other context.
  XpNodes EvaluateFromOutermost(const TXpStep& step, const XpNodes& contexts);
  void ApplyPredicates(const std::vector<TXpExprPtr>& predicates, XpNodes& nodes);
  XpResult Compare(TXpExprOp op, const XpResult& left, const XpResult& right);
  XpResult Union(XpResult left, XpResult right);
  XpResult Arithmetic(TXpExprOp op, double left, double right);

  // The function library (xpath_functions.cpp).
  XpResult CallFunction(const TXpExprNode& call, const TXpContext& context);
  XpResult LookUpVariable(const std::u16string& name, const TXpContext& context);
  XpResult Id(const XpResult& argument, const TXpContext& context);
  XpResult Key(const TXpExprNode& call, const TXpContext& context);
  XpResult Document(const TXpExprNode& call, const TXpContext& context);
  XpResult UnparsedEntityUri(const std::u16string& name, const TXpContext& context);
  XpResult SystemProperty(const std::u16string& name);
  XpResult UnknownFunction(const TXpExprNode& call, const TXpContext& context);
  // The argument's value, or the context node as a node set when the call has no argument.
  XpResult ArgumentOrContext(const TXpExprNode& call, const TXpContext& context);
  std::u16string StringArgument(const TXpExprNode& call, std::size_t index, const TXpContext& context);
  double NumberArgument(const TXpExprNode& call, std::size_t index, const TXpContext& context);
  // Keeps nodes answered by handlers alive until the evaluation ends.
  void Hold(std::unique_ptr<TXpNodeList> nodes);

  TXpDocument* callbacks_;
  XpDocumentOrder order_;
  std::vector<std::unique_ptr<TXpValue>> heldValues_;
  std::vector<std::unique_ptr<TXpNodeList>> heldLists_;
};

}  // namespace detail
}  // namespace wendrel::xml
