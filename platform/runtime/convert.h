#pragma once
// Text <-> number conversions with the behaviour the stored data and the
// settings have always relied on: the same accepted forms, the same error
// messages, the same float texts.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/runtime/exceptions.h"

namespace rtl {

// The process's number and date-time conventions: day/month/year dates,
// 24-hour times, "." as decimal point. These are the "system's short formats"
// that stored alert times and dates use, so they are fixed rather than taken
// from the desktop's locale. Written only before threads start (tests may
// change and restore them).
struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "dd/mm/yyyy";
  std::string LongDateFormat = "dd mmmm yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  // A two-digit year read from text lands within this many years before the
  // current year and the (100 - window) years after it.
  int TwoDigitYearCenturyWindow = 50;
  std::string ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string LongMonthNames[12] = {"January",   "February", "March",    "April",
                                    "May",       "June",     "July",     "August",
                                    "September", "October",  "November", "December"};
  std::string ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::string LongDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
};

inline TFormatSettings FormatSettings;

// Integers: optional leading blanks, an optional sign, then decimal digits up
// to the end. Hexadecimal forms ("$FF", "0x10"), trailing blanks and values
// out of range are refused. The 32-bit forms refuse what does not fit in 32
// bits.
bool TryStrToInt(std::string_view text, int32_t& value);
bool TryStrToInt64(std::string_view text, int64_t& value);
// Raise EConvertError "'<text>' is not a valid integer value".
int32_t StrToInt(std::string_view text);
int64_t StrToInt64(std::string_view text);
int32_t StrToIntDef(std::string_view text, int32_t fallback);

template <std::integral T>
requires(!std::same_as<T, bool>) std::string IntToStr(T value) {
  return std::to_string(value);
}

// Upper-case hexadecimal, at least `digits` digits (zero-filled). A negative
// value is shown in the two's complement of its own width: IntToHex(-1, 2)
// on an int gives "FFFFFFFF".
std::string IntToHexBits(uint64_t bits, int digits);
template <std::integral T>
requires(!std::same_as<T, bool>) std::string IntToHex(T value, int digits) {
  return IntToHexBits(static_cast<uint64_t>(static_cast<std::make_unsigned_t<T>>(value)), digits);
}

// Floats: optional blanks, an optional sign, digits with an optional decimal
// separator (FormatSettings.DecimalSeparator), an optional exponent ("E" or
// "e", optional sign, digits), optional blanks. At least one digit is needed;
// values beyond the double range are refused; values too small become 0.
bool TryStrToFloat(std::string_view text, double& value);
// Raises EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(std::string_view text);
double StrToFloatDef(std::string_view text, double fallback);

// A float as decimal digits: value = 0.Digits x 10^Exponent. Digits holds no
// leading or trailing zeros and is empty for zero (then Negative is false).
struct TFloatRec {
  enum class Kind { Finite, NaN, Infinite };
  Kind kind = Kind::Finite;
  bool Negative = false;
  int Exponent = 0;
  std::string Digits;
};

// Rounds to at most `precision` significant digits and at most `decimals`
// digits after the decimal point, decimal ties away from zero.
//
// Ties are decided on the shortest decimal text that reads back as the same
// double, not on the double's exact binary value: 1.05, 0.25 and 2.675 are
// ties because that is what they are written as, so 2.675 at two decimals
// gives 2.68 although the nearest double lies a hair below 2.675. This keeps
// every rounded text consistent with what FloatToStr shows for the value.
TFloatRec FloatToDecimal(double value, int precision, int decimals);

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber };

// ffGeneral: `precision` significant digits, trailing zeros dropped, fixed
// notation unless the value needs more than `precision` integer digits or is
// below 0.0001, then "1.5E-7" with at least `digits` exponent digits.
// ffExponent: "d.ddddE+ddd", `precision` digits in all, at least `digits`
// exponent digits. ffFixed: `digits` decimals ("-ddd.dd"); ffNumber: the same
// with thousands separators; they show every integer digit however large the
// value (`precision` only bounds the significant digits). NaN and infinities read
// "NAN", "INF" and "-INF".
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits);

// 15 significant digits, general format: 0.1 -> "0.1", 1e20 -> "1E20".
std::string FloatToStr(double value);

// Nearest integer, a half going to the even neighbour: Round(2.5) = 2,
// Round(3.5) = 4, Round(-2.5) = -2. Trunc drops the fraction. Both raise
// rtl::Exception "Invalid floating point operation" for NaN, infinities and
// results outside the 64-bit range.
int64_t Round(double value);
int64_t Trunc(double value);

}  // namespace rtl
