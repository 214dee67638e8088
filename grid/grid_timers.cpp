// The smart grid's timers (hover selection, blinking text, middle-button
// panning), the wheel, zooming, cell hints and the panning origin mark.

#include <QApplication>
#include <QCursor>
#include <QWidget>
#include <algorithm>

#include "grid/grid_bitmaps.h"
#include "grid/mini_html.h"
#include "grid/smart_grid.h"
#include "platform/messages/timers.h"
#include "platform/runtime/strings.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/main_thread.h"

namespace grid {

using vcl::TShiftStateItem;

// ---- the timers -----------------------------------------------------------------------

void TSmartGrid::TimerTick(unsigned id) {
  VCL_RUN_ON_MAIN_THREAD(TimerTick(id));
  // The pan timer runs between startPanning and endPanning; hovering and blinking share the other
  // one.
  if (id == kPanTimer)
    panStep();
  else if (id == kGridTimer)
    gridTimer();
}

void TSmartGrid::gridTimer() {
  if (Hovering()) hoverCell();
  if (EnableBlink) blinkCells();
}

// Selects the cell under the mouse by asking for the cursor's position at each tick, so it needs
// no mouse message.
void TSmartGrid::hoverCell() {
  if (ComponentState().Contains(vcl::TComponentStateItem::csDesigning)) return;
  QWidget* view = View();
  if (!view) return;
  const QPoint global = QCursor::pos();
  // If another widget covers the grid at that point, or the mouse is elsewhere, the selection
  // stays as it is.
  if (QApplication::widgetAt(global) != view) return;
  const QPoint p = view->mapFromGlobal(global);
  int col = -1, row = -1;
  MouseToCell(p.x(), p.y(), col, row);
  // The lower bounds also reject the -1 that stands for no cell.
  if (col < TStringGrid::FixedCols() || row < TStringGrid::FixedRows() || col >= ColCount() ||
      row >= RowCount())
    return;
  if (CanFocus() && !Focused()) SetFocus();
  FocusCell(col, row, false);
}

// Each tick flips gridBlink_ and repaints just the cells whose text contains a blink tag. The text
// is put in upper case first, so the tag is found in any spelling of its letters.
void TSmartGrid::blinkCells() {
  gridBlink_ = !gridBlink_;
  const int fixedCols = TStringGrid::FixedCols(), fixedRows = TStringGrid::FixedRows();
  const int top = TopRow(), left = LeftCol();
  // One row more than the visible count is included, for a row partly in view: from row 1 with 10
  // visible, rows 1 to 11 are checked.
  const int bottom = std::min(RowCount() - 1, top + VisibleRowCount());
  const int right = std::min(ColCount() - 1, left + VisibleColCount());
  auto blinkIn = [&](int c0, int c1, int r0, int r1) {
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c)
        if (rtl::UpperCase(GetCellEx(RemapCol(c), r)).find("<BLI") != std::string::npos)
          RepaintCell(c, r);
  };
  blinkIn(left, right, top, bottom);
  // Without fixed rows the range is 0 to -1 and the loop does nothing.
  blinkIn(left, right, 0, fixedRows - 1);
  blinkIn(0, fixedCols - 1, top, bottom);
}

// ---- panning --------------------------------------------------------------------------

void TSmartGrid::startPanning(int x, int y) {
  const vcl::TCursor shown = ShownCursor();
  // If the grid's own cursor is showing, crDefault is remembered in its place; a different one is
  // kept as it is, for endPanning to show again.
  prevcurs_ = shown == Cursor() ? vcl::crDefault : shown;
  ShowCursor(cursors::PanNone);
  wheelpan_ = true;
  // The last mouse position starts at the origin, so the first ticks fall into the dead zone and
  // nothing moves until the mouse does.
  wheelpanpos_ = lastMouse_ = {x, y};
  msg::SetTimer(timerWindow_.handle(), kPanTimer, 10);
  // The mouse is followed wherever it goes until a press ends panning.
  SetMouseCapture(true);
  // While this is set, ShowCellHint reports the hint as handled without showing one.
  hintsOff_ = true;
  hideCellHint();
  DrawIntelliFocusPoint();
}

// Undoes startPanning. With wheelpan_ down, a tick that still arrives does nothing in panStep.
void TSmartGrid::endPanning() {
  SetMouseCapture(false);
  msg::KillTimer(timerWindow_.handle(), kPanTimer);
  ShowCursor(prevcurs_);
  hintsOff_ = false;
  wheelpan_ = false;
  EraseIntelliFocusPoint();
}

void TSmartGrid::panStep() {
  if (!wheelpan_ || IntelliPan == TIntelliPan::ipNone) return;
  // Outside a dead zone of 5 pixels around the origin the selection moves
  // one cell toward the mouse.
  const auto direction = [](int mouse, int origin) {
    // With the origin at 100, a mouse at 94 gives -1, 95 to 105 give 0 and 106 gives 1.
    return mouse < origin - 5 ? -1 : mouse > origin + 5 ? 1 : 0;
  };
  const int h = IntelliPan == TIntelliPan::ipVertical ? 0 : direction(lastMouse_.X, wheelpanpos_.X);
  const int v =
      IntelliPan == TIntelliPan::ipHorizontal ? 0 : direction(lastMouse_.Y, wheelpanpos_.Y);
  static constexpr vcl::TCursor byDirection[3][3] = {
      // v = -1: h = -1, 0, +1
      {cursors::PanUpLeft, cursors::PanUp, cursors::PanUpRight},
      {cursors::PanLeft, cursors::PanNone, cursors::PanRight},
      {cursors::PanDownLeft, cursors::PanDown, cursors::PanDownRight},
  };
  const int firstCol = TStringGrid::FixedCols(), lastCol = ColCount() - FixedRightCols() - 1;
  const int firstRow = TStringGrid::FixedRows(), lastRow = RowCount() - FixedFooters() - 1;
  // The selection is first brought into the scrolling area, clear of fixed rows and columns, right
  // columns and footers. The std::max keeps the bounds in order for std::clamp when that area is
  // empty.
  int col = std::clamp(Col(), firstCol, std::max(firstCol, lastCol));
  int row = std::clamp(Row(), firstRow, std::max(firstRow, lastRow));
  // The two directions are tested separately, so a diagonal pan that has reached the last row
  // still moves sideways.
  if (col + h >= firstCol && col + h <= lastCol) col += h;
  if (row + v >= firstRow && row + v <= lastRow) row += v;
  if (col != Col() || row != Row()) {
    const int top = TopRow(), left = LeftCol();
    FocusCell(col, row, false);
    // When the grid has scrolled, the area of the mark is invalidated before the mark is drawn
    // again below.
    if (top != TopRow() || left != LeftCol()) EraseIntelliFocusPoint();
  }
  // Adding 1 turns the directions -1, 0 and 1 into table positions; the vertical one picks the
  // line.
  ShowCursor(byDirection[v + 1][h + 1]);
  DrawIntelliFocusPoint();
}

void TSmartGrid::DrawIntelliFocusPoint() {
  const char* name = IntelliPan == TIntelliPan::ipVertical     ? "INTLI3"
                     : IntelliPan == TIntelliPan::ipHorizontal ? "INTLI2"
                     : IntelliPan == TIntelliPan::ipBoth       ? "INTLI1"
                                                               : nullptr;
  const vcl::TBitmap* mark = name ? GridResourceBitmap(name) : nullptr;
  if (!mark) return;
  vcl::TCanvas* canvas = Canvas();
  // The color of the bitmap's top left pixel is the one left out, so the grid shows through there.
  canvas->CopyImageTransparent(
      vcl::Bounds(wheelpanpos_.X, wheelpanpos_.Y, mark->Width(), mark->Height()), mark->Image(),
      vcl::Rect(0, 0, mark->Width(), mark->Height()), mark->Canvas()->Pixels(0, 0));
}

// Invalidates a fixed 32 by 32 pixels from the origin, so a mark must fit into that area to vanish
// completely.
void TSmartGrid::EraseIntelliFocusPoint() {
  InvalidateRect(vcl::Bounds(wheelpanpos_.X, wheelpanpos_.Y, 32, 32));
}

// Any key ends panning and is then still handled in the usual way.
void TSmartGrid::KeyDown(uint16_t& key, vcl::TShiftState shift) {
  if (wheelpan_) endPanning();
  gridKeyDown(key, shift);
}

// ---- the wheel and zooming ------------------------------------------------------------

bool TSmartGrid::DoMouseWheelDown(vcl::TShiftState shift, vcl::TPoint mousePos) {
  // During panning the wheel neither zooms nor moves the selection here, but the standard handling
  // below still runs.
  if (!wheelpan_) {
    if (shift.Contains(TShiftStateItem::ssCtrl) && IntelliZoom) {
      Zoom(wheelScrollLines_);
    } else if (EnableWheel) {
      const int col = std::clamp(Col(), TStringGrid::FixedCols(), ColCount() - 1);
      // The last row above the footers; the selection stops there however many lines the wheel
      // asks for.
      const int last = RowCount() - FixedFooters() - 1;
      FocusCell(col,
                std::clamp(Row() + wheelScrollLines_, TStringGrid::FixedRows(),
                           std::max(TStringGrid::FixedRows(), last)),
                false);
    }
  }
  // The standard handling moves one row further.
  return TBaseGrid::DoMouseWheelDown(shift, mousePos);
}

bool TSmartGrid::DoMouseWheelUp(vcl::TShiftState shift, vcl::TPoint mousePos) {
  if (!wheelpan_) {
    if (shift.Contains(TShiftStateItem::ssCtrl) && IntelliZoom) {
      // The opposite sign of DoMouseWheelDown: Ctrl with the wheel up makes the cells smaller,
      // down makes them larger.
      Zoom(-wheelScrollLines_);
    } else if (EnableWheel) {
      const int col = std::clamp(Col(), TStringGrid::FixedCols(), ColCount() - 1);
      const int last = RowCount() - FixedFooters() - 1;
      FocusCell(col,
                std::clamp(Row() - wheelScrollLines_, TStringGrid::FixedRows(),
                           std::max(TStringGrid::FixedRows(), last)),
                false);
    }
  }
  return TBaseGrid::DoMouseWheelUp(shift, mousePos);
}

void TSmartGrid::Zoom(int delta) {
  VCL_RUN_ON_MAIN_THREAD(Zoom(delta));
  // ZoomFactor is the sum of the steps taken and stays within -10 to 10. A step that would cross a
  // limit is refused as a whole: at 9, a delta of 3 changes nothing.
  if (ZoomFactor + delta < -10 || ZoomFactor + delta > 10) return;
  ZoomFactor += delta;
  // The delta is added in pixels, not used as a factor: with 3, a width of 64 becomes 67. A size
  // that would fall to 0 or below is left as it is.
  for (int c = 0; c < ColCount(); ++c)
    if (ColWidths(c) + delta > 0) SetColWidths(c, ColWidths(c) + delta);
  for (int r = 0; r < RowCount(); ++r)
    if (RowHeights(r) + delta > 0) SetRowHeights(r, RowHeights(r) + delta);
  Invalidate();
}

// ---- hints ----------------------------------------------------------------------------

void TSmartGrid::ShowHintProc(std::string& hintStr, THintInfo& hintInfo) {
  VCL_RUN_ON_MAIN_THREAD(ShowHintProc(hintStr, hintInfo));
  hintInfo.HintColor = HintColor;
  int col = -1, row = -1;
  MouseToCell(hintInfo.CursorPos.X, hintInfo.CursorPos.Y, col, row);
  // Recorded before the test below, so a position outside the cells is remembered as well.
  lastHintPos_ = {col, row};
  if (col < 0 || row < 0) return;
  const int real = RemapCol(col);
  const std::string text = GetCellEx(real, row);
  // The sources of the hint are tried in rising order of weight: an anchor, the cell's comment,
  // the cell's text and finally OnGridHint. A later one replaces the text of an earlier one.
  if (AnchorHint && cellTextType(text) == TTextType::ttHTML) {
    bool isHtml = false;
    std::string anchor = anchorAt(col, row, hintInfo.CursorPos.X, hintInfo.CursorPos.Y, isHtml);
    if (!anchor.empty()) {
      if (OnAnchorHint) {
        TAnchorHintEvent handler = OnAnchorHint;
        handler(this, row, real, anchor);
      }
      hintStr = anchor;
    }
  }
  const vcl::TRect r = CellRect(col, row);
  std::string comment;
  if (IsComment(real, row, comment)) {
    hintInfo.HintPos = {r.Right, r.Top};
    hintStr = comment;
  } else {
    hintInfo.HintPos = {r.Left, r.Bottom + 6};
  }
  const bool dataCell = col >= TStringGrid::FixedCols() && row >= TStringGrid::FixedRows() &&
                        col < ColCount() - FixedRightCols() && row < RowCount() - FixedFooters();
  // HintShowLargeText asks for the cell's text just when it is wider than the column;
  // HintShowCells asks for it in any data cell.
  const bool showCell =
      dataCell &&
      (HintShowCells || (HintShowLargeText && GetCellTextSize(real, row).cx > ColWidths(col)));
  if (showCell) {
    hintInfo.HintPos.Y = r.Top;
    hintStr = HTMLHint ? text : HTMLStrip(text);
  }
  if (OnGridHint) {
    TGridHintEvent handler = OnGridHint;
    handler(this, row, col, hintStr);
  }
  // The position is in client coordinates up to here, so this conversion has to stay behind the
  // last change to it.
  hintInfo.HintPos = ClientToScreen(hintInfo.HintPos);
}

bool TSmartGrid::ShowCellHint(vcl::TPoint client) {
  if (hintsOff_) return true;
  // Climbs as long as a control takes the setting from its parent; the first one with its own
  // setting, or the topmost, decides.
  const vcl::TControl* from = this;
  while (from->ParentShowHint() && from->Parent()) from = from->Parent();
  if (!from->ShowHint()) return false;
  std::string hint = vcl::GetShortHint(Hint());
  THintInfo info;
  info.CursorPos = client;
  ShowHintProc(hint, info);
  // An empty text takes down the hint of the cell left before and still counts as handled.
  if (hint.empty()) {
    hideCellHint();
    return true;
  }
  // The window is made for the first hint and then reused; hideCellHint releases its handle but
  // keeps the object.
  if (!cellHintWnd_) cellHintWnd_ = std::make_unique<THTMLHintWindow>();
  const vcl::TRect size = cellHintWnd_->CalcHintRect(info.HintMaxWidth, hint);
  cellHintWnd_->Color = info.HintColor;
  cellHintWnd_->ActivateHint(vcl::TRect{info.HintPos.X, info.HintPos.Y, info.HintPos.X + size.Right,
                                        info.HintPos.Y + size.Bottom},
                             hint);
  return true;
}

void TSmartGrid::hideCellHint() {
  if (cellHintWnd_) cellHintWnd_->ReleaseHandle();
}

void TSmartGrid::InvalidateGridRect(vcl::TGridRect r) {
  VCL_RUN_ON_MAIN_THREAD(InvalidateGridRect(r));
  // The corners are compared because the cell of the first corner need not lie above or to the
  // left of the other.
  const vcl::TRect a = CellRect(r.Left, r.Top), b = CellRect(r.Right, r.Bottom);
  InvalidateRect(vcl::Rect(std::min(a.Left, b.Left), std::min(a.Top, b.Top),
                           std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)));
}

std::string TSmartGrid::StrippedCells(int col, int row) const {
  return HTMLStrip(GetCellEx(col, row));
}

// ---- scroll bars ----------------------------------------------------------------------

void TSmartGrid::ThumbTracked(bool vertical, int position, int barMax) {
  ScrollThumbTrack(vertical, position, barMax);
}

// The direction does not matter, as both scroll bars share one hint window.
void TSmartGrid::ScrollingEnded(bool) {
  ScrollEnded();
}

}  // namespace grid
