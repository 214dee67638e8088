// The smart grid's cell store without widgets: texts, properties objects,
// merged cells, counts, hidden rows and cell graphics.

#include <gtest/gtest.h>

#include "platform/vcl/core/string_list.h"
#include "platform/vcl/image_list.h"
#include "tests/grid/grid_test_support.h"

namespace {

using namespace grid;
using grid_test::column;
using grid_test::GridPtr;

TEST(CellStore, CellsNeverWrittenReadEmptyAndNegativeIndexRaises) {
  GridPtr g;
  g->SetRowCount(1);
  g->SetFixedRows(0);
  // The trap window reads row 1 of its one-row grid before it appends.
  EXPECT_EQ(g->GetCellEx(0, 1), "");
  // Reading far beyond both counts is allowed and gives an empty text. Only negative indexes
  // raise, for the column as well as for the row.
  EXPECT_EQ(g->GetCellEx(300, 5000), "");
  EXPECT_THROW(g->GetCellEx(0, -1), vcl::EStringListError);
  EXPECT_THROW(g->SetCellEx(-1, 0, "x"), vcl::EStringListError);
}

TEST(CellStore, LoweringTheRowCountKeepsTheCutOffRows) {
  GridPtr g;
  g->SetRowCount(3);
  for (int r = 0; r < 3; ++r) g->SetCellEx(0, r, "r" + std::to_string(r));
  // Lowering the count only puts rows 1 and 2 out of range; their texts stay in the store and are
  // back once the count is raised again.
  g->SetRowCount(1);
  EXPECT_EQ(g->RowCount(), 1);
  g->SetRowCount(3);
  EXPECT_EQ(column(*g, 0), (std::vector<std::string>{"r0", "r1", "r2"}));

  g->SetRowCount(1);
  // Row 1 still holds "r1" in the store at this point. AddRow must hand out an empty row, so
  // unlike SetRowCount it does not bring the old text back.
  g->AddRow();
  EXPECT_EQ(g->RowCount(), 2);
  EXPECT_EQ(g->GetCellEx(0, 1), "");
}

TEST(CellStore, DisplayTextEventAppliesBelowNormalRowCountOnly) {
  GridPtr g;
  g->SetRowCount(3);
  g->SetCellEx(1, 1, "stored");
  // The handler finds the stored text in value and may replace it. Only what GetCellEx returns
  // changes; RawCell still gives the stored text.
  g->OnGetDisplText = [](vcl::TObject*, int col, int row, std::string& value) {
    value = "shown " + std::to_string(col) + "," + std::to_string(row) + " " + value;
  };
  EXPECT_EQ(g->GetCellEx(1, 1), "shown 1,1 stored");
  EXPECT_EQ(g->RawCell(1, 1), "stored");
  // Rows past the normal count (the sort's scratch rows) go without the event.
  g->SetCellEx(1, 5, "scratch");
  EXPECT_EQ(g->NormalRowCount(), 3);
  EXPECT_EQ(g->GetCellEx(1, 5), "scratch");
}

TEST(CellStore, MergedAreaSpansRectanglesAndSplit) {
  GridPtr g;
  g->SetColCount(6);
  g->SetRowCount(6);
  // Start column and row, then the size in cells: columns 1 to 3 and rows 1 to 2. The base cell's
  // spans count the cells beyond itself, so a 3 by 2 area is kept as 2 and 1.
  g->MergeCells(1, 1, 3, 2);

  TCellProperties* base = g->GetCellProperties(1, 1);
  EXPECT_TRUE(base->IsBaseCell);
  EXPECT_EQ(base->CellSpanX, 2);
  EXPECT_EQ(base->CellSpanY, 1);
  TCellProperties* corner = g->GetCellProperties(3, 2);
  EXPECT_FALSE(corner->IsBaseCell);
  // For the corner cell the same numbers also lead back to the base: column 3 - 2 = 1 and row 2 -
  // 1 = 1.
  EXPECT_EQ(corner->CellSpanX, 2);
  EXPECT_EQ(corner->CellSpanY, 1);
  EXPECT_EQ(g->CellRect(3, 2), g->CellRect(1, 1));
  // Each cell of the area reports the rectangle of the whole: with the default sizes 3 * 64 = 192
  // wide and 2 * 21 = 42 high.
  EXPECT_EQ(g->CellRect(1, 1).Width(), 3 * g->DefaultColWidth());
  EXPECT_EQ(g->CellRect(1, 1).Height(), 2 * g->DefaultRowHeight());
  EXPECT_EQ(g->CellSpan(2, 2), (TCellPos{2, 1}));

  // Any cell of the area writes and reads the base cell's text.
  g->SetCellEx(2, 2, "merged");
  EXPECT_EQ(g->RawCell(1, 1), "merged");
  // The text is kept once, in the base cell. The cell that was written to stays empty in the
  // store, and GetCellEx finds the text by way of the base.
  EXPECT_EQ(g->RawCell(2, 2), "");
  EXPECT_EQ(g->GetCellEx(3, 1), "merged");

  // Any cell of the area will do for the split, not just the base. Afterwards every cell is its
  // own base again, and a span of -1 marks it as not merged.
  g->SplitCells(2, 2);
  for (int r = 1; r <= 2; ++r) {
    for (int c = 1; c <= 3; ++c) {
      TCellProperties* p = g->GetCellProperties(c, r);
      EXPECT_TRUE(p->IsBaseCell);
      EXPECT_EQ(p->CellSpanX, -1);
      EXPECT_EQ(p->CellSpanY, -1);
      EXPECT_FALSE(g->IsMergedCell(c, r));
    }
  }
  // Only the base cell keeps the text after a split; this cell now reads its own store, where
  // nothing was written.
  EXPECT_EQ(g->GetCellEx(3, 1), "");
  EXPECT_EQ(g->CellRect(3, 2).Width(), g->DefaultColWidth());
}

TEST(CellStore, GraphicsKeepTheTextAndNeedAnImageList) {
  GridPtr g;
  g->AddProgress(1, 1, 0xFF0000, 0xFFFFFF);
  EXPECT_EQ(g->GetCellType(1, 1), TCellType::ctProgress);
  EXPECT_EQ(g->GetCellGraphic(1, 1)->CellBarColor, 0xFF0000);
  EXPECT_EQ(g->RawCell(1, 1), "");
  g->SetCellEx(2, 1, "42");
  g->AddProgress(2, 1, 0xFF0000, 0xFFFFFF);
  EXPECT_EQ(g->RawCell(2, 1), "42");

  // Without an image list an image changes nothing.
  g->AddImageIdx(0, 2, 13, TCellHAlign::haCenter, TCellVAlign::vaCenter);
  // The refused call must not leave an empty properties object behind either, so the cell still
  // counts as having none.
  EXPECT_FALSE(g->HasCellProperties(0, 2));
  EXPECT_EQ(g->GetCellType(0, 2), TCellType::ctEmpty);

  auto* images = new vcl::TImageList(g.grid);
  g->SetGridImages(images);
  g->AddImageIdx(0, 2, 13, TCellHAlign::haCenter, TCellVAlign::vaCenter);
  TCellGraphic* graphic = g->GetCellGraphic(0, 2);
  ASSERT_NE(graphic, nullptr);
  EXPECT_EQ(graphic->CellType, TCellType::ctImageList);
  EXPECT_EQ(graphic->CellIndex, 13);
  EXPECT_EQ(graphic->CellHAlign, TCellHAlign::haCenter);
  // The result tells whether there was a graphic to free, so the second call returns false.
  EXPECT_TRUE(g->FreeCellGraphic(0, 2));
  EXPECT_FALSE(g->FreeCellGraphic(0, 2));

  // Freeing the image list takes it off the grid.
  images->Free();
  EXPECT_EQ(g->GridImages(), nullptr);
}

TEST(CellStore, AlwaysFixedRowAndColumn) {
  GridPtr g;
  g->SetFixedRows(0);
  g->SetRowCount(1);
  // A one-row grid cannot have a real fixed row, because the fixed count must stay below the row
  // count. The flag makes the grid treat row 0 as fixed all the same, while the base class still
  // counts 0.
  g->SetFixedRowAlways(true);
  EXPECT_EQ(g->GetFixedRowsEx(), 1);
  EXPECT_EQ(g->vcl::TStringGrid::FixedRows(), 0);
  bool fixed = false;
  g->GetCellFixed(3, 0, fixed);
  EXPECT_TRUE(fixed);

  // With five rows there is room, so the base class now gets its real fixed row as well.
  g->SetRowCountEx(5);
  EXPECT_EQ(g->vcl::TStringGrid::FixedRows(), 1);
  EXPECT_EQ(g->NormalRowCount(), 5);

  // A fixed count not below the count is refused with the grid's own error.
  EXPECT_THROW(g->SetFixedRowsEx(5), vcl::EInvalidGridOperation);
  EXPECT_THROW(g->SetFixedColsEx(g->ColCount()), vcl::EInvalidGridOperation);
}

TEST(CellStore, HiddenRowsMapDisplayedToRealRows) {
  GridPtr g;
  g->SetRowCount(10);
  for (int r = 0; r < 10; ++r) g->SetCellEx(1, r, "row" + std::to_string(r));
  // Row 4 lies in the range hidden below. Its colour, checked at the end, shows that cell
  // properties come back together with the texts.
  g->GetCellProperties(1, 4)->BrushColor = vcl::clRed;

  g->HideRows(3, 5);
  EXPECT_EQ(g->RowCount(), 7);
  EXPECT_EQ(g->NumHiddenRows(), 3);
  g->SetRow(3);
  // Displayed rows 0 to 2 are the real ones, and from there on the three hidden rows are added: 3
  // + 3 = 6.
  EXPECT_EQ(g->GetRealRow(), 6);
  EXPECT_EQ(g->GetCellEx(1, 3), "row6");
  // RemapRow goes the other way, from real to displayed: 7 - 3 = 4. No column is hidden, so
  // RemapCol returns its argument.
  EXPECT_EQ(g->RemapRow(7), 4);
  EXPECT_TRUE(g->IsHiddenRow(4));
  EXPECT_EQ(g->RemapCol(3), 3);

  g->UnHideRowsAll();
  EXPECT_EQ(g->RowCount(), 10);
  for (int r = 0; r < 10; ++r) EXPECT_EQ(g->GetCellEx(1, r), "row" + std::to_string(r));
  EXPECT_EQ(g->Colors(1, 4), vcl::clRed);
}

TEST(CellStore, HeadersGoIntoTheFixedRowAndColumn) {
  GridPtr g;
  // The second header holds a backslash and the letter n, not a line break. The grid turns that
  // pair into a carriage return when it fills the cell.
  vcl::TStringList headers{"Time", "Two\\nlines", "Source"};
  g->SetColumnHeaders(&headers);
  EXPECT_EQ(g->GetCellEx(0, 0), "Time");
  EXPECT_EQ(g->GetCellEx(1, 0), "Two\rlines");
  // Changing an entry of the grid's own list writes the header cell at once, without another
  // SetColumnHeaders.
  g->ColumnHeaders()->Put(2, "Host");
  EXPECT_EQ(g->GetCellEx(2, 0), "Host");

  vcl::TStringList rows{"", "first", "second"};
  g->SetRowHeaders(&rows);
  EXPECT_EQ(g->GetCellEx(0, 2), "second");

  g->SetFixedRows(0);
  // Without a fixed row, row 0 is ordinary data, so a header change must not overwrite it.
  g->ColumnHeaders()->Put(1, "ignored");
  EXPECT_EQ(g->GetCellEx(1, 0), "Two\rlines");
}

TEST(CellStore, UpdateBracketCountsAndNeverGoesBelowZero) {
  GridPtr g;
  // An EndUpdate without a BeginUpdate is ignored. If it took the count to -1, the next
  // BeginUpdate would only bring it back to 0 and the bracket would have no effect.
  g->EndUpdate();
  EXPECT_EQ(g->UpdateCount(), 0);
  g->BeginUpdate();
  g->BeginUpdate();
  g->EndUpdate();
  EXPECT_EQ(g->UpdateCount(), 1);
  g->EndUpdate();
  EXPECT_EQ(g->UpdateCount(), 0);
}

TEST(CellStore, DefaultsAndVersion) {
  GridPtr g;
  // Other grid tests lean on these defaults, such as the width of 64 for an untouched column and
  // the two decimals of FloatFormat.
  EXPECT_EQ(g->DefaultRowHeight(), 21);
  EXPECT_EQ(g->DefaultColWidth(), 64);
  EXPECT_EQ(g->GridLineWidth(), 1);
  EXPECT_EQ(g->GridLineColor(), vcl::clSilver);
  EXPECT_FALSE(g->DefaultDrawing());
  EXPECT_EQ(g->Look(), TGridLook::glSoft);
  EXPECT_EQ(g->Font()->Name(), "Tahoma");
  EXPECT_EQ(g->FixedFont()->Name(), "Tahoma");
  EXPECT_TRUE(g->ActiveCellFont()->Style().Contains(vcl::TFontStyle::fsBold));
  EXPECT_EQ(g->CheckTrue, "Y");
  EXPECT_EQ(g->FloatFormat, "%.2f");
  EXPECT_TRUE(g->Options().Contains(vcl::TGridOption::goDrawFocusSelected));
  EXPECT_EQ(g->SortSettings()->Direction, TSortDirection::sdAscending);
  EXPECT_TRUE(g->SortSettings()->Full);
  EXPECT_EQ(g->ControlLook()->CheckSize(), 15);
  EXPECT_EQ(g->CellNode()->Color, vcl::clSilver);
  EXPECT_EQ(g->PrintSettings()->DateFormat, "dd/mm/yyyy");
  EXPECT_EQ(g->GetVersionNr(), 2);
  EXPECT_EQ(g->GetVersionString(), "2.01b January, 2001");
}

TEST(CellStore, SortRowAboveTheFixedRowsIsRefused) {
  GridPtr g;
  g->SortSettings()->SetRow(1);
  EXPECT_EQ(g->SortSettings()->Row(), 1);
  // Written out instead of EXPECT_THROW because the message matters too. With one fixed row, 1 is
  // accepted and 2 is refused.
  try {
    g->SortSettings()->SetRow(2);
    FAIL() << "no error";
  } catch (const ESmartGridError& e) {
    EXPECT_EQ(e.Message(), "Sort row should be smaller than number of fixed rows");
  }
}

TEST(CellStore, FixedAndEditableCells) {
  GridPtr g;
  g->SetFixedFooters(1);
  EXPECT_TRUE(g->IsFixed(2, 0));
  EXPECT_TRUE(g->IsFixed(2, g->RowCount() - 1));
  EXPECT_FALSE(g->IsFixed(2, 2));
  // The event passes the row before the column, the reverse of IsFixed, so row 2 and column 3 here
  // is IsFixed(3, 2).
  g->OnIsFixedCell = [](vcl::TObject*, int row, int col, bool& fixed) {
    fixed = row == 2 && col == 3;
  };
  EXPECT_TRUE(g->IsFixed(3, 2));

  // The cell is not fixed, but nothing is editable until goEditing is among the options.
  EXPECT_FALSE(g->IsEditable(2, 2));
  g->SetOptions(g->Options() + vcl::TGridOptions{vcl::TGridOption::goEditing});
  EXPECT_TRUE(g->IsEditable(2, 2));
  // The handler above is still set and answers false for this cell, yet a cell of the fixed row
  // stays closed to editing.
  EXPECT_FALSE(g->IsEditable(2, 0));
  g->OnCanEditCell = [](vcl::TObject*, int, int col, bool& canEdit) { canEdit = col != 2; };
  EXPECT_FALSE(g->IsEditable(2, 1));
  EXPECT_TRUE(g->IsEditable(1, 1));
}

}  // namespace
