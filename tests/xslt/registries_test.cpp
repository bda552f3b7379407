/*
 * Drives each style-sheet registry on its own, outside any transformation: attribute sets, keys,
 * result-tree namespaces, namespace aliases, decimal formats and number formatting. Each test
 * calls a manager's public methods directly and checks what it returns, what it hands to a
 * callback, or the message of the EXpXSLException it raises. MessageOf turns a raised error into
 * text so that broken rules compare as strings. ResultNamespaces collects the declarations a
 * namespace manager emits. The Keys fixture pairs a loaded source document with an xsl:key element
 * that owns each key.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xml/element.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"
#include "xslt/attr_set_manager_detail.h"
#include "xslt/decimal_format_manager_detail.h"
#include "xslt/format_number_detail.h"
#include "xslt/key_manager_detail.h"
#include "xslt/namespace_alias_manager_detail.h"
#include "xslt/namespace_manager_detail.h"
#include "xslt/style_namespaces_detail.h"
#include "xslt/xsl_context_detail.h"
#include "xslt/xsl_exceptions_detail.h"

namespace wendrel::xslt {
namespace {

using xml::XpToUtf8;

// Runs the action and returns the UTF-8 message of the EXpXSLException it throws, or "(no
// exception)" if it returns normally; exceptions of other types are not caught here.
template <class Action>
std::string MessageOf(Action action) {
  try {
    action();
  } catch (const EXpXSLException& e) {
    return XpToUtf8(e.Message());
  }
  return "(no exception)";
}

// Attribute sets are opaque to their manager: small integers stand for them.
TXpXSLAttributeSet* Set(std::uintptr_t id) { return reinterpret_cast<TXpXSLAttributeSet*>(id); }

// Sets named "s" are applied lowest import precedence first: set 2 (precedence 1), then sets 1 and
// 3 (precedence 2) in the order they were added. Set 4 uses "s", so its used sets come out in the
// same order. Find's list begins with a precedence-2 entry, so it is not in the order of
// application.
TEST(AttributeSets, AllSetsOfANameApplyLowestPrecedenceFirst) {
  TXpAttrSetManager manager;
  manager.Add({Set(1), u"s", {}, 2});
  manager.Add({Set(2), u"s", {}, 1});
  manager.Add({Set(3), u"s", {}, 2});  // same precedence as 1: merged, applied after it
  manager.Add({Set(4), u"other", {u"s"}, 1});
  std::vector<std::uintptr_t> applied;
  // Casts each pointer back to the integer it was made from, so the recorded order compares as
  // plain numbers.
  const auto record = [&](TXpXSLAttributeSet* set) { applied.push_back(reinterpret_cast<std::uintptr_t>(set)); };
  manager.ApplySets(u"s", record);
  EXPECT_EQ(applied, (std::vector<std::uintptr_t>{2, 1, 3}));
  applied.clear();
  manager.ApplyUsedSets(Set(4), record);
  EXPECT_EQ(applied, (std::vector<std::uintptr_t>{2, 1, 3}));
  applied.clear();
  manager.ApplySets(u"missing", record);
  EXPECT_TRUE(applied.empty());
  ASSERT_NE(manager.Find(u"s"), nullptr);
  EXPECT_EQ(manager.Find(u"s")->front().ImportPrecedence, 2);
}

// a→b→c→a is a cycle that returns to a. d leads into that cycle but is not on it, so the check
// answers false. e names a set that was never added, and the check raises instead of answering.
TEST(AttributeSets, CircularUseIsFoundAndMissingSetsRaise) {
  TXpAttrSetManager manager;
  manager.Add({Set(1), u"a", {u"b"}, 1});
  manager.Add({Set(2), u"b", {u"c"}, 1});
  manager.Add({Set(3), u"c", {u"a"}, 1});
  manager.Add({Set(4), u"d", {u"b"}, 1});
  manager.Add({Set(5), u"e", {u"nowhere"}, 1});
  EXPECT_TRUE(manager.CheckCircular(u"a"));
  EXPECT_FALSE(manager.CheckCircular(u"d"));  // reaches a cycle, but not itself
  EXPECT_EQ(MessageOf([&] { manager.CheckCircular(u"e"); }),
            "xsl:attribute element with name 'e' references attribute set 'nowhere' which does not exist in the "
            "stylesheet.");
}

// Keys share one document of three items, two of them with code 'a'. The key's owner element sits
// in a separate style-sheet document.
class Keys : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string text =
        "<list><item code='a'>one</item><item code='b'>two</item><item code='a'>three</item></list>";
    // Set before loading, so a parse failure raises in SetUp instead of leaving an empty document
    // behind.
    model.RaiseErrors = true;
    model.LoadMemory(text.data(), text.size());
    owner = styleSheet.CreateElement(u"xsl:key");
    styleSheet.AppendChild(owner);
  }
  // Joins the matched nodes with commas. An attribute contributes its value and any other node its
  // text, so an item without text shows up as an empty entry, as in "one,three,".
  std::string Look(const std::u16string& name, const std::u16string& value) {
    xml::TXpNodeList list;
    manager.Lookup(name, model.Document(), value, context, list);
    std::string out;
    for (const auto& node : list)
      out += (out.empty() ? "" : ",") +
             XpToUtf8(node->NodeType() == xml::ATTRIBUTE_NODE ? node->NodeValue() : node->GetText());
    return out;
  }
  xml::TXpObjModel model;
  xml::TXpDocument styleSheet;
  xml::Ref<xml::TXpElement> owner;
  TXpKeyManager manager;
  TXpXSLContext context;
};

TEST_F(Keys, IndexFilesNodesByTheirUseValues) {
  manager.AddKey(u"byCode", u"item", u"@code", owner.get());
  // With match '@code' and use '.', the node filed under "b" is the attribute itself, and Look
  // prints its value.
  manager.AddKey(u"attr", u"@code", u".", owner.get());  // an attribute can be a key's match
  EXPECT_EQ(Look(u"byCode", u"a"), "one,three");
  EXPECT_EQ(Look(u"byCode", u"z"), "");
  EXPECT_EQ(Look(u"attr", u"b"), "b");
  EXPECT_EQ(MessageOf([&] { Look(u"nokey", u"a"); }), "No key definitions for key name 'nokey'.");
}

// The index built on the first lookup in a document is reused until EndTransformation, even after
// the tree changes. The next lookup after that builds the index again.
TEST_F(Keys, IndexIsReusedWithinATransformationOnly) {
  manager.AddKey(u"byCode", u"item", u"@code", owner.get());
  xml::TXpNode* current = model.GetDocumentElement();
  context.CurrentNode = current;
  EXPECT_EQ(Look(u"byCode", u"a"), "one,three");
  EXPECT_EQ(context.CurrentNode, current);  // restored after the index was built
  // The new item has code 'a' but no text, so after the rebuild it adds an empty entry to the
  // result.
  model.GetDocumentElement()->CreateChildElement(u"item")->SetAttribute(u"code", u"a");
  EXPECT_EQ(Look(u"byCode", u"a"), "one,three");  // the index of this document is reused
  manager.EndTransformation();
  EXPECT_EQ(Look(u"byCode", u"a"), "one,three,");  // rebuilt: the new, empty item is filed too
  manager.EndTransformation();
  // Once the document is cleared and the transformation has ended, a lookup finds nothing; no
  // index from before the clear is used.
  model.ClearDocument();  // a document may die once the transformation is over
  EXPECT_EQ(Look(u"byCode", u"a"), "");
}

// Drives a namespace manager and records the declarations it writes, each as "name=uri".
struct ResultNamespaces {
  TXpNamespaceManager manager;
  std::vector<std::string> written;
  // The lambda captures this, so a copy of ResultNamespaces would still write into the original's
  // list.
  const TXpNamespaceManager::Emit emit = [this](const std::u16string& name, const std::u16string& uri) {
    written.push_back(XpToUtf8(name) + "=" + XpToUtf8(uri));
  };
  // Clears written first, so the return holds only this element's declarations. Elements are never
  // ended here, so each call nests inside the one before.
  std::vector<std::string> Start(const std::u16string& prefix, const std::u16string& uri) {
    written.clear();
    manager.StartElement(prefix.empty() ? u"e" : prefix + u":e", prefix, uri, emit);
    return written;
  }
};

// Seven nested starts. The empty element under the urn:d default has to undeclare it with
// "xmlns=". The xml prefix is never declared.
TEST(Namespaces, ElementsAreDeclaredWhereTheEnclosingElementsBindTheirPrefixOtherwise) {
  ResultNamespaces result;
  using Lines = std::vector<std::string>;
  EXPECT_EQ(result.Start(u"", u""), Lines{});
  EXPECT_EQ(result.Start(u"a", u"urn:a"), Lines{"xmlns:a=urn:a"});
  EXPECT_EQ(result.Start(u"a", u"urn:a"), Lines{});  // in effect already
  EXPECT_EQ(result.Start(u"a", u"urn:other"), Lines{"xmlns:a=urn:other"});
  EXPECT_EQ(result.Start(u"", u"urn:d"), Lines{"xmlns=urn:d"});
  EXPECT_EQ(result.Start(u"", u""), Lines{"xmlns="});  // no namespace below a default one
  EXPECT_EQ(result.Start(u"xml", kXmlNamespaceURI), Lines{});
  // Closes the three innermost elements: the xml one, the no-namespace one and the urn:d one. That
  // leaves a→urn:other in scope; ending the next element returns its name "a:e" and brings back
  // a→urn:a.
  for (int i = 0; i < 3; ++i) result.manager.EndElement();
  EXPECT_EQ(XpToUtf8(result.manager.Lookup(u"a")), "urn:other");
  EXPECT_EQ(XpToUtf8(result.manager.EndElement()), "a:e");
  EXPECT_EQ(XpToUtf8(result.manager.Lookup(u"a")), "urn:a");
}

// A namespace node that would give the element's own prefix (here the empty default) a different
// binding is dropped. So is the reserved xml prefix, and so is a node already in effect from an
// ancestor.
TEST(Namespaces, NamespaceNodesNeverRebindThePrefixOfTheirElement) {
  ResultNamespaces result;
  result.Start(u"", u"");
  result.written.clear();
  result.manager.AddNamespaceNode(u"", u"urn:d", result.emit);  // the element is in no namespace
  result.manager.AddNamespaceNode(u"p", u"urn:p", result.emit);
  result.manager.AddNamespaceNode(u"p", u"urn:q", result.emit);  // the element binds p already
  result.manager.AddNamespaceNode(u"xml", kXmlNamespaceURI, result.emit);
  EXPECT_EQ(result.written, std::vector<std::string>{"xmlns:p=urn:p"});
  result.Start(u"", u"");
  result.manager.AddNamespaceNode(u"p", u"urn:p", result.emit);  // in effect from the parent
  EXPECT_TRUE(result.written.empty());
}

TEST(Namespaces, AttributesTakeAPrefixThatBindsTheirNamespace) {
  struct Case {
    const char16_t* Preferred;
    const char16_t* URI;
    const char* Prefix;
    std::vector<std::string> Declared;
  };
  // Runs in order on one element bound as e→urn:e, so each case sees the declarations earlier
  // cases made. A prefix that is already taken, or the reserved xmlns prefix, gets a generated nsN
  // prefix instead.
  const Case cases[] = {
      {u"e", u"urn:e", "e", {}},                     // the element's own binding
      {u"p", u"urn:p", "p", {"xmlns:p=urn:p"}},      // free: declared
      {u"p", u"urn:p", "p", {}},                     // now in effect
      {u"e", u"urn:x", "ns0", {"xmlns:ns0=urn:x"}},  // e binds urn:e here: another prefix
      {u"q", u"urn:x", "q", {"xmlns:q=urn:x"}},
      {u"", u"urn:p", "p", {}},  // no prefix asked: one in scope that binds the namespace
      {u"e", u"urn:p", "p", {}},
      {u"xmlns", u"urn:y", "ns1", {"xmlns:ns1=urn:y"}},
  };
  ResultNamespaces result;
  result.Start(u"e", u"urn:e");
  for (const Case& c : cases) {
    result.written.clear();
    EXPECT_EQ(XpToUtf8(result.manager.AttributePrefix(c.Preferred, c.URI, result.emit)), c.Prefix)
        << XpToUtf8(c.Preferred) << " " << XpToUtf8(c.URI);
    EXPECT_EQ(result.written, c.Declared) << XpToUtf8(c.Preferred) << " " << XpToUtf8(c.URI);
  }
}

// The parent binds z, b and m in that order. The child's attribute takes b, the first by name, not
// the first one added.
TEST(Namespaces, AnAttributeTakesTheFirstByNameOfThePrefixesOneElementBindsToItsNamespace) {
  ResultNamespaces result;
  result.Start(u"", u"");
  result.manager.AddNamespaceNode(u"z", u"urn:x", result.emit);
  result.manager.AddNamespaceNode(u"b", u"urn:x", result.emit);
  result.manager.AddNamespaceNode(u"m", u"urn:x", result.emit);
  result.Start(u"", u"");
  EXPECT_EQ(XpToUtf8(result.manager.AttributePrefix(u"", u"urn:x", result.emit)), "b");
}

TEST(Namespaces, PrivateTreesStartAfreshAndSkippedElementsDropAttributes) {
  ResultNamespaces result;
  // In a tree that is not written out, bindings are still tracked for lookups, but nothing is
  // emitted.
  result.manager.PushTree(false);  // text output: names are chosen, nothing is declared
  EXPECT_TRUE(result.Start(u"a", u"urn:a").empty());
  EXPECT_EQ(XpToUtf8(result.manager.Lookup(u"a")), "urn:a");
  // A new tree starts with no bindings, so a has to be declared again. GeneratePrefix skips ns1
  // once an attribute has bound it.
  result.manager.PushTree(true);
  EXPECT_EQ(result.manager.Lookup(u"a"), u"");
  EXPECT_EQ(result.Start(u"a", u"urn:a"), std::vector<std::string>{"xmlns:a=urn:a"});
  EXPECT_EQ(XpToUtf8(result.manager.GeneratePrefix()), "ns0");
  result.manager.AttributePrefix(u"ns1", u"urn:n", result.emit);
  EXPECT_EQ(XpToUtf8(result.manager.GeneratePrefix()), "ns2");  // ns1 is bound
  EXPECT_FALSE(result.manager.DropsAttributes());
  // After a skipped element starts, attributes are dropped until it ends; ending it gives an empty
  // name. PopTree brings back the outer tree's binding of a.
  result.manager.StartSkippedElement();
  EXPECT_TRUE(result.manager.DropsAttributes());
  EXPECT_EQ(result.manager.EndElement(), u"");
  result.manager.PopTree();
  EXPECT_EQ(XpToUtf8(result.manager.Lookup(u"a")), "urn:a");
}

// For one alias namespace, a higher import precedence replaces the entry and a lower one is
// ignored. A second declaration at the same precedence raises, naming its stylesheet prefix.
TEST(NamespaceAliases, NamespacesAreAliasedByTheHighestPrecedence) {
  TXpNSAliasManager manager;
  EXPECT_FALSE(manager.HasAliases());
  EXPECT_EQ(manager.Find(u"urn:alias"), nullptr);
  manager.Add(u"axsl", u"urn:alias", u"xsl", u"http://www.w3.org/1999/XSL/Transform", 1);
  manager.Add(u"other", u"urn:alias", u"o", u"urn:o", 0);  // lower precedence: ignored
  ASSERT_NE(manager.Find(u"urn:alias"), nullptr);
  EXPECT_EQ(XpToUtf8(manager.Find(u"urn:alias")->URI), "http://www.w3.org/1999/XSL/Transform");
  EXPECT_EQ(XpToUtf8(manager.Find(u"urn:alias")->Prefix), "xsl");
  manager.Add(u"axsl", u"urn:alias", u"", u"urn:default", 2);  // higher precedence: replaces
  EXPECT_EQ(XpToUtf8(manager.Find(u"urn:alias")->URI), "urn:default");
  EXPECT_EQ(manager.Find(u"urn:else"), nullptr);
  EXPECT_EQ(MessageOf([&] { manager.Add(u"b", u"urn:alias", u"q", u"urn:q", 2); }),
            "Encountered two instances of xsl:namespace-alias for stylesheet prefix 'b' with the same import "
            "precedence.");
}

// The default format exists from the start with '.' as decimal separator. Declaring the same
// symbols again is accepted, but different ones raise. Clear restores the built-in default and
// drops the named formats.
TEST(DecimalFormats, DeclarationsMustAgree) {
  TXpDecimalFormatManager manager;
  EXPECT_EQ(manager.Find(u"")->DecimalSeparator, u'.');
  EXPECT_EQ(manager.Find(u"euro"), nullptr);
  TXpDecimalFormatSymbols euro;
  euro.DecimalSeparator = u',';
  euro.GroupingSeparator = u'.';
  manager.Add(u"euro", euro);
  manager.Add(u"euro", euro);  // the same again is fine
  EXPECT_EQ(manager.Find(u"euro")->DecimalSeparator, u',');
  EXPECT_EQ(MessageOf([&] { manager.Add(u"euro", TXpDecimalFormatSymbols()); }),
            "Two instances of decimal format 'euro' were encountered and they are not compatible (see Section 12.3 "
            "of XSLT specification).");
  manager.Add(u"", euro);  // replaces the built-in default
  EXPECT_EQ(manager.Find(u"")->DecimalSeparator, u',');
  EXPECT_EQ(MessageOf([&] { manager.Add(u"", TXpDecimalFormatSymbols()); }),
            "More than one default decimal format was encountered and they are not compatible (see Section 12.3 of "
            "XSLT specification).");
  manager.Clear();
  EXPECT_EQ(manager.Find(u"")->DecimalSeparator, u'.');
  EXPECT_EQ(manager.Find(u"euro"), nullptr);
}

// 1e300 formats with 301 integer digits, and the pattern asks for 150 fraction digits. The length
// is therefore 301 + 1 + 150 = 452, and the fraction is all zeros.
TEST(DecimalFormats, HugeValuesKeepEveryDigitThePatternAsksFor) {
  const std::u16string text = XpFormatDecimal(1e300, u"0." + std::u16string(150, u'0'), TXpDecimalFormatSymbols());
  ASSERT_EQ(text.size(), 301u + 1 + 150) << XpToUtf8(text);
  EXPECT_EQ(XpToUtf8(text.substr(0, 5)), "10000");
  EXPECT_EQ(text.substr(302), std::u16string(150, u'0'));
}

}  // namespace
}  // namespace wendrel::xslt
