#pragma once
// Picture formatting of floats, as the instrument controls and their settings
// ("##0.0", "##0", "0e-0") have always written them.

#include <string>
#include <string_view>

namespace rtl {

// Format: up to three sections separated by ";": positive; negative; zero.
// In a section:
//   0      a digit, always shown (leading and trailing zeros included)
//   #      a digit, shown only when significant
//   .      the decimal point (FormatSettings.DecimalSeparator), shown only
//          when decimals follow
//   ,      anywhere: group the integer digits by three
//          (FormatSettings.ThousandSeparator)
//   E+ E- e+ e-  scientific notation; the "0"s after the sign give the least
//          number of exponent digits; "+" always shows the exponent's sign,
//          "-" only a negative one
//   "..." '...'  literal text; any other character stands for itself.
// A negative value without a (non-empty) negative section gets a "-" in
// front of the first section's text. A value that rounds to zero is
// formatted as zero: with the zero section when there is one, without sign.
// Decimal ties round away from zero, decided on the shortest text of the
// double (FloatToDecimal): FormatFloat("0", 2.5) = "3",
// FormatFloat("##0.0", 1.05) = "1.1". An empty format, and a fixed-point
// value of 10^18 or more, give FloatToStr's text; NaN and infinities give
// "NAN", "INF", "-INF".
std::string FormatFloat(std::string_view format, double value);

}  // namespace rtl
