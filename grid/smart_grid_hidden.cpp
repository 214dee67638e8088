// Hidden rows and the mapping between displayed and real rows and columns.

#include <algorithm>

#include "grid/smart_grid.h"
#include "platform/vcl/main_thread.h"

namespace grid {

using vcl::TStringGrid;

int TSmartGrid::GetRealRow() const {
  return RemapRowInv(Row());
}

int TSmartGrid::RemapRowInv(int displayedRow) const {
  VCL_RUN_ON_MAIN_THREAD(RemapRowInv(displayedRow));
  if (displayedRow < 0) return displayedRow;
  int real = 0, shown = -1;
  while (true) {
    if (!IsHiddenRow(real) && ++shown == displayedRow) return real;
    ++real;
  }
}

int TSmartGrid::RemapRow(int realRow) const {
  VCL_RUN_ON_MAIN_THREAD(RemapRow(realRow));
  int below = 0;
  for (const auto& item : gridItems_)
    if (item->FIdx < realRow) ++below;
  return realRow - below;
}

bool TSmartGrid::IsHiddenRow(int realRow) const {
  VCL_RUN_ON_MAIN_THREAD(IsHiddenRow(realRow));
  return std::any_of(gridItems_.begin(), gridItems_.end(),
                     [&](const auto& item) { return item->FIdx == realRow; });
}

int TSmartGrid::NumHiddenRows() const {
  VCL_RUN_ON_MAIN_THREAD(NumHiddenRows());
  return static_cast<int>(gridItems_.size());
}

int TSmartGrid::GetRealCol() const {
  return RemapCol(Col());
}

int TSmartGrid::RemapCol(int displayedCol) const {
  VCL_RUN_ON_MAIN_THREAD(RemapCol(displayedCol));
  if (displayedCol >= 256 || numHidden_ == 0) return displayedCol;
  int shown = -1;
  for (int c = 0; c < 256; ++c)
    if (visibleCol_[c] && ++shown == displayedCol) return c;
  return 0;
}

int TSmartGrid::RemapColInv(int realCol) const {
  VCL_RUN_ON_MAIN_THREAD(RemapColInv(realCol));
  int hidden = 0;
  for (int c = 0; c < realCol && c < 257; ++c)
    if (!visibleCol_[c]) ++hidden;
  return realCol - hidden;
}

void TSmartGrid::HideRows(int fromReal, int toReal) {
  VCL_RUN_ON_MAIN_THREAD(HideRows(fromReal, toReal));
  if (fromReal < 0 || IsHiddenRow(fromReal)) return;
  widenForHidden();
  // Row by row: a row of the range that is hidden already keeps its item,
  // and every other one is found at its own displayed position.
  for (int v = fromReal; v <= toReal; ++v) {
    if (IsHiddenRow(v)) continue;
    int d = RemapRow(v);
    if (d >= RowCount()) break;
    auto item = std::make_unique<TGridItem>();
    item->FIdx = v;
    int cols = std::max(ColCount(), StoredColCount(d));
    for (int c = 0; c < cols; ++c) item->FItems.push_back({RawCell(c, d), GetGridObject(c, d)});
    // The item owns the row's objects now.
    NilRow(d);
    gridItems_.push_back(std::move(item));
    RemoveRows(d, 1);
  }
  narrowForHidden();
}

void TSmartGrid::UnHideRows(int fromReal, int toReal) {
  VCL_RUN_ON_MAIN_THREAD(UnHideRows(fromReal, toReal));
  if (!IsHiddenRow(fromReal)) return;
  widenForHidden();
  // In ascending order each row goes back at its own displayed position,
  // whichever rows of the range were not hidden.
  for (int v = fromReal; v <= toReal; ++v) {
    auto it = std::find_if(gridItems_.begin(), gridItems_.end(),
                           [&](const auto& item) { return item->FIdx == v; });
    if (it == gridItems_.end()) continue;
    std::unique_ptr<TGridItem> item = std::move(*it);
    gridItems_.erase(it);
    int p = RemapRow(v);
    InsertRows(p, 1);
    for (int c = 0; c < static_cast<int>(item->FItems.size()); ++c) {
      TStringGrid::SetCells(c, p, item->FItems[c].text);
      SetGridObject(c, p, item->FItems[c].object);
    }
  }
  narrowForHidden();
  Invalidate();
}

void TSmartGrid::UnHideRowsAll() {
  VCL_RUN_ON_MAIN_THREAD(UnHideRowsAll());
  while (!gridItems_.empty()) {
    int first = gridItems_.front()->FIdx, last = first;
    while (IsHiddenRow(last + 1)) ++last;
    while (first > 0 && IsHiddenRow(first - 1)) --first;
    UnHideRows(first, last);
  }
}

}  // namespace grid
