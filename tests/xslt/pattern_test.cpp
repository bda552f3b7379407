/*
 * Builds XSLT match patterns with TXpPatternMaker against one small parsed document, and checks
 * which nodes each pattern matches and the default priority it reports. The fixture loads the
 * document, installs a handler for key(), and finds each case's node with an XPath path. Other
 * tests cover union priorities before any match, a null node, a deep chain of "//" steps, and the
 * exact messages of malformed patterns.
 */
#include <gtest/gtest.h>

#include <string>

#include "xml/element.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"
#include "xml/xpath_evaluator.h"
#include "xslt/pattern_detail.h"
#include "xslt/xsl_exceptions_detail.h"

namespace wendrel::xslt {
namespace {

using xml::XpToUtf8;

// The DOCTYPE makes id an ID attribute, which id('a1') needs; only the first a carries one. The
// children of doc are a, item, item's neighbour x, then more items. That order is why *[4] matches
// the second item while *[3] does not.
constexpr char kDocument[] =
    "<!DOCTYPE doc [<!ATTLIST a id ID #IMPLIED>]>"
    "<doc xmlns:p='urn:p'>"
    "<a id='a1'><b>1</b><b>2</b></a>"
    "<item>one</item><x/><item>two</item><item>three</item>"
    "<p:e/>"
    "<c><a><e><a><b/></a></e></a></c>"
    "<?target data?><!--note-->"
    "</doc>";

// Each test gets a freshly loaded model, so key handlers and held values do not leak between
// tests.
class Patterns : public ::testing::Test {
 protected:
  void SetUp() override {
    model.RaiseErrors = true;
    // sizeof counts the closing NUL, which the -1 leaves out of the parsed text. The ASSERT stops
    // the test if the document does not load.
    ASSERT_TRUE(model.LoadMemory(kDocument, sizeof kDocument - 1));
    // key('k', value): the items whose text is the value.
    model.Document().OnKeyLookup = [this](xml::TXpDocument*, const std::u16string& name, const std::u16string& value,
                                          xml::TXpNodeList& list) {
      // Any other key name leaves the list empty, so key('x', ...) matches nothing.
      if (name != u"k") return;
      // Runs on every lookup, so the key index is never cached by the test.
      auto items = Select(u"/doc/item");
      for (const auto& item : *items->GetAsNodeList())
        if (item->GetText() == value) list.Add(item.get());
    };
  }

  // Compiles the path each time and evaluates it with the document node as context.
  std::unique_ptr<xml::TXpValue> Select(const std::u16string& path) {
    return xml::XpEvaluate(xml::TXpExpression::Compile(path), xml::TXpContext{&model.Document()});
  }
  // "/" is answered directly with the document node. For any other path, the first node in the
  // result is returned, or nullptr when the result is empty or not a node set.
  xml::TXpNode* Node(const std::u16string& path) {
    if (path == u"/") return &model.Document();
    auto value = Select(path);
    xml::TXpNodeList* nodes = value ? value->GetAsNodeList() : nullptr;
    // Each result stays in held until the test ends, so the list the returned pointer was taken
    // from is not freed early.
    held.push_back(std::move(value));
    return nodes && nodes->GetLength() > 0 ? nodes->Item(0) : nullptr;
  }
  std::unique_ptr<TXpPattern> Make(const std::u16string& text) {
    // Prefixes in the pattern are resolved against the document element, which declares p but not
    // q. That is why p:e builds and q:* raises an error.
    return TXpPatternMaker().MakePattern(text, model.GetDocumentElement());
  }

  xml::TXpObjModel model;
  std::vector<std::unique_ptr<xml::TXpValue>> held;
};

// One row: the pattern text, an XPath path to the node it is tried on, whether it must match, and
// its expected priority.
struct MatchCase {
  const char16_t* pattern;
  const char16_t* node;
  bool matches;
  double priority;  // default priority after the test
};

// The table covers every node kind in kDocument: element, attribute, text, comment, processing
// instruction and the root.
TEST_F(Patterns, MatchAndDefaultPriority) {
  const MatchCase cases[] = {
      {u"/", u"/", true, 0.5},
      {u"/", u"/doc", false, 0.5},
      {u"doc", u"/doc", true, 0},
      {u"/doc", u"/doc", true, 0.5},
      {u"//item", u"/doc/item[1]", true, 0.5},
      {u"item", u"/doc/item[3]", true, 0},
      {u"item", u"/doc/x", false, 0},
      {u"a/b", u"/doc/a/b[1]", true, 0.5},
      {u"a/b", u"/doc/c/a/e/a/b", true, 0.5},
      {u"c/a/b", u"/doc/c/a/e/a/b", false, 0.5},
      {u"c/a//b", u"/doc/c/a/e/a/b", true, 0.5},  // the first a ancestor fails c/a; the next one fits
      {u"doc//b", u"/doc/a/b[2]", true, 0.5},
      {u"doc//a//a//b", u"/doc/c/a/e/a/b", true, 0.5},
      {u"c//a//e//a//b", u"/doc/c/a/e/a/b", true, 0.5},
      {u"c//e//a//a//b", u"/doc/c/a/e/a/b", false, 0.5},
      {u"a//a//a//b", u"/doc/c/a/e/a/b", false, 0.5},
      {u"item[2]", u"/doc/item[2]", true, 0.5},  // the second item, not the second child
      {u"item[2]", u"/doc/x", false, 0.5},
      {u"item[2]", u"/doc/item[1]", false, 0.5},
      {u"item[position()=last()]", u"/doc/item[3]", true, 0.5},
      {u"item[.='two'][1]", u"/doc/item[2]", true, 0.5},
      {u"*[3]", u"/doc/item[2]", false, 0.5},
      {u"*[4]", u"/doc/item[2]", true, 0.5},
      {u"@id", u"/doc/a/@id", true, 0},
      {u"@*", u"/doc/a/@id", true, -0.5},
      {u"@node()", u"/doc/a/@id", true, -0.5},
      {u"@text()", u"/doc/a/@id", false, -0.5},
      {u"a/@id", u"/doc/a/@id", true, 0.5},
      {u"*", u"/doc/a/@id", false, -0.5},
      {u"*", u"/doc", true, -0.5},
      {u"p:*", u"/doc/p:e", true, -0.25},
      {u"p:e", u"/doc/p:e", true, 0},
      {u"e", u"/doc/p:e", false, 0},
      {u"text()", u"/doc/item[1]/text()", true, -0.5},
      {u"node()", u"/doc/item[1]/text()", true, -0.5},
      {u"node()", u"/", false, -0.5},
      {u"comment()", u"/doc/comment()", true, -0.5},
      {u"processing-instruction()", u"/doc/processing-instruction()", true, -0.5},
      {u"processing-instruction('target')", u"/doc/processing-instruction()", true, 0},
      {u"processing-instruction('other')", u"/doc/processing-instruction()", false, 0},
      {u"id('a1')", u"/doc/a", true, 0.5},
      {u"id('a1')", u"/doc/c/a", false, 0.5},
      {u"id('a1')/b", u"/doc/a/b[2]", true, 0.5},
      {u"id('a1')//b", u"/doc/c/a/e/a/b", false, 0.5},
      {u"key('k','two')", u"/doc/item[2]", true, 0.5},
      {u"key('k','two')", u"/doc/item[1]", false, 0.5},
      {u"a|item", u"/doc/item[1]", true, 0},  // the alternative that matched gives the priority
      {u"x|item[1]", u"/doc/item[1]", true, 0.5},
      {u"child::item", u"/doc/item[1]", true, 0},
      {u"attribute::id", u"/doc/a/@id", true, 0},
      // White space may stand between any two tokens.
      {u"child :: item", u"/doc/item[1]", true, 0},
      {u"a / attribute ::id", u"/doc/a/@id", true, 0.5},
      {u"@ id", u"/doc/a/@id", true, 0},
      {u"item [ 2 ]", u"/doc/item[2]", true, 0.5},
      {u"text ( )", u"/doc/item[1]/text()", true, -0.5},
      {u"id ( 'a1' ) / b", u"/doc/a/b[2]", true, 0.5},
  };
  // The trace names the pattern and node, so a failure inside the loop shows which row broke.
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(XpToUtf8(c.pattern) + " on " + XpToUtf8(c.node));
    xml::TXpNode* node = Node(c.node);
    // A path that finds no node ends the test, since every check below needs the node.
    ASSERT_NE(node, nullptr);
    std::unique_ptr<TXpPattern> pattern = Make(c.pattern);
    EXPECT_EQ(pattern->Matches(node), c.matches);
    EXPECT_EQ(pattern->DefaultPriority(), c.priority);
    // Callers skip a pattern for the node types it leaves out: those never hold a node it matches.
    if (c.matches) {
      // Checked only for matches, because a pattern may well report types that hold no node it
      // matches.
      EXPECT_TRUE(XpHasNodeType(pattern->NodeTypes(), node->NodeType()));
    }
  }
}

TEST_F(Patterns, UnionBeforeAnyMatchAnswersTheLargestPriority) {
  // The 'a' alternative has priority 0 and '@*' has -0.5, so the larger, 0, is answered.
  EXPECT_EQ(Make(u"a|@*")->DefaultPriority(), 0);
  // 'a[1]' has 0.5 and 'b' has 0, so 0.5 is answered.
  EXPECT_EQ(Make(u"a[1]|b")->DefaultPriority(), 0.5);
}

// Even node(), which matches any child node, answers false for a null node.
TEST_F(Patterns, PatternsDoNotMatchNothing) { EXPECT_FALSE(Make(u"node()")->Matches(nullptr)); }

// Several "//" over a deep tree: each ancestor is tried once per step, never once per combination.
TEST(DeepPatterns, SeveralDescendantStepsFailQuicklyOnADeepChain) {
  // 500 nested a elements with a single b at the bottom, built without the fixture's document.
  std::string chain;
  for (int i = 0; i < 500; ++i) chain += "<a>";
  chain += "<b/>";
  for (int i = 0; i < 500; ++i) chain += "</a>";
  xml::TXpObjModel model;
  ASSERT_TRUE(model.LoadMemory(chain.data(), chain.size()));
  const auto found = xml::XpEvaluate(xml::TXpExpression::Compile(u"//b"), xml::TXpContext{&model.Document()});
  xml::TXpNode* b = found->GetAsNodeList()->Item(0);
  // The first pattern needs a c ancestor, which the chain lacks, so it fails. The second finds its
  // a steps among the 500 ancestors. The first character decides which result is expected.
  for (const char16_t* text : {u"c//a//a//a//a//a//b", u"a//a//a//a//a//a//b"}) {
    SCOPED_TRACE(XpToUtf8(text));
    EXPECT_EQ(TXpPatternMaker().MakePattern(text, model.GetDocumentElement())->Matches(b), text[0] == u'a');
  }
}

// A malformed pattern and the exact message its exception must carry.
struct ErrorCase {
  const char16_t* pattern;
  const char* message;
};

TEST_F(Patterns, MalformedPatternsRaiseTheirMessages) {
  const ErrorCase cases[] = {
      {u"ancestor::a", "Axis specifier 'ancestor::' is invalid for a pattern. Only attribute:: & child:: are allowed."},
      {u"count(a)",
       "Function 'count' not allowed in location path pattern 'count(a)'. Only the id() and key() functions are "
       "allowed."},
      {u"q:*", "Could not resolve namespace prefix 'q' for 'q:*'."},
      {u"q:name", "Could not resolve namespace prefix 'q' for 'q:name'."},
      {u"a[1", "Could not find matching right brace for predicate in pattern 'a[1'."},
      {u"a b", "'/' or '//' required in pattern 'a b'."},
      {u"processing-instruction(1)", "Only literal string values may be specified for processing-instruction()."},
      {u"id(a)", "Expected literal number or string in pattern 'id(a)'."},
      {u"id('a'", "Right parenthesis required after 'id'."},
      {u"a/", "Unexpected token '' found in pattern."},
      {u"@/", "Unexpected token '/' found in pattern."},
      {u"a/(b)", "Unexpected token '(' found in pattern."},
  };
  // A pattern that builds without throwing is reported as a failure. Exceptions of other types are
  // not caught, so gtest reports them as errors.
  for (const ErrorCase& c : cases) {
    try {
      Make(c.pattern);
      ADD_FAILURE() << XpToUtf8(c.pattern) << ": no exception, expected " << c.message;
    } catch (const EXpXSLException& e) {
      EXPECT_EQ(XpToUtf8(e.Message()), c.message) << XpToUtf8(c.pattern);
    }
  }
}

}  // namespace
}  // namespace wendrel::xslt
