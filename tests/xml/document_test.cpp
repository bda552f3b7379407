/*
 * Tests the document as the maker of nodes and declarations: which names are accepted, the type,
 * owner and reference count of each new node, the document-level queries and settings, importing
 * nodes from another document, and the registry of element factories. CodeOf runs a creation and
 * reports the DOM exception code it throws, or 0. A custom factory that makes a subclass for names
 * starting with xsl: is registered under a key, is used by documents created while it is
 * registered, and is unregistered again. The document type tests build a small DTD with an
 * external subset, check descendant walks, and check that invalid declarations are refused.
 */
#include <gtest/gtest.h>

#include "node_test_support.h"
#include "xml/attribute.h"
#include "xml/character_data.h"
#include "xml/document.h"
#include "xml/document_type.h"
#include "xml/dtd_nodes_detail.h"
#include "xml/element.h"
#include "xml/element_factory.h"
#include "xml/exceptions.h"

namespace wendrel::xml {
namespace {

// Answers the Code of a TXpDOMException thrown by create, or 0 when it returns normally; any other
// exception passes through to the test.
template <class Create>
int CodeOf(Create create) {
  try {
    create();
  } catch (const TXpDOMException& e) {
    return e.Code();
  }
  return 0;
}

TEST(Document, CreationNamesAreTested) {
  Ref<TXpDocument> doc = MakeRef<TXpDocument>();
  struct Case {
    const char16_t* name;
    int code;
  } const cases[] = {
      {u"item", 0}, {u"dc:date", 0}, {u"a-b.c_d9", 0}, {u"t\u00edtulo", 0}, {u"", 5}, {u"a b", 5}, {u"a<b", 5},
  };
  // All four creators check names the same way: letters outside ASCII, a prefix colon, hyphen,
  // dot, underscore and digits are accepted, while an empty name, a space or a < gives code 5.
  for (const auto& test : cases) {
    EXPECT_EQ(CodeOf([&] { doc->CreateElement(test.name); }), test.code) << XpToUtf8(test.name);
    EXPECT_EQ(CodeOf([&] { doc->CreateAttribute(test.name); }), test.code) << XpToUtf8(test.name);
    EXPECT_EQ(CodeOf([&] { doc->CreateEntityReference(test.name); }), test.code) << XpToUtf8(test.name);
    EXPECT_EQ(CodeOf([&] { doc->CreateProcessingInstruction(test.name, u"d"); }), test.code) << XpToUtf8(test.name);
  }
  // Text and comment content is not name-checked, so markup characters and empty content both
  // pass.
  EXPECT_EQ(CodeOf([&] { doc->CreateTextNode(u"a b <"); }), 0);
  EXPECT_EQ(CodeOf([&] { doc->CreateComment(u""); }), 0);
}

TEST(Document, NewNodesBelongToTheDocumentWithOneReference) {
  Ref<TXpDocument> doc = MakeRef<TXpDocument>();
  const Ref<TXpNode> nodes[] = {
      doc->CreateElement(u"e"),           doc->CreateAttribute(u"a"),    doc->CreateTextNode(u"t"),
      doc->CreateComment(u"c"),           doc->CreateCDataSection(u"d"), doc->CreateProcessingInstruction(u"pi", u"x"),
      doc->CreateEntityReference(u"amp"), doc->CreateDocumentFragment(), doc->CreateDocumentType(u"dt", 0)};
  // DOM nodeType codes, in the order of the nodes above.
  const int types[] = {1, 2, 3, 8, 4, 7, 5, 11, 10};
  for (size_t i = 0; i < std::size(nodes); ++i) {
    EXPECT_EQ(nodes[i]->NodeType(), types[i]);
    EXPECT_EQ(nodes[i]->GetOwnerDocument(), doc.get());
    EXPECT_EQ(nodes[i]->RefCount(), 1);  // the creation reference, adopted by the Ref
  }
  // A document counts as its own owner.
  EXPECT_EQ(doc->GetOwnerDocument(), doc.get());
  EXPECT_EQ(doc->NodeType(), DOCUMENT_NODE);
  EXPECT_EQ(doc->GetNodeTypeName(), u"DOCUMENT_NODE");
}

TEST(Document, QueriesAndSettings) {
  Ref<TXpDocument> doc = MakeRef<TXpDocument>();
  EXPECT_EQ(doc->GetDocumentElement(), nullptr);
  EXPECT_EQ(doc->GetElementsByTagName(u"*")->GetLength(), 0);
  // The comment and document type come first, so the document element is found by kind, not
  // position, and its location path carries its position, 3, among the document's children.
  doc->AppendChild(doc->CreateComment(u"c"));
  doc->AppendChild(doc->CreateDocumentType(u"rss", 0));
  doc->AppendChild(doc->CreateElement(u"rss"));
  EXPECT_EQ(doc->GetDocumentElement()->NodeName(), u"rss");
  EXPECT_EQ(doc->GetDocType()->NodeName(), u"rss");
  EXPECT_EQ(doc->GetLocationPath(), u"/");
  EXPECT_EQ(doc->GetDocumentElement()->GetLocationPath(), u"//rss[3]");
  EXPECT_EQ(doc->IdAttribute, u"id");
  // lbmDefault gives CR LF, and every mode except LF needs translation on output.
  const std::pair<TXpLineBreakMode, const char16_t*> breaks[] = {
      {lbmDefault, u"\r\n"}, {lbmCR, u"\r"}, {lbmCRLF, u"\r\n"}, {lbmLF, u"\n"}};
  for (const auto& [mode, text] : breaks) {
    doc->LineBreakMode = mode;
    EXPECT_EQ(doc->GetLineBreak(), text) << mode;
    EXPECT_EQ(doc->NeedsLineBreakTranslation(), mode != lbmLF) << mode;
  }
  doc->DocumentURL = u"file:///feeds/a.xml";
  // With no xml:base the base URI falls back to the document URL; setting xml:base on the element
  // overrides it.
  EXPECT_EQ(doc->GetDocumentElement()->GetBaseURI(), u"file:///feeds/a.xml");
  doc->GetDocumentElement()->SetAttribute(u"xml:base", u"http://example.org/");
  EXPECT_EQ(doc->GetDocumentElement()->GetBaseURI(), u"http://example.org/");
}

TEST(Document, ImportNodeCopiesIntoTheDocumentWithoutInsertingIt) {
  Ref<TXpDocument> source = MakeRef<TXpDocument>();
  TXpElement* e = static_cast<TXpElement*>(source->AppendChild(source->CreateElement(u"e")));
  e->CreateChildElement(u"child");
  Ref<TXpDocument> target = MakeRef<TXpDocument>();
  target->SetDefaultNamespaceURI(u"urn:t");
  // A deep import into a document with a default namespace gives a copy that the target owns, that
  // picks up urn:t, and that has no parent.
  Ref<TXpNode> copy = target->ImportNode(e, true);
  EXPECT_EQ(copy->GetOwnerDocument(), target.get());
  EXPECT_EQ(copy->DefaultNamespaceURI(), u"urn:t");
  EXPECT_EQ(copy->ParentNode(), nullptr);
  // Only the top node of the copy is re-owned; its children still name the source until
  // ForceOwnerDocument walks them.
  EXPECT_EQ(copy->GetFirstChild()->GetOwnerDocument(), source.get());
  target->ForceOwnerDocument(copy.get());
  EXPECT_EQ(copy->GetFirstChild()->GetOwnerDocument(), target.get());
  target->AppendChild(copy);
  // Document types and whole documents cannot be imported and give null.
  EXPECT_EQ(target->ImportNode(source->CreateDocumentType(u"dt", 0).get(), true), nullptr);
  EXPECT_EQ(target->ImportNode(source.get(), true), nullptr);
}

// Marker subclass, so a test can tell by dynamic_cast which factory made an element.
class Instruction : public TXpElement {
 public:
  using TXpElement::TXpElement;
};

class InstructionFactory : public TXpElementFactory {
 public:
  // Makes an Instruction for names with the xsl: prefix and leaves every other name to the base
  // factory.
  Ref<TXpElement> CreateElement(const std::u16string& name) override {
    if (name.starts_with(u"xsl:")) return MakeRef<Instruction>(name);
    return TXpElementFactory::CreateElement(name);
  }
  // Counts Init calls in a class-wide counter; the test expects exactly one call, so it relies on
  // registering once per process.
  void Init() override { ++inits; }
  static inline int inits = 0;
};

TEST(ElementFactory, DocumentsTakeTheStyleSheetFactoryWhileItIsRegistered) {
  ASSERT_NE(TXpElementFactory::FindFactory(u"default"), nullptr);
  EXPECT_EQ(TXpElementFactory::FindFactory(u"dovodoz"), nullptr);
  Ref<TXpDocument> plain = MakeRef<TXpDocument>();
  EXPECT_EQ(dynamic_cast<Instruction*>(plain->CreateElement(u"xsl:template").get()), nullptr);

  // Register builds the factory, calls its Init, and files it under the key.
  TXpElementFactory& registered = TXpElementFactory::Register<InstructionFactory>(u"dovodoz");
  EXPECT_EQ(InstructionFactory::inits, 1);
  EXPECT_EQ(registered.Key(), u"dovodoz");
  EXPECT_EQ(TXpElementFactory::FindFactory(u"dovodoz"), &registered);
  {
    // A document created while the factory is registered uses it for xsl: names.
    Ref<TXpDocument> styled = MakeRef<TXpDocument>();
    Ref<TXpElement> xsl = styled->CreateElement(u"xsl:template");
    EXPECT_NE(dynamic_cast<Instruction*>(xsl.get()), nullptr);
    EXPECT_EQ(xsl->GetOwnerDocument(), styled.get());
    EXPECT_EQ(dynamic_cast<Instruction*>(styled->CreateElement(u"item").get()), nullptr);
    // A copy keeps the instruction class.
    EXPECT_NE(dynamic_cast<Instruction*>(xsl->CloneNode(false).get()), nullptr);
    // The factory is chosen once, at creation.
    EXPECT_EQ(dynamic_cast<Instruction*>(plain->CreateElement(u"xsl:template").get()), nullptr);
  }
  // Unregister removes only this factory; the default stays findable.
  TXpElementFactory::Unregister<InstructionFactory>();
  EXPECT_EQ(TXpElementFactory::FindFactory(u"dovodoz"), nullptr);
  EXPECT_NE(TXpElementFactory::FindFactory(u"default"), nullptr);
}

TEST(DocumentType, DeclarationsAreMadeInTheOwnerDocument) {
  Ref<TXpDocument> doc = MakeRef<TXpDocument>();
  Ref<TXpDocumentType> dtd = doc->CreateDocumentType(u"rss", 0);
  // Content type 4 is the highest value accepted; 5 is refused in the next test.
  Ref<TXpDTDElement> element = dtd->CreateDTDElement(u"item", 4);
  // Groups and content particles are created from DTD nodes, yet their owner is the document, as
  // checked below.
  Ref<TXpDTDElementGroup> group = element->CreateElementGroup(1, 2);
  group->AppendChild(group->CreateElementContent(u"title", 0, 1));
  group->AppendChild(group->CreateElementGroup(3, 1));
  element->AppendChild(group);
  dtd->AppendChild(element);
  Ref<TXpDTDAttlist> attlist = dtd->CreateDTDAttlist(u"item");
  const std::vector<std::u16string> values = {u"a", u"b"};
  // The enumeration is passed by pointer and read back as an equal list; a null pointer leaves
  // Enumeration null.
  Ref<TXpDTDAttDefinition> kind = attlist->CreateAttDefinition(u"kind", atEnumeration, u"a", 1, &values);
  EXPECT_EQ(*kind->Enumeration, values);
  Ref<TXpDTDAttDefinition> key = attlist->CreateAttDefinition(u"key", atID, u"", 2, nullptr);
  EXPECT_EQ(key->Enumeration, nullptr);
  EXPECT_EQ(doc->IdAttribute, u"id");  // the published setting stays; id() reads the declarations itself
  attlist->AppendChild(kind);
  dtd->AppendChild(attlist);
  Ref<TXpDTDEntity> entity = dtd->CreateDTDEntity(false, u"logo", u"", u"", u"logo.gif", u"gif");
  EXPECT_EQ(entity->NotationName, u"gif");
  dtd->AppendChild(entity);
  dtd->AppendChild(dtd->CreateDTDNotation(u"gif", u"", u"image/gif"));
  dtd->AppendChild(dtd->CreateDTDConditional(1));
  Ref<TXpDocumentType> external = doc->CreateDocumentType(u"rss", 1);
  external->AppendChild(external->CreateDTDEntity(true, u"pe", u"x", u"", u"", u""));
  // The external subset is another document type; its declarations join the descendant walk after
  // the internal ones.
  dtd->SetExternalSubset(external);

  // Type 0 selects every kind; the doubled spaces are the two groups and the conditional section,
  // which have no name.
  EXPECT_EQ(Names(dtd->GetDescendants(0, u"")), "item  title  item kind logo gif  pe");
  EXPECT_EQ(Names(dtd->GetDescendants(DTD_ENTITY_NODE, u"")), "logo pe");
  EXPECT_EQ(group->GetOwnerDocument(), doc.get());
  EXPECT_EQ(kind->GetOwnerDocument(), doc.get());
  // The document type and its declarations cannot be cloned, so CloneNode gives null.
  EXPECT_EQ(dtd->CloneNode(true), nullptr);
  EXPECT_EQ(element->CloneNode(true), nullptr);
  EXPECT_EQ(entity->CloneNode(false), nullptr);
}

TEST(DocumentType, InvalidDeclarationsAreRefused) {
  Ref<TXpDocument> doc = MakeRef<TXpDocument>();
  Ref<TXpDocumentType> dtd = doc->CreateDocumentType(u"rss", 0);
  // Empty names give code 5, as for the other creators; content types outside the accepted range,
  // here 5 and -1, give code 11.
  EXPECT_EQ(CodeOf([&] { dtd->CreateDTDElement(u"", 0); }), 5);
  EXPECT_EQ(CodeOf([&] { dtd->CreateDTDElement(u"e", 5); }), 11);
  EXPECT_EQ(CodeOf([&] { dtd->CreateDTDElement(u"e", -1); }), 11);
  EXPECT_EQ(CodeOf([&] { dtd->CreateDTDAttlist(u""); }), 5);
  EXPECT_EQ(CodeOf([&] { dtd->CreateDTDEntity(false, u"", u"", u"", u"", u""); }), 5);
  EXPECT_EQ(CodeOf([&] { dtd->CreateDTDNotation(u"", u"", u""); }), 5);
  EXPECT_EQ(CodeOf([&] { dtd->CreateDTDAttlist(u"a")->CreateAttDefinition(u"", atCDATA, u"", 0, nullptr); }), 5);
  Ref<TXpDTDElement> element = dtd->CreateDTDElement(u"e", 0);
  // A refused SetContentType leaves the old value in place.
  EXPECT_EQ(CodeOf([&] { element->SetContentType(7); }), 11);
  EXPECT_EQ(element->ContentType(), 0);
}

}  // namespace
}  // namespace wendrel::xml
