#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "xml/node.h"
#include "xml/xpath_expression.h"

namespace wendrel::xslt {

// A set of node types, one bit per type (bit ELEMENT_NODE, ...); types from 64 on are never left out.
using TXpNodeTypes = std::uint64_t;
inline constexpr TXpNodeTypes kAnyNodeType = ~TXpNodeTypes{0};
inline bool XpHasNodeType(TXpNodeTypes types, int nodeType) { return nodeType >= 64 || (types >> nodeType & 1) != 0; }

// What kind of node a step of a pattern accepts.
enum class TXpPatternNodeClass { Element, Attribute, Text, Comment, ProcessingInstruction, AnyChild };

// A bracketed predicate of a step. Positional predicates (holding position() or last()) are evaluated with
// the node's position among its siblings that pass the step so far.
struct TXpPredicate {
  xml::TXpExpression Expression;
  bool Positional = false;
};

// One step of a location path pattern.
class TXpNodeTest {
 public:
  enum Kind { NameTest, NodeTypeTest, PILiteralTest, FailTest };

  Kind TestKind = NodeTypeTest;
  TXpPatternNodeClass NodeClass = TXpPatternNodeClass::Element;
  std::u16string LocalName;  // "*" for prefix:*; the target of processing-instruction('target')
  std::u16string NamespaceURI;
  std::vector<TXpPredicate> Predicates;

  bool Matches(xml::TXpNode* node) const;
  double DefaultPriority() const;

 private:
  bool MatchesTest(const xml::TXpNode* node) const;
  // Whether the first `count` predicates hold for node.
  bool PredicatesHold(xml::TXpNode* node, std::size_t count) const;
  bool PredicateHolds(xml::TXpNode* node, std::size_t index) const;
};

// One alternative of a pattern: an optional anchor ("/", "//", id(...), key(...)) and steps joined by "/"
// or "//".
class TXpLocationPathPattern {
 public:
  enum Anchor { NoAnchor, RootAnchor, DescendantRootAnchor, IdAnchor, KeyAnchor };

  Anchor PathAnchor = NoAnchor;
  xml::TXpExpression AnchorCall;  // the id() or key() call
  std::vector<TXpNodeTest> Steps;
  // DescendantBefore[i]: "//" rather than "/" stands before Steps[i] (for Steps[0], after the anchor).
  std::vector<bool> DescendantBefore;

  bool Matches(xml::TXpNode* node) const;
  double DefaultPriority() const;
  // The types of the nodes it can match: a caller passes over the others without trying the steps.
  TXpNodeTypes NodeTypes() const;

 private:
  // Step counts and nodes already known not to match, so that several "//" do not try the same ancestors
  // over and over.
  using Failures = std::set<std::pair<std::size_t, const xml::TXpNode*>>;

  bool MatchesFrom(std::size_t stepCount, xml::TXpNode* node, Failures& failures) const;
  bool MatchesAnchor(xml::TXpNode* node) const;
  bool MatchesBefore(std::size_t stepCount, xml::TXpNode* node, Failures& failures) const;
};

// A compiled match pattern: one location path pattern or a union of several.
class TXpPattern {
 public:
  explicit TXpPattern(std::u16string text) : text_(std::move(text)) {}

  const std::u16string& Text() const { return text_; }
  std::vector<TXpLocationPathPattern>& Alternatives() { return alternatives_; }
  const std::vector<TXpLocationPathPattern>& Alternatives() const { return alternatives_; }

  // list is the caller's node list; steps test against siblings, so it is not needed for matching.
  bool Matches(xml::TXpNode* node, const xml::TXpNodeList* list = nullptr) const;
  TXpNodeTypes NodeTypes() const;
  // The priority of its only alternative; for a union, that of the alternative that matched last, or the
  // largest of them before any match.
  double DefaultPriority() const;

 private:
  std::u16string text_;
  std::vector<TXpLocationPathPattern> alternatives_;
  mutable int matchedLast_ = -1;
};

// Compiles pattern texts. Prefixes are resolved through the namespace declarations in scope at owner (the
// style-sheet element that holds the pattern). Errors raise EXpXSLException.
class TXpPatternMaker {
 public:
  std::unique_ptr<TXpPattern> MakePattern(const std::u16string& text, const xml::TXpNode* owner) const;
};

}  // namespace wendrel::xslt
