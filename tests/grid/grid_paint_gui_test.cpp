// Pixels of a painted smart grid: lines, fixed cells, selection, bands,
// progress and image cells, text handling and mini-HTML cells.

#include <gtest/gtest.h>

#include <QImage>
#include <set>

#include "grid/html_literal.h"
#include "grid/smart_grid.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/image_list.h"
#include "platform/vcl/testing/gui_test.h"
#include "tests/support/grid_cell_ink.h"
#include "tests/support/hostile_texts.h"

namespace {

using namespace grid;
using vcl::TColor;
using vcl::TRect;

struct PaintedGrid : TSmartGrid {
  using TSmartGrid::Paint;
  using TSmartGrid::TSmartGrid;
};

class GridPaint : public vcl_testing::GuiTest {
 protected:
  template <class Grid = PaintedGrid>
  Grid* make() {
    auto* g = new Grid(nullptr);
    grids.push_back(g);
    g->SetBounds(0, 0, 400, 200);
    g->SetColCount(4);
    g->SetRowCount(5);
    g->SetColor(vcl::clWhite);
    g->SetFixedColor(0xD0D0D0);
    g->SetGridLineColor(0x00C000);
    g->SetOptions(g->Options() + vcl::TGridOptions{vcl::TGridOption::goVertLine, vcl::TGridOption::goHorzLine,
                                                   vcl::TGridOption::goFixedVertLine,
                                                   vcl::TGridOption::goFixedHorzLine});
    g->Font()->SetName("Arial");
    g->Font()->SetSize(10);
    g->Font()->SetColor(vcl::clBlack);
    g->HideSelection();
    return g;
  }
  ~GridPaint() override {
    for (auto* g : grids) g->Free();
  }
  static TColor px(PaintedGrid* g, int x, int y) { return g->Canvas()->Pixels(x, y); }
  static std::set<TColor> colors(PaintedGrid* g, TRect r) {
    std::set<TColor> out;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) out.insert(px(g, x, y));
    return out;
  }
  static int count(PaintedGrid* g, TRect r, TColor c) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += px(g, x, y) == c;
    return n;
  }
  std::vector<PaintedGrid*> grids;
};

TEST_F(GridPaint, LinesFixedCellsAndSelection) {
  PaintedGrid* g = make();
  g->SetSelectionColor(0x0000C0);
  g->SetSelection(vcl::TGridRect{1, 1, 2, 2});
  g->Paint();
  const TRect c = g->CellRect(2, 3);
  // Grid lines at the right and bottom edge of a data cell.
  EXPECT_EQ(px(g, c.Right - 1, c.Top + 5), 0x00C000);
  EXPECT_EQ(px(g, c.Left + 5, c.Bottom - 1), 0x00C000);
  EXPECT_EQ(px(g, c.Left + 5, c.Top + 5), vcl::clWhite);
  // A fixed cell: its colour with the white and grey lines of the 3D look.
  const TRect f = g->CellRect(1, 0);
  EXPECT_EQ(px(g, f.Left + 10, f.Top + 8), 0xD0D0D0);
  EXPECT_EQ(px(g, f.Left + 10, f.Top), vcl::clWhite);
  EXPECT_EQ(px(g, f.Left, f.Top + 8), vcl::clWhite);
  EXPECT_EQ(px(g, f.Left + 10, f.Bottom - 1), 0x808080);
  EXPECT_EQ(px(g, f.Right - 1, f.Top + 8), 0x808080);
  // Selected data cells take the selection colour; the fixed cells beside
  // them never do.
  const TRect s = g->CellRect(2, 2);
  EXPECT_EQ(px(g, s.Left + 30, s.Top + 3), 0x0000C0);
  const TRect fr = g->CellRect(0, 1);
  EXPECT_EQ(count(g, fr, 0x0000C0), 0);
  EXPECT_EQ(px(g, fr.Left, fr.Top + 8), vcl::clWhite);
}

TEST_F(GridPaint, BandsAlternateFromTheFirstDataRow) {
  PaintedGrid* g = make();
  g->Bands()->SetActive(true);
  g->Bands()->SetPrimaryColor(0xAAFFAA);
  g->Bands()->SetSecondaryColor(0xFFAAAA);
  g->Paint();
  for (int row = 1; row < 5; ++row) {
    const TRect c = g->CellRect(2, row);
    EXPECT_EQ(px(g, c.Left + 30, c.Top + 3), row % 2 == 1 ? 0xAAFFAA : 0xFFAAAA) << row;
  }
}

// The look of a cell has one hook, from the base grid up: a subclass's
// override is what paints, and a caller holding the base grid gets the
// smart grid's look.
struct TintedGrid : PaintedGrid {
  using PaintedGrid::PaintedGrid;
  void GetVisualProperties(int col, int row, vcl::TGridDrawState& state, bool print,
                           bool useSelection, vcl::TBrush* brush, vcl::TFont* font,
                           vcl::TAlignment& hAlign, TVAlignment& vAlign) override {
    PaintedGrid::GetVisualProperties(col, row, state, print, useSelection, brush, font, hAlign,
                                     vAlign);
    if (col == 2 && row == 3) brush->SetColor(0x3366CC);
  }
};

TEST_F(GridPaint, TheCellLookIsOneHookFromTheBaseGridUp) {
  TintedGrid* g = make<TintedGrid>();
  g->Bands()->SetActive(true);
  g->Bands()->SetPrimaryColor(0xAAFFAA);
  g->Paint();
  const TRect tinted = g->CellRect(2, 3), plain = g->CellRect(1, 3);
  EXPECT_EQ(px(g, tinted.Left + 30, tinted.Top + 3), 0x3366CC);
  EXPECT_EQ(px(g, plain.Left + 30, plain.Top + 3), 0xAAFFAA);

  TBaseGrid& base = *g;
  vcl::TGridDrawState state;
  vcl::TBrush brush;
  vcl::TFont font;
  vcl::TAlignment hAlign = vcl::TAlignment::taLeftJustify;
  TVAlignment vAlign = TVAlignment::vtaTop;
  base.GetVisualProperties(1, 1, state, false, false, &brush, &font, hAlign, vAlign);
  EXPECT_EQ(brush.Color(), 0xAAFFAA);
}

TEST_F(GridPaint, ProgressBars) {
  PaintedGrid* g = make();
  g->SetColWidths(1, 104);
  g->SetCellEx(1, 1, "50");
  g->AddProgress(1, 1, 0xFF0000, 0xFFFFFF);
  g->SetCellEx(1, 2, "");
  g->AddProgress(1, 2, 0xFF0000, 0xFFFFFF);
  g->SetCellEx(1, 3, "abc");
  g->AddProgress(1, 3, 0xFF0000, 0xFFFFFF);
  g->SetCellEx(2, 4, "after");
  g->Paint();
  // "50": the bar over half of the inner width, the label yellow on it and
  // black beside it.
  const TRect c = g->CellRect(1, 1);
  const int inner = c.Width() - 2 - 4;  // lines and the bar's margins
  const int mid = c.Top + c.Height() / 2;
  const int barPixels = count(g, TRect{c.Left, mid + 6, c.Right, mid + 7}, 0xFF0000);
  EXPECT_NEAR(barPixels, inner / 2, 1);
  EXPECT_GT(count(g, c, 0x00FFFF), 0);
  EXPECT_GT(count(g, c, vcl::clBlack) - 2 * c.Width(), 0);
  // "": an empty bar with its "%".
  const TRect e = g->CellRect(1, 2);
  EXPECT_EQ(count(g, e, 0xFF0000), 0);
  EXPECT_GT(count(g, TRect{e.Left + 3, e.Top + 3, e.Right - 3, e.Bottom - 3}, vcl::clBlack), 0);
  // "abc": a bar at 0, and the rest of the grid is painted.
  const TRect a = g->CellRect(1, 3);
  EXPECT_EQ(count(g, a, 0xFF0000), 0);
  EXPECT_GT(count(g, g->CellRect(2, 4), vcl::clBlack), 0);
}

TEST_F(GridPaint, ImageCentredAndMergedAreasDrawnOnce) {
  PaintedGrid* g = make();
  auto* images = new vcl::TImageList(nullptr);
  images->SetWidth(8);
  images->SetHeight(8);
  for (int i = 0; i < 14; ++i) {
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(i == 13 ? qRgb(255, 0, 255) : qRgb(0, 0, 0));
    images->Add(img);
  }
  g->SetGridImages(images);
  g->AddImageIdx(2, 1, 13, TCellHAlign::haCenter, TCellVAlign::vaCenter);
  g->MergeCells(1, 2, 2, 2);
  int drawn = 0;
  g->OnDrawCell = [&](vcl::TObject*, int col, int row, TRect, vcl::TGridDrawState) {
    drawn += col == 1 && row == 2;
  };
  g->Paint();
  const TRect c = g->CellRect(2, 1);
  // The magenta square sits in the middle of the cell.
  int left = c.Right, top = c.Bottom, right = 0, bottom = 0;
  for (int y = c.Top; y < c.Bottom; ++y)
    for (int x = c.Left; x < c.Right; ++x)
      if (px(g, x, y) == 0xFF00FF) {
        left = std::min(left, x), top = std::min(top, y);
        right = std::max(right, x), bottom = std::max(bottom, y);
      }
  EXPECT_EQ(right - left + 1, 8);
  EXPECT_EQ(bottom - top + 1, 8);
  EXPECT_NEAR(left - c.Left, c.Right - 1 - right, 2);
  EXPECT_NEAR(top - c.Top, c.Bottom - 1 - bottom, 2);
  EXPECT_EQ(drawn, 1);
  g->Paint();
  EXPECT_EQ(drawn, 2);
  g->SetGridImages(nullptr);
  images->Free();
}

TEST_F(GridPaint, TextLinesLinksAndMultiLinePerGrid) {
  PaintedGrid* g = make();
  PaintedGrid* other = make();
  g->SetRowHeights(1, 60);
  other->SetRowHeights(1, 60);
  g->SetCellEx(1, 1, "AAA\rBBB");
  other->SetCellEx(1, 1, "AAA\rBBB");
  g->Paint();
  const TRect c = g->CellRect(1, 1);
  const TRect lower{c.Left, c.Top + 22, c.Right, c.Bottom - 2};
  EXPECT_EQ(count(g, lower, vcl::clBlack), 0);  // the second line is not drawn
  other->Multilinecells = true;
  other->Paint();
  g->Paint();
  EXPECT_GT(count(other, lower, vcl::clBlack), 0);
  EXPECT_EQ(count(g, lower, vcl::clBlack), 0);  // the other grid is left alone

  g->SetURLShow(true);
  g->SetURLColor(0xFF0000);
  g->SetCellEx(2, 2, "https://ab");
  g->Paint();
  const TRect u = g->CellRect(2, 2);
  EXPECT_GT(count(g, u, 0xFF0000), 10);
  // Without its protocol the text is short: nothing drawn in the cell's right half.
  EXPECT_EQ(count(g, TRect{u.Left + 40, u.Top + 1, u.Right - 2, u.Bottom - 2}, 0xFF0000), 0);
}

TEST_F(GridPaint, MiniHtmlCells) {
  PaintedGrid* g = make();
  PaintedGrid* plain = make();
  plain->EnableHTML = false;
  for (PaintedGrid* x : {g, plain}) {
    x->SetColWidths(1, 150);
    x->SetCellEx(1, 1, "<B>x</B>");
    x->SetCellEx(1, 2, "<FONT COLOR=\"clred\">red</FONT>");
    x->SetCellEx(1, 3, "<A HREF=\"https://a\">link</A>");
    x->SetURLColor(0xFF0000);
    x->Paint();
  }
  // Markup: a bold x alone; literal: the tags are drawn too.
  const TRect b = g->CellRect(1, 1);
  EXPECT_LT(count(g, b, vcl::clBlack) - 2 * b.Width(), count(plain, b, vcl::clBlack) - 2 * b.Width());
  EXPECT_GT(count(g, g->CellRect(1, 2), vcl::clRed), 0);
  EXPECT_EQ(count(plain, plain->CellRect(1, 2), vcl::clRed), 0);
  // The link in the link colour, with an unbroken underline.
  const TRect l = g->CellRect(1, 3);
  int best = 0;
  for (int y = l.Top; y < l.Bottom; ++y) {
    int run = 0;
    for (int x = l.Left; x < l.Right; ++x) {
      run = px(g, x, y) == 0xFF0000 ? run + 1 : 0;
      best = std::max(best, run);
    }
  }
  EXPECT_GE(best, g->Canvas()->TextWidth("link") - 3);
}

// Texts from outside show as their characters: in a grid of literal cells
// as they come, in a grid that draws markup once made literal. Drawn as
// markup, rich text or a picture, or cut at a line break, they would ink a
// width of their own.
TEST_F(GridPaint, OutsideTextsInkTheirCharacters) {
  // The grids on a window, read from what their widgets paint.
  auto* window = new vcl::TForm(nullptr);
  window->SetBounds(0, 0, 800, 600);
  PaintedGrid* literal = make();
  literal->EnableHTML = false;
  literal->LiteralCells = true;
  PaintedGrid* html = make();
  PaintedGrid* ordinary = make();
  const auto& texts = testing_support::HostileTexts();
  for (PaintedGrid* g : {literal, html, ordinary}) {
    g->SetParent(window);
    g->SetBounds(0, 0, 500, 300);
    g->SetColWidths(1, 360);
    g->SetRowCount(static_cast<int>(texts.size()) + 1);
    for (size_t i = 0; i < texts.size(); ++i)
      g->SetCellEx(1, static_cast<int>(i) + 1,
                   g == html ? HTMLLiteral(texts[i].text) : texts[i].text);
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(testing::PrintToString(texts[i].text));
    for (PaintedGrid* g : {literal, html}) {
      const auto ink = testing_support::cellInk(*g, 1, static_cast<int>(i) + 1, texts[i].shown);
      EXPECT_NEAR(ink.inked, ink.expected, 4) << (g == html ? "markup grid" : "literal grid");
    }
  }
  // The same texts in a grid of ordinary cells: rich text and markup take effect.
  ordinary->SetCellEx(1, 1, texts[3].text);
  ordinary->SetCellEx(1, 2, texts[0].text);
  for (int row : {1, 2}) {
    const auto ink = testing_support::cellInk(*ordinary, 1, row, texts[row == 1 ? 3 : 0].shown);
    EXPECT_GT(ink.inked, 0);
    EXPECT_LT(ink.inked, ink.expected - 10);
  }
  for (PaintedGrid* g : {literal, html, ordinary}) g->SetParent(nullptr);
  window->Free();
}

TEST_F(GridPaint, SelectionRectangleAndNumbersAlignedRight) {
  PaintedGrid* g = make();
  g->SetSelectionRectangle(true);
  g->SelectionRectangleColor = 0x0000AA;
  g->SetSelectionColor(0xFFE0E0);
  g->SetSelection(vcl::TGridRect{1, 1, 2, 2});
  g->Paint();
  const TRect a = g->CellRect(1, 1), b = g->CellRect(2, 2);
  // The outline runs along the selection's outer sides only.
  EXPECT_EQ(px(g, a.Left + 1, a.Top + 10), 0x0000AA);
  EXPECT_EQ(px(g, a.Left + 20, a.Top + 1), 0x0000AA);
  EXPECT_GT(count(g, TRect{b.Right - 4, b.Top + 10, b.Right, b.Top + 11}, 0x0000AA), 0);
  EXPECT_GT(count(g, TRect{b.Left + 20, b.Bottom - 4, b.Left + 21, b.Bottom}, 0x0000AA), 0);
  EXPECT_EQ(count(g, TRect{a.Right - 6, a.Top + 4, a.Right, a.Bottom - 4}, 0x0000AA), 0);
  EXPECT_EQ(count(g, g->CellRect(3, 3), 0x0000AA), 0);

  PaintedGrid* n = make();
  n->AutoNumAlign = true;
  n->SetCellEx(1, 1, "1.5");
  n->SetCellEx(1, 2, "-42");
  n->SetCellEx(1, 3, "abc");
  n->Paint();
  for (int row = 1; row <= 3; ++row) {
    const TRect c = n->CellRect(1, row);
    const int mid = c.Left + c.Width() / 2;
    const int leftInk = count(n, TRect{c.Left, c.Top, mid, c.Bottom - 1}, vcl::clBlack);
    const int rightInk = count(n, TRect{mid, c.Top, c.Right - 1, c.Bottom - 1}, vcl::clBlack);
    if (row < 3) {
      EXPECT_EQ(leftInk, 0) << row;
      EXPECT_GT(rightInk, 0) << row;
    } else {
      EXPECT_GT(leftInk, 0);
    }
  }
}

}  // namespace
