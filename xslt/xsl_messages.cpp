/*
 * Maps each XslMessage to its English text through a constant table, and builds message strings
 * from it. XslFormat looks up the text and passes it, with its arguments, to xml::XpFormat, which
 * fills the %s placeholders. XslQuote wraps a name or value in single quotes so it can be placed
 * inside such messages.
 */
#include "xslt/xsl_messages.h"

#include <utility>

namespace wendrel::xslt {
namespace {

// One row of the lookup table: an id and the static literal it maps to. The view points into
// static storage, so a lookup never allocates.
struct MessageEntry {
  XslMessage id;
  std::u16string_view text;
};

// Row order does not matter to lookup, since XslMessageText compares ids one by one. Each %s in a
// text is one argument slot, and the slots are filled in order. An id with no row here comes back
// as an empty text.
constexpr MessageEntry kMessages[] = {
    {XslMessage::InvalidCharEncoding, u"Invalid character encoding specified."},
    {XslMessage::FORootOnlyOnce, u"Each stylesheet can only have one fo:root element."},
    {XslMessage::FOOutsideRoot, u"Formatting objects must be children of fo:root."},
    {XslMessage::ExpectedUnion, u"Expected Union (\"|\") character but found %s."},
    {XslMessage::LeftParenRequired, u"Left parenthesis required after %s."},
    {XslMessage::RightParenRequired, u"Right parenthesis required after %s."},
    {XslMessage::ExpectedLiteralInPattern, u"Expected literal number or string in pattern %s."},
    {XslMessage::FunctionNotAllowedInPattern,
     u"Function %s not allowed in location path pattern %s. Only the id() and key() functions are allowed."},
    {XslMessage::SlashRequiredInPattern, u"'/' or '//' required in pattern %s."},
    {XslMessage::InvalidPatternAxis,
     u"Axis specifier %s is invalid for a pattern. Only attribute:: & child:: are allowed."},
    {XslMessage::UnexpectedPatternToken, u"Unexpected token %s found in pattern."},
    {XslMessage::OnlyLiteralPITarget, u"Only literal string values may be specified for processing-instruction()."},
    {XslMessage::UnmatchedPredicateBracket, u"Could not find matching right brace for predicate in pattern %s."},
    {XslMessage::UnresolvedPrefix, u"Could not resolve namespace prefix %s for %s."},
    {XslMessage::NodeTestNotCreated, u"Nodetest not created."},
    {XslMessage::LocalBindingsMissing, u"Local variable bindings not established."},
    {XslMessage::TemplateConflict,
     u"Found more than one template matching node %s. First template: %s in %s. Second template: %s in %s"},
    {XslMessage::StripConflict,
     u"Found more than one xsl:strip-space or xsl:preserve-space element matching element %s."},
    {XslMessage::UnrecognizedOutputMethod, u"Unrecognized output method %s specified for %s."},
    {XslMessage::InvalidAttributeValue, u"The value %s may not be specified for attribute %s of element %s."},
    {XslMessage::AttributeSetSamePrecedence,
     u"Two instances of xsl:attribute-set have the same name %s and the same import precedence."},
    {XslMessage::MissingAttributeSet,
     u"xsl:attribute element with name %s references attribute set %s which does not exist in the stylesheet."},
    {XslMessage::NoKeyDefinitions, u"No key definitions for key name %s."},
    {XslMessage::AliasSamePrecedence,
     u"Encountered two instances of xsl:namespace-alias for stylesheet prefix %s with the same import precedence."},
    {XslMessage::DecimalFormatsIncompatible,
     u"Two instances of decimal format %s were encountered and they are not compatible (see Section 12.3 of XSLT "
     u"specification)."},
    {XslMessage::DefaultDecimalFormatsIncompatible,
     u"More than one default decimal format was encountered and they are not compatible (see Section 12.3 of XSLT "
     u"specification)."},
};

}  // namespace

// Scans the table from the start and returns the first entry whose id matches. If an id were
// listed twice, any later row for it would never be found.
std::u16string_view XslMessageText(XslMessage id) {
  for (const MessageEntry& entry : kMessages)
    if (entry.id == id) return entry.text;
  // An id with no row gives an empty view rather than an error.
  return {};
}

std::u16string XslFormat(XslMessage id, std::initializer_list<xml::XpFormatArg> args) {
  return xml::XpFormat(XslMessageText(id), args);
}

// Example: it's becomes 'it''s', and an empty text becomes ''.
std::u16string XslQuote(std::u16string_view text) {
  std::u16string quoted = u"'";
  for (char16_t c : text) {
    quoted.push_back(c);
    // Each quote has already been pushed once as part of the text; pushing it again here doubles
    // it.
    if (c == u'\'') quoted.push_back(c);
  }
  quoted.push_back(u'\'');
  return quoted;
}

}  // namespace wendrel::xslt
