// Typed cell access, row marks from the selection, repaint and scroll
// helpers, merged columns, the save range, text extents and the Enter key.

#include <algorithm>
#include <charconv>

#include "grid/html_literal.h"
#include "grid/mini_html.h"
#include "grid/smart_grid.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/strings.h"
#include "platform/vcl/keys.h"
#include "platform/vcl/main_thread.h"

namespace grid {

// ---- typed access -------------------------------------------------------------------

int TSmartGrid::Ints(int col, int row) const {
  // An empty cell reads as 0, while text that is not an integer, such as "12a", raises an error. A
  // result of 0 therefore means an empty cell or a real zero, never a failed conversion.
  std::string text = GetCellEx(col, row);
  if (text.empty()) return 0;
  int32_t value = 0;
  if (!rtl::TryStrToInt(text, value)) throw ESmartGridError("Cell does not contain integer value");
  return value;
}

void TSmartGrid::SetInts(int col, int row, int value) { SetCellEx(col, row, rtl::IntToStr(value)); }

double TSmartGrid::Floats(int col, int row) const {
  // RemoveSeps leaves "." as the decimal point whatever the settings say.
  std::string text = RemoveSeps(GetCellEx(col, row));
  if (text.empty()) return 0;
  double value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it can't use and still reports success, so the end is
  // checked too. For "12.5kg" it reads 12.5 and leaves ptr at "k", which makes the cell an error
  // instead of 12.5.
  if (ec != std::errc() || ptr != end) throw ESmartGridError("Cell does not contain a float value");
  return value;
}

void TSmartGrid::SetFloats(int col, int row, double value) {
  // The cell keeps only this text, so digits that FloatFormat rounds away are gone when Floats
  // reads the cell back.
  SetCellEx(col, row, rtl::Format(FloatFormat, value));
}

rtl::TDateTime TSmartGrid::Dates(int col, int row) const {
  return rtl::StrToDate(GetCellEx(col, row));
}

void TSmartGrid::SetDates(int col, int row, rtl::TDateTime value) {
  SetCellEx(col, row, rtl::DateToStr(value));
}

// ---- row marks ----------------------------------------------------------------------

void TSmartGrid::SelectToRowSelect(bool all) {
  VCL_RUN_ON_MAIN_THREAD(SelectToRowSelect(all));
  const vcl::TGridRect s = Selection();
  for (int r = TStringGrid::FixedRows(); r < RowCount(); ++r) {
    // With all set, rows outside the selection lose their mark; without it they keep the one they
    // had. For a selection of rows 2 to 4 in a six-row grid with one fixed row, all also unmarks
    // rows 1 and 5.
    const bool inside = r >= s.Top && r <= s.Bottom;
    if (inside || all) SetRowSelect(r, inside);
  }
}

// ---- repainting and navigation ------------------------------------------------------

void TSmartGrid::RepaintRect(vcl::TGridRect r) {
  VCL_RUN_ON_MAIN_THREAD(RepaintRect(r));
  const vcl::TRect a = CellRect(r.Left, r.Top), b = CellRect(r.Right, r.Bottom);
  const bool aEmpty = a.Right <= a.Left || a.Bottom <= a.Top;
  const bool bEmpty = b.Right <= b.Left || b.Bottom <= b.Top;
  // A corner cell outside the visible area has an empty rectangle. The block can't be placed on
  // screen from its corners then, so the whole grid is repainted.
  if (aEmpty || bEmpty) {
    Invalidate();
    return;
  }
  for (int c = r.Left; c <= r.Right; ++c)
    for (int row = r.Top; row <= r.Bottom; ++row) InvalidateCell(c, row);
}

void TSmartGrid::ScrollInView(int col, int row) {
  VCL_RUN_ON_MAIN_THREAD(ScrollInView(col, row));
  if (col >= ColCount() || row >= RowCount()) return;
  const int visCols = VisibleColCount(), visRows = VisibleRowCount();
  int left = LeftCol(), top = TopRow();
  // An axis is centred only when the cell lies outside the visible range on it. With 6 visible
  // columns, column 20 gives a left column of 20 - 3 = 17, but never one among the fixed columns.
  if (col < left || col >= left + visCols) {
    SetCol(col);
    left = std::max(col - visCols / 2, TStringGrid::FixedCols());
  }
  if (row < top || row >= top + visRows) {
    SetRow(row);
    top = std::max(row - visRows / 2, TStringGrid::FixedRows());
  }
  // This cap keeps the last page filled. With 20 columns and 6 visible, centring column 19 asks
  // for 16 and gets 20 - 6 + 1 = 15. It also applies when the cell was in view already.
  left = std::min(left, ColCount() - visCols + 1);
  top = std::min(top, RowCount() - visRows + 1);
  if (left != LeftCol()) SetLeftCol(std::min(left, MaxLeftCol()));
  if (top != TopRow()) SetTopRow(std::min(top, MaxTopRow()));
}

void TSmartGrid::MergedColumnsChanged() {
  VCL_RUN_ON_MAIN_THREAD(MergedColumnsChanged());
  // Old merges are split in every column first, because a column that has left the list must lose
  // its spans as well. The first listed column is then merged by its own text alone, and the later
  // ones also need RowSpanIdentical to hold.
  for (int c = 0; c < ColCount(); ++c) SplitColumnCells(c);
  for (int i = 0; i < mergedColumns_->Count(); ++i)
    MergeColumnCells(mergedColumns_->Items(i), i == 0);
}

int TSmartGrid::SaveStartCol() const { return SaveFixedCells ? 0 : TStringGrid::FixedCols(); }
int TSmartGrid::SaveStartRow() const { return SaveFixedCells ? 0 : TStringGrid::FixedRows(); }
int TSmartGrid::SaveEndCol() const {
  // The end is inclusive. With 10 columns, one fixed on the left and two on the right, the range
  // without fixed cells runs from 1 to 10 - 2 - 1 = 7.
  return SaveFixedCells ? ColCount() - 1 : ColCount() - fixedRightCols_ - 1;
}
int TSmartGrid::SaveEndRow() const {
  return SaveFixedCells ? RowCount() - 1 : RowCount() - fixedFooters_ - 1;
}

void TSmartGrid::setCellFont(vcl::TCanvas* canvas, int col, int row) {
  vcl::TGridDrawState state;
  vcl::TAlignment hAlign = vcl::TAlignment::taLeftJustify;
  TVAlignment vAlign = TVAlignment::vtaTop;
  // Brush and font are set on the caller's canvas and stay changed after the return. The state and
  // alignments are only needed to make the call and are dropped.
  GetVisualProperties(col, row, state, false, true, canvas->Brush(), canvas->Font(), hAlign,
                      vAlign);
  // As the painting does: the zoom grows the font.
  if (ZoomFactor != 0) canvas->Font()->SetSize(std::max(1, canvas->Font()->Size() + ZoomFactor));
}

THTMLDrawParams TSmartGrid::htmlParams(const std::string& text, vcl::TRect rect) const {
  THTMLDrawParams p;
  p.Text = text;
  p.Rect = rect;
  p.Images = GridImages();
  p.PictureContainer = PictureContainer;
  p.PictureCache = PictureCache;
  return p;
}

TTextType TSmartGrid::cellTextType(std::string_view text) const {
  // With LiteralCells set, markup is ordinary text, so no detection runs at all.
  return LiteralCells ? TTextType::ttText : TextType(text, EnableHTML);
}

vcl::TSize TSmartGrid::GetCellTextSize(int col, int row) {
  VCL_RUN_ON_MAIN_THREAD(GetCellTextSize(col, row));
  std::string text = GetCellEx(col, row);
  const TTextType kind = cellTextType(text);
  vcl::TCanvas* canvas = Canvas();
  // The font has to be on the canvas before anything is measured, since both the HTML and the
  // plain branch measure with it.
  setCellFont(canvas, col, row);
  if (kind == TTextType::ttHTML) {
    // The rectangle is far larger than a cell, so the result is the text's own size and not one
    // fitted to the column.
    THTMLDrawParams p = htmlParams(text, vcl::TRect{0, 0, 65535, 65535});
    p.URLColor = URLColor();
    p.ShadowColor = 0x808080;
    p.CheckHeight = true;
    THTMLDrawResult res;
    HTMLDrawEx(canvas, p, res);
    return vcl::TSize{res.XSize, res.YSize};
  }
  vcl::TSize size{};
  // Without a RichTextSize handler, or when it returns false, the RTF source is measured as plain
  // text below.
  if (kind == TTextType::ttRTF && RichTextSize && RichTextSize(col, row, size)) return size;
  if (URLShow() && !URLFull() && kind == TTextType::ttText && !LiteralCells) StripURLProtocol(text);
  if (LiteralCells) text = LiteralShown(text);
  std::vector<std::string> lines;
  if (Multilinecells) {
    size_t start = 0;
    // The loop runs one step past the end so that the last line is stored without a closing '\r'.
    // "ab\r\ncd" gives "ab" at index 2, then "\ncd", which loses its '\n'. Empty text still yields
    // one line, and so one line of height.
    for (size_t i = 0; i <= text.size(); ++i)
      if (i == text.size() || text[i] == '\r') {
        std::string line = text.substr(start, i - start);
        if (!line.empty() && line.front() == '\n') line.erase(0, 1);
        lines.push_back(std::move(line));
        start = i + 1;
      }
  } else {
    lines.push_back(text);
  }
  int width = 0;
  for (const std::string& l : lines) width = std::max(width, canvas->TextWidth(l));
  return vcl::TSize{width, canvas->TextHeight("gh") * static_cast<int>(lines.size())};
}

// ---- Enter key ----------------------------------------------------------------------

vcl::TPoint TSmartGrid::advanceStep(int c, int r, int sx, int sy, bool forward) {
  (void)sy;
  const int fixedCols = TStringGrid::FixedCols(), fixedRows = TStringGrid::FixedRows();
  const int endCol = ColCount() - fixedRightCols_;  // one past the last normal column
  const int endRow = RowCount() - fixedFooters_;
  const bool leftRight = Navigation()->AdvanceDirection == TAdvanceDirection::adLeftRight;
  if (forward && leftRight) {
    // sx counts the columns a merged cell covers beyond its first. From column 2 with sx 1 the
    // cell covers 2 and 3, so the next stop is 4.
    if (c + sx + 1 != endCol) return {c + sx + 1, r};
    if (r + 1 != endRow) return {fixedCols, r + 1};
    if (Navigation()->AdvanceInsert) {
      bool canAdd = true;
      if (OnCanAddRow) OnCanAddRow(this, canAdd);
      if (canAdd) {
        // The old endRow, r + 1, becomes a normal row once the count has grown. With 10 rows and
        // one footer, r is 8, the count becomes 11, and the handler is told row 11 - 1 - 1 = 9.
        SetRowCount(RowCount() + 1);
        if (OnAutoAddRow) OnAutoAddRow(this, RowCount() - fixedFooters_ - 1);
        return {fixedCols, r + 1};
      }
    }
    return {fixedCols, fixedRows};
  }
  if (forward) {
    if (r + 1 != endRow) return {c, r + 1};
    vcl::TPoint target{fixedCols, fixedRows};
    // Downwards, the end of a column leads to the top of the next one. After the last column a new
    // one is added if AdvanceInsert is set, with no question asked first, or else the walk wraps
    // to the first normal cell.
    if (c + 1 != endCol) {
      target = {c + sx + 1, fixedRows};
    } else if (Navigation()->AdvanceInsert) {
      SetColCount(ColCount() + 1);
      target = {c + sx + 1, fixedRows};
      if (OnAutoInsertCol) OnAutoInsertCol(this, ColCount() - fixedRightCols_ - 1);
    }
    Invalidate();
    return target;
  }
  // Going back adds no rows or columns; it wraps from the first normal cell to the last. Spans
  // need no care here, as AdvanceEdit maps the target to its base cell.
  if (leftRight) {
    if (c > fixedCols) return {c - 1, r};
    return {endCol - 1, r > fixedRows ? r - 1 : endRow - 1};
  }
  if (r > fixedRows) return {c, r - 1};
  return {c > fixedCols ? c - 1 : endCol - 1, endRow - 1};
}

void TSmartGrid::AdvanceEdit(int col, int row, bool force, bool showEditor, bool forward) {
  VCL_RUN_ON_MAIN_THREAD(AdvanceEdit(col, row, force, showEditor, forward));
  if (!Navigation()->AdvanceOnEnter && !force) return;
  TCellPos start = BaseCell(col, row);
  const int c0 = start.Col, r0 = start.Row;
  // A grid with no editable cell on the way would be walked for ever: one
  // round over the normal cells (and back to the start) is the most.
  const int cells = std::max(1, (ColCount() - TStringGrid::FixedCols() - fixedRightCols_) *
                                    (RowCount() - TStringGrid::FixedRows() - fixedFooters_));
  int c = c0, r = r0;
  bool found = false;
  for (int steps = 0; steps < cells; ++steps) {
    TCellPos span = CellSpan(c, r);
    vcl::TPoint t = advanceStep(c, r, span.Col, span.Row, forward);
    TCellPos base = BaseCell(t.X, t.Y);
    c = base.Col;
    r = base.Row;
    // Back at the start, no other editable cell was met, so found stays false and the focus does
    // not move.
    if (c == c0 && r == r0) break;
    // The walk uses displayed columns, but IsEditable is given the real one, hence RemapCol.
    if (IsEditable(RemapCol(c), r)) {
      found = true;
      break;
    }
  }
  if (!found) return;
  bool allow = true;
  if (OnCellChanging) OnCellChanging(this, r0, c0, r, c, allow);
  // The change was asked above: the moves below ask nothing more.
  struct Moving {
    bool& flag;
    bool was;
    ~Moving() { flag = was; }
  } moving{disableChange_, disableChange_};
  // moving puts the earlier value back on every return below, not simply false, so a call made
  // while changes were already disabled leaves them disabled.
  disableChange_ = true;
  if (allow)
    FocusCell(c, r, false);
  else
    FocusCell(c0, r0, false);
  if (!allow) return;
  const bool statik = HasStaticEdit(c, r);
  if (!showEditor && !statik) return;
  if (statik) {
    // The first focus has already moved the row, so this goes to the old column in the new row and
    // then back to the target. The notice that follows names the same cell twice, and its answer
    // is not read.
    FocusCell(c0, Row(), false);
    FocusCell(c, r, false);
    bool again = true;
    if (OnCellChanging) OnCellChanging(this, Row(), Col(), Row(), Col(), again);
  }
  if (ShowInplaceEditor) ShowInplaceEditor();
}

void TSmartGrid::KeyPress(char& key) {
  if (key == '\x1b') {
    if (Options().Contains(vcl::TGridOption::goEditing) && RestoreEdit) RestoreEdit();
    return;
  }
  if (key == '\r') {
    const bool gridFocused = GridHasFocus ? GridHasFocus() : Focused();
    // Enter moves on only when the focus is outside the grid itself, as in an editor, or when the
    // cell has a static edit. If the new cell has one too, AdvanceEdit has dealt with its editor
    // and the base class never sees the key.
    if (!gridFocused || HasStaticEdit(Col(), Row())) {
      AdvanceEdit(Col(), Row(), false, false, true);
      if (HasStaticEdit(Col(), Row())) return;
    }
  }
  // The cast matters for bytes above 127: 0xC3 is 195 unsigned, but negative where char is signed,
  // and would not count as typing.
  const bool typing = key == '\b' || static_cast<unsigned char>(key) >= 32;
  if (typing && !Options().Contains(vcl::TGridOption::goEditing) &&
      Navigation()->AutoGotoWhenSorted) {
    // By whole characters, upper-cased by the rules of any script.
    growSearch(key);
    if (SearchGoto) {
      const int found = SearchGoto(SearchText());
      if (found >= 0) SetRow(found);
    }
  }
  TBaseGrid::KeyPress(key);
  // The base class may have cleared the key; only one it left is offered to characterTyped, and
  // zero marks it as used up.
  if (key && characterTyped(key)) key = 0;
}

}  // namespace grid
