/*
 * Tests the XPath tokenizer by cutting expressions into tokens and comparing a compact description
 * of them with an expected string, one table row per expression. Describe turns the token list
 * into that string, so each row reads as kinds with their texts in order. Further tests check that
 * an unknown axis raises an exception naming it, that an unclosed literal keeps the rest of the
 * input as its text, and that the function and axis lookups map names to kinds.
 */
#include "xml/xpath_lexer.h"

#include <gtest/gtest.h>

#include <string>

#include "xml/exceptions.h"
#include "xml/utf8_text.h"
#include "xml/xpath_exception_detail.h"

namespace wendrel::xml {
namespace {

// Tokens written as "kind" or "kind:text", separated by blanks, for readable tables.
std::string Describe(const TXpTokenList& tokens) {
  std::string text;
  for (const TXpXqlToken& token : tokens) {
    if (!text.empty()) text += ' ';
    // The kind is written as its number, and the text follows only when it is not empty. For
    // example, "price > 10" gives "3:price 48 1:10", where the comparison token carries no text.
    text += std::to_string(token.Kind);
    if (!token.Text.empty()) text += ':' + XpToUtf8(token.Text);
  }
  return text;
}

TEST(XPathLexer, CutsExpressionsIntoTokens) {
  struct Case {
    std::u16string_view expression;
    std::string_view tokens;
  } cases[] = {
      {u"price > 10", "3:price 48 1:10"},
      {u"price>=10", "3:price 49 1:10"},
      {u"5-3", "1:5 6 1:3"},
      {u".5", "1:.5"},
      {u"1.25*2", "1:1.25 20:* 1:2"},
      {u"child::item", "173 3:item"},
      {u"ancestor-or-self::*", "171 20:*"},
      {u"$a$eq$b", "3:eq 219:b"},  // "$a$" is a word between "$" signs that is no operator: no token
      {u"a $eq$ b", "3:a 44 3:b"},
      {u"a $ne$ b $lt$ c $union$ d", "3:a 45 3:b 46 3:c 50 3:d"},
      {u"a $bogus$ b", "3:a 3:b"},
      {u"$var", "219:var"},
      {u"$x-1", "219:x-1"},
      {u"foo(1)", "224:foo 22 1:1 23"},
      {u"ext:foo(1)", "224:ext:foo 22 1:1 23"},
      {u"count(item)", "80:count 22 3:item 23"},
      {u"not(a)", "43:not 22 3:a 23"},
      {u"text()", "100:text 22 23"},
      {u"comment ()", "101:comment 22 23"},
      {u"pi('x')", "102:pi 22 2:x 23"},
      {u"processing-instruction()", "102:processing-instruction 22 23"},
      {u"node()", "105:node 22 23"},
      {u"'it''s'", "2:it 2:s"},
      {u"\"a'b\"", "2:a'b"},
      {u"~tilde~", "2:tilde"},
      {u"a!b", "3:a 25 3:b"},
      {u"a!=b", "3:a 45 3:b"},
      {u"a<>b", "3:a 45 3:b"},
      {u"a<=b", "3:a 47 3:b"},
      {u"//a/..", "26 3:a 25 28"},
      {u"@*", "4 20:*"},
      {u"a[1]|b", "3:a 29 1:1 30 50 3:b"},
      {u"{a}", "31 3:a 32"},
      {u"xsl:*", "3:xsl:*"},
      // Operator names are operators only after an operand.
      {u"body/div", "3:body 25 3:div"},
      {u"div div div", "3:div 8 3:div"},
      {u"6 div 2 mod 4 quo 1", "1:6 8 1:2 10 1:4 203 1:1"},
      {u"a and b or c", "3:a 41 3:b 42 3:c"},
      {u"and", "3:and"},
      {u"* * 2", "20:* 20:* 1:2"},
      {u"count(*) mod 2", "80:count 22 20:* 23 10 1:2"},
      {u"n\u00e4me", "3:n\u00e4me"},
      {u"a\tb\n", "3:a 3:b"},
  };
  // Tokenize is called on a const object, so one parser serves every row without being re-created.
  const TXpXPathParser lexer;
  for (const auto& c : cases) {
    // The expression, streamed as UTF-8, names the row that failed.
    EXPECT_EQ(Describe(lexer.Tokenize(c.expression)), c.tokens) << XpToUtf8(c.expression);
  }
}

TEST(XPathLexer, UnknownAxisRaisesWithTheAxisName) {
  try {
    TXpXPathParser().Tokenize(u"sideways::item");
    // This is reached only if Tokenize returns instead of throwing.
    FAIL() << "no exception";
  } catch (const TXpXPathException& e) {
    // The message keeps the "::" that ends the axis name.
    EXPECT_EQ(XpToUtf8(e.Message()), "Unknown axis specifier: sideways::");
  }
}

TEST(XPathLexer, UnclosedLiteralTakesTheRest) {
  // Without a closing quote the literal runs to the end of the input, so no closing-parenthesis
  // token follows "ab".
  EXPECT_EQ(Describe(TXpXPathParser().Tokenize(u"concat('ab")), "222:concat 22 2:ab");
}

TEST(XPathLexer, FunctionTableKnowsTheLibrary) {
  EXPECT_EQ(XpFunctionKind(u"concat"), tkFnConcat);
  EXPECT_EQ(XpFunctionKind(u"unparsed-entity-uri"), tkFnUnparsedEntityUri);
  // "quo" is lexed as an operator after an operand in the table above, but it is no function name,
  // so the lookup gives 0.
  EXPECT_EQ(XpFunctionKind(u"quo"), 0);
  // The axis lookup takes the name together with its trailing "::".
  EXPECT_EQ(XpAxisKind(u"preceding-sibling::"), tkAxisPrecedingSibling);
}

}  // namespace
}  // namespace wendrel::xml
