#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "xml/xpath_sibling_scan_detail.h"
#include "xml/xpath_token.h"

namespace wendrel::xml {

class TXpNode;
struct TXpExprNode;
using TXpExprPtr = std::unique_ptr<TXpExprNode>;

// What a location step tests the nodes of its axis for.
enum class TXpNodeTestKind { Name, Any, PrefixAny, Text, Comment, ProcessingInstruction, Node };

struct TXpStep {
  int Axis = tkAxisChild;  // an axis token kind
  TXpNodeTestKind Test = TXpNodeTestKind::Node;
  std::u16string Name;     // the name, the prefix of "prefix:*", or the target of processing-instruction()
  bool HasTarget = false;  // processing-instruction() with a literal
  std::vector<TXpExprPtr> Predicates;
  // Set when the expression's prefixes were resolved (TXpExpression::ResolvePrefixes): a name or "prefix:*"
  // test then compares the namespace URI and the local name ("" for "prefix:*") instead of the written name.
  bool ByNamespace = false;
  std::u16string NamespaceURI;
  std::u16string LocalName;
  // No predicate depends on positions, so each node of the axis can be tested on its own.
  bool PositionFree = false;
  // What the walks of a following-sibling step learnt, kept from one evaluation to the next.
  mutable detail::XpSiblingScan LastScan;
};

enum class TXpExprOp {
  Literal,
  Number,
  Variable,
  Or,
  And,
  Equal,
  NotEqual,
  Less,
  LessEqual,
  Greater,
  GreaterEqual,
  Add,
  Subtract,
  Multiply,
  Divide,
  Modulo,
  Quotient,
  Negate,
  Union,
  Function,  // FunctionKind and Text (the name) say which
  Path,
};

// One node of a compiled expression.
struct TXpExprNode {
  TXpExprOp Op = TXpExprOp::Literal;
  std::u16string Text;  // literal text, variable name, function name
  double Number = 0;
  int FunctionKind = tkNone;
  std::vector<TXpExprPtr> Operands;  // operands of an operator, arguments of a function

  // A path: an optional filter expression (a primary with its predicates) or an absolute start, then
  // the steps.
  TXpExprPtr Filter;
  std::vector<TXpExprPtr> FilterPredicates;
  bool Absolute = false;
  std::vector<TXpStep> Steps;

  std::size_t Height = 1;  // the longest chain of nodes from this one down
};

// An expression compiled once from its tokens and evaluated any number of times.
class TXpExpression {
 public:
  TXpExpression() = default;
  explicit TXpExpression(TXpExprPtr root) : root_(std::move(root)) {}

  // Compiles the expression that starts at tokens[index] and leaves index on the first token that does
  // not belong to it (the expression ends at a token that cannot continue it, such as "]", "}", "," or
  // an operator word that no level combines). A missing token raises TXpDOMException code 12 with the
  // kind that was expected.
  static TXpExpression Compile(const TXpTokenList& tokens, std::size_t& index);
  // Tokenizes and compiles a whole expression; tokens after the expression are ignored.
  static TXpExpression Compile(std::u16string_view expression);

  // Binds the prefixes of the name tests to the namespaces in scope at `scope` (the element the expression
  // is written in): "p:name" and "p:*" then match by namespace URI whatever prefix the document uses, and
  // an unprefixed name matches only nodes in no namespace. A prefix not bound there keeps matching by the
  // written prefix. Names on the namespace axis are prefixes and stay as written.
  void ResolvePrefixes(const TXpNode& scope);

  const TXpExprNode* Root() const { return root_.get(); }
  bool Empty() const { return root_ == nullptr; }

 private:
  TXpExprPtr root_;
};

}  // namespace wendrel::xml
