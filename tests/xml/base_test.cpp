// The encoding names and the exception family.
#include <gtest/gtest.h>

#include "xml/char_encoding.h"
#include "xml/exceptions.h"
#include "xml/utf8_text.h"

namespace wendrel::xml {
namespace {

// Both UTF-16 byte orders give the same name, and lookup by name ignores case; the empty name,
// "Unknown" and an unlisted name such as ISO-8859-15 all fall back to UTF-8, while "UTF-16" reads
// back as the little-endian form.
TEST(CharEncoding, NamesAndLookupWithoutRegardToCase) {
  EXPECT_EQ(XpCharEncodingToName(ceUnknown), u"Unknown");
  EXPECT_EQ(XpCharEncodingToName(ceUTF8), u"UTF-8");
  EXPECT_EQ(XpCharEncodingToName(ceUTF16LE), u"UTF-16");
  EXPECT_EQ(XpCharEncodingToName(ceUTF16BE), u"UTF-16");
  EXPECT_EQ(XpCharEncodingToName(ceISO88591), u"ISO-8859-1");

  struct Case {
    std::u16string_view name;
    TXpCharEncoding expected;
  } cases[] = {
      {u"UTF-8", ceUTF8}, {u"UTF-16", ceUTF16LE},   {u"ISO-8859-1", ceISO88591}, {u"utf-16", ceUTF16LE},
      {u"", ceUTF8},      {u"Unknown", ceUTF8},     {u"iso-8859-1", ceISO88591}, {u"Iso-8859-1", ceISO88591},
      {u"utf-8", ceUTF8}, {u"ISO-8859-15", ceUTF8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(XpNameToCharEncoding(c.name), c.expected) << XpToUtf8(c.name);
  }
}

// The error is thrown and caught as its stream-error base, so the dynamic_cast checks that the
// object kept its full type; a parser error carries no stream position, hence 0.
TEST(Exceptions, ParserErrorCarriesLineColumnUrlAndNoStreamPosition) {
  try {
    throw EXpParserError(7, 12, u"file:///feed.xml", u"Invalid comment text");
  } catch (const EXpStreamError& e) {
    const auto& parserError = dynamic_cast<const EXpParserError&>(e);
    EXPECT_EQ(parserError.Line(), 7);
    EXPECT_EQ(parserError.LinePos(), 12);
    EXPECT_EQ(parserError.URL(), u"file:///feed.xml");
    EXPECT_EQ(parserError.Reason(), u"Invalid comment text");
    EXPECT_EQ(e.Message(), u"Invalid comment text");
    EXPECT_EQ(e.StreamPos(), 0);
  }
}

TEST(Exceptions, FilterErrorKeepsPositionAndReason) {
  const EXpFilterError e(40, 2, 5, u"Badly formed UTF-8 character in stream");
  EXPECT_EQ(e.StreamPos(), 40);
  EXPECT_EQ(e.Line(), 2);
  EXPECT_EQ(e.LinePos(), 5);
  EXPECT_EQ(e.Reason(), e.Message());
}

// what() gives the UTF-16 message as UTF-8 bytes: é becomes two bytes, and the emoji, a surrogate
// pair in the source, becomes one four-byte sequence.
TEST(Exceptions, WhatIsTheMessageInUtf8) {
  const EXpException e(u"Caf\u00e9 \U0001F600");
  EXPECT_STREQ(e.what(), "Caf\xC3\xA9 \xF0\x9F\x98\x80");
}

// The second argument is kept as ExpectedToken and shows in the message, here as "']' expected";
// the loop then only asks that each listed code has a non-empty message.
TEST(Exceptions, DomExceptionHasCodeAndAMessage) {
  try {
    throw TXpDOMException(EXPRESSION_SYNTAX_ERR, 30);
  } catch (const EXpException& e) {
    const auto& dom = dynamic_cast<const TXpDOMException&>(e);
    EXPECT_EQ(dom.Code(), 12);
    EXPECT_EQ(dom.ExpectedToken(), 30);
    EXPECT_EQ(XpToUtf8(e.Message()), "Expression syntax error: ']' expected");
  }
  for (TXpDOMErrorCode code : {HIERARCHY_REQUEST_ERR, WRONG_DOCUMENT_ERR, INVALID_CHARACTER_ERR, NOT_FOUND_ERR,
                               MISSING_NODE_ERR, EXPRESSION_SYNTAX_ERR}) {
    EXPECT_FALSE(TXpDOMException(code).Message().empty()) << int{code};
  }
}

}  // namespace
}  // namespace wendrel::xml
