// The row filter: rows whose cells fail a condition are hidden, run by
// run, and shown again when the filter is switched off.

#include "grid/smart_grid.h"
#include "platform/runtime/convert.h"

namespace grid {

bool TSmartGrid::MatchFilter(int row) {
  for (int i = 0; i < filter_.Count(); ++i) {
    const TFilterData& f = filter_.Items(i);
    if (!MatchStrEx(f.Condition, GetCellEx(f.Column, row), f.CaseSensitive)) return false;
  }
  return true;
}

void TSmartGrid::ApplyFilter() {
  const int dataRows = RowCount() - FixedFooters() - FixedRows();
  int examined = 0;
  int row = FixedRows();
  int runStart = -1;  // real index of the first row of a failing run
  auto progress = [&] {
    ++examined;
    // No data rows, no progress to report (and no division by zero).
    if (OnFilterProgress && dataRows > 0) {
      TGridProgressEvent handler = OnFilterProgress;
      handler(this, static_cast<int16_t>(rtl::Round(examined * 100.0 / dataRows)));
    }
  };
  while (row < RowCount() - FixedFooters()) {
    const bool match = MatchFilter(row);
    if (!match) {
      if (runStart < 0) runStart = RemapRowInv(row);
      progress();
      ++row;
      continue;
    }
    if (runStart >= 0) {
      const int runEnd = RemapRowInv(row - 1);
      const int hidden = row - RemapRow(runStart);
      HideRows(runStart, runEnd);
      row -= hidden;
      runStart = -1;
    }
    progress();
    ++row;
  }
  if (runStart >= 0) HideRows(runStart, RemapRowInv(RowCount() - FixedFooters() - 1));
}

void TSmartGrid::SetFilterActive(bool value) {
  if (value == filterActive_) return;
  filterActive_ = value;
  if (value) {
    filterFixedRows_ = FixedRows();
    filterAddedRow_ = false;
    BeginUpdate();
    ApplyFilter();
    EndUpdate();
    if (RowCount() == FixedFooters() + filterFixedRows_ && !FixedRowAlways()) {
      // An empty row keeps the header rows fixed.
      SetRowCount(RowCount() + 1);
      SetFixedRowsEx(filterFixedRows_);
      filterAddedRow_ = true;
    } else {
      filterFixedRows_ = 0;
    }
    return;
  }
  const int fixedRows = FixedRows();
  if (RowCount() - fixedRows - FixedFooters() == 1 && filterAddedRow_)
    SetRowCount(RowCount() - 1);
  filterAddedRow_ = false;
  UnHideRowsAll();
  SetFixedRowsEx(fixedRows);
}

}  // namespace grid
