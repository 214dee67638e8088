// Columns and rows fitted to their contents in the fonts they are drawn
// with, and rotated text placed in its cell.

#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "platform/vcl/canvas.h"
#include "platform/vcl/image_list.h"
#include "platform/vcl/testing/gui_test.h"
#include "tests/grid/grid_test_support.h"

namespace {

using namespace grid;
using grid_test::GridPtr;

class GridFitting : public vcl_testing::GuiTest {
 protected:
  static int textWidth(TSmartGrid& g, const std::string& text, const vcl::TFont& font) {
    vcl::TCanvas* canvas = g.Canvas();
    canvas->SetFont(font);
    return canvas->TextWidth(text);
  }
};

TEST_F(GridFitting, ColumnsFitTheirWidestCell) {
  GridPtr g;
  g->SetColCount(4);
  g->SetRowCount(5);
  const std::string text = "the widest text of column one";
  g->SetCellEx(1, 2, "short");
  g->SetCellEx(1, 3, text);
  const int w = textWidth(*g, text, *g->Font());
  g->AutoSizeCol(1);
  EXPECT_EQ(g->ColWidths(1), w + 2 * 1 + 4);
  // A header in the fixed font counts as well.
  g->FixedFont()->SetSize(20);
  g->SetCellEx(1, 0, "Header of one");
  const int header = textWidth(*g, "Header of one", *g->FixedFont());
  ASSERT_GT(header, w);
  g->AutoSizeCol(1);
  EXPECT_EQ(g->ColWidths(1), header + 6);
  // The hook has the last word; growing only never narrows.
  g->OnUpdateColumnSize = [](vcl::TObject*, int, int& width) { width = 50; };
  g->AutoSizeCol(1);
  EXPECT_EQ(g->ColWidths(1), 50);
  g->OnUpdateColumnSize = nullptr;
  g->SetColWidths(1, 300);
  g->SizeToWidth(1, true);
  EXPECT_EQ(g->ColWidths(1), 300);
  g->SizeToWidth(1, false);
  EXPECT_EQ(g->ColWidths(1), header + 6);

  // An image before the text adds its width.
  auto* images = new vcl::TImageList(nullptr);
  images->SetWidth(16);
  images->SetHeight(16);
  QImage picture(16, 16, QImage::Format_RGB32);
  picture.fill(qRgb(0, 128, 0));
  images->Add(picture);
  g->SetGridImages(images);
  g->SetCellEx(2, 1, "forty pixels or so");
  g->AddImageIdx(2, 1, 0, TCellHAlign::haBeforeText, TCellVAlign::vaTop);
  g->AutoSizeCol(2);
  EXPECT_EQ(g->ColWidths(2), 16 + textWidth(*g, "forty pixels or so", *g->Font()) + 6);

  // AutoSize fits the data columns 10 pixels wider; the fixed column stays.
  g->SetColWidths(0, 33);
  g->SetAutoSize(true);
  EXPECT_EQ(g->ColWidths(0), 33);
  EXPECT_EQ(g->ColWidths(1), header + 16);
  // A zoomed grid measures in its zoomed font.
  g->Zoom(4);
  vcl::TFont zoomed;
  zoomed.Assign(*g->Font());
  zoomed.SetSize(g->Font()->Size() + 4);
  g->SetCellEx(3, 2, text);
  g->AutoSizeCol(3);
  EXPECT_EQ(g->ColWidths(3), textWidth(*g, text, zoomed) + 6);
  g->SetGridImages(nullptr);
  images->Free();
}

TEST_F(GridFitting, RowsFitTheirTallestCell) {
  GridPtr g;
  g->SetColCount(3);
  g->SetRowCount(4);
  g->SetDefaultRowHeight(18);
  vcl::TCanvas* canvas = g->Canvas();
  canvas->SetFont(*g->Font());
  const int line = canvas->TextHeight("gh");
  ASSERT_LE(line + 2, 18);
  ASSERT_GT(2 * line + 2, 18);
  g->SetCellEx(1, 1, "one line");
  g->AutoSizeRow(1);
  EXPECT_EQ(g->RowHeights(1), 18);
  // Words wrapped into the column's width.
  g->SetColWidths(1, canvas->TextWidth("wrapped") + 4);
  g->SetCellEx(1, 2, "wrapped words");
  g->AutoSizeRow(2);
  EXPECT_EQ(g->RowHeights(2), 2 * line + 4);
  // Mini-HTML measured by the renderer; a formula needs nothing.
  g->SetCellEx(1, 3, "<b>x</b><br>y<br>z");
  g->SetCellEx(2, 3, "=1+2");
  g->AutoSizeRow(3);
  EXPECT_GE(g->RowHeights(3), 3 * line + 4);

  g->SetCellEx(0, 1, "a\rb\rc");
  EXPECT_EQ(g->MaxLinesInRow(1), 1);
  g->Multilinecells = true;
  EXPECT_EQ(g->MaxLinesInRow(1), 3);
  g->SizeToLines(1, 2, 4);
  EXPECT_EQ(g->RowHeights(1), 4 + 2 * (line + line / 4));
}

TEST_F(GridFitting, RotatedTextStartsWhereItsBoxBegins) {
  GridPtr g;
  const std::string text = "Rotated";
  const int w = textWidth(*g, text, *g->Font());
  vcl::TRect r{10, 20, 110, 220};
  g->CalcTextPos(r, 90, vcl::TAlignment::taLeftJustify, text);
  EXPECT_EQ(r.Left, 10 + 2);
  EXPECT_EQ(r.Top, 20 + w + 2);
  EXPECT_EQ(r.Right, 108);
  EXPECT_EQ(r.Bottom, 218);
}

}  // namespace
