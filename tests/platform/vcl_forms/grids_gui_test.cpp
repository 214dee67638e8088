// The string grid with its widget on the offscreen platform: scrolling by
// wheel, keys and the scroll bar's thumb, selection by mouse and keys,
// column sizing by mouse, and a render.

#include <gtest/gtest.h>

#include <QCursor>
#include <QScrollBar>
#include <QWidget>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/application.h"
#include "platform/vcl/bitmap.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/grids.h"
#include "platform/vcl/testing/gui_test.h"
#include "platform/vcl/view.h"

namespace {

using namespace vcl;

class GridGui : public vcl_testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    form = new TForm(Application);
    form->SetBounds(10, 10, 420, 300);
    grid = new TStringGrid(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 400, 250);
    grid->SetColCount(8);
    grid->SetRowCount(200);
    for (int r = 0; r < 200; ++r)
      for (int c = 0; c < 8; ++c)
        grid->SetCells(c, r, r == 0 ? "Col " + std::to_string(c) : std::to_string(r * 10 + c));
    form->Show();
    ProcessMessages();
  }
  void TearDown() override {
    form->Free();
    GuiTest::TearDown();
  }
  QScrollBar* bar(bool vertical) {
    return static_cast<QScrollBar*>(GridScrollBarWidget(*grid, vertical));
  }
  // The centre of a cell in client coordinates.
  TPoint centre(int col, int row) {
    TRect r = grid->CellRect(col, row);
    return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  void expectBarAgrees() {
    TGridScrollInfo info = grid->VertScrollInfo();
    EXPECT_TRUE(info.Visible);
    EXPECT_EQ(info.Position, grid->TopRow() - grid->FixedRows());
    ASSERT_NE(bar(true), nullptr);
    EXPECT_TRUE(bar(true)->isVisible());
    EXPECT_EQ(bar(true)->value(), info.Position);
  }

  TForm* form = nullptr;
  TStringGrid* grid = nullptr;
};

TEST_F(GridGui, ScrollsByWheelPageDownAndThumb) {
  int visible = grid->VisibleRowCount();
  ASSERT_GT(visible, 3);
  EXPECT_EQ(bar(true)->pageStep(), visible);
  EXPECT_EQ(bar(true)->maximum(), 200 - 1 - visible);

  // Each wheel step towards the user moves the current row down by one;
  // the grid scrolls once it leaves the view.
  for (int i = 0; i < visible + 4; ++i) WheelAt(*grid, 50, 50, -120);
  EXPECT_EQ(grid->Row(), 1 + visible + 4);
  EXPECT_EQ(grid->TopRow(), 1 + 5);
  expectBarAgrees();
  WheelAt(*grid, 50, 50, 120);
  EXPECT_EQ(grid->Row(), visible + 4);

  grid->SetFocus();
  int top = grid->TopRow(), row = grid->Row();
  PressKey(*grid, VK_NEXT);
  EXPECT_EQ(grid->TopRow(), top + visible);
  EXPECT_EQ(grid->Row(), row + visible);
  expectBarAgrees();

  bar(true)->setValue(120);
  EXPECT_EQ(grid->TopRow(), 121);
  expectBarAgrees();
  bar(true)->setValue(bar(true)->maximum());
  EXPECT_EQ(grid->TopRow(), 200 - visible);
  PressKey(*grid, VK_END, TShiftState{TShiftStateItem::ssCtrl});
  EXPECT_EQ(grid->Row(), 199);
  EXPECT_EQ(grid->Col(), 7);
  PressKey(*grid, VK_HOME, TShiftState{TShiftStateItem::ssCtrl});
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_EQ(grid->TopRow(), 1);
  expectBarAgrees();
}

TEST_F(GridGui, ClicksShiftClicksAndArrowsSelect) {
  int selected = 0;
  grid->OnSelectCell = [&](TObject*, int col, int row, bool& canSelect) {
    ++selected;
    canSelect = !(col == 4 && row == 4);
  };
  TPoint p = centre(2, 3);
  ClickAt(*grid, p.X, p.Y);
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(grid->Row(), 3);
  EXPECT_TRUE(grid->Focused());
  EXPECT_GT(selected, 0);

  p = centre(3, 5);
  ClickAt(*grid, p.X, p.Y, TShiftState{TShiftStateItem::ssShift});
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 3, 3, 5}));

  PressKey(*grid, VK_DOWN);
  EXPECT_EQ(grid->Selection(), (TGridRect{3, 6, 3, 6}));
  PressKey(*grid, VK_RIGHT, TShiftState{TShiftStateItem::ssShift});
  EXPECT_EQ(grid->Selection(), (TGridRect{3, 6, 4, 6}));
  PressKey(*grid, VK_LEFT);
  PressKey(*grid, VK_LEFT);
  EXPECT_EQ(grid->Col(), 2);

  // A refused cell stays unselected.
  p = centre(4, 4);
  ClickAt(*grid, p.X, p.Y);
  EXPECT_EQ(grid->Row(), 6);

  // Fixed cells are not selected by a click; dragging selects a range.
  ClickAt(*grid, 5, 5);
  EXPECT_EQ(grid->Col(), 2);
  TPoint from = centre(1, 2), to = centre(2, 4);
  DragTo(*grid, from.X, from.Y, to.X, to.Y);
  EXPECT_EQ(grid->Selection(), (TGridRect{1, 2, 2, 4}));

  // Tab moves on only under goTabs.
  grid->SetOptions(grid->Options() + TGridOptions{TGridOption::goTabs});
  PressKey(*grid, VK_TAB);
  EXPECT_EQ(grid->Col(), 3);
  EXPECT_EQ(grid->Row(), 4);
}

TEST_F(GridGui, DraggingAColumnEdgeSizesIt) {
  grid->SetOptions(grid->Options() + TGridOptions{TGridOption::goColSizing});
  TRect header = grid->CellRect(2, 0);
  int edge = header.Right;
  DragTo(*grid, edge, header.Top + 5, edge + 40, header.Top + 5);
  EXPECT_EQ(grid->ColWidths(2), 64 + 40);
  EXPECT_EQ(grid->CellRect(3, 0).Left, edge + 40 + grid->GridLineWidth());
  // Without the option the same drag selects nothing and sizes nothing.
  grid->SetOptions(grid->Options() - TGridOptions{TGridOption::goColSizing});
  header = grid->CellRect(3, 0);
  DragTo(*grid, header.Right, header.Top + 5, header.Right + 30, header.Top + 5);
  EXPECT_EQ(grid->ColWidths(3), 64);
}

TEST_F(GridGui, RendersCellsAndBars) {
  grid->SetRow(2);
  grid->SetCol(2);
  auto path = RenderToPng(*form, "string_grid");
  EXPECT_TRUE(std::filesystem::exists(path));
  // The fixed colour fills the header, the selection colour the current row's cell.
  QImage image = form->View()->grab().toImage();
  TRect fixed = grid->CellRect(0, 0);
  EXPECT_EQ(image.pixelColor(fixed.Left + 1, fixed.Bottom - 2).rgb() & 0xFFFFFF, 0xD4D0C8u);
  EXPECT_TRUE(bar(true)->isVisible());
  EXPECT_TRUE(bar(false)->isVisible());
}

TEST_F(GridGui, ColumnsAndRowsMoveByTheirFixedCells) {
  std::vector<std::pair<int, int>> columns, rows;
  grid->OnColumnMoved = [&](TObject*, int from, int to) { columns.emplace_back(from, to); };
  grid->OnRowMoved = [&](TObject*, int from, int to) { rows.emplace_back(from, to); };
  TPoint from = centre(2, 0), to = centre(4, 0);
  DragTo(*grid, from.X, from.Y, to.X, to.Y);
  EXPECT_TRUE(columns.empty());  // not without goColMoving
  EXPECT_EQ(grid->Cells(2, 0), "Col 2");

  grid->SetOptions(grid->Options() +
                   TGridOptions{TGridOption::goColMoving, TGridOption::goRowMoving});
  DragTo(*grid, from.X, from.Y, to.X, to.Y);
  EXPECT_EQ(columns, (std::vector<std::pair<int, int>>{{2, 4}}));
  EXPECT_EQ(grid->Cells(4, 0), "Col 2");
  EXPECT_EQ(grid->Cells(4, 5), "52");
  EXPECT_EQ(grid->Cells(2, 0), "Col 3");
  // A press on a header that does not move moves nothing.
  ClickAt(*grid, to.X, to.Y);
  EXPECT_EQ(columns.size(), 1u);

  from = centre(0, 3);
  to = centre(0, 1);
  DragTo(*grid, from.X, from.Y, to.X, to.Y);
  EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{3, 1}}));
  EXPECT_EQ(grid->Cells(1, 1), "31");
  EXPECT_EQ(grid->Cells(1, 2), "11");

  // Dragged past the right edge, the view scrolls toward the mouse and the
  // column lands in the last one in view.
  from = centre(1, 0);
  PressAt(*grid, from.X, from.Y);
  MoveTo(*grid, grid->ClientWidth() + 20, from.Y, true);
  EXPECT_EQ(grid->LeftCol(), 2);
  const int last = grid->MouseCoord(grid->ClientWidth() - 1, from.Y).X;
  ReleaseAt(*grid, grid->ClientWidth() + 20, from.Y);
  EXPECT_EQ(columns.back(), std::make_pair(1, last));
}

// Exchanged rows take every stored cell along (objects, and cells beyond
// the column count), also with a row that holds nothing.
TEST_F(GridGui, ExchangedRowsTakeAllTheirCellsAlong) {
  TObject marker;
  grid->SetObjects(2, 3, &marker);
  grid->SetColCount(4);  // columns 4..7 of each row stay stored
  grid->ExchangeRows(3, 7);
  EXPECT_EQ(grid->Cells(0, 3), "70");
  EXPECT_EQ(grid->Cells(0, 7), "30");
  EXPECT_EQ(grid->Objects(2, 7), &marker);
  EXPECT_EQ(grid->Objects(2, 3), nullptr);
  EXPECT_EQ(grid->StoredColCount(7), 8);
  grid->SetColCount(8);
  EXPECT_EQ(grid->Cells(6, 7), "36");
  grid->SetRowCount(260);
  grid->ExchangeRows(5, 250);  // row 250 was never written
  EXPECT_EQ(grid->Cells(1, 5), "");
  EXPECT_EQ(grid->Cells(1, 250), "51");
  grid->ExchangeRows(4, 4);
  EXPECT_EQ(grid->Cells(1, 4), "41");
  EXPECT_THROW(grid->ExchangeRows(-1, 2), EStringListError);
}

TEST_F(GridGui, AnInvalidatedCellAloneIsPaintedAgain) {
  std::set<std::pair<int, int>> drawn;
  auto* drawGrid = new TDrawGrid(form);
  drawGrid->SetParent(form);
  drawGrid->SetBounds(0, 0, 300, 200);
  drawGrid->OnDrawCell = [&](TObject*, int col, int row, TRect, TGridDrawState) {
    drawn.emplace(col, row);
  };
  ProcessMessages();
  drawGrid->View()->repaint();
  EXPECT_GT(drawn.size(), 10u);
  drawn.clear();
  drawGrid->InvalidateCell(2, 3);
  drawGrid->View()->repaint();
  EXPECT_EQ(drawn, (std::set<std::pair<int, int>>{{2, 3}}));
  drawn.clear();
  drawGrid->Invalidate();
  drawGrid->View()->repaint();
  EXPECT_GT(drawn.size(), 10u);
}

TEST_F(GridGui, CursorsOfOurOwnAndTheShownCursor) {
  TBitmap picture(32, 32);
  picture.Canvas()->Brush()->SetColor(clFuchsia);
  picture.Canvas()->FillRect(Rect(0, 0, 32, 32));
  picture.Canvas()->Brush()->SetColor(clBlack);
  picture.Canvas()->FillRect(Rect(10, 10, 20, 20));
  Screen->SetCursorImage(9001, picture, TPoint{15, 15});
  QCursor own = ToQCursor(9001);
  EXPECT_EQ(own.shape(), Qt::BitmapCursor);
  EXPECT_EQ(own.hotSpot(), QPoint(15, 15));
  // The key colour is transparent, the drawing is not.
  QImage shape = own.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(qAlpha(shape.pixel(2, 2)), 0);
  EXPECT_EQ(qAlpha(shape.pixel(15, 15)), 255);
  EXPECT_EQ(ToQCursor(crHandPoint).shape(), Qt::PointingHandCursor);

  // Shown over the widget while Cursor stays what the form set.
  grid->SetCursor(crCross);
  grid->ShowCursor(9001);
  EXPECT_EQ(grid->Cursor(), crCross);
  EXPECT_EQ(grid->ShownCursor(), 9001);
  EXPECT_EQ(grid->View()->cursor().shape(), Qt::BitmapCursor);
  grid->ShowCursor(crDefault);
  EXPECT_EQ(grid->ShownCursor(), crCross);
  EXPECT_EQ(grid->View()->cursor().shape(), Qt::CrossCursor);

  grid->SetMouseCapture(true);
  EXPECT_EQ(QWidget::mouseGrabber(), grid->View());
  grid->SetMouseCapture(false);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

}  // namespace
