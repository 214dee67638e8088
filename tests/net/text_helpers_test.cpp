#include "net/text_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextHelpersTest, LineEndLengthMatchesFromWhereTheFirstByteStandsInTheEol) {
  struct Case {
    std::string data, eol;
    size_t expected;
  };
  const Case cases[] = {
      {"\r\nx", "\r\n", 2}, {"\rx", "\r\n", 1}, {"\nx", "\r\n", 1}, {"x\r\n", "\r\n", 0},
      {"", "\r\n", 0},      {"\r\n", "", 0},    {"\n\r", "\r\n", 1}, {"..\r", "..\r", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(net::LineEndLength(c.data.data(), c.data.size(), c.eol.data(), c.eol.size()), c.expected);
  }
}

TEST(TextHelpersTest, FindersWorkOnExplicitLengthsPastNulBytes) {
  const std::string data("a\0b\r\nc", 6);
  EXPECT_EQ(net::FindPattern(data.data(), data.size(), "\r\n", 2), 3);
  EXPECT_EQ(net::FindPattern(data.data(), data.size(), "b\r", 2), 2);
  EXPECT_EQ(net::FindPattern("ab", 2, "abc", 3), -1);
  EXPECT_EQ(net::FindAny(data.data(), data.size(), "\n\r", 2), 3);
  EXPECT_EQ(net::FindAny("abc", 3, "xy", 2), -1);
  EXPECT_STREQ(net::FindCharacter("abc", 'b'), "bc");
  EXPECT_EQ(net::FindCharacter("abc", 'z'), nullptr);
  EXPECT_STREQ(net::FindText("x: 250 OK", "250"), "250 OK");

  char padded[6];
  net::BoundedCopy(padded, "ab", sizeof padded);
  EXPECT_EQ(std::string(padded, sizeof padded), std::string("ab\0\0\0\0", 6));

  char overlap[] = "abcdef";
  net::OverlappingMove(overlap + 2, overlap, 4);
  EXPECT_STREQ(overlap, "ababcd");
}

TEST(TextHelpersTest, ComparisonsFoldOnlyAsciiCapitals) {
  EXPECT_EQ(net::TextCompareNoCase("EHLO", "ehlo"), 0);
  EXPECT_LT(net::TextCompareNoCase("abc", "abd"), 0);
  EXPECT_GT(net::TextCompareNoCase("abc", "ab"), 0);
  EXPECT_NE(net::TextCompareNoCase("\xC3\x84", "\xC3\xA4"), 0);  // Ä is not folded
  EXPECT_EQ(net::TextCompareNoCaseN("Content-Type: x", "content-typE", 12), 0);
  EXPECT_EQ(net::TextCompareN("abcX", "abcY", 3), 0);
  EXPECT_NE(net::TextCompareN("Abc", "abc", 3), 0);
  // Unequal bytes compare as unsigned.
  EXPECT_GT(net::TextCompareN("\xFF", "a", 1), 0);
}

TEST(TextHelpersTest, LeadingDigitsAreReadWithoutSignOrBlankAndWrap) {
  struct Case {
    const char* text;
    uint32_t value;
    size_t digits;
  };
  const Case cases[] = {
      {"250 OK", 250, 3},         {"", 0, 0},   {"-5", 0, 0}, {" 5", 0, 0}, {"007x", 7, 3},
      {"4294967296", 0, 10},      // 2^32 wraps to 0
      {"4294967301", 5, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(net::ParseLeadingDigits(c.text), c.value);
    EXPECT_EQ(net::LeadingDigitCount(c.text), c.digits);
  }
  // A very long run of digits is defined behaviour too.
  EXPECT_NO_THROW(net::ParseLeadingDigits(std::string(5000, '9').c_str()));
}

TEST(TextHelpersTest, CutAtCharacterSplitsInPlace) {
  char text[] = "name=value=x";
  char* rest = net::CutAtCharacter(text, '=');
  EXPECT_STREQ(text, "name");
  EXPECT_STREQ(rest, "value=x");

  char none[] = "plain";
  EXPECT_STREQ(net::CutAtCharacter(none, '='), "");
  EXPECT_STREQ(none, "plain");

  std::string s = "a:b";
  EXPECT_EQ(net::CutAtCharacter(s, ':'), "b");
  EXPECT_EQ(s, "a");
  std::string t = "ab";
  EXPECT_EQ(net::CutAtCharacter(t, ':'), "");
  EXPECT_EQ(t, "ab");
}

TEST(TextHelpersTest, Base64EncodesWithPadding) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
                        {"user\xFF", "dXNlcv8="}};
  for (const auto& c : cases) {
    char out[64];
    EXPECT_EQ(net::Base64Encode(c.in, out), std::string(c.out).size());
    EXPECT_STREQ(out, c.out);
  }
}

TEST(TextHelpersTest, FormatterKnowsItsConversionsAndStopsAt1024) {
  char buffer[net::kFormatLimit + 1];
  net::wsprintfA(buffer, "[%d] %s", 10061, "Connection refused");
  EXPECT_STREQ(buffer, "[10061] Connection refused");
  net::wsprintfA(buffer, "%05d|%-4s|%4s|%u|%lu|%X|%c|%%|%.2s", -5, "ab", "ab", 4000000000u, 5ul, 255u, 'z', "xyz");
  EXPECT_STREQ(buffer, "-0005|ab  |  ab|4000000000|5|FF|z|%|xy");
  net::wsprintfA(buffer, "%s", static_cast<const char*>(nullptr));
  EXPECT_STREQ(buffer, "");
  // A conversion we do not know is copied as written.
  EXPECT_EQ(net::wsprintfA(buffer, "50%q done %"), 11);
  EXPECT_STREQ(buffer, "50%q done %");

  const std::string big(3000, 'a');
  EXPECT_EQ(net::wsprintfA(buffer, "x%sy", big.c_str()), 1024);
  EXPECT_EQ(std::string(buffer).size(), 1024u);
  EXPECT_EQ(net::wsprintfA(buffer, "%9999d", 1), 1024);
}

}  // namespace
