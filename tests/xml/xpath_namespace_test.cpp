// Namespace nodes as expressions see them: one per namespace in scope of an element, owned by it.
#include <gtest/gtest.h>

#include <string>

#include "xml/xpath_evaluator.h"
#include "xml/xpath_select.h"
#include "xpath_test_support.h"

namespace wendrel::xml {
namespace {

using testing::DescribeNodes;
using testing::TreeBuilder;

// <?xml version="1.0"?>
// <r xmlns="urn:d" xmlns:a="urn:a" id="r">
//   <s xmlns:b="urn:b" xmlns="" x="1"> <t xmlns:a="urn:a2"/> </s>
//   <u/>
// </r>
class XPathNamespaceNodes : public ::testing::Test {
 protected:
  void SetUp() override {
    TreeBuilder(*doc)
        .Pi(u"xml", u"version=\"1.0\"")
        .Open(u"r", {{u"xmlns", u"urn:d"}, {u"xmlns:a", u"urn:a"}, {u"id", u"r"}})
        .Open(u"s", {{u"xmlns:b", u"urn:b"}, {u"xmlns", u""}, {u"x", u"1"}})
        .Leaf(u"t", {{u"xmlns:a", u"urn:a2"}})
        .Close()
        .Leaf(u"u");
  }

  std::string Nodes(std::u16string_view expression) { return DescribeNodes(*SelectNodes(*doc, expression)); }
  TXpNode* First(std::u16string_view expression) { return SelectNodes(*doc, expression)->Item(0); }

  Ref<TXpDocument> doc = MakeRef<TXpDocument>();
};

TEST_F(XPathNamespaceNodes, AxisGivesEveryNamespaceInScope) {
  const struct {
    std::u16string_view expression;
    std::string_view nodes;
  } cases[] = {
      // Own declarations first, then inherited ones not redeclared, then the implicit xml prefix.
      {u"/r/namespace::*", "ns: ns:a ns:xml"},
      {u"//s/namespace::*", "ns:b ns:a ns:xml"},  // xmlns="" takes the default namespace away
      {u"//t/namespace::*", "ns:a ns:b ns:xml"},
      {u"//u/namespace::node()", "ns: ns:a ns:xml"},
      {u"//t/namespace::a", "ns:a"},
      {u"//t/namespace::xml", "ns:xml"},
      {u"//t/namespace::a:*", ""},  // a namespace node's name is in no namespace
      {u"//t/namespace::text()", ""},
      {u"//t/@*", ""},  // declarations are no attributes
      {u"/r/@*", "@id"},
      {u"namespace::*", ""},  // only elements have namespace nodes
      {u"//@x/namespace::*", ""},
      // Namespace nodes have their element as parent but are none of its children.
      {u"//s/namespace::b/parent::*", "s"},
      {u"//s/namespace::b/..", "s"},
      {u"//t/namespace::a/ancestor::*", "r s t"},
      {u"//t/namespace::a/ancestor-or-self::node()", "/ r s t ns:a"},
      {u"//s/namespace::b/self::node()", "ns:b"},
      {u"//s/namespace::b/child::node()", ""},
      {u"//s/namespace::b/following-sibling::node()", ""},
      {u"//s/namespace::b/following::*", "t u"},
      {u"//u/namespace::a/preceding::*", "s t"},
      {u"//t/namespace::a/preceding::*", ""},  // ancestors are not preceding
      // Document order: the element, its namespace nodes, its attributes, its children.
      {u"//s/@x | //s/node() | //s/namespace::* | //s", "s ns:b ns:a ns:xml @x t"},
      {u"//t/namespace::* | /r/namespace::*", "ns: ns:a ns:xml ns:a ns:b ns:xml"},
      {u"//s/namespace::* | //s/namespace::b", "ns:b ns:a ns:xml"},
      {u"//*/namespace::a", "ns:a ns:a ns:a ns:a"},
      {u"//*/namespace::*[2]", "ns:a ns:a ns:b ns:a"},
      {u"//s/namespace::*[last()]", "ns:xml"},
      {u"//*[namespace::b]", "s t"},
      {u"/node()", "r"},  // the XML declaration is no node
  };
  for (const auto& c : cases) EXPECT_EQ(Nodes(c.expression), c.nodes) << XpToUtf8(c.expression);
}

TEST_F(XPathNamespaceNodes, FunctionsSeePrefixAndUri) {
  const struct {
    std::u16string_view expression;
    std::u16string_view text;
  } cases[] = {
      {u"name(//t/namespace::a)", u"a"},
      {u"local-name(//t/namespace::a)", u"a"},
      {u"namespace-uri(//t/namespace::a)", u""},
      {u"name(/r/namespace::*[1])", u""},
      {u"string(//t/namespace::a)", u"urn:a2"},
      {u"string(/r/namespace::*[1])", u"urn:d"},
      {u"string(//t/namespace::xml)", u"http://www.w3.org/XML/1998/namespace"},
      {u"count(//namespace::*)", u"12"},
      {u"count(//s/namespace::*)", u"3"},
      {u"boolean(//s/namespace::q)", u"false"},
      {u"boolean(//s/namespace::b)", u"true"},
      {u"//s/namespace::* = 'urn:b'", u"true"},
      {u"contains(//s/namespace::b, 'b')", u"true"},
      {u"string-length(//s/namespace::b)", u"5"},
      {u"concat(name(//s/namespace::*[2]), '=', //s/namespace::*[2])", u"a=urn:a"},
      {u"generate-id(//s/namespace::b) = generate-id(//s/namespace::*[1])", u"true"},
      {u"generate-id(//s/namespace::b) = generate-id(//t/namespace::b)", u"false"},
      {u"generate-id(//s/namespace::b) = generate-id(//s)", u"false"},
      {u"generate-id(//s/namespace::b) = generate-id(//s/@x)", u"false"},
      {u"count(/node())", u"1"},
      {u"count(//processing-instruction())", u"0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(XpToUtf8(SelectString(*doc, c.expression)), XpToUtf8(c.text)) << XpToUtf8(c.expression);
}

TEST_F(XPathNamespaceNodes, SameElementAndPrefixGiveTheSameNode) {
  TXpNode* first = First(u"//s/namespace::b");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(First(u"//s/namespace::*[1]"), first);
  EXPECT_NE(First(u"//t/namespace::b"), first);
  EXPECT_EQ(first->ParentNode(), First(u"//s"));
  EXPECT_EQ(first->NodeType(), NAMESPACE_NODE);
}

TEST_F(XPathNamespaceNodes, RebindingMakesANewNodeAndHeldNodesOutliveTheirElement) {
  std::unique_ptr<TXpNodeList> held = SelectNodes(*doc, u"//s/namespace::*");
  TXpNode* oldB = held->Item(0);
  auto& s = static_cast<TXpElement&>(*First(u"//s"));
  s.SetAttribute(u"xmlns:b", u"urn:b2");
  TXpNode* newB = First(u"//s/namespace::b");
  EXPECT_NE(newB, oldB);
  EXPECT_EQ(newB->NodeValue(), u"urn:b2");
  EXPECT_EQ(oldB->NodeValue(), u"urn:b");
  EXPECT_EQ(oldB->ParentNode(), nullptr);
  EXPECT_EQ(First(u"//s/namespace::a"), held->Item(1));  // an unchanged binding keeps its node

  // The tree goes; the list still holds live namespace nodes, now without a parent.
  Ref<TXpNode> removed = First(u"/r")->RemoveChild(&s);
  removed.reset();
  doc.reset();
  EXPECT_EQ(held->Item(1)->NodeName(), u"a");
  EXPECT_EQ(held->Item(1)->NodeValue(), u"urn:a");
  EXPECT_EQ(held->Item(1)->ParentNode(), nullptr);
}

// An expression written in a style sheet names elements by its own prefixes.
TEST(XPathResolvedPrefixes, NameTestsCompareNamespaceUris) {
  Ref<TXpDocument> doc = MakeRef<TXpDocument>();
  TreeBuilder(*doc)
      .Open(u"d:doc", {{u"xmlns:d", u"urn:d"}, {u"xmlns", u"urn:default"}})
      .Leaf(u"d:a")
      .Leaf(u"a")
      .Leaf(u"b", {{u"xml:lang", u"en"}, {u"d:k", u"1"}, {u"k", u"2"}})
      .Leaf(u"plain", {{u"xmlns", u""}});
  Ref<TXpDocument> sheet = MakeRef<TXpDocument>();
  TreeBuilder(*sheet).Leaf(u"scope", {{u"xmlns:x", u"urn:d"}, {u"xmlns:y", u"urn:default"}});
  const TXpNode& scope = *sheet->GetFirstChild();

  const struct {
    std::u16string_view expression;
    std::string_view nodes;
  } cases[] = {
      {u"x:doc/x:a", "d:a"},
      {u"x:doc/y:a", "a"},
      {u"x:doc/a", ""},  // an unprefixed name is in no namespace, whatever the document's default
      {u"x:doc/plain", "plain"},
      {u"x:doc/x:*", "d:a"},
      {u"x:doc/y:*", "a b"},
      {u"x:doc/y:b/@x:k", "@d:k"},
      {u"x:doc/y:b/@k", "@k"},
      {u"x:doc/y:b/@y:*", ""},  // unprefixed attributes are in no namespace
      {u"//@xml:lang", "@xml:lang"},
      {u"d:doc", "d:doc"},              // a prefix unknown to the scope matches as written
      {u"x:doc/namespace::d", "ns:d"},  // namespace nodes are named by the document's prefixes
      {u"x:doc[x:a]/*[self::y:b or self::x:a]", "d:a b"},
      {u"x:doc/*[count(@x:*) = 1]", "b"},
  };
  for (const auto& c : cases) {
    TXpExpression expression = TXpExpression::Compile(c.expression);
    expression.ResolvePrefixes(scope);
    const std::unique_ptr<TXpValue> value = XpEvaluate(expression, TXpContext{doc.get()});
    EXPECT_EQ(DescribeNodes(*value->GetAsNodeList()), c.nodes) << XpToUtf8(c.expression);
  }
  // Without resolution names keep matching as written in the document.
  EXPECT_EQ(DescribeNodes(*SelectNodes(*doc, u"d:doc/a")), "a");

  // A subtree with a default namespace moved in from another document brings it along.
  Ref<TXpDocument> plainDoc = MakeRef<TXpDocument>();
  TreeBuilder(*plainDoc).Leaf(u"r");
  Ref<TXpDocument> other = MakeRef<TXpDocument>();
  TreeBuilder(*other).Open(u"x", {{u"xmlns", u"urn:default"}}).Leaf(u"b");
  Ref<TXpNode> moved(other->GetFirstChild());
  plainDoc->ForceOwnerDocument(moved.get());
  plainDoc->GetFirstChild()->AppendChild(moved);
  for (const auto& [text, nodes] : {std::pair{u"r/x/b", ""}, std::pair{u"r/y:x/y:b", "b"}}) {
    TXpExpression expression = TXpExpression::Compile(text);
    expression.ResolvePrefixes(scope);
    EXPECT_EQ(DescribeNodes(*XpEvaluate(expression, TXpContext{plainDoc.get()})->GetAsNodeList()), nodes)
        << XpToUtf8(text);
  }
}

}  // namespace
}  // namespace wendrel::xml
