/*
 * Tests navigation over a small fixed document: sibling and document-order links, positions and
 * location paths, order comparison, string values, typed queries, the XPath preceding and
 * following axes through detail::CollectAxis, namespace lookup and name matching. Names renders
 * nodes as a space-separated string in the order the call returned them.
 */
#include <gtest/gtest.h>

#include "node_test_support.h"
#include "xml/attribute.h"
#include "xml/character_data.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/xpath_axes.h"
#include "xml/xpath_expression.h"

namespace wendrel::xml {
namespace {

// <doc><a x="1"><a1/><a2>t</a2></a><!--c--><b><b1/></b></doc>
class NodeNavigation : public ::testing::Test {
 protected:
  void SetUp() override {
    root = static_cast<TXpElement*>(doc->AppendChild(doc->CreateElement(u"doc")));
    a = root->CreateChildElement(u"a");
    a->SetAttribute(u"x", u"1");
    a1 = a->CreateChildElement(u"a1");
    a2 = a->CreateChildElement(u"a2");
    t = a2->CreateChildText(u"t");
    comment = root->AppendChild(doc->CreateComment(u"c"));
    b = root->CreateChildElement(u"b");
    b1 = b->CreateChildElement(u"b1");
  }

  // The nodes of an axis from start, as XPath walks it, that pass the node test.
  static std::string Axis(TXpNode* start, int axis, TXpNodeTestKind test = TXpNodeTestKind::Node) {
    // Only the axis and the node test are set; the collector fills nodes in walking order, and the
    // TXpNodeList lets Names render them.
    TXpStep step;
    step.Axis = axis;
    step.Test = test;
    std::vector<TXpNode*> nodes;
    detail::CollectAxis(*start, step, nodes);
    TXpNodeList list;
    for (TXpNode* node : nodes) list.Add(node);
    return Names(list);
  }

  Ref<TXpDocument> doc = MakeRef<TXpDocument>();
  TXpElement* root = nullptr;
  TXpElement* a = nullptr;
  TXpElement* a1 = nullptr;
  TXpElement* a2 = nullptr;
  TXpNode* t = nullptr;
  TXpNode* comment = nullptr;
  TXpElement* b = nullptr;
  TXpElement* b1 = nullptr;
};

TEST_F(NodeNavigation, SiblingsAndDocumentOrderSteps) {
  EXPECT_EQ(a->GetNextSibling(), comment);
  EXPECT_EQ(comment->GetPreviousSibling(), a);
  EXPECT_EQ(a->GetPreviousSibling(), nullptr);
  EXPECT_EQ(b->GetNextSibling(), nullptr);
  EXPECT_EQ(root->GetNextSibling(), nullptr);
  // t is the last node inside a, so the next node in document order is a's next sibling, the
  // comment; b1 ends the document and has none.
  EXPECT_EQ(t->GetNextInDocument(), comment);
  EXPECT_EQ(b1->GetNextInDocument(), nullptr);
  EXPECT_EQ(comment->GetPreviousInDocument(), t);
  EXPECT_EQ(a1->GetPreviousInDocument(), a);
  EXPECT_EQ(root->GetLastDescendant(), b1);
  EXPECT_EQ(b1->GetLastDescendant(), b1);
}

TEST_F(NodeNavigation, AnAttributeHasNoSiblings) {
  TXpNode* x = a->GetAttributeNode(u"x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->ParentNode(), a);
  EXPECT_EQ(x->GetNextSibling(), nullptr);
  EXPECT_EQ(x->GetPreviousSibling(), nullptr);
  EXPECT_EQ(x->IndexInParent(), -1);
}

TEST_F(NodeNavigation, PositionsAndLocationPaths) {
  struct Case {
    TXpNode* node;
    const char16_t* position;
    const char16_t* path;
  };
  // A position lists 1-based child indexes from the document down. A path index counts every child
  // of the parent, not only those of the same name, so b is [3] because the comment is second.
  const Case cases[] = {
      {doc.get(), u"", u"/"},
      {root, u"1", u"//doc[1]"},
      {a2, u"1.1.2", u"//doc[1]/a[1]/a2[2]"},
      {t, u"1.1.2.1", u"//doc[1]/a[1]/a2[2]/#text[1]"},
      {b1, u"1.3.1", u"//doc[1]/b[3]/b1[1]"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(test.node->GetNodePosition(), test.position) << XpToUtf8(test.node->NodeName());
    EXPECT_EQ(test.node->GetLocationPath(), test.path) << XpToUtf8(test.node->NodeName());
  }
  Ref<TXpElement> loose = doc->CreateElement(u"loose");
  EXPECT_EQ(loose->GetNodePosition(), u"");
  EXPECT_EQ(loose->GetLocationPath(), u"loose");
}

TEST_F(NodeNavigation, DocumentOrderComparesPositionsAsNumbers) {
  // Build 1.2.9 and 1.3.1 below a fresh root: <r><p/><q>9 children</q><s><s1/></s></r>
  Ref<TXpDocument> d = MakeRef<TXpDocument>();
  TXpElement* r = static_cast<TXpElement*>(d->AppendChild(d->CreateElement(u"r")));
  r->CreateChildElement(u"p");
  TXpElement* q = r->CreateChildElement(u"q");
  TXpElement* s = r->CreateChildElement(u"s");
  for (int i = 0; i < 9; ++i) q->CreateChildElement(u"q" + std::u16string(1, static_cast<char16_t>(u'1' + i)));
  TXpNode* q9 = q->GetLastChild();
  TXpNode* s1 = s->CreateChildElement(u"s1");
  TXpNode* q3 = q->ChildNodes().Item(2);
  ASSERT_EQ(q9->GetNodePosition(), u"1.2.9");
  // The call is true when the argument precedes the receiver: q9 at 1.2.9 comes before s1 at
  // 1.3.1, and an ancestor comes before its descendants. A node is not before itself, and the
  // document, which has no position, is not before q.
  EXPECT_TRUE(s1->IsBeforeInDocument(q9));  // 1.2.9 comes before 1.3.1
  EXPECT_FALSE(q9->IsBeforeInDocument(s1));
  EXPECT_TRUE(s->IsBeforeInDocument(q3));  // 1.2.3 before 1.3
  EXPECT_TRUE(q3->IsBeforeInDocument(q));  // the ancestor 1.2 precedes 1.2.3
  EXPECT_FALSE(q->IsBeforeInDocument(q3));
  EXPECT_FALSE(q->IsBeforeInDocument(q));
  EXPECT_FALSE(q->IsBeforeInDocument(d.get()));  // the document has no position
}

TEST_F(NodeNavigation, StringValuesJoinTextDescendants) {
  Ref<TXpElement> e = doc->CreateElement(u"e");
  e->AppendChild(doc->CreateTextNode(u"a"));
  e->AppendChild(doc->CreateElement(u"empty"));
  e->AppendChild(doc->CreateComment(u"skipped"));
  e->AppendChild(doc->CreateCDataSection(u"b"));
  // GetText joins text and CDATA descendants and skips comments and empty elements, while
  // GetTextSpaced puts a space between the pieces.
  EXPECT_EQ(e->GetText(), u"ab");
  EXPECT_EQ(e->GetTextSpaced(), u"a b");
  EXPECT_EQ(root->GetText(), u"t");
  EXPECT_EQ(comment->GetText(), u"c");
  EXPECT_EQ(doc->CreateProcessingInstruction(u"pi", u"data")->GetText(), u"data");
}

TEST_F(NodeNavigation, TypedChildAndDescendantQueries) {
  // Type 0 gives every child. Asking root for attributes gives x, which belongs to its child a,
  // and descendant queries list nodes in document order.
  EXPECT_EQ(Names(root->GetChildNodesByType(0)), "a #comment b");
  EXPECT_EQ(Names(root->GetChildNodesByType(ELEMENT_NODE)), "a b");
  EXPECT_EQ(Names(root->GetChildNodesByType(ATTRIBUTE_NODE)), "x");
  EXPECT_EQ(Names(root->GetChildrenByTypeAndName(ELEMENT_NODE, u"b")), "b");
  EXPECT_EQ(Names(root->GetDescendantNodesByType(ELEMENT_NODE)), "a a1 a2 b b1");
  EXPECT_EQ(Names(root->GetDescendantNodesByType(TEXT_NODE)), "#text");
  EXPECT_EQ(Names(doc->GetDescendants(ELEMENT_NODE, u"b1")), "b1");
}

TEST_F(NodeNavigation, PrecedingAndFollowingAxes) {
  // preceding walks backwards in document order and skips the start's ancestors, so b is missing
  // for b1 and a is missing for a2; following skips the start's descendants.
  EXPECT_EQ(Axis(b1, tkAxisPreceding), "#comment #text a2 a1 a");
  EXPECT_EQ(Axis(a2, tkAxisPreceding), "a1");
  EXPECT_EQ(Axis(a1, tkAxisFollowing), "a2 #text #comment b b1");
  EXPECT_EQ(Axis(a, tkAxisFollowing), "#comment b b1");
  EXPECT_EQ(Axis(b, tkAxisFollowing), "");
  // From an attribute, following starts at its element's first child; with the Any test only the
  // elements pass here.
  EXPECT_EQ(Axis(a->GetAttributeNode(u"x"), tkAxisFollowing), "a1 a2 #text #comment b b1");
  EXPECT_EQ(Axis(a1, tkAxisFollowing, TXpNodeTestKind::Any), "a2 b b1");
}

TEST_F(NodeNavigation, NamesAndNamespaces) {
  a->SetAttribute(u"xmlns:p", u"urn:one");
  a->SetAttribute(u"xmlns", u"urn:default");
  TXpElement* inner = a1->CreateChildElement(u"p:inner");
  EXPECT_EQ(inner->GetPrefix(), u"p");
  EXPECT_EQ(inner->GetLocalName(), u"inner");
  // A prefix resolves to the nearest declaration among the ancestors, and a1 takes a's default
  // namespace; declaring p on a1 later overrides a's mapping for inner.
  EXPECT_EQ(inner->GetNamespaceURI(), u"urn:one");
  EXPECT_EQ(a1->GetNamespaceURI(), u"urn:default");
  EXPECT_EQ(b->GetNamespaceURI(), u"");
  a1->SetAttribute(u"xmlns:p", u"urn:inner");
  EXPECT_EQ(inner->GetNamespaceURI(), u"urn:inner");
  a->SetAttribute(u"xmlns:p", u"urn:two");  // redeclared on the same element
  EXPECT_EQ(a->LookupNamespace(u"p"), u"urn:two");
  EXPECT_EQ(a->NamespaceMap()->GetLength(), 1);
  EXPECT_EQ(a->GetAttribute(u"xmlns:p"), u"urn:two");
  // xmlns="" undeclares the default namespace for the element and what it holds.
  TXpElement* plain = a1->CreateChildElement(u"plain");
  plain->SetAttribute(u"xmlns", u"");
  TXpElement* below = plain->CreateChildElement(u"below");
  EXPECT_EQ(plain->GetNamespaceURI(), u"");
  EXPECT_EQ(below->GetNamespaceURI(), u"");
}

TEST_F(NodeNavigation, NameMatchingFollowsIgnoreCase) {
  EXPECT_TRUE(a1->NodeNameMatches(u"a1"));
  EXPECT_FALSE(a1->NodeNameMatches(u"A1"));
  // Matching is exact by default and * is not a wildcard; IgnoreCase on the document makes A1
  // match.
  EXPECT_FALSE(a1->NodeNameMatches(u"*"));
  doc->IgnoreCase = true;
  EXPECT_TRUE(a1->NodeNameMatches(u"A1"));
}

}  // namespace
}  // namespace wendrel::xml
