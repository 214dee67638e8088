// Tree nodes: node rows hold a node graphic in column 0 (contracted flag
// and span); contracting hides the rows of the node, expanding shows them
// again, and the rows under an expanded node are indented. The grid knows
// how many node rows it has without counting them (TCellKind keeps the tally
// as graphics come, go or change kind, and the store as rows move).

#include <algorithm>

#include "grid/smart_grid.h"
#include "platform/vcl/main_thread.h"

namespace grid {

namespace {
const TCellGraphic* nodeGraphic(const TSmartGrid& g, int row) {
  if (row < 0 || row >= g.RowCount()) return nullptr;
  const TCellGraphic* graphic = g.GetCellGraphic(0, row);
  return graphic && graphic->CellType == TCellType::ctNode ? graphic : nullptr;
}
}  // namespace

bool TSmartGrid::IsNode(int row) const {
  return nodeGraphic(*this, row) != nullptr;
}

bool TSmartGrid::GetNodeState(int row) const {
  const TCellGraphic* g = nodeGraphic(*this, row);
  return g && g->CellBoolean;
}

int TSmartGrid::GetNodeSpan(int row) const {
  const TCellGraphic* g = nodeGraphic(*this, row);
  return g ? g->CellIndex : -1;
}

int TSmartGrid::GetNodeSpanType(int row) const {
  if (IsNode(row)) return 0;
  if (row == RowCount() - FixedFooters() - 1) return 1;
  for (int n = row; n >= TStringGrid::FixedRows(); --n) {
    const TCellGraphic* g = nodeGraphic(*this, n);
    if (!g) continue;
    return g->CellIndex != row - n + 1 || g->CellBoolean ? 2 : 1;
  }
  return 0;
}

int TSmartGrid::NodeIndent(int row) const {
  if (!HasNodes() || IsNode(row)) return 0;
  for (int n = std::min(row, RowCount() - 1); n >= 1; --n) {
    const TCellGraphic* g = nodeGraphic(*this, n);
    if (g && !g->CellBoolean && row - n < g->CellIndex) return 16;
  }
  return 0;
}

int TSmartGrid::realRowBefore(int e) const {
  if (e >= RowCount()) return RowCount() + NumHiddenRows() - 1;
  return RemapRowInv(e) - 1;
}

void TSmartGrid::ContractNode(int realRow) {
  VCL_RUN_ON_MAIN_THREAD(ContractNode(realRow));
  const int d = RemapRow(realRow);
  TCellGraphic* g = const_cast<TCellGraphic*>(nodeGraphic(*this, d));
  if (!g || g->CellBoolean) return;
  g->CellBoolean = true;
  int e = RowCount();
  if (g->CellIndex > 0) {
    e = std::min(d + g->CellIndex, RowCount());
  } else {
    for (int r = d + 1; r < RowCount(); ++r)
      if (IsNode(r)) {
        e = r;
        break;
      }
  }
  const int from = realRow + 1, to = realRowBefore(e);
  if (from <= to) HideRows(from, to);
  RepaintCell(0, d);
}

void TSmartGrid::ExpandNode(int realRow) {
  VCL_RUN_ON_MAIN_THREAD(ExpandNode(realRow));
  const int d = RemapRow(realRow);
  TCellGraphic* g = const_cast<TCellGraphic*>(nodeGraphic(*this, d));
  if (!g || !g->CellBoolean) return;
  g->CellBoolean = false;
  int e = d + 1;
  if (g->CellIndex == 0) {
    e = RowCount();
    for (int r = d + 1; r < RowCount(); ++r)
      if (IsNode(r)) {
        e = r;
        break;
      }
  }
  const int from = realRow + 1, to = realRowBefore(e);
  if (from <= to) UnHideRows(from, to);
  Invalidate();
}

}  // namespace grid
