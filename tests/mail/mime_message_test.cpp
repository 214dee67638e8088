// Composing messages: part classification, header lines, boundaries, the
// body layout and the failures.
#include "mail/mime_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime/paths.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace mail;
using testing_support::readFile;
using testing_support::TempDir;

// Stops before the end of the banner line, so tests using it can only compare how the header text
// begins.
const std::string kBannerStart = "MIME-Version: 1.0 (produced by the InetKit MIME Component - ";

TEST(MimeMessage, SetPartDataClassifiesEveryByte) {
  // Plain ASCII with tabs and line ends stays 7bit, and so does empty data. A delete character
  // needs quoted-printable but remains text. A NUL or a byte from 0x80 up makes the part base64
  // binary, wherever it stands, hence the cases with such a byte in the middle, at the end and
  // alone.
  struct Case {
    std::string data;
    int encoding;
    const char* type;
  } cases[] = {
      {"plain ASCII\r\n\ttext", kEncoding7bit, "text/plain"},
      {"", kEncoding7bit, "text/plain"},
      {"with \x7F delete", kEncodingQuotedPrintable, "text/plain"},
      {"caf\xC3\xA9 inside", kEncodingBase64, "application/octet-stream"},
      {"ends in an 8-bit byte \xE9", kEncodingBase64, "application/octet-stream"},
      {"\xE9", kEncodingBase64, "application/octet-stream"},
      {std::string("nul\0byte", 8), kEncodingBase64, "application/octet-stream"},
  };
  for (const Case& c : cases) {
    MimeMessage m;
    ASSERT_EQ(m.SetPartCount(1), 0);
    EXPECT_EQ(m.SetPartData(0, c.data), 0);
    EXPECT_EQ(m.Part(0).Encoding, c.encoding) << c.data;
    EXPECT_EQ(m.Part(0).ContentType, c.type) << c.data;
    EXPECT_EQ(m.Part(0).Size, c.data.size());
    EXPECT_EQ(m.Part(0).Headers, std::string("Content-Type: ") + c.type +
                                     "\r\nContent-Transfer-Encoding: " + EncodingName(c.encoding) +
                                     "\r\n");
  }
  // The owner's choice stands.
  MimeMessage m;
  m.SetPartCount(2);
  m.Part(0).ContentType = "text/html";
  m.Part(1).Encoding = kEncodingQuotedPrintable;
  // A content type set beforehand switches classification off altogether: even this 8-bit byte
  // leaves the encoding at 7bit. In the same way, an encoding set on the second part leaves its
  // content type empty.
  EXPECT_EQ(m.SetPartData(0, "\xE9"), 0);
  EXPECT_EQ(m.SetPartData(1, "plain"), 0);
  EXPECT_EQ(m.Part(0).Encoding, kEncoding7bit);
  EXPECT_EQ(m.Part(0).ContentType, "text/html");
  EXPECT_EQ(m.Part(1).Encoding, kEncodingQuotedPrintable);
  EXPECT_EQ(m.Part(1).ContentType, "");
}

TEST(MimeMessage, SetPartFileTakesTypeFromTheExtension) {
  TempDir dir;
  // The drive map is shared by the whole process and is put back on the last line. The checks in
  // between are EXPECTs, because a failing ASSERT would return early and leave C: pointing at this
  // test's folder.
  rtl::DriveMap saved = rtl::driveMap();
  rtl::setDriveMap({{'C', dir.str()}});
  // The upper-case extension must still be recognised, while the name keeps its spelling in the
  // headers.
  dir.write("pics/PHOTO.JPG", "jpeg");
  dir.write("page.html", "<p>");
  dir.write("README", "r");
  dir.write("notes.txt", "n");
  dir.write("logo.gif", "GIF89a");
  struct Case {
    std::string file;
    int encoding;
    const char* type;
    const char* name;
  } cases[] = {
      {"C:\\pics\\PHOTO.JPG", kEncodingBase64, "image/jpg", "PHOTO.JPG"},
      {"C:\\page.html", kEncodingBase64, "application/octet-stream", "page.html"},
      {"C:\\README", kEncodingBase64, "application/octet-stream", "README"},
      {"C:\\notes.txt", kEncodingQuotedPrintable, "plain/text", "notes.txt"},
      {dir.str() + "/logo.gif", kEncodingBase64, "image/gif", "logo.gif"},
  };
  for (const Case& c : cases) {
    MimeMessage m;
    m.SetPartCount(1);
    EXPECT_EQ(m.SetPartFile(0, c.file), 0) << c.file;
    const MimePart& p = m.Part(0);
    EXPECT_EQ(p.Encoding, c.encoding) << c.file;
    EXPECT_EQ(p.ContentType, c.type) << c.file;
    EXPECT_EQ(p.Name, c.name);
    EXPECT_EQ(p.FileName, c.name);
    EXPECT_EQ(p.Disposition, "attachment");
    // The path is kept as the caller gave it, drive letter included. Only Name and FileName are
    // cut down to the last component, with either kind of slash.
    EXPECT_EQ(p.DecodedFile, c.file);
  }
  MimeMessage m;
  m.SetPartCount(1);
  m.SetPartFile(0, dir.str() + "/logo.gif");
  EXPECT_EQ(m.Part(0).Headers,
            "Content-Type: image/gif; name=\"logo.gif\"\r\n"
            "Content-Disposition: attachment; name=\"logo.gif\"; filename=\"logo.gif\"\r\n"
            "Content-Transfer-Encoding: base64\r\n");
  // The size comes from the file on disk: "GIF89a" is six bytes.
  EXPECT_EQ(m.Part(0).Size, 6u);
  rtl::setDriveMap(saved);
}

TEST(MimeMessage, PartIndexAndFileFailures) {
  MimeMessage m;
  m.SetPartCount(1);
  EXPECT_EQ(m.SetPartFile(0, "/no/such/file.gif"), kNoFileGiven);
  EXPECT_STREQ(m.ErrorText(), "No file given");
  // The index is one past the only part. The file named here plays no role in the expected result.
  EXPECT_EQ(m.SetPartFile(1, "/etc/hostname"), kInvalidPartIdx);
  EXPECT_STREQ(m.ErrorText(), "Invalid PartIdx");
  EXPECT_EQ(m.SetPartData(0, "ok"), 0);
  // A successful call clears the earlier error, and the text is then a null pointer, not an empty
  // string.
  EXPECT_EQ(m.ErrorText(), nullptr);
  EXPECT_EQ(m.SetPartData(1, "x"), kInvalidPartIdx);
  EXPECT_STREQ(m.ErrorText(), "Invalid PartIdx");
  // Lowering the count makes an index that was valid before invalid.
  m.SetPartCount(0);
  EXPECT_EQ(m.SetPartData(0, "x"), kInvalidPartIdx);
}

TEST(MimeMessage, EncodingWithoutPartsChangesNothing) {
  MimeMessage m;
  m.MessageData = "kept";
  m.HeaderText = "also kept";
  EXPECT_EQ(m.RunAction(kEncodeText), 0);
  EXPECT_EQ(m.MessageData, "kept");
  EXPECT_EQ(m.HeaderText, "also kept");
  // An unknown action number is not an error; it returns 0.
  EXPECT_EQ(m.RunAction(42), 0);
}

TEST(MimeMessage, OnePartIsTheEncodedContentAlone) {
  MimeMessage m;
  m.SetPartCount(1);
  m.SetPartData(0, "caf\xC3\xA9");
  EXPECT_EQ(m.RunAction(kEncodeText), 0);
  // The five bytes of the text give eight base64 characters with one pad, and the encoder ends the
  // line with CRLF. With a single part there is no boundary and no part header in the body.
  EXPECT_EQ(m.MessageData, "Y2Fmw6k=\r\n");
  EXPECT_EQ(m.HeaderText.rfind(kBannerStart, 0), 0u);
  // Skips the banner line. What follows it is exactly the header block of the only part, as that
  // part's type and encoding are those of the message.
  EXPECT_EQ(m.HeaderText.substr(m.HeaderText.find("\r\n") + 2), m.Part(0).Headers);
  EXPECT_EQ(m.ContentType, "application/octet-stream");
  EXPECT_EQ(m.ActionState(), 0);
}

TEST(MimeMessage, SeveralPartsLayout) {
  MimeMessage m;
  m.SetPartCount(2);
  m.SetPartData(0, "first");
  m.SetPartData(1, "second\n");
  ASSERT_EQ(m.RunAction(kEncodeText), 0);
  const std::string& b = m.Boundary;
  EXPECT_EQ(b.rfind("Boundary.generator.InetKit.v5.MIME.", 0), 0u);
  // The header text of a multipart message does not end with a line end, so the text after the
  // last CRLF is the whole Content-Type line.
  std::string last = m.HeaderText.substr(m.HeaderText.rfind("\r\n") + 2);
  EXPECT_EQ(last, "Content-Type: multipart/mixed; boundary=\"" + b + "\"");
  EXPECT_EQ(m.ContentAttributes, "boundary=\"" + b + "\"");
  // Each part is a boundary line, its headers, a blank line and the content. The CRLF after the
  // content belongs to the next boundary, so "second\n" keeps its own line feed and CRLF follows
  // it.
  EXPECT_EQ(m.MessageData, "--" + b + "\r\n" + m.Part(0).Headers + "\r\nfirst\r\n--" + b + "\r\n" +
                               m.Part(1).Headers + "\r\nsecond\n\r\n--" + b + "--\r\n");
  // Encoding again reuses the boundary; a reset empties everything.
  std::string first = m.MessageData;
  EXPECT_EQ(m.RunAction(kEncodeText), 0);
  EXPECT_EQ(m.MessageData, first);
  EXPECT_EQ(m.RunAction(kReset), 0);
  EXPECT_EQ(m.PartCount(), 0u);
  EXPECT_TRUE(m.Boundary.empty() && m.MessageData.empty() && m.HeaderText.empty() &&
              m.ContentType.empty() && m.ContentAttributes.empty());
}

TEST(MimeMessage, BoundariesNeverRepeat) {
  // Two engines in one millisecond, and one engine many times over.
  std::vector<std::string> seen;
  // The two objects take turns in the loop, so a text built from the time alone would repeat
  // between them and within each.
  MimeMessage a, b;
  for (int i = 0; i < 200; ++i) {
    seen.push_back(MimeMessage::GenerateBoundary(&a));
    seen.push_back(MimeMessage::GenerateBoundary(&b));
  }
  // Compares every pair of the 400 texts and stops at the first repeat.
  for (size_t i = 0; i < seen.size(); ++i)
    for (size_t j = i + 1; j < seen.size(); ++j) ASSERT_NE(seen[i], seen[j]);
  // Year, month, weekday and the rest: the text keeps its shape.
  const std::string& text = seen[0];
  size_t dot = text.rfind('.');
  // The fixed text "Boundary.generator.InetKit.v5.MIME." is 35 characters long. At least 11
  // characters must follow before the last dot, and the next check allows only digits among them.
  EXPECT_GE(dot, 35u + 11u);
  EXPECT_EQ(text.find_first_not_of("0123456789", 35), dot);
}

TEST(MimeMessage, EncodesIntoAFileAndReportsItsFailures) {
  TempDir dir;
  MimeMessage m;
  m.SetPartCount(2);
  m.SetPartData(0, "one");
  m.SetPartData(1, "two");
  // For kEncodeFile, MessageData names the file to write and the message itself goes to disk.
  m.MessageData = (dir.path() / "message.eml").string();
  ASSERT_EQ(m.RunAction(kEncodeFile), 0);
  std::string file = readFile(dir.path() / "message.eml");
  // The file starts straight with the first boundary line: the message's own header fields are not
  // written into it.
  EXPECT_EQ(file.rfind("--" + m.Boundary + "\r\n", 0), 0u);
  EXPECT_NE(file.find("\r\n\r\none\r\n--"), std::string::npos);

  m.MessageData = (dir.path() / "no/such/folder/message.eml").string();
  EXPECT_EQ(m.RunAction(kEncodeFile), kCannotCreate);
  EXPECT_STREQ(m.ErrorText(), "Can't create the file for write (illegal name ?)");

  // A part whose file went away after it was added.
  dir.write("gone.txt", "x");
  MimeMessage g;
  g.SetPartCount(1);
  // Adding the part succeeds while the file exists. Its content is read only during encoding, so
  // removing it afterwards makes RunAction fail.
  ASSERT_EQ(g.SetPartFile(0, (dir.path() / "gone.txt").string()), 0);
  std::filesystem::remove(dir.path() / "gone.txt");
  EXPECT_EQ(g.RunAction(kEncodeText), kCannotOpen);
  EXPECT_STREQ(g.ErrorText(), "Can't open the file for read (doesn't exist?)");
  // A failed action also returns to the idle state, so the object can run another one.
  EXPECT_EQ(g.ActionState(), 0);
}

TEST(MimeMessage, OutgrowingTheCapacityFailsWith9) {
  MimeMessage m;
  m.SetPartCount(1);
  // Plain letters are 7bit and pass through unchanged, so the cut-off output can be compared with
  // the start of the input.
  const std::string data(1000, 'z');
  m.SetPartData(0, data);
  // The output capacity follows from the declared sizes, so 1000 bytes do not fit where 4 were
  // announced. What was written up to that point stays in MessageData.
  m.Part(0).Size = 4;  // the owner understated the size
  EXPECT_EQ(m.RunAction(kEncodeText), kOutputFull);
  EXPECT_FALSE(m.MessageData.empty());
  EXPECT_LT(m.MessageData.size(), data.size());
  EXPECT_EQ(m.MessageData, data.substr(0, m.MessageData.size()));
}

TEST(MimeMessage, ProgressCoversTheWholeMessage) {
  MimeMessage m;
  m.SetPartCount(2);
  // Both parts have the same size, so the end of the first is half of the work and 50 must be
  // among the reports. Progress counted for each part alone would fall back at the second and fail
  // the order check; repeated values are allowed.
  m.SetPartData(0, std::string(4000, 'a'));
  m.SetPartData(1, std::string(4000, 'b'));
  std::vector<int> seen;
  m.OnProgress = [&](int p) { seen.push_back(p); };
  ASSERT_EQ(m.RunAction(kEncodeText), 0);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_NE(std::find(seen.begin(), seen.end(), 50), seen.end());
}

}  // namespace
