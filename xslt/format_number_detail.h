#pragma once

#include <string>
#include <vector>

#include "xslt/decimal_format_manager_detail.h"

namespace wendrel::xslt {

// format-number(): number written by a decimal-format pattern with the given symbols. A malformed pattern
// raises EXpXSLException "Malformed format-number pattern (%s): %s.".
std::u16string XpFormatDecimal(double number, const std::u16string& pattern, const TXpDecimalFormatSymbols& symbols);

// xsl:number: the numbers written by a format string ("1", "01", "a", "A", "i", "I" tokens and separators).
std::u16string XpFormatNumberList(const std::vector<long long>& numbers, const std::u16string& format,
                                  const std::u16string& groupingSeparator, int groupingSize);

}  // namespace wendrel::xslt
