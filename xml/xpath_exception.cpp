/*
 * Raises the evaluator's two errors: a syntax error naming the expected token kind, and a
 * node-set-expected error.
 */
#include "xml/xpath_exception_detail.h"

#include "xml/messages.h"

namespace wendrel::xml {

void ThrowExpectedToken(int expectedKind) { throw TXpDOMException(EXPRESSION_SYNTAX_ERR, expectedKind); }

void ThrowExpectedNodeSet() {
  throw TXpXPathException(XpFormat(MessageId::NodeSetExpected, {std::u16string_view(u"")}));
}

}  // namespace wendrel::xml
