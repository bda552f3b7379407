/*
 * Tests two result filters, TXpFilterText and TXpFilterXML. Both are driven by the same output
 * events, and each test compares the trees they build through a compact Shape string. Other tests
 * check the exact text GetResultText serialises, the XML declaration and document type added by
 * PrepareDocument, and how the CDATA-section element list splits text. Still others save to memory
 * streams or temporary files in the output encoding, where the text filter refuses characters the
 * encoding cannot hold.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fo_test_support.h"
#include "tests/support/temp_folder.h"
#include "xml/character_data.h"
#include "xml/exceptions.h"
#include "xml/streams.h"
#include "xml/utf8_text.h"
#include "xslt/filter_text_detail.h"
#include "xslt/filter_xml.h"

namespace wendrel::xslt {
namespace {

using xml::XpToUtf8;

// The result tree in a compact form: elements as name{children}, text as "text", CDATA as [text],
// comments as <!text>, processing instructions as ?target data?.
std::string Shape(const xml::TXpNode& node) {
  // Walks only the children of the node passed in, so the node itself never appears in the string.
  std::string out;
  for (const auto& child : node.ChildNodes()) {
    switch (child->NodeType()) {
      case xml::ELEMENT_NODE: out += XpToUtf8(child->NodeName()) + "{" + Shape(*child) + "}"; break;
      case xml::TEXT_NODE: out += "\"" + XpToUtf8(child->NodeValue()) + "\""; break;
      case xml::CDATA_SECTION_NODE: out += "[" + XpToUtf8(child->NodeValue()) + "]"; break;
      case xml::COMMENT_NODE: out += "<!" + XpToUtf8(child->NodeValue()) + ">"; break;
      case xml::PROCESSING_INSTRUCTION_NODE:
        out += "?" + XpToUtf8(child->NodeName()) + " " + XpToUtf8(child->NodeValue()) + "?";
        break;
      // Any other node type prints as its number; a document type node is DOM type 10, which gives
      // the "#10" seen in the declaration cases.
      default: out += "#" + std::to_string(child->NodeType()); break;
    }
  }
  return out;
}

using Events = std::function<void(TXpFilterText&)>;

// One event script, run on a text filter and on an XML filter, with the shape each filter must
// build. The two shapes differ only where the filters treat top-level comments and instructions
// differently.
struct TreeCase {
  const char* name;
  Events events;
  const char* textShape;  // what the text filter builds
  const char* xmlShape;   // what the XML filter builds
};

TEST(FilterOutput, EventsBuildTheResultTree) {
  const TreeCase cases[] = {
      {"text before any element goes into a root wrapper", [](TXpFilterText& f) { f.Text(nullptr, u"hi"); },
       "root{\"hi\"}", "root{\"hi\"}"},
      {"elements nest and take attributes",
       [](TXpFilterText& f) {
         f.ElementStart(nullptr, u"a");
         f.Attribute(nullptr, u"x", u"1");
         f.ElementStart(nullptr, u"b");
         f.Text(nullptr, u"t");
         f.ElementEnd(nullptr, u"b");
         f.ElementEnd(nullptr, u"a");
       },
       "a{b{\"t\"}}", "a{b{\"t\"}}"},
      {"comments and instructions before the first element stand in the document",
       [](TXpFilterText& f) {
         f.Comment(nullptr, u"c");
         f.ProcessingInstruction(nullptr, u"pi", u"d");
         f.ElementStart(nullptr, u"a");
         f.Comment(nullptr, u"in");
         f.ElementEnd(nullptr, u"a");
       },
       "a{}", "<!c>?pi d?a{<!in>}"},
      {"a CDATA section before any element is kept, escaped when asked",
       [](TXpFilterText& f) { f.CDATASection(nullptr, u"a<&b", true); }, "root{[a&lt;&amp;b]}", "root{[a&lt;&amp;b]}"},
      {"text after the top element closes is kept",
       [](TXpFilterText& f) {
         f.ElementStart(nullptr, u"a");
         f.ElementEnd(nullptr, u"a");
         f.Text(nullptr, u"tail");
       },
       "a{}\"tail\"", "a{}\"tail\""},
  };
  for (const TreeCase& c : cases) {
    TXpFilterText text;
    TXpFilterXML xml;
    // The same script runs on two new filters, so neither result depends on the other.
    c.events(text);
    c.events(xml);
    EXPECT_EQ(Shape(*text.ResultDocument()), c.textShape) << c.name;
    EXPECT_EQ(Shape(*xml.ResultDocument()), c.xmlShape) << c.name;
  }
}

TEST(FilterOutput, CopiedTextNodeKeepsItsEscapingFlag) {
  xml::TXpDocument source;
  auto element = source.CreateElement(u"p");
  source.AppendChild(element);
  xml::TXpText* text = element->CreateChildText(u"<b>");
  text->SetEscape(false);
  TXpFilterXML filter;
  filter.TextNode(nullptr, text);
  xml::TXpNode* copy = filter.ResultDocument()->GetDocumentElement()->GetFirstChild();
  EXPECT_EQ(XpToUtf8(copy->NodeValue()), "<b>");
  EXPECT_FALSE(copy->Escape());
  // The source keeps the text node, so a copy is appended, and the copy keeps its disabled
  // escaping.
  EXPECT_EQ(text->ParentNode(), element.get());
}

TEST(FilterOutput, FormatObjectsJoinTheTextResult) {
  xml::TXpDocument styleSheet;
  auto root = testing::MakeFO(foRoot, u"fo:root");
  auto block = testing::MakeFO(foBlock, u"fo:block");
  TXpFilterText filter;
  // The text filter also builds a tree from formatting objects, and GetText collects only their
  // text.
  filter.FormatObject(nullptr, root.get());
  filter.FormatObject(nullptr, block.get());
  filter.Text(nullptr, u"x");
  filter.FormatObjectEnd(nullptr);
  filter.FormatObjectEnd(nullptr);
  EXPECT_EQ(Shape(*filter.ResultDocument()), "fo:root{fo:block{\"x\"}}");
  EXPECT_EQ(XpToUtf8(filter.GetText()), "x");
}

TEST(FilterOutput, QueryFilterAnswersTheKind) {
  TXpFilterText text;
  TXpFilterXML xml;
  std::string kind;
  // The same string is reused: each filter overwrites it with its own kind.
  text.QueryFilter(nullptr, kind);
  EXPECT_EQ(kind, "TEXT");
  xml.QueryFilter(nullptr, kind);
  EXPECT_EQ(kind, "XML");
}

struct DeclarationCase {
  const char* name;
  std::function<void(TXpFilterXML&)> setUp;
  const char* shape;
};

TEST(FilterOutput, PrepareDocumentWritesTheDeclaration) {
  // In the defaults row, ISO-8859-1 appears because that is the filter's starting encoding.
  // Standalone is written only when OmitStandalone is cleared. An "xml-stylesheet" instruction is
  // kept after the declaration, not taken for it. A document type is placed after the top-level
  // comment and before the first element.
  const DeclarationCase cases[] = {
      {"defaults", [](TXpFilterXML&) {}, "?xml version=\"1.0\" encoding=\"ISO-8859-1\"?a{}"},
      {"standalone and UTF-8",
       [](TXpFilterXML& f) {
         f.OmitStandalone = false;
         f.Standalone = true;
         f.SetOutputEncoding(xml::ceUTF8);
       },
       "?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?a{}"},
      {"an instruction of the style sheet is no declaration",
       [](TXpFilterXML& f) { f.ProcessingInstruction(nullptr, u"xml-stylesheet", u"href=\"s.xsl\""); },
       "?xml version=\"1.0\" encoding=\"ISO-8859-1\"??xml-stylesheet href=\"s.xsl\"?a{}"},
      {"omitted", [](TXpFilterXML& f) { f.OmitXMLDeclaration = true; }, "a{}"},
      {"a document type before the first element, once",
       [](TXpFilterXML& f) {
         f.DocTypeSystem = u"a.dtd";
         f.Comment(nullptr, u"c");
       },
       "?xml version=\"1.0\" encoding=\"ISO-8859-1\"?<!c>#10a{}"},
  };
  for (const DeclarationCase& c : cases) {
    TXpFilterXML filter;
    c.setUp(filter);
    filter.ElementStart(nullptr, u"a");
    filter.ElementEnd(nullptr, u"a");
    filter.PrepareDocument();
    // Running PrepareDocument twice must leave exactly one declaration and one document type, so
    // it replaces rather than appends.
    filter.PrepareDocument();  // a second run rewrites, never duplicates
    EXPECT_EQ(Shape(*filter.ResultDocument()), c.shape) << c.name;
  }
}

TEST(FilterOutput, OmittingTheDeclarationRemovesOneWrittenBefore) {
  TXpFilterXML filter;
  filter.ElementStart(nullptr, u"a");
  filter.PrepareDocument();
  filter.OmitXMLDeclaration = true;
  filter.DocTypeSystem = u"a.dtd";
  // A second run with OmitXMLDeclaration set removes the declaration the first run wrote. It also
  // adds no document type, even though DocTypeSystem is now set.
  filter.PrepareDocument();
  EXPECT_EQ(Shape(*filter.ResultDocument()), "a{}");
}

std::vector<uint8_t> Bytes(xml::TMemoryStream& stream) {
  // Copies every byte the stream holds, from Memory() for Size() bytes.
  return std::vector<uint8_t>(stream.Memory(), stream.Memory() + stream.Size());
}

TEST(FilterOutput, TextFilterWritesItsTextInTheOutputEncoding) {
  struct Case {
    xml::TXpCharEncoding encoding;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {xml::ceISO88591, {'a', 0xE9}},
      {xml::ceUTF8, {'a', 0xC3, 0xA9}},  // never a signature
      {xml::ceUTF16LE, {0xFF, 0xFE, 'a', 0, 0xE9, 0}},
      {xml::ceUTF16BE, {0xFE, 0xFF, 0, 'a', 0, 0xE9}},
  };
  for (const Case& c : cases) {
    TXpFilterText filter;
    filter.SetOutputEncoding(c.encoding);
    filter.SetWriteUTF8Signature(true);
    // Only the text reaches the output; the element name "a" does not.
    filter.ElementStart(nullptr, u"a");
    filter.Text(nullptr, u"a\u00e9");
    xml::TMemoryStream stream;
    EXPECT_TRUE(filter.SaveToStream(stream));
    EXPECT_EQ(Bytes(stream), c.bytes) << "encoding " << int(c.encoding);
  }
}

TEST(FilterOutput, TextFilterSaveToStreamAnswersFalseOnAnEncodingError) {
  TXpFilterText filter;
  // The euro sign has no ISO-8859-1 byte, so saving fails and answers false instead of throwing.
  filter.Text(nullptr, u"\u20ac");  // no ISO-8859-1 character
  xml::TMemoryStream stream;
  EXPECT_FALSE(filter.SaveToStream(stream));
}

TEST(FilterOutput, TextFilterSavesToAFileNamedWithOrWithoutScheme) {
  const testsupport::TempFolder folder;
  const std::string plain = (folder / "plain.txt").string();
  const std::string schemed = (folder / "schemed.txt").string();
  TXpFilterText filter;
  filter.Text(nullptr, u"saved");
  EXPECT_TRUE(filter.SaveToFile(xml::XpFromUtf8(plain)));
  EXPECT_TRUE(filter.SaveToFile(u"file://" + xml::XpFromUtf8(schemed)));
  for (const std::string& name : {plain, schemed}) {
    std::ifstream in(name, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "saved") << name;
  }
  // A folder that does not exist makes SaveToFile throw, not answer false.
  EXPECT_THROW(filter.SaveToFile(xml::XpFromUtf8((folder / "missing" / "x.txt").string())), xml::EXpException);
}

}  // namespace
}  // namespace wendrel::xslt

namespace wendrel::xslt {
namespace {

struct XmlTextCase {
  const char* name;
  std::function<void(TXpFilterXML&)> events;
  const char* expected;
};

TEST(FilterOutput, XmlFilterWritesExactText) {
  // These rows expect CR LF line endings, a quote inside an attribute written as "&#34;", and ">"
  // left unescaped in text. They also expect é written as "&#233;" even though ISO-8859-1 could
  // hold it, and an empty element written as "<a/>". Top-level comments and instructions each go
  // on their own line.
  const XmlTextCase cases[] = {
      {"text only gets a root wrapper", [](TXpFilterXML& f) { f.Text(nullptr, u"hi"); },
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<root>hi</root>"},
      {"markup is escaped, other characters become references, line feeds CR LF",
       [](TXpFilterXML& f) {
         f.ElementStart(nullptr, u"a");
         f.Attribute(nullptr, u"t", u"\"x\"");
         f.Text(nullptr, u"<&>\u00e9\n");
         f.ElementEnd(nullptr, u"a");
       },
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<a t=\"&#34;x&#34;\">&lt;&amp;>&#233;\r\n</a>"},
      {"comments and instructions before the element are top-level nodes",
       [](TXpFilterXML& f) {
         f.Comment(nullptr, u" c ");
         f.ProcessingInstruction(nullptr, u"xml-stylesheet", u"href=\"s.xsl\"");
         f.ElementStart(nullptr, u"a");
         f.ElementEnd(nullptr, u"a");
       },
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n\r\n<!-- c -->\r\n<?xml-stylesheet "
       "href=\"s.xsl\"?>\r\n<a/>"},
      {"a CDATA section is written as one",
       [](TXpFilterXML& f) {
         f.ElementStart(nullptr, u"a");
         f.CDATASection(nullptr, u"x<y", false);
         f.ElementEnd(nullptr, u"a");
       },
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<a><![CDATA[x<y]]></a>"},
      {"no declaration, no indentation",
       [](TXpFilterXML& f) {
         f.OmitXMLDeclaration = true;
         // Without formatting, no line breaks are added between the nested elements.
         f.SetFormattedOutput(false);
         f.ElementStart(nullptr, u"a");
         f.ElementStart(nullptr, u"b");
         f.ElementEnd(nullptr, u"b");
         f.ElementEnd(nullptr, u"a");
       },
       "<a><b/></a>"},
      {"indented",
       [](TXpFilterXML& f) {
         f.OmitXMLDeclaration = true;
         f.ElementStart(nullptr, u"a");
         f.ElementStart(nullptr, u"b");
         f.ElementEnd(nullptr, u"b");
         f.ElementEnd(nullptr, u"a");
       },
       "<a>\r\n<b/>\r\n</a>"},
  };
  for (const XmlTextCase& c : cases) {
    TXpFilterXML filter;
    c.events(filter);
    const std::string text = XpToUtf8(filter.GetResultText());
    EXPECT_EQ(text, c.expected) << c.name;
    // GetResultText is called twice and must give the same text, so serialising leaves the tree
    // unchanged.
    EXPECT_EQ(XpToUtf8(filter.GetResultText()), text) << c.name << ": a second call differs";
  }
}

TEST(FilterOutput, XmlFilterWritesTheDocumentTypeItsIdentifiersAskFor) {
  struct Case {
    const char* publicId;
    const char* systemId;
    const char* expected;
  } const cases[] = {
      {"", "a.dtd", "<!DOCTYPE a SYSTEM \"a.dtd\">\r\n<a/>"},
      {"-//W//DTD A//EN", "http://h/a.dtd", "<!DOCTYPE a PUBLIC \"-//W//DTD A//EN\" \"http://h/a.dtd\">\r\n<a/>"},
      {"", "q\"t.dtd", "<!DOCTYPE a SYSTEM 'q\"t.dtd'>\r\n<a/>"},
      {"-//W//DTD A//EN", "", "<a/>"},
  };
  for (const Case& c : cases) {
    TXpFilterXML filter;
    filter.DocTypePublic = xml::XpFromUtf8(c.publicId);
    filter.DocTypeSystem = xml::XpFromUtf8(c.systemId);
    filter.ElementStart(nullptr, u"a");
    filter.ElementEnd(nullptr, u"a");
    EXPECT_EQ(XpToUtf8(filter.GetResultText()),
              std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n") + c.expected)
        << "public '" << c.publicId << "', system '" << c.systemId << "'";
  }
}

TEST(FilterOutput, XmlFilterKeepsDisabledEscapingOfCopiedText) {
  xml::TXpDocument source;
  auto element = source.CreateElement(u"p");
  source.AppendChild(element);
  xml::TXpText* text = element->CreateChildText(u"<b>&amp;</b>");
  text->SetEscape(false);
  TXpFilterXML filter;
  filter.OmitXMLDeclaration = true;
  filter.ElementStart(nullptr, u"a");
  filter.TextNode(nullptr, text);
  filter.ElementEnd(nullptr, u"a");
  // Text copied with escaping disabled is written as is, so "&amp;" stays a literal entity and
  // "<b>" stays markup.
  EXPECT_EQ(XpToUtf8(filter.GetResultText()), "<a><b>&amp;</b></a>");
}

// Text inside an element named for CDATA sections is written as sections, split where a comment or an element
// stands between texts; text written with escaping disabled and text elsewhere stay as they are.
TEST(FilterOutput, XmlFilterWritesTextOfCDataSectionElementsAsSections) {
  xml::TXpDocument source;
  const auto raw = source.CreateTextNode(u"<r/>");
  raw->SetEscape(false);
  const auto copied = source.CreateTextNode(u"c]]>d");
  TXpFilterXML filter;
  filter.OmitXMLDeclaration = true;
  filter.SetFormattedOutput(false);
  // Only elements named "e" get this treatment; the enclosing "out" does not.
  filter.CDataSectionElements = {u"e"};
  filter.ElementStart(nullptr, u"out");
  filter.Text(nullptr, u"plain");
  filter.ElementStart(nullptr, u"e");
  filter.Text(nullptr, u"a<");
  // The two adjacent texts are joined into one section, "a<b"; the comment then ends that section.
  filter.Text(nullptr, u"b");
  filter.Comment(nullptr, u"x");
  // The "]]>" inside this text is split across two sections, so the first cannot end early.
  filter.TextNode(nullptr, copied.get());
  filter.ElementStart(nullptr, u"sub");
  // Text inside a child element of "e" is written normally, not as a section.
  filter.Text(nullptr, u"in sub");
  filter.ElementEnd(nullptr, u"sub");
  // Text with escaping disabled stays raw even inside "e".
  filter.TextNode(nullptr, raw.get());
  filter.ElementEnd(nullptr, u"e");
  filter.ElementEnd(nullptr, u"out");
  EXPECT_EQ(XpToUtf8(filter.GetResultText()),
            "<out>plain<e><![CDATA[a<b]]><!--x--><![CDATA[c]]]]><![CDATA[>d]]><sub>in sub</sub><r/></e></out>");
}

TEST(FilterOutput, XmlFilterSavesInItsEncoding) {
  TXpFilterXML filter;
  filter.SetOutputEncoding(xml::ceUTF8);
  filter.SetWriteUTF8Signature(true);
  filter.ElementStart(nullptr, u"a");
  filter.ElementEnd(nullptr, u"a");
  xml::TMemoryStream stream;
  ASSERT_TRUE(filter.SaveToStream(stream));
  // Unlike the text filter, the XML filter writes the three-byte UTF-8 signature when asked.
  const std::string expected = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a/>";
  EXPECT_EQ(std::string(stream.Memory(), stream.Memory() + stream.Size()), expected);

  const testsupport::TempFolder folder;
  const std::filesystem::path file = folder / "filter_xml_test.xml";
  filter.SetWriteUTF8Signature(false);
  ASSERT_TRUE(filter.SaveToFile(u"FILE://" + xml::XpFromUtf8(file.string())));
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected.substr(3));
}

}  // namespace
}  // namespace wendrel::xslt
