// The cipher library's formats, AES modes and CRC-32 against programs no
// one here wrote: coreutils' basenc and base64, Python's binascii and zlib,
// and openssl enc, each on random data.

#include <gtest/gtest.h>

#include <random>

#include "kits/cipher.h"
#include "kits/crc32.h"
#include "kits/library_units.h"
#include "kits/string_formats.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace kits;
using testing_support::readFile;
using testing_support::runProgram;
using testing_support::TempDir;

// The callers seed rng with a constant, so each run tests the same bytes and a failure can be
// repeated. The bytes cover the whole range, NUL included.
std::string randomBytes(std::mt19937& rng, size_t n) {
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(rng() & 0xFF);
  return out;
}

// Lower-case digits, high half first: the byte 0x3F gives "3f". The loop variable is unsigned
// because a negative char from 0x80 up would index before the table.
std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
  return out;
}

// Runs a shell command line over the file "in" of dir and answers the
// file "out".
std::string peer(const TempDir& dir, const std::string& input, const std::string& command) {
  dir.write("in", input);
  // The output of the call before must go first, or a command that wrote nothing would be compared
  // on stale bytes.
  std::filesystem::remove(dir.path() / "out");
  const auto run = runProgram({"/bin/sh", "-c", "cd '" + dir.str() + "' && " + command},
                              testing_support::environmentWithout({}), std::chrono::seconds(60));
  EXPECT_EQ(run.status, 0) << command << "\n" << run.output;
  return readFile(dir.path() / "out");
}

TEST(CipherLibraryPeers, HexadecimalAndBase64AsCoreutilsWriteThem) {
  TLibraryUnits units;
  TempDir dir;
  std::mt19937 rng(56);
  // 1 and 2 bytes leave an unfinished base64 group of three and 3 fill it exactly. 57 bytes make
  // 76 characters, and 1000 leave one byte over.
  for (size_t n : {0u, 1u, 2u, 3u, 57u, 1000u}) {
    const std::string data = randomBytes(rng, n);
    // -w0 turns line wrapping off, so the output is one line without a line feed and can be
    // compared as it stands.
    EXPECT_EQ(StrToFormat(data, fmtHEX), peer(dir, data, "basenc --base16 -w0 < in > out"));
    EXPECT_EQ(StrToFormat(data, fmtMIME64), peer(dir, data, "base64 -w0 < in > out"));
    // And back from what they wrote, line breaks included.
    EXPECT_EQ(FormatToStr(peer(dir, data, "basenc --base16 -w 10 < in > out"), fmtHEX), data);
    // 7 is no multiple of 4, so the line breaks fall inside base64 groups and the decoder has to
    // carry a group across them.
    EXPECT_EQ(FormatToStr(peer(dir, data, "base64 -w 7 < in > out"), fmtMIME64), data);
  }
}

TEST(CipherLibraryPeers, UUCodingAsPythonsBinasciiWritesEachGroup) {
  TLibraryUnits units;
  TempDir dir;
  std::mt19937 rng(5656);
  // b2a_uu takes at most 45 bytes a call, hence the slices. [:-1] drops the line feed it puts
  // after each group, so the groups follow each other directly: 46 bytes give 61 characters, then
  // 5.
  dir.write("uu.py",
            "import binascii\n"
            "d = open('in', 'rb').read()\n"
            "open('out', 'wb').write(b''.join(binascii.b2a_uu(d[i:i + 45])[:-1]\n"
            "                                 for i in range(0, len(d), 45)))\n");
  for (size_t n : {1u, 44u, 45u, 46u, 90u, 200u}) {
    const std::string data = randomBytes(rng, n);
    const std::string python = peer(dir, data, "/usr/bin/python3 uu.py");
    EXPECT_EQ(StrToFormat(data, fmtUU), python) << n;
    EXPECT_EQ(FormatToStr(python, fmtUU), data) << n;
  }
}

TEST(CipherLibraryPeers, AesModesAsOpensslEncOnWholeBlocks) {
  TempDir dir;
  std::mt19937 rng(4140);
  const struct {
    TCipherMode mode;
    // The peer of cmCFB is cfb8, which feeds back one byte at a time; openssl's plain cfb feeds
    // back whole blocks and would give other bytes.
    const char* name;
  } modes[] = {{TCipherMode::cmECB, "ecb"}, {TCipherMode::cmCBC, "cbc"}, {TCipherMode::cmCFB, "cfb8"}};
  for (size_t keyBytes : {16u, 24u, 32u}) {
    for (const auto& m : modes) {
      SCOPED_TRACE(std::string(m.name) + " " + std::to_string(keyBytes));
      const std::string key = randomBytes(rng, keyBytes);
      const std::string iv = randomBytes(rng, 16);
      // 80 bytes are five whole blocks. With -nopad openssl refuses a partial block in ECB and
      // CBC, so a length such as 81 could not be compared.
      const std::string data = randomBytes(rng, 16 * 5);
      TCipher_AES aes;
      aes.Mode = m.mode;
      aes.Init(key, iv);
      std::string command = "openssl enc -aes-" + std::to_string(keyBytes * 8) + "-" + m.name +
                            " -nopad -K " + hex(key);
      if (m.mode != TCipherMode::cmECB) command += " -iv " + hex(iv);
      const std::string coded = aes.EncodeString(data);
      EXPECT_EQ(hex(coded), hex(peer(dir, data, command + " -in in -out out")));
      // Encoding moved the chain on; Done() takes it back to the vector, so that decoding starts
      // where encoding did.
      aes.Done();
      EXPECT_EQ(aes.DecodeString(coded), data);
      EXPECT_EQ(peer(dir, coded, command + " -d -in in -out out"), data);
    }
  }
}

TEST(CipherLibraryPeers, Crc32AsZlib) {
  TempDir dir;
  std::mt19937 rng(32);
  dir.write("crc.py",
            "import zlib\n"
            "open('out', 'w').write(str(zlib.crc32(open('in', 'rb').read())))\n");
  for (size_t n : {0u, 1u, 4u, 1000u, 65537u}) {
    const std::string data = randomBytes(rng, n);
    // CRC32 inverts neither the start value nor the result, while zlib does both itself, so both
    // are done here.
    const uint32_t ours = CRC32(0xFFFFFFFF, data) ^ 0xFFFFFFFF;
    EXPECT_EQ(std::to_string(ours), peer(dir, data, "/usr/bin/python3 crc.py")) << n;
  }
}

}  // namespace
