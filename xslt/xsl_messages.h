#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "xml/messages.h"

namespace wendrel::xslt {

// The style-sheet engine's messages. Texts may hold %s placeholders, filled in order by XslFormat.
enum class XslMessage {
  InvalidCharEncoding,
  FORootOnlyOnce,
  FOOutsideRoot,
  ExpectedUnion,
  LeftParenRequired,
  RightParenRequired,
  ExpectedLiteralInPattern,
  FunctionNotAllowedInPattern,
  SlashRequiredInPattern,
  InvalidPatternAxis,
  UnexpectedPatternToken,
  OnlyLiteralPITarget,
  UnmatchedPredicateBracket,
  UnresolvedPrefix,
  NodeTestNotCreated,
  LocalBindingsMissing,
  TemplateConflict,
  StripConflict,
  UnrecognizedOutputMethod,
  InvalidAttributeValue,
  AttributeSetSamePrecedence,
  MissingAttributeSet,
  NoKeyDefinitions,
  AliasSamePrecedence,
  DecimalFormatsIncompatible,
  DefaultDecimalFormatsIncompatible,
};

std::u16string_view XslMessageText(XslMessage id);
std::u16string XslFormat(XslMessage id, std::initializer_list<xml::XpFormatArg> args);
// A name or value as messages quote it: in single quotes, inner single quotes doubled.
std::u16string XslQuote(std::u16string_view text);

}  // namespace wendrel::xslt
