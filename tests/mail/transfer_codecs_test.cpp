// The codecs through memory and file streams: fixed cases, lines cut by the
// read limit, buffer bounds, volumes and uudecoding's file name.
#include "mail/transfer_codecs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime/paths.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace mail;
using testing_support::readFile;
using testing_support::TempDir;

// Checks the transfer codecs by running them between in-memory streams, and for the file and
// volume cases through streams on a temporary folder. Apply passes through RunCodec, which sets up
// both streams, picks the codec and cuts the output to what was written; tests that need a tight
// buffer or a return code build the streams or call RunCodec themselves. A stream keeps its own
// position and mode, so each run starts from fresh ones. The volume test also replaces the
// process-wide drive map and puts the saved one back at its end.
enum class Codec { Base64, UnBase64, Qp, UnQp, Url, UnUrl };

// Runs one codec from memory into memory of the given capacity; text mode as
// the MIME engine uses it for quoted-printable.
int RunCodec(Codec codec, const std::string& input, std::string& output, size_t capacity = 0) {
  // Four times the input leaves room for quoted-printable, where one byte can become three
  // characters plus its share of soft line breaks. The 64 covers short and empty input: one byte
  // of base64 already gives six characters with its line end. Since 0 selects this default, a
  // zero-sized destination can't be asked for here.
  if (capacity == 0) capacity = 4 * input.size() + 64;
  output.assign(capacity, '\0');
  MemoryDataStream source(input.data(), input.size());
  MemoryDataStream destination(output.data(), capacity);
  int rc = 0;
  switch (codec) {
    case Codec::Base64: rc = EncodeBase64(source, destination); break;
    case Codec::UnBase64: rc = DecodeBase64(source, destination); break;
    case Codec::Qp:
      // Only the source goes into text mode; the destination stays as constructed, so the expected
      // strings show the CR LF written by the encoder itself.
      source.SetBinary(false);
      rc = EncodeQuotedPrintable(source, destination);
      break;
    case Codec::UnQp: rc = DecodeQuotedPrintable(source, destination); break;
    case Codec::Url: rc = EncodeUrl(source, destination); break;
    case Codec::UnUrl: rc = DecodeUrl(source, destination); break;
  }
  // Position is the number of bytes written, so this drops the zero fill behind them. It runs
  // after a failure too, leaving the part that was written.
  output.resize(destination.Position());
  return rc;
}

std::string Apply(Codec codec, const std::string& input) {
  std::string output;
  // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value. A
  // failed codec is recorded and its partial output still goes to the caller's comparison.
  EXPECT_EQ(RunCodec(codec, input, output), 0);
  return output;
}

TEST(TransferCodecs, FixedCases) {
  std::string line72;
  // Three "x" encode to "eHh4", so 18 groups make the 72 characters of one full line from 54
  // bytes. A 55th byte starts a new line as "eA==".
  for (int i = 0; i < 18; ++i) line72 += "eHh4";
  struct Case {
    Codec codec;
    std::string in, out;
  } cases[] = {
      {Codec::Base64, "", ""},
      {Codec::Base64, std::string(54, 'x'), line72 + "\r\n"},
      {Codec::Base64, std::string(55, 'x'), line72 + "\r\neA==\r\n"},
      {Codec::Base64, "M", "TQ==\r\n"},
      {Codec::Base64, "Ma", "TWE=\r\n"},
      {Codec::Qp, std::string(100, 'a') + "\n",
       std::string(75, 'a') + "=\r\n" + std::string(25, 'a') + "\r\n"},
      {Codec::Qp, "a=b\x7F\xE9 \n", "a=3Db=7F=E9=20\r\n"},
      {Codec::Qp, "tab\there\t\n", "tab\there=09\r\n"},
      {Codec::UnQp, "a=3Db", "a=b"},
      {Codec::UnQp, "a=\nb\n", "ab\n"},
      {Codec::UnQp, "=ZZ", "=ZZ"},
      {Codec::UnQp, "=e9=4", "\xE9=4"},
      {Codec::UnQp, "last line\nno end", "last line\nno end"},
      {Codec::Url, "a b&c~@*/-._", "a+b%26c%7E@*/-._"},
      {Codec::UnUrl, "a+b%26c%7e%zz%4", "a b&c~%zz%4"},
      {Codec::UnUrl, "one\ntwo\r\n", "onetwo\r"},
      {Codec::UnBase64, "  TWFu\r\n", "Man"},
      {Codec::UnBase64, "TQ\nTQ\n", "MM"},         // a group never spans lines
      {Codec::UnBase64, "TW*Fu!\n", "Man"},       // strangers inside a line are skipped
      {Codec::UnBase64, "TQ==\nTWE=\n", "MMa"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Apply(c.codec, c.in), c.out) << "input: " << c.in;
  }
}

TEST(TransferCodecs, FullMemoryDestinationKeepsWhatFitted) {
  std::string out;
  MemoryDataStream source("0123456789A", 11);
  out.assign(10, '\0');
  MemoryDataStream destination(out.data(), 10);
  // Eleven bytes go into ten: the call reports the full buffer, yet the first ten bytes stay in
  // place.
  EXPECT_EQ(CopyStream(source, destination), kOutputFull);
  EXPECT_EQ(out, "0123456789");
  // Later writes keep failing; a text-mode LF with one byte of room stays alone.
  EXPECT_EQ(destination.PutChar('x'), kOutputFull);
  std::string two(2, '\0');
  MemoryDataStream text(two.data(), 2);
  text.SetBinary(false);
  EXPECT_EQ(text.PutChar('a'), 0);
  // The "a" has used one of the two bytes, and CR LF would need two more. The LF is stored alone
  // and the call still reports failure, so the return code doesn't mean that nothing was written.
  EXPECT_EQ(text.PutChar('\n'), kOutputFull);
  EXPECT_EQ(two, "a\n");
}

// Escapes and base64 groups cut by the read limit of 271 bytes are completed
// from the next read, and long encoded lines decode whole.
TEST(TransferCodecs, LinesLongerThanOneReadDecodeWhole) {
  // The escape starts at offsets 265 to 274, so the limit falls before, inside and after it. With
  // 270 characters in front, a read of 271 bytes ends on the "=" and "3D" arrives with the next
  // one.
  for (size_t pad = 265; pad < 275; ++pad) {
    std::string prefix(pad, 'a');
    EXPECT_EQ(Apply(Codec::UnQp, prefix + "=3D=\nb\n"), prefix + "=b\n") << pad;
    EXPECT_EQ(Apply(Codec::UnUrl, prefix + "%41%42"), prefix + "AB") << pad;
  }
  std::string data;
  // 7 and 256 share no factor, so 600 steps produce every byte value. 600 is also a multiple of 3,
  // which gives 800 base64 characters with no "=" at the end.
  for (int i = 0; i < 600; ++i) data += static_cast<char>(i * 7);
  std::string encoded = Apply(Codec::Base64, data);
  std::string oneLine;
  for (char c : encoded)
    if (c != '\r' && c != '\n') oneLine += c;
  // A base64 group has four characters, so zero to three leading blanks move the read limit to
  // each possible place within a group.
  for (size_t cut = 0; cut < 4; ++cut) {
    std::string shifted = std::string(cut, ' ') + oneLine + "\n";
    EXPECT_EQ(Apply(Codec::UnBase64, shifted), data) << cut;
  }
}

// Every output buffer is sized from the estimates, so the sizes that once
// overflowed them now fit.
TEST(TransferCodecs, EstimatesBoundTheOutput) {
  // Six of every seven bytes here are outside ASCII and grow to three characters each, close to
  // the worst case for quoted-printable.
  std::string cyrillic;
  while (cyrillic.size() < 640) cyrillic += "\xD0\x9F\xD1\x80\xD0\xB8 ";
  std::string ascii;
  while (ascii.size() < 64 * 1024) ascii += "line of plain text\n";
  std::string binary;
  for (int i = 0; i < 5000; ++i) binary += static_cast<char>(i % 256);
  std::string lfs(3000, '\n');
  for (const std::string* input : {&cyrillic, &ascii, &binary, &lfs}) {
    std::string encoded, decoded;
    // The capacity is exactly the estimate. A destination that is too small makes the codec return
    // kOutputFull, so a result of 0 proves that the estimate was enough.
    EXPECT_EQ(RunCodec(Codec::Qp, *input, encoded, EstimateQpEncoded(input->size())), 0);
    EXPECT_EQ(RunCodec(Codec::Base64, *input, encoded, EstimateBase64Encoded(input->size())), 0);
    EXPECT_EQ(RunCodec(Codec::UnBase64, encoded, decoded, EstimateBase64Decoded(encoded.size())), 0);
    EXPECT_EQ(decoded, *input);
    // Quoted-printable decoded in text mode: every LF may grow to CR LF.
    MemoryDataStream src(input->data(), input->size());
    std::vector<char> out(EstimateQpDecoded(input->size()));
    MemoryDataStream dst(out.data(), out.size());
    // The raw input is decoded as if it were quoted-printable, and only the return code matters.
    // The 3000 bare LFs are the hard case: in text mode they become 6000 bytes.
    src.SetBinary(false);
    dst.SetBinary(false);
    EXPECT_EQ(DecodeQuotedPrintable(src, dst), 0);
  }
}

TEST(TransferCodecs, QuotedPrintableLinesStayWithin76Characters) {
  std::string input;
  // The periods 5 and 7 keep shifting escapes and blanks against the line end, so soft breaks meet
  // them at different columns.
  for (int i = 0; i < 3000; ++i) input += (i % 5 == 0) ? '\xE9' : (i % 7 == 0 ? ' ' : 'x');
  // A blank or tab before a line end must be escaped, which adds two characters at the worst
  // place: 73 "z" and "=09" come to exactly 76.
  input += std::string(74, 'y') + " \n" + std::string(73, 'z') + "\t\n";
  std::string encoded = Apply(Codec::Qp, input);
  size_t start = 0;
  while (start < encoded.size()) {
    size_t end = encoded.find("\r\n", start);
    // This has to stop the test: with npos, end + 2 wraps round to 1 and the loop would never
    // finish. It also demands a CR LF after the last line.
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - start, 76u) << encoded.substr(start, end - start);
    start = end + 2;
  }
}

TEST(TransferCodecs, ProgressStepsUpToTheEnd) {
  std::vector<int> seen;
  // The lambda captures nothing and reaches the vector through the user pointer, so the vector
  // must outlive the stream.
  auto record = [](void* user, int percent) { static_cast<std::vector<int>*>(user)->push_back(percent); };
  std::string data(1000, 'q');
  std::string out(2000, '\0');
  {
    MemoryDataStream source(data.data(), data.size(), record, &seen, 30);
    MemoryDataStream destination(out.data(), out.size());
    EXPECT_EQ(EncodeBase64(source, destination), 0);
  }
  // With a step of 30 the reports are multiples of 30, and the end is still reported as 100
  // although it is no multiple.
  EXPECT_EQ(seen, (std::vector<int>{0, 30, 60, 90, 100}));
}

TEST(TransferCodecs, FileStreamsTextAndBinary) {
  TempDir dir;
  const std::string name = (dir.path() / "out.txt").string();
  {
    FileDataStream file(nullptr, true, 0);
    ASSERT_EQ(file.Open(name, kAccessWrite, false, 0), 0);
    // Text mode turns each LF into CR LF, so four bytes become six on disk. The block then ends
    // the stream before the file is read back.
    EXPECT_EQ(file.WriteBlock("a\nb\n", 4), 0);
  }
  EXPECT_EQ(readFile(name), "a\r\nb\r\n");
  {
    FileDataStream file(nullptr, false, 0);
    // The second constructor argument is false here, and opening an existing file for writing is
    // refused. The same object can still be opened for reading afterwards.
    EXPECT_EQ(file.Open(name, kAccessWrite, true, 0), kFileExists);
    ASSERT_EQ(file.Open(name, kAccessRead, false, 0), 0);
    char line[300];
    EXPECT_EQ(file.ReadLine(line, 271), 2u);
    EXPECT_STREQ(line, "a\n");
    // ReadLine gave CR LF back as a single LF, but ReadBlock returns the bytes as stored: "b", CR
    // and LF make three.
    EXPECT_EQ(file.ReadBlock(line, 10), 3u);
  }
  FileDataStream missing(nullptr, false, 0);
  EXPECT_EQ(missing.Open((dir.path() / "none").string(), kAccessRead, true, 0), kCannotOpen);
  EXPECT_EQ(missing.Open(std::string(260, 'n'), kAccessRead, true, 0), kNameTooLong);
  EXPECT_STREQ(StreamErrorText(kCannotOpen), "Can't open the file for read (doesn't exist?)");
  EXPECT_STREQ(StreamErrorText(kOutputFull), "There's not enough space in output string");
  // A code without a text gives a null pointer, so callers must test the result before printing
  // it.
  EXPECT_EQ(StreamErrorText(10), nullptr);
}

TEST(TransferCodecs, VolumesSplitAndJoinAgain) {
  TempDir dir;
  rtl::DriveMap saved = rtl::driveMap();
  rtl::setDriveMap({{'C', dir.str()}});
  std::string data;
  for (int i = 0; i < 20000; ++i) data += static_cast<char>((i * 31) >> 3);
  {
    uint16_t counter = 2;
    std::filesystem::create_directory(dir.path() / "out");
    MemoryDataStream source(data.data(), data.size());
    FileDataStream volumes(&counter, true, kVolumeUue);
    ASSERT_EQ(volumes.Open("C:\\out\\msg???.txt", kAccessWrite, true, 0), 0);
    EXPECT_EQ(volumes.FileName(), (dir.path() / "out" / "msg002.UUE").string());
    EXPECT_EQ(Uuencode(source, volumes, "data.bin", "644", 3, 12000), 0);
    EXPECT_GT(counter, 2);
  }
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "out" / "msg003.UUE"));
  {
    // Reading must start from the number that writing started with, or the first volume, which
    // holds the "begin" line, would be missed.
    uint16_t counter = 2;
    FileDataStream volumes(&counter, false, kVolumeUue);
    ASSERT_EQ(volumes.Open("C:\\out\\msg???", kAccessRead, false, 0), 0);
    FileDataStream output(nullptr, true, 0);
    std::string folder = dir.str() + "/";
    std::string mode;
    EXPECT_EQ(Uudecode(volumes, output, &folder, true, &mode), 0);
    EXPECT_EQ(mode, "644");
  }
  EXPECT_EQ(readFile(dir.path() / "data.bin"), data);

  // Base64 over volumes, read back through the same numbering.
  {
    uint16_t counter = 0;
    MemoryDataStream source(data.data(), data.size());
    FileDataStream volumes(&counter, true, kVolumeB64);
    ASSERT_EQ(volumes.Open("C:\\b??", kAccessWrite, true, 0), 0);
    // 20000 bytes make 26668 base64 characters and 371 line ends, 27410 in all. That is more than
    // five times 5000, so the counter has to reach at least 5.
    EXPECT_EQ(EncodeBase64(source, volumes, 5000), 0);
    EXPECT_GE(counter, 5);
  }
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "b01.B64"));
  {
    uint16_t counter = 0;
    FileDataStream volumes(&counter, false, kVolumeB64);
    ASSERT_EQ(volumes.Open("C:\\b??", kAccessRead, true, 0), 0);
    std::string out(data.size() + 16, '\0');
    MemoryDataStream destination(out.data(), out.size());
    EXPECT_EQ(DecodeBase64(volumes, destination), 0);
    out.resize(destination.Position());
    EXPECT_EQ(out, data);
  }
  rtl::setDriveMap(saved);
}

TEST(TransferCodecs, UudecodeFailuresAndFileNames) {
  TempDir dir;
  std::string folder = dir.str() + "/";
  // The name is read and written: a folder ending in "/" is completed with the name from the data.
  // The output stream ends with the call, so the file can be read straight afterwards.
  auto decode = [&](const std::string& text, std::string* name) {
    MemoryDataStream source(text.data(), text.size());
    source.SetBinary(false);
    FileDataStream output(nullptr, true, 0);
    return Uudecode(source, output, name, true, nullptr);
  };
  std::string name = folder;
  EXPECT_EQ(decode("no begin here\n", &name), kNoUuBegin);
  name = folder;
  // "#" stands for three bytes (35 - 32) and "86)C" for the values 24, 22, 9 and 35, which are the
  // bits of "abc". The lone "`" is the empty closing line; with it present and "end" absent the
  // result is kNoUuEnd, without it kShortUuencoded.
  EXPECT_EQ(decode("begin 644 x.bin\n#86)C\n`\n", &name), kNoUuEnd);
  name = folder;
  EXPECT_EQ(decode("begin 644 y.bin\n#86)C\n", &name), kShortUuencoded);
  // The data names a file, never a folder.
  name = folder;
  EXPECT_EQ(decode("begin 644 ../../escape.bin\n#86)C\n`\nend\n", &name), 0);
  EXPECT_EQ(name, folder + "escape.bin");
  EXPECT_EQ(readFile(dir.path() / "escape.bin"), "abc");
  EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "escape.bin"));
  name = folder;
  EXPECT_EQ(decode("begin 644 C:\\windows\\evil.bin\n#86)C\n`\nend\n", &name), 0);
  EXPECT_EQ(name, folder + "evil.bin");
  // Once the folder part is cut off, these leave nothing, "." or "..", none of which can name a
  // file.
  for (const char* bad : {"begin 644 ..\n", "begin 644 .\n", "begin 644 \n", "begin 644 a/\n", "begin   \n"}) {
    name = folder;
    EXPECT_EQ(decode(std::string(bad) + "#86)C\n`\nend\n", &name), kNoUuName) << bad;
  }
  // A name chosen by the caller stands.
  name = folder + "chosen.bin";
  EXPECT_EQ(decode("begin 600 ignored\n#86)C\n`\nend\n", &name), 0);
  EXPECT_EQ(readFile(dir.path() / "chosen.bin"), "abc");
  // Without a name Uuencode refuses to start.
  MemoryDataStream source("x", 1);
  std::string out(64, '\0');
  MemoryDataStream destination(out.data(), out.size());
  EXPECT_EQ(Uuencode(source, destination, "", "644", 0, 0), kNoUuName);
}

TEST(TransferCodecs, UuencodeLayout) {
  std::string out(256, '\0');
  MemoryDataStream source("abc", 3);
  MemoryDataStream destination(out.data(), out.size());
  EXPECT_EQ(Uuencode(source, destination, "f.txt", "644", 0, 0), 0);
  out.resize(destination.Position());
  // The comparison is exact and includes the single blank written after the last line end.
  EXPECT_EQ(out, "begin 644 f.txt\r\n#86)C\r\n`\r\nend\r\n ");
}

TEST(TransferCodecs, EstimateFormulas) {
  // The estimates are upper bounds, not exact sizes: 54 bytes really take 74 characters with the
  // line end, and ten LFs decoded in text mode take 20 of the 22 allowed.
  EXPECT_EQ(EstimateBase64Encoded(54), 82u);
  EXPECT_EQ(EstimateQpEncoded(10), 48u);
  EXPECT_EQ(EstimateQpDecoded(10), 22u);
  EXPECT_EQ(EstimateBase64Decoded(8), 9u);
  EXPECT_EQ(EstimateUudecoded(46), 34u);
  // The 2 is the length of the name, and 63 is one full line: a length character, 60 characters
  // for 45 bytes, and CR LF.
  EXPECT_EQ(EstimateUuencoded(45, "ab"), 2u + 63 + 157);
  EXPECT_EQ(EstimateUuencoded(0, nullptr), 417u);
}

}  // namespace
