#pragma once

#include <string>

#include "xml/exceptions.h"

namespace wendrel::xml {

// An expression that cannot be evaluated: an unknown axis, a function without the handler it needs, a
// wrong argument.
class TXpXPathException : public EXpException {
 public:
  using EXpException::EXpException;
};

// Raises the syntax error of an expression: TXpDOMException code 12 with the token kind that was expected.
[[noreturn]] void ThrowExpectedToken(int expectedKind);
// Raises TXpXPathException "Node set expected %s" for an operand that must be a node set.
[[noreturn]] void ThrowExpectedNodeSet();

}  // namespace wendrel::xml
