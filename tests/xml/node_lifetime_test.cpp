#include <gtest/gtest.h>

#include "xml/attribute.h"
#include "xml/character_data.h"
#include "xml/document.h"
#include "xml/element.h"

namespace wendrel::xml {
namespace {

TEST(NodeLifetime, ChildrenThatOutliveTheirParentSeeNoParent) {
  Ref<TXpDocument> doc = MakeRef<TXpDocument>();
  Ref<TXpNode> child;
  Ref<TXpNode> attribute;
  {
    Ref<TXpElement> parent = doc->CreateElement(u"parent");
    child = parent->AppendChild(doc->CreateElement(u"child"));
    parent->SetAttribute(u"a", u"1");
    attribute = parent->GetAttributeNode(u"a");
    EXPECT_EQ(child->ParentNode(), parent.get());
    EXPECT_EQ(attribute->ParentNode(), parent.get());
  }
  EXPECT_EQ(child->ParentNode(), nullptr);
  EXPECT_EQ(attribute->ParentNode(), nullptr);
  EXPECT_EQ(child->GetNextSibling(), nullptr);
  EXPECT_EQ(child->GetLocationPath(), u"child");
}

TEST(NodeLifetime, NodesThatOutliveTheirDocumentSeeNoOwner) {
  Ref<TXpNode> kept;
  Ref<TXpNode> loose;
  {
    Ref<TXpDocument> doc = MakeRef<TXpDocument>();
    TXpNode* root = doc->AppendChild(doc->CreateElement(u"root"));
    kept = root->AppendChild(doc->CreateElement(u"kept"));
    loose = doc->CreateTextNode(u"never appended");
    EXPECT_EQ(kept->GetOwnerDocument(), doc.get());
  }
  EXPECT_EQ(kept->GetOwnerDocument(), nullptr);
  EXPECT_EQ(kept->ParentNode(), nullptr);
  EXPECT_EQ(loose->GetOwnerDocument(), nullptr);
  EXPECT_EQ(kept->GetBaseURI(), u"");
  EXPECT_FALSE(kept->NodeNameMatches(u"KEPT"));
  // Orphans of the same dead document can still be joined.
  kept->AppendChild(loose);
  EXPECT_EQ(kept->GetText(), u"never appended");
}

TEST(NodeLifetime, AVeryDeepTreeIsBuiltCopiedAndDestroyedWithoutRecursion) {
  constexpr int kDepth = 200'000;  // far deeper than a recursive destructor survives
  Ref<TXpDocument> doc = MakeRef<TXpDocument>();
  TXpNode* node = doc->AppendChild(doc->CreateElement(u"e"));
  for (int i = 0; i < kDepth; ++i) node = node->AppendChild(doc->CreateElement(u"e"));
  node->AppendChild(doc->CreateTextNode(u"bottom"));
  EXPECT_EQ(doc->GetDocumentElement()->GetText(), u"bottom");
  Ref<TXpNode> copy = doc->GetDocumentElement()->CloneNode(true);
  EXPECT_EQ(copy->GetLastDescendant()->NodeValue(), u"bottom");
  copy.reset();
  doc.reset();
}

}  // namespace
}  // namespace wendrel::xml
