// The grid's tally of node rows, kept as graphics come and go and rows
// move, against a count of every row after each kind of change: a paint
// never counts them.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "tests/grid/grid_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace grid;

// Drives one grid through a long list of changes and, after each, compares the tally from
// NodeRowCount() with countedRows(), which asks IsNode() about every row. The steps share the grid
// and build on one another, so their order matters: a step may need the node rows, the cut-off
// rows or the detached graphic that an earlier one left. nodeRow() finds a row to work on at run
// time, since earlier steps shift the rows, and throws if there is none.
struct TallyGrid : TSmartGrid {
  TallyGrid() : TSmartGrid(nullptr) {}
  using TBaseGrid::NodeRowCount;
  int countedRows() const {
    int n = 0;
    for (int r = 0; r < RowCount(); ++r) n += IsNode(r);
    return n;
  }
  // The row of the first node row at or below `from`.
  int nodeRow(int from = 0) const {
    for (int r = from; r < RowCount(); ++r)
      if (IsNode(r)) return r;
    throw std::logic_error("no node row");
  }
};

TCellGraphic* node(TSmartGrid& g, int col, int row) {
  TCellGraphic* graphic = g.CreateCellGraphic(col, row);
  graphic->CellType = TCellType::ctNode;  // the kind is set once attached
  return graphic;
}

TEST(NodeRows, TheTallyFollowsEveryChangeWithoutAPaint) {
  testing_support::TempDir dir;
  auto* g = new TallyGrid;
  g->SetColCount(3);
  g->SetRowCount(12);
  g->SetFixedCols(0);
  // The texts fall from "k" in row 1 to "a" in row 11, so an ascending sort on column 1 has rows
  // to move.
  for (int r = 1; r < 12; ++r) g->SetCellEx(1, r, std::string(1, static_cast<char>('a' + 11 - r)));
  // Carries the replaced graphic from one step to the next, where it is deleted. Replacing leaves
  // it to the caller, and freeing it later must not disturb the tally.
  TCellGraphic* detached = nullptr;
  // Set inside the first exchange so that the second one names the same row; by then nodeRow()
  // could find another.
  int exchanged = 0;
  int most = 0;
  struct Change {
    const char* what;
    std::function<void()> run;
  };
  const Change changes[] = {
      {"node graphics made",
       [&] {
         for (int r : {2, 5, 6, 9, 10}) node(*g, 0, r);
       }},
      {"other kinds and other columns",
       [&] {
         g->AddProgress(0, 3, 0xFF0000, 0xFFFFFF);
         node(*g, 1, 4);
       }},
      {"a kind changed away", [&] { g->GetCellGraphic(0, 5)->CellType = TCellType::ctComment; }},
      {"and back", [&] { g->GetCellGraphic(0, 5)->CellType = TCellType::ctNode; }},
      {"a graphic freed", [&] { g->FreeCellGraphic(0, 9); }},
      {"a graphic replaced",
       [&] {
         detached = g->GetCellGraphic(0, 2);
         auto* other = new TCellGraphic;
         other->CellType = TCellType::ctNode;
         g->SetGraphicObjectEx(0, 2, other);
       }},
      {"the replaced one freed by its caller", [&] { delete detached; }},
      {"rows inserted above", [&] { g->InsertRows(1, 2); }},
      {"a row added", [&] { g->AddRow(), node(*g, 0, g->RowCount() - 1); }},
      {"a node row removed", [&] { g->RemoveRows(g->nodeRow(), 1); }},
      {"a node row moved", [&] { g->MoveRow(g->nodeRow(2), 1); }},
      {"a node row moved beyond the count and back",
       [&] {
         // The target lies past the last counted row, so the node leaves the tally and returns
         // with the second move. Both states are checked, the first inside the step.
         const int from = g->nodeRow(), beyond = g->RowCount() + 1;
         g->MoveRow(from, beyond);
         ASSERT_EQ(g->NodeRowCount(), g->countedRows());
         g->MoveRow(beyond, from);
       }},
      {"the count lowered to a node row", [&] { g->SetRowCount(g->nodeRow(2)); }},
      {"a row inserted, pushing rows out", [&] { g->InsertRows(1, 1); }},
      {"a node made in a cut-off row", [&] { node(*g, 0, g->RowCount() + 1); }},
      {"the count raised again", [&] { g->SetRowCount(14); }},
      {"rows exchanged across the count", [&] { g->ExchangeRows(exchanged = g->nodeRow(), 20); }},
      {"and back", [&] { g->ExchangeRows(exchanged, 20); }},
      {"properties dropped", [&] { g->SetCellProperties(0, g->nodeRow(), nullptr); }},
      {"a slot emptied without freeing, the object put elsewhere",
       [&] {
         // The properties are fetched before NilCell() empties the slot, as the pointer is then
         // the only way to put them into the added row.
         const int from = g->nodeRow();
         TCellProperties* held = g->GetCellProperties(0, from);
         g->NilCell(0, from);
         g->AddRow();
         g->SetGridObject(0, g->RowCount() - 1, held);
       }},
      {"a node contracted", [&] { g->ContractNode(g->nodeRow()); }},
      {"expanded", [&] { g->ExpandNode(g->nodeRow()); }},
      {"sorted", [&] { g->SortSettings()->Column = 1, g->QSort(); }},
      {"sorted in groups, column 0 kept", [&] { g->SetFixedCols(1), g->QSortGroup(); }},
      {"column 0 moved", [&] { g->MoveColumn(0, 2); }},
      {"and back", [&] { g->MoveColumn(2, 0); }},
      {"a column inserted before it", [&] { g->InsertCols(0, 1); }},
      {"and removed", [&] { g->RemoveCols(0, 1); }},
      {"cells emptied", [&] { g->ClearRect(0, 0, 0, 7); }},
      {"a file loaded over fewer rows",
       [&] {
         // Puts a node in a row that the two-line file does not reach.
         node(*g, 0, 10);
         g->LoadFromCSV(dir.write("n.csv", "a,b\nc,d\n").string());
       }},
      {"the only row deleted with a node cut off below",
       [&] {
         // With no fixed rows, row 0 can be the only row. The node in row 1 is cut off by the
         // lower count before row 0 is deleted.
         g->SetFixedRows(0);
         node(*g, 0, 1);
         g->SetRowCount(1);
         g->DeleteRow(0);
       }},
      {"everything cleared", [&] { g->SetRowCount(12), g->Clear(); }},
  };
  for (const Change& change : changes) {
    // Names the step in a failure message, since the same two lines check them all.
    SCOPED_TRACE(change.what);
    change.run();
    ASSERT_EQ(g->NodeRowCount(), g->countedRows());
    most = std::max(most, g->NodeRowCount());
  }
  // Guards against a run in which both counts agree merely because there were hardly any nodes.
  EXPECT_GE(most, 3);
  EXPECT_EQ(g->NodeRowCount(), 0);
  g->Free();
}

}  // namespace
