// Faults the grid must not have: objects freed twice or never, rows hidden
// or removed wrongly, key moves that skip cells, counts forced.

#include <gtest/gtest.h>

#include "platform/vcl/forms.h"
#include "tests/grid/grid_test_support.h"

namespace {

using namespace grid;
using grid_test::addOwnedGraphic;
using grid_test::column;
using grid_test::Counted;
using grid_test::GridPtr;
using Texts = std::vector<std::string>;

TEST(GridFaults, StoringThePropertiesAlreadyThereKeepsThem) {
  GridPtr g;
  TCellProperties* p = g->GetCellProperties(1, 1);
  p->BrushColor = vcl::clRed;
  g->SetCellProperties(1, 1, p);
  EXPECT_EQ(g->GetCellProperties(1, 1), p);
  EXPECT_EQ(g->Colors(1, 1), vcl::clRed);
}

TEST(GridFaults, EveryOwnedObjectIsFreedOnceWhereverItIs) {
  int freed = 0;
  {
    GridPtr g;
    g->SetRowCount(6);
    for (int r = 1; r < 6; ++r) addOwnedGraphic(*g, 1, r, freed);
    // Removing rows frees theirs.
    g->RemoveRows(1, 2);
    EXPECT_EQ(freed, 2);
    // Cutting rows frees nothing and the graphics show again.
    g->SetRowCount(2);
    EXPECT_EQ(freed, 2);
    g->SetRowCount(4);
    EXPECT_EQ(g->GetCellType(1, 3), TCellType::ctComment);
    // Clearing frees those within the counts; the rest go with the grid,
    // also when they lie beyond the counts.
    addOwnedGraphic(*g, 3, 9, freed);
    g->SetRowCount(2);
    g->Clear();
    EXPECT_EQ(freed, 3);
  }
  EXPECT_EQ(freed, 6);
}

TEST(GridFaults, ClearingCellsAndMovesKeepOneOwnerPerObject) {
  int freed = 0;
  {
    GridPtr g;
    addOwnedGraphic(*g, 1, 1, freed);
    addOwnedGraphic(*g, 2, 2, freed);
    g->ClearRows(1, 1);
    EXPECT_EQ(freed, 1);
    g->MoveRow(2, 3);
    g->MoveColumn(2, 0);
    EXPECT_EQ(g->GetCellType(0, 3), TCellType::ctComment);
    g->InsertRows(0, 1);
    EXPECT_EQ(g->GetCellType(0, 4), TCellType::ctComment);
  }
  EXPECT_EQ(freed, 2);
}

TEST(GridFaults, RemovedColumnsLeaveNoSlotBehindTheirOwners) {
  int freed = 0;
  {
    GridPtr g;
    g->SetColCount(3);
    addOwnedGraphic(*g, 1, 1, freed);
    addOwnedGraphic(*g, 2, 1, freed);
    g->RemoveCols(1, 1);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(g->GetCellType(1, 1), TCellType::ctComment);
    // The vacated column holds nothing that the moved one owns.
    g->SetColCount(3);
    EXPECT_FALSE(g->HasCellProperties(2, 1));
    EXPECT_EQ(g->GetCellType(2, 1), TCellType::ctEmpty);
  }
  EXPECT_EQ(freed, 2);
}

TEST(GridFaults, HidingARangePartlyHiddenHidesTheRightRows) {
  GridPtr g;
  g->SetRowCount(9);
  for (int r = 0; r < 9; ++r) g->SetCellEx(1, r, "r" + std::to_string(r));
  g->HideRows(4, 4);
  g->HideRows(3, 6);
  EXPECT_EQ(column(*g, 1), (Texts{"r0", "r1", "r2", "r7", "r8"}));
  g->SetRow(3);
  EXPECT_EQ(g->GetRealRow(), 7);
  // A range holding rows that were never hidden comes back in place too.
  g->UnHideRows(3, 6);
  EXPECT_EQ(column(*g, 1), (Texts{"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8"}));
}

TEST(GridFaults, LeftAndUpLeaveAMergedAreaByOneCell) {
  auto* form = new vcl::TForm(nullptr);
  auto* g = new TSmartGrid(form);
  g->SetParent(form);
  g->SetColCount(6);
  g->SetRowCount(6);
  g->SetFixedCols(0);
  g->SetFixedRows(0);
  g->MergeCells(2, 2, 2, 2);
  struct Case {
    uint16_t key;
    int col, row;
  };
  for (Case c : {Case{vcl::VK_LEFT, 1, 3}, Case{vcl::VK_UP, 3, 1}, Case{vcl::VK_RIGHT, 4, 3},
                 Case{vcl::VK_DOWN, 3, 4}}) {
    g->SetSelection(vcl::TGridRect{3, 3, 3, 3});
    g->SendKey(c.key);
    EXPECT_EQ(g->Col(), c.col) << "key " << c.key;
    EXPECT_EQ(g->Row(), c.row) << "key " << c.key;
  }
  // Entering the area lands on its base cell.
  g->SetSelection(vcl::TGridRect{1, 2, 1, 2});
  g->SendKey(vcl::VK_RIGHT);
  EXPECT_EQ(g->Col(), 2);
  form->Free();
}

TEST(GridFaults, AlwaysFixedRowLeavesAChosenFixedCountAlone) {
  GridPtr g;
  g->SetRowCount(5);
  g->SetFixedRows(2);
  g->SetFixedRowAlways(true);
  g->SetRowCountEx(6);
  EXPECT_EQ(g->vcl::TStringGrid::FixedRows(), 2);
}

TEST(GridFaults, RowOperationsKeepTheirArgumentsInRange) {
  GridPtr g;
  g->SetRowCount(4);
  for (int r = 0; r < 4; ++r) g->SetCellEx(1, r, "r" + std::to_string(r));
  g->RemoveRows(4, 1);
  g->RemoveRows(7, 2);
  EXPECT_EQ(g->RowCount(), 4);
  g->RemoveRows(2, 10);
  EXPECT_EQ(column(*g, 1), (Texts{"r0", "r1"}));
  EXPECT_EQ(g->UpdateCount(), 0);

  g->InsertRows(1, 0);
  g->InsertRows(1, -3);
  EXPECT_EQ(g->RowCount(), 2);
  g->InsertRows(99, 1);
  EXPECT_EQ(column(*g, 1), (Texts{"r0", "r1", ""}));
  g->InsertRows(-5, 1);
  EXPECT_EQ(column(*g, 1), (Texts{"", "r0", "r1", ""}));
}

// A grid whose row deletion fails, as a handler raising inside it would.
class FailingGrid : public TSmartGrid {
 public:
  using TSmartGrid::TSmartGrid;
  void DeleteRow(int) override { throw rtl::Exception("refused"); }
};

TEST(GridFaults, UpdateBracketClosesWhenTheRemovalRaises) {
  auto* g = new FailingGrid(nullptr);
  g->SetRowCount(5);
  EXPECT_THROW(g->RemoveRows(2, 1), rtl::Exception);
  EXPECT_EQ(g->UpdateCount(), 0);
  EXPECT_THROW(g->RemoveRowsEx(2, 1), rtl::Exception);
  EXPECT_EQ(g->UpdateCount(), 0);
  g->Free();
}

TEST(GridFaults, IntegralHeightWithoutRowHeightLeavesTheHeight) {
  GridPtr g;
  g->SetDefaultRowHeight(0);
  g->SetHeight(150);
  g->SetIntegralHeight(true);
  EXPECT_EQ(g->Height(), 150);
  g->SetDefaultRowHeight(21);
  g->SetColCount(20);
  g->SetIntegralHeight(true);
  EXPECT_EQ((g->Height() + 1) % 21, 0);
}

}  // namespace
