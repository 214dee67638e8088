/*
 * Runs one parameterised test over a table of format pictures, values and expected texts, and a
 * separate test for changed separators. The table holds the rules on digits, rounding, exponents,
 * literals and sections, so a new rule needs just a new row.
 */
#include "platform/runtime/format_float.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/runtime/convert.h"

namespace {

struct Case {
  const char* format;
  double value;
  const char* text;
};

class FormatFloatTest : public testing::TestWithParam<Case> {};

TEST_P(FormatFloatTest, GivesTheToolchainText) {
  const Case& c = GetParam();
  // The format and value are streamed because the test framework has no readable way to print a
  // Case.
  EXPECT_EQ(rtl::FormatFloat(c.format, c.value), c.text)
      << "format \"" << c.format << "\" value " << c.value;
}

// Rounding works on the decimal text of the value: 1.005 is stored slightly low, yet gives 1.01.
// In 00E+0 the mantissa fills two integer places, so 1 becomes 10E-1. The section is chosen after
// rounding, which sends 0.2 to the zero section of 0;(0);zero. A negative section supplies its own
// sign, so 0;0 shows -4 as 4, while an empty one falls back to the first section with a minus. Too
// large a value, NaN and infinity ignore the picture.
INSTANTIATE_TEST_SUITE_P(
    Pictures, FormatFloatTest,
    testing::Values(
        // The instrument controls' value format.
        Case{"##0.0", 0, "0.0"}, Case{"##0.0", 42.37, "42.4"}, Case{"##0.0", 1.05, "1.1"},
        Case{"##0.0", 99.95, "100.0"}, Case{"##0.0", -3.14, "-3.1"},
        Case{"##0.0", 12345.6, "12345.6"}, Case{"##0.0", 0.04, "0.0"}, Case{"##0.0", -0.04, "0.0"},
        // Scale labels.
        Case{"##0", 0, "0"}, Case{"##0", 20, "20"}, Case{"##0", 100, "100"}, Case{"##0", 2.5, "3"},
        Case{"##0", 3.5, "4"}, Case{"##0", -2.5, "-3"}, Case{"##0", 1234.4, "1234"},
        Case{"#", 0, ""},
        // Logarithmic scale labels.
        Case{"0e-0", 1, "1e0"}, Case{"0e-0", 10, "1e1"}, Case{"0e-0", 1000, "1e3"},
        Case{"0e-0", 0.01, "1e-2"}, Case{"0e-0", 0, "0e0"}, Case{"0e-0", 2500, "3e3"},
        Case{"0e-0", -0.5, "-5e-1"}, Case{"0.00E+00", 12345, "1.23E+04"},
        Case{"0.0e+000", 0.000123, "1.2e-004"}, Case{"00E+0", 1, "10E-1"},
        // Ties go away from zero on the value as written.
        Case{"0", 2.5, "3"}, Case{"0", 0.5, "1"}, Case{"0", -0.5, "-1"}, Case{"0.0", 0.25, "0.3"},
        Case{"0.0", 0.35, "0.4"}, Case{"0.00", 2.675, "2.68"}, Case{"0.00", 1.005, "1.01"},
        // Required and optional digits, grouping, literals.
        Case{"000", 7, "007"}, Case{"0.##", 1, "1"}, Case{"0.##", 1.5, "1.5"},
        Case{"0.0#", 1.25, "1.25"}, Case{"0.0#", 1, "1.0"}, Case{"#.00", 0.5, ".50"},
        Case{"#,##0.00", 1234567.891, "1,234,567.89"}, Case{"#,##0", 999, "999"},
        Case{"#,##0", -1000, "-1,000"}, Case{"\"$\"#,##0.00", 1234.5, "$1,234.50"},
        Case{"0 'kg'", 12, "12 kg"}, Case{"0 \"a;b\"", 3, "3 a;b"}, Case{"0%", 45, "45%"},
        Case{".00", 12.5, "12.50"}, Case{"00-00", 1234, "12-34"},
        // Sections: positive; negative; zero.
        Case{"0;(0);zero", 5, "5"}, Case{"0;(0);zero", -5, "(5)"}, Case{"0;(0);zero", 0, "zero"},
        Case{"0;(0);zero", 0.2, "zero"}, Case{"0;(0);zero", -0.2, "zero"},
        Case{"0.0;;z", -1.25, "-1.3"}, Case{"0;0", -4, "4"}, Case{"0;(0)", 0, "0"},
        // Outside the picture's reach.
        Case{"", 1.5, "1.5"}, Case{"0", 1e20, "1E20"},
        Case{"0.0", std::numeric_limits<double>::quiet_NaN(), "NAN"},
        Case{"0.0", -std::numeric_limits<double>::infinity(), "-INF"}));

TEST(FormatFloatSeparatorsTest, FollowTheFormatSettings) {
  const rtl::TFormatSettings saved = rtl::FormatSettings;
  rtl::FormatSettings.DecimalSeparator = ',';
  rtl::FormatSettings.ThousandSeparator = '.';
  // The picture itself keeps the comma for grouping and the point for decimals; the settings
  // change just the characters written out.
  EXPECT_EQ(rtl::FormatFloat("#,##0.0", 1234.56), "1.234,6");
  rtl::FormatSettings = saved;
}

}  // namespace
