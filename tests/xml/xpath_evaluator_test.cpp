/*
 * Exercises XPath selection and evaluation over small in-memory trees. XPathFixture gives each
 * test a fresh document and two checks: one compares the selected nodes as rendered by
 * DescribeNodes, the other compares the string value of an expression. XPathAxes and XPathCatalog
 * build their trees in SetUp, and each table of cases runs either from the document or from one
 * node picked with Single. Separate tests build their own documents to check document order after
 * edits, sibling scans after edits, id() lookup, case-insensitive names, empty documents, nesting
 * limits and how errors surface.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "xml/exceptions.h"
#include "xml/obj_model.h"
#include "xml/xpath_evaluator.h"
#include "xml/xpath_exception_detail.h"
#include "xml/xpath_select.h"
#include "xpath_test_support.h"

namespace wendrel::xml {
namespace {

using testing::DescribeNodes;
using testing::TreeBuilder;

// Expected nodes as DescribeNodes renders them, separated by spaces: / for the document, @ before
// attribute names, and text:, comment:, cdata:, pi: or ns: before other kinds. The string is empty
// when nothing is selected.
struct NodesCase {
  std::u16string_view expression;
  std::string_view nodes;
};

// Expected string value of an expression; numbers and booleans are compared in their XPath string
// form, such as 2.5 or true.
struct StringCase {
  std::u16string_view expression;
  std::u16string_view text;
};

class XPathFixture : public ::testing::Test {
 protected:
  // Selects from the document and expects exactly one node. On an empty result it records the
  // failure and falls back to the document, so callers always receive a valid reference.
  TXpNode& Single(std::u16string_view expression) {
    std::unique_ptr<TXpNodeList> nodes = SelectNodes(*doc, expression);
    EXPECT_EQ(nodes->GetLength(), 1) << XpToUtf8(expression);
    return nodes->GetLength() > 0 ? *nodes->Item(0) : *doc;
  }

  // SCOPED_TRACE tags any failure inside with the expression that caused it.
  void CheckNodes(TXpNode& context, const NodesCase& c) {
    SCOPED_TRACE(XpToUtf8(c.expression));
    EXPECT_EQ(DescribeNodes(*SelectNodes(context, c.expression)), c.nodes);
  }

  void CheckString(TXpNode& context, const StringCase& c) {
    // Both sides are converted to UTF-8, so a mismatch prints as text.
    EXPECT_EQ(XpToUtf8(SelectString(context, c.expression)), XpToUtf8(c.text)) << XpToUtf8(c.expression);
  }

  // Each test starts with a new, empty document that SetUp or the test body fills.
  Ref<TXpDocument> doc = MakeRef<TXpDocument>();
};

// The compass document of the axes conformance cases, with mixed content in its centre.
class XPathAxes : public XPathFixture {
 protected:
  // far-north holds north, which holds near-north, whose children are far-west, west, near-west,
  // center, near-east, east and far-east in that order. center holds text t1, a near-south > south
  // > far-south chain, a comment and a CDATA section, plus two attributes and a declaration of
  // prefix p. That makes 13 elements in all.
  void SetUp() override {
    TreeBuilder(*doc)
        .Open(u"far-north")
        .Open(u"north")
        .Open(u"near-north")
        .Leaf(u"far-west")
        .Leaf(u"west")
        .Leaf(u"near-west")
        .Open(u"center", {{u"center-attr-1", u"c1"}, {u"xmlns:p", u"urn:p"}, {u"center-attr-2", u"c2"}})
        .Text(u"t1")
        .Open(u"near-south")
        .Open(u"south")
        .Leaf(u"far-south")
        .Close()
        .Close()
        .Comment(u"c1")
        .CData(u"cd")
        .Close()
        .Leaf(u"near-east")
        .Leaf(u"east")
        .Leaf(u"far-east");
  }
};

TEST_F(XPathAxes, EveryAxisFromTheCentre) {
  // The xmlns:p declaration is not an attribute: @* and @xmlns:p skip it, while the namespace axis
  // shows p along with the implicit xml namespace. From an attribute, following includes the
  // owner's descendants, preceding excludes its ancestors, and there are no siblings.
  const NodesCase cases[] = {
      {u"ancestor::*", "far-north north near-north"},
      {u"ancestor::node()", "/ far-north north near-north"},
      {u"ancestor-or-self::*", "far-north north near-north center"},
      {u"parent::*", "near-north"},
      {u"parent::north", ""},
      {u"..", "near-north"},
      {u"child::*", "near-south"},
      {u"node()", "text:t1 near-south comment:c1 cdata:cd"},
      {u"text()", "text:t1 cdata:cd"},
      {u"comment()", "comment:c1"},
      {u"descendant::*", "near-south south far-south"},
      {u"descendant-or-self::*", "center near-south south far-south"},
      {u".//node()", "text:t1 near-south south far-south comment:c1 cdata:cd"},
      {u"following-sibling::*", "near-east east far-east"},
      {u"preceding-sibling::*", "far-west west near-west"},
      {u"following::*", "near-east east far-east"},
      {u"preceding::*", "far-west west near-west"},
      {u"self::center", "center"},
      {u"self::east", ""},
      {u".", "center"},
      {u"@*", "@center-attr-1 @center-attr-2"},
      {u"attribute::center-attr-2", "@center-attr-2"},
      {u"@xmlns:p", ""},
      {u"namespace::*", "ns:p ns:xml"},
      {u"namespace::p", "ns:p"},
      {u"@center-attr-1/parent::*", "center"},
      {u"@center-attr-1/following::*", "near-south south far-south near-east east far-east"},
      {u"@center-attr-1/preceding::*", "far-west west near-west"},
      {u"@center-attr-1/following-sibling::node()", ""},
      {u"@*/ancestor::*", "far-north north near-north center"},
      {u"ancestor::*/*", "north near-north far-west west near-west center near-east east far-east"},
      {u"descendant::*/..", "center near-south south"},
      {u"//far-south/ancestor::*[2]", "near-south"},
  };
  // Every case in the table runs from the center element.
  TXpNode& center = Single(u"//center");
  for (const auto& c : cases) CheckNodes(center, c);
}

TEST_F(XPathAxes, PositionsCountInAxisOrder) {
  // Reverse axes number from the nearest node, so preceding-sibling::*[1] is near-west and
  // ancestor::*[1] is near-north. A parenthesised set is numbered in document order instead, so
  // (preceding-sibling::*)[1] is far-west. Stacked predicates filter in turn: [1] keeps near-west
  // and [self::west] then drops it.
  const NodesCase cases[] = {
      {u"preceding-sibling::*[1]", "near-west"},
      {u"preceding-sibling::*[last()]", "far-west"},
      {u"ancestor::*[1]", "near-north"},
      {u"ancestor-or-self::*[1]", "center"},
      {u"following::*[2]", "east"},
      {u"preceding::*[position() < 3]", "west near-west"},
      {u"../*[3]", "near-west"},
      {u"../*[last()]", "far-east"},
      {u"following-sibling::*[1]/following-sibling::*[1]", "east"},
      {u"following-sibling::*[position() = last()]", "far-east"},
      {u"following-sibling::*[position() > 1][1]", "east"},
      {u"(preceding-sibling::*)[1]", "far-west"},
      {u"preceding-sibling::*[1][self::west]", ""},
  };
  TXpNode& center = Single(u"//center");
  for (const auto& c : cases) CheckNodes(center, c);
}

TEST_F(XPathAxes, PathsFromTheRootAreInDocumentOrderWithoutDuplicates) {
  const NodesCase cases[] = {
      {u"/", "/"},
      {u"/..", ""},
      {u"/*", "far-north"},
      {u"//east | //west", "west east"},
      {u"//south | //north | //south", "north south"},
      {u"(//east | //west)[1]", "west"},
      {u"//*[self::east or self::west]", "west east"},
      {u"//near-north/*[2]", "west"},
      {u"//*[2]", "west"},
      {u"//near-north/descendant::*[2]", "west"},
      {u"/descendant::*[2]", "north"},
      {u"//*/..", "/ far-north north near-north center near-south south"},
      {u"//south/ancestor-or-self::*/following-sibling::*", "near-east east far-east"},
      {u"//*[following-sibling::*][last()]", "east"},
      {u"//nothing[1 div 0]", ""},
      {u"far-north!north", "north"},
      {u"//near-north//*", "far-west west near-west center near-south south far-south near-east east far-east"},
      {u"//*/descendant::south", "south"},
      {u"//@*/descendant-or-self::node()", "@center-attr-1 @center-attr-2"},
      {u"(//center | //@*)/descendant-or-self::node()",
       "center @center-attr-1 @center-attr-2 text:t1 near-south south far-south comment:c1 cdata:cd"},
      {u"//@*/following::*", "near-south south far-south near-east east far-east"},
      {u"(//south | //center/namespace::*)/following::*", "near-south south far-south near-east east far-east"},
      {u"(//west | //center/@*)/preceding::*", "far-west west near-west"},
      {u"//near-west/following::*[1]", "center"},
      // Nodes of one parent: in order already, out of order, repeated.
      {u"//center/@* | //center/node()", "@center-attr-1 @center-attr-2 text:t1 near-south comment:c1 cdata:cd"},
      {u"//center/node() | //center/@* | //center/namespace::*",
       "ns:p ns:xml @center-attr-1 @center-attr-2 text:t1 near-south comment:c1 cdata:cd"},
      {u"//center/@* | //center/@*[2] | //center/@*", "@center-attr-1 @center-attr-2"},
  };
  // In the last union cases, namespace nodes sort before attributes and both sort before the
  // element's children.
  for (const auto& c : cases) CheckNodes(*doc, c);
  // Only elements are counted: the 13 named in SetUp, with no text, comment or CDATA nodes.
  EXPECT_EQ(SelectNumber(*doc, u"count(//*)"), 13);
}

// Tests and comparisons stop at the first node that settles them; paths whose steps meet one node from
// several contexts still find the answer, and a long chain of such steps stays quick.
TEST_F(XPathAxes, PathsThatMeetNodesAgainSettleTestsAndComparisons) {
  const StringCase cases[] = {
      {u"boolean(//*//*//*//*//*//*//*[self::far-south])", u"true"},
      {u"boolean(//*//*//*//*//*//*//*//*[self::far-south])", u"false"},
      {u"//*//*//*[name() = 'south']/.. = ''", u"true"},
      {u"//*//*//near-south = 'cd'", u"false"},
      {u"//*//*//center//text() = 't1'", u"true"},
      {u"//near-west/following::*/ancestor::*//south = ''", u"true"},
      {u"//west/following-sibling::*/following-sibling::* = 't1cd'", u"true"},
      {u"//west/following-sibling::*/following-sibling::* = ''", u"true"},
      {u"boolean(//*/following::*/preceding::*/following-sibling::near-west)", u"true"},
      {u"boolean(//*/following::*/preceding::*//far-west)", u"false"},
  };
  for (const auto& c : cases) CheckString(*doc, c);

  // Adds a 200-link chain under far-north, so six //node() steps reach each link from many
  // contexts. The comparison still has to scan them all before it can answer false.
  TXpElement* chain = doc->GetDocumentElement();
  for (int i = 0; i < 200; ++i) chain = chain->CreateChildElement(u"link");
  EXPECT_EQ(XpToUtf8(SelectString(*doc, u"//node()//node()//node()//node()//node()//node() = 'none'")), "false");
}

// Ordering a node set takes one number per node, whatever the depth or width of the tree: these used to
// build a path from the root for every node found (seconds and gigabytes at these sizes).
TEST(XPathDocumentOrder, DeepAndWideTreesOrderTheirNodeSets) {
  Ref<TXpDocument> deep = MakeRef<TXpDocument>();
  TXpNode* chain = deep.get();
  for (int i = 0; i < 1000; ++i) chain = chain->AppendChild(deep->CreateElement(u"d"));
  EXPECT_EQ(SelectNumber(*deep, u"count(//*//*)"), 999);
  EXPECT_EQ(SelectNumber(*deep, u"count(//*//*/ancestor::*)"), 999);

  // With 6000 children under r, following then preceding yields every child but the last, 5999,
  // with r excluded as an ancestor, and first leads in document order. Going the other way,
  // //e/preceding::* then following::* gives children 1 to 5999, again 5999.
  Ref<TXpDocument> wide = MakeRef<TXpDocument>();
  TXpNode* root = wide->AppendChild(wide->CreateElement(u"r"));
  for (int i = 0; i < 6000; ++i) root->AppendChild(wide->CreateElement(i == 0 ? u"first" : u"e"));
  EXPECT_EQ(SelectNumber(*wide, u"count(//*/following::*/preceding::*)"), 5999);
  EXPECT_EQ(XpToUtf8(SelectString(*wide, u"name((//*/following::*/preceding::*)[1])")), "first");
  EXPECT_EQ(SelectNumber(*wide, u"count(//e/preceding::*/following::*)"), 5999);
}

// Edits renumber the tree before the next ordering, in the document and in a tree not yet attached to it.
TEST(XPathDocumentOrder, OrderFollowsEditsOfTheTree) {
  Ref<TXpDocument> doc = MakeRef<TXpDocument>();
  TreeBuilder(*doc).Open(u"r").Leaf(u"a").Leaf(u"b").Close();
  TXpNode* r = doc->GetDocumentElement();
  // The first union sets an order; moving b before a must then reverse it, and a new child c of b
  // falls between b and a.
  EXPECT_EQ(DescribeNodes(*SelectNodes(*doc, u"//b | //a")), "a b");
  r->InsertBefore(Ref<TXpNode>(r->GetLastChild()), r->GetFirstChild());
  EXPECT_EQ(DescribeNodes(*SelectNodes(*doc, u"//b | //a")), "b a");
  r->GetFirstChild()->AppendChild(doc->CreateElement(u"c"));
  EXPECT_EQ(DescribeNodes(*SelectNodes(*doc, u"//a | //c | //b")), "b c a");

  Ref<TXpElement> loose = doc->CreateElement(u"loose");
  loose->AppendChild(doc->CreateElement(u"x"));
  loose->AppendChild(doc->CreateElement(u"y"));
  // A detached element orders its own subtree: itself first, then its children. After the swap,
  // its new attribute sorts after the element and before the children.
  EXPECT_EQ(DescribeNodes(*SelectNodes(*loose, u"y | x | .")), "loose x y");
  loose->InsertBefore(Ref<TXpNode>(loose->GetLastChild()), loose->GetFirstChild());
  loose->SetAttribute(u"at", u"1");
  EXPECT_EQ(DescribeNodes(*SelectNodes(*loose, u"x | y | @at | .")), "loose @at y x");
  // Edits to the detached tree leave the document's own order as it was.
  EXPECT_EQ(DescribeNodes(*SelectNodes(*doc, u"//a | //b")), "b a");
}

// A following-sibling step read from one sibling after another starts where the last read found its answer,
// which must not outlive an edit of the tree: a value, a name or a list.
TEST(XPathSiblingScans, ReadsFromLaterSiblingsFollowEditsOfTheTree) {
  Ref<TXpDocument> doc = MakeRef<TXpDocument>();
  // Five items under channel; only the last has an enclosure with url u5.
  TreeBuilder(*doc)
      .Open(u"channel")
      .Leaf(u"item")
      .Leaf(u"item")
      .Leaf(u"item")
      .Leaf(u"item")
      .Open(u"item")
      .Leaf(u"enclosure", {{u"url", u"u5"}})
      .Close();
  const std::unique_ptr<TXpNodeList> items = SelectNodes(*doc, u"//item");
  const TXpExpression hasNext = TXpExpression::Compile(u"following-sibling::item/enclosure/@url != ''");
  const TXpExpression next = TXpExpression::Compile(u"following-sibling::item/enclosure/@url");
  // Each compiled expression is reused from one context item to the next, which is the case where
  // a sibling scan resumes from an earlier answer.
  auto hasNextFrom = [&](int item) { return XpEvaluateBoolean(hasNext, TXpContext{items->Item(item)}); };
  auto nextFrom = [&](int item) { return XpToUtf8(XpEvaluateString(next, TXpContext{items->Item(item)})); };

  EXPECT_TRUE(hasNextFrom(0));
  EXPECT_EQ(nextFrom(0), "u5");
  TXpNode* url = SelectNodes(*items->Item(4), u"enclosure/@url")->Item(0);
  // Emptying the url makes != '' false from the second item and the first url an empty string;
  // restoring it brings true back.
  url->SetNodeValue(u"");
  EXPECT_FALSE(hasNextFrom(1));
  EXPECT_EQ(nextFrom(1), "");
  url->SetNodeValue(u"u5");
  EXPECT_TRUE(hasNextFrom(1));

  // Giving the third item its own enclosure, earlier than the fifth, makes u3 the first url from
  // the second item.
  static_cast<TXpElement*>(items->Item(2))->CreateChildElement(u"enclosure")->SetAttribute(u"url", u"u3");
  EXPECT_TRUE(hasNextFrom(1));
  EXPECT_EQ(nextFrom(1), "u3");
  // Renaming that item to entry removes it from following-sibling::item, so u5 is first again.
  items->Item(2)->SetNodeName(u"entry");
  EXPECT_EQ(nextFrom(1), "u5");
  // After the fifth item is removed, no url follows the second item. From the first item, the
  // renamed entry is skipped as well, so the string is empty.
  items->Item(4)->ParentNode()->RemoveChild(items->Item(4));
  EXPECT_FALSE(hasNextFrom(1));
  EXPECT_EQ(nextFrom(0), "");
}

// Over a feed whose items lack fields at random and repeat enclosures, the reads of the headline page,
// made from one item after another as a sheet makes them, agree with the same reads evaluated whole: a
// union or a filter expression takes the full evaluation.
TEST(XPathSiblingScans, ReadsAgreeWithWholeEvaluation) {
  Ref<TXpDocument> doc = MakeRef<TXpDocument>();
  TreeBuilder channel = TreeBuilder(*doc).Open(u"channel");
  unsigned seed = 7;
  // A fixed seed makes every run build the same feed. Each item's draws happen only when an
  // earlier draw allows them, so changing their order changes the whole feed.
  auto roll = [&seed](unsigned sides) { return (seed = seed * 1103515245 + 12345) / 65536 % sides; };
  for (int i = 0; i < 80; ++i) {
    channel.Open(u"item");
    // A title is added when roll(2) is nonzero, and an enclosure when roll(3) is 0. The
    // enclosure's url is either empty or one letter from a to c.
    if (roll(2)) channel.Open(u"title").Text(u"t" + std::u16string(1, u'a' + static_cast<char16_t>(i % 26))).Close();
    if (roll(3) == 0)
      channel.Leaf(u"enclosure", {{u"url", roll(2) ? u"" : std::u16string(1, static_cast<char16_t>(u'a' + roll(3)))}});
    channel.Close();
  }
  const std::unique_ptr<TXpNodeList> items = SelectNodes(*doc, u"//item");
  // Each pair computes one value two ways. The lazy form is a plain path; the whole form adds [1]
  // or a union with /x, which selects nothing here, so the whole node set is evaluated.
  const struct {
    std::u16string_view lazy;
    std::u16string_view whole;
  } reads[] = {
      {u"string(following-sibling::item/title)", u"string((following-sibling::item/title)[1])"},
      {u"string(following-sibling::item/enclosure/@url)", u"string((following-sibling::item/enclosure/@url)[1])"},
      {u"following-sibling::item/enclosure/@url != ''", u"(following-sibling::item/enclosure/@url | /x) != ''"},
      {u"following-sibling::item/enclosure/@url = 'b'", u"(following-sibling::item/enclosure/@url | /x) = 'b'"},
      {u"following-sibling::item/enclosure/@url != enclosure/@url",
       u"(following-sibling::item/enclosure/@url | /x) != (enclosure/@url | /x)"},
      {u"following-sibling::item/enclosure/@url = enclosure/@url",
       u"(following-sibling::item/enclosure/@url | /x) = (enclosure/@url | /x)"},
      {u"boolean(following-sibling::item/enclosure)", u"boolean(following-sibling::item/enclosure | /x)"},
  };
  for (const auto& read : reads) {
    const TXpExpression lazy = TXpExpression::Compile(read.lazy);
    const TXpExpression whole = TXpExpression::Compile(read.whole);
    // Items are read from first to last, the order a sheet reads them in.
    for (std::int32_t i = 0; i < items->GetLength(); ++i) {
      const TXpContext at{items->Item(i)};
      EXPECT_EQ(XpToUtf8(XpEvaluateString(lazy, at)), XpToUtf8(XpEvaluateString(whole, at)))
          << XpToUtf8(read.lazy) << " from item " << i + 1;
    }
  }
}

// A feed-like catalogue for predicates, comparisons and the function library.
class XPathCatalog : public XPathFixture {
 protected:
  void SetUp() override {
    // catalog carries xml:lang en-GB and id. It holds three items, each with id, price 10, 2.5 or
    // abc, a title and a qty of 3, 7.5 or x. The third title ends in a CDATA section. After the
    // items come a body with two divs, a p:thing declaring p, a PI and a comment: seven children
    // of catalog in all.
    TreeBuilder(*doc)
        .Open(u"catalog", {{u"xml:lang", u"en-GB"}, {u"id", u"cat"}})
        .Open(u"item", {{u"id", u"i1"}, {u"price", u"10"}})
        .Open(u"title")
        .Text(u"Apple")
        .Close()
        .Open(u"qty")
        .Text(u"3")
        .Close()
        .Close()
        .Open(u"item", {{u"id", u"i2"}, {u"price", u"2.5"}})
        .Open(u"title")
        .Text(u"Banana")
        .Close()
        .Open(u"qty")
        .Text(u"7.5")
        .Close()
        .Close()
        .Open(u"item", {{u"id", u"i3"}, {u"price", u"abc"}})
        .Open(u"title")
        .Text(u"Cherry")
        .CData(u" pie")
        .Close()
        .Open(u"qty")
        .Text(u"x")
        .Close()
        .Close()
        .Open(u"body")
        .Open(u"div")
        .Text(u"one")
        .Close()
        .Open(u"div")
        .Text(u"two")
        .Close()
        .Close()
        .Leaf(u"p:thing", {{u"xmlns:p", u"urn:p"}, {u"p:attr", u"v"}, {u"plain", u"w"}})
        .Pi(u"proc", u"data")
        .Comment(u"note");
  }
};

TEST_F(XPathCatalog, ArithmeticFollowsIeeeDoubles) {
  // Besides +, -, * and div, the grammar accepts $mul$, $sum$, $diff$ and quo. 7 quo 2 is 3, and a
  // zero divisor gives NaN. mod keeps the sign of the dividend, so -7 mod 2 is -1. number() trims
  // spaces but rejects 1e3. sum(//qty) is NaN because the third qty, x, is not a number, while the
  // first two sum to 10.5.
  const StringCase cases[] = {
      {u"5-3", u"2"},
      {u"5 - 3", u"2"},
      {u".5 + 1", u"1.5"},
      {u"-(2 * 3)", u"-6"},
      {u"--4", u"4"},
      {u"2 $mul$ 4", u"8"},
      {u"7 $sum$ 1 $diff$ 2", u"6"},
      {u"1 div 0", u"Infinity"},
      {u"-1 div 0", u"-Infinity"},
      {u"0 div 0", u"NaN"},
      {u"1 div 3", u"0.3333333333333333"},
      {u"7.5 mod 2", u"1.5"},
      {u"-7 mod 2", u"-1"},
      {u"7 mod -2", u"1"},
      {u"7 mod 0", u"NaN"},
      {u"7 quo 2", u"3"},
      {u"7 quo 0", u"NaN"},
      {u"7.5 quo 2", u"0"},
      {u"number('abc')", u"NaN"},
      {u"number(' 12 ')", u"12"},
      {u"number('1e3')", u"NaN"},
      {u"'abc' + 1", u"NaN"},
      {u"//qty[1] * 2", u"6"},
      {u"sum(//qty)", u"NaN"},
      {u"sum(//item[position() < 3]/qty)", u"10.5"},
      {u"sum(//@price[. != 'abc'])", u"12.5"},
      {u"round(2.5)", u"3"},
      {u"round(-2.5)", u"-2"},
      {u"round(-0.4)", u"0"},
      {u"round(1 div 0)", u"Infinity"},
      {u"round(number('x'))", u"NaN"},
      {u"floor(-1.5)", u"-2"},
      {u"ceiling(1.2)", u"2"},
      {u"ceiling(-0.5)", u"0"},
      {u"100000 * 100000 * 100000 * 100000", u"100000000000000000000"},
      {u"5000000000000 quo 3", u"1666666666666"},
  };
  for (const auto& c : cases) CheckString(*doc, c);
}

TEST_F(XPathCatalog, ComparisonsAreExistentialOverNodeSets) {
  // A node set satisfies a comparison when any one of its nodes does: @price = 10 matches i1, and
  // != 10 matches i2. An empty set makes every = and != false, yet //nothing = false() is true
  // because the set first becomes a boolean. < and > turn both sides into numbers, so '10' > '9'
  // is true. Chains go left to right: 3 > 2 > 1 becomes true > 1, that is 1 > 1.
  const StringCase cases[] = {
      {u"//item/@price = 10", u"true"},
      {u"//item/@price = 2.5", u"true"},
      {u"//item/@price = 3", u"false"},
      {u"//item/@price != 10", u"true"},
      {u"//title = 'Banana'", u"true"},
      {u"//title = 'Ban'", u"false"},
      {u"//title = 'AppleBanana'", u"false"},
      {u"'Banana' = //title", u"true"},
      {u"//qty > 7", u"true"},
      {u"7 < //qty", u"true"},
      {u"//qty < 3", u"false"},
      {u"//qty <= 3", u"true"},
      {u"//qty >= //item/@price", u"true"},
      {u"//qty > //item[1]/@price", u"false"},
      {u"//title = //title", u"true"},
      {u"//title != //title", u"true"},
      {u"//item[1]/title != //item[1]/title", u"false"},
      {u"//item/@id = //div", u"false"},
      {u"//div = //body/div[2]", u"true"},
      {u"//nothing = //div", u"false"},
      {u"//div = //nothing", u"false"},
      {u"//item/title != //item[2]/title", u"true"},
      {u"//div != //body/div[1]", u"true"},
      {u"//body/div[1] != //div", u"true"},
      {u"//body/div[1] != //body/div[1]", u"false"},
      {u"//nothing != //div", u"false"},
      {u"//div != //nothing", u"false"},
      {u"//nothing = ''", u"false"},
      {u"//nothing != ''", u"false"},
      {u"//item = true()", u"true"},
      {u"//nothing = false()", u"true"},
      {u"'1' = 1.0", u"true"},
      {u"true() = 'x'", u"true"},
      {u"'a' < 'b'", u"false"},
      {u"'10' > '9'", u"true"},
      {u"1 = 1 = 1", u"true"},
      {u"3 > 2 > 1", u"false"},
      {u"0 div 0 = 0 div 0", u"false"},
      {u"0 div 0 != 0 div 0", u"true"},
      {u"1 $eq$ 1 and 1 $lt$ 2", u"true"},
      {u"1 <> 2", u"true"},
  };
  for (const auto& c : cases) CheckString(*doc, c);
}

TEST_F(XPathCatalog, StringFunctions) {
  // substring rounds its arguments and keeps the characters at positions p with start <= p < start
  // + length. For 1.5 and 2.6 that means 2 <= p < 5, giving 234; a NaN start keeps nothing.
  // string() of a node set takes the first node in document order, so title beats div. A ~ pair
  // also delimits a literal, letting it hold an apostrophe.
  const StringCase cases[] = {
      {u"concat('a', 1, true())", u"a1true"},
      {u"concat(//title)", u"Apple"},
      {u"contains('abc', '')", u"true"},
      {u"contains('abc', 'bc')", u"true"},
      {u"contains('abc', 'x')", u"false"},
      {u"starts-with('', '')", u"true"},
      {u"starts-with('abc', '')", u"true"},
      {u"starts-with('abc', 'abcd')", u"false"},
      {u"substring('12345', 2, 3)", u"234"},
      {u"substring('12345', 0, 3)", u"12"},
      {u"substring('12345', 1.5, 2.6)", u"234"},
      {u"substring('12345', 1.5)", u"2345"},
      {u"substring('12345', 0 div 0, 3)", u""},
      {u"substring('12345', -42, 1 div 0)", u"12345"},
      {u"substring('12345', -1 div 0, 1 div 0)", u""},
      {u"substring('12345', 4, -1)", u""},
      {u"substring-before('1999/04/01', '/')", u"1999"},
      {u"substring-after('1999/04/01', '/')", u"04/01"},
      {u"substring-after('abc', '')", u"abc"},
      {u"substring-before('abc', 'x')", u""},
      {u"normalize-space('  a  b \t c ')", u"a b c"},
      {u"normalize-space((//title)[3])", u"Cherry pie"},
      {u"translate('bar', 'abc', 'ABC')", u"BAr"},
      {u"translate('--aaa--', 'abc-', 'ABC')", u"AAA"},
      {u"string-length('abc')", u"3"},
      // Characters, not UTF-16 units: a character beyond the BMP counts once.
      {u"string-length('\U0001F600')", u"1"},
      {u"string-length('a\U0001F600b')", u"3"},
      {u"substring('a\U0001F600b\U0001F601', 2, 2)", u"\U0001F600b"},
      {u"substring('\U0001F600\U0001F601', 2)", u"\U0001F601"},
      {u"translate('a\U0001F600b', '\U0001F600b', 'x\U0001F601')", u"ax\U0001F601"},
      {u"translate('\U0001F600\U0001F601', '\U0001F601', '')", u"\U0001F600"},
      {u"string(1 div 3)", u"0.3333333333333333"},
      {u"string(//item[2]/@price)", u"2.5"},
      {u"string(//nothing)", u""},
      {u"string((//title)[3])", u"Cherry pie"},
      {u"string(//title)", u"Apple"},
      {u"string(//div | //title)", u"Apple"},
      {u"string(//body/div[2] | //item[3]/title)", u"Cherry pie"},
      {u"concat(//nothing | //qty[. = 'x'], '.')", u"x."},
      {u"boolean('')", u"false"},
      {u"boolean('0')", u"true"},
      {u"boolean(0)", u"false"},
      {u"boolean(0 div 0)", u"false"},
      {u"not(//nothing)", u"true"},
      {u"~a'b~", u"a'b"},
  };
  for (const auto& c : cases) CheckString(*doc, c);
}

TEST_F(XPathCatalog, NodeFunctions) {
  // generate-id gives x for the document, then one number per child step, and a plus an index for
  // attributes. So x1.2 is the second child of catalog, and x1.2a2 is its second attribute, price.
  // lang() reads catalog's xml:lang case-insensitively and matches en but not the fragment e.
  // current(), key(), $undefined and unknown functions evaluate to an empty string here.
  const StringCase cases[] = {
      {u"name(//p:thing)", u"p:thing"},
      {u"local-name(//p:thing)", u"thing"},
      {u"namespace-uri(//p:thing)", u"urn:p"},
      {u"namespace-uri(//p:thing/@plain)", u""},
      {u"namespace-uri(//p:thing/@p:attr)", u"urn:p"},
      {u"local-name(//p:thing/@p:attr)", u"attr"},
      {u"name(//processing-instruction())", u"proc"},
      {u"string(//processing-instruction('proc'))", u"data"},
      {u"count(//processing-instruction('other'))", u"0"},
      {u"name(//comment())", u""},
      {u"string(//comment())", u"note"},
      {u"name(//p:thing/namespace::*)", u"p"},
      {u"string(//p:thing/namespace::p)", u"urn:p"},
      {u"name(/)", u""},
      {u"name(//nothing)", u""},
      {u"count(//p:*)", u"1"},
      {u"count(//item[1]/*)", u"2"},
      {u"generate-id(//item[2])", u"x1.2"},
      {u"generate-id(//item[2]/@price)", u"x1.2a2"},
      {u"generate-id(//title[1]/text())", u"x1.1.1.1"},
      {u"generate-id(/)", u"x"},
      {u"generate-id(//nothing)", u""},
      {u"generate-id(//item[1]) = generate-id(//item[1])", u"true"},
      {u"count(//item[lang('en')])", u"3"},
      {u"count(//item[lang('EN-gb')])", u"3"},
      {u"count(//item[lang('e')])", u"0"},
      {u"count(//item[lang('fr')])", u"0"},
      {u"count()", u"0"},
      {u"sum()", u"0"},
      {u"function-available('concat')", u"true"},
      {u"function-available('nope')", u"false"},
      {u"system-property('xsl:version')", u"1"},
      {u"system-property('xsl:vendor')", u"Wendrel"},
      {u"system-property('other')", u""},
      {u"format-number(1.5, '#.00')", u"1.5"},
      {u"current()", u""},
      {u"key('k', 'v')", u""},
      {u"$undefined", u""},
      {u"unknown-function(1, 2)", u""},
  };
  for (const auto& c : cases) CheckString(*doc, c);
  // system-property('xsl:version') is a number, not the string 1.
  EXPECT_EQ(SelectNumber(*doc, u"system-property('xsl:version')"), 1.0);
  EXPECT_EQ(SelectValue(*doc, u"system-property('xsl:version')")->Kind(), vkNumber);
  EXPECT_EQ(SelectString(Single(u"//item[1]"), u"count()"), u"7");
}

// id() finds elements by the attributes a DTD declares of type ID; a document without such declarations is
// identified by its IdAttribute ("id" unless set), which a DTD's declarations outrank.
TEST(XPathIds, DeclaredIdAttributesOrTheDocumentsIdAttributeIdentify) {
  // Here item ids are of type ID but other's id is CDATA. i2 names two items, and i3 belongs to
  // both other and the fourth item, so id() must pick by declared type and take the first element
  // an identifier names.
  constexpr char kDeclared[] =
      "<!DOCTYPE catalog [<!ATTLIST item id ID #IMPLIED price CDATA #IMPLIED><!ATTLIST catalog key ID #IMPLIED>"
      "<!ATTLIST other id CDATA #IMPLIED>]>"
      "<catalog key='cat'><item id='i1' price='10'><title>Apple</title></item><item id='i2'><title>Banana</title>"
      "</item><other id='i3'/><item id='i3' price='3'/><item id='i2' price='dup'/></catalog>";
  constexpr char kUndeclared[] = "<catalog><item id='i1' key='k1'/><item id='i2'/><item key='k2'/></catalog>";
  constexpr char kCData[] = "<!DOCTYPE catalog [<!ATTLIST item id CDATA #IMPLIED>]><catalog><item id='i1'/></catalog>";
  const struct {
    const char* document;
    std::u16string_view expression;
    std::u16string_view text;
    std::u16string_view idAttribute = u"";  // set on the document after loading when not empty
  } cases[] = {
      {kDeclared, u"count(id('i1 i3 nope'))", u"2"},
      {kDeclared, u"id('i2')/title", u"Banana"},
      {kDeclared, u"id(//item[1]/@id)/@price", u"10"},
      {kDeclared, u"string(id('i3 i1')/@id)", u"i1"},
      {kDeclared, u"name(id(' cat\ti2 '))", u"catalog"},
      {kDeclared, u"count(id(//item/@id))", u"3"},
      {kDeclared, u"name(id('i3'))", u"item"},             // other's id is declared CDATA
      {kDeclared, u"string(id('i2')/@price)", u""},        // the first element of an identifier is the one it names
      {kDeclared, u"count(id('10'))", u"0"},               // price is no identifier
      {kDeclared, u"count(id('i1 i3'))", u"2", u"price"},  // the DTD's rule stands
      {kUndeclared, u"count(id('i1 i2 k1'))", u"2"},
      {kUndeclared, u"count(id('k1 k2 i1'))", u"2", u"key"},
      {kUndeclared, u"count(id('i1'))", u"0", u"key"},
      {kCData, u"count(id('i1'))", u"1"},  // declares no ID attribute
  };
  for (const auto& c : cases) {
    // A fresh model for each case keeps one case's IdAttribute from affecting the next.
    TXpObjModel model;
    ASSERT_TRUE(model.LoadMemory(c.document, std::strlen(c.document))) << c.document;
    if (!c.idAttribute.empty()) model.SetIdAttribute(std::u16string(c.idAttribute));
    EXPECT_EQ(XpToUtf8(SelectString(model.Document(), c.expression)), XpToUtf8(c.text))
        << XpToUtf8(c.expression) << " in " << c.document << " with IdAttribute " << XpToUtf8(model.IdAttribute());
  }
  // A DTD read before leaves the setting as it was for the next document of the same model.
  TXpObjModel model;
  ASSERT_TRUE(model.LoadMemory(kDeclared, std::strlen(kDeclared)));
  ASSERT_TRUE(model.LoadMemory(kUndeclared, std::strlen(kUndeclared)));
  // After the DTD-bearing load, the next document still finds i1 and i2 through the default id
  // attribute.
  EXPECT_EQ(XpToUtf8(SelectString(model.Document(), u"count(id('i1 i2'))")), "2");
}

TEST_F(XPathCatalog, PredicatesSeeThePositionsOfTheirStep) {
  const StringCase cases[] = {
      {u"//item[last()]/title", u"Cherry pie"},
      {u"//item[position() = last() - 1]/@id", u"i2"},
      {u"//item[2]/title", u"Banana"},
      {u"//item[@price > 5]/@id", u"i1"},
      {u"//item[title = 'Banana']/@id", u"i2"},
      {u"//item[qty][2]/@id", u"i2"},
      {u"//item[position() > 1][1]/@id", u"i2"},
      {u"//item[@price = 'abc']/@id", u"i3"},
      {u"//item[string-length(concat(title, position())) = 7]/@id", u"i2"},
      {u"//item[substring(title, position(), 1) = 'a']/@id", u"i2"},
      {u"//item[not(position() = 1)][1]/@id", u"i2"},
      {u"(//item)[2]/@id", u"i2"},
      {u"(//div)[last()]", u"two"},
      {u"//body/div[2]", u"two"},
      {u"//div[. = 'two']/preceding-sibling::div", u"one"},
      {u"//item[1.5]/@id", u""},
      {u"//item['0']/@id", u"i1"},
      {u"count(//item[true() or nothing])", u"3"},
      {u"count(//item[//nothing])", u"0"},
      {u"catalog/body/div", u"one"},
      {u"count(//*[1])", u"6"},
  };
  for (const auto& c : cases) CheckString(*doc, c);
  // From catalog, relative paths see only its children: titles are grandchildren, so count(title)
  // is 0.
  TXpNode& catalog = Single(u"/catalog");
  EXPECT_EQ(SelectString(catalog, u"body/div[2]"), u"two");
  EXPECT_EQ(SelectString(catalog, u"count(item)"), u"3");
  EXPECT_EQ(SelectString(catalog, u"count(title)"), u"0");
}

TEST_F(XPathCatalog, NameTestsOnEveryAxisSelectElementsOnly) {
  // On every axis, * skips PIs, comments and text, which only node() reaches. //@* lists every
  // attribute in document order, xml:lang included, but not the xmlns:p declaration.
  const NodesCase cases[] = {
      {u"//body/following-sibling::*", "p:thing"},
      {u"//body/following-sibling::node()", "p:thing pi:proc comment:note"},
      {u"//body/following::*", "p:thing"},
      {u"/catalog/comment()/preceding-sibling::*[1]", "p:thing"},
      {u"/catalog/comment()/preceding::*[1]", "p:thing"},
      {u"//title/node()", "text:Apple text:Banana text:Cherry cdata: pie"},
      {u"//@*", "@xml:lang @id @id @price @id @price @id @price @p:attr @plain"},
      {u"//p:thing/namespace::*", "ns:p ns:xml"},
      {u"//item/@id | //item/title", "@id title @id title @id title"},
  };
  for (const auto& c : cases) CheckNodes(*doc, c);
}

TEST_F(XPathCatalog, DocumentsThatIgnoreCaseMatchNamesInAnyCase) {
  EXPECT_EQ(SelectString(*doc, u"count(//ITEM)"), u"0");
  // The flag is read at evaluation time: the same document answers 0 before it is set and 3 after.
  doc->IgnoreCase = true;
  EXPECT_EQ(SelectString(*doc, u"count(//ITEM)"), u"3");
  EXPECT_EQ(SelectString(*doc, u"/Catalog/Item[2]/TITLE"), u"Banana");
}

TEST(XPathEmptyDocument, FunctionsNeedingATreeAnswerEmptyValues) {
  // A document with no element still evaluates. Counts and sums are 0, strings and names are
  // empty, and the document keeps the identifier x.
  Ref<TXpDocument> empty = MakeRef<TXpDocument>();
  const StringCase cases[] = {
      {u"count(id('x'))", u"0"}, {u"count(/*)", u"0"}, {u"count(/..)", u"0"}, {u"count()", u"0"},
      {u"sum()", u"0"},          {u"string(/)", u""},  {u"name(/*)", u""},    {u"generate-id(/)", u"x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(XpToUtf8(SelectString(*empty, c.expression)), XpToUtf8(c.text)) << XpToUtf8(c.expression);
  }
}

TEST_F(XPathCatalog, OperatorNamesAreNamesWhereAnOperandIsExpected) {
  // div, and and or are read as element names wherever a name test belongs.
  const NodesCase cases[] = {
      {u"//body/div", "div div"},
      {u"//div[. = 'one' or . = 'two']", "div div"},
      {u"//body[div and div]", "body"},
  };
  for (const auto& c : cases) CheckNodes(*doc, c);
}

TEST_F(XPathCatalog, WhiteSpaceMaySeparateAnyTwoTokens) {
  // The third title's CDATA section counts as a text node, so //title/text() is 4. 7 mod 4 + 8 div
  // 2 evaluates as 3 + 4.
  const StringCase cases[] = {
      {u"count(//item/attribute :: price)", u"3"},
      {u"count(//item / attribute::price)", u"3"},
      {u"count(/catalog/child ::item)", u"3"},
      {u"count(/catalog/child:: item)", u"3"},
      {u"count(/catalog/child\t::\nnode())", u"7"},
      {u"count(/catalog/node ( ))", u"7"},
      {u"count(//title/text ( ))", u"4"},
      {u"count(//comment ())", u"1"},
      {u"count(//processing-instruction ( 'proc' ))", u"1"},
      {u"string(//item[2] / @ price)", u"2.5"},
      {u"string(//item [ 2 ] /title)", u"Banana"},
      {u"string((//item) [2]/title)", u"Banana"},
      {u"string(//item[@ id = 'i3']/title)", u"Cherry pie"},
      {u"count ( //item )", u"3"},
      {u"concat ( 'a' , 'b' )", u"ab"},
      {u"string(/catalog/p:thing / namespace :: p)", u"urn:p"},
      {u"count(//item/ancestor-or-self :: *)", u"4"},
      {u"count(//item[1]/following-sibling :: item)", u"2"},
      {u"string(//item[3]/preceding-sibling:: item [1]/@id)", u"i2"},
      {u"count(//title/ .. )", u"3"},
      {u"2 * 3", u"6"},
      {u"7 mod 4 + 8 div 2", u"7"},
  };
  for (const auto& c : cases) CheckString(*doc, c);
}

TEST_F(XPathCatalog, ContextListGivesPositionAndLast) {
  std::unique_ptr<TXpNodeList> items = SelectNodes(*doc, u"//item");
  TXpNode& second = *items->Item(1);
  // With a context list, position and last come from it: the second of three items is 2/3. Without
  // a list the context is a list of one.
  EXPECT_EQ(SelectStringInContext(second, u"concat(position(), '/', last())", items.get()), u"2/3");
  EXPECT_EQ(SelectString(second, u"concat(position(), '/', last())"), u"1/1");
  // An empty expression yields no value at all rather than an empty string.
  EXPECT_EQ(SelectValue(second, u""), nullptr);
}

TEST_F(XPathCatalog, TheDeepestAcceptedExpressionsStillEvaluate) {
  std::u16string sum = u"1";
  for (int i = 0; i < 998; ++i) sum += u"+1";
  // 999 operands and 150 nested predicates are accepted and evaluate. self::node()[...] keeps the
  // document at every level, so the count is 1.
  EXPECT_EQ(SelectNumber(*doc, sum), 999);
  std::u16string nested;
  for (int i = 0; i < 150; ++i) nested += u"self::node()[";
  nested += u"1";
  for (int i = 0; i < 150; ++i) nested += u"]";
  EXPECT_EQ(SelectNumber(*doc, u"count(" + nested + u")"), 1);
}

TEST_F(XPathCatalog, ErrorsAreReportedNotSwallowed) {
  // A syntax error surfaces as a DOM exception. An unknown axis, a union with a string, and
  // functions that need a style-sheet handler surface as XPath exceptions.
  EXPECT_THROW(SelectValue(*doc, u"//item[1"), TXpDOMException);
  EXPECT_THROW(SelectValue(*doc, u"sideways::x"), TXpXPathException);
  EXPECT_THROW(SelectValue(*doc, u"'a' | //item"), TXpXPathException);
  EXPECT_THROW(SelectValue(*doc, u"element-available('xsl:if')"), TXpXPathException);
  EXPECT_THROW(SelectValue(*doc, u"document('x.xml')"), TXpXPathException);
  try {
    SelectValue(*doc, u"element-available('xsl:if')");
  } catch (const TXpXPathException& e) {
    // The check runs only if the exception is thrown; a normal return adds no failure here, since
    // EXPECT_THROW above already covers that case.
    EXPECT_EQ(XpToUtf8(e.Message()), "No handler specified for element-available() function.");
  }
}

}  // namespace
}  // namespace wendrel::xml
