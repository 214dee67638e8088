// The cipher framework on literal vectors: AES of FIPS-197, the modes on
// vectors worked out block by block beside the code, the MACs, the
// initialisation rules and the error texts.

#include <gtest/gtest.h>

#include "kits/cipher.h"
#include "kits/collation.h"
#include "kits/crc32.h"
#include "kits/library_units.h"
#include "kits/string_formats.h"

namespace {

using namespace kits;

// Takes two digits at a time: "69c4" gives the bytes 0x69 and 0xC4. An odd last digit is dropped,
// and std::stoi throws on a pair that does not start with a number.
std::string unhex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
  return out;
}

// Feedback() and Vector() are compared as hexadecimal text, so that a mismatch prints in the form
// of the literals.
std::string hexOf(const std::vector<uint8_t>& bytes) {
  return hex(std::string(bytes.begin(), bytes.end()));
}

// Makes keys and vectors that count up or down: range(0, 16) is 00 to 0f, and range(15, 16, -1) is
// 0f to 00.
std::string range(int from, int count, int step = 1) {
  std::string out;
  for (int i = 0; i < count; ++i) out += static_cast<char>(from + i * step);
  return out;
}

TEST(CipherAES, FipsVectorsForEachKeyLength) {
  const std::string plain = unhex("00112233445566778899aabbccddeeff");
  const struct {
    int keyBytes;
    const char* cipher;
  } vectors[] = {{16, "69c4e0d86a7b0430d8cdb78070b4c55a"},
                 {24, "dda97ca4864cdfe06eaf70a0ec0d7191"},
                 {32, "8ea2b7ca516745bfeafc49904b496089"}};
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.keyBytes);
    TCipher_AES aes;
    aes.Mode = TCipherMode::cmECB;
    aes.Init(range(0, v.keyBytes));
    EXPECT_EQ(hex(aes.EncodeString(plain)), v.cipher);
    // ECB carries nothing from one block to the next, so the decoding needs no Done() before it.
    EXPECT_EQ(aes.DecodeString(unhex(v.cipher)), plain);
  }
  // A short key is zero-padded to the next length.
  TCipher_AES shortKey, padded;
  shortKey.Mode = padded.Mode = TCipherMode::cmECB;
  shortKey.Init(std::string("abc"));
  padded.Init(std::string("abc") + std::string(13, '\0'));
  EXPECT_EQ(shortKey.EncodeString(plain), padded.EncodeString(plain));
}

// Key 00..0f, vector 0f..00, the 50 bytes below; worked out with the mode
// rules over single-block AES.
const std::string kPlain = "The quick brown fox jumps over the lazy dog. 12345";

// 50 bytes are three whole blocks and two bytes over, and the coded text is 50 bytes as well:
// these modes add no padding. CTS and CBC agree on the first block and part from the second on.
TEST(CipherAES, ModesOnLiteralVectors) {
  const struct {
    TCipherMode mode;
    size_t length;
    const char* cipher;
    // What the chain holds after encoding. For CBC it is the third coded block, a590...4753,
    // untouched by the two bytes over. For CFB it is the last 16 of the 20 coded bytes. For OFB it
    // is the last 16 key stream bytes: the fifth coded byte 52 XOR 'q' (71) gives 23, its first
    // byte.
    const char* feedback;
  } vectors[] = {
      {TCipherMode::cmCTS, 50,
       "6f40de04ce96f3426280fc4c87d9209a2918f4c5c87f0a56a25170251811cfe8bdbc2e56ee14cbb35521840b8"
       "7e078c8d5f3",
       "f4ea099be3f73baf92f60d661b2a96ba"},
      {TCipherMode::cmCBC, 50,
       "6f40de04ce96f3426280fc4c87d9209aa2112afaf1970696d85445e1ff6817dba590ff906eb948ed8dd72dce1"
       "c99475355e6",
       "a590ff906eb948ed8dd72dce1c994753"},
      {TCipherMode::cmOFB, 20, "74ed6a1e528e5f26bd1331fd549aa0ec9e32cbd7",
       "23fb3645d633538f3bedceccf85db3f7"},
      {TCipherMode::cmCFB, 20, "745c0f0abd994b0db7824043a0452daf9e719397",
       "bd994b0db7824043a0452daf9e719397"},
  };
  for (const auto& v : vectors) {
    SCOPED_TRACE(static_cast<int>(v.mode));
    TCipher_AES aes;
    aes.Mode = v.mode;
    aes.Init(range(0, 16), range(15, 16, -1));
    const std::string plain = kPlain.substr(0, v.length);
    EXPECT_EQ(hex(aes.EncodeString(plain)), v.cipher);
    // Read before Done(), which resets the chain for the decoding below.
    EXPECT_EQ(hexOf(aes.Feedback()), v.feedback);
    aes.Done();
    EXPECT_EQ(aes.DecodeString(unhex(v.cipher)), plain);
  }
}

// The expected values are the feedbacks of ModesOnLiteralVectors for the same key, vector and
// text: a MAC mode runs the same chain as its plain mode and only keeps the coded bytes back. A
// change to one of those chains therefore has to show in both tests.
TEST(CipherAES, MacModesLeaveTheDataAndGiveTheFeedback) {
  const struct {
    TCipherMode mode;
    size_t length;
    const char* mac;
  } vectors[] = {{TCipherMode::cmCTSMAC, 50, "f4ea099be3f73baf92f60d661b2a96ba"},
                 {TCipherMode::cmCBCMAC, 50, "a590ff906eb948ed8dd72dce1c994753"},
                 {TCipherMode::cmCFBMAC, 20, "bd994b0db7824043a0452daf9e719397"}};
  for (const auto& v : vectors) {
    TCipher_AES aes;
    aes.Mode = v.mode;
    aes.Init(range(0, 16), range(15, 16, -1));
    const std::string plain = kPlain.substr(0, v.length);
    EXPECT_EQ(aes.EncodeString(plain), plain);
    EXPECT_EQ(hexOf(aes.Feedback()), v.mac);
  }
}

TEST(CipherAES, InitialisationRules) {
  TCipher_AES aes;
  aes.Mode = TCipherMode::cmCBC;
  // Turns a thrown rtl::Exception into its text. A call that does not throw gives "no error", so a
  // missing exception fails as a text mismatch.
  auto message = [&](auto call) {
    try {
      call();
    } catch (const rtl::Exception& e) {
      return e.Message();
    }
    return std::string("no error");
  };
  // The mode is set but no key has been given, and that alone is not enough to encode.
  EXPECT_EQ(message([&] { aes.EncodeString("x"); }),
            "TCipher_AES is not initialized call Init() or InitKey() before.");
  // Without a vector the feedback starts as the encrypted zero block.
  aes.Init(range(0, 16));
  EXPECT_EQ(hexOf(aes.Vector()),
            "c6a13b37878f5b826f4f8162a1c8d879");
  // A key longer than 32 bytes is cut, or refused while the check is on.
  TCipher_AES longKey, cut;
  longKey.Mode = cut.Mode = TCipherMode::cmECB;
  // The bytes 32 to 39 fall away, which leaves the same key as the one given to cut.
  longKey.Init(range(0, 40));
  cut.Init(range(0, 32));
  EXPECT_EQ(longKey.EncodeString(kPlain.substr(0, 16)), cut.EncodeString(kPlain.substr(0, 16)));
  // The switch is static, so it holds for every cipher object. It has to be turned off again
  // below, or later tests in this process would run with the check on.
  TCipher::CheckCipherKeySize = true;
  EXPECT_EQ(message([&] { longKey.Init(range(0, 40)); }),
            "Length from Encryptionkey is invalid.\r\nKeysize for TCipher_AES must be to 0-32 bytes");
  TCipher::CheckCipherKeySize = false;
  // Protect wipes the vector and feedback and leaves the cipher unusable.
  aes.Protect();
  EXPECT_FALSE(aes.Initialized());
  EXPECT_EQ(aes.Vector(), std::vector<uint8_t>(16, 0));
  EXPECT_THROW(aes.EncodeString("x"), ECipherException);
}

TEST(CipherAES, ProtectionChainsRefuseCycles) {
  TCipher_AES a, b;
  a.Mode = b.Mode = TCipherMode::cmCBC;
  a.Init(std::string("first key"));
  b.Init(std::string("second key"));
  // From here on a works together with b, so b's chain moves too when a encodes. That is why both
  // need Done() before the decoding.
  a.SetProtection(&b);
  const std::string plain = kPlain.substr(0, 32);
  const std::string coded = a.EncodeString(plain);
  a.Done();
  b.Done();
  EXPECT_EQ(a.DecodeString(coded), plain);
  try {
    // a already leads to b, so this link would close the ring. It is refused when it is set, not
    // at the next encoding.
    b.SetProtection(&a);
    FAIL() << "a cycle was taken";
  } catch (const EProtection& e) {
    EXPECT_EQ(e.Message(), "Circular Protection detected, Protection Object is invalid.");
  }
}

// The inner block bounds the life of units: its constructor registers the library's parts, and its
// destructor has run by the time the last two checks look.
TEST(CipherLibrary, StartUpRegistersAndShutDownEmpties) {
  {
    TLibraryUnits units;
    EXPECT_EQ(RegisteredCiphers(), std::vector<std::string>{"AES"});
    // An assertion, since the next line calls through the pointer. The lower-case name shows that
    // the lookup ignores case.
    ASSERT_NE(FindCipher("aes"), nullptr);
    EXPECT_EQ(FindCipher("AES")->Create()->ClassName(), "TCipher_AES");
    EXPECT_EQ(CurrentCollation(), &units.Collation());
    EXPECT_TRUE(units.TableEngine().Tables.empty());
    EXPECT_TRUE(units.TableEngine().Manager.Items.empty());
  }
  EXPECT_TRUE(RegisteredCiphers().empty());
  EXPECT_EQ(CurrentCollation(), nullptr);
}

TEST(Crc32, CheckValueWithoutFinalInversion) {
  // 0xCBF43926 is the published check value of CRC-32 for these nine digits. CRC32 returns the
  // running value uninverted, so the caller does the final XOR.
  EXPECT_EQ(CRC32(0xFFFFFFFF, "123456789") ^ 0xFFFFFFFF, 0xCBF43926u);
  // Empty input hands the running value back unchanged, whatever it is.
  EXPECT_EQ(CRC32(0xFFFFFFFF, ""), 0xFFFFFFFFu);
  EXPECT_EQ(CRC32(0, ""), 0u);
  // The running value goes on where it stopped.
  EXPECT_EQ(CRC32(CRC32(0xFFFFFFFF, "1234"), "56789"), CRC32(0xFFFFFFFF, "123456789"));
}

TEST(Collation, RanksFollowTheLocaleOrder) {
  // C.utf8 orders by code point: Windows-1252's 0x80..0x9F hold the high
  // ones (the trade mark sign U+2122 last).
  const TCollationTable table = BuildCollationTable("C.utf8");
  // Without the locale's own order the ranks below would mean nothing, so the test stops here.
  ASSERT_TRUE(table.LocaleOrder);
  EXPECT_LT(table.Rank['A'], table.Rank['B']);
  EXPECT_LT(table.Rank['Z'], table.Rank['a']);
  EXPECT_EQ(table.Rank[0x99], 255);
  // Byte 0x80 is the euro sign, U+20AC, and 0xFF is U+00FF, so the smaller byte gets the higher
  // rank.
  EXPECT_GT(table.Rank[0x80], table.Rank[0xFF]);
  // Holds only if Rank gives each byte a rank of its own: were two bytes to share one, Inverse
  // could return just one of them.
  for (int c = 0; c < 256; ++c) EXPECT_EQ(table.Inverse[table.Rank[c]], c);
  // The case tables take a rank and give a rank, not a byte; index them with Rank[c], never with c
  // itself.
  EXPECT_EQ(table.UpperCase[table.Rank['q']], table.Rank['Q']);
  EXPECT_EQ(table.LowerCase[table.Rank['Q']], table.Rank['q']);
  // A locale this system lacks orders as "C".
  const TCollationTable missing = BuildCollationTable("xx_NOWHERE.UTF-8");
  EXPECT_EQ(missing.Rank, BuildCollationTable("C").Rank);
}

}  // namespace
