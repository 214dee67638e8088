// Rotated text placement, the column statistics, columns kept in
// proportion with the grid, following the form's size, zooming and the
// sort index list.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/vcl/bitmap.h"
#include "platform/vcl/core/prop_access.h"
#include "platform/vcl/forms.h"
#include "tests/grid/grid_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using namespace grid;
using grid_test::GridPtr;
using vcl::TAlignment;

// A rotated box d + c = 37 wide and a + b = 25 high in a cell 200 x 60.
TEST(GridAutoSize, PositionTextByQuarterAndAlignment) {
  const int a = 5, b = 20, c = 7, d = 30;
  struct Quarter {
    std::vector<int> angles;
    int left, right, centre;  // Rect.Left by horizontal alignment
    int top, middle, bottom;  // Rect.Top by vertical alignment
  };
  const Quarter quarters[] = {
      {{0, 45, 90}, 100, 263, 181, 220, 237, 255},
      {{91, 135, 180}, 130, 293, 212, 225, 242, 260},
      {{181, 225, 270}, 137, 300, 219, 205, 222, 240},
      {{271, 315, 360}, 107, 270, 188, 200, 217, 235},
  };
  const TAlignment hs[] = {TAlignment::taLeftJustify, TAlignment::taRightJustify,
                           TAlignment::taCenter};
  const TVAlignment vs[] = {TVAlignment::vtaTop, TVAlignment::vtaCenter, TVAlignment::vtaBottom};
  for (const Quarter& q : quarters)
    for (int angle : q.angles)
      for (int h = 0; h < 3; ++h)
        for (int v = 0; v < 3; ++v) {
          vcl::TRect r{100, 200, 300, 260};
          PositionText(r, hs[h], vs[v], a, b, c, d, angle);
          const int left[] = {q.left, q.right, q.centre};
          const int top[] = {q.top, q.middle, q.bottom};
          EXPECT_EQ(r.Left, left[h]) << "angle " << angle << " h " << h;
          EXPECT_EQ(r.Top, top[v]) << "angle " << angle << " v " << v;
          EXPECT_EQ(r.Right, 300);
          EXPECT_EQ(r.Bottom, 260);
        }
  for (int angle : {-1, 361}) {
    vcl::TRect r{100, 200, 300, 260};
    PositionText(r, TAlignment::taCenter, TVAlignment::vtaCenter, a, b, c, d, angle);
    EXPECT_EQ(r.Left, 100);
    EXPECT_EQ(r.Top, 200);
  }
}

TEST(GridAutoSize, ColumnStatistics) {
  GridPtr g;
  g->SetColCount(3);
  g->SetRowCount(6);
  // The float reading drops leading letters ("x" reads as the empty text,
  // 0); a text that is still no number after that raises.
  const char* texts[] = {"1", "", "2.5", "-4", "1.2.3"};
  for (int r = 1; r <= 5; ++r) g->SetCellEx(1, r, texts[r - 1]);
  EXPECT_DOUBLE_EQ(g->ColumnSum(1, 1, 3), 3.5);
  EXPECT_DOUBLE_EQ(g->ColumnAvg(1, 1, 4), -0.125);
  EXPECT_DOUBLE_EQ(g->ColumnMin(1, 1, 4), -4);
  EXPECT_DOUBLE_EQ(g->ColumnMax(1, 1, 4), 2.5);
  // No rows: the sum and the average are 0 (no division by zero).
  EXPECT_DOUBLE_EQ(g->ColumnSum(1, 4, 3), 0);
  EXPECT_DOUBLE_EQ(g->ColumnAvg(1, 4, 3), 0);
  for (auto stat : {&TSmartGrid::ColumnSum, &TSmartGrid::ColumnAvg, &TSmartGrid::ColumnMin,
                    &TSmartGrid::ColumnMax}) {
    try {
      ((*g).*stat)(1, 1, 5);
      ADD_FAILURE() << "no error for a text that is no number";
    } catch (const ESmartGridError& e) {
      EXPECT_STREQ(e.what(), "Cell does not contain a float value");
    }
  }
}

TEST(GridAutoSize, ColumnsKeepTheirShareWhenTheGridIsResized) {
  GridPtr g;
  g->SetColCount(3);
  g->SetColWidths(1, 100);
  g->SetColWidths(2, 33);
  g->ColumnSize()->SynchWithGrid = true;
  g->SetBounds(0, 0, 400, 200);
  EXPECT_EQ(g->ColWidths(1), 100);  // the first resize has nothing to scale from
  g->SetBounds(0, 0, 600, 200);
  EXPECT_EQ(g->ColWidths(1), 150);
  EXPECT_EQ(g->ColWidths(2), 50);  // 49.5, rounded on its own
  g->SetBounds(0, 0, 600, 300);    // the height alone scales nothing
  EXPECT_EQ(g->ColWidths(1), 150);
}

TEST(GridAutoSize, TheGridFollowsItsFormAndTheFormsOwnHandlerStillRuns) {
  testing_support::LogCapture log;
  auto* form = new vcl::TForm(nullptr);
  form->SetBounds(0, 0, 500, 400);
  int ran = 0;
  bool failing = true;
  form->OnResize = [&ran, &failing](vcl::TObject*) {
    ++ran;
    if (failing) throw std::runtime_error("the form's own trouble");
  };
  auto* g = new TSmartGrid(form);
  g->SetParent(form);
  g->SetBounds(10, 10, 200, 100);
  g->SizeWithForm = true;
  form->SetBounds(0, 0, 550, 380);
  EXPECT_EQ(g->Width(), 250);
  EXPECT_EQ(g->Height(), 80);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(log.count("the form's own trouble"), 1);
  // A change that would leave the grid no size is not followed.
  form->SetBounds(0, 0, 290, 380);
  EXPECT_EQ(g->Width(), 250);
  g->Free();
  // The form has its own handler back.
  failing = false;
  form->SetBounds(0, 0, 600, 400);
  EXPECT_EQ(ran, 3);
  form->Free();
}

TEST(GridAutoSize, ZoomStaysWithinItsRangeAndKeepsSizesAboveZero) {
  GridPtr g;
  g->SetColCount(3);
  g->SetRowCount(3);
  g->SetColWidths(0, 40);
  g->SetColWidths(1, 3);
  g->SetColWidths(2, 64);
  g->SetRowHeights(1, 21);
  g->Zoom(5);
  g->Zoom(5);
  EXPECT_EQ(g->ZoomFactor, 10);
  EXPECT_EQ(g->ColWidths(0), 50);
  g->Zoom(1);  // 11 is out of range: nothing happens
  EXPECT_EQ(g->ZoomFactor, 10);
  EXPECT_EQ(g->ColWidths(0), 50);
  g->Zoom(-10);
  EXPECT_EQ(g->ColWidths(1), 3);
  g->Zoom(-3);
  EXPECT_EQ(g->ZoomFactor, -3);
  EXPECT_EQ(g->ColWidths(1), 3);  // 0 would not stay above 0
  EXPECT_EQ(g->ColWidths(2), 61);
  EXPECT_EQ(g->RowHeights(1), 18);
}

TEST(GridAutoSize, SortIndexList) {
  TSortIndexList list;
  int changes = 0;
  list.OnChange = [&changes](TIntList*, int, int) { ++changes; };
  list.AddIndex(0, false);
  EXPECT_EQ(static_cast<uint32_t>(list.GetInteger(0)), 0x80000000u);
  list.AddIndex(3, true);
  list.AddIndex(5, false);
  EXPECT_EQ(list.FindIndex(5), 2);
  EXPECT_EQ(list.FindIndex(3), 1);
  EXPECT_EQ(list.FindIndex(4), -1);
  changes = 0;
  list.ToggleIndex(5);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(list.Ascending(2));
  EXPECT_EQ(list.Column(2), 5);
  list.ToggleIndex(4);  // not in the list
  EXPECT_EQ(changes, 1);
  list.ToggleIndex(0);
  EXPECT_EQ(list.GetInteger(0), 0);
}

TEST(GridAutoSize, BandsAndBackGroundKeepTheirValues) {
  GridPtr g;
  TBands* bands = g->Bands();
  EXPECT_EQ(bands->TotalLength(), 2);
  bands->SetPrimaryLength(3);
  bands->SetSecondaryLength(2);
  EXPECT_EQ(bands->TotalLength(), 5);
  bands->SetActive(true);
  EXPECT_TRUE(bands->Active());
  // The background keeps a copy of its picture.
  vcl::TBitmap picture(4, 3);
  g->BackGround()->SetBitmap(&picture);
  picture.SetSize(10, 10);
  EXPECT_EQ(g->BackGround()->Bitmap()->Width(), 4);
  g->BackGround()->SetBitmap(nullptr);
  EXPECT_TRUE(g->BackGround()->Bitmap()->Empty());
  g->BackGround()->SetDisplay(TBackGroundDisplay::bdFixed);
  g->BackGround()->SetLeft(7);
  EXPECT_EQ(g->BackGround()->Left(), 7);
  EXPECT_EQ(vcl::GetEnumProp(g->BackGround(), "Display"), "bdFixed");
}

}  // namespace
