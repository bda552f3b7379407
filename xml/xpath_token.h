#pragma once

#include <string>
#include <vector>

namespace wendrel::xml {

// Token kinds of the expression lexer. The numbers are part of the interface: the XSLT layer reads them
// from the token list it evaluates.
enum TXpTokenKind : int {
  tkNone = 0,
  tkNumber = 1,
  tkLiteral = 2,
  tkName = 3,
  tkAt = 4,
  tkPlus = 5,        // "+", $sum$
  tkMinus = 6,       // "-", $diff$
  tkMul = 7,         // $mul$
  tkDiv = 8,         // div, $div$
  tkConcatWord = 9,  // $concat$
  tkMod = 10,        // mod, $mod$
  tkStar = 20,       // "*": a name test, or multiplication after an operand
  tkComma = 21,
  tkOpenParen = 22,
  tkCloseParen = 23,
  tkSlash = 25,  // "/", "!" alone
  tkDoubleSlash = 26,
  tkDot = 27,
  tkDotDot = 28,
  tkOpenBracket = 29,
  tkCloseBracket = 30,
  tkOpenBrace = 31,
  tkCloseBrace = 32,
  tkToWord = 40,  // $to$
  tkAnd = 41,
  tkOr = 42,
  tkNot = 43,  // not( and $not$
  tkEqual = 44,
  tkNotEqual = 45,
  tkLess = 46,
  tkLessEqual = 47,
  tkGreater = 48,
  tkGreaterEqual = 49,
  tkUnion = 50,
  tkIntersectWord = 51,  // $intersect$
  tkIeqWord = 52,        // $ieq$ .. $ige$ (52-57)
  tkIgeWord = 57,
  tkTextTest = 100,
  tkCommentTest = 101,
  tkPiTest = 102,
  tkNodeTest = 105,

  tkAxisAncestor = 170,
  tkAxisAncestorOrSelf = 171,
  tkAxisAttribute = 172,
  tkAxisChild = 173,
  tkAxisDescendant = 174,
  tkAxisDescendantOrSelf = 175,
  tkAxisFollowing = 176,
  tkAxisFollowingSibling = 177,
  tkAxisNamespace = 178,
  tkAxisParent = 179,
  tkAxisPreceding = 180,
  tkAxisPrecedingSibling = 181,
  tkAxisSelf = 182,

  tkFnId = 71,
  tkFnTrue = 72,
  tkFnFalse = 73,
  tkFnCount = 80,
  tkFnCurrent = 82,
  tkFnUnparsedEntityUri = 189,
  tkFnLast = 190,
  tkFnPosition = 191,
  tkFnKey = 192,
  tkFnDocument = 193,
  tkFnLocalName = 195,
  tkFnName = 197,
  tkFnNamespaceUri = 198,
  tkFnElementAvailable = 199,
  tkFnGenerateId = 200,
  tkFnBoolean = 201,
  tkFnLang = 202,
  tkQuo = 203,  // integer quotient operator
  tkFnFloor = 204,
  tkFnCeiling = 205,
  tkFnRound = 206,
  tkFnString = 207,
  tkFnStartsWith = 208,
  tkFnContains = 209,
  tkFnStringLength = 210,
  tkFnSubstring = 211,
  tkFnSubstringBefore = 212,
  tkFnSubstringAfter = 213,
  tkFnNormalizeSpace = 214,
  tkFnTranslate = 215,
  tkFnFormatNumber = 216,
  tkFnFunctionAvailable = 217,
  tkVariable = 219,
  tkFnNumber = 220,
  tkFnSum = 221,
  tkFnConcat = 222,
  tkFnSystemProperty = 223,
  tkFnUnknown = 224,  // a call of a function that is not in the function table
};

// One token of an expression: its kind and its text (a name, a number as written, a literal without its
// quotes, a variable's name).
struct TXpXqlToken {
  int Kind = tkNone;
  std::u16string Text;

  static TXpXqlToken CreateKind(int kind) { return TXpXqlToken{kind, {}}; }
  static TXpXqlToken CreateKindName(int kind, std::u16string text) { return TXpXqlToken{kind, std::move(text)}; }
  bool operator==(const TXpXqlToken&) const = default;
};

using TXpTokenList = std::vector<TXpXqlToken>;

bool IsAxisKind(int kind);
bool IsNodeTypeTestKind(int kind);
// The kinds answered through the function table, variables and calls of unknown functions included.
bool IsFunctionKind(int kind);

}  // namespace wendrel::xml
