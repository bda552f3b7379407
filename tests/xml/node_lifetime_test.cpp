#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "xml/attribute.h"
#include "xml/character_data.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/node_arena.h"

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
  Ref<TXpNode> deepAttribute;  // of an element that dies with the document
  {
    Ref<TXpDocument> doc = MakeRef<TXpDocument>();
    TXpNode* root = doc->AppendChild(doc->CreateElement(u"root"));
    kept = root->AppendChild(doc->CreateElement(u"kept"));
    TXpNode* gone = root->AppendChild(doc->CreateElement(u"gone"));
    auto* deep = static_cast<TXpElement*>(gone->AppendChild(doc->CreateElement(u"deep")));
    deep->SetAttribute(u"a", u"1");
    deepAttribute = deep->GetAttributeNode(u"a");
    loose = doc->CreateTextNode(u"never appended");
    EXPECT_EQ(kept->GetOwnerDocument(), doc.get());
  }
  EXPECT_EQ(kept->GetOwnerDocument(), nullptr);
  EXPECT_EQ(kept->ParentNode(), nullptr);
  EXPECT_EQ(loose->GetOwnerDocument(), nullptr);
  EXPECT_EQ(deepAttribute->ParentNode(), nullptr);
  EXPECT_EQ(deepAttribute->NodeValue(), u"1");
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

std::u16string Numbered(std::u16string_view text, int n) {
  return std::u16string(text) + static_cast<char16_t>(u'0' + n % 10);
}

// Nodes are made in their document's memory, which goes in pieces as its nodes go. Whichever nodes are still
// held when the document goes (from any part of a tree far larger than one piece) stay whole, also once moved
// to another document, and memory that dropped nodes left never takes a live node's place. Once the last
// node goes, so does all of that memory, the pieces mapped apart from the heap included.
TEST(NodeLifetime, NodesKeptFromALargeTreeStayWholeWhateverGoesAroundThem) {
  constexpr int kItems = 6000;
  const std::size_t mappedBefore = detail::NodeArena::MappedBytes();
  std::vector<Ref<TXpElement>> kept;
  Ref<TXpDocument> other = MakeRef<TXpDocument>();
  auto* otherRoot = static_cast<TXpElement*>(other->AppendChild(other->CreateElement(u"other")));
  {
    Ref<TXpDocument> doc = MakeRef<TXpDocument>();
    auto* root = static_cast<TXpElement*>(doc->AppendChild(doc->CreateElement(u"root")));
    for (int i = 0; i < kItems; ++i) {
      TXpElement* item = root->CreateChildElement(u"item");
      item->SetAttribute(u"n", Numbered(u"number ", i));
      item->CreateChildText(u"a text long enough to need memory of its own");
      if (i % 97 == 0) kept.emplace_back(item);
    }
    // Most of the tree goes while the document lives; its next nodes take the memory that left.
    root->ClearChildNodes();
    for (int i = 0; i < kItems / 2; ++i) root->CreateChildElement(u"late")->SetAttribute(u"n", Numbered(u"", i));
    EXPECT_GT(detail::NodeArena::MappedBytes(), mappedBefore) << "the tree is large enough to take a mapped piece";
    otherRoot->ForceOwnerDocument(kept.front().get());
    otherRoot->AppendChild(Ref<TXpNode>(kept.front()));
  }
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const TXpElement& item = *kept[k];
    EXPECT_EQ(item.GetAttribute(u"n"), Numbered(u"number ", static_cast<int>(k * 97)));
    EXPECT_EQ(item.GetText(), u"a text long enough to need memory of its own");
  }
  EXPECT_EQ(kept.front()->GetOwnerDocument(), other.get());
  EXPECT_EQ(kept.back()->GetOwnerDocument(), nullptr);
  // An orphan still takes new nodes, though its document's memory no longer serves them.
  kept.back()->SetAttribute(u"late", u"added after the document went");
  EXPECT_EQ(kept.back()->GetAttribute(u"late"), u"added after the document went");
  // A node of the dead document's memory dies in the other one, whose own nodes stay whole.
  otherRoot->RemoveChild(kept.front().get());
  kept.front() = nullptr;
  otherRoot->CreateChildElement(u"fresh")->SetAttribute(u"a", u"a value held after both documents went");
  Ref<TXpNode> fresh = otherRoot->GetFirstChild();
  other.reset();
  kept.clear();
  EXPECT_EQ(fresh->ParentNode(), nullptr);
  EXPECT_EQ(static_cast<TXpElement&>(*fresh).GetAttribute(u"a"), u"a value held after both documents went");
  fresh.reset();
  EXPECT_EQ(detail::NodeArena::MappedBytes(), mappedBefore);
}

}  // namespace
}  // namespace wendrel::xml
