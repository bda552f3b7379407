/*
 * Turns an expression string into a flat list of kind-and-text tokens that the parser and the XSLT
 * layer read. Run dispatches on each character to a reader for numbers, quoted literals, "$"
 * words, names or punctuation, and each reader advances pos_ and appends through Push. Whether a
 * name or "*" is an operator depends on the token before it, so Push keeps a flag saying whether
 * the last "*" was a name test. The static tables map names to kinds by linear search, and the
 * public functions below expose those tables and the kind ranges to other code.
 */
#include "xml/xpath_lexer.h"

#include <array>
#include <utility>

#include "xml/char_classes_detail.h"
#include "xml/messages.h"
#include "xml/xpath_exception_detail.h"

namespace wendrel::xml {
namespace {

struct NamedKind {
  std::u16string_view name;
  int kind;
};

// Searched in order by XpFunctionKind and IsFunctionKind; "not" is listed here with the operator
// kind tkNot, so "not(" lexes as tkNot rather than as a function kind of its own.
constexpr std::array<NamedKind, 36> kFunctionTable{{
    {u"id", tkFnId},
    {u"true", tkFnTrue},
    {u"false", tkFnFalse},
    {u"count", tkFnCount},
    {u"current", tkFnCurrent},
    {u"not", tkNot},
    {u"unparsed-entity-uri", tkFnUnparsedEntityUri},
    {u"last", tkFnLast},
    {u"position", tkFnPosition},
    {u"key", tkFnKey},
    {u"document", tkFnDocument},
    {u"local-name", tkFnLocalName},
    {u"name", tkFnName},
    {u"namespace-uri", tkFnNamespaceUri},
    {u"element-available", tkFnElementAvailable},
    {u"generate-id", tkFnGenerateId},
    {u"boolean", tkFnBoolean},
    {u"lang", tkFnLang},
    {u"floor", tkFnFloor},
    {u"ceiling", tkFnCeiling},
    {u"round", tkFnRound},
    {u"string", tkFnString},
    {u"starts-with", tkFnStartsWith},
    {u"contains", tkFnContains},
    {u"string-length", tkFnStringLength},
    {u"substring", tkFnSubstring},
    {u"substring-before", tkFnSubstringBefore},
    {u"substring-after", tkFnSubstringAfter},
    {u"normalize-space", tkFnNormalizeSpace},
    {u"translate", tkFnTranslate},
    {u"format-number", tkFnFormatNumber},
    {u"function-available", tkFnFunctionAvailable},
    {u"number", tkFnNumber},
    {u"sum", tkFnSum},
    {u"concat", tkFnConcat},
    {u"system-property", tkFnSystemProperty},
}};

// Keys include the trailing "::", so callers must pass the axis name with its colons, as ReadName
// does.
constexpr std::array<NamedKind, 13> kAxisTable{{
    {u"ancestor::", tkAxisAncestor},
    {u"ancestor-or-self::", tkAxisAncestorOrSelf},
    {u"attribute::", tkAxisAttribute},
    {u"child::", tkAxisChild},
    {u"descendant::", tkAxisDescendant},
    {u"descendant-or-self::", tkAxisDescendantOrSelf},
    {u"following::", tkAxisFollowing},
    {u"following-sibling::", tkAxisFollowingSibling},
    {u"namespace::", tkAxisNamespace},
    {u"parent::", tkAxisParent},
    {u"preceding::", tkAxisPreceding},
    {u"preceding-sibling::", tkAxisPrecedingSibling},
    {u"self::", tkAxisSelf},
}};

// The older query language's operator words, written between "$" signs.
constexpr std::array<NamedKind, 24> kOperatorWords{{
    {u"eq", tkEqual},
    {u"ne", tkNotEqual},
    {u"lt", tkLess},
    {u"le", tkLessEqual},
    {u"gt", tkGreater},
    {u"ge", tkGreaterEqual},
    {u"ieq", 52},
    {u"ine", 53},
    {u"ilt", 54},
    {u"ile", 55},
    {u"igt", 56},
    {u"ige", 57},
    {u"intersect", tkIntersectWord},
    {u"union", tkUnion},
    {u"not", tkNot},
    {u"and", tkAnd},
    {u"or", tkOr},
    {u"to", tkToWord},
    {u"sum", tkPlus},
    {u"diff", tkMinus},
    {u"mul", tkMul},
    {u"concat", tkConcatWord},
    {u"mod", tkMod},
    {u"div", tkDiv},
}};

// Names that are operators when they follow an operand.
constexpr std::array<NamedKind, 5> kOperatorNames{{
    {u"and", tkAnd},
    {u"or", tkOr},
    {u"div", tkDiv},
    {u"mod", tkMod},
    {u"quo", tkQuo},
}};

// Consulted only when "(" follows the name, so a plain element called "text" or "node" stays a
// tkName; "pi" and "processing-instruction" give the same kind.
constexpr std::array<NamedKind, 5> kNodeTypeTests{{
    {u"text", tkTextTest},
    {u"comment", tkCommentTest},
    {u"pi", tkPiTest},
    {u"processing-instruction", tkPiTest},
    {u"node", tkNodeTest},
}};

// Linear scan returning the first match; the 0 it returns on a miss is tkNone, which lets callers
// test the result directly in an if-initializer.
template <std::size_t N>
int Lookup(const std::array<NamedKind, N>& table, std::u16string_view name) {
  for (const NamedKind& entry : table) {
    if (entry.name == name) return entry.kind;
  }
  return 0;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
// Characters beyond ASCII count as name characters, so names in other scripts are not silently dropped.
bool IsNameStart(char16_t c) { return IsLetter(c) || c == u'_' || c >= 0x80; }
// ':' counts as a name character, so "a:b" and the "::" of an axis are read as part of one name
// and split apart in ReadName.
bool IsNameChar(char16_t c) { return IsNameStart(c) || IsDigit(c) || c == u'-' || c == u'.' || c == u':'; }

// True when a token of this kind ends an operand, so that a following "*" multiplies and a following
// "and", "or", "div", "mod" or "quo" is an operator.
bool EndsOperand(const TXpTokenList& tokens, bool starIsNameTest) {
  if (tokens.empty()) return false;
  switch (tokens.back().Kind) {
    case tkNumber:
    case tkLiteral:
    case tkName:
    case tkVariable:
    case tkCloseParen:
    case tkCloseBracket:
    case tkDot:
    case tkDotDot: return true;
    // A "*" ends an operand only when it was itself a name test: in "a * *" the first star follows
    // a name and multiplies, the second follows a multiplication and is a name test.
    case tkStar: return starIsNameTest;
    default: return false;
  }
}

// Single-use: Run moves the token list out, so a Lexer is built per expression and not reused.
class Lexer {
 public:
  explicit Lexer(std::u16string_view text) : text_(text) {}

  TXpTokenList Run() {
    while (pos_ < text_.size()) {
      const char16_t c = text_[pos_];
      // A "." starts a number only when a digit follows, so ".5" is a number while "." and ".."
      // fall through to punctuation.
      if (IsDigit(c) || (c == u'.' && IsDigit(At(pos_ + 1)))) {
        ReadNumber();
      } else if (c == u'"' || c == u'\'' || c == u'~') {
        ReadLiteral(c);
      } else if (c == u'$') {
        ReadDollar();
      } else if (IsNameStart(c)) {
        ReadName();
      } else {
        ReadPunctuation(c);
      }
    }
    return std::move(tokens_);
  }

 private:
  // Out-of-range reads give '\0', which no character class accepts, so lookahead past the end
  // needs no bounds checks.
  char16_t At(std::size_t i) const { return i < text_.size() ? text_[i] : u'\0'; }

  void Push(int kind, std::u16string text = {}) {
    // The flag is computed before the star is appended, from the token that precedes it, and is
    // then read by EndsOperand for whatever comes after the star.
    if (kind == tkStar) lastStarIsNameTest_ = !EndsOperand(tokens_, lastStarIsNameTest_);
    tokens_.push_back(TXpXqlToken{kind, std::move(text)});
  }

  bool AfterOperand() const { return EndsOperand(tokens_, lastStarIsNameTest_); }

  // The position of the next character that is not blank, from position i.
  std::size_t SkipBlanks(std::size_t i) const {
    while (i < text_.size() && XpIsWhitespace(text_[i])) ++i;
    return i;
  }
  char16_t NextNonBlank(std::size_t i) const { return At(SkipBlanks(i)); }

  // Throws instead of pushing tkNone, so a bad axis name stops tokenizing.
  void PushAxis(const std::u16string& nameWithColons) {
    const int axis = XpAxisKind(nameWithColons);
    if (axis == 0) {
      throw TXpXPathException(XpFormat(MessageId::UnknownAxis, {std::u16string_view(nameWithColons)}));
    }
    Push(axis);
  }

  void ReadNumber() {
    const std::size_t start = pos_;
    while (IsDigit(At(pos_))) ++pos_;
    // Accepts a trailing point ("1." is one number); "1.2.3" lexes as "1.2" followed by the number
    // ".3".
    if (At(pos_) == u'.') {
      ++pos_;
      while (IsDigit(At(pos_))) ++pos_;
    }
    Push(tkNumber, std::u16string(text_.substr(start, pos_ - start)));
  }

  // A literal runs to the next occurrence of its quote; an unclosed literal takes the rest of the text.
  void ReadLiteral(char16_t quote) {
    const std::size_t start = pos_ + 1;
    std::size_t end = text_.find(quote, start);
    if (end == std::u16string_view::npos) end = text_.size();
    Push(tkLiteral, std::u16string(text_.substr(start, end - start)));
    // Skips the closing quote; for an unclosed literal this sets pos_ to one past the end, which
    // still ends Run's loop because the test is pos_ < size.
    pos_ = end + 1;
  }

  void ReadDollar() {
    // Consumes the "$" first; "$eq$" becomes an operator, "$x" a variable, and a "$" with no name
    // characters after it yields nothing.
    const std::size_t start = ++pos_;
    while (IsNameChar(At(pos_))) ++pos_;
    std::u16string_view word = text_.substr(start, pos_ - start);
    if (At(pos_) == u'$' && !word.empty()) {
      ++pos_;
      // A word between "$" signs that is not an operator word yields no token.
      if (int kind = Lookup(kOperatorWords, word)) Push(kind);
      return;
    }
    // A word followed by a second "$" was handled above, so reaching here means a variable
    // reference, with the name stored without its "$".
    if (!word.empty()) Push(tkVariable, std::u16string(word));
  }

  void ReadName() {
    const std::size_t start = pos_;
    while (IsNameChar(At(pos_))) {
      ++pos_;
      // Stops right after a "::" so that "child::para" gives the axis name and leaves "para" for
      // the next read.
      if (pos_ - start >= 2 && text_[pos_ - 1] == u':' && text_[pos_ - 2] == u':') break;
    }
    std::u16string name(text_.substr(start, pos_ - start));
    // The name cannot be empty here because the character at start passed IsNameStart, which
    // IsNameChar also accepts.
    if (name.back() == u':') {
      // "prefix:*" is a name test for every name with that prefix.
      if (At(pos_) == u'*' && (name.size() < 2 || name[name.size() - 2] != u':')) {
        ++pos_;
        Push(tkName, name + u'*');
        return;
      }
      // Reached for a name ending in "::" and also for one ending in a single colon not followed
      // by "*"; XpAxisKind finds neither "foo:" nor an unknown axis, so both raise the
      // unknown-axis exception.
      PushAxis(name);
      return;
    }
    // White space may stand between an axis name and its "::".
    const std::size_t afterBlanks = SkipBlanks(pos_);
    // Example: "child ::x" reads "child", skips the blank, sees "::", and looks up "child::".
    if (At(afterBlanks) == u':' && At(afterBlanks + 1) == u':') {
      pos_ = afterBlanks + 2;
      PushAxis(name + u"::");
      return;
    }
    // Checked before the function lookup, so in "a and (b)" the "and" is an operator even though
    // "(" follows it; at the start, "and" stays a name.
    if (AfterOperand()) {
      if (int kind = Lookup(kOperatorNames, name)) {
        Push(kind);
        return;
      }
    }
    // Blanks may separate a function name from its "(", as in "count (x)".
    if (NextNonBlank(pos_) == u'(') {
      if (int kind = XpFunctionKind(name)) {
        Push(kind, std::move(name));
        return;
      }
      if (int kind = Lookup(kNodeTypeTests, name)) {
        Push(kind, std::move(name));
        return;
      }
    }
    Push(tkName, std::move(name));
  }

  void ReadPunctuation(char16_t c) {
    const char16_t next = At(pos_ + 1);
    ++pos_;
    switch (c) {
      case u'!':
        if (next == u'=') {
          ++pos_;
          Push(tkNotEqual);
        } else {
          Push(tkSlash);
        }
        break;
      case u'=': Push(tkEqual); break;
      case u'<':
        if (next == u'=') {
          ++pos_;
          Push(tkLessEqual);
        } else if (next == u'>') {
          ++pos_;
          Push(tkNotEqual);
        } else {
          Push(tkLess);
        }
        break;
      case u'>':
        if (next == u'=') {
          ++pos_;
          Push(tkGreaterEqual);
        } else {
          Push(tkGreater);
        }
        break;
      case u'(':
        // A name still of kind tkName at this point was not in the function or node-test tables,
        // so it is marked as a call of an unknown function.
        if (!tokens_.empty() && tokens_.back().Kind == tkName) tokens_.back().Kind = tkFnUnknown;
        Push(tkOpenParen);
        break;
      case u')': Push(tkCloseParen); break;
      // The text "*" is kept so the parser can use the token as a name test directly.
      case u'*': Push(tkStar, u"*"); break;
      case u'+': Push(tkPlus); break;
      case u',': Push(tkComma); break;
      case u'-': Push(tkMinus); break;
      case u'.':
        if (next == u'.') {
          ++pos_;
          Push(tkDotDot);
        } else {
          Push(tkDot);
        }
        break;
      case u'/':
        if (next == u'/') {
          ++pos_;
          Push(tkDoubleSlash);
        } else {
          Push(tkSlash);
        }
        break;
      case u'@': Push(tkAt); break;
      case u'[': Push(tkOpenBracket); break;
      case u']': Push(tkCloseBracket); break;
      case u'{': Push(tkOpenBrace); break;
      case u'|': Push(tkUnion); break;
      case u'}': Push(tkCloseBrace); break;
      default: break;  // blanks and characters the language does not use are skipped
    }
  }

  std::u16string_view text_;
  std::size_t pos_ = 0;
  TXpTokenList tokens_;
  // Whether the most recently pushed "*" was a name test; it stays meaningful only while that star
  // is the last token, which is the only time EndsOperand reads it.
  bool lastStarIsNameTest_ = false;
};

}  // namespace

int XpFunctionKind(std::u16string_view name) { return Lookup(kFunctionTable, name); }

int XpAxisKind(std::u16string_view nameWithColons) { return Lookup(kAxisTable, nameWithColons); }

// Relies on the axis kinds being numbered contiguously from tkAxisAncestor to tkAxisSelf.
bool IsAxisKind(int kind) { return kind >= tkAxisAncestor && kind <= tkAxisSelf; }

bool IsNodeTypeTestKind(int kind) {
  return kind == tkTextTest || kind == tkCommentTest || kind == tkPiTest || kind == tkNodeTest;
}

// Variables, unknown calls and "not" have no entry of their own in the function table but are
// accepted here as well.
bool IsFunctionKind(int kind) {
  if (kind == tkVariable || kind == tkFnUnknown || kind == tkNot) return true;
  for (const NamedKind& entry : kFunctionTable) {
    if (entry.kind == kind) return true;
  }
  return false;
}

// Builds a fresh Lexer for each call, which is why the parser itself keeps no state between
// expressions.
TXpTokenList TXpXPathParser::Tokenize(std::u16string_view expression) const { return Lexer(expression).Run(); }

}  // namespace wendrel::xml
