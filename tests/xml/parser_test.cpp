/*
 * Drives the XML parser through ParseEvents, which turns one parse into a single line of events or
 * an "ERROR:" line, and compares that line with the expected text for each document. Table-driven
 * tests go through CheckAll. Other tests build their inputs in loops, to place special characters
 * at every offset or to reach the expansion, nesting and attribute-count limits. The last tests
 * use a TXpParser directly, to check error counts, exceptions from handlers, reuse after a failed
 * parse, streams, relative sources, and UTF-16 and declared single-byte encodings.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/xml/parser_events.h"
#include "xml/exceptions.h"
#include "xml/parser.h"
#include "xml/utf8_text.h"

namespace wendrel::xml {
namespace {

using testing::ParseEvents;

// One document and the exact line ParseEvents must answer for it, events or error alike.
struct Case {
  const char* document;
  const char* expected;
};

// Uses EXPECT rather than ASSERT, so every case runs and each mismatch is reported with its
// document; one failing case does not hide the ones after it.
void CheckAll(const std::vector<Case>& cases, bool normalize = false) {
  for (const Case& c : cases) {
    EXPECT_EQ(ParseEvents(c.document, normalize), c.expected) << "document: " << c.document;
  }
}

// The expected lines show the trace format: attributes come as "@name=value" before their start
// tag "<name>", an empty element still gives a start and end pair, text is quoted, comments start
// with "!" and processing instructions read "?target[data]". Character references are resolved
// into the text, a tab or newline in an attribute value becomes a space, and attribute names that
// differ only in case are distinct.
TEST(XmlParser, DocumentGrammarFiresEventsInDocumentOrder) {
  CheckAll({
      {"<a/>", "<a> </a>"},
      {"<a x='1' y=\"2\">t</a>", "@x=1 @y=2 <a> 't' </a>"},
      {"<a x=~tilde~/>", "@x=tilde <a> </a>"},
      {"<!--c--><?pi data  here ?><a><![CDATA[x<y]]></a><!--d-->", "!c ?pi[data  here ] <a> CDATA[x<y] </a> !d"},
      {"<?xml version=\"1.0\" encoding='utf-8' standalone='no'?><a/>",
       "?xml[version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"] <a> </a>"},
      {"<a>x&#65;&#x42;&lt;&gt;&amp;&apos;&quot;y</a>", "<a> 'xAB<>&'\"y' </a>"},
      {"<a>&#x1F600;</a>", "<a> '\xF0\x9F\x98\x80' </a>"},
      {"<a v='a\nb\tc'/>", "@v=a b c <a> </a>"},
      {"<a>a-b<!--a-b--></a>", "<a> 'a-b' !a-b </a>"},
      {"<r:a xmlns:r='u'/>", "@xmlns:r=u <r:a> </r:a>"},
      {"<a x='1' X='2'/>", "@x=1 @X=2 <a> </a>"},
  });
}

// Memory input reports an empty file name and a one-based line and column. For "<a></A>" the
// column is 7, the '>' just after the wrong name. Some messages end in a space, as for the empty
// document, and the expected text must keep that space.
TEST(XmlParser, GrammarErrorsReportTheirMessage) {
  CheckAll({
      {"", "ERROR: File: . Line: 1 Col: 1 Error: Unexpected end of file "},
      {"text", "ERROR: File: . Line: 1 Col: 1 Error: Expected start of new element."},
      {"<a></A>", "ERROR: File: . Line: 1 Col: 7 Error: Mismatched end tag: Start tag = \"a\" End tag = \"A\""},
      {"<a x='1' x='2'/>", "ERROR: File: . Line: 1 Col: 11 Error: Attributes cannot be redefined in a start tag"},
      {"<a><!--a-b---></a>", "ERROR: File: . Line: 1 Col: 11 Error: Invalid comment text"},
      {"<a>&#X41;</a>", "ERROR: File: . Line: 1 Col: 6 Error: Illegal character in reference: X (88)"},
      {"<a>&#1;</a>", "ERROR: File: . Line: 1 Col: 8 Error: Illegal character in reference: # (1)"},
      {"<a/><b/>", "ERROR: File: . Line: 1 Col: 5 Error: There is invalid data after valid XML document"},
      {"<a>]]></a>", "ERROR: File: . Line: 1 Col: 4 Error: Invalid characters in element's character data: ']]>'"},
      {"<a><!x></a>", "ERROR: File: . Line: 1 Col: 4 Error: Expected comment or CDATA section (x)"},
      {"<a x='<'/>", "ERROR: File: . Line: 1 Col: 7 Error: Invalid character in attribute value: '<'"},
      {"<a x=1/>", "ERROR: File: . Line: 1 Col: 6 Error: Expected \" or '"},
      {"<a>\n<b>", "ERROR: File: . Line: 2 Col: 4 Error: Unexpected end of file "},
      {"<a>&nope;</a>", "ERROR: File: . Line: 1 Col: 10 Error: Reference to undeclared entity: nope"},
      {"<?xml version='1.1'?><a/>",
       "ERROR: File: . Line: 1 Col: 20 Error: XpXML does not support XML specification greater than 1.0"},
      {"<?xml version='1.0' standalone='YES'?><a/>",
       "ERROR: File: . Line: 1 Col: 37 Error: Standalone value must equal 'yes' or 'no'"},
      {"<!--c--><?xml version='1.0'?><a/>",
       "ERROR: File: . Line: 1 Col: 14 Error: The XML declaration must appear before the first element"},
      {"<?xml version='1.0'?><?xml version='1.0'?><a/>",
       "ERROR: File: . Line: 1 Col: 27 Error: The XML declaration must appear before the first element"},
      {"<a b='1'c='2'/>", "ERROR: File: . Line: 1 Col: 9 Error: Whitespace expected at Line: 1 Position: 9"},
  });
}

// An end tag matches the open element only when it names it whole, from the same input; the line and
// column go on from after it.
TEST(XmlParser, EndTagsMatchTheOpenElementWhole) {
  CheckAll({
      {"<title>t</title \n>", "<title> 't' </title>"},
      {"<caf\xC3\xA9>x</caf\xC3\xA9>", "<caf\xC3\xA9> 'x' </caf\xC3\xA9>"},
      {"<!DOCTYPE r [<!ENTITY e '<b>x</b>'>]><r>&e;</r>", "DTD(r,,) ENT(e,<b>x</b>) /DTD <r> <b> 'x' </b> </r>"},
      {"<ab></a>", "ERROR: File: . Line: 1 Col: 8 Error: Mismatched end tag: Start tag = \"ab\" End tag = \"a\""},
      {"<a></ab>", "ERROR: File: . Line: 1 Col: 8 Error: Mismatched end tag: Start tag = \"a\" End tag = \"ab\""},
      {"<a></a\xC3\xA9>",
       "ERROR: File: . Line: 1 Col: 8 Error: Mismatched end tag: Start tag = \"a\" End tag = \"a\xC3\xA9\""},
      {"<a></a\xC2\xA0>", "ERROR: File: . Line: 1 Col: 7 Error: Invalid XML name: '\xC2\xA0'"},
      {"<a></a/>", "ERROR: File: . Line: 1 Col: 7 Error: End of input while looking for delimiter: '>'"},
      {"<a><bb></bb></c>",
       "ERROR: File: . Line: 1 Col: 16 Error: Mismatched end tag: Start tag = \"a\" End tag = \"c\""},
      {"<a>\n<bb></bb \n></c>",
       "ERROR: File: . Line: 3 Col: 5 Error: Mismatched end tag: Start tag = \"a\" End tag = \"c\""},
      {"<!DOCTYPE a [<!ENTITY e '</a>'>]><a>&e;",
       "ERROR: File: . Line: 1 Col: 4 Error: Mismatched end tag: Start tag = \"a\" End tag = \"a\""},
  });
}

// Plain text is read in blocks; each character that needs a look of its own is met wherever it stands
// in a block, in character data and in CDATA sections, and the line and column go on right after it.
TEST(XmlParser, TextStopsAtEachSpecialCharacterWhereverItStands) {
  // A character or short run that text scanning stops at, what it reads as in the text event, and
  // how many columns it takes.
  struct Special {
    const char* text;
    const char* reads;  // in the text event
    // "&amp;" takes 5 columns though it reads as a single "&". A multi-byte UTF-8 sequence counts
    // as 1 column.
    int columns;        // characters on the line after it, from its start; -1: it ends the line
  };
  // In character data, "]" and "]]" must read as text when no ">" follows them, and a lone ">" is
  // plain text.
  const Special inData[] = {{"\n", "\n", -1},
                            {"\t", "\t", 1},
                            {"&amp;", "&", 5},
                            {"]", "]", 1},
                            {"]]", "]]", 2},
                            {">", ">", 1},
                            {"\xEE\x80\x80", "\xEE\x80\x80", 1},
                            {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", 1}};
  // Inside CDATA, "<&" and "]>" are plain text; only a complete "]]>" ends the section.
  const Special inCData[] = {{"\n", "\n", -1},
                             {"]", "]", 1},
                             {"]]", "]]", 2},
                             {"]>", "]>", 2},
                             {"<&", "<&", 2},
                             {"\xEF\xBF\xBD", "\xEF\xBF\xBD", 1},
                             {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", 1}};
  // Puts the special text after 0 to 8 'x' characters and pads with 'y' so the plain characters
  // always number 11. It first expects the text back intact, then closes with "</b>" instead, so
  // the column of the mismatch error shows where counting resumed after the special text.
  auto check = [](const Special& special, bool cdata) {
    for (std::size_t before = 0; before < 9; ++before) {
      const std::string head(before, 'x');
      const std::string tail(11 - before, 'y');
      const std::string text = head + special.text + tail;
      const std::string open = cdata ? "<a><![CDATA[" : "<a>";
      const std::string close = cdata ? "]]>" : "";
      const std::string read = head + special.reads + tail;
      EXPECT_EQ(ParseEvents(open + text + close + "</a>", false),
                cdata ? "<a> CDATA[" + read + "] </a>" : "<a> '" + read + "' </a>")
          << text;
      // The column after "</b" of a wrong end tag.
      const std::size_t column =
          special.columns < 0
              ? tail.size() + close.size() + 4
              : open.size() + before + static_cast<std::size_t>(special.columns) + tail.size() + close.size() + 4;
      EXPECT_EQ(ParseEvents(open + text + close + "</b>", false),
                "ERROR: File: . Line: " + std::string(special.columns < 0 ? "2" : "1") +
                    " Col: " + std::to_string(column) + " Error: Mismatched end tag: Start tag = \"a\" End tag = \"b\"")
          << text;
    }
  };
  for (const Special& special : inData) check(special, false);
  for (const Special& special : inCData) check(special, true);
  // "]]>" in character data is an error at the column where it starts, 4 + before; for example
  // "<a>xx]]>" reports column 6.
  for (std::size_t before = 0; before < 9; ++before) {
    EXPECT_EQ(ParseEvents("<a>" + std::string(before, 'x') + "]]>yyyy</a>", false),
              "ERROR: File: . Line: 1 Col: " + std::to_string(4 + before) +
                  " Error: Invalid characters in element's character data: ']]>'");
  }
}

// A malformed byte sequence is reported where it stands, in content, in markup and past a buffer's end.
TEST(XmlParser, DecodingErrorsNameTheLineAndColumnOfTheBadBytes) {
  // The message shared by all UTF-8 decoding errors; each case looks for its own line and column
  // in front of it.
  const std::string utf8 = "Badly formed UTF-8 character in stream";
  const struct {
    std::string document;
    std::string error;
  } cases[] = {
      {"<a>\nab\xC3\x41</a>", "Line: 2 Col: 3 Error: " + utf8},
      {"<a>\n\n  <b x='\xFF'/></a>", "Line: 3 Col: 9 Error: " + utf8},
      {"<a>" + std::string(10000, 'x') + "\xFF</a>", "Line: 1 Col: 10004 Error: " + utf8},
      {std::string("\xFF\xFE<\0a\0>\0\n\0\0\xDC<\0/\0a\0>\0", 20),
       "Line: 2 Col: 1 Error: Invalid (little-endian) UTF-16 character encoding"},
      {std::string("\xFE\xFF\0<\0a\0>\0z\xDC\0\0x", 14),
       "Line: 1 Col: 5 Error: Invalid (big-endian) UTF-16 character encoding"},
  };
  // Matched with find, so the error line may carry more text around the expected part. The UTF-16
  // documents are built with an explicit length because they contain NUL bytes. The 10000 'x' case
  // puts the bad byte at column 10004: 3 for "<a>", plus 10000, plus 1.
  for (const auto& c : cases) {
    const std::string events = ParseEvents(c.document);
    EXPECT_NE(events.find(c.error), std::string::npos) << events;
  }
}

// With normalize on, each run of white space inside text becomes one space and leading or trailing
// white space is dropped, so text made only of spaces gives no text event at all.
// xml:space='preserve' and CDATA sections keep their text as written.
TEST(XmlParser, CharacterDataIsNormalisedUnlessSpaceIsPreserved) {
  CheckAll(
      {
          {"<a>  a  \n  b  </a>", "<a> 'a b' </a>"},
          {"<a xml:space='preserve'>  a  \n  b  </a>", "@xml:space=preserve <a> '  a  \n  b  ' </a>"},
          {"<a><![CDATA[  x  ]]></a>", "<a> CDATA[  x  ] </a>"},
          {"<a>   </a>", "<a> </a>"},
      },
      true);
  // White space to collapse, at every place of a text longer than a few blocks.
  for (const std::string space : {"  ", "\t", "\n", "\r\n", " \n "}) {
    // Each kind of white space, "\r\n" included, is placed at every offset from 1 to 25 of a
    // 26-character text and must collapse to exactly one space.
    for (std::size_t at = 1; at < 26; ++at) {
      const std::string head(at, 'x');
      const std::string tail(26 - at, 'y');
      EXPECT_EQ(ParseEvents("<a>" + head + space + tail + "</a>", true), "<a> '" + head + " " + tail + "' </a>") << at;
    }
  }
}

// A replacement text that holds markup produces element events. A redeclared entity keeps its
// first value, and entity names are case-sensitive. A parameter entity and a general entity may
// share a name without clashing. "&#60;" in an entity value is resolved at declaration time, so
// "&#60;b/>" yields an element. Self or mutual references fail as circular, and an entity that
// opens an element it does not close fails at end of input.
TEST(XmlParser, EntitiesExpandInContentAndAttributes) {
  CheckAll({
      {"<!DOCTYPE a [<!ENTITY e 'x<b>y</b>z'>]><a>&e;&e;</a>",
       "DTD(a,,) ENT(e,x<b>y</b>z) /DTD <a> 'x' <b> 'y' </b> 'zx' <b> 'y' </b> 'z' </a>"},
      {"<!DOCTYPE a [<!ENTITY e 'v'>]><a x='&e;-&e;'/>", "DTD(a,,) ENT(e,v) /DTD @x=v-v <a> </a>"},
      {"<!DOCTYPE a [<!ENTITY e 'one'><!ENTITY e 'two'>]><a>&e;</a>",
       "DTD(a,,) ENT(e,one) ENT(e,two) /DTD <a> 'one' </a>"},
      {"<!DOCTYPE a [<!ENTITY E 'upper'><!ENTITY e 'lower'>]><a>&E;&e;</a>",
       "DTD(a,,) ENT(E,upper) ENT(e,lower) /DTD <a> 'upperlower' </a>"},
      {"<!DOCTYPE a [<!ENTITY % e 'param'><!ENTITY e 'general'>]><a>&e;</a>",
       "DTD(a,,) PENT(e,param) ENT(e,general) /DTD <a> 'general' </a>"},
      {"<!DOCTYPE a [<!ENTITY e '&#60;b/>'>]><a>&e;</a>", "DTD(a,,) ENT(e,<b/>) /DTD <a> <b> </b> </a>"},
      {"<!DOCTYPE a [<!ENTITY e '&e;'>]><a>&e;</a>", "ERROR: File: . Line: 1 Col: 4 Error: Circular reference to: e"},
      {"<!DOCTYPE a [<!ENTITY e '&f;'><!ENTITY f '&e;'>]><a x='&e;'/>",
       "ERROR: File: . Line: 1 Col: 60 Error: Circular reference to: e"},
      {"<!DOCTYPE a [<!ENTITY e '<b>'>]><a>&e;</b></a>",
       "ERROR: File: . Line: 1 Col: 4 Error: Unexpected end of file "},
      // External declarations are not read by default, so an entity they may declare is skipped.
      {"<!DOCTYPE a SYSTEM 'none.dtd'><a>&unknown;</a>", "DTD(a,,none.dtd) /DTD <a> </a>"},
  });
}

// Each of l1 to l9 references the previous level ten times, so l9 would expand to 10^9 copies of
// "lol", which is 3×10^9 characters. The parser must stop with the limit error.
TEST(XmlParser, EntityExpansionIsCapped) {
  std::string laughs = "<!DOCTYPE a [<!ENTITY l0 'lol'>";
  for (int i = 1; i <= 9; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " '";
    for (int j = 0; j < 10; ++j) laughs += "&l" + std::to_string(i - 1) + ";";
    laughs += "'>";
  }
  laughs += "]><a>&l9;</a>";
  EXPECT_NE(ParseEvents(laughs).find("Entity expansion limit exceeded"), std::string::npos);
  // Replaces the 11-character "<a>&l9;</a>" with an attribute that uses the same entity, so the
  // limit is also checked in attribute values under the same DTD.
  laughs.replace(laughs.find("<a>&l9;</a>"), 11, "<a x='&l9;'/>");
  EXPECT_NE(ParseEvents(laughs).find("Entity expansion limit exceeded"), std::string::npos);
}

// With 20000 distinct attributes, repeating the last one must still be found. The same tag without
// the repeat must parse, so the repeat check does not reject large tags.
TEST(XmlParser, ManyAttributesAreCheckedForRepeats) {
  std::string tag = "<a";
  for (int i = 0; i < 20000; ++i) tag += " n" + std::to_string(i) + "='v'";
  EXPECT_EQ(ParseEvents(tag + " n19999='again'/>").substr(0, 12), "ERROR: File:");
  TXpParser parser;
  tag += "/>";
  EXPECT_TRUE(parser.ParseMemory(tag.data(), tag.size()));
}

TEST(XmlParser, ElementNestingIsCapped) {
  std::string deep;
  // The loop runs kMaxElementDepth + 1 times, so the document opens one element more than the
  // limit allows.
  for (int i = 0; i <= TXpParser::kMaxElementDepth; ++i) deep += "<a>";
  EXPECT_NE(ParseEvents(deep).find("Elements nested too deeply"), std::string::npos);
}

// Attributes that have a default in an ATTLIST appear as "@@name=value" before the start tag. When
// an attribute is declared twice, the first default is used. An NMTOKENS value in the document is
// normalised to "p q". Unknown types, unknown default keywords, bad separators, conditional
// sections and parameter-entity references in the internal subset each fail with their own
// message.
TEST(XmlParser, DeclarationsFireDtdEvents) {
  CheckAll({
      {"<!DOCTYPE a [<!ELEMENT a (a,(b|c)*,d?)>]><a/>",
       "DTD(a,,) ELEM(a,4) ( a,0,1 ( b,0,0 c,0,1 )2,1 d,1,1 )0,1 /ELEM(a) /DTD <a> </a>"},
      {"<!DOCTYPE a [<!ELEMENT a (#PCDATA|b)*><!ELEMENT b EMPTY><!ELEMENT c ANY>]><a/>",
       "DTD(a,,) ELEM(a,3) ( #PCDATA,0,0 b,0,0 )2,1 /ELEM(a) ELEM(b,2) /ELEM(b) ELEM(c,1) /ELEM(c) /DTD <a> </a>"},
      {"<!DOCTYPE a [<!ATTLIST a x cdata #IMPLIED y (p|q) 'p' z NOTATION (n) #REQUIRED w ID #FIXED 'k'>]><a/>",
       "DTD(a,,) ATTLIST(a) ATT(x,1,,2,) ATT(y,9,p|q,1,p) ATT(z,10,n,3,) ATT(w,2,,4,k) /ATTLIST /DTD "
       "@@y=p @@w=k <a> </a>"},
      {"<!DOCTYPE a [<!ATTLIST a x CDATA 'one' x CDATA 'two'>]><a/>",
       "DTD(a,,) ATTLIST(a) ATT(x,1,,1,one) ATT(x,1,,1,two) /ATTLIST /DTD @@x=one <a> </a>"},
      {"<!DOCTYPE a [<!ATTLIST a t NMTOKENS '  x   y '>]><a t=' p  q '/>",
       "DTD(a,,) ATTLIST(a) ATT(t,8,,1,  x   y ) /ATTLIST /DTD @t=p q <a> </a>"},
      {"<!DOCTYPE a [<!NOTATION n PUBLIC 'pub'><!ENTITY e SYSTEM 'e.gif' NDATA n><!ENTITY % p SYSTEM 'p.ent'>]><a/>",
       "DTD(a,,) NOTATION(n,pub,) XENT(e,,e.gif,n) PXENT(p,,p.ent,) /DTD <a> </a>"},
      {"<!DOCTYPE a [<!ATTLIST a x FOO #IMPLIED>]><a/>",
       "ERROR: File: . Line: 1 Col: 31 Error: Illegal attribute type: (FOO) in element a"},
      {"<!DOCTYPE a [<!ATTLIST a x CDATA #DEFAULT>]><a/>",
       "ERROR: File: . Line: 1 Col: 42 Error: Illegal keyword for attribute default value: DEFAULT"},
      {"<!DOCTYPE a [<!ELEMENT a (b;c)>]><a/>",
       "ERROR: File: . Line: 1 Col: 28 Error: Bad separator in content model: ;"},
      {"<!DOCTYPE a [<![INCLUDE[]]>]><a/>",
       "ERROR: File: . Line: 1 Col: 17 Error: Conditional sections not allowed in internal subset of document type "
       "declaration"},
      {"<!DOCTYPE a [<!FOO>]><a/>",
       "ERROR: File: . Line: 1 Col: 14 Error: Expected markup declaration, but found: <!FOO>]><a"},
      {"<!DOCTYPE a PUBLIC 'only'><a/>",
       "ERROR: File: . Line: 1 Col: 26 Error: Whitespace expected at Line: 1 Position: 26"},
      {"<!DOCTYPE a [<!ENTITY % p 'x'><!ENTITY e '%p;'>]><a/>",
       "ERROR: File: . Line: 1 Col: 43 Error: Parameter entities not allowed in DTD internal subset"},
  });
}

// The first parse fails on the unclosed "<b>" after it has declared e and set xml:space. The
// second parse must fail because e is no longer declared, and the third, with normalisation on,
// must give 'x', which shows that preserve was reset.
TEST(XmlParser, ParserIsReusableAfterAFailure) {
  TXpParser parser;
  parser.NormalizeData = false;
  testing::EventTrace trace(parser);
  const std::string bad = "<!DOCTYPE a [<!ENTITY e 'x'>]><a xml:space='preserve'>&e;<b>";
  EXPECT_FALSE(parser.ParseMemory(bad.data(), bad.size()));
  EXPECT_EQ(parser.ErrorCount(), 1);
  trace.text.clear();
  const std::string good = "<a> &e; </a>";
  EXPECT_FALSE(parser.ParseMemory(good.data(), good.size())) << "the entity of the first parse must be gone";
  const std::string plain = "<a> x </a>";
  parser.NormalizeData = true;
  trace.text.clear();
  EXPECT_TRUE(parser.ParseMemory(plain.data(), plain.size()));
  EXPECT_EQ(trace.text, "<a> 'x' </a>") << "xml:space of the failed parse must not survive";
  // ErrorCount covers only the latest parse, so a success clears the earlier error.
  EXPECT_EQ(parser.ErrorCount(), 0);
}

// An exception from OnStartElement becomes an error entry with its message at column 5, just past
// "<a/>", and OnEndDocument still runs. With RaiseErrors set, the handler's runtime_error passes
// through as it is, while a grammar error is thrown as EXpParserError. The ends counter rises by
// one for each parse.
TEST(XmlParser, HandlerExceptionsAreRecordedAndEndDocumentStillFires) {
  TXpParser parser;
  int ends = 0;
  parser.OnEndDocument = [&](TXpParser&) { ++ends; };
  parser.OnStartElement = [](TXpParser&, const std::u16string&) { throw std::runtime_error("handler failed"); };
  const std::string doc = "<a/>";
  EXPECT_FALSE(parser.ParseMemory(doc.data(), doc.size()));
  ASSERT_EQ(parser.ErrorCount(), 1);
  EXPECT_EQ(XpToUtf8(parser.Errors()[0]), "File: . Line: 1 Col: 5 Error: handler failed");
  EXPECT_EQ(ends, 1);

  parser.RaiseErrors = true;
  EXPECT_THROW(parser.ParseMemory(doc.data(), doc.size()), std::runtime_error);
  EXPECT_EQ(ends, 2);
  parser.OnStartElement = nullptr;
  const std::string bad = "<a>";
  EXPECT_THROW(parser.ParseMemory(bad.data(), bad.size()), EXpParserError);
  EXPECT_EQ(ends, 3);
  // Even when errors are raised as exceptions, the list holds the single error of the latest
  // parse.
  EXPECT_EQ(parser.ErrorCount(), 1);
}

// Parsing a stream starts at its current position, so the "skip" at offsets 0 to 3 is never read.
TEST(XmlParser, StreamsAreReadFromTheirPositionAndRelativeSourcesFromTheirContext) {
  TXpParser parser;
  testing::EventTrace trace(parser);
  TMemoryStream stream;
  const std::string text = "skip<a>s</a>";
  stream.Write(text.data(), static_cast<std::int64_t>(text.size()));
  stream.SetPosition(4);
  ASSERT_TRUE(parser.ParseStream(stream));
  EXPECT_EQ(trace.text, "<a> 's' </a>");

  const std::string dir = std::string(WENDREL_TEST_SOURCE_DIR) + "/data/";
  // Relative names resolve against the directory of the file named by this context.
  const TXpDirContext base(nullptr, XpFromUtf8(dir + "index.xml"));
  try {
    parser.ParseDataSourceRelative(&base, u"missing.xml");
    ADD_FAILURE() << "a missing source must raise";
  } catch (const EXpParserError& error) {
    // The thrown message carries the full resolved path, while the error list, checked next, holds
    // only the name as it was given.
    EXPECT_EQ(XpToUtf8(error.Message()), "File '" + dir + "missing.xml' could not be found");
  }
  EXPECT_EQ(XpToUtf8(parser.Errors().front()), "File missing.xml could not be found");
  trace.text.clear();
  ASSERT_TRUE(parser.ParseDataSourceRelative(&base, u"relative.xml"));
  EXPECT_EQ(trace.text, "<a> 'relative' </a>");
  // After a relative load, DocLocation is the directory with its trailing slash and DocName is the
  // bare file name.
  EXPECT_EQ(XpToUtf8(parser.DocLocation()), dir);
  EXPECT_EQ(XpToUtf8(parser.DocName()), "relative.xml");
}

// The leading byte order mark selects little-endian UTF-16. "sizeof utf16 - 1" drops only the
// literal's terminating NUL and keeps the NULs inside it. With a declared single-byte encoding,
// each input byte is converted to its UTF-8 form in the events, and InCharSet reports the encoding
// that was used.
TEST(XmlParser, ReadsUtf16AndDeclaredLatin1) {
  TXpParser parser;
  testing::EventTrace trace(parser);
  const char utf16[] = "\xFF\xFE<\0a\0>\0\xE9\0<\0/\0a\0>\0";
  ASSERT_TRUE(parser.ParseMemory(utf16, sizeof utf16 - 1));
  EXPECT_EQ(trace.text, "<a> '\xC3\xA9' </a>");
  EXPECT_EQ(parser.InCharSet(), ceUTF16LE);
  trace.text.clear();
  const std::string latin1 = "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE9</a>";
  ASSERT_TRUE(parser.ParseMemory(latin1.data(), latin1.size()));
  EXPECT_EQ(trace.text, "?xml[version=\"1.0\" encoding=\"ISO-8859-1\"] <a> '\xC3\xA9' </a>");
  EXPECT_EQ(parser.InCharSet(), ceISO88591);
  trace.text.clear();
  const std::string cp1252 = "<?xml version='1.0' encoding='windows-1252'?><a>\x93q\x94</a>";
  ASSERT_TRUE(parser.ParseMemory(cp1252.data(), cp1252.size()));
  EXPECT_EQ(trace.text, "?xml[version=\"1.0\" encoding=\"windows-1252\"] <a> '\xE2\x80\x9Cq\xE2\x80\x9D' </a>");
}

}  // namespace
}  // namespace wendrel::xml
