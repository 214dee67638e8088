// Stretching the last column, the end of a user sizing (all columns or
// rows scaled alike, the width hook) and the footer's calculations.

#include <QCursor>
#include <algorithm>
#include <cmath>
#include <limits>

#include "grid/smart_grid.h"
#include "platform/vcl/main_thread.h"

namespace grid {

// Makes the last column fill what the other columns leave of the client width. stretched_
// remembers which column was stretched, its own width before that and the width it was given. A
// current width that differs from the given one therefore shows that the column was sized by
// something else since.
void TSmartGrid::StretchRightColumn() {
  VCL_RUN_ON_MAIN_THREAD(StretchRightColumn());
  if (ColCount() < 1 || !ColumnSize()->Stretch()) return;
  const bool was = colchgFlg_;
  // ColWidthsChanged calls this method while colchgFlg_ is up, so with the flag down the widths
  // set below cannot bring control back in here. The earlier value is put back at the end.
  colchgFlg_ = false;
  const int last = ColCount() - 1;
  if (stretched_.col != last) {
    // Columns came or went: the one stretched before is no longer last.
    // It gets its own width back unless it was sized since.
    if (stretched_.col >= 0 && stretched_.col < ColCount() &&
        ColWidths(stretched_.col) == stretched_.given)
      SetColWidths(stretched_.col, stretched_.own);
    // Both widths start equal. The given one is replaced at the end, once the stretch is done.
    stretched_ = {last, ColWidths(last), ColWidths(last)};
  } else if (ColWidths(last) != stretched_.given) {
    stretched_.own = ColWidths(last);  // sized since it was stretched
  }
  if (ColCount() == 1) {
    SetColWidths(0, ClientWidth());
  } else {
    int s = 0;
    for (int c = 0; c < last; ++c) s += ColWidths(c);
    // With a client width of 500 and 300 taken by the other columns, the last one gets 199, one
    // pixel short of the edge. If the others already fill the client area, the last column keeps
    // its width.
    if (s < ClientWidth()) SetColWidths(last, ClientWidth() - s - 1);
  }
  // Read back from the grid rather than computed, so the next comparison is made with the width
  // that was really stored.
  stretched_.given = ColWidths(last);
  colchgFlg_ = was;
}

bool TSmartGrid::InSizeZone(int x, int y) const {
  int col = -1, row = -1;
  MouseToCell(x, y, col, row);
  if (col < 0 || row < 0) return false;
  // An edge is hit within 3 pixels on either side: with Right at 100, x from 97 to 103 counts and
  // 96 does not.
  const vcl::TRect r = CellRect(col, row);
  bool in = false;
  if (Options().Contains(vcl::TGridOption::goColSizing) && row <= TStringGrid::FixedRows())
    in = std::abs(x - r.Left) < 4 || std::abs(x - r.Right) < 4;
  if (Options().Contains(vcl::TGridOption::goRowSizing) && col <= TStringGrid::FixedCols())
    in = std::abs(y - r.Top) < 4 || std::abs(y - r.Bottom) < 4;
  return in;
}

// The handler may change width. ColWidthsChanged compares the result with the column's present
// width and applies it if they differ.
void TSmartGrid::UpdateColSize(int col, int& width) {
  if (OnUpdateColumnSize) OnUpdateColumnSize(this, col, width);
}

void TSmartGrid::UpdateAutoColSize(int col, int& width) {
  if (OnUpdateColumnSize) OnUpdateColumnSize(this, col, width);
}

void TSmartGrid::SizeChanged(int oldWidth, int oldHeight) {
  if (Parent() && ColumnSize()->Stretch()) StretchRightColumn();
  TBaseGrid::SizeChanged(oldWidth, oldHeight);
  // The columns keep their share of the width: each scaled by the change
  // and rounded on its own.
  const int width = Width();
  if (ColumnSize()->SynchWithGrid && oldSize_ > 0 && width != oldSize_) {
    // oldSize_ is moved on before the widths are set, so a SizeChanged raised by them finds no
    // difference and does not scale a second time. Going from 400 to 600, a column of 50 becomes
    // 75.
    const int before = oldSize_;
    oldSize_ = width;
    for (int c = 0; c < ColCount(); ++c)
      SetColWidths(c, static_cast<int>(std::lround(static_cast<double>(ColWidths(c)) * width / before)));
  }
  // Also recorded while SynchWithGrid is off, so that switching it on later starts from the
  // current width and not from an old one.
  oldSize_ = width;
  if (fixedFooters_ > 0 || fixedRightCols_ > 0) Invalidate();
}

// Columns come and go, and a scroll bar appearing or going with the rows
// changes the client width: a stretched last column follows both, also
// before the grid is first shown.
void TSmartGrid::CountsChanged() {
  TBaseGrid::CountsChanged();
  if (Parent() && ColumnSize()->Stretch()) StretchRightColumn();
}

// Finishes a user's column sizing, for which ColSized is up and Colclicked names the column. With
// AllColumnSize the other scrolling columns are scaled by the same ratio as the clicked one: if it
// went from 100 to 150, a column of 40 becomes 60. Then the end event and the width hook run.
void TSmartGrid::ColWidthsChanged() {
  if (colchgFlg_) StretchRightColumn();
  TBaseGrid::ColWidthsChanged();
  if (ColSized && MouseActions()->AllColumnSize && Colclickedsize > 0 && Colclicked >= 0) {
    const int now = ColWidths(Colclicked);
    // Lowered during the loop, so the ColWidthsChanged calls these widths may cause do not scale
    // again or report the end of the sizing.
    ColSized = false;
    // Each width is scaled and then rounded: a rounded factor would turn
    // 1.5 into 2.
    for (int c = TStringGrid::FixedCols(); c < ColCount(); ++c)
      if (c != Colclicked)
        SetColWidths(c, static_cast<int>(std::lround(static_cast<double>(ColWidths(c)) * now /
                                                     Colclickedsize)));
    ColSized = true;
  }
  if (ColSized && Colclicked >= 0) {
    if (OnEndColumnSize) OnEndColumnSize(this, Colclicked);
    // Read after OnEndColumnSize, so the hook is handed a width that the handler may just have
    // set.
    int w = ColWidths(Colclicked);
    UpdateColSize(Colclicked, w);
    if (w != ColWidths(Colclicked)) {
      ColSized = false;
      SetColWidths(Colclicked, w);
    }
  }
  if (ColSized) {
    Colclicked = -1;
    Rowclicked = -1;
  }
  ColSized = false;
  Invalidate();
}

// The row counterpart of ColWidthsChanged, without a stretch or a size hook. If the clicked row
// went from 20 to 30, another of 18 becomes 27; fixed rows keep their height.
void TSmartGrid::RowHeightsChanged() {
  TBaseGrid::RowHeightsChanged();
  if (Rowsized && MouseActions()->AllRowSize && Rowclickedsize > 0 && Rowclicked >= 0) {
    const int now = RowHeights(Rowclicked);
    Rowsized = false;
    for (int r = TStringGrid::FixedRows(); r < RowCount(); ++r)
      if (r != Rowclicked)
        SetRowHeights(r, static_cast<int>(std::lround(static_cast<double>(RowHeights(r)) * now /
                                                      Rowclickedsize)));
    Rowsized = true;
  }
  // Raised before Rowclicked is reset, and after the other rows have their new heights.
  if (Rowsized && Rowclicked >= 0 && OnEndRowSize) OnEndRowSize(this, Rowclicked);
  if (Rowsized) {
    Colclicked = -1;
    Rowclicked = -1;
  }
  Rowsized = false;
}

// Writes the calculated values into the last row, for one column or, with a negative col, for all
// of them. What is calculated comes from the properties of the footer cell itself; a column
// without them is left alone.
void TSmartGrid::CalcFooter(int col) {
  VCL_RUN_ON_MAIN_THREAD(CalcFooter(col));
  if (!FloatingFooter()->Visible || FloatingFooter()->FooterStyle != TFooterStyle::fsFixedLastRow)
    return;
  const int last = RowCount() - 1;
  const int from = col < 0 ? 0 : col, to = col < 0 ? ColCount() - 1 : col;
  for (int c = from; c <= to; ++c) {
    TCellProperties* p = PeekCellProperties(c, last);
    if (!p || p->CalcType == TColumnCalcType::acNONE) continue;
    const int first = TStringGrid::FixedRows();
    // The extremes start at the far ends of the range, so the first value read replaces both.
    double sum = 0, mn = std::numeric_limits<double>::max(), mx = -mn;
    int n = 0;
    for (int r = first; r <= last - 1; ++r) {
      double v = 0;
      try {
        v = Floats(c, r);
      } catch (const ESmartGridError&) {
        // A cell that cannot be read as a number still counts as a row with the value 0: 10, "x"
        // and 20 give an average of 10 and a minimum of 0.
        v = 0;
      }
      sum += v;
      mn = std::min(mn, v);
      mx = std::max(mx, v);
      ++n;
    }
    double value = 0;
    switch (p->CalcType) {
      case TColumnCalcType::acSUM: value = sum; break;
      case TColumnCalcType::acAVG: value = n > 0 ? sum / n : 0; break;
      // Counts the rows between the fixed rows and the footer, whatever they hold: 10 rows with 1
      // fixed give 8.
      case TColumnCalcType::acCOUNT: value = RowCount() - first - 1; break;
      case TColumnCalcType::acMIN: value = n > 0 ? mn : 0; break;
      case TColumnCalcType::acMAX: value = n > 0 ? mx : 0; break;
      case TColumnCalcType::acNONE: break;
    }
    SetFloats(c, last, value);
  }
}

}  // namespace grid

namespace grid {
namespace {

// a × b / c to the nearest integer.
int mulDiv(int a, int b, int c) {
  // The product is formed as a double, so it cannot overflow an int. A zero divisor gives -1
  // instead of a division.
  return c == 0 ? -1 : static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

}  // namespace

void TSmartGrid::ScreenToCell(vcl::TPoint screen, int& col, int& row) const {
  const vcl::TPoint p = ScreenToClient(screen);
  MouseToCell(p.X, p.Y, col, row);
}

void TSmartGrid::ScrollThumbTrack(bool vertical, int position, int barMax) {
  VCL_RUN_ON_MAIN_THREAD(ScrollThumbTrack(vertical, position, barMax));
  // The position is first brought to a scale of 0 to 127, then to the rows or columns that can be
  // scrolled. Position 500 of 1000 becomes 64; with 111 rows, 10 visible and 1 fixed, that is 50
  // of 100, so n is 51.
  const int thumb = barMax > 0 && barMax != 127 ? mulDiv(position, 127, barMax) : position;
  const int n = vertical ? mulDiv(thumb, RowCount() - VisibleRowCount() - TStringGrid::FixedRows(),
                                  127) + TStringGrid::FixedRows()
                         : mulDiv(thumb, ColCount() - VisibleColCount() - TStringGrid::FixedCols(),
                                  127) + TStringGrid::FixedCols();
  const bool hints = ScrollHints == TScrollHints::shBoth ||
                     ScrollHints == (vertical ? TScrollHints::shVertical : TScrollHints::shHorizontal);
  if (hints) {
    std::string text = (vertical ? "Row : " : "Col : ") + std::to_string(n);
    if (OnScrollHint) OnScrollHint(this, n, text);
    // The rectangle's Right and Bottom serve as the window's width and height. It is worked out
    // after OnScrollHint has run.
    const vcl::TRect r = scrollHintWnd_->CalcHintRect(100, text);
    const QPoint q = QCursor::pos();
    const vcl::TPoint cursor{q.x(), q.y()};
    scrollHintWnd_->Color = HintColor;
    scrollHintWnd_->ActivateHint(
        vcl::TRect{cursor.X + 10, cursor.Y, cursor.X + 10 + r.Right, cursor.Y + r.Bottom}, text);
    scrollHintShow_ = true;
  }
  // std::clamp needs a lower bound no greater than the upper one, hence the std::max for a grid
  // whose highest top row or left column lies below the fixed count.
  if (ScrollSynch) {
    if (vertical)
      SetTopRow(std::clamp(n, TStringGrid::FixedRows(), std::max(TStringGrid::FixedRows(), MaxTopRow())));
    else
      SetLeftCol(std::clamp(n, TStringGrid::FixedCols(), std::max(TStringGrid::FixedCols(), MaxLeftCol())));
  }
}

void TSmartGrid::ScrollEnded() {
  VCL_RUN_ON_MAIN_THREAD(ScrollEnded());
  if (scrollHintWnd_) scrollHintWnd_->ReleaseHandle();
  scrollHintShow_ = false;
}

}  // namespace grid
