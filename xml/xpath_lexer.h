#pragma once

#include <string_view>

#include "xml/xpath_token.h"

namespace wendrel::xml {

// The expression lexer. It holds no state: every document may share one.
class TXpXPathParser {
 public:
  // Cuts an expression into tokens. An axis name that is not known raises TXpXPathException
  // "Unknown axis specifier: %s".
  TXpTokenList Tokenize(std::u16string_view expression) const;
};

// The kind of a name in the function table, 0 when the name is not in it.
int XpFunctionKind(std::u16string_view name);
// The kind of an axis name written with its "::", 0 when it is not an axis.
int XpAxisKind(std::u16string_view nameWithColons);

}  // namespace wendrel::xml
