// The last column stretched to the client width, the end of a user sizing
// and the footer's calculations.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/vcl/forms.h"
#include "platform/vcl/testing/gui_test.h"
#include "tests/grid/grid_test_support.h"

namespace {

using namespace grid;
using grid_test::GridPtr;

// One pixel of the client width always stays free beside the stretched column, hence the "- 1" in
// the expected widths.
TEST(GridSizing, LastColumnStretchesOnWideningOnly) {
  vcl::TForm* form = new vcl::TForm(nullptr);
  auto* g = new TSmartGrid(form);
  g->SetParent(form);
  g->SetColCount(3);
  for (int c = 0; c < 3; ++c) g->SetColWidths(c, 50);
  g->ColumnSize()->SetStretch(true);
  g->SetBounds(0, 0, 300, 300);
  EXPECT_EQ(g->ColWidths(2), g->ClientWidth() - 100 - 1);
  g->SetBounds(0, 0, 500, 300);
  EXPECT_EQ(g->ColWidths(2), g->ClientWidth() - 100 - 1);
  const int wide = g->ColWidths(2);
  g->SetColWidths(0, 600);  // the others now fill the client area
  EXPECT_EQ(g->ColWidths(2), wide);
  // The first two columns take 650 pixels, more than the client area holds, so there is no room to
  // hand out and the last column keeps the width it had.
  g->SetBounds(0, 0, 200, 300);
  EXPECT_EQ(g->ColWidths(2), wide);
  // The form owns the grid, so freeing the form frees the grid with it.
  form->Free();
}

TEST(GridSizing, ALastColumnSetToStretchFillsTheWidthAtOnce) {
  vcl::TForm* form = new vcl::TForm(nullptr);
  auto* g = new TSmartGrid(form);
  g->SetParent(form);
  g->SetColCount(3);
  g->SetBounds(0, 0, 400, 300);
  // 64 is the default column width; the next check counts on the two other columns still having
  // it.
  EXPECT_EQ(g->ColWidths(2), 64);
  g->ColumnSize()->SetStretch(true);
  EXPECT_EQ(g->ColWidths(2), g->ClientWidth() - 2 * 64 - 1);
  form->Free();
}

// The stretched width belongs to whichever column is last: columns
// added, inserted, removed or moved with their widths give it to the new
// last one, and the former last one gets its own width back (the width
// it was given since, when it was).
TEST(GridSizing, TheStretchGoesWithTheLastColumn) {
  vcl::TForm* form = new vcl::TForm(nullptr);
  auto* g = new TSmartGrid(form);
  g->SetParent(form);
  g->SetColCount(3);
  g->SetDefaultColWidth(50);
  g->SetBounds(0, 0, 500, 300);
  g->ColumnSize()->SetStretch(true);
  g->SetEnhRowColMove(true);
  // Read once for the whole table: no step changes the grid's bounds, so the widths of each step
  // must add up to this value.
  const int room = g->ClientWidth() - 1;
  struct Step {
    const char* name;
    std::function<void()> act;
    std::vector<int> widths;
  };
  // The steps build on each other, each starting from the grid the one before it left, so their
  // order matters. A width set while a column is last stays hidden: 80 changes nothing at first,
  // but shows once a fifth column follows, leaving room - (3 * 50 + 80) = room - 230. When that
  // fifth column moves to the front it falls back to 50, and the 80 column, last again, stretches
  // to room - 200.
  const std::vector<Step> steps = {
      {"set to stretch", [] {}, {50, 50, room - 100}},
      {"two columns added", [&] { g->SetColCount(5); }, {50, 50, 50, 50, room - 200}},
      {"one inserted", [&] { g->InsertCols(1, 1); }, {50, 50, 50, 50, 50, room - 250}},
      {"one removed before it", [&] { g->RemoveCols(2, 1); }, {50, 50, 50, 50, room - 200}},
      {"the stretched one removed", [&] { g->RemoveCols(4, 1); }, {50, 50, 50, room - 150}},
      {"given 80 while last", [&] { g->SetColWidths(3, 80); }, {50, 50, 50, room - 150}},
      {"one added after it", [&] { g->SetColCount(5); }, {50, 50, 50, 80, room - 230}},
      {"the last moved first", [&] { g->MoveColumn(4, 0); }, {50, 50, 50, 50, room - 200}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    std::vector<int> widths;
    for (int c = 0; c < g->ColCount(); ++c) widths.push_back(g->ColWidths(c));
    EXPECT_EQ(widths, step.widths);
  }
  form->Free();
}

TEST(GridSizing, EndOfAUserSizingScalesRoundsAndAsksTheHook) {
  GridPtr g;
  g->SetColCount(5);
  const int before[] = {64, 50, 30, 41, 10};
  for (int c = 0; c < 5; ++c) g->SetColWidths(c, before[c]);
  g->MouseActions()->AllColumnSize = true;
  int ended = -1;
  g->OnEndColumnSize = [&](vcl::TObject*, int col) { ended = col; };
  // The state a mouse sizing leaves behind: the column held, its width before the drag, and the
  // flag that makes the next SetColWidths count as the end of the sizing.
  g->Colclicked = 1;
  g->Colclickedsize = 50;
  g->ColSized = true;
  // 75 / 50 gives the factor: 30 becomes 45, 41 becomes 61.5 and so 62, 10 becomes 15.
  g->SetColWidths(1, 75);  // factor 1.5, each width rounded on its own
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(g->ColWidths(0), 64);  // fixed column kept
  EXPECT_EQ(g->ColWidths(2), 45);
  EXPECT_EQ(g->ColWidths(3), 62);  // 61.5
  EXPECT_EQ(g->ColWidths(4), 15);
  // The end of a sizing resets the column held, so the second sizing below has to set all three
  // fields again.
  EXPECT_EQ(g->Colclicked, -1);

  // The hook gets the width by reference and has the last word: 120 is asked for, 80 is what the
  // column gets.
  g->OnUpdateColumnSize = [](vcl::TObject*, int, int& width) { width = 80; };
  g->MouseActions()->AllColumnSize = false;
  g->Colclicked = 2;
  g->Colclickedsize = 45;
  g->ColSized = true;
  g->SetColWidths(2, 120);
  EXPECT_EQ(g->ColWidths(2), 80);
}

TEST(GridSizing, FooterCalculations) {
  GridPtr g;
  g->SetColCount(6);
  g->SetRowCount(5);  // header, three data rows, footer
  g->FloatingFooter()->Visible = true;
  const TColumnCalcType kinds[] = {TColumnCalcType::acNONE, TColumnCalcType::acSUM,
                                   TColumnCalcType::acAVG,  TColumnCalcType::acCOUNT,
                                   TColumnCalcType::acMIN,  TColumnCalcType::acMAX};
  for (int c = 0; c < 6; ++c) {
    g->GetCellProperties(c, 4)->CalcType = kinds[c];
    // Each column holds 2, 4 and 6, so the footers differ by their calculation alone.
    for (int r = 1; r <= 3; ++r) g->SetCellEx(c, r, std::to_string(r * 2));
  }
  g->SetCellEx(0, 4, "kept");
  // -1 calculates every column, while a column's index, as further down, calculates just that one.
  // A column of kind acNONE keeps the text it has.
  g->CalcFooter(-1);
  std::vector<std::string> footer;
  for (int c = 0; c < 6; ++c) footer.push_back(g->GetCellEx(c, 4));
  EXPECT_EQ(footer, (std::vector<std::string>{"kept", "12.00", "4.00", "3.00", "2.00", "6.00"}));

  // No data rows: the average is 0, not a division by zero.
  GridPtr empty;
  empty->SetColCount(2);
  // One header and one footer row, with nothing between them to average.
  empty->SetRowCount(2);
  empty->FloatingFooter()->Visible = true;
  empty->GetCellProperties(1, 1)->CalcType = TColumnCalcType::acAVG;
  empty->CalcFooter(1);
  EXPECT_EQ(empty->GetCellEx(1, 1), "0.00");
}

}  // namespace

namespace {

using namespace grid;
using grid_test::GridPtr;

TEST(GridSizing, ScrollHintsOnTheThumbScale) {
  GridPtr g;
  g->SetColCount(4);
  g->SetRowCount(100);
  g->SetBounds(0, 0, 300, 21 * g->DefaultRowHeight() + 10);
  // The row numbers expected below rest on this count. With 99 data rows and 20 in view, the top
  // row runs from 1 to 80; half-way is 40 rows past row 1, which is 41.
  ASSERT_EQ(g->VisibleRowCount(), 20);
  g->ScrollHints = TScrollHints::shBoth;
  g->ScrollThumbTrack(true, 64, 127);
  ASSERT_NE(g->ScrollHintWnd(), nullptr);
  EXPECT_EQ(g->ScrollHintWnd()->Caption(), "Row : 41");
  EXPECT_TRUE(g->ScrollHintWnd()->Visible());
  // The bar's own range: 80 positions, half-way is 64 on the thumb scale.
  g->ScrollThumbTrack(true, 40, 80);
  EXPECT_EQ(g->ScrollHintWnd()->Caption(), "Row : 41");

  g->SetColCount(30);
  g->SetFixedCols(2);
  // The hook receives the finished caption and may extend it. With two fixed columns, thumb
  // position 0 stands for column 2, the first that scrolls.
  g->OnScrollHint = [](vcl::TObject*, int n, std::string& text) { text += n == 2 ? " first" : ""; };
  g->ScrollThumbTrack(false, 0, 127);
  EXPECT_EQ(g->ScrollHintWnd()->Caption(), "Col : 2 first");
  g->ScrollEnded();
  EXPECT_FALSE(g->ScrollHintWnd()->Visible());

  // With hints off and synchronous scrolling on, the same thumb position moves the grid itself, to
  // the row the hint named before.
  g->ScrollHints = TScrollHints::shNone;
  g->ScrollSynch = true;
  g->ScrollThumbTrack(true, 64, 127);
  EXPECT_EQ(g->TopRow(), 41);
}

TEST(GridSizing, HintAtTheScreensEdgesEndsTwoPixelsInside) {
  THTMLHintWindow hint;
  // The screen size is set on the hint, so the result does not depend on the real display.
  hint.ScreenWidth = 800;
  hint.ScreenHeight = 600;
  const vcl::TRect size = hint.CalcHintRect(100, "Row : 41");
  EXPECT_GT(size.Right, 0);
  // At this corner the text would run past 800 and 600, so the window is shifted back to end at
  // 798 and 598, keeping its full size.
  hint.ActivateHint(vcl::TRect{790, 595, 800, 600}, "Row : 41");
  EXPECT_EQ(hint.BoundsRect().Right, 798);
  EXPECT_EQ(hint.BoundsRect().Bottom, 598);
  EXPECT_EQ(hint.BoundsRect().Right - hint.BoundsRect().Left, size.Right + 16);
  // Here the window fits, so it stays at the left and top given; the zero right and bottom do not
  // pull it away.
  hint.ActivateHint(vcl::TRect{10, 20, 0, 0}, "<b>x</b>");
  EXPECT_EQ(hint.BoundsRect().Left, 10);
  EXPECT_EQ(hint.BoundsRect().Top, 20);
}

}  // namespace

#include <QImage>

#include "platform/vcl/canvas.h"

namespace {

using namespace grid;
using grid_test::GridPtr;

// Glyphs need the application the fixture makes.
class FloatingFooter : public vcl_testing::GuiTest {};

TEST_F(FloatingFooter, CustomTemplateAndTheLastRowPanel) {
  GridPtr g;
  g->SetColCount(3);
  g->SetRowCount(4);
  g->SetCellEx(1, 2, "agent-7");
  g->SetRow(2);
  // A number in the template stands for that column's cell in the current row, here row 2. "x" is
  // no column number and yields nothing, which leaves two spaces before "end".
  g->FloatingFooter()->CustomTemplate = "Host <#1>, <#x> end";
  EXPECT_EQ(g->FooterTemplateText(), "Host agent-7,  end");

  // The footer row total, drawn by the panel below the grid.
  g->FloatingFooter()->Visible = true;
  g->UpdateFloatingFooter();
  // The last row now counts as a footer and is hidden in the grid, since the panel shows it
  // instead.
  EXPECT_EQ(g->FixedFooters(), 1);
  EXPECT_TRUE(g->HideLastRow());
  for (int c = 0; c < 3; ++c) g->SetColWidths(c, 60);
  g->SetCellEx(2, 1, "100");
  g->SetCellEx(2, 2, "23.5");
  g->GetCellProperties(2, 3)->CalcType = TColumnCalcType::acSUM;
  g->CalcFooter(2);
  EXPECT_EQ(g->GetCellEx(2, 3), "123.50");

  QImage image(240, 20, QImage::Format_RGB32);
  // Green appears nowhere in the panel's own colours, so a spot left unpainted would show.
  image.fill(Qt::green);
  vcl::TCanvas canvas(&image);
  g->PaintFooterPanel(&canvas, 240, 20);
  // Counts text pixels in the columns from x0 up to but not including x1. The limit of 100 leaves
  // out the separator lines, whose grey is 128.
  auto dark = [&](int x0, int x1) {
    int n = 0;
    for (int x = x0; x < x1; ++x)
      for (int y = 2; y < 18; ++y) n += qGray(image.pixel(x, y)) < 100;
    return n;
  };
  // Columns are 60 wide, so they cover 0 to 59, 60 to 119 and 120 to 179; each range stays clear
  // of the edges.
  EXPECT_EQ(dark(1, 59), 0);       // the first two columns' footers are empty
  EXPECT_EQ(dark(61, 119), 0);
  EXPECT_GT(dark(121, 179), 20);   // "123.50" in the third
  // Each column ends in its dark line, the fixed colour between.
  EXPECT_EQ(qGray(image.pixel(59, 10)), qGray(QColor(0x80, 0x80, 0x80).rgb()));
  EXPECT_EQ(qGray(image.pixel(179, 10)), qGray(QColor(0x80, 0x80, 0x80).rgb()));
  EXPECT_NE(image.pixel(230, 10), QColor(Qt::green).rgb());  // the rest filled
}

}  // namespace
