/*
 * Checks the BER encoders and decoders against bytes written out by hand, then against each other.
 * The Build functions append one element to a string, so several calls fill one buffer; the Get
 * functions take that buffer and the index of an element, and give back the value and its tag
 * beside a status code. Damaged input has to end in kMalformed, while an index just past the last
 * element gives kNoElement.
 */
#include "net/ber.h"
#include "tests/net/bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace net::ber;

// Renders bytes as text so that a mismatch can be read in the test output. The cast to uint8_t
// comes before the shift because char may be signed, and a byte such as 0x80 would then give a
// negative index.
std::string hex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[static_cast<uint8_t>(c) >> 4];
    out += digits[static_cast<uint8_t>(c) & 15];
  }
  return out;
}

using net_testing::bytes;

TEST(BerTest, EncodersWriteTheExpectedBytes) {
  struct Case {
    std::string name;
    std::string (*build)();
    std::string expected;
  };
  const Case cases[] = {
      {"int 0",
       [] {
         std::string s;
         BuildInteger(s, 0);
         return s;
       },
       "02 01 00"},
      {"int 127",
       [] {
         std::string s;
         BuildInteger(s, 127);
         return s;
       },
       "02 01 7F"},
      {"int 128",
       [] {
         std::string s;
         // 0x80 alone would read as -128, so a zero byte goes in front to keep the number
         // positive.
         BuildInteger(s, 128);
         return s;
       },
       "02 02 00 80"},
      {"int -1",
       [] {
         std::string s;
         BuildInteger(s, -1);
         return s;
       },
       "02 01 FF"},
      {"int -129",
       [] {
         std::string s;
         // One byte reaches down to -128, so -129 takes two: 0xFF7F is 65407, and 65407 - 65536 =
         // -129.
         BuildInteger(s, -129);
         return s;
       },
       "02 02 FF 7F"},
      {"int min",
       [] {
         std::string s;
         BuildInteger(s, INT32_MIN);
         return s;
       },
       "02 04 80 00 00 00"},
      {"timeticks 0",
       [] {
         std::string s;
         // Unlike BuildInteger, which takes the fewest bytes, this encoder keeps four content
         // bytes even for 0.
         BuildUnsigned(s, 0, kTimeTicks);
         return s;
       },
       "43 04 00 00 00 00"},
      {"counter 5",
       [] {
         std::string s;
         BuildUnsigned(s, 5, kCounter32);
         return s;
       },
       "41 04 00 00 00 05"},
      {"gauge max",
       [] {
         std::string s;
         // With the top bit set, a fifth, zero byte goes in front so that the value does not read
         // as negative.
         BuildUnsigned(s, 4294967295u, kGauge32);
         return s;
       },
       "42 05 00 FF FF FF FF"},
      {"c64 0",
       [] {
         std::string s;
         // The 64-bit encoder does shorten: 0 takes one content byte, while 2^63 has its top bit
         // set and takes nine.
         BuildUnsigned64(s, 0, kCounter64);
         return s;
       },
       "46 01 00"},
      {"c64 2^63",
       [] {
         std::string s;
         BuildUnsigned64(s, 1ull << 63, kCounter64);
         return s;
       },
       "46 09 00 80 00 00 00 00 00 00 00"},
      {"c64 max",
       [] {
         std::string s;
         BuildUnsigned64(s, ~0ull, kCounter64);
         return s;
       },
       "46 09 00 FF FF FF FF FF FF FF FF"},
      {"null",
       [] {
         std::string s;
         BuildNull(s);
         return s;
       },
       "05 00"},
      {"oid",
       [] {
         std::string s;
         // The first two numbers share one byte: 1 * 40 + 3 = 43, which is 0x2B.
         BuildObjectId(s, "1.3.6.1.2.1.1.5.0");
         return s;
       },
       "06 08 2B 06 01 02 01 01 05 00"},
      {"oid 200",
       [] {
         std::string s;
         // 200 = 1 * 128 + 72, written in base 128 as 0x81 0x48; the high bit says that another
         // byte follows.
         BuildObjectId(s, "1.3.200");
         return s;
       },
       "06 03 2B 81 48"},
      {"oid 2.x from 80",
       [] {
         std::string s;
         // Under 2 the second number may pass 39: 80 + 999 = 1079 = 8 * 128 + 55, hence 0x88 0x37.
         BuildObjectId(s, "2.999.3");
         return s;
       },
       "06 03 88 37 03"},
      {"oid empty",
       [] {
         std::string s;
         // Empty text still yields one content byte, a zero, and not an element of length 0.
         BuildObjectId(s, "");
         return s;
       },
       "06 01 00"},
      {"oid trailing dot",
       [] {
         std::string s;
         // The nothing after the last dot counts as a number 0.
         BuildObjectId(s, "1.3.");
         return s;
       },
       "06 02 2B 00"},
      {"ip",
       [] {
         std::string s;
         // The lowest byte of the number is written first, so 0x0100007F stands for 127.0.0.1.
         BuildIpAddress(s, 0x0100007F);
         return s;
       },
       "40 04 7F 00 00 01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hex(c.build()), c.expected);
  }
}

TEST(BerTest, LengthFormsOfPrimitiveAndWrappedElements) {
  std::string s;
  // 200 is past 127, the limit of the one-byte length form, so 0x81 announces one length byte,
  // 0xC8.
  BuildBytes(s, std::string(200, 'x'));
  EXPECT_EQ(hex(s.substr(0, 3)), "04 81 C8");
  std::string wrapped(200, 'x');
  // Wrapping works in place and spends two length bytes even where one would do, so the header is
  // four bytes long here.
  ASSERT_EQ(WrapConstructed(wrapped, kSequence), kOk);
  EXPECT_EQ(hex(wrapped.substr(0, 4)), "30 82 00 C8");
  std::string big;
  BuildBytes(big, std::string(300, 'x'));
  EXPECT_EQ(hex(big.substr(0, 4)), "04 82 01 2C");
  std::string huge;
  // 70000 is more than 65535, the largest length that two bytes can hold.
  EXPECT_EQ(BuildBytes(huge, std::string(70000, 'x')), kCannotEncode);
  std::string hugeWrap(70000, 'x');
  EXPECT_EQ(WrapConstructed(hugeWrap, kSequence), kCannotEncode);
}

TEST(BerTest, DecodersReadWhatTheEncodersWrote) {
  std::string buffer;
  BuildInteger(buffer, -129);
  BuildUnsigned(buffer, 4294967295u, kGauge32);
  BuildUnsigned64(buffer, 1ull << 63, kCounter64);
  BuildObjectId(buffer, "1.3.6.1.4.1.4294967295.2");
  // The explicit length 3 keeps the zero byte, at which a plain C string would end.
  BuildBytes(buffer, std::string("a\0b", 3));
  BuildObjectId(buffer, "2.999.3");

  uint8_t tag = 0;
  int32_t i = 0;
  ASSERT_EQ(GetInteger(buffer, 0, i, tag), kOk);
  EXPECT_EQ(i, -129);
  EXPECT_EQ(tag, kInteger);
  uint32_t u = 0;
  ASSERT_EQ(GetUnsigned(buffer, 1, u, tag), kOk);
  EXPECT_EQ(u, 4294967295u);
  EXPECT_EQ(tag, kGauge32);
  uint64_t u64 = 0;
  ASSERT_EQ(GetUnsigned64(buffer, 2, u64, tag), kOk);
  EXPECT_EQ(u64, 1ull << 63);
  std::string text;
  ASSERT_EQ(GetObjectId(buffer, 3, text, tag), kOk);
  EXPECT_EQ(text, "1.3.6.1.4.1.4294967295.2");
  ASSERT_EQ(GetRaw(buffer, 4, text, tag), kOk);
  EXPECT_EQ(text, std::string("a\0b", 3));
  ASSERT_EQ(GetObjectId(buffer, 5, text, tag), kOk);
  EXPECT_EQ(text, "2.999.3");
  // The six elements have indexes 0 to 5, and the buffer ends cleanly after them, so this is a
  // missing element and not a malformed one.
  EXPECT_EQ(GetRaw(buffer, 6, text, tag), kNoElement);

  // The first sub-identifier splits by X.690: below 40, below 80, then 2.x.
  const struct {
    std::string content, text;
  } oids[] = {{bytes({0x27}), "0.39"}, {bytes({0x28, 1}), "1.0.1"},   {bytes({0x4F}), "1.39"},
              {bytes({0x50}), "2.0"},  {bytes({0x81, 0x00}), "2.48"}, {"", "0"}};
  // 0x28 is 40 and gives 1.0; 0x81 0x00 is 128, and 128 - 80 gives 2.48. Content without a byte
  // reads as a lone 0.
  for (const auto& c : oids) {
    SCOPED_TRACE(c.text);
    std::string element = bytes({0x06, static_cast<int>(c.content.size())}) + c.content;
    ASSERT_EQ(GetObjectId(element, 0, text, tag), kOk);
    EXPECT_EQ(text, c.text);
  }

  // One-byte 0x80 as an unsigned reads sign-extended.
  ASSERT_EQ(GetUnsigned(bytes({0x41, 0x01, 0x80}), 0, u, tag), kOk);
  EXPECT_EQ(u, 4294967296u - 128);
  // Long length forms are read.
  ASSERT_EQ(GetRaw(bytes({0x04, 0x84, 0, 0, 0, 2, 'o', 'k'}), 0, text, tag), kOk);
  EXPECT_EQ(text, "ok");
}

TEST(BerTest, MalformedElementsAreRefusedWithoutReadingPastTheEnd) {
  struct Case {
    std::string name, data;
    int expected;
  };
  // The length 0xFFFFFFFF would catch a bounds check whose sum wraps round. An empty buffer is the
  // one case here that counts as having no element.
  const Case cases[] = {
      {"zero-length integer", bytes({0x02, 0x00}), kMalformed},
      {"five-byte integer", bytes({0x02, 0x05, 1, 0, 0, 0, 0}), kMalformed},
      {"length past the end", bytes({0x02, 0x04, 1, 2}), kMalformed},
      {"indefinite length", bytes({0x02, 0x80, 1, 0, 0}), kMalformed},
      {"length form 0x85", bytes({0x02, 0x85, 0, 0, 0, 0, 1, 1}), kMalformed},
      {"length form 0xFF", bytes({0x02, 0xFF, 1}), kMalformed},
      {"long length past the end", bytes({0x02, 0x84, 0xFF, 0xFF, 0xFF, 0xFF, 1}), kMalformed},
      {"length bytes cut off", bytes({0x02, 0x82, 0x01}), kMalformed},
      {"multi-byte tag", bytes({0x1F, 0x01, 0x01}), kMalformed},
      {"header only", bytes({0x02}), kMalformed},
      {"empty", "", kNoElement},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t tag = 0;
    int32_t value = 0;
    EXPECT_EQ(GetInteger(c.data, 0, value, tag), c.expected);
  }

  uint8_t tag = 0;
  uint32_t u = 0;
  uint64_t u64 = 0;
  EXPECT_EQ(GetUnsigned(bytes({0x41, 0x00}), 0, u, tag), kMalformed);
  EXPECT_EQ(GetUnsigned(bytes({0x41, 0x05, 1, 0, 0, 0, 0}), 0, u, tag), kMalformed);
  // Five content bytes are accepted when the first is the zero that keeps the value positive; with
  // a 1 there, as above, the value would need more than 32 bits.
  EXPECT_EQ(GetUnsigned(bytes({0x41, 0x05, 0, 0xFF, 0xFF, 0xFF, 0xFF}), 0, u, tag), kOk);
  EXPECT_EQ(u, 4294967295u);
  EXPECT_EQ(GetUnsigned64(bytes({0x46, 0x00}), 0, u64, tag), kMalformed);
  EXPECT_EQ(GetUnsigned64(bytes({0x46, 0x09, 1, 0, 0, 0, 0, 0, 0, 0, 0}), 0, u64, tag), kMalformed);

  std::string text;
  // Content ending inside a sub-identifier, and a sub-identifier past 32 bits.
  EXPECT_EQ(GetObjectId(bytes({0x06, 0x02, 0x2B, 0x81}), 0, text, tag), kMalformed);
  // The five bytes after 0x2B make 16 * 2^28 = 2^32, one more than 32 bits can hold.
  EXPECT_EQ(GetObjectId(bytes({0x06, 0x06, 0x2B, 0x90, 0x80, 0x80, 0x80, 0x00}), 0, text, tag),
            kMalformed);
  // The first content byte yields two numbers and the others one each, so 256 bytes would make 257
  // numbers. The 255 bytes below make 256, the most that is accepted.
  std::string tooMany = bytes({0x06, 0x82, 0x01, 0x00}) + std::string(256, '\x01');
  EXPECT_EQ(GetObjectId(tooMany, 0, text, tag), kMalformed);
  std::string most = bytes({0x06, 0x81, 0xFF}) + std::string(255, '\x01');
  EXPECT_EQ(GetObjectId(most, 0, text, tag), kOk);

  // A bad element before the one asked for spoils the position.
  EXPECT_EQ(GetRaw(bytes({0x04, 0x05, 'a', 0x04, 0x01, 'b'}), 1, text, tag), kMalformed);
  // The header promises three content bytes, but two follow.
  const std::string cut = bytes({0x30, 0x03, 0x02, 0x01});
  std::string_view view = cut;
  EXPECT_EQ(EnterConstructed(view, tag), kMalformed);
}

TEST(BerTest, ObjectIdTextsThatCannotBeWritten) {
  std::string out;
  std::string numbers256 = "1.3";
  // Starts from two numbers and adds 254, which reaches the limit of 256 exactly.
  for (int i = 2; i < 256; ++i) numbers256 += ".1";
  EXPECT_EQ(BuildObjectId(out, numbers256), kOk);
  EXPECT_EQ(BuildObjectId(out, numbers256 + ".1"), kCannotEncode);
  EXPECT_EQ(BuildObjectId(out, "3.1"), kCannotEncode);
  // Below a first number of 0 or 1 the second must stay under 40: 1.40 would be coded as 80, which
  // reads back as 2.0.
  EXPECT_EQ(BuildObjectId(out, "1.40"), kCannotEncode);
  // A large first arc is not cut to 8 bits: 2.300 is 380, two base-128 bytes.
  out.clear();
  EXPECT_EQ(BuildObjectId(out, "2.300"), kOk);
  EXPECT_EQ(hex(out), "06 02 82 7C");
}

TEST(BerTest, TextConversions) {
  // The text conversions report no error: they stop at the first character that does not fit and
  // keep what was read, which is 0 if there was nothing.
  EXPECT_EQ(TextToInt32(""), 0);
  EXPECT_EQ(TextToInt32("-42x"), -42);
  // A number too large for the type is not refused: 2^32 - 1 comes back as -1, and 2^64 below
  // comes back as 0.
  EXPECT_EQ(TextToInt32("4294967295"), -1);
  EXPECT_EQ(TextToInt32("abc"), 0);
  EXPECT_EQ(TextToUInt64("18446744073709551615"), ~0ull);
  EXPECT_EQ(TextToUInt64("18446744073709551616"), 0u);
  EXPECT_EQ(TextToUInt64("12.5"), 12u);
  EXPECT_EQ(UInt64ToText(0), "0");
  EXPECT_EQ(Int32ToText(-5), "-5");
  EXPECT_EQ(UInt32ToText(4294967295u), "4294967295");
  EXPECT_EQ(AddressBytesToText(bytes({10, 1, 2, 255})), "10.1.2.255");
}

}  // namespace
