/*
 * Lays out, scrolls, paints and edits the geometry of a grid whose leading fixed rows and columns
 * stay put while the rest scrolls from the cell in topLeft_. Changes to counts, sizes or line
 * width run through geometryChanged, which brings the scroll bars, topLeft_, the repaint and the
 * editor's place back in step. Keys, wheel steps and cell clicks move the current cell through
 * FocusCell, where SelectCell can refuse; anchor_ and current_ together span the selection. A
 * mouse drag is a small state machine: MouseDown picks mouseMode_, MouseMove acts on it and
 * MouseUp ends it. TDrawGrid hands the content of each painted cell to an event.
 */
#include "platform/vcl/grids.h"

#include <algorithm>

#include "platform/vcl/canvas.h"
#include "platform/vcl/graphics_objects.h"
#include "platform/vcl/main_thread.h"

namespace vcl {

TCustomGrid::TCustomGrid(TComponent* owner) : TCustomControl(owner) {
  // The geometry code indexes these arrays by colCount_ and rowCount_ without further checks, so
  // they need one entry per column and row before anything can lay the grid out.
  colWidths_.assign(colCount_, defaultColWidth_);
  rowHeights_.assign(rowCount_, defaultRowHeight_);
  options_ = TGridOptions{TGridOption::goFixedVertLine, TGridOption::goFixedHorzLine,
                          TGridOption::goVertLine, TGridOption::goHorzLine,
                          TGridOption::goRangeSelect};
  SetColor(clWindow);
  SetTabStop(true);
  SetBounds(0, 0, 320, 120);
}

TCustomGrid::~TCustomGrid() = default;

// ---- counts ---------------------------------------------------------------

int TCustomGrid::ColCount() const {
  VCL_RUN_ON_MAIN_THREAD(ColCount());
  return colCount_;
}
int TCustomGrid::RowCount() const {
  VCL_RUN_ON_MAIN_THREAD(RowCount());
  return rowCount_;
}
int TCustomGrid::FixedCols() const {
  VCL_RUN_ON_MAIN_THREAD(FixedCols());
  return fixedCols_;
}
int TCustomGrid::FixedRows() const {
  VCL_RUN_ON_MAIN_THREAD(FixedRows());
  return fixedRows_;
}

// At least one scrolling row or column must remain: with a count of 5, fixed may be 0 to 4. The
// rows flag only picks the message.
void TCustomGrid::checkFixed(int count, int fixed, bool rows) const {
  if (fixed < 0 || fixed >= count)
    throw EInvalidGridOperation(rows ? "Fixed row count must be less than the row count"
                                     : "Fixed column count must be less than the column count");
}

void TCustomGrid::SetColCount(int count) {
  VCL_RUN_ON_MAIN_THREAD(SetColCount(count));
  if (count < 1) count = 1;
  if (count == colCount_) return;
  // A drag in progress holds column indexes that may not exist after the change, so it is dropped
  // first.
  CancelMouseMode();
  // Too many fixed columns are cut down silently here, where SetFixedCols would throw: going from
  // 5 columns to 2 with 2 fixed leaves 1 fixed.
  if (count <= fixedCols_) fixedCols_ = count - 1;
  colCount_ = count;
  // Added columns get the default width and surviving ones keep theirs. The array must match
  // colCount_ before clampCurrent and geometryChanged run, and CountsChanged comes last so that it
  // sees a settled grid.
  colWidths_.resize(count, defaultColWidth_);
  clampCurrent();
  geometryChanged();
  CountsChanged();
}

void TCustomGrid::SetRowCount(int count) {
  VCL_RUN_ON_MAIN_THREAD(SetRowCount(count));
  if (count < 1) count = 1;
  if (count == rowCount_) return;
  CancelMouseMode();
  // Same rule as for columns: the fixed rows give way so that one scrolling row is left.
  if (count <= fixedRows_) fixedRows_ = count - 1;
  rowCount_ = count;
  rowHeights_.resize(count, defaultRowHeight_);
  clampCurrent();
  geometryChanged();
  CountsChanged();
}

void TCustomGrid::SetFixedCols(int count) {
  VCL_RUN_ON_MAIN_THREAD(SetFixedCols(count));
  // Throws before any state has changed, so a refused count leaves the grid as it was.
  checkFixed(colCount_, count, false);
  if (count == fixedCols_) return;
  fixedCols_ = count;
  // A larger fixed area may swallow the current cell; this pushes it out to the first scrolling
  // column, and geometryChanged then does the same for topLeft_.
  clampCurrent();
  geometryChanged();
}

void TCustomGrid::SetFixedRows(int count) {
  VCL_RUN_ON_MAIN_THREAD(SetFixedRows(count));
  checkFixed(rowCount_, count, true);
  if (count == fixedRows_) return;
  fixedRows_ = count;
  clampCurrent();
  geometryChanged();
}

// ---- sizes ----------------------------------------------------------------

int TCustomGrid::DefaultColWidth() const {
  VCL_RUN_ON_MAIN_THREAD(DefaultColWidth());
  return defaultColWidth_;
}

void TCustomGrid::SetDefaultColWidth(int width) {
  VCL_RUN_ON_MAIN_THREAD(SetDefaultColWidth(width));
  defaultColWidth_ = std::max(0, width);
  // Widths set one by one through SetColWidths are overwritten too. There is no early return for
  // an unchanged default, so setting it again resets every column.
  std::fill(colWidths_.begin(), colWidths_.end(), defaultColWidth_);
  ColWidthsChanged();
  geometryChanged();
}

int TCustomGrid::DefaultRowHeight() const {
  VCL_RUN_ON_MAIN_THREAD(DefaultRowHeight());
  return defaultRowHeight_;
}

void TCustomGrid::SetDefaultRowHeight(int height) {
  VCL_RUN_ON_MAIN_THREAD(SetDefaultRowHeight(height));
  defaultRowHeight_ = std::max(0, height);
  std::fill(rowHeights_.begin(), rowHeights_.end(), defaultRowHeight_);
  RowHeightsChanged();
  geometryChanged();
}

int TCustomGrid::ColWidths(int col) const {
  VCL_RUN_ON_MAIN_THREAD(ColWidths(col));
  // An index out of range reads as the default width instead of failing; SetColWidths ignores such
  // an index.
  if (col < 0 || col >= colCount_) return defaultColWidth_;
  return colWidths_[col];
}

void TCustomGrid::SetColWidths(int col, int width) {
  VCL_RUN_ON_MAIN_THREAD(SetColWidths(col, width));
  if (col < 0 || col >= colCount_) return;
  // -1 is kept apart from 0 because it hides the column. With a grid line of 1 it adds -1 + 1 = 0
  // to the running positions and so takes no room, while a width of 0 still takes the pixel of its
  // line. Paint skips negative sizes altogether.
  width = std::max(-1, width);
  if (colWidths_[col] == width) return;
  colWidths_[col] = width;
  ColWidthsChanged();
  geometryChanged();
}

int TCustomGrid::RowHeights(int row) const {
  VCL_RUN_ON_MAIN_THREAD(RowHeights(row));
  if (row < 0 || row >= rowCount_) return defaultRowHeight_;
  return rowHeights_[row];
}

void TCustomGrid::SetRowHeights(int row, int height) {
  VCL_RUN_ON_MAIN_THREAD(SetRowHeights(row, height));
  if (row < 0 || row >= rowCount_) return;
  // Heights follow the same rule as widths: -1 hides the row, and anything lower is stored as -1.
  height = std::max(-1, height);
  if (rowHeights_[row] == height) return;
  rowHeights_[row] = height;
  RowHeightsChanged();
  geometryChanged();
}

int TCustomGrid::GridLineWidth() const {
  VCL_RUN_ON_MAIN_THREAD(GridLineWidth());
  return gridLineWidth_;
}

void TCustomGrid::SetGridLineWidth(int width) {
  VCL_RUN_ON_MAIN_THREAD(SetGridLineWidth(width));
  width = std::max(0, width);
  if (width == gridLineWidth_) return;
  gridLineWidth_ = width;
  geometryChanged();
}

TColor TCustomGrid::FixedColor() const {
  VCL_RUN_ON_MAIN_THREAD(FixedColor());
  return fixedColor_;
}
void TCustomGrid::SetFixedColor(TColor color) {
  VCL_RUN_ON_MAIN_THREAD(SetFixedColor(color));
  fixedColor_ = color;
  Invalidate();
}

TGridOptions TCustomGrid::Options() const {
  VCL_RUN_ON_MAIN_THREAD(Options());
  return options_;
}
void TCustomGrid::SetOptions(TGridOptions options) {
  VCL_RUN_ON_MAIN_THREAD(SetOptions(options));
  options_ = options;
  // Row selection selects whole rows at once.
  if (options_.Contains(TGridOption::goRowSelect)) anchor_ = current_;
  Invalidate();
}

TScrollStyle TCustomGrid::ScrollBars() const {
  VCL_RUN_ON_MAIN_THREAD(ScrollBars());
  return scrollBars_;
}
void TCustomGrid::SetScrollBars(TScrollStyle bars) {
  VCL_RUN_ON_MAIN_THREAD(SetScrollBars(bars));
  scrollBars_ = bars;
  geometryChanged();
}

bool TCustomGrid::DefaultDrawing() const {
  VCL_RUN_ON_MAIN_THREAD(DefaultDrawing());
  return defaultDrawing_;
}
void TCustomGrid::SetDefaultDrawing(bool value) {
  VCL_RUN_ON_MAIN_THREAD(SetDefaultDrawing(value));
  defaultDrawing_ = value;
  Invalidate();
}

// ---- current cell, selection, scrolling -------------------------------------

int TCustomGrid::Col() const {
  VCL_RUN_ON_MAIN_THREAD(Col());
  return current_.X;
}
int TCustomGrid::Row() const {
  VCL_RUN_ON_MAIN_THREAD(Row());
  return current_.Y;
}
void TCustomGrid::SetCol(int col) {
  VCL_RUN_ON_MAIN_THREAD(SetCol(col));
  if (col == current_.X) return;
  // Goes through FocusCell, so the index is clamped, SelectCell may refuse it, and the selection
  // collapses to the new cell.
  FocusCell(col, current_.Y, false);
}
void TCustomGrid::SetRow(int row) {
  VCL_RUN_ON_MAIN_THREAD(SetRow(row));
  if (row == current_.Y) return;
  FocusCell(current_.X, row, false);
}

TGridRect TCustomGrid::Selection() const {
  VCL_RUN_ON_MAIN_THREAD(Selection());
  // anchor_ and current_ may be any two opposite corners, so they are sorted here: anchor (3, 5)
  // and current (1, 2) give columns 1 to 3 and rows 2 to 5. Row selection then widens the result
  // to all scrolling columns without changing the stored corners.
  TGridRect r{std::min(anchor_.X, current_.X), std::min(anchor_.Y, current_.Y),
              std::max(anchor_.X, current_.X), std::max(anchor_.Y, current_.Y)};
  if (options_.Contains(TGridOption::goRowSelect)) {
    r.Left = fixedCols_;
    r.Right = colCount_ - 1;
  }
  return r;
}

void TCustomGrid::SetSelection(const TGridRect& rect) {
  VCL_RUN_ON_MAIN_THREAD(SetSelection(rect));
  // The top left corner becomes the current cell and the bottom right one the anchor, so a later
  // extension with Shift grows from the bottom right. SelectCell is not asked and the view does
  // not scroll.
  anchor_ = TGridCoord{rect.Right, rect.Bottom};
  current_ = TGridCoord{rect.Left, rect.Top};
  Invalidate();
}

int TCustomGrid::TopRow() const {
  VCL_RUN_ON_MAIN_THREAD(TopRow());
  return topLeft_.Y;
}
int TCustomGrid::LeftCol() const {
  VCL_RUN_ON_MAIN_THREAD(LeftCol());
  return topLeft_.X;
}
void TCustomGrid::SetTopRow(int row) {
  VCL_RUN_ON_MAIN_THREAD(SetTopRow(row));
  setTopLeft(topLeft_.X, row);
}
void TCustomGrid::SetLeftCol(int col) {
  VCL_RUN_ON_MAIN_THREAD(SetLeftCol(col));
  setTopLeft(col, topLeft_.Y);
}

void TCustomGrid::setTopLeft(int left, int top) {
  // The lower limit is the first scrolling column and the upper one the column from which the rest
  // just fits. std::clamp needs its limits in order, hence the inner max.
  left = std::clamp(left, fixedCols_, std::max(fixedCols_, MaxLeftCol()));
  top = std::clamp(top, fixedRows_, std::max(fixedRows_, MaxTopRow()));
  // Without this return, every request to scroll past an end would repaint and raise
  // OnTopLeftChanged again.
  if (left == topLeft_.X && top == topLeft_.Y) return;
  topLeft_ = TGridCoord{left, top};
  // The bars' position and page both depend on topLeft_, so they are refreshed before the editor
  // is placed and TopLeftChanged is told.
  updateScrollBars();
  Invalidate();
  Changed(aspect::State);
  UpdateEditorPlace();
  TopLeftChanged();
}

int TCustomGrid::fixedWidth() const {
  int w = 0;
  // Each fixed column counts with the grid line after it: two columns of 64 with a line of 1 give
  // 130, which is also the x where the scrolling area starts.
  for (int c = 0; c < fixedCols_; ++c) w += colWidths_[c] + gridLineWidth_;
  return w;
}

int TCustomGrid::fixedHeight() const {
  int h = 0;
  for (int r = 0; r < fixedRows_; ++r) h += rowHeights_[r] + gridLineWidth_;
  return h;
}

int TCustomGrid::VisibleRowCount() const {
  VCL_RUN_ON_MAIN_THREAD(VisibleRowCount());
  int limit = ClientHeight(), y = fixedHeight(), n = 0;
  for (int r = topLeft_.Y; r < rowCount_; ++r) {
    // Only rows that fit in full count, though the line below the last one may fall outside. With
    // a limit of 100, a fixed height of 25, rows of 24 and a line of 1, rows end at 49, 74 and 99,
    // and the next would end at 124, so the result is 3.
    if (y + rowHeights_[r] > limit) break;
    y += rowHeights_[r] + gridLineWidth_;
    ++n;
  }
  return n;
}

int TCustomGrid::VisibleColCount() const {
  VCL_RUN_ON_MAIN_THREAD(VisibleColCount());
  int limit = ClientWidth(), x = fixedWidth(), n = 0;
  for (int c = topLeft_.X; c < colCount_; ++c) {
    // Columns are counted by the same rule as rows: one that is cut off at the right edge does not
    // count.
    if (x + colWidths_[c] > limit) break;
    x += colWidths_[c] + gridLineWidth_;
    ++n;
  }
  return n;
}

// Walks back from the last row while rows still fit below the fixed area, which yields the first
// row of the last full page. For 10 rows of 24, a line of 1, one fixed row and a client height of
// 100, the room is 75; three rows use 24, 49 and 74, a fourth would need 99, so the answer is 7.
int TCustomGrid::MaxTopRow() const {
  int room = ClientHeight() - fixedHeight(), used = 0, top = rowCount_;
  while (top > fixedRows_) {
    int h = rowHeights_[top - 1];
    if (used + h > room) break;
    used += h + gridLineWidth_;
    --top;
  }
  // If not even the last row fits, top is still rowCount_, and the min brings it back to the last
  // row so that the view can reach it.
  return std::max(fixedRows_, std::min(top, rowCount_ - 1));
}

int TCustomGrid::MaxLeftCol() const {
  int room = ClientWidth() - fixedWidth(), used = 0, left = colCount_;
  while (left > fixedCols_) {
    int w = colWidths_[left - 1];
    if (used + w > room) break;
    used += w + gridLineWidth_;
    --left;
  }
  return std::max(fixedCols_, std::min(left, colCount_ - 1));
}

int TCustomGrid::ClientWidth() const {
  // The width depends on the visibility of the vertical bar, and the height on that of the
  // horizontal one. updateScrollBars relies on this when it sets the flags and measures again.
  return std::max(0, Width() - (vert_.Visible ? GridScrollBarSize : 0));
}

int TCustomGrid::ClientHeight() const {
  return std::max(0, Height() - (horz_.Visible ? GridScrollBarSize : 0));
}

// Brings the current cell and the anchor back into the scrolling cells after counts changed. It
// writes them directly, so neither SelectCell nor its event runs.
void TCustomGrid::clampCurrent() {
  int minCol = std::min(fixedCols_, colCount_ - 1), minRow = std::min(fixedRows_, rowCount_ - 1);
  auto clamp = [&](TGridCoord& p) {
    p.X = std::clamp(p.X, minCol, colCount_ - 1);
    p.Y = std::clamp(p.Y, minRow, rowCount_ - 1);
  };
  clamp(current_);
  clamp(anchor_);
}

// Unlike setTopLeft this neither repaints nor refreshes the bars; geometryChanged, its caller,
// does both around it.
void TCustomGrid::clampTopLeft() {
  TGridCoord old = topLeft_;
  topLeft_.X = std::clamp(topLeft_.X, fixedCols_, std::max(fixedCols_, MaxLeftCol()));
  topLeft_.Y = std::clamp(topLeft_.Y, fixedRows_, std::max(fixedRows_, MaxTopRow()));
  if (!(old == topLeft_)) TopLeftChanged();
}

void TCustomGrid::updateScrollBars() {
  bool wantV = scrollBars_ == TScrollStyle::ssVertical || scrollBars_ == TScrollStyle::ssBoth;
  bool wantH = scrollBars_ == TScrollStyle::ssHorizontal || scrollBars_ == TScrollStyle::ssBoth;
  // A bar that appears narrows the client area, which may call for the other.
  bool v = false, h = false;
  // Each pass measures with the bars found so far, starting from none. Say only the rows overflow
  // at first: pass one turns the vertical bar on, pass two finds that the columns no longer fit
  // beside it and adds the horizontal bar, and pass three confirms both. The flags must be written
  // first because MaxTopRow and MaxLeftCol read them through the client size.
  for (int pass = 0; pass < 3; ++pass) {
    vert_.Visible = v;
    horz_.Visible = h;
    bool nv = wantV && MaxTopRow() > fixedRows_;
    bool nh = wantH && MaxLeftCol() > fixedCols_;
    if (nv == v && nh == h) break;
    v = nv;
    h = nh;
  }
  vert_.Visible = v;
  horz_.Visible = h;
  vert_.Min = horz_.Min = 0;
  // Bar positions count from the first scrolling row, not from row 0: 10 rows with 1 fixed give a
  // range of 0 to 8, and position 0 means topLeft_.Y is 1. ViewScrolled adds the fixed count back.
  vert_.Max = std::max(0, rowCount_ - fixedRows_ - 1);
  horz_.Max = std::max(0, colCount_ - fixedCols_ - 1);
  vert_.Page = std::max(1, VisibleRowCount());
  horz_.Page = std::max(1, VisibleColCount());
  vert_.Position = std::max(0, topLeft_.Y - fixedRows_);
  horz_.Position = std::max(0, topLeft_.X - fixedCols_);
}

void TCustomGrid::geometryChanged() {
  // Bars are updated twice because each step needs the other: clampTopLeft needs the client size,
  // which depends on the visible bars, and the bars' page and position depend on the topLeft_ it
  // may have moved.
  updateScrollBars();
  clampTopLeft();
  updateScrollBars();
  Invalidate();
  Changed(aspect::State);
  // Placed last, since the editor's rectangle follows from the final topLeft_ and sizes.
  UpdateEditorPlace();
}

void TCustomGrid::SizeChanged(int oldWidth, int oldHeight) {
  TCustomControl::SizeChanged(oldWidth, oldHeight);
  // Off the main thread the layout work is handed over as a whole, since it touches state that the
  // main thread reads while painting.
  if (!IsMainThread()) {
    InvokeOnMainThread([this] { geometryChanged(); });
    return;
  }
  geometryChanged();
}

TGridScrollInfo TCustomGrid::VertScrollInfo() const {
  VCL_RUN_ON_MAIN_THREAD(VertScrollInfo());
  return vert_;
}

TGridScrollInfo TCustomGrid::HorzScrollInfo() const {
  VCL_RUN_ON_MAIN_THREAD(HorzScrollInfo());
  return horz_;
}

void TCustomGrid::ViewScrolled(bool vertical, int position) {
  // Takes a position counted as in updateScrollBars. setTopLeft clamps it, so a position beyond
  // the end is harmless.
  if (vertical)
    setTopLeft(topLeft_.X, fixedRows_ + position);
  else
    setTopLeft(fixedCols_ + position, topLeft_.Y);
}

void TCustomGrid::scrollInView(int col, int row) {
  int left = topLeft_.X, top = topLeft_.Y;
  // Fixed columns never scroll, so a target among them leaves the horizontal position alone.
  if (col >= fixedCols_) {
    if (col < left) {
      left = col;
    } else {
      // The column's right edge must fit: move the left column on until it does.
      int room = ClientWidth() - fixedWidth();
      int used = 0;
      // Adds widths leftward from the target until they exceed the room; the column after the one
      // that broke it is the leftmost start that still shows the target whole. With a room of 200,
      // widths of 64 and a line of 1, target 7 uses 64, 129, 194, then 259 at column 4, so left
      // becomes 5.
      for (int c = col; c >= fixedCols_; --c) {
        used += colWidths_[c] + (c == col ? 0 : gridLineWidth_);
        if (used > room) {
          // The view moves only if it starts too far left, so a target already in full view causes
          // no scroll. If the target alone is wider than the room, c + 1 would pass it, and the
          // min keeps it as the first column.
          if (c + 1 > left) left = std::min(c + 1, col);
          break;
        }
      }
    }
  }
  if (row >= fixedRows_) {
    if (row < top) {
      top = row;
    } else {
      int room = ClientHeight() - fixedHeight();
      int used = 0;
      for (int r = row; r >= fixedRows_; --r) {
        used += rowHeights_[r] + (r == row ? 0 : gridLineWidth_);
        if (used > room) {
          if (r + 1 > top) top = std::min(r + 1, row);
          break;
        }
      }
    }
  }
  // Both axes go in one call, so a diagonal move repaints and raises the event once.
  setTopLeft(left, top);
}

void TCustomGrid::FocusCell(int col, int row, bool extend) {
  VCL_RUN_ON_MAIN_THREAD(FocusCell(col, row, extend));
  // Callers such as KeyDown may pass a cell past an edge, for example row -1 after Up; it is
  // pulled back into the scrolling cells here.
  col = std::clamp(col, std::min(fixedCols_, colCount_ - 1), colCount_ - 1);
  row = std::clamp(row, std::min(fixedRows_, rowCount_ - 1), rowCount_ - 1);
  // Asked before any state changes, so a refusal leaves the editor, selection and scroll position
  // as they were.
  if (!SelectCell(col, row)) return;
  const bool moved = !(current_ == TGridCoord{col, row});
  // Leaving the cell ends its edit; an editor always shown moves along,
  // and opens on the cell the grid with the focus makes current.
  const bool reopen = alwaysShowsEditor() &&
                      (editorMode_ || Focused() || (inplaceEdit_ && inplaceEdit_->Focused()));
  // Runs while current_ still names the cell being edited. reopen is worked out above because
  // hiding the editor may change the mode and focus it reads.
  if (moved && editorMode_) HideEditor();
  const TGridRect before = Selection();
  const TGridCoord shownFrom = topLeft_, left = current_;
  current_ = TGridCoord{col, row};
  // Leaving the anchor in place is what extends a selection. Without goRangeSelect the anchor
  // always follows, so the selection stays one cell, or one row with row selection.
  if (!extend || !options_.Contains(TGridOption::goRangeSelect)) anchor_ = current_;
  scrollInView(col, row);
  if (topLeft_ == shownFrom) {
    // Only the rows the selection left or reached change (a scroll has
    // repainted everything), and the header rows that may mark them.
    const TGridRect after = Selection();
    // The union of the old and new rows is repainted: a selection shrinking from rows 2 to 6 to
    // rows 2 to 4 must still clear rows 5 and 6.
    invalidateRows(std::min(before.Top, after.Top), std::max(before.Bottom, after.Bottom));
    if (fixedRows_ > 0) InvalidateRect(Rect(0, 0, ClientWidth(), fixedHeight()));
    // A cell may cover more than its row (a merged area): all of it.
    InvalidateRect(CellRect(left.X, left.Y));
    InvalidateRect(CellRect(col, row));
  }
  Changed(aspect::State);
  if (reopen) ShowEditor();
}

void TCustomGrid::invalidateRows(int first, int last) {
  // Rows out of view have no pixels (and are costly to place in a long
  // grid).
  first = std::max(first, topLeft_.Y);
  // VisibleRowCount counts whole rows only, so topLeft_.Y plus that count is the row cut off at
  // the bottom, which needs repainting as well. Fixed rows lie above this range and are repainted
  // by FocusCell.
  last = std::min({last, topLeft_.Y + VisibleRowCount(), rowCount_ - 1});
  if (first > last || colCount_ < 1) return;
  const int top = UnclippedCellRect(0, first).Top;
  const int bottom = UnclippedCellRect(0, last).Bottom + gridLineWidth_;
  InvalidateRect(Rect(0, top, ClientWidth(), std::min(bottom, ClientHeight())));
}

bool TCustomGrid::SelectCell(int col, int row) {
  bool canSelect = true;
  if (OnSelectCell) {
    // The handler is copied so that it stays valid if it replaces or clears OnSelectCell while it
    // runs. With no handler each cell may be selected.
    TSelectCellEvent handler = OnSelectCell;
    handler(this, col, row, canSelect);
  }
  return canSelect;
}

void TCustomGrid::TopLeftChanged() {
  RaiseEvent(OnTopLeftChanged);
}

// ---- cell geometry ----------------------------------------------------------

TRect TCustomGrid::UnclippedCellRect(int col, int row) const {
  VCL_RUN_ON_MAIN_THREAD(UnclippedCellRect(col, row));
  // Finds where a row or column starts. Fixed ones are summed from 0; scrolling ones start at
  // fixedSize and add the sizes from the first shown, or subtract them if scrolled out. With one
  // fixed column of 64, a line of 1 and first 3, column 5 starts at 65 + 130 = 195 and column 1 at
  // 65 - 130 = -65.
  auto edge = [&](const std::vector<int>& sizes, int fixed, int first, int index, int fixedSize) {
    int pos = 0;
    if (index < fixed) {
      for (int i = 0; i < index; ++i) pos += sizes[i] + gridLineWidth_;
      return pos;
    }
    pos = fixedSize;
    if (index >= first) {
      for (int i = first; i < index && i < static_cast<int>(sizes.size()); ++i)
        pos += sizes[i] + gridLineWidth_;
    } else {
      for (int i = index; i < first; ++i) pos -= sizes[i] + gridLineWidth_;
    }
    return pos;
  };
  if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) return TRect{};
  int x = edge(colWidths_, fixedCols_, topLeft_.X, col, fixedWidth());
  int y = edge(rowHeights_, fixedRows_, topLeft_.Y, row, fixedHeight());
  // A hidden cell, stored as -1, gets an empty rectangle rather than an inverted one.
  return Rect(x, y, x + std::max(0, colWidths_[col]), y + std::max(0, rowHeights_[row]));
}

TRect TCustomGrid::CellRect(int col, int row) const {
  VCL_RUN_ON_MAIN_THREAD(CellRect(col, row));
  // Must be checked before measuring: a cell scrolled out to the left or top would otherwise get a
  // rectangle that lies over the fixed area or outside the control. A cell only partly in view
  // comes back whole, not cut to the client area.
  if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) return TRect{};
  if ((col >= fixedCols_ && col < topLeft_.X) || (row >= fixedRows_ && row < topLeft_.Y))
    return TRect{};
  TRect r = UnclippedCellRect(col, row);
  if (r.Left >= ClientWidth() || r.Top >= ClientHeight()) return TRect{};
  return r;
}

void TCustomGrid::MouseToCell(int x, int y, int& col, int& row) const {
  TGridCoord c = MouseCoord(x, y);
  col = c.X;
  row = c.Y;
}

TGridCoord TCustomGrid::MouseCoord(int x, int y) const {
  VCL_RUN_ON_MAIN_THREAD(MouseCoord(x, y));
  // Searches one axis; the two results are independent, so a point right of the last column can
  // give X -1 with a valid Y. Columns between the fixed area and first are scrolled out and are
  // skipped.
  auto find = [&](const std::vector<int>& sizes, int fixed, int first, int count, int pos,
                  int limit) {
    if (pos < 0 || pos >= limit) return -1;
    int edge = 0;
    for (int i = 0; i < fixed; ++i) {
      edge += sizes[i] + gridLineWidth_;
      if (pos < edge) return i;
    }
    for (int i = first; i < count; ++i) {
      // The grid line belongs to the cell before it: with sizes of 64 and a line of 1, position 64
      // still hits index 0 and 65 hits index 1.
      edge += sizes[i] + gridLineWidth_;
      if (pos < edge) return i;
      if (edge >= limit) break;
    }
    return -1;
  };
  return TGridCoord{find(colWidths_, fixedCols_, topLeft_.X, colCount_, x, ClientWidth()),
                    find(rowHeights_, fixedRows_, topLeft_.Y, rowCount_, y, ClientHeight())};
}

// ---- rows and columns -------------------------------------------------------

void TCustomGrid::DeleteRow(int row) {
  VCL_RUN_ON_MAIN_THREAD(DeleteRow(row));
  if (row < 0 || row >= rowCount_) return;
  CancelMouseMode();
  // The deleted row's height goes with it; the count then loses its last row.
  rowHeights_.erase(rowHeights_.begin() + row);
  // Keeps the array at its old length until the resize below cuts it. A grid with one row stays at
  // one row, which merely goes back to the default height.
  rowHeights_.push_back(defaultRowHeight_);
  int count = std::max(1, rowCount_ - 1);
  if (count <= fixedRows_) fixedRows_ = count - 1;
  rowCount_ = count;
  rowHeights_.resize(count, defaultRowHeight_);
  clampCurrent();
  geometryChanged();
  CountsChanged();
}

void TCustomGrid::DeleteColumn(int col) {
  VCL_RUN_ON_MAIN_THREAD(DeleteColumn(col));
  if (col < 0 || col >= colCount_) return;
  CancelMouseMode();
  // Widths after the deleted column move one place left. If it was the only column, the resize
  // below puts a default one in its place.
  colWidths_.erase(colWidths_.begin() + col);
  int count = std::max(1, colCount_ - 1);
  if (count <= fixedCols_) fixedCols_ = count - 1;
  colCount_ = count;
  colWidths_.resize(count, defaultColWidth_);
  clampCurrent();
  geometryChanged();
  CountsChanged();
}

// Makes space in the heights without changing rowCount_, so heights pushed past the end are lost.
// With 5 rows, opening 2 at row 1 gives rows 1 and 2 the default, moves the old 1 and 2 to 3 and
// 4, and drops the old 3 and 4. Raise the row count first to keep them.
void TCustomGrid::OpenRows(int row, int n) {
  if (row < 0 || row >= rowCount_ || n <= 0) return;
  rowHeights_.insert(rowHeights_.begin() + row, n, defaultRowHeight_);
  rowHeights_.resize(rowCount_);
  geometryChanged();
}

void TCustomGrid::OpenColumns(int col, int n) {
  if (col < 0 || col >= colCount_ || n <= 0) return;
  colWidths_.insert(colWidths_.begin() + col, n, defaultColWidth_);
  // Cuts the array back to colCount_, as OpenRows does for heights; the last n widths fall away.
  colWidths_.resize(colCount_);
  geometryChanged();
}

void TCustomGrid::MoveRow(int fromIndex, int toIndex) {
  VCL_RUN_ON_MAIN_THREAD(MoveRow(fromIndex, toIndex));
  if (fromIndex == toIndex) return;
  if (fromIndex >= 0 && fromIndex < rowCount_ && toIndex >= 0 && toIndex < rowCount_) {
    int h = rowHeights_[fromIndex];
    // After the erase, inserting at toIndex puts the height at exactly that final index in both
    // directions: A B C D moved from 0 to 2 becomes B C A D.
    rowHeights_.erase(rowHeights_.begin() + fromIndex);
    rowHeights_.insert(rowHeights_.begin() + toIndex, h);
  }
  // Called before geometryChanged, so whatever it rearranges is in place when the repaint is
  // requested. current_ and anchor_ keep their indexes and do not follow the row.
  RowMoved(fromIndex, toIndex);
  geometryChanged();
}

void TCustomGrid::MoveColumn(int fromIndex, int toIndex) {
  VCL_RUN_ON_MAIN_THREAD(MoveColumn(fromIndex, toIndex));
  if (fromIndex == toIndex) return;
  if (fromIndex >= 0 && fromIndex < colCount_ && toIndex >= 0 && toIndex < colCount_) {
    int w = colWidths_[fromIndex];
    colWidths_.erase(colWidths_.begin() + fromIndex);
    colWidths_.insert(colWidths_.begin() + toIndex, w);
  }
  ColumnMoved(fromIndex, toIndex);
  geometryChanged();
}

void TCustomGrid::ColumnMoved(int fromIndex, int toIndex) {
  if (OnColumnMoved) {
    TMovedEvent handler = OnColumnMoved;
    handler(this, fromIndex, toIndex);
  }
}

void TCustomGrid::RowMoved(int fromIndex, int toIndex) {
  if (OnRowMoved) {
    TMovedEvent handler = OnRowMoved;
    handler(this, fromIndex, toIndex);
  }
}

void TCustomGrid::InvalidateCell(int col, int row) {
  VCL_RUN_ON_MAIN_THREAD(InvalidateCell(col, row));
  // A cell below or right of the view cannot show (merged cells span down
  // and right from their first cell): its place, which is the sum of every
  // size before it, is not worked out. A file of 100,000 lines loads in
  // linear time so.
  if (row >= fixedRows_ && row > topLeft_.Y + VisibleRowCount() + 1) return;
  if (col >= fixedCols_ && col > topLeft_.X + VisibleColCount() + 1) return;
  const TRect r = CellRect(col, row);
  // The cell's own grid lines lie outside its rectangle at the right and bottom, so the area is
  // widened to take them in.
  InvalidateRect(Rect(r.Left, r.Top, r.Right + gridLineWidth_, r.Bottom + gridLineWidth_));
}
void TCustomGrid::InvalidateRow(int row) {
  VCL_RUN_ON_MAIN_THREAD(InvalidateRow(row));
  const TRect r = CellRect(0, row);
  InvalidateRect(Rect(0, r.Top, ClientWidth(), r.Bottom + gridLineWidth_));
}
void TCustomGrid::InvalidateCol(int col) {
  VCL_RUN_ON_MAIN_THREAD(InvalidateCol(col));
  const TRect r = CellRect(col, 0);
  InvalidateRect(Rect(r.Left, 0, r.Right + gridLineWidth_, ClientHeight()));
}
void TCustomGrid::InvalidateGrid() {
  Invalidate();
}

// ---- painting ---------------------------------------------------------------

void TCustomGrid::DrawCell(int, int, const TRect&, TGridDrawState) {}

void TCustomGrid::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(Color());
  canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
  canvas->FillRect(Rect(0, 0, Width(), Height()));
  const int clientW = ClientWidth(), clientH = ClientHeight();
  TGridRect sel = Selection();
  bool focused = Focused();
  // Lists index and start position of what is in view along one axis: the fixed entries, then the
  // scrolling ones from first on. It goes on until a start passes the limit, so the last entry may
  // be partly cut off, unlike in VisibleRowCount.
  auto visible = [](int fixed, int first, int count, const std::vector<int>& sizes, int limit,
                    int lw) {
    std::vector<std::pair<int, int>> out;  // index, start
    int pos = 0;
    for (int i = 0; i < fixed && i < count; ++i) {
      out.emplace_back(i, pos);
      pos += sizes[i] + lw;
    }
    for (int i = first; i < count && pos < limit; ++i) {
      out.emplace_back(i, pos);
      pos += sizes[i] + lw;
    }
    return out;
  };
  auto rows = visible(fixedRows_, topLeft_.Y, rowCount_, rowHeights_, clientH, gridLineWidth_);
  auto cols = visible(fixedCols_, topLeft_.X, colCount_, colWidths_, clientW, gridLineWidth_);
  // A partial paint comes clipped: the cells outside it are not drawn.
  canvas->IntersectClipRect(Rect(0, 0, clientW, clientH));
  const TRect due = canvas->ClipRect();
  for (auto [row, y] : rows) {
    int h = rowHeights_[row];
    // Hidden rows are left out, as are rows that lie wholly outside the area due for painting, so
    // repainting one cell does not redraw the whole grid.
    if (h < 0 || y >= due.Bottom || y + h + gridLineWidth_ <= due.Top) continue;
    for (auto [col, x] : cols) {
      int w = colWidths_[col];
      if (w < 0 || x >= due.Right || x + w + gridLineWidth_ <= due.Left) continue;
      TRect rect = Rect(x, y, x + w, y + h);
      bool fixed = row < fixedRows_ || col < fixedCols_;
      TGridDrawState state;
      if (fixed) {
        state.Include(TGridDrawStateItem::gdFixed);
      } else {
        bool inSel = col >= sel.Left && col <= sel.Right && row >= sel.Top && row <= sel.Bottom;
        bool isCurrent = col == current_.X && row == current_.Y;
        if (isCurrent && focused) state.Include(TGridDrawStateItem::gdFocused);
        // The current cell normally keeps the plain background so that it stands out in a selected
        // range. goDrawFocusSelected, or row selection, highlights it too.
        if (inSel && (!isCurrent || options_.Contains(TGridOption::goDrawFocusSelected) ||
                      options_.Contains(TGridOption::goRowSelect)))
          state.Include(TGridDrawStateItem::gdSelected);
      }
      if (gridLineWidth_ > 0) {
        bool vert = options_.Contains(fixed ? TGridOption::goFixedVertLine : TGridOption::goVertLine);
        bool horz = options_.Contains(fixed ? TGridOption::goFixedHorzLine : TGridOption::goHorzLine);
        canvas->Brush()->SetColor(fixed ? clBlack : clSilver);
        // Each cell draws the line at its right and the one below it. Both run on by the line
        // width, so the corner where they meet is filled even if only one kind is on.
        if (vert) canvas->FillRect(Rect(rect.Right, rect.Top, rect.Right + gridLineWidth_,
                                        rect.Bottom + gridLineWidth_));
        if (horz) canvas->FillRect(Rect(rect.Left, rect.Bottom, rect.Right + gridLineWidth_,
                                        rect.Bottom + gridLineWidth_));
      }
      // Set anew for each cell because the highlight branch, and possibly DrawCell, changes the
      // canvas font; otherwise the highlight colour would carry over to the next cell.
      canvas->SetFont(*Font());
      if (defaultDrawing_) {
        if (fixed) {
          canvas->Brush()->SetColor(fixedColor_);
        } else if (state.Contains(TGridDrawStateItem::gdSelected)) {
          canvas->Brush()->SetColor(clHighlight);
          canvas->Font()->SetColor(clHighlightText);
        } else {
          canvas->Brush()->SetColor(Color());
        }
        // With default drawing off this fill is skipped, and so is the focus frame below, which
        // leaves the cell's background to DrawCell.
        canvas->FillRect(rect);
      }
      DrawCell(col, row, rect, state);
      // Drawn after DrawCell so that the content cannot cover the frame. With row selection the
      // highlight of the whole row takes its place.
      if (defaultDrawing_ && state.Contains(TGridDrawStateItem::gdFocused) &&
          !options_.Contains(TGridOption::goRowSelect))
        canvas->DrawFocusRect(rect);
    }
  }
  // Painted over the finished cells but before the clip is reset, so the bar stays out of the
  // scroll bars.
  paintMoveMark(canvas);
  canvas->ResetClip();
}

void TCustomGrid::paintMoveMark(TCanvas* canvas) {
  const bool cols = mouseMode_ == TGridState::gsColMoving;
  if ((!cols && mouseMode_ != TGridState::gsRowMoving) || movePos_ == moveIndex_ || movePos_ < 0)
    return;
  // A bar on the side of the target where the moved one will land.
  const TRect r = cols ? UnclippedCellRect(movePos_, 0) : UnclippedCellRect(0, movePos_);
  canvas->Brush()->SetColor(clBlack);
  canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
  if (cols) {
    // MoveColumn puts the column at the target's index, so a move from 2 to 5 lands behind the old
    // column 5 and one from 5 to 2 lands before column 2. The bar, three pixels wide, goes on that
    // side.
    const int x = movePos_ > moveIndex_ ? r.Right : r.Left - gridLineWidth_;
    canvas->FillRect(Rect(x - 1, 0, x + 2, ClientHeight()));
  } else {
    const int y = movePos_ > moveIndex_ ? r.Bottom : r.Top - gridLineWidth_;
    canvas->FillRect(Rect(0, y - 1, ClientWidth(), y + 2));
  }
}

// ---- input ------------------------------------------------------------------

bool TCustomGrid::WantsKey(uint16_t key) const {
  return key == VK_TAB && options_.Contains(TGridOption::goTabs);
}

void TCustomGrid::KeyDown(uint16_t& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  // The base class runs first and may use the key up by zeroing it. This method likewise sets key
  // to 0 for keys it has handled.
  if (!key) return;
  using enum TShiftStateItem;
  bool ctrl = shift.Contains(ssCtrl);
  bool extend = shift.Contains(ssShift) && options_.Contains(TGridOption::goRangeSelect);
  bool rowSelect = options_.Contains(TGridOption::goRowSelect);
  int col = current_.X, row = current_.Y;
  int page = std::max(1, VisibleRowCount());
  switch (key) {
    case VK_UP: --row; break;
    case VK_DOWN: ++row; break;
    case VK_LEFT:
      // The whole row is already selected, so moving the current column would show nothing; the
      // arrow scrolls the view by one column instead.
      if (rowSelect) {
        setTopLeft(topLeft_.X - 1, topLeft_.Y);
        return;
      }
      --col;
      break;
    case VK_RIGHT:
      if (rowSelect) {
        setTopLeft(topLeft_.X + 1, topLeft_.Y);
        return;
      }
      ++col;
      break;
    case VK_HOME:
      if (ctrl) row = fixedRows_;
      col = fixedCols_;
      break;
    case VK_END:
      if (ctrl) row = rowCount_ - 1;
      col = colCount_ - 1;
      break;
    case VK_PRIOR:
      // View and row move by the same page, so the current cell keeps its place on screen: with
      // top row 1, row 8 and a page of 5, Page Down leads to top row 6 and row 13. At the ends
      // setTopLeft and FocusCell clamp each value.
      setTopLeft(topLeft_.X, topLeft_.Y - page);
      row -= page;
      break;
    case VK_NEXT:
      setTopLeft(topLeft_.X, topLeft_.Y + page);
      row += page;
      break;
    case VK_F2:
      if (options_.Contains(TGridOption::goEditing)) {
        key = 0;
        ShowEditor();
      }
      return;
    case VK_TAB:
      if (!options_.Contains(TGridOption::goTabs)) return;
      // Shift means backward here, so it must not extend the selection as it does for the arrows.
      extend = false;
      if (shift.Contains(ssShift)) {
        // Tab walks the scrolling cells row by row and wraps at both ends: with 4 columns and 1
        // fixed, Tab in column 3 goes to column 1 of the next row, and in the last row back to the
        // first scrolling one.
        if (--col < fixedCols_) {
          col = colCount_ - 1;
          if (--row < fixedRows_) row = rowCount_ - 1;
        }
      } else if (++col >= colCount_) {
        col = fixedCols_;
        if (++row >= rowCount_) row = fixedRows_;
      }
      break;
    default:
      return;
  }
  // The key counts as handled even if SelectCell then refuses the move.
  key = 0;
  FocusCell(col, row, extend);
}

int TCustomGrid::sizingColAt(int x, int y) const {
  // Columns are sized only from the fixed header rows, so without fixed rows no edge can be
  // caught.
  if (!options_.Contains(TGridOption::goColSizing) || y < 0 || y >= fixedHeight()) return -1;
  int edge = 0;
  // Adds up the edge as it goes, so it must be called once per shown column, from left to right.
  // The zone runs from 3 pixels before the edge to 2 after it: an edge at 65 is caught from 62 to
  // 67. Where zones overlap, the column on the left wins.
  auto near = [&](int c) {
    edge += colWidths_[c] + gridLineWidth_;
    return std::abs(x - edge) <= 2 || (x < edge && edge - x <= 3);
  };
  for (int c = 0; c < fixedCols_; ++c)
    if (near(c)) return c;
  for (int c = topLeft_.X; c < colCount_ && edge < ClientWidth(); ++c)
    if (near(c)) return c;
  return -1;
}

int TCustomGrid::sizingRowAt(int x, int y) const {
  // The mirror of sizingColAt: row edges are caught only within the fixed columns.
  if (!options_.Contains(TGridOption::goRowSizing) || x < 0 || x >= fixedWidth()) return -1;
  int edge = 0;
  auto near = [&](int r) {
    edge += rowHeights_[r] + gridLineWidth_;
    return std::abs(y - edge) <= 2 || (y < edge && edge - y <= 3);
  };
  for (int r = 0; r < fixedRows_; ++r)
    if (near(r)) return r;
  for (int r = topLeft_.Y; r < rowCount_ && edge < ClientHeight(); ++r)
    if (near(r)) return r;
  return -1;
}

void TCustomGrid::CancelMouseMode() {
  // Noted before the reset, because only a move paints a mark that has to be wiped; ending a
  // sizing or selecting drag needs no repaint.
  const bool moving =
      mouseMode_ == TGridState::gsColMoving || mouseMode_ == TGridState::gsRowMoving;
  mouseMode_ = TGridState::gsNormal;
  sizingIndex_ = -1;
  moveIndex_ = movePos_ = -1;
  if (moving) Invalidate();
}

void TCustomGrid::CalcSizingState(int x, int y, TGridState& state, int& index) {
  state = TGridState::gsNormal;
  index = -1;
  // In the corner where fixed rows and columns meet both kinds of edge may be near, and the column
  // then wins.
  if (int c = sizingColAt(x, y); c >= 0) {
    state = TGridState::gsColSizing;
    index = c;
  } else if (int r = sizingRowAt(x, y); r >= 0) {
    state = TGridState::gsRowSizing;
    index = r;
  }
}

void TCustomGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  std::weak_ptr<char> alive = LifeToken();
  if (button == TMouseButton::mbLeft) {
    if (CanFocus() && !Focused()) {
      // If the focus cannot be taken the click still goes on to size, move or select.
      try {
        SetFocus();
      } catch (const EInvalidOperation&) {
      }
    }
    TGridState state = TGridState::gsNormal;
    int index = -1;
    // Tested before moving and selecting, because the sizing zones lie on the same header cells
    // that start a move.
    CalcSizingState(x, y, state, index);
    if (alive.expired()) return;
    const TGridCoord cell = MouseCoord(x, y);
    if (state == TGridState::gsColSizing && index >= 0 && index < colCount_) {
      mouseMode_ = state;
      sizingIndex_ = index;
      // MouseMove takes the new width as the mouse position less this origin: with the left edge
      // at 65, dragging to 165 gives 100.
      sizingOrigin_ = UnclippedCellRect(index, 0).Left;
    } else if (state == TGridState::gsRowSizing && index >= 0 && index < rowCount_) {
      mouseMode_ = state;
      sizingIndex_ = index;
      sizingOrigin_ = UnclippedCellRect(0, index).Top;
    } else if (options_.Contains(TGridOption::goColMoving) && cell.Y >= 0 &&
               cell.Y < fixedRows_ && cell.X >= fixedCols_) {
      // A column is taken by its header cell and dropped where the mouse
      // lets it go.
      mouseMode_ = TGridState::gsColMoving;
      // Source and target start out equal, which means no move yet: no mark is painted, and a
      // release without dragging changes nothing.
      moveIndex_ = movePos_ = cell.X;
    } else if (options_.Contains(TGridOption::goRowMoving) && cell.X >= 0 &&
               cell.X < fixedCols_ && cell.Y >= fixedRows_) {
      mouseMode_ = TGridState::gsRowMoving;
      moveIndex_ = movePos_ = cell.Y;
    } else if (cell.X >= fixedCols_ && cell.Y >= fixedRows_) {
      FocusCell(cell.X, cell.Y, shift.Contains(TShiftStateItem::ssShift));
      // Handlers run during FocusCell may destroy the grid; once the token has expired no member
      // may be touched.
      if (alive.expired()) return;
      if (options_.Contains(TGridOption::goRangeSelect)) mouseMode_ = TGridState::gsSelecting;
    }
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomGrid::trackMove(int x, int y) {
  const bool cols = mouseMode_ == TGridState::gsColMoving;
  // Beyond the scrolling area the view scrolls by one toward the mouse.
  if (cols) {
    if (x >= ClientWidth())
      setTopLeft(topLeft_.X + 1, topLeft_.Y);
    else if (x < fixedWidth())
      setTopLeft(topLeft_.X - 1, topLeft_.Y);
  } else {
    if (y >= ClientHeight())
      setTopLeft(topLeft_.X, topLeft_.Y + 1);
    else if (y < fixedHeight())
      setTopLeft(topLeft_.X, topLeft_.Y - 1);
  }
  // The point is pulled into the scrolling area so that MouseCoord cannot return a fixed cell. The
  // min keeps the limits in order when the fixed area is larger than the client area.
  const int right = std::max(0, ClientWidth() - 1), bottom = std::max(0, ClientHeight() - 1);
  const TGridCoord cell = MouseCoord(std::clamp(x, std::min(fixedWidth(), right), right),
                                     std::clamp(y, std::min(fixedHeight(), bottom), bottom));
  int pos = cols ? cell.X : cell.Y;
  // The pointer is in the empty space behind the last cell; the last one fully in view is the
  // target then.
  if (pos < 0) pos = cols ? topLeft_.X + std::max(0, VisibleColCount() - 1)
                          : topLeft_.Y + std::max(0, VisibleRowCount() - 1);
  pos = std::clamp(pos, cols ? fixedCols_ : fixedRows_, (cols ? colCount_ : rowCount_) - 1);
  if (pos != movePos_) {
    movePos_ = pos;
    Invalidate();
  }
}

void TCustomGrid::MouseMove(TShiftState shift, int x, int y) {
  switch (mouseMode_) {
    case TGridState::gsColSizing:
      // Dragging past the column's left edge stops at 0, so the mouse cannot reach the -1 that
      // hides a column.
      if (sizingIndex_ < colCount_) SetColWidths(sizingIndex_, std::max(0, x - sizingOrigin_));
      break;
    case TGridState::gsRowSizing:
      if (sizingIndex_ < rowCount_) SetRowHeights(sizingIndex_, std::max(0, y - sizingOrigin_));
      break;
    case TGridState::gsSelecting: {
      TGridCoord cell = MouseCoord(std::clamp(x, 0, std::max(0, ClientWidth() - 1)),
                                   std::clamp(y, 0, std::max(0, ClientHeight() - 1)));
      // This also rejects the -1 that MouseCoord gives for empty space. Staying within the current
      // cell is ignored, so SelectCell is not asked again for each pixel moved.
      if (cell.X >= fixedCols_ && cell.Y >= fixedRows_ &&
          !(cell.X == current_.X && cell.Y == current_.Y))
        FocusCell(cell.X, cell.Y, true);
      break;
    }
    case TGridState::gsColMoving:
    case TGridState::gsRowMoving:
      trackMove(x, y);
      break;
    case TGridState::gsNormal:
      break;
  }
  TCustomControl::MouseMove(shift, x, y);
}

void TCustomGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::mbLeft) {
    // Copied first because CancelMouseMode resets all three. Cancelling before the move means that
    // OnColumnMoved and OnRowMoved run with the drag already over.
    const TGridState state = mouseMode_;
    const int from = moveIndex_, to = movePos_;
    CancelMouseMode();
    if (state == TGridState::gsColMoving && from != to && from >= 0 && to >= 0)
      MoveColumn(from, to);
    else if (state == TGridState::gsRowMoving && from != to && from >= 0 && to >= 0)
      MoveRow(from, to);
  }
  TCustomControl::MouseUp(button, shift, x, y);
}

bool TCustomGrid::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
  // Small deltas add up over calls: two of -60 make one step down, and 250 makes two steps up with
  // 10 left for the next call.
  wheelAccumulator_ += wheelDelta;
  bool used = false;
  while (wheelAccumulator_ <= -120) {
    wheelAccumulator_ += 120;
    // The call stands before the or, so that it still runs for later steps once used is true.
    used = DoMouseWheelDown(shift, mousePos) || used;
  }
  while (wheelAccumulator_ >= 120) {
    wheelAccumulator_ -= 120;
    used = DoMouseWheelUp(shift, mousePos) || used;
  }
  return used || TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos);
}

bool TCustomGrid::DoMouseWheelDown(TShiftState, TPoint) {
  // The wheel moves the current cell, and the view follows only as far as needed to show it. At
  // the last row nothing moves, but true still keeps the base class from handling the wheel.
  if (current_.Y < rowCount_ - 1) FocusCell(current_.X, current_.Y + 1, false);
  return true;
}

bool TCustomGrid::DoMouseWheelUp(TShiftState, TPoint) {
  if (current_.Y > fixedRows_) FocusCell(current_.X, current_.Y - 1, false);
  return true;
}

// ---- the published properties -------------------------------------------------

const TClassInfo& TCustomGrid::StaticClass() {
  // Built once, on the first call; the base class's info is fetched while building, so it exists
  // first.
  static const TClassInfo info =
      TClassBuilder<TCustomGrid>("TCustomGrid", &TCustomControl::StaticClass())
          .Property("ColCount", &TCustomGrid::ColCount, &TCustomGrid::SetColCount)
          .Property("RowCount", &TCustomGrid::RowCount, &TCustomGrid::SetRowCount)
          .Property("FixedCols", &TCustomGrid::FixedCols, &TCustomGrid::SetFixedCols)
          .Property("FixedRows", &TCustomGrid::FixedRows, &TCustomGrid::SetFixedRows)
          .Property("DefaultColWidth", &TCustomGrid::DefaultColWidth,
                    &TCustomGrid::SetDefaultColWidth)
          .Property("DefaultRowHeight", &TCustomGrid::DefaultRowHeight,
                    &TCustomGrid::SetDefaultRowHeight)
          .Property("DefaultDrawing", &TCustomGrid::DefaultDrawing,
                    &TCustomGrid::SetDefaultDrawing)
          .Property("FixedColor", &TCustomGrid::FixedColor, &TCustomGrid::SetFixedColor)
          .Property("GridLineWidth", &TCustomGrid::GridLineWidth, &TCustomGrid::SetGridLineWidth)
          .Property("Options", &TCustomGrid::Options, &TCustomGrid::SetOptions)
          .Property("ScrollBars", &TCustomGrid::ScrollBars, &TCustomGrid::SetScrollBars)
          .Build();
  return info;
}

const TClassInfo& TDrawGrid::StaticClass() {
  // Adds no properties of its own and names TCustomGrid's info as its parent.
  static const TClassInfo info =
      TClassBuilder<TDrawGrid>("TDrawGrid", &TCustomGrid::StaticClass()).Build();
  return info;
}

void TDrawGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state) {
  // Without a handler the cell shows just what Paint drew: background, lines and focus frame.
  if (OnDrawCell) {
    TDrawCellEvent handler = OnDrawCell;
    handler(this, col, row, rect, state);
  }
}

}  // namespace vcl
