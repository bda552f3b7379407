/*
 * Tests the object model that loads XML from files, memory and streams into a node tree and saves
 * it back. Each test gets a fresh temporary folder through the fixture, whose Path, Write and Read
 * helpers join names to that folder and move bytes without text-mode translation. Loads report
 * failures through Errors, which holds only the latest load's lines, and a failed load leaves an
 * empty document that the next load replaces. External entities and DTDs are read only after
 * SetLoadExternalEntities(true). Saving writes CRLF between top-level nodes and uses the encoding
 * in OutCharSet; a UTF-8 file starts with a signature unless WriteUTF8Signature is false.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "xml/character_data.h"
#include "xml/document_type.h"
#include "xml/element.h"
#include "xml/exceptions.h"
#include "xml/obj_model.h"
#include "xml/streams.h"
#include "xml/utf8_text.h"

namespace wendrel::xml {
namespace {

namespace fs = std::filesystem;

class XmlObjModel : public ::testing::Test {
 protected:
  // Returns the file's full path as UTF-16, the form the model's load and save calls take.
  std::u16string Path(const std::string& name) const { return XpFromUtf8((dir_.path() / name).string()); }
  void Write(const std::string& name, const std::string& content) const {
    // Binary mode keeps the bytes exactly as given, so line ends and encoded characters reach the
    // file unchanged.
    std::ofstream(dir_.path() / name, std::ios::binary) << content;
  }
  std::string Read(const std::string& name) const {
    std::ifstream file(dir_.path() / name, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
  }

  // A new folder per test, so files from one test never show up in another.
  testsupport::TempFolder dir_;
};

TEST_F(XmlObjModel, MissingFileFailsWithOneErrorLine) {
  TXpObjModel model;
  EXPECT_FALSE(model.LoadDataSource(Path("none.xml")));
  ASSERT_EQ(model.Errors().size(), 1u);
  // The message names the full path that was asked for.
  EXPECT_EQ(XpToUtf8(model.Errors()[0]), "File " + (dir_.path() / "none.xml").string() + " could not be found");
  model.RaiseErrors = true;
  // With RaiseErrors set, the same failure throws instead of returning false.
  EXPECT_THROW(model.LoadDataSource(Path("none.xml")), EXpParserError);
}

TEST_F(XmlObjModel, FailedLoadLeavesAnEmptyDocumentAndTheNextLoadWorks) {
  TXpObjModel model;
  const std::string bad = "<a><b>text</a>";
  EXPECT_FALSE(model.LoadMemory(bad.data(), bad.size()));
  EXPECT_EQ(model.Document().ChildNodes().GetLength(), 0);
  ASSERT_EQ(model.Errors().size(), 1u);
  // Column 14 is the last character of the 14-character input, the '>' of the mismatched "</a>".
  EXPECT_EQ(XpToUtf8(model.Errors()[0]),
            "File: . Line: 1 Col: 14 Error: Mismatched end tag: Start tag = \"b\" End tag = \"a\"");
  const std::string good = "<a><b>text</b></a>";
  ASSERT_TRUE(model.LoadMemory(good.data(), good.size()));
  // A successful load clears the error left by the failed one.
  EXPECT_TRUE(model.Errors().empty());
  EXPECT_EQ(XpToUtf8(model.GetDocumentElement()->GetText()), "text");
}

// Elements with very many attributes or namespace declarations are built in linear time: each used to
// search the element's attributes for a repeat the parser had already refused.
TEST_F(XmlObjModel, ManyAttributesAndNamespaceDeclarationsLoadIntoTheTree) {
  struct Case {
    const char* attribute;
    const char16_t* last;
    const char16_t* lastValue;
  };
  constexpr int kCount = 30000;
  // The first case uses plain attributes, the second namespace declarations; each format string
  // takes the index twice, once for the name and once for the value.
  for (const Case& c :
       {Case{" n%d='v%d'", u"n29999", u"v29999"}, Case{" xmlns:p%d='urn:%d'", u"xmlns:p29999", u"urn:29999"}}) {
    std::string tag = "<a";
    char attribute[64];
    for (int i = 0; i < kCount; ++i) {
      // The longest entry, " xmlns:p29999='urn:29999'", needs 25 characters, well inside the
      // 64-byte buffer.
      std::snprintf(attribute, sizeof attribute, c.attribute, i, i);
      tag += attribute;
    }
    tag += "><b/></a>";
    TXpObjModel model;
    ASSERT_TRUE(model.LoadMemory(tag.data(), tag.size())) << c.attribute;
    TXpElement* root = model.GetDocumentElement();
    // Namespace declarations count as attributes here, so both cases expect all 30000.
    EXPECT_EQ(root->Attributes()->GetLength(), kCount) << c.attribute;
    // The last attribute is still found by name, with its own value, after 29999 others.
    EXPECT_EQ(root->GetAttribute(c.last), c.lastValue) << c.attribute;
  }
  const std::string ns = "<a xmlns:p='urn:first'><p:b xmlns:p='urn:second'/></a>";
  TXpObjModel model;
  ASSERT_TRUE(model.LoadMemory(ns.data(), ns.size()));
  auto* inner = static_cast<TXpElement*>(model.GetDocumentElement()->GetFirstChild());
  // The inner declaration of p rebinds the prefix for p:b, so its namespace is the inner URI
  // rather than the root's.
  EXPECT_EQ(XpToUtf8(inner->GetNamespaceURI()), "urn:second");
}

TEST_F(XmlObjModel, StyleSheetInstructionsAreListedAndKeptInTheTree) {
  TXpObjModel model;
  const std::string text = "<?xml-stylesheet href='s.xsl' type='text/xsl'?><!--c--><rss/>";
  ASSERT_TRUE(model.LoadMemory(text.data(), text.size()));
  ASSERT_EQ(model.StyleSheetInstructions().GetLength(), 1);
  // The listed instruction is the same node as the document's first child, not a copy.
  EXPECT_EQ(model.StyleSheetInstructions().Item(0), model.Document().GetFirstChild());
  // Top-level nodes are written one per line with CRLF between them and none after the last.
  EXPECT_EQ(XpToUtf8(model.XmlDocument()), "<?xml-stylesheet href='s.xsl' type='text/xsl'?>\r\n<!--c-->\r\n<rss/>");
}

TEST_F(XmlObjModel, KeptTextIncludesWhiteSpaceInElementOnlyContent) {
  // The DTD gives a element-only content (b*), so the newline and blank around b are white space
  // between elements.
  const std::string text = "<!DOCTYPE a [<!ELEMENT a (b*)><!ELEMENT b (#PCDATA)>]><a>\n <b> x </b>\n</a>";
  for (const bool normalize : {false, true}) {
    TXpObjModel model;
    model.NormalizeData = normalize;
    ASSERT_TRUE(model.LoadMemory(text.data(), text.size()));
    // Without normalizing, the two white-space runs stay as text nodes beside b (3 children);
    // normalizing drops them and leaves b alone.
    EXPECT_EQ(model.GetDocumentElement()->ChildNodes().GetLength(), normalize ? 1 : 3) << "normalize " << normalize;
  }
}

TEST_F(XmlObjModel, DtdBecomesASubtreeWithItsExternalSubset) {
  Write("doc.dtd", "<!ELEMENT a (#PCDATA)><!ATTLIST a v CDATA 'ext'>");
  Write("doc.xml", "<!DOCTYPE a SYSTEM 'doc.dtd' [<!ENTITY e 'x'>]><a>&e;</a>");
  TXpObjModel model;
  model.SetLoadExternalEntities(true);
  ASSERT_TRUE(model.LoadDataSource(Path("doc.xml"))) << XpToUtf8(model.Errors().front());
  const TXpDocumentType* doctype = model.Document().GetDocType();
  ASSERT_NE(doctype, nullptr);
  // The internal subset holds one declaration, the entity e.
  EXPECT_EQ(doctype->ChildNodes().GetLength(), 1);
  ASSERT_NE(doctype->ExternalSubset(), nullptr);
  // The external subset is a separate subtree holding the ELEMENT and ATTLIST from doc.dtd, with
  // that file as its base URI.
  EXPECT_EQ(doctype->ExternalSubset()->ChildNodes().GetLength(), 2);
  EXPECT_EQ(XpToUtf8(doctype->ExternalSubset()->BaseURI()), (dir_.path() / "doc.dtd").string());
  // The default value declared in the external subset is applied to the element.
  EXPECT_EQ(XpToUtf8(model.GetDocumentElement()->GetAttribute(u"v")), "ext");
  EXPECT_EQ(XpToUtf8(model.GetDocumentURL()), (dir_.path() / "doc.xml").string());

  // Loading again on the same model with external reading off yields no external subset and no
  // default attribute.
  model.SetLoadExternalEntities(false);
  ASSERT_TRUE(model.LoadDataSource(Path("doc.xml")));
  EXPECT_EQ(model.Document().GetDocType()->ExternalSubset(), nullptr);
  EXPECT_FALSE(model.GetDocumentElement()->HasAttribute(u"v"));
}

// Bytes already read from a file load as the file itself would: its URL, its encoding, its relative
// references and the file named in an error line.
TEST_F(XmlObjModel, BytesReadFromAFileLoadAsTheFileWould) {
  Write("doc.dtd", "<!ATTLIST a v CDATA 'ext'>");
  // The file declares ISO-8859-1 and holds é as the single byte E9, so both loads must take the
  // encoding from the declaration.
  Write("doc.xml", "<?xml version='1.0' encoding='iso-8859-1'?><!DOCTYPE a SYSTEM 'doc.dtd'><a>\xE9</a>");
  Write("bad.xml", "<a><b>text</a>");
  auto lines = [](const std::vector<std::u16string>& errors) {
    std::string text;
    for (const std::u16string& error : errors) text += XpToUtf8(error) + "\n";
    return text;
  };
  for (const char* name : {"doc.xml", "bad.xml"}) {
    SCOPED_TRACE(name);
    TXpObjModel fromFile;
    TXpObjModel fromBytes;
    fromFile.SetLoadExternalEntities(true);
    fromBytes.SetLoadExternalEntities(true);
    const std::string bytes = Read(name);
    // LoadMemoryAt is given the file's path as the document URL, so relative references such as
    // 'doc.dtd' resolve as they would from the file.
    EXPECT_EQ(fromBytes.LoadMemoryAt(bytes.data(), bytes.size(), Path(name)), fromFile.LoadDataSource(Path(name)));
    EXPECT_EQ(XpToUtf8(fromBytes.GetDocumentURL()), XpToUtf8(fromFile.GetDocumentURL()));
    EXPECT_EQ(fromBytes.OutCharSet, fromFile.OutCharSet);
    // Errors are compared as joined lines, so the bad file must be named the same way in both
    // loads.
    EXPECT_EQ(lines(fromBytes.Errors()), lines(fromFile.Errors()));
    EXPECT_EQ(XpToUtf8(fromBytes.XmlDocument()), XpToUtf8(fromFile.XmlDocument()));
  }
  TXpObjModel model;
  model.SetLoadExternalEntities(true);
  const std::string bytes = Read("doc.xml");
  ASSERT_TRUE(model.LoadMemoryAt(bytes.data(), bytes.size(), Path("doc.xml")));
  EXPECT_EQ(XpToUtf8(model.GetDocumentElement()->GetAttribute(u"v")), "ext");
  // The default attribute shows the external DTD was found relative to the given path.
  EXPECT_EQ(XpToUtf8(model.GetDocumentURL()), (dir_ / "doc.xml").string());
}

// A document from anywhere must not read local files or reach servers through its DTD unless the caller
// asks for it.
TEST_F(XmlObjModel, ExternalEntitiesAreReadOnlyWhenTheCallerTurnsThemOn) {
  Write("secret.txt", "secret");
  Write("ext.dtd", "<!ENTITY s 'secret'>");
  Write("p.ent", "<!ENTITY s SYSTEM 'secret.txt'>");
  const std::string secretUrl = "file://" + (dir_.path() / "secret.txt").string();
  // Three routes out of the document: an external entity by file URL, an external parameter entity
  // that declares it, and an external DTD that declares the entity.
  const std::string documents[] = {
      "<!DOCTYPE a [<!ENTITY s SYSTEM '" + secretUrl + "'>]><a>&s;</a>",
      "<!DOCTYPE a [<!ENTITY % p SYSTEM 'p.ent'> %p;]><a>&s;</a>",
      "<!DOCTYPE a SYSTEM 'ext.dtd'><a>&s;</a>",
  };
  for (const std::string& document : documents) {
    Write("doc.xml", document);
    TXpObjModel untrusted;
    EXPECT_FALSE(untrusted.LoadExternalEntities());
    // The result is not checked: an entity that was never read may leave the document unparsed,
    // and then there is no element to look at.
    untrusted.LoadDataSource(Path("doc.xml"));
    if (untrusted.GetDocumentElement() != nullptr) {
      // When parsing does succeed, no text from outside the document may appear.
      EXPECT_EQ(XpToUtf8(untrusted.GetDocumentElement()->GetText()), "") << document;
    }

    TXpObjModel trusted;
    trusted.SetLoadExternalEntities(true);
    ASSERT_TRUE(trusted.LoadDataSource(Path("doc.xml"))) << document << ": " << XpToUtf8(trusted.Errors().front());
    // With reading turned on, each route brings in the text "secret".
    EXPECT_EQ(XpToUtf8(trusted.GetDocumentElement()->GetText()), "secret") << document;
  }
}

// The parser keeps the document's input buffer from one load to the next; an external entity read in the
// middle of a document has a buffer of its own, so neither overwrites what the other has still to read.
TEST_F(XmlObjModel, LoadsOneAfterAnotherReadTheirOwnText) {
  const std::string longText(20000, 'd');
  Write("e.ent", std::string(30000, 'e'));
  // The entity's 30000 characters sit between two runs of 20000, so the document text has to be
  // read on both sides of the entity.
  Write("doc.xml", "<!DOCTYPE a [<!ENTITY e SYSTEM 'e.ent'>]><a>" + longText + "&e;" + longText + "</a>");
  TXpObjModel model;
  model.SetLoadExternalEntities(true);
  // Two rounds, so each kind of load also follows the others on the same model.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(model.LoadDataSource(Path("doc.xml"))) << XpToUtf8(model.Errors().front());
    EXPECT_EQ(XpToUtf8(model.GetDocumentElement()->GetText()), longText + std::string(30000, 'e') + longText);
    const std::string small = "<b>small</b>";
    ASSERT_TRUE(model.LoadMemory(small.data(), small.size()));
    EXPECT_EQ(XpToUtf8(model.GetDocumentElement()->GetText()), "small");
    // 3 << 20 is 3,145,728 characters, loaded from a stream rather than a file or a memory block.
    const std::string large = "<c>" + std::string(3 << 20, 'c') + "</c>";
    TMemoryStream stream;
    stream.Write(large.data(), static_cast<std::int64_t>(large.size()));
    stream.SetPosition(0);
    ASSERT_TRUE(model.LoadStream(stream));
    EXPECT_EQ(model.GetDocumentElement()->GetText().size(), std::size_t{3} << 20);
  }
}

TEST_F(XmlObjModel, SavedDocumentTypeKeepsItsExternalIdentifiers) {
  // Each case pairs an input with the exact saved bytes: public identifiers go in double quotes
  // with runs of blanks folded to one, a system literal holding a double quote keeps single
  // quotes, and an internal subset goes on its own lines with a two-blank indent.
  struct Case {
    const char* input;
    const char* saved;
  } const cases[] = {
      {"<!DOCTYPE a PUBLIC '-//W//DTD  A//EN' \"ext.dtd\"><a>&e;</a>",
       "<!DOCTYPE a PUBLIC \"-//W//DTD A//EN\" \"ext.dtd\">\r\n<a>ext</a>"},
      {"<!DOCTYPE a SYSTEM 'ext.dtd'><a>&e;</a>", "<!DOCTYPE a SYSTEM \"ext.dtd\">\r\n<a>ext</a>"},
      {"<!DOCTYPE a PUBLIC '-//W//DTD A//EN' 'ext.dtd' [<!ENTITY i 'int'>]><a>&i;&e;</a>",
       "<!DOCTYPE a PUBLIC \"-//W//DTD A//EN\" \"ext.dtd\" [\r\n  <!ENTITY i \"int\">\r\n]>\r\n<a>intext</a>"},
      {"<!DOCTYPE a SYSTEM 'ext.dtd' [<!ENTITY i 'int'>]><a>&i;&e;</a>",
       "<!DOCTYPE a SYSTEM \"ext.dtd\" [\r\n  <!ENTITY i \"int\">\r\n]>\r\n<a>intext</a>"},
      {"<!DOCTYPE a SYSTEM 'q\"t.dtd'><a>&e;</a>", "<!DOCTYPE a SYSTEM 'q\"t.dtd'>\r\n<a>ext</a>"},
      {"<!DOCTYPE a PUBLIC '-//W//DTD A//EN' 'q\"t.dtd'><a>&e;</a>",
       "<!DOCTYPE a PUBLIC \"-//W//DTD A//EN\" 'q\"t.dtd'>\r\n<a>ext</a>"},
  };
  Write("ext.dtd", "<!ENTITY e 'ext'>");
  Write("q\"t.dtd", "<!ENTITY e 'ext'>");
  for (const Case& c : cases) {
    Write("doc.xml", c.input);
    TXpObjModel model;
    // Turned off so the saved bytes can be compared without a signature in front.
    model.WriteUTF8Signature = false;
    model.SetLoadExternalEntities(true);
    ASSERT_TRUE(model.LoadDataSource(Path("doc.xml"))) << c.input << ": " << XpToUtf8(model.Errors().front());
    ASSERT_TRUE(model.SaveToFile(Path("saved.xml")));
    // The reference &e; is saved as its text "ext", since the entity came from the external DTD.
    EXPECT_EQ(Read("saved.xml"), c.saved) << "input: " << c.input;

    // The saved file names the same external DTD, so its entities are declared again.
    TXpObjModel reread;
    reread.SetLoadExternalEntities(true);
    ASSERT_TRUE(reread.LoadDataSource(Path("saved.xml"))) << c.saved << ": " << XpToUtf8(reread.Errors().front());
    const TXpDocumentType* doctype = reread.Document().GetDocType();
    ASSERT_NE(doctype, nullptr) << c.saved;
    // Entity e is found once, declared by the external DTD that the saved file names again.
    EXPECT_EQ(doctype->GetDescendants(DTD_ENTITY_NODE, u"e")->GetLength(), 1) << c.saved;
  }
}

TEST_F(XmlObjModel, SavedDocumentsLoadBackInEveryEncoding) {
  // The value mixes a non-ASCII letter, a character outside the BMP, the CDATA end marker, markup
  // characters and the euro sign, which ISO-8859-1 has no byte for.
  const std::u16string value = u"caf\u00E9 \U0001F600 ]]> <&> \u20AC";
  for (const TXpCharEncoding encoding : {ceUTF8, ceUTF16LE, ceUTF16BE, ceISO88591, ceUnknown}) {
    TXpObjModel model;
    const std::string text = "<a/>";
    ASSERT_TRUE(model.LoadMemory(text.data(), text.size()));
    // The trailing tab and newline must survive attribute-value handling when the file is read
    // back.
    model.GetDocumentElement()->SetAttribute(u"v", value + u"\t\n");
    model.GetDocumentElement()->CreateChildText(value);
    model.GetDocumentElement()->CreateChildCDataSection(value);
    model.OutCharSet = encoding;
    // Saving accepts a file URL, while the reread below uses the plain path.
    ASSERT_TRUE(model.SaveToFile(u"file://" + Path("out.xml")));

    TXpObjModel reread;
    // Keeps the text as written so the comparison sees it exactly.
    reread.NormalizeData = false;
    ASSERT_TRUE(reread.LoadDataSource(Path("out.xml"))) << "encoding " << int(encoding);
    const TXpElement* root = reread.GetDocumentElement();
    EXPECT_EQ(root->GetAttribute(u"v"), value + u"\t\n") << "encoding " << int(encoding);
    // The expected text is the value twice, once from the text node and once from the CDATA
    // section.
    EXPECT_EQ(root->GetText(), value + value) << "encoding " << int(encoding);
  }
}

TEST_F(XmlObjModel, SignatureAndTopLevelLayout) {
  TXpObjModel model;
  const std::string text = "<!--c--><a/>";
  ASSERT_TRUE(model.LoadMemory(text.data(), text.size()));
  model.OutCharSet = ceUTF8;
  ASSERT_TRUE(model.SaveToFile(Path("bom.xml")));
  // With OutCharSet UTF-8 the file starts with the bytes EF BB BF, then the comment and the
  // element on separate lines.
  EXPECT_EQ(Read("bom.xml"), "\xEF\xBB\xBF<!--c-->\r\n<a/>");
  model.WriteUTF8Signature = false;
  ASSERT_TRUE(model.SaveToFile(Path("plain.xml")));
  EXPECT_EQ(Read("plain.xml"), "<!--c-->\r\n<a/>");
}

TEST_F(XmlObjModel, DeclarationNamesTheEncodingTheFileIsWrittenIn) {
  TXpObjModel model;
  // The input declares ISO-8859-1 and names the element with the byte E9.
  const std::string text = "<?xml version='1.0' encoding='ISO-8859-1'?><caf\xE9/>";
  ASSERT_TRUE(model.LoadMemory(text.data(), text.size()));
  model.OutCharSet = ceUTF16LE;
  ASSERT_TRUE(model.SaveToFile(Path("wide.xml")));
  TXpObjModel reread;
  ASSERT_TRUE(reread.LoadDataSource(Path("wide.xml")));
  // The first child is the declaration, rewritten to name the encoding the file was actually
  // written in rather than the one read.
  EXPECT_EQ(XpToUtf8(reread.Document().GetFirstChild()->NodeValue()), "version=\"1.0\" encoding=\"UTF-16\"");
  // The name reads back as é, shown here as its UTF-8 bytes C3 A9.
  EXPECT_EQ(XpToUtf8(reread.GetDocumentElement()->NodeName()), "caf\xC3\xA9");
}

TEST_F(XmlObjModel, FailedSaveLeavesTheOldFileIntact) {
  Write("keep.xml", "<old/>");
  TXpObjModel model;
  const std::string text = "<a><!--\xC4\x80--></a>";  // U+0100 cannot be written in ISO-8859-1
  ASSERT_TRUE(model.LoadMemory(text.data(), text.size()));
  model.OutCharSet = ceISO88591;
  // The save throws, and the checks below show it neither replaced keep.xml nor left another file
  // behind.
  EXPECT_THROW(model.SaveToFile(Path("keep.xml")), EXpStreamError);
  EXPECT_EQ(Read("keep.xml"), "<old/>");
  // Exactly one directory entry remains, keep.xml itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1) << "temporary file left";
}

TEST_F(XmlObjModel, LoadsOnlyRegularFiles) {
  TXpObjModel model;
  // A directory is refused.
  EXPECT_FALSE(model.LoadDataSource(XpFromUtf8(dir_.path().string())));
  // A device that reads without end is refused too; the count below shows this second failure
  // replaced the first one's error.
  EXPECT_FALSE(model.LoadDataSource(u"/dev/zero"));
  EXPECT_EQ(model.Errors().size(), 1u);
}

}  // namespace
}  // namespace wendrel::xml
