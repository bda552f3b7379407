/*
 * Tests elements built under a fresh document: setting, replacing and moving attributes, reading
 * them as integers, deep and shallow clones, name and id queries over a small tree, and whitespace
 * stripping. The ElementTest fixture creates the document element on first use, and ElementQueries
 * adds a fixed tree with a prefixed element and ids. Reference counts are checked wherever a node
 * changes hands, so a test can see who still holds it.
 */
#include <gtest/gtest.h>

#include "node_test_support.h"
#include "xml/attribute.h"
#include "xml/character_data.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/exceptions.h"

namespace wendrel::xml {
namespace {

class ElementTest : public ::testing::Test {
 protected:
  // Creates the root element on the first call and answers the existing one afterwards, so both
  // tests and SetUp can call it.
  TXpElement* Root() {
    if (!doc->GetDocumentElement()) doc->AppendChild(doc->CreateElement(u"root"));
    return doc->GetDocumentElement();
  }

  // Each test gets its own document, which owns every node the test makes.
  Ref<TXpDocument> doc = MakeRef<TXpDocument>();
};

TEST_F(ElementTest, SetAttributeTwiceKeepsOneAtTheEndWithTheSecondValue) {
  TXpElement* e = Root();
  e->SetAttribute(u"a", u"1");
  e->SetAttribute(u"b", u"2");
  // Holding a reference keeps the old attribute alive after it is replaced.
  Ref<TXpNode> held(e->GetAttributeNode(u"a"));
  e->SetAttribute(u"a", u"3");
  TXpNodeList attributes;
  // The replaced name moves to the end of the attribute order.
  attributes.AddNamedNodeMap(e->Attributes());
  EXPECT_EQ(Names(attributes), "b a");
  EXPECT_EQ(e->GetAttribute(u"a"), u"3");
  // The replaced attribute lives on for whoever holds it, detached from the element.
  EXPECT_EQ(held->NodeValue(), u"1");
  EXPECT_EQ(held->ParentNode(), nullptr);
  // The held reference is the only one left once the element drops the attribute.
  EXPECT_EQ(held->RefCount(), 1);
}

TEST_F(ElementTest, AttributeLookups) {
  TXpElement* e = Root();
  e->SetAttribute(u"n", u"-42");
  e->SetAttribute(u"bad", u"12x");
  e->SetAttribute(u"plus", u"+7");
  e->SetAttribute(u"empty", u"");
  EXPECT_EQ(e->GetAttribute(u"missing"), u"");
  // A missing or empty attribute reads as 0 rather than as an error.
  EXPECT_EQ(e->GetAttributeInt(u"missing"), 0);
  EXPECT_EQ(e->GetAttributeInt(u"empty"), 0);
  EXPECT_EQ(e->GetAttributeInt(u"n"), -42);
  EXPECT_EQ(e->GetAttributeInt(u"plus"), 7);
  // Only one sign is allowed, with no surrounding spaces, no value as large as 99999999999, and
  // only ASCII digits.
  for (const char16_t* bad : {u"+-5", u" 5", u"5 ", u"99999999999", u"\u0665"}) {
    e->SetAttribute(u"other", bad);
    EXPECT_THROW(e->GetAttributeInt(u"other"), EXpException) << XpToUtf8(bad);
  }
  EXPECT_TRUE(e->HasAttribute(u"n"));
  // Attribute names are matched case-sensitively.
  EXPECT_FALSE(e->HasAttribute(u"N"));
  try {
    e->GetAttributeInt(u"bad");
    ADD_FAILURE() << "12x converted";
  } catch (const EXpException& error) {
    EXPECT_EQ(error.Message(), u"Attribute bad of element root does not have an integer value.");
  }
  // An attribute whose value lives in a child.
  Ref<TXpAttribute> held = doc->CreateAttribute(u"kids");
  held->AppendChild(doc->CreateTextNode(u"from child"));
  e->SetAttributeNode(held);
  // An attribute with no value of its own reads as the text of its child.
  EXPECT_EQ(e->GetAttribute(u"kids"), u"from child");
}

TEST_F(ElementTest, SetAttributeNodeAnswersTheReplacedOneAndMovesBetweenElements) {
  TXpElement* e = Root();
  TXpElement* f = e->CreateChildElement(u"f");
  e->SetAttribute(u"a", u"old");
  Ref<TXpAttribute> attr = doc->CreateAttribute(u"a");
  attr->SetNodeValue(u"new");
  // SetAttributeNode answers the attribute it displaced, which is now held only by this Ref.
  Ref<TXpNode> replaced = e->SetAttributeNode(attr);
  EXPECT_EQ(replaced->NodeValue(), u"old");
  EXPECT_EQ(replaced->RefCount(), 1);
  EXPECT_EQ(attr->ParentNode(), e);
  // Setting the attribute on another element takes it away from e; f had no a, so nothing is
  // answered.
  EXPECT_EQ(f->SetAttributeNode(attr), nullptr);
  EXPECT_EQ(attr->ParentNode(), f);
  EXPECT_FALSE(e->HasAttribute(u"a"));
  EXPECT_EQ(f->GetAttribute(u"a"), u"new");
  // Two references remain: the test's Ref and f's.
  EXPECT_EQ(attr->RefCount(), 2);
}

TEST_F(ElementTest, CloneCopiesAttributesWithTheirNewParentAndNoExtraReference) {
  TXpElement* e = Root();
  e->SetAttribute(u"a", u"1");
  e->SetAttribute(u"xmlns:p", u"urn:p");
  e->SetFullEndTag(true);
  e->CreateChildElement(u"child")->CreateChildText(u"text");
  // A deep clone: attributes, namespace declarations and children are all copied and reparented to
  // the clone.
  Ref<TXpNode> copy = e->CloneNode(true);
  auto* clone = static_cast<TXpElement*>(copy.get());
  ASSERT_NE(clone, nullptr);
  // Only the returned Ref holds the clone, and each copied attribute and namespace node holds one
  // reference, from the clone.
  EXPECT_EQ(clone->RefCount(), 1);
  EXPECT_EQ(clone->ParentNode(), nullptr);
  EXPECT_TRUE(clone->FullEndTag());
  EXPECT_EQ(clone->GetText(), u"text");
  // The xmlns:p attribute is copied into the clone's namespace map, so the prefix still resolves.
  EXPECT_EQ(clone->LookupNamespace(u"p"), u"urn:p");
  TXpNode* attr = clone->GetAttributeNode(u"a");
  ASSERT_NE(attr, nullptr);
  EXPECT_NE(attr, e->GetAttributeNode(u"a"));
  EXPECT_EQ(attr->ParentNode(), clone);
  EXPECT_EQ(attr->RefCount(), 1);
  EXPECT_EQ(clone->NamespaceMap()->Item(0)->ParentNode(), clone);
  EXPECT_EQ(clone->NamespaceMap()->Item(0)->RefCount(), 1);
  EXPECT_EQ(clone->GetFirstChild()->ParentNode(), clone);
  // A shallow clone copies no children.
  EXPECT_EQ(e->CloneNode(false)->ChildNodes().GetLength(), 0);
}

// <root><p:a id="1"><b id="2"/></p:a><b id="3"><q:b/></b></root>
class ElementQueries : public ElementTest {
 protected:
  // Builds the tree shown above; only the p:a element is kept in a field.
  void SetUp() override {
    TXpElement* root = Root();
    pa = root->CreateChildElement(u"p:a");
    pa->SetAttribute(u"id", u"1");
    pa->SetAttribute(u"xmlns:p", u"urn:p");
    pa->CreateChildElement(u"b")->SetAttribute(u"id", u"2");
    TXpElement* b = root->CreateChildElement(u"b");
    b->SetAttribute(u"id", u"3");
    b->CreateChildElement(u"q:b");
  }
  TXpElement* pa = nullptr;
};

TEST_F(ElementQueries, GetElementsByTagNameVariants) {
  TXpElement* root = Root();
  struct Case {
    const char16_t* name;
    const char* expected;
  } const cases[] = {
      {u"*", "p:a b b q:b"}, {u"b", "b b q:b"}, {u"q:b", "q:b"}, {u"p:*", "p:a"}, {u"a", "p:a"}, {u"B", ""},
  };
  // Without a prefix the name matches the local part, so b finds q:b too and a finds p:a; p:*
  // picks by prefix, and case counts until IgnoreCase is set.
  for (const auto& test : cases)
    EXPECT_EQ(Names(root->GetElementsByTagName(test.name)), test.expected) << XpToUtf8(test.name);
  EXPECT_EQ(Names(root->GetElementsByTagNameNS(u"urn:p", u"*")), "p:a");
  EXPECT_EQ(Names(root->GetElementsByTagNameNS(u"*", u"b")), "b b q:b");
  // An empty namespace URI matches like *.
  EXPECT_EQ(Names(root->GetElementsByTagNameNS(u"", u"b")), "b b q:b");
  doc->IgnoreCase = true;
  EXPECT_EQ(Names(root->GetElementsByTagName(u"B")), "b b q:b");
  // The document's walk starts at the document element and never ignores case.
  EXPECT_EQ(Names(doc->GetElementsByTagName(u"*")), "root p:a b b q:b");
  EXPECT_EQ(Names(doc->GetElementsByTagName(u"B")), "");
  // The prefix q is matched by its text even though no xmlns:q is declared.
  EXPECT_EQ(Names(doc->GetElementsByTagName(u"q:*")), "q:b");
}

TEST_F(ElementQueries, ChildAndIdLookups) {
  TXpElement* root = Root();
  // Only direct children are considered here.
  EXPECT_EQ(Names(root->GetChildElementsByName(u"*")), "p:a b");
  EXPECT_EQ(Names(root->GetChildElementsByName(u"p:*")), "p:a");
  EXPECT_EQ(Names(root->GetChildElementsByName(u"b")), "b");
  // FindElement searches in document order, so the b inside p:a is found before root's own b.
  EXPECT_EQ(root->FindElement(u"b"), pa->GetFirstChild());
  EXPECT_EQ(root->FindElement(u"none"), nullptr);
  // The id list splits on spaces and tabs and ignores blanks at either end; results come in
  // document order, not in the order of the ids.
  EXPECT_EQ(Names(root->GetElementsByIds(u"id", u" 3\t1 ")), "p:a b");
  EXPECT_EQ(root->GetElementsByIds(u"id", u"2")->Item(0), pa->GetFirstChild());
  EXPECT_EQ(root->GetElementsByIds(u"id", u"  ")->GetLength(), 0);
  auto* second = static_cast<TXpElement*>(root->GetLastChild());
  // A 1-based position among same-named siblings: root's b is the first b, and 0 matches no
  // position.
  EXPECT_TRUE(second->IsNthNamesake(1));
  EXPECT_FALSE(second->IsNthNamesake(2));
  EXPECT_FALSE(second->IsNthNamesake(0));
}

TEST_F(ElementTest, StripWhitespaceHonoursXmlSpaceAndSkipsXslText) {
  TXpElement* root = Root();
  root->CreateChildText(u" \n");
  TXpElement* keep = root->CreateChildElement(u"keep");
  keep->SetAttribute(u"xml:space", u"preserve");
  keep->CreateChildText(u"\t");
  TXpElement* inner = keep->CreateChildElement(u"inner");
  inner->CreateChildText(u" ");
  TXpElement* reset = keep->CreateChildElement(u"reset");
  reset->SetAttribute(u"xml:space", u"default");
  reset->CreateChildText(u" ");
  TXpElement* xslText = root->CreateChildElement(u"xsl:text");
  xslText->CreateChildText(u" ");
  root->CreateChildCDataSection(u" ");
  root->CreateChildText(u" word ");
  // Whitespace-only text is removed unless xml:space=preserve is in effect, which reset turns back
  // off; xsl:text content and CDATA sections are kept, and text with other characters stays.
  root->StripWhitespace(true);
  EXPECT_EQ(ChildNames(*root), "keep xsl:text #cdata-section #text");
  EXPECT_EQ(ChildNames(*keep), "#text inner reset");
  EXPECT_EQ(ChildNames(*inner), "#text");
  EXPECT_EQ(ChildNames(*reset), "");
  EXPECT_EQ(ChildNames(*xslText), "#text");
  inner->StripWhitespace(false);  // preserve inherited from keep
  EXPECT_EQ(ChildNames(*inner), "#text");
}

}  // namespace
}  // namespace wendrel::xml
