#include "xslt/decimal_format_manager.h"

#include "xslt/xsl_exceptions.h"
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
    if (FDefaultDeclared && !FDefault.IsCompatible(symbols))
      throw EXpXSLException(XslFormat(XslMessage::DefaultDecimalFormatsIncompatible, {}));
    FDefault = symbols;
    FDefaultDeclared = true;
    return;
  }
  const auto found = FNamed.find(name);
  if (found != FNamed.end() && !found->second.IsCompatible(symbols))
    throw EXpXSLException(XslFormat(XslMessage::DecimalFormatsIncompatible, {XslQuote(name)}));
  FNamed[name] = symbols;
}

const TXpDecimalFormatSymbols* TXpDecimalFormatManager::Find(const std::u16string& name) const {
  if (name.empty()) return &FDefault;
  const auto found = FNamed.find(name);
  return found == FNamed.end() ? nullptr : &found->second;
}

void TXpDecimalFormatManager::Clear() {
  FDefault = TXpDecimalFormatSymbols();
  FDefaultDeclared = false;
  FNamed.clear();
}

}  // namespace wendrel::xslt
