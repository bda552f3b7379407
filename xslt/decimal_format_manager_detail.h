#pragma once

#include <map>
#include <string>

namespace wendrel::xslt {

// The symbols of one xsl:decimal-format, with the XSLT 1.0 defaults. Two formats are compatible when all
// their settable symbols are equal.
struct TXpDecimalFormatSymbols {
  char16_t DecimalSeparator = u'.';
  char16_t GroupingSeparator = u',';
  std::u16string Infinity = u"Infinity";
  char16_t MinusSign = u'-';
  std::u16string NaN = u"NaN";
  char16_t Percent = u'%';
  char16_t PerMille = u'\u2030';
  char16_t ZeroDigit = u'0';
  char16_t Digit = u'#';
  char16_t PatternSeparator = u';';

  bool IsCompatible(const TXpDecimalFormatSymbols& other) const;
};

// The decimal formats of a style sheet: the default one and those declared by name.
class TXpDecimalFormatManager {
 public:
  // An empty name declares the default format. A second declaration of a name must be compatible with the
  // first, else EXpXSLException.
  void Add(const std::u16string& name, const TXpDecimalFormatSymbols& symbols);
  // The default for an empty name; nullptr for an unknown name.
  const TXpDecimalFormatSymbols* Find(const std::u16string& name) const;
  // Back to the built-in default alone.
  void Clear();

 private:
  TXpDecimalFormatSymbols default_;
  bool defaultDeclared_ = false;
  std::map<std::u16string, TXpDecimalFormatSymbols> named_;
};

}  // namespace wendrel::xslt
