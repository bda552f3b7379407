/*
 * Turns XSLT pattern text into a TXpPattern. PatternParser tokenizes the whole text once with the
 * XPath lexer, then moves one cursor, pos_, forward through the tokens and builds one
 * TXpLocationPathPattern for each "|"-separated alternative. Each path records an anchor (root,
 * "//", an id() or key() call, or none), its steps as TXpNodeTest values, and whether "/" or "//"
 * came before each step. Predicates and anchor calls are cut out as token sub-ranges and compiled
 * by the XPath expression compiler. Every syntax error throws EXpXSLException with a formatted
 * message; pos_ only moves forward, so each parser is used once.
 */
#include <cstddef>

#include "xml/xpath_lexer.h"
#include "xml/xpath_token.h"
#include "xslt/pattern_detail.h"
#include "xslt/xsl_exceptions_detail.h"
#include "xslt/xsl_messages.h"

namespace wendrel::xslt {

using xml::TXpTokenList;
using xml::TXpXqlToken;

namespace {

// Pairs a token kind with the text used to show it in error messages.
struct TokenSpelling {
  int kind;
  std::u16string_view text;
};

// How tokens without text of their own are shown in messages.
constexpr TokenSpelling kSpellings[] = {
    {xml::tkAt, u"@"},
    {xml::tkComma, u","},
    {xml::tkOpenParen, u"("},
    {xml::tkCloseParen, u")"},
    {xml::tkSlash, u"/"},
    {xml::tkDoubleSlash, u"//"},
    {xml::tkDot, u"."},
    {xml::tkDotDot, u".."},
    {xml::tkOpenBracket, u"["},
    {xml::tkCloseBracket, u"]"},
    {xml::tkUnion, u"|"},
    {xml::tkEqual, u"="},
    {xml::tkPlus, u"+"},
    {xml::tkMinus, u"-"},
    {xml::tkNotEqual, u"!="},
    {xml::tkLess, u"<"},
    {xml::tkGreater, u">"},
    {xml::tkAnd, u"and"},
    {xml::tkOr, u"or"},
    {xml::tkMod, u"mod"},
    {xml::tkDiv, u"div"},
    {xml::tkAxisAncestor, u"ancestor::"},
    {xml::tkAxisAncestorOrSelf, u"ancestor-or-self::"},
    {xml::tkAxisAttribute, u"attribute::"},
    {xml::tkAxisChild, u"child::"},
    {xml::tkAxisDescendant, u"descendant::"},
    {xml::tkAxisDescendantOrSelf, u"descendant-or-self::"},
    {xml::tkAxisFollowing, u"following::"},
    {xml::tkAxisFollowingSibling, u"following-sibling::"},
    {xml::tkAxisNamespace, u"namespace::"},
    {xml::tkAxisParent, u"parent::"},
    {xml::tkAxisPreceding, u"preceding::"},
    {xml::tkAxisPrecedingSibling, u"preceding-sibling::"},
    {xml::tkAxisSelf, u"self::"},
};

// Literals return their own text even when it is empty, so an empty literal never falls through to
// the table. Other tokens use their own text when they have one, then the table, and an unlisted
// kind shows as an empty string.
std::u16string Spell(const TXpXqlToken& token) {
  if (token.Kind == xml::tkLiteral) return token.Text;
  if (!token.Text.empty()) return token.Text;
  for (const TokenSpelling& spelling : kSpellings)
    if (spelling.kind == token.Kind) return std::u16string(spelling.text);
  return {};
}

class PatternParser {
 public:
  // text_ keeps only a reference, so the caller's string must outlive the parser; MakePattern
  // meets this by using a temporary parser inside the call.
  PatternParser(const std::u16string& text, const xml::TXpNode* owner)
      : text_(text), owner_(owner), tokens_(xml::TXpXPathParser().Tokenize(text)) {}

  // The first alternative is parsed before the loop, so empty text still reaches MakeStep, which
  // raises an error there instead of returning an empty pattern.
  void ParseUnion(TXpPattern& pattern) {
    pattern.Alternatives().push_back(ParsePath());
    while (!AtEnd()) {
      if (Current().Kind != xml::tkUnion) Raise(XslMessage::ExpectedUnion, {Quoted(Spell(Current()))});
      // Steps past the "|" so that the next alternative starts on its own first token.
      ++pos_;
      pattern.Alternatives().push_back(ParsePath());
    }
  }

 private:
  bool AtEnd() const { return pos_ >= tokens_.size(); }
  // Past the end this returns a default token, so callers can read Kind and Text without checking
  // bounds first.
  const TXpXqlToken& Current() const {
    static const TXpXqlToken kEnd;
    return AtEnd() ? kEnd : tokens_[pos_];
  }
  bool At(int kind) const { return !AtEnd() && tokens_[pos_].Kind == kind; }
  std::u16string QuotedPattern() const { return XslQuote(text_); }
  static std::u16string Quoted(const std::u16string& text) { return XslQuote(text); }

  // XslFormat receives at most two of the arguments; any beyond the second are not passed on.
  [[noreturn]] void Raise(XslMessage id, std::initializer_list<std::u16string> args) const {
    if (args.size() == 0) throw EXpXSLException(XslFormat(id, {}));
    if (args.size() == 1) throw EXpXSLException(XslFormat(id, {*args.begin()}));
    throw EXpXSLException(XslFormat(id, {*args.begin(), *(args.begin() + 1)}));
  }

  // after is the text the message names as the token before the missing one, for example the
  // function name before "(".
  void Expect(int kind, XslMessage message, const std::u16string& after) {
    if (!At(kind)) Raise(message, {Quoted(after)});
    ++pos_;
  }

  // A lone "/" gives a root-only path: steps are parsed only when something other than "|"
  // follows, so "/" and "/|a" have no steps. "//" must be followed by a step. For "id('a')//b" the
  // result is an IdAnchor with AnchorCall set, Steps [b] and DescendantBefore [true]. Any other
  // function call at the start is rejected.
  TXpLocationPathPattern ParsePath() {
    TXpLocationPathPattern path;
    if (At(xml::tkSlash)) {
      ++pos_;
      path.PathAnchor = TXpLocationPathPattern::RootAnchor;
      if (!AtEnd() && !At(xml::tkUnion)) ParseSteps(path, false);
    } else if (At(xml::tkDoubleSlash)) {
      ++pos_;
      path.PathAnchor = TXpLocationPathPattern::DescendantRootAnchor;
      ParseSteps(path, true);
    } else if (At(xml::tkFnId) || At(xml::tkFnKey)) {
      ParseAnchorCall(path);
      if (!AtEnd() && !At(xml::tkUnion)) {
        if (!At(xml::tkSlash) && !At(xml::tkDoubleSlash)) Raise(XslMessage::SlashRequiredInPattern, {QuotedPattern()});
        // The separator kind is read before pos_ moves past it, because it decides whether the
        // first step may sit under any ancestor of the anchor.
        const bool descendant = At(xml::tkDoubleSlash);
        ++pos_;
        ParseSteps(path, descendant);
      }
    } else if (!AtEnd() && xml::IsFunctionKind(Current().Kind)) {
      // The message names both the function and the whole pattern.
      Raise(XslMessage::FunctionNotAllowedInPattern, {Quoted(Spell(Current())), QuotedPattern()});
    } else {
      ParseSteps(path, false);
    }
    return path;
  }

  // id('literal') or key('name', 'value'), compiled as the call it is.
  void ParseAnchorCall(TXpLocationPathPattern& path) {
    // start marks the function-name token, so the compiled sub-list covers the whole call from the
    // name through ")".
    const std::size_t start = pos_;
    const bool isKey = At(xml::tkFnKey);
    const std::u16string name = Current().Text;
    ++pos_;
    Expect(xml::tkOpenParen, XslMessage::LeftParenRequired, name);
    auto expectLiteral = [&](bool numberAllowed) {
      if (!At(xml::tkLiteral) && !(numberAllowed && At(xml::tkNumber)))
        Raise(XslMessage::ExpectedLiteralInPattern, {QuotedPattern()});
      ++pos_;
    };
    // id() accepts a literal or a number. key() needs two literals separated by a comma, so
    // key('k', 1) is rejected.
    expectLiteral(!isKey);
    if (isKey) {
      if (!At(xml::tkComma)) Raise(XslMessage::UnexpectedPatternToken, {Quoted(Spell(Current()))});
      ++pos_;
      expectLiteral(false);
    }
    Expect(xml::tkCloseParen, XslMessage::RightParenRequired, name);
    const TXpTokenList call(tokens_.begin() + static_cast<std::ptrdiff_t>(start),
                            tokens_.begin() + static_cast<std::ptrdiff_t>(pos_));
    std::size_t index = 0;
    // The call is compiled on its own with a fresh index of 0, separate from the pattern's token
    // list.
    path.AnchorCall = xml::TXpExpression::Compile(call, index);
    path.PathAnchor = isKey ? TXpLocationPathPattern::KeyAnchor : TXpLocationPathPattern::IdAnchor;
  }

  // DescendantBefore runs parallel to Steps: entry i is true when "//" stands before Steps[i], and
  // entry 0 records the separator after the anchor. "a/b//c" gives Steps [a, b, c] and
  // DescendantBefore [false, false, true].
  void ParseSteps(TXpLocationPathPattern& path, bool descendantFirst) {
    path.DescendantBefore.push_back(descendantFirst);
    path.Steps.push_back(MakeStep());
    while (!AtEnd() && !At(xml::tkUnion)) {
      if (!At(xml::tkSlash) && !At(xml::tkDoubleSlash)) Raise(XslMessage::SlashRequiredInPattern, {QuotedPattern()});
      path.DescendantBefore.push_back(At(xml::tkDoubleSlash));
      ++pos_;
      path.Steps.push_back(MakeStep());
    }
  }

  // The parentheses of a node-type test; processing-instruction() may hold a literal, answered in target.
  void ReadNodeTypeParens(bool literalAllowed, std::u16string* target) {
    // tokens_[pos_ - 1] is the node-type token just consumed, so the message names it; in the
    // later check it is "(" or the target literal.
    Expect(xml::tkOpenParen, XslMessage::LeftParenRequired, Spell(tokens_[pos_ - 1]));
    if (literalAllowed && !At(xml::tkCloseParen)) {
      if (!At(xml::tkLiteral)) Raise(XslMessage::OnlyLiteralPITarget, {});
      if (target) *target = Current().Text;
      ++pos_;
    }
    Expect(xml::tkCloseParen, XslMessage::RightParenRequired, Spell(tokens_[pos_ - 1]));
  }

  // Only the child and attribute axes are allowed. "@" or attribute:: makes an attribute step. On
  // an attribute step, node() and * test the node type, while text(), comment() and
  // processing-instruction() are still parsed but become a FailTest that matches nothing.
  TXpNodeTest MakeStep() {
    TXpNodeTest step;
    const int first = Current().Kind;
    if (xml::IsAxisKind(first) && first != xml::tkAxisChild && first != xml::tkAxisAttribute)
      Raise(XslMessage::InvalidPatternAxis, {Quoted(Spell(Current()))});
    const bool attribute = first == xml::tkAt || first == xml::tkAxisAttribute;
    // child:: is consumed and then treated exactly as an unmarked step.
    if (attribute || first == xml::tkAxisChild) ++pos_;
    // This catches a step cut off at the end of the text, as in "@" or "a/", and quotes an empty
    // token.
    if (AtEnd()) Raise(XslMessage::UnexpectedPatternToken, {Quoted(u"")});
    // The token is copied because pos_ moves on and later reads use tokens further ahead.
    const TXpXqlToken token = Current();
    ++pos_;
    if (attribute) {
      step.NodeClass = TXpPatternNodeClass::Attribute;
      switch (token.Kind) {
        case xml::tkName: SetName(step, token.Text); break;
        case xml::tkStar: step.TestKind = TXpNodeTest::NodeTypeTest; break;
        case xml::tkNodeTest:
          ReadNodeTypeParens(false, nullptr);
          step.TestKind = TXpNodeTest::NodeTypeTest;
          break;
        case xml::tkTextTest:
        case xml::tkCommentTest:
        case xml::tkPiTest:
          ReadNodeTypeParens(token.Kind == xml::tkPiTest, nullptr);
          step.TestKind = TXpNodeTest::FailTest;
          break;
        default: Raise(XslMessage::UnexpectedPatternToken, {Quoted(Spell(token))});
      }
    } else {
      switch (token.Kind) {
        case xml::tkPiTest: {
          std::u16string target;
          ReadNodeTypeParens(true, &target);
          step.NodeClass = TXpPatternNodeClass::ProcessingInstruction;
          // processing-instruction('x') becomes a PILiteralTest with the target kept in LocalName.
          // An empty or missing target tests only the node type.
          step.TestKind = target.empty() ? TXpNodeTest::NodeTypeTest : TXpNodeTest::PILiteralTest;
          step.LocalName = target;
          break;
        }
        case xml::tkNodeTest:
        case xml::tkCommentTest:
        case xml::tkTextTest:
          ReadNodeTypeParens(false, nullptr);
          step.NodeClass = token.Kind == xml::tkNodeTest      ? TXpPatternNodeClass::AnyChild
                           : token.Kind == xml::tkCommentTest ? TXpPatternNodeClass::Comment
                                                              : TXpPatternNodeClass::Text;
          break;
        case xml::tkName: SetName(step, token.Text); break;
        // "*" leaves the step with its default class and test.
        case xml::tkStar: break;
        default: Raise(XslMessage::UnexpectedPatternToken, {Quoted(Spell(token))});
      }
    }
    while (At(xml::tkOpenBracket)) step.Predicates.push_back(ReadPredicate());
    return step;
  }

  // An unprefixed name keeps an empty NamespaceURI. A prefix is resolved on owner, and with no
  // owner, or with a prefix that resolves to an empty URI, the pattern is rejected.
  void SetName(TXpNodeTest& step, const std::u16string& name) {
    step.TestKind = TXpNodeTest::NameTest;
    const std::size_t colon = name.find(u':');
    if (colon == std::u16string::npos) {
      step.LocalName = name;
      return;
    }
    const std::u16string prefix = name.substr(0, colon);
    step.LocalName = name.substr(colon + 1);
    step.NamespaceURI = owner_ ? owner_->LookupNamespace(prefix) : std::u16string();
    if (step.NamespaceURI.empty()) Raise(XslMessage::UnresolvedPrefix, {Quoted(prefix), Quoted(name)});
  }

  TXpPredicate ReadPredicate() {
    // The depth counter steps over nested brackets: in "a[b[1]]" the inner "]" brings depth back
    // to 1, and only the outer "]" ends the predicate.
    const std::size_t open = pos_++;
    int depth = 1;
    std::size_t close = pos_;
    for (; close < tokens_.size(); ++close) {
      if (tokens_[close].Kind == xml::tkOpenBracket) ++depth;
      if (tokens_[close].Kind == xml::tkCloseBracket && --depth == 0) break;
    }
    // If the scan reaches the end without depth returning to 0, no matching "]" exists.
    if (close >= tokens_.size()) Raise(XslMessage::UnmatchedPredicateBracket, {QuotedPattern()});
    TXpPredicate predicate;
    const TXpTokenList inner(tokens_.begin() + static_cast<std::ptrdiff_t>(open + 1),
                             tokens_.begin() + static_cast<std::ptrdiff_t>(close));
    for (const TXpXqlToken& token : inner)
      if (token.Kind == xml::tkFnPosition || token.Kind == xml::tkFnLast) predicate.Positional = true;
    std::size_t index = 0;
    predicate.Expression = xml::TXpExpression::Compile(inner, index);
    // Prefixes inside the predicate resolve against the same owner element as the name tests.
    if (owner_) predicate.Expression.ResolvePrefixes(*owner_);
    // Jumps the cursor past the closing "]"; the tokens in between were consumed by the compiler's
    // own sub-list.
    pos_ = close + 1;
    return predicate;
  }

  const std::u16string& text_;
  const xml::TXpNode* owner_;
  TXpTokenList tokens_;
  std::size_t pos_ = 0;
};

}  // namespace

std::unique_ptr<TXpPattern> TXpPatternMaker::MakePattern(const std::u16string& text, const xml::TXpNode* owner) const {
  // The pattern keeps the source text, and the parser fills its alternatives in place.
  auto pattern = std::make_unique<TXpPattern>(text);
  PatternParser(text, owner).ParseUnion(*pattern);
  return pattern;
}

}  // namespace wendrel::xslt
