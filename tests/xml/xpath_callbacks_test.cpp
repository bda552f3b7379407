/*
 * Tests how XPath evaluation calls handlers that a host binds on a document. These cover
 * variables, key() through a lent list or a list to fill, current(), extension and availability
 * functions, system properties, format-number, document() and unparsed-entity-uri(), along with
 * the TXpValue holder the handlers fill. The fixture builds a three-item list in doc and a
 * one-element tree in other. Each test binds handlers on doc and evaluates through Nodes and
 * String, which select against doc, so those handlers answer.
 */
#include <gtest/gtest.h>

#include <map>

#include "xml/document_type.h"
#include "xml/dtd_nodes_detail.h"
#include "xml/xpath_evaluator.h"
#include "xml/xpath_exception_detail.h"
#include "xml/xpath_expression.h"
#include "xml/xpath_select.h"
#include "xml/xpath_value.h"
#include "xpath_test_support.h"

namespace wendrel::xml {
namespace {

using testing::DescribeNodes;
using testing::TreeBuilder;

// <list><item id="a">A</item><item id="b">B</item><item id="c">C</item></list>, with handlers bound.
class XPathCallbacks : public ::testing::Test {
 protected:
  void SetUp() override {
    TreeBuilder(*doc)
        .Open(u"list")
        .Open(u"item", {{u"id", u"a"}})
        .Text(u"A")
        .Close()
        .Open(u"item", {{u"id", u"b"}})
        .Text(u"B")
        .Close()
        .Open(u"item", {{u"id", u"c"}})
        .Text(u"C")
        .Close();
    // other serves as a foreign tree and as the target document() resolves to.
    TreeBuilder(*other).Leaf(u"other-root");
  }

  // Nodes describes the selected nodes by name, while String answers the expression's string
  // value.
  std::string Nodes(std::u16string_view expression) { return DescribeNodes(*SelectNodes(*doc, expression)); }
  std::u16string String(std::u16string_view expression) { return SelectString(*doc, expression); }

  Ref<TXpDocument> doc = MakeRef<TXpDocument>();
  Ref<TXpDocument> other = MakeRef<TXpDocument>();
};

TEST_F(XPathCallbacks, VariablesAnswerEveryKind) {
  doc->OnVariableLookup = [&](void*, const std::u16string& name, std::unique_ptr<TXpValue>& value) {
    value = std::make_unique<TXpValue>();
    if (name == u"n") {
      value->SetAsNumber(2);
    } else if (name == u"s") {
      value->SetAsString(u"b");
    } else if (name == u"yes") {
      value->SetAsBoolean(true);
    } else if (name == u"items") {
      value->SetAsNodeList(SelectNodes(*doc, u"//item").get());
    } else if (name == u"fragment") {
      // A tree that only the value holds, as a result tree fragment is.
      Ref<TXpDocument> scratch = MakeRef<TXpDocument>();
      TreeBuilder(*scratch).Open(u"frag").Open(u"leaf").Text(u"deep").Close();
      // $fragment is the scratch document element, so name($fragment) is "frag" and $fragment/leaf
      // reaches "deep".
      value->SetAsNodes({scratch->GetDocumentElement()});
    } else {
      value.reset();
    }
  };
  // The number 2 used as a predicate picks the second item.
  EXPECT_EQ(String(u"//item[$n]/@id"), u"b");
  EXPECT_EQ(String(u"//item[@id = $s]"), u"B");
  EXPECT_EQ(String(u"$yes and true()"), u"true");
  EXPECT_EQ(String(u"count($items)"), u"3");
  EXPECT_EQ(Nodes(u"$items[2]"), "item");
  // White space between a variable and its predicate is allowed.
  EXPECT_EQ(String(u"$items [2]/@id"), u"b");
  EXPECT_EQ(String(u"count($items [@id != 'a'] )"), u"2");
  // last() counts inside the variable's node set, so it picks item C.
  EXPECT_EQ(String(u"$items[last()]"), u"C");
  EXPECT_EQ(String(u"$fragment/leaf"), u"deep");
  EXPECT_EQ(String(u"name($fragment)"), u"frag");
  EXPECT_EQ(String(u"concat('[', $missing, ']')"), u"[]");
  // A path step from a number is an error.
  EXPECT_THROW(SelectValue(*doc, u"$n/x"), TXpXPathException);
}

TEST_F(XPathCallbacks, AHostCanAnswerForNodesOfOtherTrees) {
  doc->OnVariableLookup = [](void*, const std::u16string&, std::unique_ptr<TXpValue>& value) {
    value = std::make_unique<TXpValue>();
    value->SetAsString(u"bound");
  };
  TXpNode& otherRoot = *other->GetDocumentElement();
  const TXpExpression expression = TXpExpression::Compile(u"concat($v, '/', name())");
  // Without a document the variable has no handler and reads as empty. Passing doc lets its
  // handler answer although the context node lies in another tree.
  EXPECT_EQ(XpEvaluateString(expression, TXpContext{&otherRoot}), u"/other-root");
  EXPECT_EQ(XpEvaluateString(expression, TXpContext{&otherRoot}, doc.get()), u"bound/other-root");
  EXPECT_EQ(XpEvaluate(expression, TXpContext{&otherRoot}, doc.get())->GetAsString(), u"bound/other-root");
}

TEST_F(XPathCallbacks, LentKeyListsMergeInDocumentOrderWithoutDuplicates) {
  // "first" files items a and b, "last" files b and c; each lent list is in document order.
  std::map<std::u16string, std::unique_ptr<TXpNodeList>> filed;
  // first holds items a and b, last holds b and c, each in document order.
  filed[u"first"] = SelectNodes(*doc, u"//item[@id != 'c']");
  filed[u"last"] = SelectNodes(*doc, u"//item[@id != 'a']");
  // The lent list is returned as it is, and an unknown value gives nullptr, an empty result.
  doc->OnKeyNodes = [&](TXpDocument*, const std::u16string&, const std::u16string& value) -> const TXpNodeList* {
    const auto found = filed.find(value);
    return found == filed.end() ? nullptr : found->second.get();
  };
  doc->OnKeyLookup = [](TXpDocument*, const std::u16string&, const std::u16string&, TXpNodeList&) {
    ADD_FAILURE() << "key() asked OnKeyLookup although OnKeyNodes is bound";
  };
  // The values in this order file B, C, A, B: the result is A, B, C.
  for (const auto& [name, value] : {std::pair{u"a", u"last"}, {u"b", u"first"}, {u"c", u"none"}})
    doc->GetDocumentElement()->SetAttribute(name, value);

  // The second node of last is C, and the second node of first is B.
  EXPECT_EQ(String(u"concat(key('k', 'last')[2], '|', key('k', 'first')[2])"), u"C|B");
  // The attribute values last, first and none give {b,c}, {a,b} and nothing. The merge is A, B, C
  // with B once, so the count is 3 and the string value is that of A.
  EXPECT_EQ(String(u"concat(key('k', /list/@*), '|', count(key('k', /list/@*)), '|', count(key('k', 'none')))"),
            u"A|3|0");
}

TEST_F(XPathCallbacks, KeysCurrentAndUnknownFunctions) {
  std::vector<std::u16string> asked;
  // The filling form records each request, then copies in the items whose id equals the value.
  doc->OnKeyLookup = [&](TXpDocument* document, const std::u16string& name, const std::u16string& value,
                         TXpNodeList& list) {
    asked.push_back(name + u"=" + value);
    std::unique_ptr<TXpNodeList> found = SelectNodes(*document, u"//item[@id = '" + value + u"']");
    list.CopyList(found.get());
  };
  // current() is answered by the handler as the second item, whatever the context node.
  doc->OnCurrentNode = [&](void*, TXpNode*& current) { current = SelectNodes(*doc, u"//item[2]")->Item(0); };
  // Arguments arrive as strings: 1 + 1 as "2", and //item as the string value of its first node,
  // "A".
  doc->OnFunction = [](void*, const std::u16string& name, const std::vector<std::u16string>& args,
                       std::u16string& result) {
    result = name;
    for (const auto& arg : args) result += u"|" + arg;
  };
  doc->OnFunctionAvailable = [](void*, const std::u16string& name, bool& available) { available = name == u"ext:f"; };
  doc->OnElementAvailable = [](TXpNode*, const std::u16string& name, bool& available) {
    available = name == u"xsl:if";
  };
  doc->OnSystemProperty = [](const std::u16string& name, std::u16string& value) {
    if (name == u"my:prop") value = u"value";
  };
  doc->OnFormatNumber = [](TXpNode*, const std::u16string& number, const std::u16string& pattern,
                           const std::u16string& format,
                           std::u16string& result) { result = u"[" + number + u"|" + pattern + u"|" + format + u"]"; };

  EXPECT_EQ(String(u"key('ids', 'b')"), u"B");
  EXPECT_EQ(Nodes(u"key('ids', //item[position() > 1]/@id)"), "item item");
  EXPECT_EQ(String(u"key('ids', //item[3]/@id)/@id"), u"c");
  EXPECT_EQ(String(u"count(key('ids', /list))"), u"0");
  // A node-set argument asks once per node, using that node's string value: b, then b and c, then
  // c, then "ABC" for /list, which matches no id.
  EXPECT_EQ(asked, (std::vector<std::u16string>{u"ids=b", u"ids=b", u"ids=c", u"ids=c", u"ids=ABC"}));
  EXPECT_EQ(String(u"current()/@id"), u"b");
  EXPECT_EQ(String(u"//item[@id = current()/@id]"), u"B");
  EXPECT_EQ(String(u"ext:f(1 + 1, //item, 'x')"), u"ext:f|2|A|x");
  EXPECT_EQ(String(u"function-available('ext:f')"), u"true");
  EXPECT_EQ(String(u"function-available('ext:g')"), u"false");
  EXPECT_EQ(String(u"element-available('xsl:if')"), u"true");
  EXPECT_EQ(String(u"system-property('my:prop')"), u"value");
  // The number arrives formatted as "0.5", and a missing third argument arrives as an empty format
  // name.
  EXPECT_EQ(String(u"format-number(2 div 4, '0.0')"), u"[0.5|0.0|]");
  EXPECT_EQ(String(u"format-number(1, '#', 'eu')"), u"[1|#|eu]");
}

TEST_F(XPathCallbacks, DocumentsAreResolvedByTheHost) {
  std::vector<std::u16string> asked;
  doc->DocumentURL = u"/feeds/list.xml";
  // Only requests that reach the handler are recorded, and leaving root unset gives an empty
  // result.
  doc->OnResolveDocument = [&](TXpNode*, const std::u16string& href, const std::u16string& base, TXpDocument*& root) {
    asked.push_back(href + u"@" + base);
    if (href == u"other.xml") root = other.get();
  };
  EXPECT_EQ(Nodes(u"document('other.xml')/*"), "other-root");
  EXPECT_EQ(Nodes(u"document('missing.xml')"), "");
  EXPECT_EQ(Nodes(u"document(//item[1]/@id, /)"), "");
  EXPECT_EQ(Nodes(u"document('other.xml', /nothing)"), "");  // no node to take a base from
  // A single string argument passes an empty base. The root given as the second argument supplies
  // DocumentURL. An empty second node set makes no request at all.
  EXPECT_EQ(asked, (std::vector<std::u16string>{u"other.xml@", u"missing.xml@", u"a@/feeds/list.xml"}));
  try {
    SelectValue(*doc, u"document('other.xml', 'base')");
    FAIL() << "no exception";
  } catch (const TXpXPathException& e) {
    // A string second argument throws instead of being taken as a base.
    EXPECT_EQ(XpToUtf8(e.Message()), "Node set expected for 2nd parameter of document() function");
  }
}

TEST_F(XPathCallbacks, UnparsedEntitiesComeFromTheDocumentType) {
  auto message = [&](std::u16string_view expression) {
    try {
      SelectValue(*doc, expression);
    } catch (const TXpXPathException& e) {
      return XpToUtf8(e.Message());
    }
    return std::string("no exception");
  };
  // With no document type declared, the function throws.
  EXPECT_EQ(message(u"unparsed-entity-uri('pic')"), "No DTD in document for unparsed-entity-uri(pic)");

  doc->DocumentURL = u"/feeds/list.xml";
  // pic is declared with a relative location and a final argument, text with only a value. The
  // results below show that only pic counts as unparsed, and that its location is resolved against
  // DocumentURL's directory.
  Ref<TXpDocumentType> doctype = doc->CreateDocumentType(u"list", 0);
  doctype->AppendChild(doctype->CreateDTDEntity(false, u"pic", u"", u"", u"images/pic.gif", u"gif"));
  doctype->AppendChild(doctype->CreateDTDEntity(false, u"text", u"parsed", u"", u"", u""));
  doc->InsertBefore(doctype, doc->GetDocumentElement());

  EXPECT_EQ(String(u"unparsed-entity-uri('pic')"), u"/feeds/images/pic.gif");
  EXPECT_EQ(message(u"unparsed-entity-uri('nope')"), "Entity nope is not an unparsed entity.");
  EXPECT_EQ(message(u"unparsed-entity-uri('text')"), "Entity text is not an unparsed entity.");
  // The document type goes before the element, so /list still selects the root element.
  EXPECT_EQ(String(u"count(/list)"), u"1");
}

TEST(XPathValue, HoldsOneKindAtATime) {
  Ref<TXpDocument> doc = MakeRef<TXpDocument>();
  TreeBuilder(*doc).Open(u"r").Open(u"a").Text(u"a").Close().Open(u"b").Text(u"b").Close();
  std::unique_ptr<TXpNodeList> texts = SelectNodes(*doc, u"//text()");

  TXpValue value;
  EXPECT_EQ(value.Kind(), vkNone);
  EXPECT_EQ(value.GetAsString(), u"");
  value.SetAsNodeList(texts.get());
  EXPECT_EQ(value.Kind(), vkNodeSet);
  EXPECT_EQ(value.GetAsString(), u"ab");
  // GetAsString joins all nodes into "ab", while XpValueToString takes only the first node.
  EXPECT_EQ(XpValueToString(value), u"a");
  std::unique_ptr<TXpValue> copy = value.Clone();
  EXPECT_EQ(copy->GetAsNodeList()->GetLength(), 2);
  // Clone gives the copy its own node list holding the same two nodes.
  EXPECT_NE(copy->GetAsNodeList(), value.GetAsNodeList());
  value.SetAsNumber(0.5);
  // Setting a number drops the node list, since a value holds one kind at a time.
  EXPECT_EQ(value.GetAsNodeList(), nullptr);
  EXPECT_EQ(value.GetAsString(), u"0.5");
  value.SetAsBoolean(false);
  EXPECT_EQ(value.GetAsString(), u"false");
  value.SetAsString(u"12");
  EXPECT_EQ(value.GetAsNumber(), 12);
  // The clone keeps its node set after the original changes.
  EXPECT_EQ(copy->GetAsString(), u"ab");
}

}  // namespace
}  // namespace wendrel::xml
