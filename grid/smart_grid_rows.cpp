// Row and column operations of the smart grid: adding, inserting, removing
// and emptying rows and columns, merging a column's runs, moves, update
// bracketing and the change notice.

#include <algorithm>

#include "grid/smart_grid.h"
#include "platform/vcl/main_thread.h"

namespace grid {

using vcl::TStringGrid;

namespace {
// Closes an update bracket on every way out.
class UpdateBracket {
 public:
  explicit UpdateBracket(TSmartGrid& grid) : grid_(grid) { grid_.BeginUpdate(); }
  ~UpdateBracket() { grid_.EndUpdate(); }
  // A copy would call EndUpdate a second time for a single BeginUpdate and end an outer bracket
  // too early.
  UpdateBracket(const UpdateBracket&) = delete;
  UpdateBracket& operator=(const UpdateBracket&) = delete;

 private:
  TSmartGrid& grid_;
};
}  // namespace

// Hidden columns travel with their rows: the operations widen the column
// count by them for their duration, keeping the last column's width.
void TSmartGrid::widenForHidden() {
  // With 10 displayed columns and 2 hidden ones the count becomes 12. Each call needs a matching
  // narrowForHidden, with numHidden_ unchanged in between, or the count drifts.
  if (numHidden_ > 0) TStringGrid::SetColCount(TStringGrid::ColCount() + numHidden_);
}

void TSmartGrid::narrowForHidden() {
  if (numHidden_ > 0) TStringGrid::SetColCount(TStringGrid::ColCount() - numHidden_);
}

void TSmartGrid::freeCellObjects(int col, int row) {
  if (!PeekCellProperties(col, row)) return;
  // With nilObjects_ set the cell goes to NilCell, and FreeCellGraphic is not called for it.
  if (nilObjects_) {
    NilCell(col, row);
    return;
  }
  FreeCellGraphic(col, row);
  SetCellProperties(col, row, nullptr);
}

void TSmartGrid::AddRow() {
  // The new row goes after the very last one, footers included.
  InsertRows(RowCount(), 1);
}

void TSmartGrid::InsertRows(int row, int n) {
  VCL_RUN_ON_MAIN_THREAD(InsertRows(row, n));
  if (n <= 0) return;
  // A position past the end appends, and a negative one inserts at the top.
  row = std::clamp(row, 0, RowCount());
  int lastCol = ColCount() - 1;
  int lastWidth = ColWidths(lastCol);
  widenForHidden();
  SetRowCountEx(RowCount() + n);
  // The rows from `row` on move down whole (texts, slots, heights); the new
  // ones are empty with the default height.
  OpenRows(row, n);
  narrowForHidden();
  SetColWidths(lastCol, lastWidth);
}

void TSmartGrid::RemoveRows(int row, int n) {
  VCL_RUN_ON_MAIN_THREAD(RemoveRows(row, n));
  int count = RowCount();
  if (row < 0 || row >= count || n <= 0) return;
  // Only existing rows are removed: asking for 5 from row 8 of 10 removes 2.
  n = std::min(n, count - row);
  int lastCol = ColCount() - 1;
  int lastWidth = ColWidths(lastCol);
  bool entered = entered_;
  entered_ = false;
  {
    UpdateBracket bracket(*this);
    widenForHidden();
    int top = TopRow(), current = Row();
    for (int i = 0; i < n; ++i) {
      // The index stays the same because the rows below move up after each deletion. Objects must
      // be released before their row goes. HideRows, which also removes rows through here, calls
      // NilRow first because its item has taken the objects over.
      FreeRowObjects(row);
      DeleteRow(row);
      // Marks are stored by row index, so the list must shrink with the rows or later marks would
      // slide onto the wrong ones. It can be shorter than the row count.
      if (MouseActions()->DisjunctRowSelect && row < static_cast<int>(rowSelect_.size()))
        rowSelect_.erase(rowSelect_.begin() + row);
    }
    int rows = RowCount() - fixedFooters_;
    // The current row keeps its index if that is still a normal row. Otherwise the last normal row
    // is taken: with current row 7 and 5 rows left before the footers, it is row 4. With only
    // fixed rows left, the selection is hidden.
    if (current < rows) {
      SetRow(current);
      SetTopRow(top);
    } else if (rows > GetFixedRowsEx()) {
      SetRow(rows - 1);
    } else {
      HideSelection();
    }
    narrowForHidden();
    SetColWidths(lastCol, lastWidth);
  }
  entered_ = entered;
  // Sent after the bracket has closed, so a handler sees the finished grid with its column count
  // back to normal.
  CellsChanged(vcl::Rect(0, row, ColCount() - 1, row + n));
  if (TopRow() >= RowCount() - 1) SetTopRow(RowCount() - 1);
}

void TSmartGrid::RemoveRowsEx(int row, int n) {
  VCL_RUN_ON_MAIN_THREAD(RemoveRowsEx(row, n));
  int count = RowCount();
  if (row < 0 || row >= count || n <= 0) return;
  n = std::min(n, count - row);
  int lastCol = ColCount() - 1;
  int lastWidth = ColWidths(lastCol);
  int top = TopRow(), current = Row();
  {
    UpdateBracket bracket(*this);
    widenForHidden();
    for (int i = 0; i < n; ++i) {
      FreeRowObjects(row);
      DeleteRow(row);
      if (MouseActions()->DisjunctRowSelect && row < static_cast<int>(rowSelect_.size()))
        rowSelect_.erase(rowSelect_.begin() + row);
    }
    narrowForHidden();
    SetColWidths(lastCol, lastWidth);
    // Unlike RemoveRows, this counts footers as rows to land on, falls back to the first normal
    // row instead of the last, and leaves entered_ alone.
    if (current < RowCount()) {
      SetRow(current);
      SetTopRow(top);
    } else if (TStringGrid::FixedRows() < RowCount()) {
      SetRow(TStringGrid::FixedRows());
      SetTopRow(TStringGrid::FixedRows());
    }
  }
  CellsChanged(vcl::Rect(0, row, ColCount() - 1, row + n));
}

void TSmartGrid::RemoveSelectedRows() {
  VCL_RUN_ON_MAIN_THREAD(RemoveSelectedRows());
  UpdateBracket bracket(*this);
  int r = TStringGrid::FixedRows();
  while (r < RowCount()) {
    // r does not advance after a removal, because the next row has moved into its place. With rows
    // 2 and 3 marked, removing row 2 brings the old row 3 and its mark to index 2, where the next
    // pass finds it.
    if (r < static_cast<int>(rowSelect_.size()) && rowSelect_[r]) {
      // The mark goes with its row.
      rowSelect_.erase(rowSelect_.begin() + r);
      bool disjunct = MouseActions()->DisjunctRowSelect;
      // Switched off so that RemoveRows does not erase a mark as well: with the row's own mark
      // already gone, it would take the next row's.
      MouseActions()->DisjunctRowSelect = false;
      RemoveRows(r, 1);
      MouseActions()->DisjunctRowSelect = disjunct;
    } else {
      ++r;
    }
  }
}

void TSmartGrid::ClearRect(int col1, int row1, int col2, int row2) {
  VCL_RUN_ON_MAIN_THREAD(ClearRect(col1, row1, col2, row2));
  for (int r = std::max(0, row1); r <= row2; ++r) {
    for (int c = std::max(0, col1); c <= col2; ++c) {
      // With clearTextOnly_ set, only the text goes and the cell's objects stay.
      if (!clearTextOnly_) freeCellObjects(c, r);
      if (!RawCell(c, r).empty()) TStringGrid::SetCells(c, r, "");
    }
  }
  CellsChanged(vcl::Rect(col1, row1, col2, row2));
}

void TSmartGrid::ClearRows(int row, int n) {
  VCL_RUN_ON_MAIN_THREAD(ClearRows(row, n));
  // Hidden columns are stored after the displayed ones here, so they are included: 10 displayed
  // and 2 hidden clear columns 0 to 11.
  if (RowCount() > 0 && ColCount() > 0 && n > 0)
    ClearRect(0, row, ColCount() - 1 + numHidden_, row + n - 1);
}

void TSmartGrid::ClearCols(int col, int n) {
  VCL_RUN_ON_MAIN_THREAD(ClearCols(col, n));
  if (RowCount() > 0 && ColCount() > 0 && n > 0) ClearRect(col, 0, col + n - 1, RowCount() - 1);
}

void TSmartGrid::Clear() {
  VCL_RUN_ON_MAIN_THREAD(Clear());
  if (RowCount() > 0 && ColCount() > 0)
    ClearRect(0, 0, ColCount() - 1 + numHidden_, RowCount() - 1);
  searchInc_.clear();
}

void TSmartGrid::InsertCols(int col, int n) {
  VCL_RUN_ON_MAIN_THREAD(InsertCols(col, n));
  if (n <= 0) return;
  col = std::clamp(col, 0, ColCount());
  TStringGrid::SetColCount(ColCount() + n);
  OpenColumns(col, n);
  if (col < static_cast<int>(visibleCol_.size()) - 1) {
    // New columns start visible, and the flags of later columns move along with them. Cutting the
    // list back to 257 keeps the length that the column mapping indexes into.
    visibleCol_.insert(visibleCol_.begin() + col, n, true);
    visibleCol_.resize(257, true);
  }
  // The count grew before the columns opened: the last one is known now.
  StretchRightColumn();
}

void TSmartGrid::RemoveCols(int col, int n) {
  VCL_RUN_ON_MAIN_THREAD(RemoveCols(col, n));
  int count = ColCount();
  if (col < 0 || col >= count || n <= 0) return;
  n = std::min(n, count - col);
  ClearCols(col, n);
  // Cells of rows beyond the row count give back their objects as well:
  // their columns go too.
  for (int r = RowCount(); r < StoredRowCount(); ++r)
    for (int c = col; c < col + n; ++c) freeCellObjects(c, r);
  // Deleting moves every stored cell right of the gap left, so no slot
  // keeps a reference to an object that moved.
  for (int i = 0; i < n; ++i) {
    // The stretched column goes, or moves left with the others.
    if (stretched_.col == col)
      stretched_.col = -1;
    else if (stretched_.col > col)
      --stretched_.col;
    DeleteColumn(col);
    if (col < static_cast<int>(visibleCol_.size())) {
      // A visible flag is added at the end for each one erased, so the list keeps its length.
      visibleCol_.erase(visibleCol_.begin() + col);
      visibleCol_.push_back(true);
    }
  }
  CellsChanged(vcl::Rect(col, 0, col + n, RowCount() - 1));
}

void TSmartGrid::MergeColumnCells(int col, bool mainMerge) {
  VCL_RUN_ON_MAIN_THREAD(MergeColumnCells(col, mainMerge));
  int first = TStringGrid::FixedRows(), last = RowCount() - fixedFooters_ - 1;
  if (first > last) return;
  int runStart = first;
  std::string runText = GetCellEx(col, first);
  // A run is merged when the first different row is met. For A, A, B, B, B in rows 1 to 5, row 3
  // closes rows 1 and 2; no change follows the last run, so rows 3 to 5 are merged after the loop.
  for (int r = first + 1; r <= last; ++r) {
    std::string text = GetCellEx(col, r);
    bool same = text == runText && (mainMerge || RowSpanIdentical(r - 1, r));
    if (!same) {
      MergeCells(col, runStart, 1, r - runStart);
      runStart = r;
      runText = text;
    }
  }
  if (last - runStart + 1 > 1) MergeCells(col, runStart, 1, last - runStart + 1);
}

void TSmartGrid::SplitColumnCells(int col) {
  VCL_RUN_ON_MAIN_THREAD(SplitColumnCells(col));
  int r = TStringGrid::FixedRows();
  while (r < RowCount() - fixedFooters_ - 1) {
    if (IsMergedCell(col, r)) {
      // The span is read before the split, which would lose it. It counts the rows beyond the
      // first, so a span of 2 covers three rows and the walk resumes at r + 3.
      int span = CellSpan(col, r).Row;
      SplitCells(col, r);
      r += span + 1;
    } else {
      ++r;
    }
  }
}

void TSmartGrid::MoveColumn(int fromIndex, int toIndex) {
  VCL_RUN_ON_MAIN_THREAD(MoveColumn(fromIndex, toIndex));
  std::vector<int> widths;
  for (int c = 0; c < ColCount(); ++c) widths.push_back(ColWidths(c));
  TBaseGrid::MoveColumn(RemapCol(fromIndex), RemapCol(toIndex));
  if (!enhRowColMove_) {
    // Without enhRowColMove_ the widths belong to positions, not columns, so the saved ones are
    // put back where they were.
    for (int c = 0; c < static_cast<int>(widths.size()); ++c) SetColWidths(c, widths[c]);
    return;
  }
  // The widths went with their columns, the stretched one's too.
  int& s = stretched_.col;
  // Columns between the two positions shift by one towards the gap. Moving column 2 to 5 takes a
  // stretched column 4 to 3; moving 5 to 2 takes 3 to 4.
  if (s == fromIndex)
    s = toIndex;
  else if (fromIndex < s && s <= toIndex)
    --s;
  else if (toIndex <= s && s < fromIndex)
    ++s;
  StretchRightColumn();
}

void TSmartGrid::MoveRow(int fromIndex, int toIndex) {
  VCL_RUN_ON_MAIN_THREAD(MoveRow(fromIndex, toIndex));
  std::vector<int> heights;
  if (!enhRowColMove_)
    for (int r = 0; r < RowCount(); ++r) heights.push_back(RowHeights(r));
  // With enhRowColMove_ set no heights were collected, so the loop after the move does nothing and
  // the heights are left as the base class put them.
  TBaseGrid::MoveRow(fromIndex, toIndex);
  for (int r = 0; r < static_cast<int>(heights.size()); ++r) SetRowHeights(r, heights[r]);
}

void TSmartGrid::ColumnMoved(int fromIndex, int toIndex) {
  TBaseGrid::ColumnMoved(fromIndex, toIndex);
  colMoveFlg_ = true;
  // A reference, so the sort settings themselves follow the move and the sort stays with its
  // column.
  int& sort = SortSettings()->Column;
  if (sort == fromIndex)
    sort = RemapCol(toIndex);
  else if (fromIndex < sort && sort <= toIndex)
    --sort;
  else if (toIndex <= sort && sort < fromIndex)
    ++sort;
}

void TSmartGrid::RowMoved(int fromIndex, int toIndex) {
  TBaseGrid::RowMoved(fromIndex, toIndex);
  colMoveFlg_ = true;
}

void TSmartGrid::BeginUpdate() {
  VCL_RUN_ON_MAIN_THREAD(BeginUpdate());
  ++updateCount_;
}

void TSmartGrid::EndUpdate() {
  VCL_RUN_ON_MAIN_THREAD(EndUpdate());
  // Brackets nest, and only the outermost one repaints. An extra call can't take the count below
  // zero, which would keep the next bracket from working.
  if (updateCount_ > 0) --updateCount_;
  if (updateCount_ == 0) Invalidate();
}

int TSmartGrid::UpdateCount() const {
  VCL_RUN_ON_MAIN_THREAD(UpdateCount());
  return updateCount_;
}

void TSmartGrid::CellsChanged(vcl::TRect r) {
  if (OnCellsChanged) {
    // The copy keeps the handler alive while it runs, even if it replaces or clears the event
    // itself.
    TCellsChangedEvent handler = OnCellsChanged;
    handler(this, r);
  }
  CalcFooter(-1);
}

void TSmartGrid::CellsLoaded() {
  // Loading brings the footer up to date without raising OnCellsChanged.
  CalcFooter(-1);
}

void TSmartGrid::UpdateCell(int col) {
  // Passes on the one column, where the calls above pass -1.
  CalcFooter(col);
}

}  // namespace grid
