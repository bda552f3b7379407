#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wendrel::xml {

// Number to text as expressions write it: integers without a decimal point, other values with as many
// significant digits as tell the number apart from every other double and never in exponent form; "NaN",
// "Infinity", "-Infinity"; negative zero is "0".
std::u16string XpFloatToText(double value);

// Text to number as expressions read it: optional blanks, an optional "-", digits with an optional
// fraction (or a fraction alone), optional blanks. Anything else (exponents, "+", the empty text) is NaN.
double XpTextToFloat(std::u16string_view text);

// A number truncated to a 64-bit integer; NaN gives 0 and values beyond the range are clamped.
std::int64_t XpFloatToInt64(double value);

}  // namespace wendrel::xml
