// Row and column operations of the smart grid, without widgets.

#include <gtest/gtest.h>

#include "tests/grid/grid_test_support.h"

namespace {

using namespace grid;
using grid_test::column;
using grid_test::GridPtr;
using Texts = std::vector<std::string>;

// The grid the trap windows start from: a header row and one empty row.
void trapWindowGrid(TSmartGrid& g) {
  g.SetColCount(5);
  g.SetRowCount(2);
  g.SetFixedRows(1);
  g.SetFixedCols(0);
}

// Row 1 is reused as long as its first cell is empty; after that each call appends a row and fills
// the last one. Every text ends in its column number, so a filled row never looks empty: "a" gives
// "a0" to "a4".
void addTrap(TSmartGrid& g, const std::string& text) {
  if (!g.GetCellEx(0, 1).empty()) g.AddRow();
  for (int c = 0; c < 5; ++c) g.SetCellEx(c, g.GetRowCountEx() - 1, text + std::to_string(c));
}

// The row count becomes the number of texts, so the first text lands in row 0, the header. Only
// column 1 is written.
void fillRows(TSmartGrid& g, const Texts& texts) {
  g.SetRowCount(static_cast<int>(texts.size()));
  for (int r = 0; r < static_cast<int>(texts.size()); ++r) g.SetCellEx(1, r, texts[r]);
}

TEST(RowOperations, TrapWindowsFillRowOneThenAppend) {
  GridPtr g;
  trapWindowGrid(*g);
  g->SetCol(1);
  addTrap(*g, "a");
  EXPECT_EQ(g->RowCount(), 2);
  addTrap(*g, "b");
  EXPECT_EQ(g->RowCount(), 3);
  EXPECT_EQ(g->GetCellEx(4, 1), "a4");
  EXPECT_EQ(g->GetCellEx(0, 2), "b0");
  // Appending leaves the current cell where it was.
  EXPECT_EQ(g->Row(), 1);
  EXPECT_EQ(g->Col(), 1);
}

TEST(RowOperations, AddRowWithAlwaysFixedRowAndResizedRows) {
  GridPtr g;
  g->SetFixedRows(0);
  g->SetRowCount(1);
  g->SetFixedRowAlways(true);
  g->SetColWidths(4, 90);
  g->SetRowHeights(0, 40);
  g->AddRow();
  EXPECT_EQ(g->RowCount(), 2);
  // The qualified call asks the base class itself, whatever TSmartGrid declares under the same
  // name. The grid started with no fixed row, so the 1 comes from the always-fixed setting.
  EXPECT_EQ(g->vcl::TStringGrid::FixedRows(), 1);
  EXPECT_EQ(g->RowHeights(1), g->DefaultRowHeight());
  EXPECT_EQ(g->RowHeights(0), 40);
  EXPECT_EQ(g->ColWidths(4), 90);
}

TEST(RowOperations, InsertRowsMovesTextsHeightsAndProperties) {
  GridPtr g;
  fillRows(*g, {"header", "A", "B", "C"});
  g->SetRowHeights(1, 30);
  g->GetCellProperties(1, 2)->BrushColor = vcl::clRed;
  // Two rows go in before row 1, so whatever stood at row r from 1 on moves to r + 2: the height
  // of row 1 is found at row 3, the red of row 2 at row 4.
  g->InsertRows(1, 2);
  EXPECT_EQ(column(*g, 1), (Texts{"header", "", "", "A", "B", "C"}));
  EXPECT_EQ(g->RowHeights(3), 30);
  EXPECT_EQ(g->RowHeights(1), g->DefaultRowHeight());
  EXPECT_EQ(g->Colors(1, 4), vcl::clRed);
  EXPECT_FALSE(g->HasCellProperties(1, 1));
  // The red cell stood here before the insertion; its properties must have moved, not been copied.
  EXPECT_FALSE(g->HasCellProperties(1, 2));
}

TEST(RowOperations, RemoveRowsRepositionsTheSelection) {
  GridPtr g;
  fillRows(*g, {"header", "A", "B", "C"});
  g->SetRow(3);
  // The selected row is also the last one, so the selection falls back to the new last row, 2.
  g->RemoveRows(3, 1);
  EXPECT_EQ(column(*g, 1), (Texts{"header", "A", "B"}));
  EXPECT_EQ(g->Row(), 2);

  // The only data row of a grid whose header is always fixed: nothing is left
  // to select.
  GridPtr one;
  one->SetFixedRowAlways(true);
  fillRows(*one, {"header", "A"});
  one->RemoveRows(1, 1);
  EXPECT_EQ(one->RowCount(), 1);
  // With nothing left to select, the current row is one past the end: 1 with a row count of 1.
  // Code that uses Row() as an index has to allow for that.
  EXPECT_EQ(one->Row(), one->RowCount());
  // The update bracket is closed again on this path too.
  EXPECT_EQ(one->UpdateCount(), 0);
}

TEST(RowOperations, RemoveRowsExKeepsTheRowsAfter) {
  GridPtr g;
  fillRows(*g, {"header", "A", "B", "C"});
  vcl::TRect changed{};
  g->OnCellsChanged = [&](vcl::TObject*, vcl::TRect r) { changed = r; };
  g->RemoveRowsEx(1, 1);
  EXPECT_EQ(column(*g, 1), (Texts{"header", "B", "C"}));
  // The event names the rows whose content changed, over all columns: from the removed row 1 to
  // the new last row 2, where B and C now stand.
  EXPECT_EQ(changed, vcl::Rect(0, 1, g->ColCount() - 1, 2));
}

TEST(RowOperations, ClearEmptiesEveryCellButKeepsTheCounts) {
  GridPtr g;
  fillRows(*g, {"header", "A", "B"});
  g->AddProgress(2, 1, 0xFF0000, 0xFFFFFF);
  g->SetSearchInc("ab");
  g->Clear();
  // The header text goes as well, unlike in ClearRect below, where the rectangle starts at row 1.
  EXPECT_EQ(column(*g, 1), (Texts{"", "", ""}));
  EXPECT_EQ(g->RowCount(), 3);
  EXPECT_EQ(g->ColCount(), 5);
  EXPECT_FALSE(g->HasCellProperties(2, 1));
  EXPECT_EQ(g->SearchInc(), "");
}

TEST(RowOperations, ClearRectWithClearTextOnlyKeepsGraphicsAndColours) {
  GridPtr g;
  fillRows(*g, {"header", "A", "B"});
  g->AddProgress(1, 1, 0xFF0000, 0xFFFFFF);
  g->GetCellProperties(1, 2)->BrushColor = vcl::clRed;
  g->SetClearTextOnly(true);
  // Left, top, right and bottom, both ends included: rows 1 and 2 lose their texts in all five
  // columns.
  g->ClearRect(0, 1, 4, 2);
  EXPECT_EQ(column(*g, 1), (Texts{"header", "", ""}));
  EXPECT_EQ(g->GetCellType(1, 1), TCellType::ctProgress);
  EXPECT_EQ(g->Colors(1, 2), vcl::clRed);
}

TEST(RowOperations, MergeColumnCellsMergesRunsOfDataRows) {
  GridPtr g;
  fillRows(*g, {"a", "a", "a", "b"});
  g->MergeColumnCells(1, true);
  // Row 0 holds the same "a" but is fixed, so the run starts at row 1.
  EXPECT_FALSE(g->IsMergedCell(1, 0));
  // A span counts the additional cells: {0, 1} is one further row, and {0, 0} below is an unmerged
  // cell.
  EXPECT_EQ(g->CellSpan(1, 1), (TCellPos{0, 1}));
  EXPECT_EQ(g->BaseCell(1, 2), (TCellPos{1, 1}));
  EXPECT_EQ(g->CellSpan(1, 3), (TCellPos{0, 0}));

  g->SplitColumnCells(1);
  EXPECT_FALSE(g->IsMergedCell(1, 1));
  EXPECT_FALSE(g->IsMergedCell(1, 2));
}

TEST(RowOperations, MovingAColumnKeepsTheSortColumnOnItsData) {
  struct Case {
    int sortColumn;
    int after;
  };
  // Moving column 3 to place 5 shifts columns 4 and 5 one to the left. A sort column of 3 becomes
  // 5, one of 4 becomes 3, and 0 lies outside the move.
  for (Case c : {Case{0, 0}, Case{4, 3}, Case{3, 5}}) {
    GridPtr g;
    g->SetColCount(7);
    for (int i = 0; i < 7; ++i) g->SetCellEx(i, 1, std::to_string(i));
    g->SetColWidths(3, 100);
    g->SortSettings()->Column = c.sortColumn;
    g->MoveColumn(3, 5);
    EXPECT_EQ(g->SortSettings()->Column, c.after) << "sort column " << c.sortColumn;
    EXPECT_EQ(g->GetCellEx(5, 1), "3");
    EXPECT_EQ(g->GetCellEx(3, 1), "4");
    // Widths stay with their places unless EnhRowColMove.
    EXPECT_EQ(g->ColWidths(3), 100);
  }
}

TEST(RowOperations, InsertAndRemoveColumns) {
  GridPtr g;
  for (int c = 0; c < 5; ++c) g->SetCellEx(c, 1, std::to_string(c));
  g->SetColWidths(2, 80);
  // Unlike a move, an insertion takes the widths along: the 80 of column 2 is found at column 4,
  // and the new columns get the default width.
  g->InsertCols(1, 2);
  EXPECT_EQ(g->ColCount(), 7);
  EXPECT_EQ(g->GetCellEx(3, 1), "1");
  EXPECT_EQ(g->ColWidths(4), 80);
  EXPECT_EQ(g->ColWidths(1), g->DefaultColWidth());
  g->RemoveCols(1, 2);
  EXPECT_EQ(g->ColCount(), 5);
  for (int c = 0; c < 5; ++c) EXPECT_EQ(g->GetCellEx(c, 1), std::to_string(c));
  EXPECT_EQ(g->ColWidths(2), 80);
}

TEST(RowOperations, RemoveSelectedRowsRemovesMarkedRowsOnly) {
  GridPtr g;
  fillRows(*g, {"header", "A", "B", "C", "D"});
  g->SetRowSelect(1, true);
  g->SetRowSelect(2, true);
  g->SetRowSelect(4, true);
  g->RemoveSelectedRows();
  EXPECT_EQ(column(*g, 1), (Texts{"header", "C"}));
  // Asking for a row the grid does not have throws instead of answering false.
  EXPECT_THROW(g->GetRowSelect(5), ESmartGridError);
}

}  // namespace
