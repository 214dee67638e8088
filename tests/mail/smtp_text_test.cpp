// The SMTP engine's text work: folding, the stored message text, the
// envelope sender, the walk over address lists and plain-text bodies.

#include "mail/smtp_text.h"

#include <gtest/gtest.h>

#include "mail/data_stream.h"
#include "mail/transfer_codecs.h"

#include <string>
#include <vector>

namespace {

using mail::EnvelopeSender;
using mail::FoldHeaderText;
using mail::NormalizeOtherHeaders;
using mail::StuffMessageText;
using mail::WalkAddresses;

TEST(SmtpText, Folding) {
  const std::string from80(80, 'a');
  EXPECT_EQ(FoldHeaderText(from80, 72), from80);
  EXPECT_EQ(FoldHeaderText("a\r\nb\nc", 72), "a  b c");
  EXPECT_EQ(FoldHeaderText("x y z", 0), "x y z");

  std::string subject;
  for (int i = 0; i < 100; ++i) subject += (i ? " word" : "word") + std::to_string(i);
  const std::string folded = FoldHeaderText(subject, 72);
  size_t start = 0, lines = 0;
  for (;;) {
    const size_t end = folded.find("\r\n", start);
    const std::string line = folded.substr(start, end == std::string::npos ? std::string::npos : end - start);
    ++lines;
    if (lines > 1) {
      EXPECT_EQ(line[0], '\t');
    }
    if (end == std::string::npos) break;
    EXPECT_GE(line.size(), 71u) << line;
    EXPECT_LE(line.size(), 80u) << line;
    start = end + 2;
  }
  EXPECT_GT(lines, 5u);
  // Only the blanks where a line was broken are gone.
  std::string unfolded;
  for (size_t i = 0; i < folded.size(); ++i) {
    if (folded.compare(i, 3, "\r\n\t") == 0) {
      unfolded += ' ';
      i += 2;
    } else {
      unfolded += folded[i];
    }
  }
  EXPECT_EQ(unfolded, subject);

  // A break after a comma keeps the comma; no break after the last character.
  EXPECT_EQ(FoldHeaderText("aaaa,bbbb", 3), "aaaa,\r\n\tbbbb");
  EXPECT_EQ(FoldHeaderText("aaaa ", 3), "aaaa");
}

TEST(SmtpText, MessageTextLineEndsAndFullStops) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {".start", "..start"},
      {"a\r\n.b\r\n.c", "a\r\n..b\r\n..c"},
      {"a\n.b", "a\r\n..b"},
      // A lone CR is a line end at some servers: it must not hide a "."
      {"a\r.\rb", "a\r\n..\r\nb"},
      {"a\r\r\n\n.", "a\r\n\r\n\r\n.."},
      {"no.dots.here", "no.dots.here"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(StuffMessageText(c.in), c.out) << c.in;
}

TEST(SmtpText, EnvelopeSender) {
  EXPECT_EQ(EnvelopeSender("monitor@x.test"), "<monitor@x.test>");
  EXPECT_EQ(EnvelopeSender("<monitor@x.test>"), "<monitor@x.test>");
  EXPECT_EQ(EnvelopeSender("Kelbrook Monitor <monitor@x.test>"), "<monitor@x.test>");
  EXPECT_EQ(EnvelopeSender("<>"), "<>");
  EXPECT_EQ(EnvelopeSender("\x07" "raw text"), "raw text");
  EXPECT_EQ(EnvelopeSender("<\x07" "raw> SIZE=10>"), "raw> SIZE=10");
  EXPECT_EQ(EnvelopeSender(std::string(300, 'a')), "<" + std::string(255, 'a') + ">");
  EXPECT_EQ(EnvelopeSender("\x07" + std::string(300, 'b')), std::string(255, 'b'));
}

TEST(SmtpText, AddressWalk) {
  using V = std::vector<std::string>;
  EXPECT_EQ(WalkAddresses("John <j@x.test>, \"Doe, Jane\" <jd@x.test> (boss, really)"),
            (V{"j@x.test", "jd@x.test"}));
  EXPECT_EQ(WalkAddresses("  a@x.test ,b@x.test,, "), (V{"a@x.test", "b@x.test"}));
  EXPECT_EQ(WalkAddresses("(comment) a@x.test"), (V{"a@x.test"}));
  EXPECT_EQ(WalkAddresses("a@x.test (nested (comment)) trailing"), (V{"a@x.test"}));
  EXPECT_EQ(WalkAddresses(""), V{});
  EXPECT_EQ(WalkAddresses("<" + std::string(300, 'z') + ">"), (V{std::string(255, 'z')}));
  // Long lists are walked whole.
  std::string many;
  for (int i = 0; i < 5000; ++i) many += "user" + std::to_string(i) + "@x.test, ";
  const V all = WalkAddresses(many);
  ASSERT_EQ(all.size(), 5000u);
  EXPECT_EQ(all.back(), "user4999@x.test");
}

TEST(SmtpText, OtherHeaders) {
  EXPECT_EQ(NormalizeOtherHeaders("X-A: 1"), "X-A: 1\r\n");
  EXPECT_EQ(NormalizeOtherHeaders("X-A: 1\r\n\r\n\r\n"), "X-A: 1\r\n");
  EXPECT_EQ(NormalizeOtherHeaders("X-A: 1\n"), "X-A: 1\r\n");
}

// Decoded by the project's own codec (the mail peer test has Python's
// parser read what the server received).
std::string decodedQuotedPrintable(const std::string& text) {
  mail::MemoryDataStream source(text.data(), text.size());
  source.SetBinary(false);
  std::string out(mail::EstimateQpDecoded(text.size()), '\0');
  mail::MemoryDataStream destination(out.data(), out.size());
  destination.SetBinary(false);
  mail::DecodeQuotedPrintable(source, destination);
  out.resize(destination.Position());
  return out;
}

// Every line within what a server takes, every byte as written, declared as
// UTF-8 text; a short ASCII text goes as it stands.
TEST(SmtpText, PlainTextBodies) {
  struct Case {
    std::string text;
    bool encoded;
  };
  const Case cases[] = {
      {"Alert on \\\\WEB1\r\nRequest timed out\r\n", false},
      {std::string(998, 'x') + "\r\nshort", false},
      {std::string(999, 'x'), true},
      {"caf\xC3\xA9\r\n= sign\r\n. dot\r\n", true},
      {"tail blank \r\n" + std::string(3000, 'y'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    const mail::PlainTextBody body = mail::PlainTextBodyOf(c.text);
    EXPECT_EQ(body.headers.rfind(
                  "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
                  "Content-Transfer-Encoding: ",
                  0),
              0u);
    if (!c.encoded) {
      EXPECT_EQ(body.text, c.text);
      EXPECT_NE(body.headers.find("Encoding: 7bit\r\n"), std::string::npos);
      continue;
    }
    EXPECT_NE(body.headers.find("Encoding: quoted-printable\r\n"), std::string::npos);
    for (std::size_t start = 0; start < body.text.size();) {
      std::size_t end = body.text.find("\r\n", start);
      if (end == std::string::npos) end = body.text.size();
      EXPECT_LE(end - start, 76u);
      start = end + 2;
    }
    EXPECT_EQ(decodedQuotedPrintable(body.text), c.text);
  }
}

}  // namespace
