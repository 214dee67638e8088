#include "kits/storage_base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kits::Base64ToStr;
using kits::scrambleValue;
using kits::StrToBase64;
using kits::unscrambleValue;

TEST(StorageBase64, EncodesWithoutPadding) {
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"", ""},        {"a", "YQ"},        {"ab", "YWI"},
      {"abc", "YWJj"}, {"abcd", "YWJjZA"}, {std::string("\x00\xff\xfe", 3), "AP/+"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StrToBase64(c.bytes), c.text) << c.text;
    EXPECT_EQ(Base64ToStr(c.text), c.bytes) << c.text;
  }
}

TEST(StorageBase64, RefusesForeignCharactersAndLoneLastCharacter) {
  for (const char* text : {"YQ=", "YWJj=", "Y", "YWJjZ", "YW Jj", "YW-j", "YWJj\n"})
    EXPECT_EQ(Base64ToStr(text), "") << text;
}

TEST(StorageBase64, ScramblesTagAndDataWordByWord) {
  struct Case {
    uint16_t tag;
    std::string data;
    uint32_t word;
    std::string text;
  } cases[] = {
      {1, "5", 0, "AQA1"},
      // Integer 5: the tag, the 32-bit value, four zero bytes.
      {3, std::string("\x05\0\0\0\0\0\0\0", 8), 0, "AwAFAAAAAAAAAA"},
      // Each little-endian word XORed with 0x04030201; the part word at the
      // end only with its low bytes.
      {1, "5", 0x04030201, "AAI2"},
      {2, "", 0xffffffff, "/f8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scrambleValue(c.tag, c.data, c.word), c.text) << c.text;
    auto back = unscrambleValue(c.text, c.word);
    ASSERT_TRUE(back) << c.text;
    EXPECT_EQ(back->tag, c.tag);
    EXPECT_EQ(back->data, c.data);
  }
}

TEST(StorageBase64, UnscrambleRejectsWhatIsNoScrambledValue) {
  const uint32_t word = 0x9e3779b9;
  std::string eight(8, '\x11');
  // Too short for an integer's 8 bytes: left alone instead of read past.
  std::string shortInteger = scrambleValue(3, eight, word).substr(0, 6);
  for (const std::string& text :
       {std::string(""), std::string("5"), std::string("YQ="), shortInteger,
        scrambleValue(10, "x", word), scrambleValue(1, "abc", word).substr(0, 2)})
    EXPECT_FALSE(unscrambleValue(text, word)) << text;
  // The same text under another word does not pass as a value here.
  EXPECT_FALSE(unscrambleValue(scrambleValue(1, "abc", word), word ^ 0x0000ff00u));
}

}  // namespace
