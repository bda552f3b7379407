// Recursive-descent compiler from the token list to an expression tree, one function per grammar level.

#include <algorithm>
#include "xml/xpath_expression.h"

#include "xml/xpath_exception_detail.h"
#include "xml/xpath_lexer.h"
#include "xml/xpath_number.h"

namespace wendrel::xml {
namespace {

// Limits that keep hostile expressions from exhausting the stack: the nesting of parentheses, brackets
// and calls while compiling, and the height of the compiled tree (which evaluation walks recursively).
constexpr int kMaxNesting = 200;
// Adopt throws as soon as any node's Height exceeds this, so the tree's depth stays bounded for
// the recursive evaluator.
constexpr std::size_t kMaxHeight = 1000;

// Both limits raise this same error, whether it is the compiler's recursion or the compiled tree
// that grows too deep.
[[noreturn]] void ThrowTooDeep() { throw TXpXPathException(u"Expression is nested too deeply"); }

// Only Op is set; Height keeps its default until Adopt raises it for each child the node takes.
TXpExprPtr MakeNode(TXpExprOp op) {
  auto node = std::make_unique<TXpExprNode>();
  node->Op = op;
  return node;
}

// Records that node holds child, so that node is higher than child.
void Adopt(TXpExprNode& node, const TXpExprNode& child) {
  // Calling this once per child leaves Height one above the tallest child: children of heights 3
  // and 5 give 6. Order of calls does not matter.
  node.Height = std::max(node.Height, child.Height + 1);
  if (node.Height > kMaxHeight) ThrowTooDeep();
}

// Heights are checked before the operands move in; if the limit throws, left and right are still
// owned by the parameters and are freed. Left goes first, so Operands keeps source order.
TXpExprPtr MakeBinary(TXpExprOp op, TXpExprPtr left, TXpExprPtr right) {
  auto node = MakeNode(op);
  Adopt(*node, *left);
  Adopt(*node, *right);
  node->Operands.push_back(std::move(left));
  node->Operands.push_back(std::move(right));
  return node;
}

// Counts the nesting of the compiler's recursion for as long as it lives.
class NestingGuard {
 public:
  explicit NestingGuard(int& depth) : depth_(depth) {
    // The count rises before the check, so with kMaxNesting 200 the 201st open level throws.
    if (++depth_ > kMaxNesting) ThrowTooDeep();
  }
  // Runs on normal return and when a nested call throws, so the count falls back as the recursion
  // unwinds.
  ~NestingGuard() { --depth_; }
  // Copies are forbidden so each increment is matched by exactly one decrement.
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  int& depth_;
};

// Functions whose value is never a number, so a predicate made of them never selects by position.
bool NeverNumberFunction(int kind) {
  // Any kind not listed, such as count, sum, number, position or last, falls to the default and is
  // treated as possibly numeric.
  switch (kind) {
    case tkNot:
    case tkFnTrue:
    case tkFnFalse:
    case tkFnBoolean:
    case tkFnContains:
    case tkFnStartsWith:
    case tkFnLang:
    case tkFnElementAvailable:
    case tkFnFunctionAvailable:
    case tkFnString:
    case tkFnConcat:
    case tkFnSubstring:
    case tkFnSubstringBefore:
    case tkFnSubstringAfter:
    case tkFnNormalizeSpace:
    case tkFnTranslate:
    case tkFnLocalName:
    case tkFnName:
    case tkFnNamespaceUri:
    case tkFnGenerateId:
    case tkFnId:
    case tkFnKey:
    case tkFnCurrent:
    case tkFnDocument: return true;
    default: return false;
  }
}

// True when the expression reads the context position or size (not counting the predicates of paths
// inside it, which have contexts of their own).
bool ReadsContextPosition(const TXpExprNode& node) {
  // Recursion follows Filter and Operands but not Steps or FilterPredicates. "position() = 2"
  // answers true, while "a[position() = 2]" answers false, because its predicate belongs to the
  // step.
  if (node.Op == TXpExprOp::Function && (node.FunctionKind == tkFnLast || node.FunctionKind == tkFnPosition)) {
    return true;
  }
  if (node.Filter && ReadsContextPosition(*node.Filter)) return true;
  return std::any_of(node.Operands.begin(), node.Operands.end(),
                     [](const TXpExprPtr& operand) { return ReadsContextPosition(*operand); });
}

// True when the predicate's outcome for a node does not depend on the node's position: its value is never
// a number and it does not read position() or last().
bool PositionIndependent(const TXpExprNode& predicate) {
  // An allowlist: Number, Variable, Negate and the arithmetic operators reach the default, since
  // their value may be a number. A numeric predicate selects by position. [@id = 'x'] passes, [2]
  // fails here, and [position() > 1] fails in the check below.
  switch (predicate.Op) {
    case TXpExprOp::Literal:
    case TXpExprOp::Path:
    case TXpExprOp::Union:
    case TXpExprOp::Or:
    case TXpExprOp::And:
    case TXpExprOp::Equal:
    case TXpExprOp::NotEqual:
    case TXpExprOp::Less:
    case TXpExprOp::LessEqual:
    case TXpExprOp::Greater:
    case TXpExprOp::GreaterEqual: break;
    case TXpExprOp::Function:
      if (!NeverNumberFunction(predicate.FunctionKind)) return false;
      break;
    default: return false;
  }
  return !ReadsContextPosition(predicate);
}

// The inclusive range of argument counts for one function kind.
struct Arity {
  int kind;
  std::size_t min;
  std::size_t max;
};

// The largest size_t, so no argument count can exceed it.
constexpr std::size_t kAnyCount = static_cast<std::size_t>(-1);

// How many arguments each function takes. count() and sum() without an argument count the context
// node's siblings; concat() with one argument is accepted.
constexpr Arity kArities[] = {
    {tkFnLast, 0, 0},
    {tkFnPosition, 0, 0},
    {tkFnTrue, 0, 0},
    {tkFnFalse, 0, 0},
    {tkFnCurrent, 0, 0},
    {tkFnCount, 0, 1},
    {tkFnSum, 0, 1},
    {tkFnId, 1, 1},
    {tkNot, 1, 1},
    {tkFnBoolean, 1, 1},
    {tkFnNumber, 0, 1},
    {tkFnString, 0, 1},
    {tkFnFloor, 1, 1},
    {tkFnCeiling, 1, 1},
    {tkFnRound, 1, 1},
    {tkFnStringLength, 0, 1},
    {tkFnNormalizeSpace, 0, 1},
    {tkFnConcat, 1, kAnyCount},
    {tkFnContains, 2, 2},
    {tkFnStartsWith, 2, 2},
    {tkFnSubstringBefore, 2, 2},
    {tkFnSubstringAfter, 2, 2},
    {tkFnSubstring, 2, 3},
    {tkFnTranslate, 3, 3},
    {tkFnLang, 1, 1},
    {tkFnLocalName, 0, 1},
    {tkFnName, 0, 1},
    {tkFnNamespaceUri, 0, 1},
    {tkFnGenerateId, 0, 1},
    {tkFnKey, 2, 2},
    {tkFnDocument, 1, 2},
    {tkFnUnparsedEntityUri, 1, 1},
    {tkFnFormatNumber, 2, 3},
    {tkFnElementAvailable, 1, 1},
    {tkFnFunctionAvailable, 1, 1},
    {tkFnSystemProperty, 1, 1},
};

// Raises the syntax error for a call with too few or too many arguments.
void CheckArity(int kind, std::size_t count) {
  // The table is searched linearly; a kind that is not listed passes unchecked. substring('a') has
  // count 1 below min 2 and reports a missing comma. foo() with min 1 reports a missing name.
  // true(1) reports a missing close parenthesis.
  for (const Arity& arity : kArities) {
    if (arity.kind != kind) continue;
    if (count < arity.min) ThrowExpectedToken(count == 0 ? tkName : tkComma);
    if (count > arity.max) ThrowExpectedToken(tkCloseParen);
    return;
  }
}

// The compiler refers to the token list, so the tokens must outlive it. pos_ only moves forward,
// and each level leaves it on the first token it cannot use. Precedence rises from or, through
// and, equality, relational, additive, multiplicative and unary, to union and path.
class Compiler {
 public:
  Compiler(const TXpTokenList& tokens, std::size_t index) : tokens_(tokens), pos_(index) {}

  // The loop makes operators left-associative: "a or b or c" becomes Or(Or(a, b), c). Expr is
  // re-entered for parentheses, predicates and arguments, so the guard counts those levels.
  TXpExprPtr Expr() {
    NestingGuard guard(nesting_);
    auto left = AndExpr();
    while (Accept(tkOr)) left = MakeBinary(TXpExprOp::Or, std::move(left), AndExpr());
    return left;
  }

  // The index just past the last token consumed; Compile hands it back to its caller.
  std::size_t Position() const { return pos_; }

 private:
  // Past the end this answers tkNone, so lookahead never reads out of range. Take does no bound
  // check; callers first see the kind through Peek.
  int Peek(std::size_t ahead = 0) const { return pos_ + ahead < tokens_.size() ? tokens_[pos_ + ahead].Kind : tkNone; }
  const TXpXqlToken& Take() { return tokens_[pos_++]; }
  bool Accept(int kind) {
    if (Peek() != kind) return false;
    ++pos_;
    return true;
  }
  void Expect(int kind) {
    if (!Accept(kind)) ThrowExpectedToken(kind);
  }

  TXpExprPtr AndExpr() {
    auto left = EqualityExpr();
    while (Accept(tkAnd)) left = MakeBinary(TXpExprOp::And, std::move(left), EqualityExpr());
    return left;
  }

  TXpExprPtr EqualityExpr() {
    auto left = RelationalExpr();
    for (;;) {
      TXpExprOp op;
      if (Accept(tkEqual)) {
        op = TXpExprOp::Equal;
      } else if (Accept(tkNotEqual)) {
        op = TXpExprOp::NotEqual;
      } else {
        return left;
      }
      // Left-associative: "a = b != c" becomes NotEqual(Equal(a, b), c).
      left = MakeBinary(op, std::move(left), RelationalExpr());
    }
  }

  TXpExprPtr RelationalExpr() {
    auto left = AdditiveExpr();
    for (;;) {
      TXpExprOp op;
      switch (Peek()) {
        case tkLess: op = TXpExprOp::Less; break;
        case tkLessEqual: op = TXpExprOp::LessEqual; break;
        case tkGreater: op = TXpExprOp::Greater; break;
        case tkGreaterEqual: op = TXpExprOp::GreaterEqual; break;
        default: return left;
      }
      // The operator is consumed only after the switch recognizes it.
      ++pos_;
      left = MakeBinary(op, std::move(left), AdditiveExpr());
    }
  }

  TXpExprPtr AdditiveExpr() {
    auto left = MultiplicativeExpr();
    for (;;) {
      TXpExprOp op;
      if (Accept(tkPlus)) {
        op = TXpExprOp::Add;
      } else if (Accept(tkMinus)) {
        op = TXpExprOp::Subtract;
      } else {
        return left;
      }
      left = MakeBinary(op, std::move(left), MultiplicativeExpr());
    }
  }

  TXpExprPtr MultiplicativeExpr() {
    auto left = UnaryExpr();
    for (;;) {
      TXpExprOp op;
      switch (Peek()) {
        case tkStar:
        // Both tkStar and tkMul mean multiplication here, because the left operand is already
        // complete.
        case tkMul: op = TXpExprOp::Multiply; break;
        case tkDiv: op = TXpExprOp::Divide; break;
        case tkMod: op = TXpExprOp::Modulo; break;
        case tkQuo: op = TXpExprOp::Quotient; break;
        default: return left;
      }
      ++pos_;
      left = MakeBinary(op, std::move(left), UnaryExpr());
    }
  }

  // Each "-" recurses under its own guard, so "----1" nests four Negate nodes and counts four
  // levels. Union binds tighter, so "-a|b" negates the whole union.
  TXpExprPtr UnaryExpr() {
    if (Accept(tkMinus)) {
      NestingGuard guard(nesting_);
      auto node = MakeNode(TXpExprOp::Negate);
      auto operand = UnaryExpr();
      Adopt(*node, *operand);
      node->Operands.push_back(std::move(operand));
      return node;
    }
    return UnionExpr();
  }

  TXpExprPtr UnionExpr() {
    auto left = PathExpr();
    while (Accept(tkUnion)) left = MakeBinary(TXpExprOp::Union, std::move(left), PathExpr());
    return left;
  }

  static bool StartsPrimary(int kind) {
    switch (kind) {
      case tkNumber:
      case tkLiteral:
      case tkVariable:
      case tkOpenParen: return true;
      default: return IsFunctionKind(kind);
    }
  }

  static bool StartsStep(int kind) {
    switch (kind) {
      case tkName:
      case tkStar:
      case tkAt:
      case tkDot:
      case tkDotDot: return true;
      default: return IsAxisKind(kind) || IsNodeTypeTestKind(kind);
    }
  }

  // A primary with no predicates and no following slash is returned as is, so "1" or "$x" is never
  // wrapped in a Path. "$x[1]/a" becomes a Path with Filter $x, FilterPredicates [1] and one step
  // a.
  TXpExprPtr PathExpr() {
    const int kind = Peek();
    if (StartsPrimary(kind)) {
      auto primary = PrimaryExpr();
      std::vector<TXpExprPtr> predicates = Predicates();
      if (predicates.empty() && Peek() != tkSlash && Peek() != tkDoubleSlash) return primary;
      auto path = MakeNode(TXpExprOp::Path);
      // Heights are counted before the filter and its predicates move into the path.
      Adopt(*path, *primary);
      for (const auto& predicate : predicates) Adopt(*path, *predicate);
      path->Filter = std::move(primary);
      path->FilterPredicates = std::move(predicates);
      StepsAfterSlash(*path);
      return path;
    }
    auto path = MakeNode(TXpExprOp::Path);
    // Steps are optional after "/", so "/" alone gives an absolute path with no steps.
    if (kind == tkSlash) {
      ++pos_;
      path->Absolute = true;
      if (StartsStep(Peek())) RelativePath(*path);
      return path;
    }
    // "//" is left unconsumed so that StepsAfterSlash applies the same expansion as it does for
    // later "//".
    if (kind == tkDoubleSlash) {
      path->Absolute = true;
      StepsAfterSlash(*path);
      return path;
    }
    if (!StartsStep(kind)) ThrowExpectedToken(tkName);
    RelativePath(*path);
    return path;
  }

  void RelativePath(TXpExprNode& path) {
    AddStep(path, Step());
    StepsAfterSlash(path);
  }

  // PositionFree is true when every predicate is position-independent, including when the step has
  // no predicates.
  void AddStep(TXpExprNode& path, TXpStep step) {
    for (const auto& predicate : step.Predicates) Adopt(path, *predicate);
    step.PositionFree = std::all_of(step.Predicates.begin(), step.Predicates.end(),
                                    [](const TXpExprPtr& p) { return PositionIndependent(*p); });
    path.Steps.push_back(std::move(step));
  }

  // Reads further steps while "/" or "//" follows.
  void StepsAfterSlash(TXpExprNode& path) {
    for (;;) {
      if (Accept(tkSlash)) {
        AddStep(path, Step());
      } else if (Accept(tkDoubleSlash)) {
        TXpStep step = Step();
        // "//" abbreviates descendant-or-self::node()/; a child step whose predicates do not depend on
        // positions selects the same nodes directly from the descendant axis.
        const bool direct =
            step.Axis == tkAxisChild && std::all_of(step.Predicates.begin(), step.Predicates.end(),
                                                    [](const TXpExprPtr& p) { return PositionIndependent(*p); });
        // "//a[@b]" becomes the single step descendant::a[@b]. "//a[1]" keeps two steps, because
        // [1] picks the first a among each parent's children, not the first a in the document.
        if (direct) {
          step.Axis = tkAxisDescendant;
        } else {
          TXpStep any;
          any.Axis = tkAxisDescendantOrSelf;
          AddStep(path, std::move(any));
        }
        AddStep(path, std::move(step));
      } else {
        return;
      }
    }
  }

  TXpStep Step() {
    TXpStep step;
    const int kind = Peek();
    // "." and ".." take no node test, but predicates after them are still read.
    if (kind == tkDot || kind == tkDotDot) {
      ++pos_;
      step.Axis = kind == tkDot ? tkAxisSelf : tkAxisParent;
      step.Predicates = Predicates();
      return step;
    }
    if (kind == tkAt) {
      ++pos_;
      step.Axis = tkAxisAttribute;
    } else if (IsAxisKind(kind)) {
      ++pos_;
      step.Axis = kind;
    }
    NodeTest(step);
    step.Predicates = Predicates();
    return step;
  }

  void NodeTest(TXpStep& step) {
    const int kind = Peek();
    if (kind == tkStar) {
      ++pos_;
      step.Test = TXpNodeTestKind::Any;
      return;
    }
    if (kind == tkName) {
      std::u16string name = Take().Text;
      // "prefix:*" arrives as one name token: "xs:*" becomes PrefixAny with Name "xs". The size
      // check keeps a bare ":*" as a plain Name.
      if (name.size() > 2 && name.ends_with(u":*")) {
        step.Test = TXpNodeTestKind::PrefixAny;
        name.resize(name.size() - 2);
      } else {
        step.Test = TXpNodeTestKind::Name;
      }
      step.Name = std::move(name);
      return;
    }
    if (!IsNodeTypeTestKind(kind)) ThrowExpectedToken(tkName);
    ++pos_;
    Expect(tkOpenParen);
    switch (kind) {
      case tkTextTest: step.Test = TXpNodeTestKind::Text; break;
      case tkCommentTest: step.Test = TXpNodeTestKind::Comment; break;
      case tkNodeTest: step.Test = TXpNodeTestKind::Node; break;
      default:
        // The only kind left is the processing-instruction test. Its optional literal target sets
        // HasTarget, which tells an absent target from an empty one.
        step.Test = TXpNodeTestKind::ProcessingInstruction;
        if (Peek() == tkLiteral) {
          step.Name = Take().Text;
          step.HasTarget = true;
        }
        break;
    }
    Expect(tkCloseParen);
  }

  // Each bracket compiles a full Expr, so predicates count toward the nesting limit.
  std::vector<TXpExprPtr> Predicates() {
    std::vector<TXpExprPtr> predicates;
    while (Accept(tkOpenBracket)) {
      predicates.push_back(Expr());
      Expect(tkCloseBracket);
    }
    return predicates;
  }

  TXpExprPtr PrimaryExpr() {
    const TXpXqlToken& token = Take();
    switch (token.Kind) {
      case tkNumber: {
        auto node = MakeNode(TXpExprOp::Number);
        node->Number = XpTextToFloat(token.Text);
        // The source text is kept alongside the converted value.
        node->Text = token.Text;
        return node;
      }
      case tkLiteral: {
        auto node = MakeNode(TXpExprOp::Literal);
        node->Text = token.Text;
        return node;
      }
      case tkVariable: {
        auto node = MakeNode(TXpExprOp::Variable);
        node->Text = token.Text;
        return node;
      }
      case tkOpenParen: {
        // Parentheses add no node of their own: "(a)" compiles to the same tree as "a".
        auto inner = Expr();
        Expect(tkCloseParen);
        return inner;
      }
      // StartsPrimary admitted only function kinds besides the cases above.
      default: return FunctionCall(token);
    }
  }

  TXpExprPtr FunctionCall(const TXpXqlToken& name) {
    auto node = MakeNode(TXpExprOp::Function);
    node->FunctionKind = name.Kind;
    node->Text = name.Text;
    Expect(tkOpenParen);
    if (!Accept(tkCloseParen)) {
      do {
        auto argument = Expr();
        Adopt(*node, *argument);
        node->Operands.push_back(std::move(argument));
      } while (Accept(tkComma));
      Expect(tkCloseParen);
    }
    // Arity is checked after the closing parenthesis, so a missing parenthesis is reported first.
    CheckArity(node->FunctionKind, node->Operands.size());
    return node;
  }

  const TXpTokenList& tokens_;
  std::size_t pos_;
  // Counts the live NestingGuards, which is the current recursion depth.
  int nesting_ = 0;
};

}  // namespace

TXpExpression TXpExpression::Compile(const TXpTokenList& tokens, std::size_t& index) {
  // index is read and updated. Starting at or past the end gives an empty expression. Compiling
  // stops at the first token that cannot continue the expression: for the tokens "a ]" from 0, it
  // compiles a and leaves index at 1.
  if (index >= tokens.size()) return TXpExpression();
  Compiler compiler(tokens, index);
  TXpExprPtr root = compiler.Expr();
  index = compiler.Position();
  return TXpExpression(std::move(root));
}

TXpExpression TXpExpression::Compile(std::u16string_view expression) {
  // The whole string is tokenized, and compiling starts from its first token.
  const TXpTokenList tokens = TXpXPathParser().Tokenize(expression);
  std::size_t index = 0;
  return Compile(tokens, index);
}

}  // namespace wendrel::xml
