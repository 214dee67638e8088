/*
 * Exercises the conversions between text and numbers, with tables that pair each input with its
 * exact result. Parsing comes in three forms: one returns false, one returns a default and one
 * throws an error that quotes the text. The decimal separator is read from global format settings,
 * so the test that changes it puts the old settings back before it ends.
 */
#include "platform/runtime/convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// When valid is false, value is a filler and is not compared.
struct IntCase {
  const char* text;
  bool valid;
  int64_t value;
};

// One or more leading spaces and a single sign are accepted, but no trailing space, tab, hex
// prefix or exponent. The limits are those of 32 bits: 2147483647 passes and 2147483648 is
// refused, not wrapped.
TEST(ConvertTest, StrToIntAcceptsOnlyDecimalIntegers) {
  const IntCase cases[] = {
      {"42", true, 42},
      {" 42", true, 42},
      {"+7", true, 7},
      {"-0", true, 0},
      {"007", true, 7},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483648LL},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
      {"$FF", false, 0},
      {"0x10", false, 0},
      {"42 ", false, 0},
      {"4 2", false, 0},
      {"\t5", false, 0},
      {"1e3", false, 0},
      {"1.0", false, 0},
      {"", false, 0},
      {" ", false, 0},
      {"-", false, 0},
      {"+-1", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A start value that no row expects, so a write on the failing path would be noticed.
    int32_t value = 12345;
    EXPECT_EQ(rtl::TryStrToInt(c.text, value), c.valid);
    if (c.valid) {
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(rtl::StrToInt(c.text), c.value);
    } else {
      EXPECT_EQ(value, 12345) << "a refused text leaves the value alone";
      EXPECT_EQ(rtl::StrToIntDef(c.text, -9), -9);
    }
  }
}

TEST(ConvertTest, StrToInt64CoversTheFullRange) {
  EXPECT_EQ(rtl::StrToInt64("9223372036854775807"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(rtl::StrToInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(rtl::StrToInt64(" 2147483648"), 2147483648LL);
  int64_t value = 0;
  // One past either end of the range is refused; the values above sit exactly on the ends.
  EXPECT_FALSE(rtl::TryStrToInt64("9223372036854775808", value));
  EXPECT_FALSE(rtl::TryStrToInt64("-9223372036854775809", value));
  EXPECT_FALSE(rtl::TryStrToInt64("$7F", value));
}

TEST(ConvertTest, ConversionErrorsCarryTheText) {
  try {
    rtl::StrToInt("abc");
    FAIL() << "no exception";
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(e.Message(), "'abc' is not a valid integer value");
  }
  try {
    // The default decimal separator is a point, so a comma makes the text invalid.
    rtl::StrToFloat("1,5");
    FAIL() << "no exception";
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(e.Message(), "'1,5' is not a valid floating point value");
  }
  EXPECT_THROW(rtl::StrToInt64(""), rtl::EConvertError);
}

TEST(ConvertTest, IntToStrAndIntToHex) {
  EXPECT_EQ(rtl::IntToStr(-42), "-42");
  EXPECT_EQ(rtl::IntToStr(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(rtl::IntToHex(255, 2), "FF");
  EXPECT_EQ(rtl::IntToHex(255, 4), "00FF");
  EXPECT_EQ(rtl::IntToHex(0x1A2B, 8), "00001A2B");
  EXPECT_EQ(rtl::IntToHex(0x12345, 2), "12345") << "digits is a minimum";
  EXPECT_EQ(rtl::IntToHex(0, 0), "0");
  // The width follows the argument's type: an int of -1 gives eight digits and an int64_t gives
  // sixteen. The digit count asked for pads short results but does not cut long ones.
  EXPECT_EQ(rtl::IntToHex(-1, 2), "FFFFFFFF");
  EXPECT_EQ(rtl::IntToHex(int64_t{-1}, 2), "FFFFFFFFFFFFFFFF");
}

struct FloatParseCase {
  const char* text;
  bool valid;
  double value;
};

// Spaces are accepted at both ends here, unlike for integers. A number too small for a double,
// 1e-400, becomes 0, while one too large, 1e400, is refused. Hex floats, inf and nan are refused
// too, although strtod would take them.
TEST(ConvertTest, StrToFloatForms) {
  const FloatParseCase cases[] = {
      {"1.5", true, 1.5},    {" 2.25 ", true, 2.25},
      {"-1e3", true, -1000}, {"1E-2", true, 0.01},
      {"+3", true, 3},       {".5", true, 0.5},
      {"5.", true, 5},       {"0", true, 0},
      {"1e-400", true, 0},   {"12345678901234567890", true, 12345678901234567890.0},
      {"1,5", false, 0},     {"1.5.2", false, 0},
      {"1.5x", false, 0},    {"1e", false, 0},
      {"1e+", false, 0},     {"e5", false, 0},
      {".", false, 0},       {"", false, 0},
      {"-", false, 0},       {"$1", false, 0},
      {"0x1p3", false, 0},   {"inf", false, 0},
      {"nan", false, 0},     {"1e400", false, 0},
      {"1 000", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    double value = -99;
    EXPECT_EQ(rtl::TryStrToFloat(c.text, value), c.valid);
    if (c.valid) {
      EXPECT_EQ(value, c.value);
    } else {
      EXPECT_EQ(rtl::StrToFloatDef(c.text, 7.5), 7.5);
    }
  }
}

TEST(ConvertTest, StrToFloatFollowsTheDecimalSeparator) {
  // The settings are shared by the whole process. The checks use EXPECT, which carries on after a
  // failure, so the restoring line at the end is still reached.
  const rtl::TFormatSettings saved = rtl::FormatSettings;
  rtl::FormatSettings.DecimalSeparator = ',';
  double value = 0;
  EXPECT_TRUE(rtl::TryStrToFloat("1,5", value));
  EXPECT_EQ(value, 1.5);
  EXPECT_FALSE(rtl::TryStrToFloat("1.5", value));
  EXPECT_EQ(rtl::FloatToStr(0.25), "0,25");
  rtl::FormatSettings = saved;
}

struct FloatTextCase {
  double value;
  const char* text;
};

// Values are rounded to fifteen significant digits, which hides binary noise: 0.1 + 0.2 is stored
// as 0.30000000000000004 and prints as 0.3. The exponent form starts where the integer part needs
// a sixteenth digit, at 1E15, and on the small side below 0.0001. The sign of negative zero is
// dropped.
TEST(ConvertTest, FloatToStrGivesFifteenDigitsGeneral) {
  const FloatTextCase cases[] = {
      {0.1, "0.1"},
      {1e20, "1E20"},
      {1.5, "1.5"},
      {100, "100"},
      {0, "0"},
      {-0.0, "0"},
      {-2.25, "-2.25"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0.1 + 0.2, "0.3"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {100000000000000.5, "100000000000001"},  // a tie at the 16th digit goes up
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {-1.5e-7, "-1.5E-7"},
      {1.7976931348623157e308, "1.79769313486232E308"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(rtl::FloatToStr(c.value), c.text);
  }
}

TEST(ConvertTest, FloatToStrFFormats) {
  using rtl::TFloatFormat;
  EXPECT_EQ(rtl::FloatToStrF(0.125, TFloatFormat::ffFixed, 18, 2), "0.13");
  // The sign goes when rounding leaves just zeros.
  EXPECT_EQ(rtl::FloatToStrF(-0.001, TFloatFormat::ffFixed, 18, 2), "0.00");
  EXPECT_EQ(rtl::FloatToStrF(1234567.891, TFloatFormat::ffNumber, 18, 2), "1,234,567.89");
  // Rounding comes before grouping: 999.5 first becomes 1000 and then gets its separator.
  EXPECT_EQ(rtl::FloatToStrF(999.5, TFloatFormat::ffNumber, 18, 0), "1,000");
  // For the exponent form the third argument counts significant digits, here 1 and 14 decimals,
  // and the last one is the least number of exponent digits.
  EXPECT_EQ(rtl::FloatToStrF(1234.5, TFloatFormat::ffExponent, 15, 3), "1.23450000000000E+003");
  EXPECT_EQ(rtl::FloatToStrF(0, TFloatFormat::ffExponent, 3, 2), "0.00E+00");
}

// A tie goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Two rows catch rounding done
// by adding 0.5 and flooring: 0.49999999999999994 would then give 1, and 4503599627370497 would
// come out one too high, because a double of that size has no room for a half.
TEST(ConvertTest, RoundHalvesToEvenAndTruncDropsTheFraction) {
  struct Case {
    double value;
    int64_t round, trunc;
  };
  const Case cases[] = {
      {2.5, 2, 2},
      {3.5, 4, 3},
      {-2.5, -2, -2},
      {-3.5, -4, -3},
      {0.5, 0, 0},
      {1.5, 2, 1},
      {-0.5, 0, 0},
      {2.4999999, 2, 2},
      {2.5000001, 3, 2},
      {-2.9, -3, -2},
      {0.49999999999999994, 0, 0},
      {4503599627370497.0, 4503599627370497LL, 4503599627370497LL},
      {-9223372036854775808.0, std::numeric_limits<int64_t>::min(),
       std::numeric_limits<int64_t>::min()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(rtl::Round(c.value), c.round);
    EXPECT_EQ(rtl::Trunc(c.value), c.trunc);
  }
}

TEST(ConvertTest, RoundAndTruncRefuseWhatHasNoInteger) {
  // 9223372036854775808.0 is 2^63, one past the largest int64_t. Its negative fits exactly and is
  // accepted in the test above.
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(), 9223372036854775808.0, -1e19}) {
    SCOPED_TRACE(bad);
    try {
      rtl::Round(bad);
      FAIL() << "no exception";
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message(), "Invalid floating point operation");
    }
    EXPECT_THROW(rtl::Trunc(bad), rtl::Exception);
  }
}

}  // namespace
