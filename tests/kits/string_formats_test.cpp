// The string formats of the cipher library on literal vectors: the six
// classes, the registry, decoding that skips what is not in the alphabet,
// and the error texts.

#include <gtest/gtest.h>

#include "kits/library_units.h"
#include "kits/string_formats.h"

namespace {

using namespace kits;

// Each row is checked in both directions, so text must be exactly what the encoder writes, not
// merely something that decodes to bytes.
struct Vector {
  int format;
  std::string bytes;
  std::string text;
};

TEST(StringFormats, EncodeAndDecodeLiteralVectors) {
  // The formats are registered only while this object lives, so it has to come before the first
  // call that looks one up.
  TLibraryUnits units;
  // The length is passed because the data begins with a zero byte, where a plain C string would
  // already end.
  const std::string all = std::string("\x00\x7f\x80\xff", 4);
  const Vector vectors[] = {
      {fmtCOPY, all, all},
      {fmtHEX, all, "007F80FF"},
      {fmtHEXL, all, "007f80ff"},
      {fmtMIME64, "", ""},
      {fmtMIME64, "f", "Zg=="},
      {fmtMIME64, "fo", "Zm8="},
      {fmtMIME64, "foobar", "Zm9vYmFy"},
      {fmtUU, "Cat", "#0V%T"},
      {fmtUU, "", ""},
      {fmtXX, "Cat", "1Eq3o"},
      {fmtXX, "ab", "0MK6+"},
  };
  for (const Vector& v : vectors) {
    SCOPED_TRACE(v.format);
    // In UU, "Cat" splits into the six-bit values 16, 54, 5 and 52; adding 32 to each gives 0V%T,
    // and the leading # is the byte count 3 plus 32.
    EXPECT_EQ(StrToFormat(v.bytes, v.format), v.text);
    EXPECT_EQ(FormatToStr(v.text, v.format), v.bytes);
  }
}

TEST(StringFormats, LongDataIsWrittenInGroupsOfFortyFiveBytes) {
  TLibraryUnits units;
  const std::string data(100, 'x');
  for (int format : {fmtUU, fmtXX}) {
    const std::string text = StrToFormat(data, format);
    // 45 + 45 + 10 bytes: 1 + 60, 1 + 60, 1 + 16 characters.
    ASSERT_EQ(text.size(), 61u + 61u + 17u);
    const std::string table = FindStringFormat(format)->CharTable;
    EXPECT_EQ(text[0], table[45]);
    EXPECT_EQ(text[61], table[45]);
    // Ten bytes are filled up to twelve, hence 16 characters, but the leading character holds the
    // true count of 10, so decoding can drop the filling.
    EXPECT_EQ(text[122], table[10]);
    EXPECT_EQ(FormatToStr(text, format), data);
  }
}

TEST(StringFormats, DecodingSkipsWhatIsNotInTheAlphabet) {
  TLibraryUnits units;
  EXPECT_EQ(FormatToStr("Zm9v\r\nYmFy", fmtMIME64), "foobar");
  EXPECT_EQ(FormatToStr("  de AD\tbe\nEF ", fmtHEX), "\xde\xad\xbe\xef");
  // One leading marker restarts the number.
  EXPECT_EQ(FormatToStr("$FF", fmtHEX), "\xff");
  // The x discards the 0 read before it, which leaves only the digits 1 and f.
  EXPECT_EQ(FormatToStr("0x1f", fmtHEXL), "\x1f");
  EXPECT_EQ(FormatToStr("#0V%T\r\n", fmtUU), "Cat");
}

TEST(StringFormats, ValidityTestAndErrorTexts) {
  TLibraryUnits units;
  // Gives back the error text for comparison. An exception of another type passes through and
  // fails the test. Both returns have to be std::string, or the lambda's return type could not be
  // deduced.
  auto message = [](auto call) {
    try {
      call();
    } catch (const EStringFormat& e) {
      return e.Message();
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([] { FormatToStr("12G4", fmtHEX); }), "Input is not an valid Hexadecimal Format.");
  EXPECT_EQ(message([] { FormatToStr("Zm9v!", fmtMIME64); }), "Input is not an valid MIME Base 64 Format.");
  EXPECT_EQ(message([] { FormatToStr("1Eq3o~", fmtXX); }), "Input is not an valid XX Coding Format.");
  EXPECT_EQ(message([] { StrToFormat("x", 4711); }), "String Format \"4711\" not exists.");
  EXPECT_EQ(message([] { FormatToStr("x", 4711); }), "String Format \"4711\" not exists.");
  // Any bytes encode.
  EXPECT_EQ(message([] { StrToFormat(std::string("\0\xff", 2), fmtXX); }), "no error");
}

TEST(StringFormats, RegistryFollowsTheLibrarysLifetime) {
  {
    // The inner block ends this object's life early, so that the emptied registry can be checked
    // after it.
    TLibraryUnits units;
    EXPECT_EQ(RegisteredStringFormats(),
              (std::vector<int>{fmtCOPY, fmtHEX, fmtHEXL, fmtMIME64, fmtUU, fmtXX}));
    EXPECT_EQ(FindStringFormat(fmtHEXL)->Name, "Hexadecimal lowercase");
    // The same id replaces the earlier class, in its place.
    TStringFormatClass upper = TTextCoding_HEX();
    upper.FormatId = fmtHEXL;
    RegisterStringFormat(upper);
    // Still six: the class took over the existing entry and was not appended.
    EXPECT_EQ(RegisteredStringFormats().size(), 6u);
    EXPECT_EQ(StrToFormat("\xab", fmtHEXL), "AB");
  }
  EXPECT_TRUE(RegisteredStringFormats().empty());
  EXPECT_THROW(StrToFormat("x", fmtHEX), EStringFormat);
}

}  // namespace
