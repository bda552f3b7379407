#include <gtest/gtest.h>

#include <string>

#include "xml/char_encoding.h"
#include "xml/character_data.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/obj_model.h"
#include "xml/streams.h"
#include "xml/utf8_text.h"
#include "xml/xml_writer.h"

namespace wendrel::xml {
namespace {

// Loads a document (white space kept) and answers its markup.
std::string Rewritten(const std::string& text, TXpLineBreakMode mode = lbmDefault, bool replace = false,
                      bool formatted = false) {
  TXpObjModel model;
  model.NormalizeData = false;
  if (!model.LoadMemory(text.data(), text.size())) return "LOAD FAILED: " + XpToUtf8(model.Errors().front());
  model.SetLineBreakMode(mode);
  model.SetLineBreakCharReplace(replace);
  model.SetFormattedOutput(formatted);
  return XpToUtf8(model.XmlDocument());
}

TEST(XmlWriter, MarkupOfEveryNodeKind) {
  struct Case {
    const char* input;
    const char* expected;
  } const cases[] = {
      {"<a/>", "<a/>"},
      {"<a x='1' y='2'>t</a>", "<a x=\"1\" y=\"2\">t</a>"},
      {"<a>&lt;&amp;&gt;\"</a>", "<a>&lt;&amp;>\"</a>"},
      {"<a>]]&gt;</a>", "<a>]]&gt;</a>"},
      {"<a v='q&quot;l&#10;t&#9;'/>", "<a v=\"q&#34;l&#xA;t&#9;\"/>"},
      {"<a>\xC3\xA9\t&#13;</a>", "<a>&#233;\t&#13;</a>"},
      {"<a>&#x1F600;</a>", "<a>&#128512;</a>"},
      {"<a><![CDATA[x<y]]></a>", "<a><![CDATA[x<y]]></a>"},
      {"<a><![CDATA[a]]]]><![CDATA[>b\xC3\xA9]]></a>", "<a><![CDATA[a]]]]><![CDATA[>b]]>&#233;<![CDATA[]]></a>"},
      {"<!--c--><a><?pi d?></a>", "<!--c-->\r\n<a><?pi d?></a>"},
      {"<!DOCTYPE a [<!ELEMENT a (b,(c|d)*,e?)><!ATTLIST a x CDATA #FIXED 'v' y (p|q) 'p' z ID #IMPLIED>"
       "<!ENTITY e 'v&#34;'><!NOTATION n PUBLIC 'p' 's'><!ENTITY u PUBLIC 'p' 's' NDATA n>]><a/>",
       "<!DOCTYPE a [\r\n  <!ELEMENT a (b, (c | d)*, e?)>\r\n  <!ATTLIST a x CDATA #FIXED \"v\" y (p | q) \"p\" z ID "
       "#IMPLIED>\r\n  <!ENTITY e \"v&#34;\">\r\n  <!NOTATION n PUBLIC \"p\" \"s\">\r\n  <!ENTITY u PUBLIC \"p\" \"s\" "
       "NDATA n>\r\n]>\r\n<a x=\"v\" y=\"p\"/>"},
      {"<!DOCTYPE a [<!ELEMENT a (#PCDATA|b)*>]><a/>", "<!DOCTYPE a [\r\n  <!ELEMENT a (#PCDATA | b)*>\r\n]>\r\n<a/>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Rewritten(c.input), c.expected) << "input: " << c.input;
}

// A saved document type must give back the same entities: general references and markup inside an entity
// value are expanded where the entity is used, so the writer keeps them and turns only what the parser would
// read differently into character references.
// Under UTF-8 and UTF-16 characters are written as they are and CDATA sections stay whole; other encodings
// keep every character outside ASCII as a reference. Controls stay references everywhere.
TEST(XmlWriter, OutputEncodingDecidesWhichCharactersStayReferences) {
  const std::string input = "<a v='\xC3\xA9'>\xE6\x97\xA5&#x1F600;&#x85;<![CDATA[\xC3\xA9]]></a>";
  struct Case {
    TXpCharEncoding encoding;
    const char* expected;
  } const cases[] = {
      {ceUTF8, "<a v=\"\xC3\xA9\">\xE6\x97\xA5\xF0\x9F\x98\x80&#133;<![CDATA[\xC3\xA9]]></a>"},
      {ceUTF16LE, "<a v=\"\xC3\xA9\">\xE6\x97\xA5\xF0\x9F\x98\x80&#133;<![CDATA[\xC3\xA9]]></a>"},
      {ceISO88591, "<a v=\"&#233;\">&#26085;&#128512;&#133;<![CDATA[]]>&#233;<![CDATA[]]></a>"},
      {ceUnknown, "<a v=\"&#233;\">&#26085;&#128512;&#133;<![CDATA[]]>&#233;<![CDATA[]]></a>"},
  };
  TXpObjModel model;
  model.NormalizeData = false;
  ASSERT_TRUE(model.LoadMemory(input.data(), input.size()));
  for (const Case& c : cases) {
    model.OutCharSet = c.encoding;
    EXPECT_EQ(XpToUtf8(model.XmlDocument()), c.expected) << XpToUtf8(XpCharEncodingToName(c.encoding));
  }
}

// A long document is written in pieces: the text and the saved bytes are those of one whole writing, line
// breaks of formatted output and the declaration's encoding included.
TEST(XmlWriter, LongDocumentsWriteTheSameInPieces) {
  std::string input = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><!--c--><a>";
  for (int i = 0; i < 20000; ++i) input += "<b x='" + std::to_string(i) + "'><c>t\xC3\xA9</c><d/></b>";
  input += "</a>";
  for (const bool formatted : {false, true}) {
    TXpObjModel model;
    ASSERT_TRUE(model.LoadMemory(input.data(), input.size()));
    model.SetFormattedOutput(formatted);
    std::u16string whole;
    for (const auto& child : model.Document().ChildNodes()) {
      if (!whole.empty()) whole += u"\r\n";
      whole += XpGetXmlText(*child);
    }
    EXPECT_EQ(model.XmlDocument(), whole) << "formatted " << formatted;

    model.OutCharSet = ceISO88591;
    model.WriteUTF8Signature = false;
    TMemoryStream stream;
    ASSERT_TRUE(model.SaveToStream(stream));
    const std::string saved(reinterpret_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
    std::string expected = XpToUtf8(whole);
    expected.replace(expected.find("windows-1252"), 12, "ISO-8859-1");
    EXPECT_EQ(saved, expected) << "formatted " << formatted;
  }
}

// A tree built through the API is not held to the parser's nesting limit; writing it must not run the
// stack over however deep it is.
TEST(XmlWriter, TreesOfAnyDepthAreWritten) {
  constexpr int kDepth = 80000;
  TXpObjModel model;
  TXpDocument& document = model.Document();
  TXpNode* parent = &document;
  for (int i = 0; i < kDepth; ++i) parent = parent->AppendChild(document.CreateElement(u"e"));
  parent->AppendChild(document.CreateTextNode(u"x"));
  std::u16string expected;
  for (int i = 0; i < kDepth; ++i) expected += u"<e>";
  expected += u"x";
  for (int i = 0; i < kDepth; ++i) expected += u"</e>";
  EXPECT_EQ(XpGetXmlText(document), expected);
  std::u16string streamed;
  XpStreamXmlText(document, ceUTF8, [&streamed](std::u16string_view piece) { streamed += piece; });
  EXPECT_EQ(streamed, expected);
}

TEST(XmlWriter, EntityValuesReadBackAsTheSameReplacementText) {
  const char* values[] = {
      "&e; and &e;",               // general references stay references
      "&#38;#60;",                 // an escaped reference stays text until the entity is used
      "<b x='1'>bold</b>",         // markup stays markup
      "100&#37; &#34;q&#34; 'a'",  // percent sign and both quotes
      "line&#10;next&#9;tab",
  };
  for (const char* value : values) {
    const std::string original = std::string("<!DOCTYPE a [<!ENTITY e 'E'><!ENTITY x \"") + value + "\">]><a>&x;</a>";
    TXpObjModel first;
    first.NormalizeData = false;
    ASSERT_TRUE(first.LoadMemory(original.data(), original.size())) << original;
    const std::string saved = XpToUtf8(first.XmlDocument());
    TXpObjModel second;
    second.NormalizeData = false;
    ASSERT_TRUE(second.LoadMemory(saved.data(), saved.size())) << "saved: " << saved;
    EXPECT_EQ(XpToUtf8(XpGetXmlText(*second.GetDocumentElement())), XpToUtf8(XpGetXmlText(*first.GetDocumentElement())))
        << "input: " << original << "\nsaved: " << saved;
    EXPECT_EQ(XpToUtf8(second.XmlDocument()), saved) << "input: " << original;
  }
}

TEST(XmlWriter, LineFeedsFollowTheLineBreakMode) {
  const char* text = "<a>x\ny<!--p\nq--></a>";
  EXPECT_EQ(Rewritten(text, lbmDefault), "<a>x\r\ny<!--p\r\nq--></a>");
  EXPECT_EQ(Rewritten(text, lbmCRLF, true), "<a>x\r\ny<!--p\r\nq--></a>");
  EXPECT_EQ(Rewritten(text, lbmCR), "<a>x\ry<!--p\rq--></a>");
  EXPECT_EQ(Rewritten(text, lbmCR, true), "<a>x&#13;y<!--p\rq--></a>");
  EXPECT_EQ(Rewritten(text, lbmLF), "<a>x\ny<!--p\nq--></a>");
  EXPECT_EQ(Rewritten(text, lbmLF, true), "<a>x&#10;y<!--p\nq--></a>");
}

// Line breaks go only between nodes of element content: inside an element that holds text they would change
// the text.
TEST(XmlWriter, FormattedOutputBreaksLinesOutsideMixedContent) {
  struct Case {
    const char* input;
    const char* expected;
  } const cases[] = {
      {"<a><b>t</b><c/><!--n--></a>", "<a>\r\n<b>t</b>\r\n<c/>\r\n  <!--n-->\r\n</a>"},
      {"<a>x<!--n-->y</a>", "<a>x<!--n-->y</a>"},
      {"<a>x<b>t</b>y<c/></a>", "<a>x<b>t</b>y<c/></a>"},
      {"<a><![CDATA[x]]><b/></a>", "<a><![CDATA[x]]><b/></a>"},
      {"<a>x<b><c/></b></a>", "<a>x<b>\r\n<c/>\r\n</b></a>"},
      {"<a><b>x<c/></b><d/></a>", "<a>\r\n<b>x<c/></b>\r\n<d/>\r\n</a>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Rewritten(c.input, lbmDefault, false, true), c.expected) << "input: " << c.input;
}

// A lone surrogate reads as U+FFFD, which UTF output carries; characters XML does not allow (controls,
// noncharacters) become a reference to U+FFFD everywhere. A surrogate pair in the right order is one character.
TEST(XmlWriter, NonXmlCharactersAndLoneSurrogatesBecomeReplacementCharacters) {
  auto document = MakeRef<TXpDocument>();
  const std::u16string units = std::u16string(u"a") + char16_t(0xD800) + u"b" + char16_t(1) + char16_t(0xFFFE) +
                               u"\U0001F600" + char16_t(0xDC00) + char16_t(0xD800) + u"c\u0085";
  auto text = document->CreateTextNode(units);
  auto element = document->CreateElement(u"e");
  element->SetAttribute(u"v", units);
  auto cdata = document->CreateCDataSection(std::u16string(u"x") + char16_t(0xDC00) + char16_t(0xFFFE));
  struct Case {
    const TXpNode* node;
    TXpCharEncoding encoding;
    const char* expected;
  } const cases[] = {
      {text.get(), ceUnknown, "a&#65533;b&#65533;&#65533;&#128512;&#65533;&#65533;c&#133;"},
      {text.get(), ceUTF8, "a\uFFFDb&#65533;&#65533;\U0001F600\uFFFD\uFFFDc&#133;"},
      {element.get(), ceUTF16LE, "<e v=\"a\uFFFDb&#65533;&#65533;\U0001F600\uFFFD\uFFFDc&#133;\"/>"},
      {cdata.get(), ceUnknown, "<![CDATA[x]]>&#65533;<![CDATA[]]>&#65533;<![CDATA[]]>"},
      {cdata.get(), ceUTF8, "<![CDATA[x\uFFFD]]>&#65533;<![CDATA[]]>"},
  };
  for (const Case& c : cases) {
    std::u16string out;
    XpStreamXmlText(*c.node, c.encoding, [&out](std::u16string_view piece) { out += piece; });
    EXPECT_EQ(XpToUtf8(out), c.expected) << XpToUtf8(c.node->NodeName()) << " "
                                         << XpToUtf8(XpCharEncodingToName(c.encoding));
  }
}

// Plain text is scanned in blocks: a character that needs care is found wherever it stands in a block.
TEST(XmlWriter, CharactersThatNeedCareAreFoundAtEveryPosition) {
  auto document = MakeRef<TXpDocument>();
  struct Case {
    std::u16string_view special;
    bool cdata;
    bool escape;
    TXpCharEncoding encoding;
    std::string written;
  } const cases[] = {
      {u"&", false, true, ceUTF8, "&amp;"},
      {u"\"", false, true, ceUTF8, "\""},
      {u"\u0001", false, false, ceUTF8, "&#65533;"},
      {u"\u007F", false, true, ceUTF8, "&#127;"},
      {u"\u00E9", false, true, ceISO88591, "&#233;"},
      {u"\u00E9", false, true, ceUTF8, "\u00E9"},
      {u"\U0001F600", false, true, ceUTF8, "\U0001F600"},
      {u"\xD800", false, true, ceUTF8, "\uFFFD"},
      {u"\xFFFE", false, true, ceUTF8, "&#65533;"},
      {u"]]>", true, true, ceUTF8, "]]]]><![CDATA[>"},
      {u"\u0085", true, true, ceUTF8, "]]>&#133;<![CDATA["},
  };
  for (const Case& c : cases) {
    for (std::size_t at = 0; at <= 20; ++at) {
      const std::u16string text = std::u16string(at, u'x') + std::u16string(c.special) + std::u16string(20 - at, u'y');
      Ref<TXpNode> node;
      if (c.cdata) {
        node = document->CreateCDataSection(text);
      } else {
        node = document->CreateTextNode(text);
      }
      node->SetEscape(c.escape);
      std::u16string out;
      XpStreamXmlText(*node, c.encoding, [&out](std::u16string_view piece) { out += piece; });
      const std::string plain = std::string(at, 'x') + c.written + std::string(20 - at, 'y');
      EXPECT_EQ(XpToUtf8(out), c.cdata ? "<![CDATA[" + plain + "]]>" : plain) << c.written << " at " << at;
    }
  }
}

TEST(XmlWriter, UnescapedNodesKeepMarkupCharacters) {
  auto document = MakeRef<TXpDocument>();
  auto text = document->CreateTextNode(u"<b>&x\n\xE9");
  text->SetEscape(false);
  EXPECT_EQ(XpToUtf8(XpGetXmlText(*text)), "<b>&x&#10;&#233;");
}

}  // namespace
}  // namespace wendrel::xml
