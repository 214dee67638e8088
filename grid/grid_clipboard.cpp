// Cells through the clipboard: copying a range as TAB and CR LF text (with
// the rich text of a single rich cell), cutting, pasting text or rich text
// with the grid growing as allowed, and the smart paste that fills a
// selection with one value or continues a series of numbers or dates.

#include <algorithm>

#include "grid/smart_grid.h"
#include "grid/smart_rich_edit.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/strings.h"
#include "platform/vcl/clipboard.h"
#include "platform/vcl/main_thread.h"

namespace grid {

using vcl::TGridOption;
using vcl::TStringGrid;

namespace {

// The text split into lines: at each CR (an LF right after it skipped);
// in a text without CR at each LF, except, with quoted fields, an LF
// inside a field opened by a double quote. The part after the last break
// is a line too, also when empty.
std::vector<std::string> clipboardLines(const std::string& text, bool quotedFields) {
  // A text with any CR is split by CR alone, so a lone LF stays inside its line as part of a
  // field's text. For example, "a\nb\tc\r\nd" gives the two lines "a\nb\tc" and "d".
  std::vector<std::string> lines;
  std::string line;
  if (text.find('\r') != std::string::npos) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r') {
        lines.push_back(std::move(line));
        // A moved-from string has an unspecified value, so it is cleared before it collects the
        // next line.
        line.clear();
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      } else {
        line += text[i];
      }
    }
  } else {
    bool inQuotes = false;
    bool fieldStart = true;
    for (char c : text) {
      if (c == '\n' && !inQuotes) {
        lines.push_back(std::move(line));
        line.clear();
        fieldStart = true;
        continue;
      }
      // A quote opens a field only as its first character, so the mark in 5" pipe is plain text
      // and the next LF still ends the line. Inside a quoted field every quote toggles the state,
      // so a doubled quote flips it twice and leaves the field open.
      if (quotedFields && c == '"' && (fieldStart || inQuotes)) inQuotes = !inQuotes;
      fieldStart = c == '\t' && !inQuotes;
      line += c;
    }
  }
  lines.push_back(std::move(line));
  return lines;
}

// The result holds at least one field: an empty line gives one empty field, and a trailing tab
// adds an empty last one. An empty line in the middle of a paste therefore still writes an empty
// cell.
std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    if (tab == std::string::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

// A multi-line field quoted by a spreadsheet: the quotes go, LF becomes
// CR LF.
void unquoteField(std::string& field) {
  // Only multi-line fields are touched, so a one-line field that happens to be in quotes keeps
  // them.
  if (field.find('\n') == std::string::npos) return;
  if (!field.empty() && field.front() == '"') field.erase(0, 1);
  // The opening quote is already gone here, so "a\nb" in quotes has exactly one quote left, the
  // closing one, and it is dropped.
  if (!field.empty() && field.back() == '"' && std::count(field.begin(), field.end(), '"') == 1)
    field.pop_back();
  CSVToLineFeeds(field);
}

bool hasChar(const std::string& text, char c) { return text.find(c) != std::string::npos; }

}  // namespace

// ---- copying -----------------------------------------------------------------------

std::string TSmartGrid::clipboardCellText(int col, int row, bool htmlRule) {
  // SaveCell supplies the text, then at most one of tag stripping and rich-to-plain conversion
  // applies. Stripping runs only for callers that pass htmlRule: CopyFunc does, while SelectedText
  // keeps the tags.
  std::string text = SaveCell(RemapCol(col), row);
  if (htmlRule && !Navigation()->CopyHTMLTagsToClipboard && text.find("</") != std::string::npos)
    text = HTMLStrip(text);
  else if (cellTextType(text) == TTextType::ttRTF && RichTextToPlain)
    text = RichTextToPlain(text);
  // Line feeds are converted last, on the text as it will be copied, so that a cell of several
  // lines can be told apart from several rows when pasted back.
  if (ExcelClipboardFormat && LinesInText(text, Multilinecells) > 1) LineFeedsToCSV(text);
  return text;
}

// Builds the plain text of the whole range first, then hands all formats to the clipboard in one
// call. The range's top-left corner is remembered because PasteText later reports it through
// PasteNotify.
void TSmartGrid::CopyFunc(vcl::TGridRect rect) {
  VCL_RUN_ON_MAIN_THREAD(CopyFunc(rect));
  clipTopLeft_ = vcl::TPoint{rect.Left, rect.Top};
  const bool disjunct = MouseActions()->DisjunctRowSelect;
  std::string text;
  for (int r = rect.Top; r <= rect.Bottom; ++r) {
    // With disjunct row selection, rows of the range that are not picked are left out. rowSelect_
    // may be shorter than the grid, and a row beyond its end counts as not picked.
    if (disjunct && !(r < static_cast<int>(rowSelect_.size()) && rowSelect_[r])) continue;
    for (int c = rect.Left; c <= rect.Right; ++c) {
      text += clipboardCellText(c, r, true);
      if (c < rect.Right) text += '\t';
    }
    // A range of one row gets no line break, while in a taller one each copied row ends with one,
    // the last included. PasteSize relies on this: two rows of one cell give "1\r\n3\r\n", which
    // it measures as 2 high.
    if (rect.Top < rect.Bottom) text += "\r\n";
  }
  vcl::TClipboard::Formats formats{{"text/plain", text}};
  // Rich text only for a single cell: a paste prefers it, and it holds one
  // cell's text.
  if (Navigation()->AllowRTFClipboard && rect.Left == rect.Right && rect.Top == rect.Bottom) {
    // An empty result means that the cell holds no rich text, and the format is then not offered
    // at all.
    const std::string rich = CopyRTFFunc(rect.Left, rect.Top);
    if (!rich.empty()) formats.emplace_back("text/rtf", rich);
  }
  vcl::Clipboard()->SetFormats(formats);
}

// Reads the cell with GetCellEx instead of clipboardCellText, whose conversion could already have
// turned the rich text into plain text.
std::string TSmartGrid::CopyRTFFunc(int col, int row) {
  const std::string text = GetCellEx(RemapCol(col), row);
  return cellTextType(text) == TTextType::ttRTF ? text : std::string();
}

void TSmartGrid::CopySelectionToClipboard() {
  VCL_RUN_ON_MAIN_THREAD(CopySelectionToClipboard());
  if (MouseActions()->DisjunctRowSelect)
    CopyToClipBoard();
  else
    CopyFunc(Selection());
  clipLastOp_ = TClipOperation::coCopy;
}

void TSmartGrid::CopyToClipBoard() {
  VCL_RUN_ON_MAIN_THREAD(CopyToClipBoard());
  // With disjunct selection this range may span unpicked rows too; CopyFunc filters them out.
  CopyFunc(vcl::TGridRect{SaveStartCol(), SaveStartRow(), SaveEndCol(), SaveEndRow()});
  clipLastOp_ = TClipOperation::coCopy;
}

void TSmartGrid::CutSelectionToClipboard() {
  VCL_RUN_ON_MAIN_THREAD(CutSelectionToClipboard());
  // The copy must come before the clearing, since it reads the cells that are about to be emptied.
  CopySelectionToClipboard();
  if (MouseActions()->DisjunctRowSelect) {
    // Fixed rows at the top and footer rows at the bottom are left out of the clearing.
    for (int r = TStringGrid::FixedRows(); r < RowCount() - fixedFooters_; ++r)
      if (r < static_cast<int>(rowSelect_.size()) && rowSelect_[r]) ClearRows(r, 1);
  } else {
    const vcl::TGridRect s = Selection();
    const bool always = Navigation()->AllowClipboardAlways;
    for (int r = s.Top; r <= s.Bottom; ++r)
      for (int c = s.Left; c <= s.Right; ++c)
        if (always || IsEditable(c, r)) SetCellEx(RemapCol(c), r, "");
  }
  // Set last, because the copy above has just recorded coCopy; PasteText passes this value on to
  // PasteNotify.
  clipLastOp_ = TClipOperation::coCut;
}

// Returns the column span in Left and Right and fills rows with the rows to take. Callers should
// walk rows and not Top to Bottom, which under disjunct selection covers every row between the
// fixed ones and the footers.
vcl::TGridRect TSmartGrid::selectedTextCells(std::vector<int>& rows) {
  vcl::TGridRect s = Selection();
  // Here the span is widened to the entire row, fixed columns included.
  if (Options().Contains(TGridOption::goRowSelect) && DragDropSettings()->OleEntireRows) {
    s.Left = 0;
    s.Right = ColCount() - 1;
  }
  rows.clear();
  if (MouseActions()->DisjunctRowSelect) {
    s.Top = TStringGrid::FixedRows();
    s.Bottom = RowCount() - fixedFooters_ - 1;
    for (int r = s.Top; r <= s.Bottom; ++r)
      if (r < static_cast<int>(rowSelect_.size()) && rowSelect_[r]) rows.push_back(r);
  } else {
    for (int r = s.Top; r <= s.Bottom; ++r) rows.push_back(r);
  }
  return s;
}

std::string TSmartGrid::SelectedText() {
  VCL_RUN_ON_MAIN_THREAD(SelectedText());
  std::vector<int> rows;
  const vcl::TGridRect s = selectedTextCells(rows);
  std::string text;
  for (int r : rows) {
    for (int c = s.Left; c <= s.Right; ++c) {
      text += clipboardCellText(c, r, false);
      if (c < s.Right) text += '\t';
    }
    // Every row ends with a line break here, even a single one, unlike in CopyFunc.
    text += "\r\n";
  }
  return text;
}

// ---- pasting -----------------------------------------------------------------------

int TSmartGrid::PasteFunc(int col, int row) {
  VCL_RUN_ON_MAIN_THREAD(PasteFunc(col, row));
  vcl::TClipboard* clipboard = vcl::Clipboard();
  // Rich text takes precedence over plain text and goes into the one cell at (col, row). This path
  // returns 0 whether or not the cell was written, and it does not call PasteNotify or
  // CellsChanged.
  if (Navigation()->AllowRTFClipboard && clipboard->HasRichText()) {
    std::string rich = clipboard->AsRichText();
    // The text is cut at the first NUL, so nothing after a terminator reaches the cell.
    const size_t end = rich.find('\0');
    if (end != std::string::npos) rich.resize(end);
    if (col >= 0 && row >= 0 && col < ColCount() && row < RowCount() &&
        (IsEditable(col, row) || Navigation()->AllowClipboardAlways))
      SetCellEx(RemapCol(col), row, rich);
    return 0;
  }
  if (clipboard->HasText()) return PasteText(col, row, clipboard->AsText());
  return 0;
}

// The fields of the lines go to consecutive columns from (col, row), line
// by line; a field goes where a cell takes text, the counts growing as
// the settings allow (by rows added first, too). Only with write are the
// cells written and the counts grown.
int TSmartGrid::pasteLines(int col, int row, const std::vector<std::string>& lines, bool write,
                           int addedRows, TPasted& done, vcl::TPoint& last) {
  TNavigation* nav = Navigation();
  // The limits are kept in locals so that a dry run can grow them without touching the grid. When
  // writing, they are read back from the grid after each growth.
  int cols = ColCount(), rows = RowCount() + addedRows;
  int count = 0, r = row;
  last = {col, row};
  for (size_t l = 0; l < lines.size(); ++l) {
    const std::vector<std::string> fields = splitTabs(lines[l]);
    // The empty text after a final line break counts but is not written.
    const bool remainder = l > 0 && l + 1 == lines.size() && lines[l].empty();
    int c = col;
    for (size_t f = 0; f < fields.size(); ++f) {
      if (!remainder && c < cols && r < rows && (IsEditable(c, r) || nav->AllowClipboardAlways)) {
        if (write) {
          std::string field = fields[f];
          if (ExcelClipboardFormat) unquoteField(field);
          SetCellEx(RemapCol(c), r, field);
          last = {std::max(last.X, c), std::max(last.Y, r)};
        }
        ++done.written;
      } else if (!remainder) {
        // An unwritten field is recorded by its position in the pasted text, field then line, and
        // not by grid cell.
        done.unwritten.push_back({static_cast<int>(f), static_cast<int>(l)});
      }
      // Every field counts, written or not. "a\tb\r\n" pasted at the last column without growth
      // returns 3: "a" is written, "b" is unwritten, and the empty remainder is only counted.
      ++count;
      if (f + 1 < fields.size()) {
        // Columns are added one at a time, only when another field follows. Three fields starting
        // at the last column of a 3-column grid take it to 4 and then to 5.
        if (c + 1 >= cols && nav->AllowClipboardColGrow) {
          if (write) SetColCount(ColCount() + 1);
          cols = write ? ColCount() : cols + 1;
        }
        ++c;
      }
    }
    if (l + 1 < lines.size()) {
      // The empty remainder alone must not add a row. "a\r\nb\r\n" pasted on the last row adds one
      // row for "b" and none after it.
      const bool moreText = l + 2 < lines.size() || !lines[l + 1].empty();
      if (r == rows - 1 && moreText && nav->AllowClipboardRowGrow) {
        if (write) AddRow();
        rows = write ? RowCount() : rows + 1;
      }
      ++r;
    }
  }
  return count;
}

int TSmartGrid::PasteText(int col, int row, const std::string& text, TPasted* pasted) {
  VCL_RUN_ON_MAIN_THREAD(PasteText(col, row, text, pasted));
  // The caller's result is reset before the early returns, so a refused paste reports nothing
  // written and nothing unwritten.
  if (pasted) *pasted = TPasted{};
  if (col < 0 || row < 0) return 0;
  if (!Options().Contains(TGridOption::goEditing) && !Navigation()->AllowClipboardAlways) return 0;
  TPasted done;
  vcl::TPoint last;
  BeginUpdate();
  // A local destructor ends the update, so BeginUpdate stays paired even when writing a cell
  // throws.
  struct End {
    TSmartGrid* grid;
    ~End() { grid->EndUpdate(); }
  } end{this};
  const int count =
      pasteLines(col, row, clipboardLines(text, ExcelClipboardFormat), true, 0, done, last);
  if (pasted) *pasted = std::move(done);
  // last starts at (col, row) and only moves outward, so the rectangle spans from the start cell
  // to the furthest written column and row. If nothing was written it is the start cell alone, and
  // the notifications still go out.
  const vcl::TRect rect = vcl::Rect(col, row, last.X, last.Y);
  PasteNotify(clipTopLeft_, rect, clipLastOp_);
  CellsChanged(rect);
  return count;
}

// Runs the same walk and the same entry checks as PasteText with write off, so the answer follows
// the same rules without changing cells or counts. addedRows lets a caller ask how the text would
// fit once that many rows had been added.
TPasted TSmartGrid::PasteFit(int col, int row, const std::string& text, int addedRows) {
  VCL_RUN_ON_MAIN_THREAD(PasteFit(col, row, text, addedRows));
  TPasted fit;
  if (col < 0 || row < 0) return fit;
  if (!Options().Contains(TGridOption::goEditing) && !Navigation()->AllowClipboardAlways) return fit;
  vcl::TPoint last;
  pasteLines(col, row, clipboardLines(text, ExcelClipboardFormat), false, addedRows, fit, last);
  return fit;
}

vcl::TPoint TSmartGrid::PasteSize(const std::string& text) {
  vcl::TPoint size{0, 0};
  const std::vector<std::string> lines = clipboardLines(text, ExcelClipboardFormat);
  for (const std::string& line : lines)
    size.X = std::max(size.X, static_cast<int>(splitTabs(line).size()));
  // The line breaks, at least 1.
  size.Y = std::max(1, static_cast<int>(lines.size()) - 1);
  return size;
}

void TSmartGrid::PasteSelectionFromClipboard() {
  VCL_RUN_ON_MAIN_THREAD(PasteSelectionFromClipboard());
  // The selection is taken before the paste, and the fill or series below works on this copy.
  const vcl::TGridRect s = Selection();
  vcl::TClipboard* clipboard = vcl::Clipboard();
  const bool rich = Navigation()->AllowRTFClipboard && clipboard->HasRichText();
  const vcl::TPoint size = rich || !clipboard->HasText() ? vcl::TPoint{1, 1}
                                                         : PasteSize(clipboard->AsText());
  PasteFunc(s.Left, s.Top);
  if (!Navigation()->AllowSmartClipboard || rich) return;
  const bool singleCol = s.Left == s.Right, singleRow = s.Top == s.Bottom;
  if (size.X == 1 && size.Y == 1) {
    if (singleCol && singleRow) return;
    // The value is read back from the cell, not from the clipboard, so PasteFunc has to run first.
    const std::string value = GetCellEx(RemapCol(s.Left), s.Top);
    BeginUpdate();
    for (int c = s.Left; c <= s.Right; ++c)
      for (int r = s.Top; r <= s.Bottom; ++r)
        if (IsEditable(c, r)) SetCellEx(RemapCol(c), r, value);
    EndUpdate();
    return;
  }
  // Exactly two values pasted into a selection one column wide, or one row high, start a series;
  // other sizes stay as pasted. Pasting 1 and 3 down a five-row selection gives 1, 3, 5, 7, 9.
  const bool columnSeries = size.X == 1 && size.Y == 2 && singleCol;
  const bool rowSeries = size.X == 2 && size.Y == 1 && singleRow;
  if (columnSeries || rowSeries) smartSeries(s, columnSeries);
}

// A series from the selection's first two values over the whole selection,
// column by column, top to bottom; only editable cells are written, the
// step advancing for every cell.
void TSmartGrid::smartSeries(vcl::TGridRect s, bool down) {
  // Both starting values come from the cells just pasted, so this must run after PasteFunc.
  const std::string t1 = GetCellEx(RemapCol(s.Left), s.Top);
  const std::string t2 =
      down ? GetCellEx(RemapCol(s.Left), s.Top + 1) : GetCellEx(RemapCol(s.Left + 1), s.Top);
  const rtl::TFormatSettings& fs = rtl::FormatSettings;
  std::vector<std::string> values;
  const int cells = (s.Right - s.Left + 1) * (s.Bottom - s.Top + 1);
  auto isDateTime = [&](const std::string& t) {
    return hasChar(t, fs.DateSeparator) || hasChar(t, fs.TimeSeparator);
  };
  // Dates are tested before decimals, and both texts must contain a date or time separator to take
  // this branch.
  if (isDateTime(t1) && isDateTime(t2)) {
    const rtl::TDateTime d1 = rtl::StrToDateTime(t1), d2 = rtl::StrToDateTime(t2);
    int y1, m1, day1, y2, m2, day2;
    rtl::DecodeDate(d1, y1, m1, day1);
    rtl::DecodeDate(d2, y2, m2, day2);
    // The first text alone decides the output: without a date separator the whole series is
    // written as times, otherwise as dates.
    const bool timeOnly = !hasChar(t1, fs.DateSeparator);
    rtl::TDateTime d = d1;
    for (int i = 0; i < cells; ++i) {
      values.push_back(timeOnly ? rtl::TimeToStr(d) : rtl::DateToStr(d));
      // Each value is derived from the previous one, with the year, month and day differences
      // passed along with the plain difference.
      d = GetNextDate(y2 - y1, m2 - m1, day2 - day1, d2 - d1, d);
    }
  } else if (hasChar(t1, fs.DecimalSeparator) || hasChar(t2, fs.DecimalSeparator)) {
    const double f1 = rtl::StrToFloat(t1), f2 = rtl::StrToFloat(t2);
    for (int i = 0; i < cells; ++i) values.push_back(rtl::Format(FloatFormat, f1 + i * (f2 - f1)));
  } else {
    int32_t i1 = 0, i2 = 0;
    // If either text is not an integer there is no series, and the cells stay as pasted.
    // BeginUpdate has not been called yet, so this return leaves no update open.
    if (!rtl::TryStrToInt(t1, i1) || !rtl::TryStrToInt(t2, i2)) return;
    for (int i = 0; i < cells; ++i)
      values.push_back(std::to_string(static_cast<int64_t>(i1) + int64_t{i} * (i2 - i1)));
  }
  BeginUpdate();
  // n advances with every cell, skipped ones too, which keeps it in step with values. In a series
  // 1, 2, 3, 4 whose third cell is not editable, the fourth still gets 4.
  size_t n = 0;
  for (int c = s.Left; c <= s.Right; ++c)
    for (int r = s.Top; r <= s.Bottom; ++r, ++n)
      if (IsEditable(c, r)) SetCellEx(RemapCol(c), r, values[n]);
  EndUpdate();
}

// The column goes to GetCellEx as given, without the RemapCol that copying and pasting apply;
// RichToCell does the same, so the pair addresses the same cell.
void TSmartGrid::CellToRich(int col, int row, TSmartRichEdit* richEdit) {
  if (!richEdit) return;
  // A plain cell loads as plain lines; an empty one empties the control.
  richEdit->LoadRichText(GetCellEx(col, row));
}

void TSmartGrid::RichToCell(int col, int row, TSmartRichEdit* richEdit) {
  // Stores the control's rich text without an IsEditable check, so a caller that must respect
  // read-only cells has to test that itself.
  if (richEdit) SetCellEx(col, row, richEdit->RichText());
}

}  // namespace grid
