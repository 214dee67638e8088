// Reading messages back: header fields and attributes, the part table, and
// each part extracted as data and as a file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mail/mime_headers.h"
#include "mail/mime_message.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace mail;
using testing_support::readFile;
using testing_support::TempDir;

// Extracts a part and copies it by length, so that NUL bytes survive. A failure is recorded
// without stopping the test, and then a null pointer is replaced by an empty text.
std::string Data(MimeMessage& m, uint16_t index) {
  const char* data = nullptr;
  size_t length = 0;
  EXPECT_EQ(m.GetPartDecodedData(index, data, length), 0);
  return std::string(data ? data : "", length);
}

// Temporary files go to a folder of the test's own, to count what is left.
class MimeDecoding : public testing::Test {
 protected:
  void SetUp() override {
    // The value is copied before setenv runs, since changing the environment may invalidate the
    // pointer getenv returned.
    const char* old = getenv("TMPDIR");
    saved_ = old ? old : "";
    // Kept apart from saved_, because an empty TMPDIR and an unset one both leave saved_ empty but
    // are restored differently.
    hadTmp_ = old != nullptr;
    setenv("TMPDIR", tmp_.str().c_str(), 1);
  }
  void TearDown() override {
    if (hadTmp_)
      setenv("TMPDIR", saved_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  // Lists the entries directly in the test's folder. Tests call it to show that failed or repeated
  // extractions leave nothing extra behind.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tmp_.path()))
      names.push_back(e.path().filename().string());
    return names;
  }
  // Built with the fixture, before SetUp redirects TMPDIR, and destroyed after TearDown has put
  // the old value back.
  TempDir tmp_;
  std::string saved_;
  bool hadTmp_ = false;
};

TEST(MimeHeaders, NextHeaderField) {
  struct Case {
    std::string text;
    const char* name;
    const char* value;
    // Attributes are expected raw, with what is left of the line end: the first case keeps the
    // carriage return, the one with "(comment)" keeps the line feed too.
    const char* attributes;
    const char* rest;
  } cases[] = {
      {"Content-Type: text/plain; charset=\"utf-8\"\r\nNext: v\r\n", "Content-Type", "text/plain",
       "charset=\"utf-8\"\r", "Next: v\r\n"},
      {"Content-Type: multipart/mixed;\r\n\tboundary=\"b\"\r\nX: y", "Content-Type",
       "multipart/mixed", "boundary=\"b\"\r", "X: y"},
      {"Content-Transfer-Encoding: base64\r\nX: y", "Content-Transfer-Encoding", "base64", "",
       "X: y"},
      {"MIME-Version: 1.0 (comment)\r\n", "MIME-Version", "1.0", "(comment)\r\n", ""},
      // Bytes from 0x80 up end a value and count as blanks after it.
      {"Subject:caf\xC3\xA9\r\nX: y", "Subject", "caf", "", "X: y"},
      {" continued\r\n", "", "continued", "", ""},
      {"NoColon", "NoColon", "", "", ""},
      {"Empty:\r\nNext: 1", "Empty", "", "", "Next: 1"},
  };
  for (const Case& c : cases) {
    std::string_view text = c.text;
    // The call moves the start of the view past the field it has read, folded lines included, so
    // what remains can be passed in again. "Empty:\r\nNext: 1" leaves "Next: 1".
    HeaderField f;
    ASSERT_TRUE(NextHeaderField(text, f)) << c.text;
    EXPECT_EQ(f.name, c.name) << c.text;
    EXPECT_EQ(f.value, c.value) << c.text;
    EXPECT_EQ(f.attributes, c.attributes) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
  std::string_view empty;
  HeaderField f;
  // False on empty input is what ends a loop over the fields.
  EXPECT_FALSE(NextHeaderField(empty, f));
}

TEST(MimeHeaders, AttributesAndEncodingNames) {
  // A quoted value runs to the closing quote and keeps its blanks, an unquoted one ends at the
  // semicolon, and a value whose quote is never closed runs to the end.
  EXPECT_EQ(AttributeValue("\"quoted value\"; x"), "quoted value");
  EXPECT_EQ(AttributeValue("plain; x"), "plain");
  EXPECT_EQ(AttributeValue("\"open"), "open");
  // The result is an offset to the start of the attribute's name, here behind the three characters
  // "a; ". Letter case is ignored in the searched text.
  EXPECT_EQ(FindAttribute("a; BOUNDARY=x", "boundary="), 3u);
  std::string value;
  // The letters "name=" also occur inside "filename=", so a plain search would return f.txt. With
  // only a file name present the call answers false.
  EXPECT_TRUE(NameAttribute("filename=\"f.txt\"; name=\"n.txt\"", false, value));
  EXPECT_EQ(value, "n.txt");
  EXPECT_FALSE(NameAttribute("filename=\"f.txt\"", false, value));
  // Letter case is ignored and the beginning of a known name is enough: "base" gives 2 and "8"
  // gives 3. Text that runs past a known name does not match, so "base64x" gives 6, as does
  // "x-uue".
  struct {
    const char* name;
    int index;
  } names[] = {{"", 0},       {"7bit", 0}, {"quoted", 1}, {"Quoted-Printable", 1},
               {"base", 2},   {"BASE64", 2}, {"8", 3},    {"binary", 4},
               {"unknown", 5}, {"x-uue", 6}, {"base64x", 6}};
  for (const auto& n : names) EXPECT_EQ(EncodingFromName(n.name), n.index) << n.name;
}

TEST_F(MimeDecoding, HeaderBlockFailuresAndSinglePartBodies) {
  MimeMessage m;
  m.MessageData = "MIME-Version: 1.1\r\n\r\nbody";
  EXPECT_EQ(m.RunAction(kDecodeText), kUnknownMimeType);
  EXPECT_STREQ(m.ErrorText(), "Unknown MIME type");

  MimeMessage plain;
  // A content type alone, without a boundary, is refused. A Content-Transfer-Encoding line alone
  // is enough for a single part, as ExtractingTwiceDecodesOnce shows.
  plain.MessageData = "Content-Type: text/plain\r\n\r\nbody";
  EXPECT_EQ(plain.RunAction(kDecodeText), kNoMimeBoundary);
  EXPECT_STREQ(plain.ErrorText(), "No MIME-boundary found");

  MimeMessage one;
  // The first header line ends in a bare line feed, the others in CRLF. HeaderText is expected
  // with CRLF throughout.
  one.MessageData =
      "MIME-Version: 1.0\nContent-Type: application/octet-stream; name=\"m.bin\"\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\nTWFu\r\nTWFu\r\n";
  ASSERT_EQ(one.RunAction(kDecodeText), 0);
  EXPECT_EQ(one.HeaderText,
            "MIME-Version: 1.0\r\nContent-Type: application/octet-stream; name=\"m.bin\"\r\n"
            "Content-Transfer-Encoding: base64\r\n");
  ASSERT_EQ(one.PartCount(), 1u);
  EXPECT_EQ(one.Part(0).Encoding, kEncodingBase64);
  EXPECT_EQ(one.Part(0).Name, "m.bin");
  // Counts the encoded bytes with their line ends: two lines of four characters plus CRLF make 12,
  // which decode to the six bytes of "ManMan".
  EXPECT_EQ(one.Part(0).BodyLength, 12u);
  EXPECT_EQ(Data(one, 0), "ManMan");
  EXPECT_EQ(one.ActionState(), 0);
}

TEST_F(MimeDecoding, MultipartWithLfLineEndsKeepsEveryByte) {
  // The same message with both kinds of line end. Headers come out with CRLF either way, while
  // part bodies keep the line ends they came with.
  for (const char* eol : {"\n", "\r\n"}) {
    const std::string e = eol;
    MimeMessage m;
    m.MessageData = "MIME-Version: 1.0" + e + "Content-Type: multipart/mixed;" + e +
                    " boundary=\"XX\"" + e + e + "preamble" + e + "--XX" + e +
                    "Content-Type: text/plain; name=\"a.txt\"" + e + "Content-Id: <a@b>" + e + e +
                    "first" + e + "line" + e + "--XX" + e +
                    "Content-Transfer-Encoding: quoted-printable" + e +
                    "Content-Disposition: attachment; filename=\"f.txt\"; name=\"n\"" + e + e +
                    "caf=C3=A9 =" + e + "ok" + e + "--XX--" + e + "epilogue" + e;
    ASSERT_EQ(m.RunAction(kDecodeText), 0);
    EXPECT_EQ(m.Boundary, "XX");
    ASSERT_EQ(m.PartCount(), 2u);
    EXPECT_EQ(m.Part(0).ContentType, "text/plain");
    EXPECT_EQ(m.Part(0).Name, "a.txt");
    EXPECT_EQ(m.Part(0).ContentId, "<a@b>");
    EXPECT_EQ(m.Part(0).Headers,
              "Content-Type: text/plain; name=\"a.txt\"\r\nContent-Id: <a@b>\r\n");
    // The line end before a boundary line belongs to the boundary, so the part ends with "line"
    // itself. The preamble and the epilogue appear in no part.
    EXPECT_EQ(Data(m, 0), "first" + e + "line");
    EXPECT_EQ(m.Part(1).Encoding, kEncodingQuotedPrintable);
    EXPECT_EQ(m.Part(1).FileName, "f.txt");
    EXPECT_EQ(m.Part(1).Name, "n");
    EXPECT_EQ(m.Part(1).Disposition, "attachment");
    // =C3 and =A9 become one byte each, and the = at the end of the line is a soft break that
    // disappears together with the line end after it.
    EXPECT_EQ(Data(m, 1), "caf\xC3\xA9 ok");
  }
}

TEST_F(MimeDecoding, LongLinesAndMissingClosingBoundary) {
  // A body line longer than one read holds boundary-like text at a piece
  // start; only a line that starts with it is a boundary line.
  std::string longLine = std::string(255, 'x') + "--B not a boundary";
  MimeMessage m;
  m.MessageData = "Content-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\n\r\n" + longLine +
                  "\r\n--B\r\n\r\nunfinished\r\n";
  ASSERT_EQ(m.RunAction(kDecodeText), 0);
  ASSERT_EQ(m.PartCount(), 2u);
  EXPECT_EQ(Data(m, 0), longLine);
  // A part whose closing boundary never comes is still counted, but its size, offset and length
  // stay 0.
  EXPECT_EQ(m.Part(1).Size, 0u);
  EXPECT_EQ(m.Part(1).BodyOffset, 0u);
  EXPECT_EQ(m.Part(1).BodyLength, 0u);
}

TEST_F(MimeDecoding, ExtractionAsFileAndFromFiles) {
  const std::string message =
      "Content-Type: multipart/mixed; boundary=\"=_b\"\r\n\r\n--=_b\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\nAAEC/w==\r\n--=_b\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n\r\nl1=\r\nx\r\nl2\r\n--=_b--\r\n";
  TempDir dir;
  std::filesystem::path file = dir.write("message.eml", message);
  // Runs the same message from memory and from disk. For kDecodeFile, MessageData holds the path
  // instead of the text.
  for (int action : {kDecodeText, kDecodeFile}) {
    MimeMessage m;
    m.MessageData = action == kDecodeFile ? file.string() : message;
    ASSERT_EQ(m.RunAction(action), 0);
    ASSERT_EQ(m.PartCount(), 2u);
    std::string name = m.GetPartDecodedFile(0);
    ASSERT_FALSE(name.empty()) << (m.ErrorText() ? m.ErrorText() : "");
    EXPECT_EQ(std::filesystem::path(name).filename().string().rfind("mim2", 0), 0u);
    // The length is given because the expected data begins with a NUL byte, which would otherwise
    // end the literal at once.
    EXPECT_EQ(readFile(name), std::string("\x00\x01\x02\xFF", 4));
    // Asking again returns the file already made instead of creating a second one, which the count
    // of leftovers below relies on.
    EXPECT_EQ(m.GetPartDecodedFile(0), name);
    std::string qp = m.GetPartDecodedFile(1);
    EXPECT_EQ(readFile(qp), "l1x\r\nl2");
    EXPECT_EQ(Data(m, 1), "l1x\r\nl2");
    EXPECT_EQ(m.ErrorCode(), 0);
    // Only the two returned files are left.
    EXPECT_EQ(Leftovers().size(), 2u);
    // The returned files are removed by the test itself. Otherwise the second round would count
    // four files, and the final check would not find an empty folder.
    std::filesystem::remove(name);
    std::filesystem::remove(qp);
    EXPECT_TRUE(m.GetPartDecodedFile(2).empty());
    EXPECT_EQ(m.ErrorCode(), kInvalidPartIdx);
    const char* data;
    size_t length;
    EXPECT_EQ(m.GetPartDecodedData(2, data, length), kInvalidPartIdx);
    EXPECT_STREQ(m.ErrorText(), "Invalid PartIdx");
  }
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(MimeDecoding, ExtractingTwiceDecodesOnce) {
  MimeMessage m;
  m.MessageData = "Content-Transfer-Encoding: base64\r\n\r\nTWFu\r\n";
  ASSERT_EQ(m.RunAction(kDecodeText), 0);
  EXPECT_EQ(Data(m, 0), "Man");
  // Overwrites the source with characters outside the base64 alphabet. "Man" can then only come
  // from the result kept by the first extraction.
  m.MessageData.assign(m.MessageData.size(), '!');
  EXPECT_EQ(Data(m, 0), "Man");
  // A message file that went away after it was read.
  TempDir dir;
  auto file = dir.write("gone.eml", "Content-Transfer-Encoding: 7bit\r\n\r\nbody\r\n");
  MimeMessage g;
  g.MessageData = file.string();
  ASSERT_EQ(g.RunAction(kDecodeFile), 0);
  // Decoding a file only notes where the parts lie; a body is read when it is extracted. The loss
  // of the file therefore shows up here and not in RunAction.
  std::filesystem::remove(file);
  EXPECT_TRUE(g.GetPartDecodedFile(0).empty());
  EXPECT_EQ(g.ErrorCode(), kCannotReadMessage);
  EXPECT_STREQ(g.ErrorText(), "Can't read from Message file");
  EXPECT_TRUE(Leftovers().empty());
  // The same object is used again after the failure. A file missing at the start of decoding gives
  // a different code from one that is lost before extraction.
  g.MessageData = (dir.path() / "none.eml").string();
  EXPECT_EQ(g.RunAction(kDecodeFile), kCannotOpen);
}

TEST_F(MimeDecoding, HeaderTextLeftFromBeforeIsTheHeaderBlock) {
  MimeMessage m;
  // With HeaderText already filled, MessageData is taken as body from its first byte. It needs no
  // blank line, and the part's offset is 0.
  m.HeaderText = "Content-Transfer-Encoding: base64\r\n";
  m.MessageData = "TWFu";
  ASSERT_EQ(m.RunAction(kDecodeText), 0);
  EXPECT_EQ(m.Part(0).BodyOffset, 0u);
  EXPECT_EQ(Data(m, 0), "Man");
}

TEST_F(MimeDecoding, DecodingIsRefusedWhileAnotherActionRuns) {
  MimeMessage m;
  m.SetPartCount(1);
  m.SetPartData(0, std::string(1000, 'a'));
  std::vector<int> nested;
  // The callback runs inside the outer RunAction, so its own call meets an action in progress. It
  // is refused with kActionBusy, and the outer encoding still ends with 0.
  m.OnProgress = [&](int) {
    nested.push_back(m.RunAction(kDecodeText));
  };
  ASSERT_EQ(m.RunAction(kEncodeText), 0);
  ASSERT_FALSE(nested.empty());
  EXPECT_EQ(nested.front(), kActionBusy);
}

}  // namespace
