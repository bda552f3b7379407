/*
 * Builds the messages of the library's exceptions. Each exception keeps its UTF-16 text plus a
 * UTF-8 copy for what(). The subclasses add a stream position, line and column, a URL or a DOM
 * code. DOM errors get a fixed English text per code, and an expression syntax error also names
 * the expected token.
 */
#include "xml/exceptions.h"

#include <utility>

#include "xml/messages.h"
#include "xml/utf8_text.h"
#include "xml/xpath_token.h"

namespace wendrel::xml {
namespace {

// How a syntax error names the token it expected.
std::u16string ExpectedTokenText(std::int32_t kind) {
  switch (kind) {
    case tkName: return u"a name or an expression";
    case tkComma: return u"','";
    case tkOpenParen: return u"'('";
    case tkCloseParen: return u"')'";
    case tkOpenBracket: return u"'['";
    case tkCloseBracket: return u"']'";
    case tkCloseBrace: return u"'}'";
    // A kind without a text here is printed as its number, so the message stays readable.
    default: return XpFormat(u"a token of kind %d", {std::int64_t{kind}});
  }
}

// The message of a DOM error: callers tell the cases apart by the code, people by this text.
std::u16string DomMessage(TXpDOMErrorCode code, std::int32_t expectedToken) {
  switch (code) {
    case HIERARCHY_REQUEST_ERR: return u"The node cannot be inserted at this place in the tree";
    case WRONG_DOCUMENT_ERR: return u"The node belongs to another document";
    case INVALID_CHARACTER_ERR: return u"The name is empty or holds a character that a name may not hold";
    case NOT_FOUND_ERR: return u"The node is not a child of this node";
    case MISSING_NODE_ERR: return u"A node or value that the operation needs is missing";
    case EXPRESSION_SYNTAX_ERR: return u"Expression syntax error: " + ExpectedTokenText(expectedToken) + u" expected";
  }
  // Reached for a value outside the enumerators; a code of 7 gives "DOM error 7".
  return XpFormat(u"DOM error %d", {std::int64_t{code}});
}

}  // namespace

// what_ is converted from message_, which is declared first and so is already initialised.
EXpException::EXpException(std::u16string message) : message_(std::move(message)), what_(XpToUtf8(message_)) {}

EXpStreamError::EXpStreamError(std::int32_t streamPos, std::u16string message)
    : EXpException(std::move(message)), streamPos_(streamPos) {}

// message is copied, not moved, into the base because reason_ still needs it, so Message() and
// Reason() hold the same text.
EXpFilterError::EXpFilterError(std::int32_t streamPos, std::int32_t line, std::int32_t linePos, std::u16string message)
    : EXpStreamError(streamPos, message), reason_(std::move(message)), line_(line), linePos_(linePos) {}

EXpParserError::EXpParserError(std::int32_t line, std::int32_t linePos, std::u16string url, std::u16string message)
    : EXpFilterError(0, line, linePos, std::move(message)), url_(std::move(url)) {}

TXpDOMException::TXpDOMException(TXpDOMErrorCode code, std::int32_t expectedToken)
    : EXpException(DomMessage(code, expectedToken)), code_(code), expectedToken_(expectedToken) {}

}  // namespace wendrel::xml
