#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace wendrel::xml {

// Root of every exception of the XML library. Message() is the library's UTF-16 text; what() the
// same text in UTF-8.
class EXpException : public std::exception {
 public:
  explicit EXpException(std::u16string message);

  const std::u16string& Message() const { return message_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::u16string message_;
  std::string what_;
};

// A fault met while reading or writing a stream, at a byte position.
class EXpStreamError : public EXpException {
 public:
  EXpStreamError(std::int32_t streamPos, std::u16string message);

  std::int32_t StreamPos() const { return streamPos_; }

 private:
  std::int32_t streamPos_;
};

// A decoding fault of the input filter, with the line and column (both from 1) of the input.
class EXpFilterError : public EXpStreamError {
 public:
  EXpFilterError(std::int32_t streamPos, std::int32_t line, std::int32_t linePos, std::u16string message);

  const std::u16string& Reason() const { return reason_; }
  std::int32_t Line() const { return line_; }
  std::int32_t LinePos() const { return linePos_; }

 private:
  std::u16string reason_;
  std::int32_t line_;
  std::int32_t linePos_;
};

// A parse fault of a document; it carries no stream position (always 0).
class EXpParserError : public EXpFilterError {
 public:
  EXpParserError(std::int32_t line, std::int32_t linePos, std::u16string url, std::u16string message);

  const std::u16string& URL() const { return url_; }

 private:
  std::u16string url_;
};

// DOM error codes of tree operations and expression parsing.
enum TXpDOMErrorCode : std::uint8_t {
  HIERARCHY_REQUEST_ERR = 3,
  WRONG_DOCUMENT_ERR = 4,
  INVALID_CHARACTER_ERR = 5,
  NOT_FOUND_ERR = 8,
  MISSING_NODE_ERR = 11,
  EXPRESSION_SYNTAX_ERR = 12,
};

// A tree operation's failure. Callers tell the cases apart by the code; the message says what went
// wrong. For an expression syntax error, ExpectedToken names the token kind that was expected.
class TXpDOMException : public EXpException {
 public:
  explicit TXpDOMException(TXpDOMErrorCode code, std::int32_t expectedToken = 0);

  TXpDOMErrorCode Code() const { return code_; }
  std::int32_t ExpectedToken() const { return expectedToken_; }

 private:
  TXpDOMErrorCode code_;
  std::int32_t expectedToken_;
};

}  // namespace wendrel::xml
