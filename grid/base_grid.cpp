/*
 * Extends the string grid with merged cells, per-cell properties and its own painting. Each cell's
 * TCellProperties sits in the grid's object slot for that cell and is freed with the grid; for a
 * merged area it records either the span or the distance to the base cell. Reading, writing,
 * measuring and drawing first turn a covered cell into its base cell, so an area acts as one cell.
 * Painting marks the base cell with the number of the paint pass, and keyboard and wheel moves end
 * by putting the focus back on a base cell.
 */
#include "grid/base_grid.h"

#include <algorithm>

#include "platform/vcl/canvas.h"
#include "platform/vcl/main_thread.h"

namespace grid {

using vcl::TRect;

TBaseGrid::TBaseGrid(vcl::TComponent* owner) : vcl::TStringGrid(owner) {
  // The grid draws its own lines and backgrounds.
  vcl::TStringGrid::SetGridLineWidth(0);
  // The class name in front matters: this class's own setter would also record the value as the
  // one the user chose.
  vcl::TStringGrid::SetDefaultDrawing(false);
  SetOptions(Options() + vcl::TGridOptions{vcl::TGridOption::goDrawFocusSelected});
  // GetCellEx offers only rows below this count to OnGetDisplText.
  normalRowCount_ = RowCount();
}

TBaseGrid::~TBaseGrid() {
  // Every stored cell, also those beyond the counts, gives back its objects.
  for (int r = 0; r < StoredRowCount(); ++r) FreeRowObjects(r);
}

// Objects of other types are left alone. The slot is emptied before the object is deleted, so the
// grid at no point holds a pointer to freed memory.
void TBaseGrid::FreeRowObjects(int row) {
  for (int c = 0; c < StoredColCount(row); ++c) {
    if (auto* props = dynamic_cast<TCellProperties*>(Objects(c, row))) {
      SetObjects(c, row, nullptr);
      delete props;
    }
  }
}

// ---- texts ------------------------------------------------------------------

std::string TBaseGrid::GetCellEx(int col, int row) const {
  VCL_RUN_ON_MAIN_THREAD(GetCellEx(col, row));
  TCellPos at{col, row};
  // Negative positions skip the property lookup and go to the inherited grid unchanged.
  if (col >= 0 && row >= 0) {
    if (TCellProperties* p = PeekCellProperties(col, row)) at = p->BaseCell(col, row);
  }
  std::string text = vcl::TStringGrid::Cells(at.Col, at.Row);
  // The handler gets the stored text by reference and may replace it for display; the stored text
  // stays as it is.
  if (OnGetDisplText && at.Row < normalRowCount_) {
    // Calls a copy, so a handler that reassigns the event does not destroy itself while it runs.
    TGetDisplTextEvent handler = OnGetDisplText;
    handler(const_cast<TBaseGrid*>(this), at.Col, at.Row, text);
  }
  return text;
}

// Text written to any cell of a merged area is stored in its base cell, where GetCellEx reads it.
void TBaseGrid::SetCellEx(int col, int row, const std::string& text) {
  VCL_RUN_ON_MAIN_THREAD(SetCellEx(col, row, text));
  TCellPos at{col, row};
  if (col >= 0 && row >= 0) {
    if (TCellProperties* p = PeekCellProperties(col, row)) at = p->BaseCell(col, row);
  }
  vcl::TStringGrid::SetCells(at.Col, at.Row, text);
  // While the last row is hidden, a change to it must reach the floating footer as well.
  if (hideLastRow_ && row == RowCount() - 1) FloatFooterUpdate();
}

// ---- properties and graphics --------------------------------------------------

TCellProperties* TBaseGrid::PeekCellProperties(int col, int row) const {
  // Null for an empty slot and for an object of another type. It creates nothing, so it suits code
  // that only looks.
  return dynamic_cast<TCellProperties*>(Objects(col, row));
}

bool TBaseGrid::HasCellProperties(int col, int row) const {
  VCL_RUN_ON_MAIN_THREAD(HasCellProperties(col, row));
  return Objects(col, row) != nullptr;
}

// Creates the properties on first use and stores them in the slot, from where the grid frees them.
// Use PeekCellProperties where a mere question should not fill the slot.
TCellProperties* TBaseGrid::GetCellProperties(int col, int row) {
  VCL_RUN_ON_MAIN_THREAD(GetCellProperties(col, row));
  if (TCellProperties* p = PeekCellProperties(col, row)) return p;
  auto* p = new TCellProperties(this, col, row);
  SetObjects(col, row, p);
  return p;
}

// The grid takes over the new object and deletes the old one, so pointers to the old one are dead
// afterwards. Null empties the slot.
void TBaseGrid::SetCellProperties(int col, int row, TCellProperties* properties) {
  VCL_RUN_ON_MAIN_THREAD(SetCellProperties(col, row, properties));
  TCellProperties* old = PeekCellProperties(col, row);
  // Storing the object the slot holds must not free it under the caller.
  if (old == properties) return;
  SetObjects(col, row, properties);
  delete old;
}

TCellGraphic* TBaseGrid::GetGraphicObjectEx(int col, int row) const {
  VCL_RUN_ON_MAIN_THREAD(GetGraphicObjectEx(col, row));
  TCellProperties* p = PeekCellProperties(col, row);
  return p ? p->GraphicObject : nullptr;
}

void TBaseGrid::SetGraphicObjectEx(int col, int row, TCellGraphic* graphic) {
  VCL_RUN_ON_MAIN_THREAD(SetGraphicObjectEx(col, row, graphic));
  TCellProperties* p = GetCellProperties(col, row);
  TCellGraphic* const old = p->GraphicObject;
  p->GraphicObject = graphic;
  // Only graphics in column 0 of existing rows count towards nodeRows_. The old one is taken off
  // and the new one added; setting the same graphic again must not count twice.
  if (col == 0 && row < RowCount() && old != graphic) {
    if (old) old->CellType.place(&nodeRows_, -1);
    if (graphic) graphic->CellType.place(&nodeRows_, 1);
  }
  InvalidateCell(col, row);
}

// Leaves all settings as the caller passed them; the casts only keep unused parameters from
// causing warnings.
void TBaseGrid::GetVisualProperties(int col, int row, vcl::TGridDrawState& state, bool print,
                                    bool useSelection, vcl::TBrush* brush, vcl::TFont* font,
                                    vcl::TAlignment& hAlign, TVAlignment& vAlign) {
  (void)col, (void)row, (void)state, (void)print, (void)useSelection, (void)brush, (void)font,
      (void)hAlign, (void)vAlign;
}

// Keeps nodeRows_ right when an object of the first column comes into or leaves the shown rows,
// the counterpart to the counting in SetGraphicObjectEx.
void TBaseGrid::FirstColumnObjectShown(vcl::TObject* object, bool shown) {
  auto* p = dynamic_cast<TCellProperties*>(object);
  if (p && p->GraphicObject) p->GraphicObject->CellType.place(&nodeRows_, shown ? 1 : -1);
}

// Empties the slot without deleting the object, unlike SetCellProperties. The object must have
// another holder by then, or nobody frees it.
void TBaseGrid::NilCell(int col, int row) {
  VCL_RUN_ON_MAIN_THREAD(NilCell(col, row));
  vcl::TStringGrid::SetCells(col, row, "");
  SetObjects(col, row, nullptr);
}

void TBaseGrid::NilRow(int row) {
  VCL_RUN_ON_MAIN_THREAD(NilRow(row));
  // Cells can be stored beyond the present column count, and they must be emptied too.
  int cols = std::max(ColCount(), StoredColCount(row));
  for (int c = 0; c < cols; ++c) NilCell(c, row);
}

void TBaseGrid::NilCol(int col) {
  VCL_RUN_ON_MAIN_THREAD(NilCol(col));
  int rows = std::max(RowCount(), StoredRowCount());
  for (int r = 0; r < rows; ++r) NilCell(col, r);
}

// ---- merged cells -------------------------------------------------------------

void TBaseGrid::MergeCells(int col, int row, int spanX, int spanY) {
  VCL_RUN_ON_MAIN_THREAD(MergeCells(col, row, spanX, spanY));
  for (int r = row; r < row + spanY; ++r) {
    for (int c = col; c < col + spanX; ++c) {
      TCellProperties* p = GetCellProperties(c, r);
      bool base = c == col && r == row;
      p->IsBaseCell = base;
      // The base cell stores how many cells the area has beyond itself, the others their distance
      // from the base. MergeCells(2, 3, 3, 2) stores 2 and 1 in cell (2, 3); cell (3, 4) stores 1
      // and 1.
      p->CellSpanX = base ? spanX - 1 : c - col;
      p->CellSpanY = base ? spanY - 1 : r - row;
    }
  }
  Invalidate();
}

void TBaseGrid::SplitCells(int col, int row) {
  VCL_RUN_ON_MAIN_THREAD(SplitCells(col, row));
  TCellPos base = BaseCell(col, row);
  // The span is read before the loop, which wipes it. Any cell of the area may be given, and a
  // cell that is not merged has span 0, 0, so only it is visited.
  TCellPos span = CellSpan(base.Col, base.Row);
  for (int r = base.Row; r <= base.Row + span.Row; ++r) {
    for (int c = base.Col; c <= base.Col + span.Col; ++c) {
      if (TCellProperties* p = PeekCellProperties(c, r)) {
        p->IsBaseCell = true;
        // -1 stands for "not merged". The properties object itself stays, with its graphic.
        p->CellSpanX = -1;
        p->CellSpanY = -1;
      }
    }
  }
  Invalidate();
}

TCellPos TBaseGrid::BaseCell(int col, int row) const {
  VCL_RUN_ON_MAIN_THREAD(BaseCell(col, row));
  if (col < 0 || row < 0) return TCellPos{col, row};
  TCellProperties* p = PeekCellProperties(col, row);
  return p ? p->BaseCell(col, row) : TCellPos{col, row};
}

// Fills in the base position whatever the answer. An unmerged cell is its own base, so it gives
// true.
bool TBaseGrid::IsBaseCellEx(int col, int row, int& baseCol, int& baseRow) const {
  TCellPos base = BaseCell(col, row);
  baseCol = base.Col;
  baseRow = base.Row;
  return base == TCellPos{col, row};
}

bool TBaseGrid::IsMergedCell(int col, int row) const {
  VCL_RUN_ON_MAIN_THREAD(IsMergedCell(col, row));
  TCellProperties* p = PeekCellProperties(col, row);
  return p && p->CellSpanX != -1 && p->CellSpanY != -1;
}

// Counts the cells beyond the base, not the size: an area of 3 by 2 gives 2 and 1 for each of its
// cells. An unmerged cell gives 0, 0.
TCellPos TBaseGrid::CellSpan(int col, int row) const {
  VCL_RUN_ON_MAIN_THREAD(CellSpan(col, row));
  TCellPos base = BaseCell(col, row);
  TCellProperties* p = PeekCellProperties(base.Col, base.Row);
  if (!p || p->CellSpanX == -1 || p->CellSpanY == -1) return TCellPos{0, 0};
  return TCellPos{p->CellSpanX, p->CellSpanY};
}

TRect TBaseGrid::GetCellRect(int col, int row) const {
  return UnclippedCellRect(col, row);
}

// For a merged cell this is the rectangle of the whole area, joined from those of its first and
// last cell; other cells get their own.
TRect TBaseGrid::CellRect(int col, int row) const {
  VCL_RUN_ON_MAIN_THREAD(CellRect(col, row));
  TCellProperties* p = col >= 0 && row >= 0 ? PeekCellProperties(col, row) : nullptr;
  if (!p || (p->CellSpanX == -1 && p->CellSpanY == -1)) return GetCellRect(col, row);
  TCellPos base = BaseCell(col, row);
  TCellPos span = CellSpan(col, row);
  TRect a = GetCellRect(base.Col, base.Row);
  TRect b = GetCellRect(base.Col + span.Col, base.Row + span.Row);
  // An empty rectangle lies at 0, 0, and joining it would stretch the area to the corner of the
  // grid, so the other one is used alone.
  if (a == TRect{}) return b;
  if (b == TRect{}) return a;
  return vcl::Rect(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                   std::max(a.Bottom, b.Bottom));
}

vcl::TSize TBaseGrid::CellSize(int col, int row) const {
  TRect r = CellRect(col, row);
  return vcl::TSize{r.Width(), r.Height()};
}

// Compares only columns where both rows lie in areas of more than one row. True needs at least one
// such column, and in all of them the same base row: with one area over rows 2 and 3, those two
// give true, while row 4, unmerged, gives false.
bool TBaseGrid::RowSpanIdentical(int row1, int row2) const {
  VCL_RUN_ON_MAIN_THREAD(RowSpanIdentical(row1, row2));
  bool any = false;
  for (int c = 0; c < ColCount(); ++c) {
    if (CellSpan(c, row1).Row > 0 && CellSpan(c, row2).Row > 0) {
      any = true;
      if (BaseCell(c, row1).Row != BaseCell(c, row2).Row) return false;
    }
  }
  return any;
}

void TBaseGrid::RepaintCell(int col, int row) {
  InvalidateCell(col, row);
}

int TBaseGrid::FixedColsWidth() const {
  VCL_RUN_ON_MAIN_THREAD(FixedColsWidth());
  int w = 0;
  // Line widths need no adding, since the inherited grid's line width is held at 0 and the own
  // lines are drawn inside the cells.
  for (int c = 0; c < vcl::TStringGrid::FixedCols(); ++c) w += ColWidths(c);
  return w;
}

int TBaseGrid::FixedRowsHeight() const {
  VCL_RUN_ON_MAIN_THREAD(FixedRowsHeight());
  int h = 0;
  for (int r = 0; r < vcl::TStringGrid::FixedRows(); ++r) h += RowHeights(r);
  return h;
}

// ---- settings -----------------------------------------------------------------

void TBaseGrid::SetDefaultDrawing(bool value) {
  VCL_RUN_ON_MAIN_THREAD(SetDefaultDrawing(value));
  // The property reads back the value set here, while the inherited drawing stays off whatever it
  // is.
  defaultDrawingOwn_ = value;
  vcl::TStringGrid::SetDefaultDrawing(false);
}

void TBaseGrid::SetGridLineWidth(int width) {
  VCL_RUN_ON_MAIN_THREAD(SetGridLineWidth(width));
  // Used by DrawGridCell. The inherited width stays 0, or the lines would take up room between the
  // cells as well.
  gridLineWidthOwn_ = width;
  vcl::TStringGrid::SetGridLineWidth(0);
  Invalidate();
}

void TBaseGrid::SetGridLineColor(vcl::TColor color) {
  VCL_RUN_ON_MAIN_THREAD(SetGridLineColor(color));
  gridLineColor_ = color;
  Invalidate();
}

void TBaseGrid::SetHideLastRow(bool value) {
  VCL_RUN_ON_MAIN_THREAD(SetHideLastRow(value));
  hideLastRow_ = value;
  Invalidate();
}

bool TBaseGrid::IsFixed(int, int) const {
  return false;
}
int TBaseGrid::NodeIndent(int) const {
  return 0;
}
bool TBaseGrid::HasNodes() const {
  return false;
}

// ---- painting -----------------------------------------------------------------

void TBaseGrid::Paint() {
  vcl::TStringGrid::Paint();
  // Raised after the cells are drawn, so during a pass the current number is paintID_ + 1. With
  // paintID_ at 7 the areas are marked 8; the next pass looks for 9 and draws them again.
  ++paintID_;
}

void TBaseGrid::DrawCell(int col, int row, const TRect& rect, vcl::TGridDrawState state) {
  // A merged area is drawn once, over its whole rectangle, by its base cell.
  TCellPos base = BaseCell(col, row);
  TRect area = rect;
  // A covered cell is skipped only if its base is already marked in this pass. When the base is
  // scrolled out of view, the first covered cell to be drawn paints the area instead.
  if (!(base == TCellPos{col, row})) {
    if (TCellProperties* p = PeekCellProperties(base.Col, base.Row); p && p->PaintID == paintID_ + 1)
      return;
  }
  if (IsMergedCell(base.Col, base.Row)) {
    area = CellRect(base.Col, base.Row);
    if (TCellProperties* p = PeekCellProperties(base.Col, base.Row)) p->PaintID = paintID_ + 1;
  }
  DrawGridCell(Canvas(), base.Col, base.Row, area, state);
  // Comes second, so that whatever the inherited method draws lies on top of the background and
  // text.
  vcl::TStringGrid::DrawCell(base.Col, base.Row, area, state);
}

void TBaseGrid::DrawGridCell(vcl::TCanvas* canvas, int col, int row, TRect rect,
                             vcl::TGridDrawState state) {
  using enum vcl::TGridDrawStateItem;
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  // Fixed is tested first, so a fixed cell keeps its colour even when selected.
  if (state.Contains(gdFixed))
    canvas->Brush()->SetColor(FixedColor());
  else if (state.Contains(gdSelected))
    canvas->Brush()->SetColor(vcl::clHighlight);
  else
    canvas->Brush()->SetColor(Color());
  canvas->FillRect(rect);
  if (gridLineWidthOwn_ > 0) {
    canvas->Brush()->SetColor(state.Contains(gdFixed) ? vcl::clGray : gridLineColor_);
    // The lines take the right and bottom edge inside the cell: with width 1 and a cell from 0 to
    // 100, the strip from 99 to 100. They come after the fill, which would cover them.
    canvas->FillRect(vcl::Rect(rect.Right - gridLineWidthOwn_, rect.Top, rect.Right, rect.Bottom));
    canvas->FillRect(vcl::Rect(rect.Left, rect.Bottom - gridLineWidthOwn_, rect.Right, rect.Bottom));
  }
  std::string text = GetCellEx(col, row);
  if (text.empty()) return;
  canvas->Font()->SetColor(state.Contains(gdSelected) && !state.Contains(gdFixed)
                               ? vcl::clHighlightText
                               : Font()->Color());
  vcl::TSize size = canvas->TextExtent(text);
  // A clear brush keeps the text from painting a box behind itself; it is set back to solid below
  // for the next user of the canvas.
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
  // Centres the text both ways: 40 wide in a cell of 100 starts at 30. Text wider than the cell
  // gets a negative offset and loses some at both ends.
  canvas->TextRect(rect, rect.Left + (rect.Width() - size.cx) / 2,
                   rect.Top + (rect.Height() - size.cy) / 2, text);
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
}

// ---- selection and keys ---------------------------------------------------------

bool TBaseGrid::SelectCell(int col, int row) {
  bool ok = vcl::TStringGrid::SelectCell(col, row);
  // Redraws the whole grid, because a selection inside a merged area changes more than the one
  // cell.
  Invalidate();
  return ok;
}

// Moves the focus from a covered cell to its base; on a base or unmerged cell it does nothing.
void TBaseGrid::SelectBaseCell() {
  int col = Col(), row = Row();
  if (!PeekCellProperties(col, row)) return;
  TCellPos base = BaseCell(col, row);
  if (base == TCellPos{col, row}) return;
  FocusCell(base.Col, base.Row, false);
}

void TBaseGrid::KeyDown(uint16_t& key, vcl::TShiftState shift) {
  int col = Col(), row = Row();
  int fixedCols = vcl::TStringGrid::FixedCols(), fixedRows = vcl::TStringGrid::FixedRows();
  int colCount = ColCount(), rowCount = RowCount();
  // Page Down near the end first goes to the last row that is not hidden. With 20 rows, 1 fixed,
  // 10 visible and top row 10, 10 + 10 - 1 is 19, so the focus goes to row 18.
  if (key == vcl::VK_NEXT && hideLastRow_ && rowCount > 1 &&
      VisibleRowCount() + TopRow() - fixedRows == rowCount - 1)
    FocusCell(col, rowCount - 2, false);
  if (TCellProperties* p = PeekCellProperties(col, row)) {
    TCellPos base = p->BaseCell(col, row);
    TCellProperties* bp = PeekCellProperties(base.Col, base.Row);
    // An unmerged cell stores -1, which would put the end of the area before its start.
    int spanX = bp ? std::max(0, bp->CellSpanX) : 0;
    int spanY = bp ? std::max(0, bp->CellSpanY) : 0;
    // Left and Up leave the area from its base cell; the default move then
    // steps out of it by one.
    switch (key) {
      case vcl::VK_LEFT:
        if (base.Col < col && col > fixedCols && base.Col > 0) FocusCell(base.Col, row, false);
        break;
      case vcl::VK_UP:
        if (base.Row < row && row > fixedRows && base.Row > 0) FocusCell(col, base.Row, false);
        break;
      case vcl::VK_RIGHT:
        // Goes to the last column of the area, so the inherited move leaves it: in an area over
        // columns 2 to 4, Right goes to 4 and then to 5. Without this it would reach 3, and
        // SelectBaseCell would send it back to 2. Down works the same way with rows.
        if (base.Col + spanX >= col && col < colCount - 1 && base.Col < colCount - 1)
          FocusCell(base.Col + spanX, row, false);
        break;
      case vcl::VK_DOWN:
        if (base.Row + spanY >= row && row < rowCount - 1 && base.Row < rowCount - 1)
          FocusCell(col, base.Row + spanY, false);
        break;
      default:
        break;
    }
  }
  vcl::TStringGrid::KeyDown(key, shift);
  // Must follow the inherited move, which knows nothing of areas and may stop on a covered cell.
  SelectBaseCell();
}

bool TBaseGrid::DoMouseWheelDown(vcl::TShiftState shift, vcl::TPoint mousePos) {
  bool used = vcl::TStringGrid::DoMouseWheelDown(shift, mousePos);
  // Scrolls one row further when the focus has reached the bottom of the view and the last row is
  // hidden: with 10 visible rows and 1 fixed, from a distance of 9 rows below the top row.
  if (Row() - TopRow() >= VisibleRowCount() - vcl::TStringGrid::FixedRows() &&
      Row() < RowCount() - 1 && hideLastRow_)
    SetTopRow(TopRow() + 1);
  SelectBaseCell();
  return used;
}

bool TBaseGrid::DoMouseWheelUp(vcl::TShiftState shift, vcl::TPoint mousePos) {
  bool used = vcl::TStringGrid::DoMouseWheelUp(shift, mousePos);
  SelectBaseCell();
  return used;
}

// The description is built once, on the first call. The properties are bound to this class's own
// getters and setters, so setting one by name also keeps the inherited drawing and lines off.
const vcl::TClassInfo& TBaseGrid::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TBaseGrid>("TBaseGrid", &vcl::TStringGrid::StaticClass())
          .Property("DefaultDrawing", &TBaseGrid::DefaultDrawing, &TBaseGrid::SetDefaultDrawing)
          .Property("GridLineWidth", &TBaseGrid::GridLineWidth, &TBaseGrid::SetGridLineWidth)
          .Property("GridLineColor", &TBaseGrid::GridLineColor, &TBaseGrid::SetGridLineColor)
          .Build();
  return info;
}

}  // namespace grid
