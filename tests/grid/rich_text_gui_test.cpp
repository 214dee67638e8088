// Rich text cells drawn and measured: "\b" draws heavier, "\cf1" in the
// colour table's red, a larger "\fs" measures taller; the grid rendered to
// PNG.

#include <gtest/gtest.h>

#include "tests/grid/grid_form_fixture.h"

namespace {

using grid_test::GridOnForm;
using RichCells = GridOnForm;

// Renders RTF cells in a grid on a form and judges them by counting pixels of a kind inside each
// cell's rectangle. The matchers red() and dark() get the components split out of a TColor, whose
// low byte is red. Counts are compared between cells or with loose bounds, so font smoothing does
// not matter.
int countPixels(grid::TSmartGrid& g, vcl::TRect r, bool (*match)(int red, int green, int blue)) {
  int n = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) {
      const vcl::TColor c = g.Canvas()->Pixels(x, y);
      n += match(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    }
  return n;
}

// The bounds leave room for smoothed edges, and neither matcher accepts the white background.
bool red(int r, int g, int b) { return r > 180 && g < 90 && b < 90; }
bool dark(int r, int g, int b) { return r < 110 && g < 110 && b < 110; }

TEST_F(RichCells, BoldAndRedRunsDrawAndSizesMeasure) {
  g->SetColor(vcl::clWhite);
  g->SetDefaultRowHeight(30);
  g->SetColWidths(1, 150);
  g->SetColWidths(2, 150);
  g->HideSelection();
  g->SetCellEx(1, 1, "{\\rtf1 WWWW}");
  g->SetCellEx(1, 2, "{\\rtf1 {\\b WWWW}}");
  g->SetCellEx(2, 1, "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}{\\cf1 RED} black}");
  g->SetCellEx(2, 2, "{\\rtf1 plain {\\b bold} {\\i italic}}");
  const auto png = RenderToPng(*form, "grid_rich_cells");
  ASSERT_FALSE(png.empty());
  ProcessMessages();

  const int plain = countPixels(*g, g->CellRect(1, 1), dark);
  const int bold = countPixels(*g, g->CellRect(1, 2), dark);
  EXPECT_GT(plain, 0);
  EXPECT_GT(bold, plain + plain / 8) << "plain " << plain << " bold " << bold;
  EXPECT_GT(countPixels(*g, g->CellRect(2, 1), red), 10);
  // This cell has styles but no colour, so red here would have leaked from elsewhere.
  EXPECT_EQ(countPixels(*g, g->CellRect(2, 2), red), 0);
  // The stored RTF is not what shows.
  EXPECT_EQ(countPixels(*g, g->CellRect(1, 1), dark) < 2000, true);

  g->SetCellEx(3, 1, "{\\rtf1\\fs16 small}");
  g->SetCellEx(3, 2, "{\\rtf1\\fs48 large}");
  // RTF gives sizes in half points: 8 against 24 points.
  EXPECT_GT(g->GetCellTextSize(3, 2).cy, g->GetCellTextSize(3, 1).cy);
  EXPECT_GT(g->GetCellTextSize(3, 2).cx, g->GetCellTextSize(3, 1).cx);
}

}  // namespace
