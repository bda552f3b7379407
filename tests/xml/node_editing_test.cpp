/*
 * Exercises the tree-editing calls on a fixture whose three children are held only by the tree, so
 * reference counts show who owns each node. Append, insert and replace must take a node out of its
 * old parent first, and removal hands the node back to the caller. Refused edits must raise a DOM
 * error code and leave the tree untouched. Inserting a fragment copies its children, and parent
 * links and counts must stay right through node lists, renames and text normalization.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "node_test_support.h"
#include "xml/attribute.h"
#include "xml/character_data.h"
#include "xml/document.h"
#include "xml/document_type.h"
#include "xml/element.h"
#include "xml/exceptions.h"

namespace wendrel::xml {
namespace {

// A document <root><a/><b/><c/></root>, each node held only by the tree.
class NodeEditing : public ::testing::Test {
 protected:
  void SetUp() override {
    root = doc->AppendChild(doc->CreateElement(u"root"));
    for (const char16_t* name : {u"a", u"b", u"c"}) root->AppendChild(doc->CreateElement(name));
    a = root->ChildNodes().Item(0);
    b = root->ChildNodes().Item(1);
    c = root->ChildNodes().Item(2);
  }

  // The DOM code of the failure of an editing call, 0 when it succeeds.
  template <class Edit>
  static int CodeOf(Edit edit) {
    try {
      edit();
    } catch (const TXpDOMException& e) {
      return e.Code();
    }
    return 0;
  }

  Ref<TXpDocument> doc = MakeRef<TXpDocument>();
  TXpNode* root = nullptr;
  TXpNode* a = nullptr;
  TXpNode* b = nullptr;
  TXpNode* c = nullptr;
};

TEST_F(NodeEditing, CreateAppendReleaseLeavesTheTreeTheOnlyOwner) {
  Ref<TXpElement> d = doc->CreateElement(u"d");
  // Only d holds the new element; appending adds the tree's own reference, and dropping d leaves
  // the tree the sole owner at count 1.
  EXPECT_EQ(d->RefCount(), 1);
  root->AppendChild(d);
  EXPECT_EQ(d->RefCount(), 2);
  TXpElement* borrowed = d.get();
  d.reset();
  EXPECT_EQ(borrowed->RefCount(), 1);
  EXPECT_EQ(borrowed->ParentNode(), root);
  EXPECT_EQ(ChildNames(*root), "a b c d");
}

TEST_F(NodeEditing, RemovedChildBelongsToTheCallerWithoutParent) {
  Ref<TXpNode> removed = root->RemoveChild(b);
  EXPECT_EQ(removed.get(), b);
  EXPECT_EQ(removed->RefCount(), 1);
  EXPECT_EQ(removed->ParentNode(), nullptr);
  EXPECT_EQ(ChildNames(*root), "a c");
}

TEST_F(NodeEditing, ReplaceChildAnswersTheOldChild) {
  Ref<TXpNode> old = root->ReplaceChild(doc->CreateElement(u"x"), b);
  EXPECT_EQ(old.get(), b);
  EXPECT_EQ(old->RefCount(), 1);
  EXPECT_EQ(old->ParentNode(), nullptr);
  EXPECT_EQ(ChildNames(*root), "a x c");
  EXPECT_EQ(root->ChildNodes().Item(1)->ParentNode(), root);
}

TEST_F(NodeEditing, MovingANodeTakesItOutOfItsOldParentFirst) {
  // Appending a node that is already a child moves it to the end rather than duplicating it: a b c
  // becomes b c a.
  root->AppendChild(a);
  EXPECT_EQ(ChildNames(*root), "b c a");
  c->AppendChild(b);
  EXPECT_EQ(ChildNames(*root), "c a");
  EXPECT_EQ(ChildNames(*c), "b");
  EXPECT_EQ(b->ParentNode(), c);
  // Count 1 shows that root's reference was released when c's list took one.
  EXPECT_EQ(b->RefCount(), 1);
  root->InsertBefore(b, c);
  EXPECT_EQ(ChildNames(*root), "b c a");
  EXPECT_FALSE(c->HasChildNodes());
  root->ReplaceChild(a, b);  // a sibling replaces b and leaves its own place
  // From b c a, a leaves third place and takes b's, giving a c.
  EXPECT_EQ(ChildNames(*root), "a c");
}

TEST_F(NodeEditing, InsertBeforeItselfAndReplaceByItselfChangeNothing) {
  root->InsertBefore(b, b);
  Ref<TXpNode> same = root->ReplaceChild(b, b);
  EXPECT_EQ(same.get(), b);
  EXPECT_EQ(ChildNames(*root), "a b c");
  EXPECT_EQ(b->ParentNode(), root);
  // Count 2 is root's list plus same, so inserting or replacing a node by itself neither adds nor
  // loses a reference.
  EXPECT_EQ(b->RefCount(), 2);
}

TEST_F(NodeEditing, RefusalsRaiseTheirCodeInOrderAndLeaveTheTreeUnchanged) {
  Ref<TXpDocument> other = MakeRef<TXpDocument>();
  Ref<TXpElement> foreign = other->CreateElement(u"f");
  Ref<TXpText> text = doc->CreateTextNode(u"t");
  Ref<TXpElement> loose = doc->CreateElement(u"loose");
  Ref<TXpDocument> self = doc;
  struct Case {
    const char* what;
    std::function<void()> edit;
    int code;
  };
  // The text-node cases show the order of checks: a nil child gives 11, and a child of another
  // document gives 4, where a text node otherwise refuses children with 3. So nil and document
  // checks run before the hierarchy check, and a reference node that is not a child gives 8.
  const Case cases[] = {
      {"append nil", [&] { root->AppendChild(nullptr); }, 11},
      {"append nil to a text node", [&] { text->AppendChild(nullptr); }, 11},
      {"append from another document", [&] { root->AppendChild(foreign); }, 4},
      {"foreign child to a text node", [&] { text->AppendChild(foreign); }, 4},
      {"append to a text node", [&] { text->AppendChild(loose); }, 3},
      {"append the node to itself", [&] { a->AppendChild(a); }, 3},
      {"append an ancestor", [&] { a->AppendChild(root); }, 3},
      {"append the document", [&] { a->AppendChild(self); }, 3},
      {"insert before a stranger", [&] { root->InsertBefore(loose, loose.get()); }, 8},
      {"insert before a grandchild", [&] { a->InsertBefore(loose, b); }, 8},
      {"insert an ancestor", [&] { a->InsertBefore(root, nullptr); }, 3},
      {"remove a stranger", [&] { root->RemoveChild(loose.get()); }, 8},
      {"remove nil", [&] { root->RemoveChild(nullptr); }, 8},
      {"replace with nil", [&] { root->ReplaceChild(nullptr, b); }, 11},
      {"replace with an ancestor", [&] { a->ReplaceChild(root, b); }, 3},
      {"replace a stranger", [&] { root->ReplaceChild(loose, loose.get()); }, 8},
      {"replace from another document", [&] { root->ReplaceChild(foreign, b); }, 4},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(CodeOf(test.edit), test.code) << test.what;
    EXPECT_EQ(ChildNames(*root), "a b c") << test.what;
    EXPECT_EQ(ChildNames(*doc), "root") << test.what;
    EXPECT_EQ(loose->ParentNode(), nullptr) << test.what;
  }
  // Count 1 for loose and b shows that no refused edit kept a reference to either.
  EXPECT_EQ(loose->RefCount(), 1);
  EXPECT_EQ(b->RefCount(), 1);
}

TEST_F(NodeEditing, ChildrenAreAllowedBelowAttributesEntityReferencesAndDocumentTypes) {
  // Attributes, entity references and document types accept a text child; the second loop shows
  // that CDATA sections, comments and processing instructions refuse one with code 3.
  for (Ref<TXpNode> parent : {Ref<TXpNode>(doc->CreateAttribute(u"at")), Ref<TXpNode>(doc->CreateEntityReference(u"e")),
                              Ref<TXpNode>(doc->CreateDocumentType(u"dt", 0))}) {
    parent->AppendChild(doc->CreateTextNode(u"x"));
    EXPECT_EQ(parent->ChildNodes().GetLength(), 1) << parent->NodeType();
  }
  for (Ref<TXpNode> parent : {Ref<TXpNode>(doc->CreateCDataSection(u"")), Ref<TXpNode>(doc->CreateComment(u"")),
                              Ref<TXpNode>(doc->CreateProcessingInstruction(u"pi", u""))})
    EXPECT_EQ(CodeOf([&] { parent->AppendChild(doc->CreateTextNode(u"x")); }), 3) << parent->NodeType();
}

TEST_F(NodeEditing, FragmentInsertsCopiesOfItsChildrenAndKeepsThem) {
  Ref<TXpDocumentFragment> fragment = doc->CreateDocumentFragment();
  for (const char16_t* name : {u"x", u"y", u"z"}) fragment->AppendChild(doc->CreateElement(name));
  fragment->GetFirstChild()->AppendChild(doc->CreateTextNode(u"deep"));
  // Inserting a fragment places copies of its children and leaves the fragment's own children in
  // place.
  root->InsertBefore(fragment, b);
  EXPECT_EQ(ChildNames(*root), "a x y z b c");
  EXPECT_EQ(ChildNames(*fragment), "x y z");
  TXpNode* copy = root->ChildNodes().Item(1);
  EXPECT_NE(copy, fragment->GetFirstChild());
  // The copy is held only by root's list, and its text child came along, so the copy is deep.
  EXPECT_EQ(copy->RefCount(), 1);
  EXPECT_EQ(copy->GetText(), u"deep");
  // A second insertion of the same fragment adds a fresh set of copies; the fragment itself never
  // gains a parent.
  root->AppendChild(fragment);
  EXPECT_EQ(ChildNames(*root), "a x y z b c x y z");
  EXPECT_EQ(fragment->ParentNode(), nullptr);
}

TEST_F(NodeEditing, NodeListReplaceWithTheSameNodeKeepsItAlive) {
  TXpNodeList list;
  {
    Ref<TXpElement> only = doc->CreateElement(u"only");
    // The list takes its own reference: once only goes out of scope the element lives on at count
    // 1, held by the list alone.
    list.Add(only.get());
  }
  TXpNode* node = list.Item(0);
  ASSERT_EQ(node->RefCount(), 1);
  // Replacing an item with itself must not drop the last reference before taking the new one; the
  // unchanged name and count show the node survived.
  list.Replace(0, list.Item(0));
  EXPECT_EQ(list.Item(0), node);
  EXPECT_EQ(node->RefCount(), 1);
  EXPECT_EQ(node->NodeName(), u"only");
  list.Replace(5, node);  // out of range: nothing
  list.Delete(5);
  EXPECT_EQ(list.GetLength(), 1);
}

// A child list keeps its first node in place and moves to a block of its own from the second on: edits
// that cross between one and several children keep order, parents and references.
TEST_F(NodeEditing, EditsBetweenOneAndSeveralChildrenKeepOrderAndParents) {
  TXpNode* parent = a;
  Ref<TXpElement> x = doc->CreateElement(u"x");
  Ref<TXpElement> y = doc->CreateElement(u"y");
  Ref<TXpElement> z = doc->CreateElement(u"z");
  struct Step {
    const char* edit;
    std::function<void()> run;
    const char* children;
  };
  const std::vector<Step> steps = {
      {"append x", [&] { parent->AppendChild(x); }, "x"},
      {"insert y before x", [&] { parent->InsertBefore(y, x.get()); }, "y x"},
      {"remove y", [&] { parent->RemoveChild(y.get()); }, "x"},
      {"replace x by z", [&] { parent->ReplaceChild(z, x.get()); }, "z"},
      {"insert x and y before z",
       [&] {
         parent->InsertBefore(x, z.get());
         parent->InsertBefore(y, z.get());
       },
       "x y z"},
      {"remove z, x and y",
       [&] {
         for (TXpNode* node : {z.get(), x.get(), y.get()}) parent->RemoveChild(node);
       },
       ""},
      {"append z again", [&] { parent->AppendChild(z); }, "z"},
  };
  for (const Step& step : steps) {
    step.run();
    EXPECT_EQ(ChildNames(*parent), step.children) << "after: " << step.edit;
    // After each step, every child is checked for its parent link and count, while the list grows
    // from one child to several and shrinks back.
    for (const auto& child : parent->ChildNodes()) {
      EXPECT_EQ(child->ParentNode(), parent) << "after: " << step.edit;
      EXPECT_EQ(child->RefCount(), 2) << "after: " << step.edit;  // the test's Ref and the list
    }
  }
  for (TXpNode* node : {x.get(), y.get()}) EXPECT_EQ(node->ParentNode(), nullptr);
  root->RemoveChild(a);  // the element dies with z still in it: z stays alive without a parent
  EXPECT_EQ(z->ParentNode(), nullptr);
  // Count 1 is the test's Ref alone: a's list let go of z when a was freed.
  EXPECT_EQ(z->RefCount(), 1);
}

// Nodes share their names with other nodes of the same name; far more different names than are kept
// at hand, and renaming one of two namesakes, leave every node its own name.
TEST_F(NodeEditing, EveryNodeKeepsItsNameAmongManyAndThroughRenames) {
  std::vector<Ref<TXpElement>> elements;
  for (int i = 0; i < 3000; ++i) elements.push_back(doc->CreateElement(u"element-" + XpFromUtf8(std::to_string(i))));
  for (std::size_t i = 0; i < elements.size(); ++i)
    ASSERT_EQ(XpToUtf8(elements[i]->NodeName()), "element-" + std::to_string(i));
  // The shallow copy starts with a's name, and renaming the copy must leave a's name unchanged.
  Ref<TXpNode> copy = a->CloneNode(false);
  copy->SetNodeName(u"renamed");
  EXPECT_EQ(a->NodeName(), u"a");
  EXPECT_EQ(copy->NodeName(), u"renamed");
}

TEST_F(NodeEditing, FreedQueryListLeavesTreeNodesAlive) {
  {
    // The query result holds its own references, which raises a's count to 2; freeing the list
    // brings it back to 1 without detaching a.
    std::unique_ptr<TXpNodeList> children = root->GetChildNodesByType(ELEMENT_NODE);
    EXPECT_EQ(Names(children), "a b c");
    EXPECT_EQ(a->RefCount(), 2);
  }
  EXPECT_EQ(a->RefCount(), 1);
  EXPECT_EQ(a->ParentNode(), root);
}

TEST_F(NodeEditing, NormalizeMergesAdjacentTextButNotCData) {
  for (const char16_t* t : {u"one", u"two"}) a->AppendChild(doc->CreateTextNode(t));
  a->AppendChild(doc->CreateCDataSection(u"cd"));
  a->AppendChild(doc->CreateTextNode(u"three"));
  a->AppendChild(doc->CreateTextNode(u"four"));
  b->AppendChild(doc->CreateTextNode(u"x"));
  b->AppendChild(doc->CreateTextNode(u"y"));
  // Normalize(true) reaches the children of the nodes below root and joins adjacent text with a
  // space; the CDATA section splits a's text into two runs, so a keeps three children.
  root->Normalize(true);
  ASSERT_EQ(a->ChildNodes().GetLength(), 3);
  EXPECT_EQ(a->ChildNodes().Item(0)->NodeValue(), u"one two");
  EXPECT_EQ(a->ChildNodes().Item(1)->NodeValue(), u"cd");
  EXPECT_EQ(a->ChildNodes().Item(2)->NodeValue(), u"three four");
  EXPECT_EQ(b->GetFirstChild()->NodeValue(), u"x y");
  b->AppendChild(doc->CreateTextNode(u"z"));
  // Without the flag, added text is joined directly: x y and z give x yz.
  root->Normalize(false);
  EXPECT_EQ(b->GetFirstChild()->NodeValue(), u"x yz");
}

}  // namespace
}  // namespace wendrel::xml
