/*
 * Converts between text and integers, hexadecimal digits and floats, and rounds floats to
 * integers. The Try functions parse and report failure by their result; the throwing and fallback
 * versions wrap them. Float output passes through one decimal record: FloatToDecimal extracts and
 * rounds the digits, then FloatToStrF lays them out with the helpers for the integer, fraction and
 * exponent parts. Separators are read from the shared FormatSettings during each call, so float
 * input and output follow the same decimal separator.
 */
#include "platform/runtime/convert.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace rtl {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Writes value on success alone, so a refused text leaves the caller's variable as it was. Blanks
// are skipped at the front but not at the end, where they fail the digit test.
bool parseInteger(std::string_view text, int64_t min, int64_t max, int64_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  // Magnitude limit of the sign at hand; kept unsigned so that the most
  // negative value needs no special case.
  const uint64_t limit =
      negative ? uint64_t(0) - static_cast<uint64_t>(min) : static_cast<uint64_t>(max);
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (!isDigit(text[i])) return false;
    const unsigned digit = static_cast<unsigned>(text[i] - '0');
    // Tests for overflow before multiplying. With the limit 2147483647 and magnitude 214748364, a
    // next digit 7 passes because (limit - 7) / 10 is 214748364, while 8 gives 214748363 and is
    // refused.
    if (magnitude > (limit - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  value =
      negative ? static_cast<int64_t>(uint64_t(0) - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

[[noreturn]] void invalidInteger(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

[[noreturn]] void invalidOperation() {
  throw Exception("Invalid floating point operation");
}

// 2^63 as a double, the first value beyond int64.
constexpr double kInt64Bound = 9223372036854775808.0;

int64_t checkedInt64(double integral) {
  // The upper bound is exclusive because 2^63 does not fit in int64, while -2^63 does. The negated
  // form also catches NaN, for which the comparisons are false; the cast below would be undefined
  // for such values.
  if (!(integral >= -kInt64Bound && integral < kInt64Bound)) invalidOperation();
  return static_cast<int64_t>(integral);
}

// Keeps the first `keep` digits of rec, rounding the rest away from zero.
void roundDigits(TFloatRec& rec, int keep) {
  const int count = static_cast<int>(rec.Digits.size());
  if (keep >= count) return;
  // A negative count means that even the first digit lies too far right to round up into the last
  // kept place: 0.004 at one decimal has Exponent -2 and keep -1, and becomes zero.
  if (keep < 0) {
    rec.Digits.clear();
  } else {
    const bool up = rec.Digits[static_cast<size_t>(keep)] >= '5';
    rec.Digits.resize(static_cast<size_t>(keep));
    if (up) {
      // The carry turns nines into zeros. When it runs off the front, a new leading 1 raises the
      // exponent: "995" kept to two digits becomes "100", then "1" once the zeros are dropped.
      // With keep 0 the loop does not run and the whole value becomes that 1, as when 0.6 is
      // rounded to no decimals.
      int i = keep - 1;
      while (i >= 0 && rec.Digits[static_cast<size_t>(i)] == '9')
        rec.Digits[static_cast<size_t>(i--)] = '0';
      if (i >= 0) {
        ++rec.Digits[static_cast<size_t>(i)];
      } else {
        rec.Digits.insert(rec.Digits.begin(), '1');
        ++rec.Exponent;
      }
    }
  }
  while (!rec.Digits.empty() && rec.Digits.back() == '0') rec.Digits.pop_back();
  // A value rounded away loses its sign too, so -0.001 at two decimals reads "0.00" and not
  // "-0.00".
  if (rec.Digits.empty()) {
    rec.Exponent = 0;
    rec.Negative = false;
  }
}

std::string exponentText(int exponent, bool alwaysSign, int minDigits) {
  std::string out;
  if (exponent < 0) {
    out += '-';
  } else if (alwaysSign) {
    out += '+';
  }
  std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
  if (static_cast<int>(digits.size()) < minDigits)
    digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');
  return out + digits;
}

std::string specialText(const TFloatRec& rec) {
  if (rec.kind == TFloatRec::Kind::NaN) return "NAN";
  return rec.Negative ? "-INF" : "INF";
}

std::string exponentForm(const TFloatRec& rec, int precision, int digits) {
  std::string out = rec.Negative ? "-" : "";
  std::string mantissa = rec.Digits;
  // After rounding, Digits is no longer than precision, so this pads with zeros and cuts nothing.
  // The precision must be at least 1 for the first character below to exist.
  mantissa.resize(static_cast<size_t>(precision), '0');
  out += mantissa[0];
  if (precision > 1) {
    out += FormatSettings.DecimalSeparator;
    out.append(mantissa, 1);
  }
  out += 'E';
  return out + exponentText(rec.Digits.empty() ? 0 : rec.Exponent - 1, true, digits);
}

// Integer digits of rec (at least "0"), with thousands separators when asked.
std::string integerPart(const TFloatRec& rec, bool thousands) {
  std::string digits;
  // A positive Exponent is the number of integer digits: "12345" with Exponent 3 gives "123", and
  // "12" with Exponent 5 is filled up to "12000".
  if (rec.Exponent > 0) {
    digits = rec.Digits.substr(0, static_cast<size_t>(rec.Exponent));
    digits.resize(static_cast<size_t>(rec.Exponent), '0');
  } else {
    digits = "0";
  }
  if (!thousands) return digits;
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    out += digits[i];
    // Groups are counted from the right: in 1234567 a separator follows the digits that have 6 and
    // 3 digits after them, giving 1,234,567.
    const size_t remaining = digits.size() - 1 - i;
    if (remaining > 0 && remaining % 3 == 0) out += FormatSettings.ThousandSeparator;
  }
  return out;
}

// Fraction digits of rec, without trailing zeros.
std::string fractionPart(const TFloatRec& rec) {
  if (rec.Digits.empty()) return "";
  if (rec.Exponent >= 0) {
    return rec.Exponent < static_cast<int>(rec.Digits.size())
               ? rec.Digits.substr(static_cast<size_t>(rec.Exponent))
               : "";
  }
  // The zeros between the decimal point and the first digit are not stored in Digits, so they are
  // put back here: "5" with Exponent -2 gives "005".
  return std::string(static_cast<size_t>(-rec.Exponent), '0') + rec.Digits;
}

}  // namespace

bool TryStrToInt(std::string_view text, int32_t& value) {
  int64_t wide = 0;
  if (!parseInteger(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                    wide))
    return false;
  value = static_cast<int32_t>(wide);
  return true;
}

bool TryStrToInt64(std::string_view text, int64_t& value) {
  return parseInteger(text, std::numeric_limits<int64_t>::min(),
                      std::numeric_limits<int64_t>::max(), value);
}

int32_t StrToInt(std::string_view text) {
  int32_t value = 0;
  if (!TryStrToInt(text, value)) invalidInteger(text);
  return value;
}

int64_t StrToInt64(std::string_view text) {
  int64_t value = 0;
  if (!TryStrToInt64(text, value)) invalidInteger(text);
  return value;
}

int32_t StrToIntDef(std::string_view text, int32_t fallback) {
  int32_t value = 0;
  return TryStrToInt(text, value) ? value : fallback;
}

std::string IntToHexBits(uint64_t bits, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The body runs at least once, so zero gives "0" and not an empty text.
  do {
    out.insert(out.begin(), kHex[bits & 0xF]);
    bits >>= 4;
  } while (bits != 0);
  if (static_cast<int>(out.size()) < digits)
    out.insert(0, static_cast<size_t>(digits) - out.size(), '0');
  return out;
}

bool TryStrToFloat(std::string_view text, double& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  size_t end = text.size();
  while (end > i && text[end - 1] == ' ') --end;
  bool negative = false;
  if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  // Validate by hand (the conversion below knows neither our decimal
  // separator nor our rules) and note the decimal magnitude, which tells an
  // underflow from an overflow.
  std::string plain;
  bool seenDigit = false, seenSignificant = false, inFraction = false;
  int integerDigits = 0, leadingFractionZeros = 0;
  for (; i < end; ++i) {
    const char c = text[i];
    if (isDigit(c)) {
      seenDigit = true;
      if (c != '0') seenSignificant = true;
      if (!inFraction && seenSignificant) ++integerDigits;
      if (inFraction && !seenSignificant) ++leadingFractionZeros;
      plain += c;
    } else if (c == FormatSettings.DecimalSeparator && !inFraction) {
      inFraction = true;
      plain += '.';
    } else {
      break;
    }
  }
  // Accepts "5." and ".5" but refuses a lone sign or separator.
  if (!seenDigit) return false;
  long exponent = 0;
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    if (i == end) return false;
    for (; i < end; ++i) {
      if (!isDigit(text[i])) return false;
      // Stops growing once six digits are reached, so a very long exponent cannot overflow.
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negativeExponent) exponent = -exponent;
    plain += 'e';
    plain += std::to_string(exponent);
  }
  if (i != end) return false;

  double parsed = 0;
  const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), parsed);
  if (result.ptr != plain.data() + plain.size()) return false;
  if (result.ec == std::errc::result_out_of_range) {
    // Decimal magnitude of the first significant digit.
    const int magnitude =
        (integerDigits > 0 ? integerDigits : -leadingFractionZeros) + static_cast<int>(exponent);
    // For example 1e400 has magnitude 401 and is refused, while 1e-400 has -399 and becomes 0.
    if (magnitude > 0) return false;  // beyond the double range
    parsed = 0;
  } else if (result.ec != std::errc()) {
    return false;
  }
  if (std::isinf(parsed)) return false;
  value = negative ? -parsed : parsed;
  return true;
}

double StrToFloat(std::string_view text) {
  double value = 0;
  if (!TryStrToFloat(text, value))
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return value;
}

double StrToFloatDef(std::string_view text, double fallback) {
  double value = 0;
  return TryStrToFloat(text, value) ? value : fallback;
}

TFloatRec FloatToDecimal(double value, int precision, int decimals) {
  TFloatRec rec;
  rec.Negative = std::signbit(value);
  if (std::isnan(value)) {
    rec.kind = TFloatRec::Kind::NaN;
    rec.Negative = false;
    return rec;
  }
  if (std::isinf(value)) {
    rec.kind = TFloatRec::Kind::Infinite;
    return rec;
  }
  // Shortest round-trip text, e.g. "-1.05e+00".
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                    std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
  const size_t e = text.find('e');
  for (size_t i = 0; i < e; ++i)
    if (isDigit(text[i])) rec.Digits += text[i];
  int exponent = 0;
  std::string_view exponentDigits = text.substr(e + 1);
  // from_chars accepts a minus before an integer but no plus.
  if (!exponentDigits.empty() && exponentDigits[0] == '+') exponentDigits.remove_prefix(1);
  std::from_chars(exponentDigits.data(), exponentDigits.data() + exponentDigits.size(), exponent);
  // Scientific text has one digit before the point, the record has none: 1.05e+00 becomes "105"
  // with Exponent 1.
  rec.Exponent = exponent + 1;
  while (!rec.Digits.empty() && rec.Digits.back() == '0') rec.Digits.pop_back();
  if (rec.Digits.empty()) {
    rec.Exponent = 0;
    rec.Negative = false;
    return rec;
  }
  // Turns the limit on decimals into a limit on digits: 2.675 at two decimals has Exponent 1, so
  // three digits are kept and "2675" rounds to "268".
  const long byDecimals = static_cast<long>(rec.Exponent) + decimals;
  const long keep = std::min<long>(precision, byDecimals);
  roundDigits(rec, static_cast<int>(std::max<long>(keep, -1)));
  return rec;
}

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
  precision = std::clamp(precision, 1, 18);
  switch (format) {
    case TFloatFormat::ffGeneral: {
      // No double has digits as far as 9999 decimals, so precision alone limits the result.
      const TFloatRec rec = FloatToDecimal(value, precision, 9999);
      if (rec.kind != TFloatRec::Kind::Finite) return specialText(rec);
      if (rec.Digits.empty()) return "0";
      std::string out = rec.Negative ? "-" : "";
      // The test comes after rounding, so a carry into a new digit counts. At precision 15, 1e14
      // has Exponent 15 and is written out, while 1e15 has 16 and becomes "1E15"; 0.0001 has -3
      // and stays fixed, while 0.00001 has -4 and becomes "1E-5".
      if (rec.Exponent > precision || rec.Exponent < -3) {
        out += rec.Digits[0];
        if (rec.Digits.size() > 1) {
          out += FormatSettings.DecimalSeparator;
          out.append(rec.Digits, 1);
        }
        out += 'E';
        return out + exponentText(rec.Exponent - 1, false, std::clamp(digits, 0, 4));
      }
      out += integerPart(rec, false);
      const std::string fraction = fractionPart(rec);
      if (!fraction.empty()) out += FormatSettings.DecimalSeparator + fraction;
      return out;
    }
    case TFloatFormat::ffExponent: {
      const TFloatRec rec = FloatToDecimal(value, precision, 9999);
      if (rec.kind != TFloatRec::Kind::Finite) return specialText(rec);
      return exponentForm(rec, precision, std::clamp(digits, 0, 4));
    }
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber: {
      digits = std::clamp(digits, 0, 18);
      const TFloatRec rec = FloatToDecimal(value, precision, digits);
      if (rec.kind != TFloatRec::Kind::Finite) return specialText(rec);
      std::string out = rec.Negative ? "-" : "";
      out += integerPart(rec, format == TFloatFormat::ffNumber);
      if (digits > 0) {
        std::string fraction = fractionPart(rec);
        // Rounding left no more than this many decimals, so the resize just fills up with zeros.
        fraction.resize(static_cast<size_t>(digits), '0');
        out += FormatSettings.DecimalSeparator + fraction;
      }
      return out;
    }
  }
  return "";
}

// Fifteen digits drop the noise of binary arithmetic: the sum 0.1 + 0.2 shows as "0.3".
std::string FloatToStr(double value) {
  return FloatToStrF(value, TFloatFormat::ffGeneral, 15, 0);
}

int64_t Round(double value) {
  if (!std::isfinite(value)) invalidOperation();
  // Independent of the FPU rounding mode; x - floor(x) is exact for doubles.
  double result = std::floor(value);
  const double fraction = value - result;
  // On a tie an odd floor moves up and an even one stays: -2.5 has floor -3 and gives -2, 2.5 has
  // floor 2 and gives 2.
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(result, 2.0) != 0.0)) result += 1.0;
  return checkedInt64(result);
}

int64_t Trunc(double value) {
  if (!std::isfinite(value)) invalidOperation();
  return checkedInt64(std::trunc(value));
}

}  // namespace rtl
