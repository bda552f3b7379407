/*
 * Tests the rule-finding pieces of a transformation in isolation: the template manager, the
 * whitespace strip manager, the document cache and the output manager. A Source parses a small
 * document and finds nodes by XPath. The Templates and Strip fixtures build bare xsl:template or
 * xsl:strip-space/xsl:preserve-space elements and register them with priority and import
 * precedence. The manager is then queried for the winner or the built-in rule for each node.
 * Conflict tests install OnResolveConflict to observe the error code and switch between raising
 * and silently taking the later rule. The cache and output tests check eviction counts and which
 * filter class and settings each xsl:output property yields.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/temp_folder.h"
#include "xml/character_data.h"
#include "xml/element.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"
#include "xml/xpath_evaluator.h"
#include "xslt/document_cache_detail.h"
#include "xslt/filter_text_detail.h"
#include "xslt/filter_xml.h"
#include "xslt/output_manager.h"
#include "xslt/strip_manager_detail.h"
#include "xslt/template_manager_detail.h"
#include "xslt/xsl_exceptions_detail.h"

namespace wendrel::xslt {
namespace {

using xml::XpToUtf8;

// A list with an element holding text, an empty element, a comment, a whitespace-only text node
// and an element holding only whitespace. The paths /list/item, /list/other, /list/comment() and
// /list/item/text() used below all resolve against it.
constexpr char kSource[] = "<list><item>a</item><other/><!--c--> <pre> </pre></list>";

// Loads a small document and answers its nodes by path.
class Source {
 public:
  // RaiseErrors makes malformed markup fail at load rather than leave a partial model. The length
  // comes from char_traits, so text must be NUL-terminated.
  explicit Source(const char* text) {
    model.RaiseErrors = true;
    model.NormalizeData = false;
    model.LoadMemory(text, std::char_traits<char>::length(text));
  }
  // Returns the first node of the result, or nullptr when the result is null, not a node list, or
  // empty. Every result value is kept in values, so the list it came from lives as long as the
  // Source.
  xml::TXpNode* Node(const std::u16string& path) {
    values.push_back(xml::XpEvaluate(xml::TXpExpression::Compile(path), xml::TXpContext{&model.Document()}));
    const xml::TXpNodeList* nodes = values.back() ? values.back()->GetAsNodeList() : nullptr;
    return nodes && nodes->GetLength() ? nodes->Item(0) : nullptr;
  }
  xml::TXpObjModel model;
  std::vector<std::unique_ptr<xml::TXpValue>> values;
};

// Templates as the style sheet files them: each gets an xsl:template element of its own, in style-sheet
// order. The manager never looks inside a template, so the element's address stands for the template.
class Templates : public ::testing::Test {
 protected:
  // styleSheet is declared before root, so it is already constructed when this initializer calls
  // CreateElement on it. Appending root gives every template element a parent inside a document.
  Templates() : root(styleSheet.CreateElement(u"xsl:stylesheet")) { styleSheet.AppendChild(root); }

  // Registers one template and returns its identity pointer for comparison with FindTemplate
  // results. A missing priority leaves the manager to derive the default from the pattern.
  TXpXSLTemplate* Add(const std::u16string& match, int precedence, std::optional<double> priority = std::nullopt,
                      const std::u16string& mode = u"", const std::u16string& name = u"") {
    xml::TXpElement* element = root->CreateChildElement(u"xsl:template");
    TXpTemplateEntry entry;
    entry.Template = reinterpret_cast<TXpXSLTemplate*>(element);
    entry.Element = element;
    entry.Match = match;
    entry.Mode = mode;
    entry.Name = name;
    // An empty match registers a named-only template with no Pattern, which FindTemplate cannot
    // select.
    if (!match.empty()) {
      // The entry holds only a raw pointer, so the fixture owns the compiled pattern. patterns is
      // declared before manager, so the manager is destroyed first.
      patterns.push_back(TXpPatternMaker().MakePattern(match, element));
      entry.Pattern = patterns.back().get();
    }
    entry.Priority = priority;
    entry.ImportPrecedence = precedence;
    manager.AddTemplate(entry);
    return entry.Template;
  }
  // The node comes from the fixture's own Source. nullptr means no template won and a built-in
  // rule applies.
  TXpXSLTemplate* Find(const std::u16string& path, const std::u16string& mode = u"") {
    return manager.FindTemplate(source.Node(path), mode).Template;
  }

  xml::TXpDocument styleSheet;
  xml::Ref<xml::TXpElement> root;
  std::vector<std::unique_ptr<TXpPattern>> patterns;
  TXpTemplateManager manager;
  Source source{kSource};
};

// Within one precedence, the explicit 1.0 beats the defaults of item (0), * (-0.5) and list/item
// (0.5). After Clear removes every template, list/item at 0.5 beats item at 0.
TEST_F(Templates, PriorityDecidesWithinOnePrecedence) {
  TXpXSLTemplate* explicitPriority = Add(u"item", 1, 1.0);
  Add(u"item", 1);
  Add(u"*", 1);
  TXpXSLTemplate* path = Add(u"list/item", 1);
  EXPECT_EQ(Find(u"/list/item"), explicitPriority);
  manager.Clear();
  Add(u"item", 1);
  path = Add(u"list/item", 1);
  EXPECT_EQ(Find(u"/list/item"), path);
}

// Precedence is compared before priority, so the imported rule's 10.0 loses to the importing * at
// its default -0.5.
TEST_F(Templates, ImportedTemplateNeverBeatsTheImportingOne) {
  Add(u"item", 0, 10.0);
  TXpXSLTemplate* importing = Add(u"*", 1);
  EXPECT_EQ(Find(u"/list/item"), importing);
}

// Two item rules share precedence 1 and priority 0. With no handler, the one added later is chosen
// quietly. With a handler, it is called once per tie with code 0 and raiseError false. Setting
// raiseError turns the tie into an EXpXSLException.
TEST_F(Templates, EqualRivalsGoToTheLastOrToTheConflictHandler) {
  Add(u"item", 1);
  TXpXSLTemplate* later = Add(u"item", 1);
  EXPECT_EQ(Find(u"/list/item"), later);
  int calls = 0;
  manager.OnResolveConflict = [&](xml::TXpNode* node, int code, bool& raiseError) {
    ++calls;
    EXPECT_EQ(XpToUtf8(node->NodeName()), "item");
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(raiseError);
    raiseError = true;
  };
  try {
    Find(u"/list/item");
    FAIL() << "no exception";
  } catch (const EXpXSLException& e) {
    EXPECT_EQ(
        XpToUtf8(e.Message()),
        "Found more than one template matching node 'item'. First template: 'item' in . Second template: 'item' in ");
  }
  EXPECT_EQ(calls, 1);
  // No template matches other at all, so there is no tie and the handler is not consulted.
  EXPECT_EQ(Find(u"/list/other"), nullptr);  // no rival, no call
  EXPECT_EQ(calls, 1);
}

TEST_F(Templates, UnionAlternativesRankByTheirOwnPriority) {
  TXpXSLTemplate* union1 = Add(u"item[1]|other", 1);
  TXpXSLTemplate* name = Add(u"other", 1);
  TXpXSLTemplate* nodeTest = Add(u"node()", 1);
  EXPECT_EQ(Find(u"/list/item"), union1);  // its item[1] alternative has 0.5
  EXPECT_EQ(Find(u"/list/other"), name);   // its other alternative has 0, and name comes later
  EXPECT_EQ(Find(u"/list/comment()"), nodeTest);
}

// Templates only compete within their mode. In mode m nothing matches other, so the element falls
// back to the ApplyTemplates built-in.
TEST_F(Templates, ModesKeepTheirTemplatesApart) {
  TXpXSLTemplate* plain = Add(u"item", 1);
  TXpXSLTemplate* moded = Add(u"item", 1, std::nullopt, u"m");
  EXPECT_EQ(Find(u"/list/item"), plain);
  EXPECT_EQ(Find(u"/list/item", u"m"), moded);
  const TXpTemplateChoice other = manager.FindTemplate(source.Node(u"/list/other"), u"m");
  EXPECT_EQ(other.Template, nullptr);
  EXPECT_EQ(other.BuiltIn, TXpBuiltInRule::ApplyTemplates);
}

// With no templates registered, the built-in depends on node type: the root and elements apply
// templates, text is copied, and a comment produces nothing.
TEST_F(Templates, BuiltInRulesWhenNothingMatches) {
  struct Case {
    const char16_t* path;
    TXpBuiltInRule rule;
  };
  const Case cases[] = {
      {u"/", TXpBuiltInRule::ApplyTemplates},
      {u"/list", TXpBuiltInRule::ApplyTemplates},
      {u"/list/item/text()", TXpBuiltInRule::CopyText},
      {u"/list/comment()", TXpBuiltInRule::Empty},
  };
  for (const Case& c : cases) {
    // The root is taken directly from the model rather than through a path query.
    xml::TXpNode* node = c.path == std::u16string(u"/") ? &source.model.Document() : source.Node(c.path);
    const TXpTemplateChoice choice = manager.FindTemplate(node, u"");
    EXPECT_EQ(choice.Template, nullptr) << XpToUtf8(c.path);
    EXPECT_EQ(choice.BuiltIn, c.rule) << XpToUtf8(c.path);
  }
}

// FindNamedTemplate returns the highest-precedence template of a name, here the one added second
// with precedence 2. FindImportedTemplate searches only below the given template's precedence.
// From importing (1) it finds the precedence 0 *. From imported (0) nothing lies lower, so it
// gives the ApplyTemplates built-in.
TEST_F(Templates, NamedAndImportedTemplates) {
  Add(u"", 0, std::nullopt, u"", u"n");
  TXpXSLTemplate* named = Add(u"", 2, std::nullopt, u"", u"n");
  Add(u"", 1, std::nullopt, u"", u"n");
  EXPECT_EQ(manager.FindNamedTemplate(u"n"), named);
  EXPECT_EQ(manager.FindNamedTemplate(u"missing"), nullptr);

  TXpXSLTemplate* imported = Add(u"*", 0);
  TXpXSLTemplate* importing = Add(u"item", 1);
  EXPECT_EQ(manager.FindImportedTemplate(importing, source.Node(u"/list/item")).Template, imported);
  const TXpTemplateChoice none = manager.FindImportedTemplate(imported, source.Node(u"/list/item"));
  EXPECT_EQ(none.Template, nullptr);
  EXPECT_EQ(none.BuiltIn, TXpBuiltInRule::ApplyTemplates);
}

class Strip : public ::testing::Test {
 protected:
  Strip() : root(styleSheet.CreateElement(u"xsl:stylesheet")) { styleSheet.AppendChild(root); }
  // The manager reads the names from the element's elements attribute. strip selects
  // xsl:strip-space, otherwise xsl:preserve-space.
  void Rule(bool strip, const std::u16string& elements, int precedence = 1) {
    xml::TXpElement* element = root->CreateChildElement(strip ? u"xsl:strip-space" : u"xsl:preserve-space");
    element->SetAttribute(u"elements", elements);
    manager.AddElement(element, strip, precedence);
  }
  xml::TXpDocument styleSheet;
  xml::Ref<xml::TXpElement> root;
  TXpStripManager manager;
};

// The list starts with four children: space, item, space, pre. The name test pre outranks *, so
// pre keeps its space. Item loses its space, and the list's two whitespace nodes go, leaving two
// children.
TEST_F(Strip, NameTestsOutrankWildcardsAndStripTheDocument) {
  Source source("<list> <item> </item> <pre> </pre></list>");
  manager.StripDocument(source.model.Document());  // no strip rule: nothing happens
  EXPECT_EQ(source.model.GetDocumentElement()->ChildNodes().GetLength(), 4);
  Rule(true, u"*");
  Rule(false, u"pre");
  EXPECT_TRUE(manager.ShouldStrip(source.Node(u"/list/item")));
  EXPECT_FALSE(manager.ShouldStrip(source.Node(u"/list/pre")));
  manager.StripDocument(source.model.Document());
  EXPECT_EQ(source.model.GetDocumentElement()->ChildNodes().GetLength(), 2);
  EXPECT_FALSE(source.Node(u"/list/item")->HasChildNodes());
  EXPECT_TRUE(source.Node(u"/list/pre")->HasChildNodes());
}

// item and the item in "list item" are both name tests at precedence 1, so they tie and raise by
// default. The handler receives code 3. Clearing raiseError makes the later rule, preserve-space,
// win. A strip rule at precedence 2 then outranks both without a tie.
TEST_F(Strip, EqualRulesConflict) {
  Source source("<list><item/></list>");
  Rule(true, u"item");
  Rule(false, u"list item");
  try {
    manager.ShouldStrip(source.Node(u"/list/item"));
    FAIL() << "no exception";
  } catch (const EXpXSLException& e) {
    EXPECT_EQ(XpToUtf8(e.Message()),
              "Found more than one xsl:strip-space or xsl:preserve-space element matching element 'item'.");
  }
  manager.OnResolveConflict = [](xml::TXpNode*, int code, bool& raiseError) {
    EXPECT_EQ(code, 3);
    raiseError = false;
  };
  EXPECT_FALSE(manager.ShouldStrip(source.Node(u"/list/item")));  // the later preserve-space wins
  Rule(true, u"item", 2);
  EXPECT_TRUE(manager.ShouldStrip(source.Node(u"/list/item")));  // higher precedence, no conflict
}

class DocumentCache : public ::testing::Test {
 protected:
  void SetUp() override {
    // Writes 0.xml to 26.xml, each root carrying its index in n. The temporary stream is flushed
    // and closed at the end of the statement, before any test reads the file.
    for (int index = 0; index < 27; ++index) std::ofstream(XpToUtf8(File(index))) << "<d n='" << index << "'/>";
  }
  std::u16string File(int index) const {
    return xml::XpFromUtf8((folder.path() / (std::to_string(index) + ".xml")).string());
  }

  testsupport::TempFolder folder;
  TXpDocumentCache cache;
};

// Twenty-five loads fill the cache, and reading 0 again counts one hit without a load. Loading 25
// makes 26 loads and evicts one document to stay at 25. That is 1, the least recently used,
// because 0 was just touched.
TEST_F(DocumentCache, LeastRecentlyUsedLeavesFirst) {
  int loaded = 0;
  cache.OnDocumentLoaded = [&](xml::TXpObjModel&) { ++loaded; };
  for (int index = 0; index < 25; ++index) cache.GetDocument(File(index));
  xml::TXpObjModel& first = cache.GetDocument(File(0));  // used again: now the most recent
  EXPECT_EQ(XpToUtf8(first.GetDocumentElement()->GetAttribute(u"n")), "0");
  EXPECT_EQ(cache.HitCount(File(0)), 1);
  cache.GetDocument(File(25));
  EXPECT_EQ(cache.Count(), 25u);
  EXPECT_TRUE(cache.Contains(File(0)));
  EXPECT_FALSE(cache.Contains(File(1)));
  EXPECT_EQ(loaded, 26);
}

// Between BeginTransformation and EndTransformation nothing is evicted: all 27 stay and the held
// element stays readable. At the end the cache shrinks to 25, and 0, loaded first and never
// reused, leaves.
TEST_F(DocumentCache, NothingLeavesDuringATransformation) {
  cache.BeginTransformation();
  xml::TXpObjModel& first = cache.GetDocument(File(0));
  xml::TXpElement* held = first.GetDocumentElement();
  for (int index = 1; index < 27; ++index) cache.GetDocument(File(index));
  EXPECT_EQ(cache.Count(), 27u);
  EXPECT_EQ(XpToUtf8(held->GetAttribute(u"n")), "0");  // still alive
  cache.EndTransformation();
  EXPECT_EQ(cache.Count(), 25u);
  EXPECT_FALSE(cache.Contains(File(0)));
}

// A failed load throws xml::EXpException and leaves nothing cached.
TEST_F(DocumentCache, AFailedLoadRaises) {
  EXPECT_THROW(cache.GetDocument(xml::XpFromUtf8((folder.path() / "missing.xml").string())), xml::EXpException);
  EXPECT_EQ(cache.Count(), 0u);
}

TEST(OutputManager, MethodsMakeTheirFilters) {
  xml::TXpDocument styleSheet;
  auto output = styleSheet.CreateElement(u"xsl:output");
  styleSheet.AppendChild(output);
  // Binding w to the output-method namespace on the xsl:output element lets the method value w:rtf
  // resolve there.
  output->SetAttribute(u"xmlns:w", kXpOutputMethodNamespace);

  TXpOutputManager manager;
  EXPECT_FALSE(manager.HasSettings());
  // With no settings, CreateFilter makes an XML filter.
  EXPECT_NE(dynamic_cast<TXpFilterXML*>(manager.CreateFilter().get()), nullptr);

  manager.SetProperty(u"method", u"text", output.get(), 1);
  manager.SetProperty(u"encoding", u"UTF-8", output.get(), 1);
  auto text = manager.CreateFilter();
  ASSERT_NE(dynamic_cast<TXpFilterText*>(text.get()), nullptr);
  EXPECT_EQ(dynamic_cast<TXpFilterXML*>(text.get()), nullptr);
  EXPECT_EQ(text->OutputEncoding(), xml::ceUTF8);

  // A property at a lower precedence than the stored one is ignored, so method stays text.
  manager.SetProperty(u"method", u"xml", output.get(), 0);  // lower precedence: ignored
  EXPECT_EQ(XpToUtf8(manager.Setting(u"method")), "text");

  manager.Clear();
  manager.SetProperty(u"method", u"xml", output.get(), 1);
  manager.SetProperty(u"indent", u"no", output.get(), 1);
  manager.SetProperty(u"omit-xml-declaration", u"yes", output.get(), 1);
  manager.SetProperty(u"standalone", u"yes", output.get(), 1);
  manager.SetProperty(u"doctype-system", u"a.dtd", output.get(), 1);
  manager.SetProperty(u"version", u"1.1", output.get(), 1);
  auto made = manager.CreateFilter();
  auto* xmlFilter = dynamic_cast<TXpFilterXML*>(made.get());
  ASSERT_NE(xmlFilter, nullptr);
  EXPECT_FALSE(xmlFilter->FormattedOutput());
  EXPECT_TRUE(xmlFilter->OmitXMLDeclaration);
  EXPECT_FALSE(xmlFilter->OmitStandalone);
  EXPECT_TRUE(xmlFilter->Standalone);
  EXPECT_EQ(XpToUtf8(xmlFilter->DocTypeSystem), "a.dtd");
  EXPECT_EQ(XpToUtf8(xmlFilter->XMLVersion), "1.1");

  // The registration is static, shared by every manager, and keyed by local name within the
  // output-method namespace.
  TXpOutputManager::RegisterFilter(u"rtf", [](const TXpOutputManager& settings) {
    auto filter = std::make_unique<TXpFilterText>();
    filter->SetOutputEncoding(xml::XpNameToCharEncoding(settings.Setting(u"encoding")));
    return filter;
  });
  manager.Clear();
  manager.SetProperty(u"method", u"w:rtf", output.get(), 1);
  manager.SetProperty(u"encoding", u"UTF-16", output.get(), 1);
  auto rtf = manager.CreateFilter();
  // Unregistering comes before the ASSERT so a failure cannot leave the filter registered for
  // later tests.
  TXpOutputManager::UnregisterFilter(u"rtf");
  ASSERT_NE(rtf, nullptr);
  EXPECT_EQ(rtf->OutputEncoding(), xml::ceUTF16LE);
}

// Each value is stored by SetProperty without complaint and rejected only by CreateFilter. html is
// rejected because this build registers no HTML filter. o:rtf is in urn:other, not the
// output-method namespace, and q is not bound at all.
TEST(OutputManager, UnknownMethodsAndValuesRaise) {
  xml::TXpDocument styleSheet;
  auto output = styleSheet.CreateElement(u"xsl:output");
  styleSheet.AppendChild(output);
  output->SetAttribute(u"xmlns:o", u"urn:other");
  struct Case {
    const char16_t* name;
    const char16_t* value;
    const char* message;
  };
  const Case cases[] = {
      {u"indent", u"maybe", "The value 'maybe' may not be specified for attribute 'indent' of element 'xsl:output'."},
      {u"method", u"pdf", "Unrecognized output method 'pdf' specified for xsl:output."},
      {u"method", u"html", "Unrecognized output method 'html' specified for xsl:output."},  // no HTML filter here
      {u"method", u"o:rtf", "Unrecognized output method 'o:rtf' specified for xsl:output."},
      {u"method", u"q:rtf",
       "Could not resolve namespace prefix 'q' for xsl:output element having  method attribute = 'q:rtf'."},
  };
  for (const Case& c : cases) {
    // A fresh manager per case, so no earlier setting outranks or masks this one.
    TXpOutputManager manager;
    manager.SetProperty(c.name, c.value, output.get(), 1);
    try {
      manager.CreateFilter();
      ADD_FAILURE() << XpToUtf8(c.value) << ": no exception";
    } catch (const EXpXSLException& e) {
      EXPECT_EQ(XpToUtf8(e.Message()), c.message);
    }
  }
}

}  // namespace
}  // namespace wendrel::xslt
