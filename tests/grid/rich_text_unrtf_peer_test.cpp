// Our RTF reader against unrtf, over hand-written RTF and over what our
// writer makes of it: the plain text equals unrtf --html's (tags removed,
// entities decoded, blanks collapsed) and the bold text agrees.

#include <gtest/gtest.h>

#include <QTextDocumentFragment>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <unistd.h>

#include "grid/rich_text.h"

namespace {

using namespace grid::rtf;

// Whitespace is only remembered when met and is written, as one space, once a further character
// follows. Leading and trailing blanks therefore vanish: " a \r\n b " gives "a b".
std::string collapse(const std::string& text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (space) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::string htmlText(const std::string& html) {
  return QTextDocumentFragment::fromHtml(QString::fromStdString(html)).toPlainText().toStdString();
}

struct Unrtf {
  std::string plain;
  std::string bold;  // the bold texts, one blank between
};

// An empty result stands for failure here: no temporary file, or output without body tags. The
// comparison then fails for any input with visible text.
Unrtf unrtf(const std::string& rtf) {
  // mkstemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char path[] = "/tmp/unrtf_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before unrtf opens it.
  std::ofstream(path, std::ios::binary) << rtf;
  std::string html;
  if (FILE* p = popen(("/usr/bin/unrtf --html " + std::string(path) + " 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) html.append(buffer, n);
    pclose(p);
  }
  unlink(path);
  const size_t start = html.find("<body>"), end = html.find("</body>");
  if (start == std::string::npos || end == std::string::npos) return {};
  std::string body = html.substr(start + 6, end - start - 6);
  body = std::regex_replace(body, std::regex("<br>"), "\n");
  Unrtf out;
  out.plain = collapse(htmlText(body));
  // [\s\S] also crosses newlines, which a dot does not, and the lazy *? stops at the nearest
  // closing tag, so two bold parts stay two matches.
  const std::regex boldPart("<b>([\\s\\S]*?)</b>");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), boldPart); it != std::sregex_iterator();
       ++it)
    out.bold += htmlText((*it)[1].str()) + " ";
  out.bold = collapse(out.bold);
  return out;
}

// Each bold run is followed by a blank, as each bold match is in unrtf(), so both sides separate
// their pieces alike before collapse().
std::string ourBold(const TRichDocument& doc) {
  std::string bold;
  for (const auto& p : doc.Paragraphs)
    for (const auto& r : p.Runs)
      if (r.Bold) bold += r.Text + " ";
  return collapse(bold);
}

TEST(RichTextAgainstUnrtf, PlainTextAndBoldAgree) {
  ASSERT_EQ(access("/usr/bin/unrtf", X_OK), 0) << "unrtf is not installed";
  const std::string inputs[] = {
      R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0 Hello {\b world} caf\'e9\par second {\i it}})",
      R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Helvetica;}{\f1 Courier;}}{\colortbl;\red255\green0\blue0;})"
      R"(\f0\fs24 {\cf1 red} and {\b\f1 bold mono}\par\pard tab\tab end\par})",
      R"({\rtf1\ansi{\*\generator Wordpad;}{\info{\title Hidden}}Visible \b on\b0  off \{x\}})",
      R"({\rtf1\ansi\uc1 Euro \u8364? and \'80 and {\b \u233?\u233?}})",
  };
  for (const std::string& in : inputs) {
    const TRichDocument doc = ReadRTF(in);
    // The second round feeds our writer's output to unrtf, so a mistake that our reader and writer
    // share still shows up.
    for (const std::string& rtf : {in, WriteRTF(doc)}) {
      const Unrtf theirs = unrtf(rtf);
      const TRichDocument ours = ReadRTF(rtf);
      EXPECT_EQ(collapse(ours.PlainText()), theirs.plain) << rtf;
      EXPECT_EQ(ourBold(ours), theirs.bold) << rtf;
    }
  }
}

}  // namespace
