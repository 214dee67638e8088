// Round trips against Python's base64, binascii and urllib.parse: what we
// encode Python decodes to the input, and what Python encodes we decode to
// the input (quoted-printable line ends compared as line ends).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/transfer_codecs.h"
#include "tests/mail/mail_peer.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace mail;
using mail_test::normalizeLineEnds;
using testing_support::readFile;
using testing_support::TempDir;

// Takes each input through base64, quoted-printable, uuencode and URL coding, in both directions,
// against a Python peer. The inputs and our encodings go to a temporary folder, the peer runs once
// over that folder, and its own encodings are then read back and decoded here. Our encodings are
// judged only by the peer's exit status, so they must all be written before it starts.
std::vector<std::string> Inputs() {
  auto bytes = [](size_t n) {
    std::string s;
    // The values lie between 33 and 232, so these inputs hold no blanks, line ends or zero bytes.
    for (size_t i = 0; i < n; ++i) s += static_cast<char>(0x21 + (i * 37) % 200);
    return s;
  };
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // In base64, 54 bytes need no padding, while 53 end in one "=" and 55 in two.
  return {"",
          bytes(1),
          bytes(53),
          bytes(54),
          bytes(55),
          all,
          std::string(75, 'x') + "\n" + std::string(75, 'y'),
          std::string(76, 'x') + "\n" + std::string(76, 'y') + "\n",
          "trailing blanks  \nand a tab\t\n \t \nend  ",
          "CR LF\r\nlines\r\nhere\r\n",
          "lone LF\nlines\nhere",
          "mixed \xC3\xA9 = sign and ~ tilde & ampersand +plus"};
}

TEST(CodecsPeer, RoundTripsWithPython) {
  TempDir dir;
  const std::vector<std::string> inputs = Inputs();
  auto encode = [](int kind, const std::string& in) {
    // The stream fills this buffer in place, and its position afterwards gives the length to keep.
    std::string out(EstimateQpEncoded(in.size()) + 512, '\0');
    MemoryDataStream source(in.data(), in.size());
    MemoryDataStream destination(out.data(), out.size());
    int rc = 0;
    switch (kind) {
      case 0: rc = EncodeBase64(source, destination); break;
      case 1:
        source.SetBinary(false);
        rc = EncodeQuotedPrintable(source, destination);
        break;
      case 2: rc = Uuencode(source, destination, "data.bin", "644", 0, 0); break;
      case 3: rc = EncodeUrl(source, destination); break;
    }
    EXPECT_EQ(rc, 0);
    out.resize(destination.Position());
    return out;
  };
  const char* kinds[] = {"b64", "qp", "uu", "url"};
  for (size_t i = 0; i < inputs.size(); ++i) {
    dir.write("in_" + std::to_string(i), inputs[i]);
    for (int k = 0; k < 4; ++k)
      dir.write(std::string("ours_") + kinds[k] + "_" + std::to_string(i), encode(k, inputs[i]));
  }
  auto run = mail_test::runMailPeer("codecs", dir.str(), std::to_string(inputs.size()));
  // The loop below reads files the peer has to write, so a failed run ends the test here.
  ASSERT_EQ(run.status, 0) << run.output;

  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string& want = inputs[i];
    auto py = [&](const char* kind) {
      return readFile(dir.path() / (std::string("py_") + kind + "_" + std::to_string(i)));
    };
    auto decode = [&](int kind, const std::string& in) {
      std::string out(in.size() * 2 + 16, '\0');
      MemoryDataStream source(in.data(), in.size());
      MemoryDataStream destination(out.data(), out.size());
      int rc = 0;
      // Kind 2 has no case because uuencoded data is decoded to a file further down.
      switch (kind) {
        case 0: rc = DecodeBase64(source, destination); break;
        case 1:
          source.SetBinary(false);
          destination.SetBinary(false);
          rc = DecodeQuotedPrintable(source, destination);
          break;
        case 3: rc = DecodeUrl(source, destination); break;
      }
      EXPECT_EQ(rc, 0);
      out.resize(destination.Position());
      return out;
    };
    EXPECT_EQ(decode(0, py("b64")), want) << i;
    // Only CR LF pairs become LF, so the lone CR among the 256 byte values must survive.
    EXPECT_EQ(normalizeLineEnds(decode(1, py("qp"))), normalizeLineEnds(want)) << i;
    EXPECT_EQ(decode(3, py("url")), want) << i;
    // uu into a file of the folder's own.
    std::string uu = py("uu");
    MemoryDataStream source(uu.data(), uu.size());
    FileDataStream output(nullptr, true, 0);
    std::string name = dir.str() + "/out_" + std::to_string(i) + "/";
    std::filesystem::create_directory(name);
    // The name goes in as a folder and must come back as the decoded file's path, which readFile
    // opens below.
    ASSERT_EQ(Uudecode(source, output, &name, true, nullptr), 0) << i;
    // The stream is still open, so buffered bytes must be written out before the file is read.
    output.Flush();
    EXPECT_EQ(readFile(name), want) << i;
  }
}

}  // namespace
