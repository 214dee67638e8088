#pragma once
// Rich text (RTF) of grid cells and the clipboard: a reader that turns any
// text into runs of characters with their font, size, styles and colour,
// and a writer that turns runs back into RTF. No Qt here: the fuzz target
// builds it alone.
//
// The reader never recurses on the input's nesting (groups deeper than
// kMaxGroupDepth keep their parent's state), clamps numbers to 32 bits,
// skips the destinations it does not show (font and colour tables are
// read, pictures, headers, "\*" groups and the rest are not) and "\binN"
// data, and decodes "\'hh" in the declared code page ("\ansicpg65001": UTF-8
// bytes; any other: Windows-1252) and "\uN" with its "\ucN" fallback
// characters. Its text is valid UTF-8 whatever the input.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace grid::rtf {

constexpr int kMaxGroupDepth = 256;

struct TRichRun {
  std::string Text;  // UTF-8; "\t" for tabs
  std::string Font;  // the font table's name, empty when none
  int Size = 12;     // points (the input's half-points divided by 2)
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
  bool HasColor = false;
  uint32_t Color = 0;  // 0x00BBGGRR when HasColor
  friend bool operator==(const TRichRun&, const TRichRun&) = default;
};

struct TRichParagraph {
  std::vector<TRichRun> Runs;
  std::string Text() const;
};

struct TRichDocument {
  std::vector<TRichParagraph> Paragraphs;
  // The paragraphs' texts joined by CR LF.
  std::string PlainText() const;
};

// A text of the rich-text type: it starts with "{\".
bool IsRichText(std::string_view text);

TRichDocument ReadRTF(std::string_view rtf);
// RTF of the document: a font table and a colour table of what the runs
// use, "\par" between paragraphs, non-ASCII characters as "\uN?".
std::string WriteRTF(const TRichDocument& document);
// The plain text of rich text (paragraphs joined by CR LF).
std::string RTFToPlainText(std::string_view rtf);
// A document of plain text: one run per paragraph, lines at CR LF or LF.
TRichDocument PlainTextDocument(std::string_view text);

}  // namespace grid::rtf
