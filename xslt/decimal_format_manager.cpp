/*
 * Stores the default decimal format and the named ones, and refuses a redeclaration that differs
 * from the earlier one in any symbol. Find hands out pointers into the manager's own storage.
 */
#include "xslt/decimal_format_manager_detail.h"

#include "xslt/xsl_exceptions_detail.h"
#include "xslt/xsl_messages.h"

namespace wendrel::xslt {

bool TXpDecimalFormatSymbols::IsCompatible(const TXpDecimalFormatSymbols& other) const {
  return DecimalSeparator == other.DecimalSeparator && GroupingSeparator == other.GroupingSeparator &&
         Infinity == other.Infinity && MinusSign == other.MinusSign && Percent == other.Percent &&
         PerMille == other.PerMille && ZeroDigit == other.ZeroDigit && Digit == other.Digit &&
         PatternSeparator == other.PatternSeparator && NaN == other.NaN;
}

void TXpDecimalFormatManager::Add(const std::u16string& name, const TXpDecimalFormatSymbols& symbols) {
  if (name.empty()) {
    // The first default declaration replaces the built-in symbols without comparison; only a later
    // one must match it.
    if (defaultDeclared_ && !default_.IsCompatible(symbols))
      throw EXpXSLException(XslFormat(XslMessage::DefaultDecimalFormatsIncompatible, {}));
    default_ = symbols;
    defaultDeclared_ = true;
    return;
  }
  const auto found = named_.find(name);
  // A compatible redeclaration has equal symbols, so overwriting with it changes nothing.
  if (found != named_.end() && !found->second.IsCompatible(symbols))
    throw EXpXSLException(XslFormat(XslMessage::DecimalFormatsIncompatible, {XslQuote(name)}));
  named_[name] = symbols;
}

const TXpDecimalFormatSymbols* TXpDecimalFormatManager::Find(const std::u16string& name) const {
  // The empty name always answers the default, which holds the built-in symbols when none was
  // declared.
  if (name.empty()) return &default_;
  const auto found = named_.find(name);
  return found == named_.end() ? nullptr : &found->second;
}

void TXpDecimalFormatManager::Clear() {
  default_ = TXpDecimalFormatSymbols();
  defaultDeclared_ = false;
  named_.clear();
}

}  // namespace wendrel::xslt
