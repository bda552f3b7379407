/*
 * Decides whether a node matches a compiled pattern, and supplies the default priority and
 * node-type mask used to choose among rules. TXpPattern tries its alternatives in order and
 * remembers which one matched. A TXpLocationPathPattern matches from right to left: the last step
 * is tested on the node, then the match climbs to the parent after "/" or to each ancestor after
 * "//", until the steps run out and the anchor is checked. TXpNodeTest checks node class and name,
 * then evaluates each predicate with the XPath evaluator, giving it the node's position among the
 * siblings that pass so far.
 */
#include <algorithm>
#include <cstddef>

#include "xml/node_list.h"
#include "xml/xpath_evaluator.h"
#include "xslt/pattern_detail.h"

namespace wendrel::xslt {

using xml::TXpNode;

namespace {

// These are the XSLT default priorities: 0 for a plain name, -0.25 for a prefix:* test, -0.5 for a
// node-type test or "*", and 0.5 for anything more complex.
constexpr double kPriorityName = 0;
constexpr double kPriorityPrefixAny = -0.25;
constexpr double kPriorityNodeType = -0.5;
constexpr double kPriorityOther = 0.5;

// Namespace declarations appear as attributes here, and attribute steps must not match them.
bool IsNamespaceDeclaration(const TXpNode* node) {
  const std::u16string& name = node->NodeName();
  return name == u"xmlns" || name.rfind(u"xmlns:", 0) == 0;
}

// CDATA sections count as text. node() in a child step matches every child-like kind but never
// attributes or documents.
bool IsOfClass(const TXpNode* node, TXpPatternNodeClass nodeClass) {
  switch (node->NodeType()) {
    case xml::ELEMENT_NODE:
      return nodeClass == TXpPatternNodeClass::Element || nodeClass == TXpPatternNodeClass::AnyChild;
    case xml::ATTRIBUTE_NODE: return nodeClass == TXpPatternNodeClass::Attribute && !IsNamespaceDeclaration(node);
    case xml::TEXT_NODE:
    case xml::CDATA_SECTION_NODE:
      return nodeClass == TXpPatternNodeClass::Text || nodeClass == TXpPatternNodeClass::AnyChild;
    case xml::COMMENT_NODE:
      return nodeClass == TXpPatternNodeClass::Comment || nodeClass == TXpPatternNodeClass::AnyChild;
    case xml::PROCESSING_INSTRUCTION_NODE:
      return nodeClass == TXpPatternNodeClass::ProcessingInstruction || nodeClass == TXpPatternNodeClass::AnyChild;
    default: return false;
  }
}

// The node types IsOfClass can accept for nodeClass.
TXpNodeTypes TypesOfClass(TXpPatternNodeClass nodeClass) {
  // Each node type number selects one bit of the mask.
  constexpr auto bit = [](int type) { return TXpNodeTypes{1} << type; };
  switch (nodeClass) {
    case TXpPatternNodeClass::Element: return bit(xml::ELEMENT_NODE);
    case TXpPatternNodeClass::Attribute: return bit(xml::ATTRIBUTE_NODE);
    case TXpPatternNodeClass::Text: return bit(xml::TEXT_NODE) | bit(xml::CDATA_SECTION_NODE);
    case TXpPatternNodeClass::Comment: return bit(xml::COMMENT_NODE);
    case TXpPatternNodeClass::ProcessingInstruction: return bit(xml::PROCESSING_INSTRUCTION_NODE);
    case TXpPatternNodeClass::AnyChild:
      return bit(xml::ELEMENT_NODE) | bit(xml::TEXT_NODE) | bit(xml::CDATA_SECTION_NODE) | bit(xml::COMMENT_NODE) |
             bit(xml::PROCESSING_INSTRUCTION_NODE);
  }
  // Reached only for a class value that none of the cases above handle.
  return kAnyNodeType;
}

// The namespace of a node as name tests see it: unprefixed attributes are in no namespace.
std::u16string NamespaceOf(const TXpNode* node) {
  // An unprefixed attribute has no namespace even when a default namespace is declared, so "@a"
  // matches it, while "@x:a" needs the prefix.
  if (node->NodeType() == xml::ATTRIBUTE_NODE && node->NodeName().find(u':') == std::u16string::npos) return {};
  return node->GetNamespaceURI();
}

std::unique_ptr<xml::TXpValue> Evaluate(const xml::TXpExpression& expression, TXpNode* node, std::size_t position,
                                        std::size_t size) {
  return xml::XpEvaluate(expression, xml::TXpContext{node, position, size});
}

}  // namespace

// A FailTest or a wrong node class rejects the node first. A processing-instruction target is
// compared with NodeName. A name test needs both the namespace and the local name to match, and a
// LocalName of "*" accepts any local name in that namespace.
bool TXpNodeTest::MatchesTest(const TXpNode* node) const {
  if (TestKind == FailTest || !IsOfClass(node, NodeClass)) return false;
  if (TestKind == PILiteralTest) return node->NodeName() == LocalName;
  if (TestKind != NameTest) return true;
  return NamespaceOf(node) == NamespaceURI && (LocalName == u"*" || node->GetLocalName() == LocalName);
}

bool TXpNodeTest::Matches(TXpNode* node) const {
  // Rejects a null node before testing it.
  return node && MatchesTest(node) && PredicatesHold(node, Predicates.size());
}

// Checks only the first count predicates, in order, and stops at the first that fails; sibling
// counting uses this to apply just the predicates before the current one.
bool TXpNodeTest::PredicatesHold(TXpNode* node, std::size_t count) const {
  for (std::size_t index = 0; index < count; ++index)
    if (!PredicateHolds(node, index)) return false;
  return true;
}

// Position and size start as 1 and 1. The sibling scan runs only when the predicate uses
// position() or last(), or when it returns a number. A number is compared with the node's
// position: for "item[2]" under a parent with children a, item, item, the second item is at
// position 2 and matches.
bool TXpNodeTest::PredicateHolds(TXpNode* node, std::size_t index) const {
  const TXpPredicate& predicate = Predicates[index];
  // The node's place among the siblings that pass the test and the predicates before this one.
  auto placeAmongSiblings = [&](std::size_t& position, std::size_t& size) {
    std::vector<TXpNode*> siblings;
    if (TXpNode* parent = node->ParentNode()) {
      if (node->NodeType() == xml::ATTRIBUTE_NODE) {
        if (parent->Attributes())
          for (const auto& attribute : *parent->Attributes()) siblings.push_back(attribute.get());
      } else {
        for (const auto& child : parent->ChildNodes()) siblings.push_back(child.get());
      }
    } else {
      // A node with no parent counts as its own only sibling, so it is at position 1 of 1.
      siblings.push_back(node);
    }
    position = 0;
    size = 0;
    for (TXpNode* sibling : siblings) {
      // A sibling is counted only when it passes the node test and every earlier predicate, so in
      // "b[@x][1]" only b elements that have @x are counted. The node itself always counts,
      // because it is tested only after its earlier predicates held.
      if (sibling != node && !(MatchesTest(sibling) && PredicatesHold(sibling, index))) continue;
      ++size;
      if (sibling == node) position = size;
    }
  };
  std::size_t position = 1;
  std::size_t size = 1;
  bool placed = false;
  if (predicate.Positional) {
    placeAmongSiblings(position, size);
    placed = true;
  }
  const std::unique_ptr<xml::TXpValue> value = Evaluate(predicate.Expression, node, position, size);
  // An evaluation that gives no value counts as a failed match.
  if (!value) return false;
  if (value->Kind() == xml::vkNumber) {
    if (!placed) placeAmongSiblings(position, size);
    return static_cast<double>(position) == value->AsNumber();
  }
  return value->GetAsBoolean();
}

// Any predicate raises the priority to 0.5, whatever the test.
double TXpNodeTest::DefaultPriority() const {
  if (!Predicates.empty()) return kPriorityOther;
  switch (TestKind) {
    case NameTest: return LocalName == u"*" ? kPriorityPrefixAny : kPriorityName;
    case PILiteralTest: return kPriorityName;
    case NodeTypeTest:
    case FailTest: return kPriorityNodeType;
  }
  return kPriorityOther;
}

bool TXpLocationPathPattern::Matches(TXpNode* node) const {
  if (!node) return false;
  // A path with no steps, such as "/" or a bare id('x'), tests its anchor on the node itself.
  if (Steps.empty()) return MatchesAnchor(node);
  // The failure memo lasts for one Matches call.
  Failures failures;
  return MatchesFrom(Steps.size(), node, failures);
}

// Steps[0 .. stepCount-1] and the anchor match with the last of those steps tested on node.
bool TXpLocationPathPattern::MatchesFrom(std::size_t stepCount, TXpNode* node, Failures& failures) const {
  if (!Steps[stepCount - 1].Matches(node)) return false;
  return MatchesBefore(stepCount - 1, node, failures);
}

// What stands before Steps[stepCount] matches, given that node matched Steps[stepCount]. A "//" tries every
// ancestor in turn (backtracking), and every climb stops at the top of the tree. Whether a node matches the
// steps before it depends on that node alone, so a failure is remembered where an earlier "//" could try
// the node again: without that, several "//" over a deep tree try combinations of ancestors.
bool TXpLocationPathPattern::MatchesBefore(std::size_t stepCount, TXpNode* node, Failures& failures) const {
  // With no anchor, or with a leading "//", nothing remains to check once every step has matched.
  if (stepCount == 0 && PathAnchor == NoAnchor) return true;
  if (stepCount == 0 && PathAnchor == DescendantRootAnchor) return true;
  // At stepCount 0 only the anchor is left to check. Otherwise the candidate must match
  // Steps[stepCount - 1] and everything before it.
  auto matchesAt = [&](TXpNode* candidate) {
    return stepCount == 0 ? MatchesAnchor(candidate) : MatchesFrom(stepCount, candidate, failures);
  };
  if (!DescendantBefore[stepCount]) {
    TXpNode* parent = node->ParentNode();
    return parent && matchesAt(parent);
  }
  // The memo is used only when an earlier step also follows "//", because only then can the same
  // ancestor be reached again for the same step through a different choice further out. Remembered
  // failures are keyed by (stepCount, ancestor), which is valid because the result depends on
  // those two values alone.
  const bool retried =
      stepCount > 0 &&
      std::count(DescendantBefore.begin(), DescendantBefore.begin() + static_cast<std::ptrdiff_t>(stepCount), true) > 0;
  for (TXpNode* ancestor = node->ParentNode(); ancestor; ancestor = ancestor->ParentNode()) {
    if (!retried) {
      if (matchesAt(ancestor)) return true;
      continue;
    }
    if (failures.count({stepCount, ancestor})) continue;
    if (matchesAt(ancestor)) return true;
    failures.insert({stepCount, ancestor});
  }
  return false;
}

bool TXpLocationPathPattern::MatchesAnchor(TXpNode* node) const {
  switch (PathAnchor) {
    // "/" matches only the document node.
    case RootAnchor: return node->NodeType() == xml::DOCUMENT_NODE;
    case IdAnchor:
    case KeyAnchor: {
      // The id() or key() call is evaluated with the node as its context; the anchor matches when
      // its result node-set contains that node.
      const std::unique_ptr<xml::TXpValue> value = Evaluate(AnchorCall, node, 1, 1);
      const xml::TXpNodeList* nodes = value ? value->GetAsNodeList() : nullptr;
      return nodes && nodes->IndexOf(node) >= 0;
    }
    case DescendantRootAnchor:
    case NoAnchor: return true;
  }
  return false;
}

TXpNodeTypes TXpLocationPathPattern::NodeTypes() const {
  if (!Steps.empty()) {
    const TXpNodeTest& last = Steps.back();
    // A FailTest step matches nothing, so its mask is 0. A path with no steps covers the document
    // for "/" and every type for a bare id() or key() call.
    return last.TestKind == TXpNodeTest::FailTest ? 0 : TypesOfClass(last.NodeClass);
  }
  return PathAnchor == RootAnchor ? TXpNodeTypes{1} << xml::DOCUMENT_NODE : kAnyNodeType;
}

double TXpLocationPathPattern::DefaultPriority() const {
  // Only an unanchored single-step path takes its step's priority; "/a" and "a/b" both get 0.5.
  if (PathAnchor == NoAnchor && Steps.size() == 1) return Steps[0].DefaultPriority();
  return kPriorityOther;
}

bool TXpPattern::Matches(TXpNode* node, const xml::TXpNodeList* /*list*/) const {
  for (std::size_t index = 0; index < alternatives_.size(); ++index)
    if (alternatives_[index].Matches(node)) {
      // matchedLast_ records the first alternative that matched, and DefaultPriority later reads
      // it, so the priority reflects the most recent successful Matches.
      matchedLast_ = static_cast<int>(index);
      return true;
    }
  return false;
}

TXpNodeTypes TXpPattern::NodeTypes() const {
  TXpNodeTypes types = 0;
  // Ors together the masks of all alternatives.
  for (const TXpLocationPathPattern& alternative : alternatives_) types |= alternative.NodeTypes();
  return types;
}

// With one alternative, that alternative's priority is used. After a match, the matched
// alternative's priority is used. Otherwise the highest priority of any alternative is used, and
// never less than -0.5: "a | b[1]" gives 0.5 before a match and 0 after matching an a.
double TXpPattern::DefaultPriority() const {
  if (alternatives_.size() == 1) return alternatives_[0].DefaultPriority();
  if (matchedLast_ >= 0) return alternatives_[static_cast<std::size_t>(matchedLast_)].DefaultPriority();
  double best = kPriorityNodeType;
  for (const TXpLocationPathPattern& alternative : alternatives_) best = std::max(best, alternative.DefaultPriority());
  return best;
}

}  // namespace wendrel::xslt
