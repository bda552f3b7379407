#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace wendrel::xml {

// Ids of the library's numbered messages. Texts ending in ": " or a blank are completed by the
// raising code with the offending text; the others may hold %s and %d placeholders for XpFormat.
enum class MessageId : int {
  StringNotNumber = 65200,
  NoFunctionHandler = 65201,
  NodeSetExpected = 65202,
  DocumentSecondParameter = 65203,
  NotUnparsedEntity = 65204,
  MultipleEntityDeclarations = 65205,
  NoDtdForUnparsedEntityUri = 65206,
  InvalidUtf16BE = 65207,
  InvalidUtf16LE = 65208,
  BadUtf8 = 65209,
  CannotConvertToIso88591 = 65210,
  CannotConvertToUtf16 = 65211,
  CannotConvertToUtf8 = 65212,
  InvalidPublicIdChar = 65216,
  NDataInParameterEntity = 65217,
  BadStandaloneValue = 65218,
  InvalidEncodingDeclaration = 65219,
  InvalidXmlVersion = 65220,
  InvalidEntityValueChar = 65221,
  ParameterEntityInInternalSubset = 65222,
  XmlDeclarationNotFirst = 65223,
  InvalidElementName = 65224,
  ParameterEntityNotNested = 65225,
  InvalidCharEncoding = 65226,
  AttributeNotInteger = 65227,
  UnknownAxis = 65228,
  MalformedIgnoreSection = 65229,
  ExpectedElementStart = 65230,
  MixedLocalAndInternetPath = 65231,
  IllegalCharInReference = 65232,
  UndeclaredEntity = 65233,
  WhitespaceExpected = 65234,
  EndOfInputBeforeDelimiter = 65235,
  ExpectedQuote = 65236,
  UnsupportedXmlVersion = 65237,
  InvalidXmlName = 65238,
  InvalidComment = 65239,
  CommentBeforeXmlDeclaration = 65240,
  InvalidCDataChars = 65241,
  AttributeRedefined = 65242,
  CircularReference = 65243,
  InvalidAttributeValueChar = 65244,
  InvalidCharData = 65245,
  DataAfterDocument = 65246,
  ConditionalSectionInInternalSubset = 65247,
  InvalidFtpLocation = 65248,
  InvalidFtpDirectory = 65249,
  CannotOpenFtpFile = 65250,
  CannotSaveViaFtp = 65251,
  CannotLoadSource = 65252,
  ErrorListLine = 65253,
  ExpectedMarkupDeclaration = 65254,
  IllegalAttributeType = 65255,
  IllegalAttributeDefault = 65256,
  SystemIdentifierMissing = 65257,
  ExternalModifierMissing = 65258,
  BadConditionalSectionKeyword = 65259,
  BadContentModelSeparator = 65260,
  ExpectedCommentOrCData = 65261,
  UnexpectedEndOfFile = 65262,
  MismatchedEndTag = 65263,
  CannotOpenInternetLibrary = 65273,
  FileNotFound = 65274,
  HttpDataNotAvailable = 65275,
  CannotSendHttpRequest = 65276,
  CannotOpenHttpRequest = 65277,
  CannotConnectToInternet = 65278,
  CannotOpenInternet = 65279,
};

// The text of a message; empty for an id that is not in the table.
std::u16string_view XpMessage(int id);
std::u16string_view XpMessage(MessageId id);

// One argument of XpFormat: a text for %s or a number for %d (either is accepted by both).
using XpFormatArg = std::variant<std::u16string_view, std::int64_t>;

// Fills %s and %d placeholders in order ("%%" is a percent sign). Missing arguments leave the
// placeholder empty; surplus arguments are ignored.
std::u16string XpFormat(std::u16string_view pattern, std::initializer_list<XpFormatArg> args);
std::u16string XpFormat(MessageId id, std::initializer_list<XpFormatArg> args);

}  // namespace wendrel::xml
