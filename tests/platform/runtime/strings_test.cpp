/*
 * Checks the text helpers for trimming, case, searching, replacing and formatting, mostly against
 * tables of input and expected result. Text is handled as bytes: only ASCII letters change case,
 * and UTF-8 sequences pass through untouched. The formatter takes a list of typed arguments and
 * raises an error when one does not fit its specifier.
 */
#include "platform/runtime/strings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/runtime/exceptions.h"

namespace {

TEST(StringsTest, TrimDropsBlanksAndControlCharacters) {
  struct Case {
    const char* text;
    const char* both;
    const char* left;
    const char* right;
  };
  const Case cases[] = {
      {"  a b  ", "a b", "a b  ", "  a b"},
      {"\t\r\nx\x01", "x", "x\x01", "\t\r\nx"},
      {"   ", "", "", ""},
      {"", "", "", ""},
      {"\xC3\xA4 ", "\xC3\xA4", "\xC3\xA4 ", "\xC3\xA4"},  // UTF-8 bytes are not blanks
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(rtl::Trim(c.text), c.both);
    EXPECT_EQ(rtl::TrimLeft(c.text), c.left);
    EXPECT_EQ(rtl::TrimRight(c.text), c.right);
  }
}

TEST(StringsTest, CaseRulesAreAscii) {
  EXPECT_EQ(rtl::UpperCase("Mixed \xC3\xA4 z9"), "MIXED \xC3\xA4 Z9");
  // C3 84 is a capital letter in UTF-8 whose small form is C3 A4; it stays as it is because only
  // ASCII letters are mapped.
  EXPECT_EQ(rtl::LowerCase("MiXeD \xC3\x84 Z9"), "mixed \xC3\x84 z9");
  EXPECT_EQ(rtl::CompareText("Processor", "PROCESSOR"), 0);
  EXPECT_LT(rtl::CompareText("abc", "ABD"), 0);
  EXPECT_GT(rtl::CompareText("abc", "AB"), 0);
  EXPECT_LT(rtl::CompareText("", "a"), 0);
  // '_' is 0x5F, between 'A' (0x41) and 'a' (0x61), so comparing in lower case would reverse this
  // result.
  EXPECT_GT(rtl::CompareText("_", "a"), 0) << "compares upper-cased: '_' is above 'A'";
  EXPECT_TRUE(rtl::SameText("Web\\", "web\\"));
  EXPECT_FALSE(rtl::SameText("Web", "Webs"));
}

TEST(StringsTest, PosIsOneBased) {
  // Counting from one leaves 0 free to mean "not found", which is also the answer for an empty
  // search text.
  EXPECT_EQ(rtl::Pos("lo", "hello"), 4);
  EXPECT_EQ(rtl::Pos("h", "hello"), 1);
  EXPECT_EQ(rtl::Pos("L", "hello"), 0);
  EXPECT_EQ(rtl::Pos("", "hello"), 0);
  EXPECT_EQ(rtl::Pos("hello!", "hello"), 0);
}

TEST(StringsTest, StringReplace) {
  using rtl::rfIgnoreCase;
  using rtl::rfReplaceAll;
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    rtl::TReplaceFlags flags;
    const char* result;
  };
  // Without rfReplaceAll only the first match changes. The flags are bits and can be combined. An
  // empty search text matches nothing, so the text comes back unchanged.
  const Case cases[] = {
      {"a-b-c", "-", "+", 0, "a+b-c"},
      {"a-b-c", "-", "+", rfReplaceAll, "a+b+c"},
      {"%SystemRoot%\\x;%systemroot%", "%systemroot%", "C:\\WINNT", rfReplaceAll | rfIgnoreCase,
       "C:\\WINNT\\x;C:\\WINNT"},
      {"%SystemRoot%", "%systemroot%", "C:", rfReplaceAll, "%SystemRoot%"},
      {"aa", "a", "aa", rfReplaceAll, "aaaa"},  // never searches inside replaced text
      {"<%AlertTime%> <%AlertTime%>", "<%AlertTime%>", "", rfReplaceAll, " "},
      {"abc", "", "x", rfReplaceAll, "abc"},
      {"abc", "abcd", "x", rfReplaceAll | rfIgnoreCase, "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(rtl::StringReplace(c.text, c.from, c.to, c.flags), c.result);
  }
}

// Shared by both format tests; the refusal cases leave text empty, as they expect no result.
struct FormatCase {
  const char* format;
  std::vector<rtl::FormatArg> args;
  const char* text;
};

TEST(StringsTest, FormatSpecifiers) {
  // Precision on an integer is a minimum of digits without the sign, so -5 gives "-005". The
  // argument's width decides how -1 prints unsigned: 32 bits give 4294967295, 64 bits the larger
  // number. Halves round away from zero (2.5 to "3", 0.25 to "0.3"), and a result that rounds to
  // zero loses its minus. For %e the precision counts all digits, so .3 gives "1.23", and the
  // exponent has three digits. Surplus arguments are ignored.
  const FormatCase cases[] = {
      {"%d", {42}, "42"},
      {"%d", {-5}, "-5"},
      {"%5d|%-5d|", {42, 42}, "   42|42   |"},
      {"%.3d", {-5}, "-005"},
      {"%d", {int64_t{-9223372036854775807LL - 1}}, "-9223372036854775808"},
      {"%u", {-1}, "4294967295"},
      {"%u", {int64_t{-1}}, "18446744073709551615"},
      {"%x", {255}, "FF"},
      {"%X", {255}, "FF"},
      {"%.4x", {255}, "00FF"},
      {"OleInitialize failed ($%x)", {uint32_t{0x80004005}}, "OleInitialize failed ($80004005)"},
      {"%x", {-1}, "FFFFFFFF"},
      {"%s:%d", {"host", 80}, "host:80"},
      {"[%d] %s", {10061, std::string("Connection refused")}, "[10061] Connection refused"},
      {"%.3s|%6s|%-4s|", {"abcdef", "ab", 'c'}, "abc|    ab|c   |"},
      {"%.2f", {2.5}, "2.50"},
      {"%f", {1.0}, "1.00"},
      {"%.1f", {0.25}, "0.3"},
      {"%.0f", {2.5}, "3"},
      {"%.2f", {-0.001}, "0.00"},
      {"%8.2f", {-3.14159}, "   -3.14"},
      {"%n", {1234567.891}, "1,234,567.89"},
      {"%e", {1234.5}, "1.23450000000000E+003"},
      {"%.3e", {-0.00012345}, "-1.23E-004"},
      {"100%% of %s", {"it"}, "100% of it"},
      {"no specifiers", {1, 2}, "no specifiers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(rtl::FormatArgs(c.format, c.args), c.text);
  }
  // The variadic form takes its arguments directly instead of as a list.
  EXPECT_EQ(rtl::Format("Listening for HTTP connections on %s:%d.", "0.0.0.0", 8080),
            "Listening for HTTP connections on 0.0.0.0:8080.");
  EXPECT_EQ(rtl::Format("plain"), "plain");
}

TEST(StringsTest, FormatRefusesMismatches) {
  // Integers and floating-point values do not stand in for each other: %d refuses 1.5 and %f
  // refuses 5. Too few arguments, an unknown letter, a length prefix and a specifier cut off by
  // the end of the text are refused as well.
  const FormatCase cases[] = {
      {"%d", {"x"}, ""}, {"%d", {1.5}, ""}, {"%f", {5}, ""},    {"%s", {5}, ""},
      {"%x", {2.0}, ""}, {"%d", {}, ""},    {"%d %d", {1}, ""}, {"%q", {1}, ""},
      {"abc%", {1}, ""}, {"%5", {1}, ""},   {"%ld", {1}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    try {
      rtl::FormatArgs(c.format, c.args);
      ADD_FAILURE() << "no exception";
    } catch (const rtl::EConvertError& e) {
      // The message quotes the whole format text, not just the specifier that failed.
      EXPECT_EQ(e.Message(),
                std::string("Format '") + c.format + "' invalid or incompatible with argument");
    }
  }
}

}  // namespace
