// The RTF reader and writer: plain text and runs of hand-written RTF, the
// skipped destinations, code pages and Unicode escapes, hostile nesting and
// numbers, and the writer's output read back.

#include <gtest/gtest.h>

#include <string>

#include "grid/rich_text.h"

namespace {

using namespace grid::rtf;

// Feeds RTF strings to the reader and compares plain text, or the runs of each paragraph, with
// expected values. RTFToPlainText() serves the text checks, while ReadRTF() gives the document
// whose paragraphs hold runs of uniform formatting. The last test sends documents through
// WriteRTF() and back, so it relies on the reader that the earlier tests check. Expected text is
// UTF-8, with line breaks as "\r\n".
TEST(RichText, PlainTextOfHandWrittenRtf) {
  struct Case {
    std::string rtf, plain;
  };
  const Case cases[] = {
      {R"({\rtf1\ansi {\fonttbl{\f0\fswiss Arial;}}\f0 Hello {\b world}\par second})",
       "Hello world\r\nsecond"},
      {R"({\rtf1 a\tab b\line c})", "a\tb\r\nc"},
      {R"({\rtf1 caf\'e9 \'80})", "caf\xC3\xA9 \xE2\x82\xAC"},
      {R"({\rtf1\ansicpg65001 caf\'c3\'a9})", "caf\xC3\xA9"},
      {R"({\rtf1\uc1 \u233?t\u-3913? x})", "\xC3\xA9t\xEF\x82\xB7 x"},
      {R"({\rtf1\uc2 \u8364XYz})", "\xE2\x82\xACz"},
      {R"({\rtf1 {\*\generator Writer;}{\info{\title T}}{\stylesheet{\s0 Normal;}}visible})",
       "visible"},
      {R"({\rtf1 a{\*\unknown hidden {nested}}b})", "ab"},
      {R"({\rtf1 x\bin4 {}\\y})", "xy"},
      {R"({\rtf1 \{braces\} and \\ slash})", "{braces} and \\ slash"},
      {R"({\rtf1 \emdash\lquote q\rquote\~})", "\xE2\x80\x94\xE2\x80\x98q\xE2\x80\x99\xC2\xA0"},
      {R"({\rtf1 one\par})", "one"},
      {"", ""},
      {"plain text", "plain text"},
  };
  for (const Case& c : cases) EXPECT_EQ(RTFToPlainText(c.rtf), c.plain) << c.rtf;
}

TEST(RichText, RunsCarryFontSizeStylesAndColour) {
  const TRichDocument doc = ReadRTF(
      R"({\rtf1{\fonttbl{\f0 Arial;}{\f1 Courier New;}}{\colortbl;\red255\green0\blue0;})"
      R"(\f1\fs20 plain {\b\i bold italic}{\cf1\ul red} \strike gone\strike0 back})");
  ASSERT_EQ(doc.Paragraphs.size(), 1u);
  const auto& runs = doc.Paragraphs[0].Runs;
  ASSERT_GE(runs.size(), 5u);
  EXPECT_EQ(runs[0].Text, "plain ");
  EXPECT_EQ(runs[0].Font, "Courier New");
  // "\fs20" counts half points, so the size is 10.
  EXPECT_EQ(runs[0].Size, 10);
  EXPECT_TRUE(runs[1].Bold && runs[1].Italic);
  EXPECT_EQ(runs[1].Text, "bold italic");
  EXPECT_TRUE(runs[2].HasColor);
  // Red is in the low byte. "\cf1" picks the entry after the leading ";" of the table, which is
  // entry 0.
  EXPECT_EQ(runs[2].Color, 0x0000FFu);
  EXPECT_TRUE(runs[2].Underline);
  // The space after the closing brace is text in the outer formatting and forms its own run; the
  // one after "\strike" only ends the control word.
  EXPECT_EQ(runs[3].Text, " ");
  EXPECT_TRUE(runs[4].StrikeOut);
  EXPECT_EQ(runs[4].Text, "gone");
  EXPECT_EQ(runs.back().Text, "back");
  EXPECT_FALSE(runs.back().StrikeOut);
}

TEST(RichText, HostileInputIsBounded) {
  // Nesting far past the bound, numbers past 32 bits, a truncated escape.
  std::string deep = "{\\rtf1 ";
  // Deep enough to exhaust the stack if each brace cost a recursive call. The text after the
  // closing braces must still be read, so the depth has to be tracked past the bound.
  deep += std::string(200000, '{') + "\\b x" + std::string(200000, '}') + " y}";
  EXPECT_EQ(RTFToPlainText(deep), "x y");
  EXPECT_EQ(RTFToPlainText(R"({\rtf1\fs99999999999999999999 a\u99999999999? b\bin99999999999)"),
            "a\xEF\xBF\xBD b");
  EXPECT_EQ(RTFToPlainText("{\\rtf1 a\\'"), "a");
  EXPECT_EQ(RTFToPlainText("{\\rtf1 \\u-1? \\uc99999 \\u65?xy}"), "\xEF\xBF\xBF A");
  // Stray bytes that are not UTF-8 come through Windows-1252.
  EXPECT_EQ(RTFToPlainText("{\\rtf1 \xE9}"), "\xC3\xA9");
}

TEST(RichText, WriterOutputReadsBackAndIsStable) {
  const std::string inputs[] = {
      R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red0\green128\blue255;}\f0\fs24 a {\b b}{\cf1 c}\par d\tab e})",
      R"({\rtf1 caf\'e9 \u8364? {\i x\line y} \{\}\\})",
      "",
  };
  for (const std::string& in : inputs) {
    const TRichDocument doc = ReadRTF(in);
    const std::string once = WriteRTF(doc);
    // Holds for the empty input too: an empty document is still written as RTF.
    EXPECT_TRUE(IsRichText(once));
    const TRichDocument again = ReadRTF(once);
    EXPECT_EQ(again.PlainText(), doc.PlainText()) << in;
    // An ASSERT, because the loop below indexes both documents by the same positions.
    ASSERT_EQ(again.Paragraphs.size(), doc.Paragraphs.size());
    for (size_t p = 0; p < doc.Paragraphs.size(); ++p) {
      const auto& a = doc.Paragraphs[p].Runs;
      const auto& b = again.Paragraphs[p].Runs;
      ASSERT_EQ(a.size(), b.size()) << in;
      for (size_t r = 0; r < a.size(); ++r) {
        EXPECT_EQ(a[r].Text, b[r].Text);
        EXPECT_EQ(a[r].Bold, b[r].Bold);
        EXPECT_EQ(a[r].Color, b[r].Color);
        EXPECT_EQ(a[r].Font, b[r].Font);
      }
    }
    // Writing what was read back gives the same bytes, so repeated load and save does not make a
    // cell's text drift.
    EXPECT_EQ(WriteRTF(again), once) << in;
  }
  const TRichDocument plain = PlainTextDocument("one\r\ntwo\nthree");
  // The bare "\n" also counts as a line break and comes back as "\r\n".
  EXPECT_EQ(ReadRTF(WriteRTF(plain)).PlainText(), "one\r\ntwo\r\nthree");
  EXPECT_TRUE(IsRichText("{\\rtf1}"));
  EXPECT_FALSE(IsRichText("x {\\y}"));
}

}  // namespace
