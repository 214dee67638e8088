/*
 * Stores text and an object pointer per grid cell, allocating rows when something is first
 * written. Reads go through findCell(), which gives null for a cell not stored, and writes through
 * cellAt(), which creates it. Stored rows may outnumber RowCount(): shrinking the grid hides rows
 * but keeps their cells. FirstColumnObjectShown() is told when an object enters or leaves column 0
 * of the counted rows, so methods that shift cells report the affected objects as hidden before
 * the change and as shown after it.
 */
#include <algorithm>

#include "platform/vcl/canvas.h"
#include "platform/vcl/core/string_list.h"
#include "platform/vcl/grids.h"
#include "platform/vcl/main_thread.h"

namespace vcl {

namespace {
// There is no upper bound, since cells beyond the row and column counts can be stored and read.
void checkIndex(int col, int row) {
  if (row < 0) throw EStringListError("List index out of bounds (" + std::to_string(row) + ")");
  if (col < 0) throw EStringListError("List index out of bounds (" + std::to_string(col) + ")");
}
}  // namespace

TStringGrid::TStringGrid(TComponent* owner) : TDrawGrid(owner) {}
TStringGrid::~TStringGrid() = default;

// Never allocates. Both indexes must be zero or more, as only the upper ends are tested.
const TStringGrid::Cell* TStringGrid::findCell(int col, int row) const {
  if (row >= static_cast<int>(rows_.size()) || !rows_[row]) return nullptr;
  const RowData& data = *rows_[row];
  if (col >= static_cast<int>(data.size())) return nullptr;
  return &data[col];
}

// On an empty grid, cellAt(5, 2) makes three row slots, leaves the first two null and gives the
// third six cells. The reference lasts until that row's cells are next resized or shifted.
TStringGrid::Cell& TStringGrid::cellAt(int col, int row) {
  if (row >= static_cast<int>(rows_.size())) rows_.resize(row + 1);
  auto& data = rows_[row];
  if (!data) {
    data = std::make_unique<RowData>();
    // Reserving the full column count lets a row be filled from left to right without moving its
    // cells again.
    data->reserve(std::max(col + 1, ColCount()));
  }
  if (col >= static_cast<int>(data->size())) data->resize(col + 1);
  return (*data)[col];
}

// Covers the rows from up to but not including to, clipped to the stored ones. An empty range or a
// row without an object in column 0 reports nothing.
void TStringGrid::showFirstColumn(int from, int to, bool shown) {
  to = std::min(to, static_cast<int>(rows_.size()));
  for (int row = std::max(from, 0); row < to; ++row)
    if (const Cell* cell = findCell(0, row); cell && cell->object)
      FirstColumnObjectShown(cell->object, shown);
}

int TStringGrid::StoredRowCount() const {
  VCL_RUN_ON_MAIN_THREAD(StoredRowCount());
  return static_cast<int>(rows_.size());
}

int TStringGrid::StoredColCount(int row) const {
  VCL_RUN_ON_MAIN_THREAD(StoredColCount(row));
  if (row < 0 || row >= static_cast<int>(rows_.size()) || !rows_[row]) return 0;
  return static_cast<int>(rows_[row]->size());
}

std::string TStringGrid::Cells(int col, int row) const {
  VCL_RUN_ON_MAIN_THREAD(Cells(col, row));
  checkIndex(col, row);
  const Cell* cell = findCell(col, row);
  return cell ? cell->text : std::string();
}

void TStringGrid::SetCells(int col, int row, const std::string& text) {
  VCL_RUN_ON_MAIN_THREAD(SetCells(col, row, text));
  checkIndex(col, row);
  const Cell* cell = findCell(col, row);
  // Blank text for a missing cell stores nothing, so clearing unused cells takes no memory.
  if (!cell && text.empty()) return;
  if (cell && cell->text == text) return;
  cellAt(col, row).text = text;
  InvalidateCell(col, row);
}

void TStringGrid::ExchangeRows(int row1, int row2) {
  VCL_RUN_ON_MAIN_THREAD(ExchangeRows(row1, row2));
  checkIndex(0, row1);
  checkIndex(0, row2);
  if (row1 == row2) return;
  // Widened before adding 1, so the largest int does not overflow.
  const size_t need = static_cast<size_t>(std::max(row1, row2)) + 1;
  if (rows_.size() < need) rows_.resize(need);
  if (!rows_[row1] && !rows_[row2]) return;
  // Only a row crossing the row count changes what column 0 shows.
  const int count = RowCount();
  const bool crossing = (row1 < count) != (row2 < count);
  // The smaller index is the row inside the count. With a count of 5, exchanging rows 2 and 7
  // hides the object of row 2 and then shows the one that came from row 7.
  if (crossing) showFirstColumn(std::min(row1, row2), std::min(row1, row2) + 1, false);
  rows_[row1].swap(rows_[row2]);
  if (crossing) showFirstColumn(std::min(row1, row2), std::min(row1, row2) + 1, true);
  InvalidateRow(row1);
  InvalidateRow(row2);
}

TObject* TStringGrid::Objects(int col, int row) const {
  VCL_RUN_ON_MAIN_THREAD(Objects(col, row));
  checkIndex(col, row);
  const Cell* cell = findCell(col, row);
  return cell ? cell->object : nullptr;
}

// The grid stores the pointer and does not delete the object it replaces. The slot is written
// before the notifications, so a handler that reads the cell finds the new object. Rows beyond the
// count are stored without a notification.
void TStringGrid::SetObjects(int col, int row, TObject* object) {
  VCL_RUN_ON_MAIN_THREAD(SetObjects(col, row, object));
  checkIndex(col, row);
  if (!object && !findCell(col, row)) return;
  TObject*& slot = cellAt(col, row).object;
  TObject* const old = slot;
  slot = object;
  if (col != 0 || row >= RowCount() || old == object) return;
  if (old) FirstColumnObjectShown(old, false);
  if (object) FirstColumnObjectShown(object, true);
}

void TStringGrid::SetRowCount(int count) {
  VCL_RUN_ON_MAIN_THREAD(SetRowCount(count));
  const int before = RowCount();
  TDrawGrid::SetRowCount(count);
  // Read back because the base class decides which count takes effect. Going from 10 to 6 hides
  // the objects of rows 6 to 9, and growing again shows the same cells.
  const int after = RowCount();
  // Cut-off rows keep their cells, out of what column 0 shows.
  if (after < before) showFirstColumn(after, before, false);
  if (after > before) showFirstColumn(before, after, true);
}

void TStringGrid::DeleteRow(int row) {
  VCL_RUN_ON_MAIN_THREAD(DeleteRow(row));
  if (row < 0 || row >= RowCount()) return;
  const int before = RowCount();
  showFirstColumn(row, row + 1, false);
  // The stored rows below, cut-off ones included, move up with the view.
  if (row < static_cast<int>(rows_.size())) rows_.erase(rows_.begin() + row);
  // Deleting from a count of 5 leaves 4, so the range shown below is empty. A count of 1 that
  // stays 1 gives row 0, now holding what was the first cut-off row.
  TDrawGrid::DeleteRow(row);
  // The last row is never deleted from the count: the first cut-off row
  // comes into it.
  showFirstColumn(before - 1, RowCount(), true);
}

void TStringGrid::DeleteColumn(int col) {
  VCL_RUN_ON_MAIN_THREAD(DeleteColumn(col));
  if (col < 0 || col >= ColCount()) return;
  // Column 1 becomes column 0, so the objects of the counted rows are all exchanged, not just one.
  if (col == 0) showFirstColumn(0, RowCount(), false);
  for (auto& data : rows_)
    if (data && col < static_cast<int>(data->size())) data->erase(data->begin() + col);
  TDrawGrid::DeleteColumn(col);
  if (col == 0) showFirstColumn(0, RowCount(), true);
}

void TStringGrid::RowMoved(int fromIndex, int toIndex) {
  if (fromIndex >= 0 && toIndex >= 0 && fromIndex != toIndex) {
    // Missing slots are added as null rows so that both positions exist for the erase and insert.
    size_t need = static_cast<size_t>(std::max(fromIndex, toIndex)) + 1;
    if (rows_.size() < need) rows_.resize(need);
    // A move within the row count keeps what column 0 shows.
    const int first = std::min(fromIndex, toIndex), last = std::max(fromIndex, toIndex);
    // Just the counted rows from first on can change their object. With a count of 5, moving row 2
    // to 7 affects rows 2 to 4; if both rows lie beyond the count, the range is empty.
    const int shownEnd = std::min(last + 1, RowCount());
    const bool crossing = last >= RowCount();
    if (crossing) showFirstColumn(first, shownEnd, false);
    std::unique_ptr<RowData> moving = std::move(rows_[fromIndex]);
    rows_.erase(rows_.begin() + fromIndex);
    // The index applies after the erase, so the row ends at toIndex: moving 1 to 3 turns A B C D
    // into A C D B.
    rows_.insert(rows_.begin() + toIndex, std::move(moving));
    if (crossing) showFirstColumn(first, shownEnd, true);
  }
  TDrawGrid::RowMoved(fromIndex, toIndex);
}

void TStringGrid::ColumnMoved(int fromIndex, int toIndex) {
  if (fromIndex >= 0 && toIndex >= 0 && fromIndex != toIndex) {
    size_t need = static_cast<size_t>(std::max(fromIndex, toIndex)) + 1;
    const bool first = fromIndex == 0 || toIndex == 0;
    if (first) showFirstColumn(0, RowCount(), false);
    for (auto& data : rows_) {
      // A null row is blank in all columns, so there is nothing to move.
      if (!data) continue;
      if (data->size() < need) data->resize(need);
      Cell moving = std::move((*data)[fromIndex]);
      data->erase(data->begin() + fromIndex);
      data->insert(data->begin() + toIndex, std::move(moving));
    }
    if (first) showFirstColumn(0, RowCount(), true);
  }
  TDrawGrid::ColumnMoved(fromIndex, toIndex);
}

// Rows that were never stored need no shifting. The null rows go in one at a time because a
// unique_ptr cannot be copied by a filling insert.
void TStringGrid::OpenRows(int row, int n) {
  if (row < 0 || n <= 0) return;
  if (row < static_cast<int>(rows_.size())) {
    // The last rows within the count are pushed beyond it.
    const int count = RowCount();
    // With a count of 5, opening 2 rows at row 1 pushes rows 3 and 4 out. The max keeps the range
    // from starting above the opened row when n is large.
    if (row < count) showFirstColumn(std::max(row, count - n), count, false);
    // New empty rows: the stored rows from there on, cut-off ones included,
    // move down whole, so no cell is lost or held twice.
    for (int i = 0; i < n; ++i) rows_.insert(rows_.begin() + row, nullptr);
  }
  TDrawGrid::OpenRows(row, n);
}

void TStringGrid::OpenColumns(int col, int n) {
  if (col < 0 || n <= 0) return;
  if (col == 0) showFirstColumn(0, RowCount(), false);
  // A row that ends before col is left alone, as its missing cells already read as blank.
  for (auto& data : rows_)
    if (data && col < static_cast<int>(data->size())) data->insert(data->begin() + col, n, Cell{});
  if (col == 0) showFirstColumn(0, RowCount(), true);
  TDrawGrid::OpenColumns(col, n);
}

void TStringGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state) {
  if (DefaultDrawing()) {
    const Cell* cell = findCell(col, row);
    if (cell && !cell->text.empty()) {
      TCanvas* canvas = Canvas();
      // A clear brush keeps the text from painting over the cell's background. The style is set to
      // solid afterwards, whatever it was before.
      canvas->Brush()->SetStyle(TBrushStyle::bsClear);
      canvas->TextRect(rect, rect.Left + 2, rect.Top + 2, cell->text);
      canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    }
  }
  // Runs with or without default drawing, and after the text, so what it draws lies on top.
  TDrawGrid::DrawCell(col, row, rect, state);
}

const TClassInfo& TStringGrid::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TStringGrid>("TStringGrid", &TDrawGrid::StaticClass()).Build();
  return info;
}

}  // namespace vcl
