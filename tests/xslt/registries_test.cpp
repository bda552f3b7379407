#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xml/element.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"
#include "xslt/attr_set_manager.h"
#include "xslt/decimal_format_manager.h"
#include "xslt/key_manager.h"
#include "xslt/namespace_alias_manager.h"
#include "xslt/namespace_manager.h"
#include "xslt/xsl_context.h"
#include "xslt/xsl_exceptions.h"

namespace wendrel::xslt {
namespace {

using xml::XpToUtf8;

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

TEST(AttributeSets, AllSetsOfANameApplyLowestPrecedenceFirst) {
  TXpAttrSetManager manager;
  manager.Add({Set(1), u"s", {}, 2});
  manager.Add({Set(2), u"s", {}, 1});
  manager.Add({Set(3), u"s", {}, 2});  // same precedence as 1: merged, applied after it
  manager.Add({Set(4), u"other", {u"s"}, 1});
  std::vector<std::uintptr_t> applied;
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

class Keys : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string text = "<list><item code='a'>one</item><item code='b'>two</item><item code='a'>three</item></list>";
    model.RaiseErrors = true;
    model.LoadMemory(text.data(), text.size());
    owner = styleSheet.CreateElement(u"xsl:key");
    styleSheet.AppendChild(owner);
  }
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
  manager.AddKey(u"attr", u"@code", u".", owner.get());  // an attribute can be a key's match
  EXPECT_EQ(Look(u"byCode", u"a"), "one,three");
  EXPECT_EQ(Look(u"byCode", u"z"), "");
  EXPECT_EQ(Look(u"attr", u"b"), "b");
  EXPECT_EQ(MessageOf([&] { Look(u"nokey", u"a"); }), "No key definitions for key name 'nokey'.");
}

TEST_F(Keys, IndexIsReusedWithinATransformationOnly) {
  manager.AddKey(u"byCode", u"item", u"@code", owner.get());
  xml::TXpNode* current = model.GetDocumentElement();
  context.CurrentNode = current;
  EXPECT_EQ(Look(u"byCode", u"a"), "one,three");
  EXPECT_EQ(context.CurrentNode, current);  // restored after the index was built
  model.GetDocumentElement()->CreateChildElement(u"item")->SetAttribute(u"code", u"a");
  EXPECT_EQ(Look(u"byCode", u"a"), "one,three");  // the index of this document is reused
  manager.EndTransformation();
  EXPECT_EQ(Look(u"byCode", u"a"), "one,three,");  // rebuilt: the new, empty item is filed too
  manager.EndTransformation();
  model.ClearDocument();  // a document may die once the transformation is over
  EXPECT_EQ(Look(u"byCode", u"a"), "");
}

TEST(Namespaces, DeclarationsReachEveryResultElementThatNeedsThem) {
  TXpNamespaceManager manager;
  manager.PushScope();
  manager.AddNamespace(u"a", u"urn:a");
  manager.AddNamespace(u"xsl", u"http://www.w3.org/1999/XSL/Transform");
  manager.AddNamespace(u"x", u"urn:x");
  manager.AddExcludedPrefixes(u"x");
  std::vector<std::string> written;
  const auto emit = [&](const std::u16string& name, const std::u16string& uri) {
    written.push_back(XpToUtf8(name) + "=" + XpToUtf8(uri));
  };
  // <outer><inner/></outer><sibling/>
  manager.PushResultElement();
  manager.OutputDeclarations(emit);
  manager.PushResultElement();
  manager.OutputDeclarations(emit);
  manager.PopResultElement();
  manager.PopResultElement();
  manager.PushResultElement();
  manager.OutputDeclarations(emit);
  manager.PopResultElement();
  EXPECT_EQ(written, (std::vector<std::string>{"xmlns:a=urn:a", "xmlns:a=urn:a"}));

  // An inner scope that rebinds a prefix declares it again below an element that has the old binding.
  written.clear();
  manager.PushResultElement();
  manager.OutputDeclarations(emit);
  manager.PushScope();
  manager.AddNamespace(u"a", u"urn:other");
  manager.AddNamespace(u"", u"urn:default");
  manager.PushResultElement();
  manager.OutputDeclarations(emit);
  EXPECT_EQ(written, (std::vector<std::string>{"xmlns:a=urn:a", "xmlns=urn:default", "xmlns:a=urn:other"}));
}

TEST(Namespaces, ExclusionsAndGeneratedPrefixes) {
  TXpNamespaceManager manager;
  manager.PushScope();
  manager.AddExcludedPrefixes(u"p #default");
  manager.AddNamespace(u"ns", u"urn:taken");
  manager.PushScope();
  EXPECT_TRUE(manager.IsExcluded(u"p"));
  EXPECT_TRUE(manager.IsExcluded(u""));
  EXPECT_TRUE(manager.IsExcluded(u"xsl"));
  EXPECT_FALSE(manager.IsExcluded(u"q"));
  EXPECT_EQ(XpToUtf8(manager.GeneratePrefix()), "nsx1");
  EXPECT_EQ(XpToUtf8(manager.GeneratePrefix()), "nsx2");
  manager.Clear();
  EXPECT_EQ(XpToUtf8(manager.GeneratePrefix()), "ns1");
}

TEST(NamespaceAliases, PrefixesAreRewritten) {
  xml::TXpDocument styleSheet;
  auto element = styleSheet.CreateElement(u"axsl:template");
  styleSheet.AppendChild(element);
  element->SetAttribute(u"xmlns:xsl", u"http://www.w3.org/1999/XSL/Transform");
  element->SetAttribute(u"xmlns:axsl", u"urn:alias");
  TXpNSAliasManager manager;
  EXPECT_FALSE(manager.HasAliases());
  manager.Add(u"axsl", u"xsl", 1);
  manager.Add(u"axsl", u"other", 0);  // lower precedence: ignored
  EXPECT_TRUE(manager.HasAliases());
  EXPECT_EQ(XpToUtf8(manager.AliasQName(u"axsl:template")), "xsl:template");
  EXPECT_EQ(XpToUtf8(manager.AliasQName(u"plain")), "plain");
  EXPECT_EQ(XpToUtf8(manager.AliasElementPrefix(*element)), "xsl:");
  std::u16string name = u"xmlns:axsl";
  std::u16string value = u"urn:alias";
  manager.AliasAttribute(name, value, *element);
  EXPECT_EQ(XpToUtf8(name), "xmlns:xsl");
  EXPECT_EQ(XpToUtf8(value), "http://www.w3.org/1999/XSL/Transform");
  manager.Add(u"#default", u"axsl", 1);
  EXPECT_EQ(XpToUtf8(manager.AliasQName(u"plain")), "axsl:plain");
  EXPECT_EQ(MessageOf([&] { manager.Add(u"axsl", u"q", 1); }),
            "Encountered two instances of xsl:namespace-alias for stylesheet prefix 'axsl' with the same import "
            "precedence.");
}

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

}  // namespace
}  // namespace wendrel::xslt
