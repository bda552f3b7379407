/*
 * Checks how the XPath compiler handles truncated, ill-formed and very deeply nested input. A
 * truncated expression must throw a DOM exception whose code is a syntax error and whose
 * expected-token kind names what was missing. Compiling from a token list stops at the first token
 * that cannot continue the expression and leaves the index on it. Nesting 20000 levels deep must
 * throw an XPath exception, while 50 parentheses or 500 additions still compile.
 */
#include "xml/xpath_expression.h"

#include <gtest/gtest.h>

#include "xml/exceptions.h"
#include "xml/utf8_text.h"
#include "xml/xpath_exception_detail.h"
#include "xml/xpath_lexer.h"

namespace wendrel::xml {
namespace {

TEST(XPathCompiler, MissingTokensRaiseSyntaxErrorsNamingTheExpectedKind) {
  struct Case {
    std::u16string_view expression;
    int expectedKind;
  } cases[] = {
      {u"item[1", tkCloseBracket},
      {u"(1 + 2", tkCloseParen},
      {u"concat('a', 'b'", tkCloseParen},
      {u"text(", tkCloseParen},
      {u"pi(1)", tkCloseParen},
      {u"count(", tkName},
      {u"1 +", tkName},
      {u"a/", tkName},
      {u"@", tkName},
      {u"child::", tkName},
      {u"substring('abc')", tkComma},
      {u"true(1)", tkCloseParen},
      {u"translate('a', 'b')", tkComma},
      {u"not()", tkName},
  };
  // A case passes only when compiling throws; a normal return is recorded as a failure naming the
  // expression, and the loop moves on to the next case.
  for (const auto& c : cases) {
    try {
      TXpExpression::Compile(c.expression);
      ADD_FAILURE() << XpToUtf8(c.expression) << ": no exception";
    } catch (const TXpDOMException& e) {
      EXPECT_EQ(e.Code(), EXPRESSION_SYNTAX_ERR) << XpToUtf8(c.expression);
      EXPECT_EQ(e.ExpectedToken(), c.expectedKind) << XpToUtf8(c.expression);
    }
  }
}

TEST(XPathCompiler, AnExpressionEndsAtATokenThatCannotContinueIt) {
  const TXpTokenList tokens = TXpXPathParser().Tokenize(u"a = 1 } rest");
  std::size_t index = 0;
  TXpExpression expression = TXpExpression::Compile(tokens, index);
  EXPECT_FALSE(expression.Empty());
  // The tokens a, = and 1 take indices 0 to 2, so compiling stops at index 3 and leaves it on the
  // closing brace that cannot continue the expression.
  EXPECT_EQ(index, 3u);
  EXPECT_EQ(tokens[index].Kind, tkCloseBrace);
  // An empty string compiles without error to an empty expression.
  EXPECT_TRUE(TXpExpression::Compile(u"").Empty());
}

TEST(XPathCompiler, DeepNestingIsRefusedBeforeItExhaustsTheStack) {
  auto repeat = [](std::u16string_view piece, int times) {
    std::u16string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  // Each shape reaches a depth of 20000 through a different rule: parentheses, unary minus, a
  // chain of additions, predicates and unclosed function calls.
  const std::u16string tooDeep[] = {
      repeat(u"(", 20000) + u"1" + repeat(u")", 20000),
      repeat(u"-", 20000) + u"1",
      u"1" + repeat(u" + 1", 20000),
      u"a" + repeat(u"[b", 20000),
      repeat(u"concat(", 20000) + u"'x'",
  };
  for (const auto& expression : tooDeep) {
    EXPECT_THROW(TXpExpression::Compile(expression), TXpXPathException) << XpToUtf8(expression.substr(0, 20));
  }
  // Depths of 50 and 500 still compile, so only the extreme depths are refused.
  EXPECT_FALSE(TXpExpression::Compile(repeat(u"(", 50) + u"1" + repeat(u")", 50)).Empty());
  EXPECT_FALSE(TXpExpression::Compile(u"1" + repeat(u" + 1", 500)).Empty());
}

}  // namespace
}  // namespace wendrel::xml
