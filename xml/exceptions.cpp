#include "xml/exceptions.h"

#include <utility>

#include "xml/utf8_text.h"

namespace wendrel::xml {

EXpException::EXpException(std::u16string message)
    : message_(std::move(message)), what_(XpToUtf8(message_)) {}

EXpStreamError::EXpStreamError(std::int32_t streamPos, std::u16string message)
    : EXpException(std::move(message)), streamPos_(streamPos) {}

EXpFilterError::EXpFilterError(std::int32_t streamPos, std::int32_t line, std::int32_t linePos,
                               std::u16string message)
    : EXpStreamError(streamPos, message), reason_(std::move(message)), line_(line),
      linePos_(linePos) {}

EXpParserError::EXpParserError(std::int32_t line, std::int32_t linePos, std::u16string url,
                               std::u16string message)
    : EXpFilterError(0, line, linePos, std::move(message)), url_(std::move(url)) {}

TXpDOMException::TXpDOMException(TXpDOMErrorCode code, std::int32_t expectedToken)
    : EXpException(std::u16string()), code_(code), expectedToken_(expectedToken) {}

}  // namespace wendrel::xml
