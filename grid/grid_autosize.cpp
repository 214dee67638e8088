// Fitting columns and rows to their contents, the grid following its
// form's size, the column statistics and the placement of rotated text.

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>

#include "grid/mini_html.h"
#include "grid/smart_grid.h"
#include "platform/runtime/log.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/main_thread.h"

namespace grid {

// ---- columns and rows fitted to their contents ---------------------------------------

void TSmartGrid::SizeToWidth(int col, bool onlyGrow) {
  VCL_RUN_ON_MAIN_THREAD(SizeToWidth(col, onlyGrow));
  if (col < 0 || col >= ColCount()) return;
  // The text is read by the real column, while spans and column widths go by the displayed one.
  const int real = RemapCol(col);
  int widest = 0;
  for (int row = 0; row < RowCount(); ++row) {
    // A merged area spans several columns: it says nothing of this one.
    if (!(CellSpan(col, row) == TCellPos{0, 0})) continue;
    // Picture and text are counted side by side, so their widths add up.
    const int width = GetCellGraphicSize(col, row).cx + GetCellTextSize(real, row).cx;
    widest = std::max(widest, width);
  }
  // With grid lines of 1 and a widest cell of 60 this gives 66; a column with nothing to measure
  // ends up at 6.
  int width = 2 * GridLineWidth() + widest + 4;
  if (onlyGrow && ColWidths(col) >= width) return;
  UpdateAutoColSize(col, width);
  SetColWidths(col, width);
}

void TSmartGrid::AutoSizeColumns(bool doFixedCols, int extraWidth) {
  VCL_RUN_ON_MAIN_THREAD(AutoSizeColumns(doFixedCols, extraWidth));
  for (int col = doFixedCols ? 0 : TStringGrid::FixedCols(); col < ColCount(); ++col) {
    AutoSizeCol(col);
    if (extraWidth != 0) SetColWidths(col, ColWidths(col) + extraWidth);
  }
}

// Switching it on fits the scrolling columns once, with 10 pixels to spare, and leaves the fixed
// ones alone. Switching it off keeps the present widths.
void TSmartGrid::SetAutoSize(bool value) {
  VCL_RUN_ON_MAIN_THREAD(SetAutoSize(value));
  autoSize_ = value;
  if (value) AutoSizeColumns(false, 10);
}

// The tallest cell decides, but the row never gets lower than DefaultRowHeight. Each cell is
// measured in its own font and at its own width, so the columns should be sized before the rows.
void TSmartGrid::AutoSizeRow(int row) {
  VCL_RUN_ON_MAIN_THREAD(AutoSizeRow(row));
  if (row < 0 || row >= RowCount()) return;
  int height = DefaultRowHeight();
  vcl::TCanvas* canvas = Canvas();
  for (int col = 0; col < ColCount(); ++col) {
    // A cell merged over several rows does not need its whole height from this one.
    if (CellSpan(col, row).Row > 0) continue;
    const int real = RemapCol(col);
    setCellFont(canvas, real, row);
    const std::string text = GetCellEx(real, row);
    const vcl::TSize cell = CellSize(col, row);
    int needed = 0;
    switch (cellTextType(text)) {
      case TTextType::ttHTML: {
        // The height is practically unlimited, so only the cell's width makes the text wrap; the
        // height it needs comes back in YSize.
        THTMLDrawParams p = htmlParams(text, vcl::TRect{0, 0, cell.cx, 65535});
        p.CheckHeight = true;
        p.WordWrap = true;
        THTMLDrawResult res;
        HTMLDrawEx(canvas, p, res);
        needed = res.YSize;
        break;
      }
      case TTextType::ttFormula:
        break;
      case TTextType::ttRTF: {
        vcl::TSize size{};
        // The RichTextSize handler may supply the height. Without one, or when it returns false,
        // the cell is measured as plain text.
        if (RichTextSize && RichTextSize(real, row, size)) {
          needed = size.cy;
          break;
        }
        [[fallthrough]];  // until rich text is rendered it measures as stored
      }
      default: {
        vcl::TRect r{0, 0, cell.cx, 0};
        // DT_CALCRECT draws nothing: it only extends r.Bottom to fit the wrapped text.
        canvas->DrawText(text, r,
                         vcl::DT_CALCRECT | vcl::DT_WORDBREAK | vcl::DT_EXPANDTABS |
                             vcl::DT_NOPREFIX | static_cast<uint32_t>(VAlignFlags()));
        needed = r.Bottom - r.Top;
        break;
      }
    }
    if (GetCellGraphic(real, row)) needed += GetCellGraphicSize(real, row).cy;
    // The test allows 2 pixels but growing gives 4. From a height of 20, a need of 18 changes
    // nothing, while 19 makes the row 23.
    if (needed + 2 > height) height = needed + 4;
  }
  SetRowHeights(row, height);
}

void TSmartGrid::SizeToLines(int row, int lines, int extraHeight) {
  VCL_RUN_ON_MAIN_THREAD(SizeToLines(row, lines, extraHeight));
  const int h = Canvas()->TextHeight("gh");
  // Each line gets a quarter of the text height as spacing: with h = 16, three lines and 4 extra
  // give 4 + 3 * 20 = 64.
  SetRowHeights(row, extraHeight + lines * (h + h / 4));
}

int TSmartGrid::MaxLinesInRow(int row) {
  VCL_RUN_ON_MAIN_THREAD(MaxLinesInRow(row));
  if (ColCount() == 0 || !Multilinecells) return 1;
  int most = 1;
  for (int col = 0; col < ColCount(); ++col)
    most = std::max(most, LinesInText(GetCellEx(RemapCol(col), row), true));
  return most;
}

// ---- column statistics ----------------------------------------------------------------

double TSmartGrid::ColumnSum(int col, int fromRow, int toRow) {
  // Both end rows are included; a range that ends before it starts sums to 0.
  double sum = 0;
  for (int row = fromRow; row <= toRow; ++row) sum += Floats(col, row);
  return sum;
}

double TSmartGrid::ColumnAvg(int col, int fromRow, int toRow) {
  // No rows to average: 0 rather than a division by zero.
  if (toRow < fromRow) return 0;
  return ColumnSum(col, fromRow, toRow) / (toRow - fromRow + 1);
}

// The first row is read before the loop, so fromRow must be a valid row. A reversed range returns
// that row's value, not 0.
double TSmartGrid::ColumnMin(int col, int fromRow, int toRow) {
  double least = Floats(col, fromRow);
  for (int row = fromRow + 1; row <= toRow; ++row) least = std::min(least, Floats(col, row));
  return least;
}

double TSmartGrid::ColumnMax(int col, int fromRow, int toRow) {
  double most = Floats(col, fromRow);
  for (int row = fromRow + 1; row <= toRow; ++row) most = std::max(most, Floats(col, row));
  return most;
}

// ---- rotated text ---------------------------------------------------------------------

void PositionText(vcl::TRect& r, vcl::TAlignment hAlign, TVAlignment vAlign, int a, int b, int c,
                  int d, int angle) {
  using vcl::TAlignment;
  const int width = r.Right - r.Left, height = r.Bottom - r.Top;
  // Limits belong to the lower quarter: 90 counts as 0 and 180 as 1. An angle outside 0 to 360
  // leaves r untouched.
  int quarter;
  if (angle >= 0 && angle <= 90)
    quarter = 0;
  else if (angle >= 91 && angle <= 180)
    quarter = 1;
  else if (angle >= 181 && angle <= 270)
    quarter = 2;
  else if (angle >= 271 && angle <= 360)
    quarter = 3;
  else
    return;
  // The box of the rotated text is d + c wide and a + b high; where its
  // starting point lies in that box depends on the quarter.
  switch (hAlign) {
    case TAlignment::taLeftJustify: {
      // At 180 degrees a text 40 wide and 10 high has d = 40 and c = 0. It runs leftward from its
      // start, so the start moves 40 to the right.
      const int dx[] = {0, d, c + d, c};
      r.Left += dx[quarter];
      break;
    }
    case TAlignment::taRightJustify: {
      // The left-aligned offsets less the box width c + d, since they count from the right edge.
      const int dx[] = {-d - c, -c, 0, -d};
      r.Left = r.Right + dx[quarter];
      break;
    }
    case TAlignment::taCenter: {
      // Quarters 0 and 3 count from the left edge, 1 and 2 from the right; the zeros only fill
      // places that are not read. With a width of 100, d = 40 and c = 0, quarter 0 moves the start
      // by 30.
      const int fromLeft[] = {(width - c - d) / 2, 0, 0, (width + c - d) / 2};
      const int fromRight[] = {0, (width + c - d) / 2, (width - c - d) / 2, 0};
      if (quarter == 0 || quarter == 3)
        r.Left += fromLeft[quarter];
      else
        r.Left = r.Right - fromRight[quarter];
      break;
    }
  }
  switch (vAlign) {
    case TVAlignment::vtaTop: {
      const int dy[] = {b, a + b, a, 0};
      r.Top += dy[quarter];
      break;
    }
    case TVAlignment::vtaCenter: {
      const int dy[] = {b, a + b, a, 0};
      // The top offset plus half the spare height. With a height of 30, a = 10 and b = 0, quarter
      // 0 gives 0 - (10 - 30) / 2 = 10; a box taller than the cell moves up instead.
      r.Top += dy[quarter] - (a + b - height) / 2;
      break;
    }
    case TVAlignment::vtaBottom: {
      // The top-aligned offsets less the box height a + b, counted from the bottom edge.
      const int dy[] = {-a, 0, -b, -a - b};
      r.Top = r.Bottom + dy[quarter];
      break;
    }
  }
}

// Turns rect's top left into the point where the rotated text starts. The text is measured in the
// canvas's current font, so that must be set beforehand.
void TSmartGrid::CalcTextPos(vcl::TRect& rect, int angle, vcl::TAlignment hAlign,
                             const std::string& text) {
  VCL_RUN_ON_MAIN_THREAD(CalcTextPos(rect, angle, hAlign, text));
  vcl::TCanvas* canvas = Canvas();
  const int w = canvas->TextWidth(text), h = canvas->TextHeight(text);
  // Together with the 2 added to Left and Top at the end, this leaves a margin inside the cell.
  rect.Right -= 2;
  rect.Bottom -= 2;
  const double rad = angle * std::numbers::pi / 180.0;
  // The signs are dropped because PositionText works out the direction from the quarter. At 45
  // degrees a text of 40 by 10 gives d = b = 28 and c = a = 7, a box of 35 by 35.
  const int d = std::abs(static_cast<int>(std::trunc(std::cos(rad) * w)));
  const int c = std::abs(static_cast<int>(std::trunc(std::sin(rad) * h)));
  const int b = std::abs(static_cast<int>(std::trunc(std::sin(rad) * w)));
  const int a = std::abs(static_cast<int>(std::trunc(std::cos(rad) * h)));
  PositionText(rect, hAlign, VAlignment(), a, b, c, d, angle);
  rect.Left += 2;
  rect.Top += 2;
}

// ---- following the form ---------------------------------------------------------------

void TSmartGrid::GridResize(vcl::TObject* sender) {
  auto* form = dynamic_cast<vcl::TCustomForm*>(sender);
  if (form && SizeWithForm && !ComponentState().Contains(vcl::TComponentStateItem::csDesigning)) {
    // The grid changes by as much as the form did since the last call: a form going from 400 to
    // 450 takes a grid of 300 to 350.
    const int width = form->Width() + Width() - prevSizeX_;
    const int height = form->Height() + Height() - prevSizeY_;
    if (width > 0 && height > 0) SetBounds(Left(), Top(), width, height);
    // Stored even when the grid kept its size, so the next difference counts from here.
    prevSizeX_ = form->Width();
    prevSizeY_ = form->Height();
  }
  if (formResize_) {
    // The form's own handler must not stop the grid from following.
    try {
      // A copy, so the handler can replace formResize_ while it runs.
      vcl::TNotifyEvent handler = formResize_;
      handler(sender);
    } catch (const std::exception& e) {
      rtl::log::swallowed("the form's resize handler under a grid", e);
    }
  }
  // Comes last, once the grid's own resize and the form's handler have had their effect on the
  // width.
  StretchRightColumn();
}

}  // namespace grid
