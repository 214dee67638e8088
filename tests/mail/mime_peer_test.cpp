// Messages against Python's email package: what we compose parses under the
// strict policy with no defect and the payloads we put in, and what Python
// writes we read back part by part, as data and as files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mail/mime_message.h"
#include "tests/mail/mail_peer.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace mail;
using mail_test::normalizeLineEnds;
using testing_support::readFile;
using testing_support::TempDir;

// One GIF of one pixel.
const unsigned char kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                              0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04,
                              0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01,
                              0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};

// The content of a part is on disk in both cases, so the expect file can name a path whose bytes
// are the payload that went in.
struct Source {
  // True hands the path itself to SetPartFile; false reads the file back and hands its bytes to
  // SetPartData.
  bool file;
  std::string path;  // the content (for a memory part, a copy of it)
};

TEST(MimePeer, ComposedMessagesParseUnderTheStrictPolicy) {
  TempDir dir;
  std::string binary;
  // 131 is odd, so any 256 consecutive values of i give every byte value once (0, 131, 6, ...).
  // The 3000 bytes thus hold NUL, CR, LF and bytes above 127.
  for (int i = 0; i < 3000; ++i) binary += static_cast<char>((i * 131) & 0xFF);
  std::string ascii;
  for (int i = 0; i < 40; ++i) ascii += "Alert " + std::to_string(i) + ": disk C: is 97% full\r\n";
  // Adds a long line, a lone LF among CRLF lines and an end without a line break, three places
  // where an encoder could change the text.
  ascii += std::string(90, '-') + "\nlone LF, no final line end";
  std::string utf8;
  // Multi-byte characters, a literal "=" (the escape character of quoted-printable) and a space
  // right before the LF, which quoted-printable has to encode.
  for (int i = 0; i < 60; ++i) utf8 += "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE4\xBD\xA0\xE5\xA5\xBD = \n";
  // The explicit size is needed because the array holds zero bytes and has no terminator.
  const std::string gif(reinterpret_cast<const char*>(kGif), sizeof kGif);

  const Source memAscii{false, dir.write("m_ascii", ascii).string()};
  const Source memUtf8{false, dir.write("m_utf8", utf8).string()};
  const Source memBinary{false, dir.write("m_binary", binary).string()};
  const Source memEmpty{false, dir.write("m_empty", "").string()};
  const Source fileAscii{true, dir.write("alert.txt", ascii).string()};
  const Source fileUtf8{true, dir.write("note.TXT", utf8).string()};
  const Source fileGif{true, dir.write("logo.gif", gif).string()};
  const Source fileExe{true, dir.write("tool.exe", binary).string()};
  const Source fileEmpty{true, dir.write("empty.bmp", "").string()};

  // The single-part messages cover a memory part and a file part; the others mix both kinds, with
  // an empty part in first place twice.
  const std::vector<std::vector<Source>> messages = {
      {memAscii},
      {fileGif},
      {memUtf8, fileAscii},
      {memEmpty, memBinary, fileGif},
      {fileUtf8, fileExe, memAscii},
      {fileEmpty, memUtf8, fileAscii},
  };
  int index = 0;
  // index runs on over both actions, so six messages give msg_0 to msg_5 as text and msg_6 to
  // msg_11 through a file.
  for (int action : {kEncodeText, kEncodeFile}) {
    for (const auto& sources : messages) {
      MimeMessage m;
      ASSERT_EQ(m.SetPartCount(sources.size()), 0);
      for (size_t i = 0; i < sources.size(); ++i) {
        const Source& s = sources[i];
        if (s.file)
          ASSERT_EQ(m.SetPartFile(static_cast<uint16_t>(i), s.path), 0);
        else
          ASSERT_EQ(m.SetPartData(static_cast<uint16_t>(i), readFile(s.path)), 0);
      }
      std::string body;
      if (action == kEncodeFile) {
        // For kEncodeFile MessageData is an input, the path the body is written to. For
        // kEncodeText the body itself is found there after the action.
        m.MessageData = (dir.path() / ("body_" + std::to_string(index))).string();
        ASSERT_EQ(m.RunAction(kEncodeFile), 0);
        body = readFile(m.MessageData);
      } else {
        ASSERT_EQ(m.RunAction(kEncodeText), 0);
        body = m.MessageData;
      }
      std::string headers = m.HeaderText;
      // The header block has to end in CRLF so that the CRLF added below makes the blank line
      // before the body. The size test comes first because size() - 2 would wrap around on a
      // shorter string.
      if (headers.size() < 2 || headers.compare(headers.size() - 2, 2, "\r\n") != 0)
        headers += "\r\n";
      dir.write("msg_" + std::to_string(index) + ".eml", headers + "\r\n" + body);
      std::string expect;
      for (size_t i = 0; i < sources.size(); ++i) {
        const MimePart& p = m.Part(i);
        // Type and encoding are read after the action, so each line states what the engine settled
        // on for that part, followed by the path of the expected payload.
        expect += p.ContentType + " " + EncodingName(p.Encoding) + " " + sources[i].path + "\n";
      }
      dir.write("expect_" + std::to_string(index), expect);
      ++index;
    }
  }
  auto run = mail_test::runMailPeer("parse", dir.str(), std::to_string(index));
  EXPECT_EQ(run.status, 0) << run.output;
}

// A multipart part holding another multipart body is read with a second
// engine, as the message nests.
void ReadLeaves(MimeMessage& m, std::vector<std::string>& data, std::vector<std::string>& files,
                std::vector<int>& encodings, std::vector<std::unique_ptr<MimeMessage>>& nested) {
  // Walks depth first, so leaves come out in message order. Each leaf adds one entry to data,
  // files and encodings, which keeps their indexes aligned. An ASSERT here leaves only this call,
  // so the caller compares the number of leaves before it uses them.
  for (size_t i = 0; i < m.PartCount(); ++i) {
    MimePart& part = m.Part(i);
    const char* bytes = nullptr;
    size_t length = 0;
    ASSERT_EQ(m.GetPartDecodedData(static_cast<uint16_t>(i), bytes, length), 0);
    ASSERT_EQ(m.ErrorCode(), 0);
    if (part.ContentType.rfind("multipart/", 0) == 0) {
      auto inner = std::make_unique<MimeMessage>();
      // The inner body carries no header of its own, so its Content-Type is rebuilt from the outer
      // part; a multipart body can't be split without the boundary parameter.
      inner->HeaderText = "Content-Type: " + part.ContentType + "; " + part.ContentAttributes;
      inner->MessageData.assign(bytes, length);
      ASSERT_EQ(inner->RunAction(kDecodeTextAnyState), 0);
      ReadLeaves(*inner, data, files, encodings, nested);
      nested.push_back(std::move(inner));
      continue;
    }
    // Copied with its length, as decoded data may contain NUL bytes.
    data.emplace_back(bytes, length);
    std::string file = m.GetPartDecodedFile(static_cast<uint16_t>(i));
    ASSERT_FALSE(file.empty()) << (m.ErrorText() ? m.ErrorText() : "");
    files.push_back(readFile(file));
    encodings.push_back(part.Encoding);
  }
}

TEST(MimePeer, MessagesWrittenByPythonReadBack) {
  TempDir dir;
  TempDir tmp;
  const char* old = getenv("TMPDIR");
  // A copy, because the setenv below may invalidate the string getenv returned. Afterwards old
  // serves only to tell whether the variable was set.
  const std::string saved = old ? old : "";
  // Sends temporary files to a directory of their own, so that those left at the end can be
  // counted.
  setenv("TMPDIR", tmp.str().c_str(), 1);
  auto run = mail_test::runMailPeer("generate", dir.str());
  ASSERT_EQ(run.status, 0) << run.output;
  const int count = std::stoi(run.output);
  ASSERT_GT(count, 0);
  size_t mimFiles = 0;
  for (int k = 0; k < count; ++k) {
    const std::string base = (dir.path() / ("gen_" + std::to_string(k))).string();
    // One encoding name per line, in the same order as the leaves.
    std::vector<std::string> expectedEncodings;
    {
      std::istringstream lines(readFile(base + ".parts"));
      for (std::string line; std::getline(lines, line);) expectedEncodings.push_back(line);
    }
    for (int action : {kDecodeText, kDecodeFile}) {
      MimeMessage m;
      // kDecodeText takes the message itself in MessageData, kDecodeFile takes its path.
      m.MessageData = action == kDecodeText ? readFile(base + ".eml") : base + ".eml";
      ASSERT_EQ(m.RunAction(action), 0) << base;
      std::vector<std::string> data, files;
      std::vector<int> encodings;
      std::vector<std::unique_ptr<MimeMessage>> nested;
      ReadLeaves(m, data, files, encodings, nested);
      // Must stop the test on a mismatch, since the loop below indexes both lists with j.
      ASSERT_EQ(data.size(), expectedEncodings.size()) << base;
      mimFiles += files.size();
      for (size_t j = 0; j < data.size(); ++j) {
        std::string want = readFile(base + "_" + std::to_string(j));
        EXPECT_EQ(EncodingName(encodings[j]), expectedEncodings[j]);
        // Line ends may differ after quoted-printable, so both sides are normalized before the
        // comparison. With the other encodings the bytes have to match exactly.
        if (encodings[j] == kEncodingQuotedPrintable) {
          EXPECT_EQ(normalizeLineEnds(data[j]), normalizeLineEnds(want)) << base << " " << j;
          EXPECT_EQ(normalizeLineEnds(files[j]), normalizeLineEnds(want)) << base << " " << j;
        } else {
          EXPECT_EQ(data[j], want) << base << " " << j;
          EXPECT_EQ(files[j], want) << base << " " << j;
        }
      }
    }
  }
  // Every temporary file left is a "mim2" file handed to the caller.
  size_t left = 0;
  // rfind with position 0 looks only at the start of the name, so 0 means that the name has this
  // prefix.
  for (const auto& e : std::filesystem::directory_iterator(tmp.path())) {
    EXPECT_EQ(e.path().filename().string().rfind("mim2", 0), 0u) << e.path();
    ++left;
  }
  // The engines are destroyed by now, so equal counts show that the files handed out outlive them
  // and that no other file stays behind.
  EXPECT_EQ(left, mimFiles);
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

}  // namespace
