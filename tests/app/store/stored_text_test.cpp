#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/feed/ascii_markup.h"
#include "app/store/content_children.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/obj_model.h"

namespace wendrel::app {
namespace {

struct TextCase {
  const char* markup;  // a document whose root's text is read
  const char* text;    // UTF-8
};

// ASCII, other characters and characters beyond the 16-bit range, in one text, in CDATA and spread over
// several children, read as the same UTF-8.
TEST(StoredText, NodeTextIsTheUtf8OfAllTheTextInside) {
  const TextCase cases[] = {
      {"<t>plain words</t>", "plain words"},
      {"<t>caf&#233; &#8220;q&#8221;</t>", "caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D"},
      {"<t>&#x1F600;!</t>", "\xF0\x9F\x98\x80!"},
      {"<t><![CDATA[<b>&#233;</b>]]></t>", "<b>&#233;</b>"},
      {"<t>a<b>b&#233;</b>-<![CDATA[c]]><!--no-->d</t>", "ab\xC3\xA9-cd"},
      {"<t/>", ""},
  };
  for (const TextCase& c : cases) {
    xml::TXpObjModel model;
    ASSERT_TRUE(model.LoadMemory(c.markup, std::char_traits<char>::length(c.markup))) << c.markup;
    EXPECT_EQ(NodeText(*model.GetDocumentElement()), c.text) << c.markup;
  }
}

std::string AsciiMarkup(std::u16string_view markup) {
  std::string bytes = "kept:";
  AppendAsciiMarkup(markup, bytes);
  return bytes;
}

TEST(StoredText, AsciiMarkupAppendsBytesUpToFFAndReferencesBeyond) {
  EXPECT_EQ(AsciiMarkup(u"<t a=\"x\">caf\u00E9\u00FF</t>"), "kept:<t a=\"x\">caf\xE9\xFF</t>");
  EXPECT_EQ(AsciiMarkup(u"<!--\u201C\U0001F600\u00E9-->"), "kept:<!--&#8220;&#128512;\xE9-->");
  EXPECT_EQ(AsciiMarkup(u"\U0001F600"), "kept:&#128512;");
  EXPECT_EQ(AsciiMarkup(u""), "kept:");
}

}  // namespace
}  // namespace wendrel::app
