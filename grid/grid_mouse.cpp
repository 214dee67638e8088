// The smart grid's mouse: cell clicks, check box, radio, button and node
// cells, links, whole-row, whole-column and select-all clicks on the fixed
// cells, disjunct row and cell selection, sizing the fixed column, fitting
// a column by a double click on its header border, the enhanced column
// and row drag with its marks, the sizing hint and the cursors.

#include <algorithm>
#include <cstdlib>

#include "grid/grid_bitmaps.h"
#include "grid/mini_html.h"
#include "grid/open_anchor.h"
#include "grid/smart_grid.h"
#include "platform/runtime/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/main_thread.h"

namespace grid {

using vcl::TGridOption;
using vcl::TGridState;
using vcl::TMouseButton;
using vcl::TShiftState;
using vcl::TShiftStateItem;

namespace {

// Right and bottom are outside, so a point on the line between two adjoining cells belongs to one
// of them only: with Left 10 and Right 20, x 10 is in and x 20 is not.
bool contains(const vcl::TRect& r, int x, int y) {
  return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

}  // namespace

// ---- selection and validation -------------------------------------------------------

bool TSmartGrid::IsSelected(int col, int row) const {
  // Fixed cells never count as selected, whatever the selection mode.
  if (col < TStringGrid::FixedCols() || row < TStringGrid::FixedRows() || IsFixed(col, row))
    return false;
  // Disjunct row selection replaces the cell selection here: the column plays no part, and a row
  // past the end is refused before GetRowSelect is asked.
  if (MouseActions()->DisjunctRowSelect) return row < RowCount() && GetRowSelect(row);
  return isSelectedCell(col, row);
}

// Takes the state of a cell as it is entered: place, text and modified flag. The text is read
// through the remapped column, while oldCol_ keeps the column as displayed.
void TSmartGrid::InitValidate(int col, int row) {
  VCL_RUN_ON_MAIN_THREAD(InitValidate(col, row));
  oldCol_ = col;
  oldRow_ = row;
  oldCellText_ = GetCellEx(RemapCol(col), row);
  oldModifiedValue_ = modified_;
}

// ---- links ----------------------------------------------------------------------------

std::string TSmartGrid::anchorAt(int col, int row, int x, int y, bool& isHtml) {
  // Finds the link under a point. For HTML text the drawing routine does the hit test; a plain
  // cell counts as one link over its whole area when its text is a URL, and x and y are not looked
  // at.
  const int real = RemapCol(col);
  const std::string text = GetCellEx(real, row);
  isHtml = cellTextType(text) == TTextType::ttHTML;
  if (!isHtml) return URLShow() && !LiteralCells && IsURL(text) ? text : std::string();
  vcl::TCanvas* canvas = Canvas();
  // The hit test lays out the text by its measures, so the cell's own font has to be on the canvas
  // first.
  setCellFont(canvas, real, row);
  vcl::TRect r = CellRect(col, row);
  r.Left += 2;
  r.Top += 2;
  THTMLDrawParams p = htmlParams(text, r);
  p.XPos = x;
  p.YPos = y;
  p.CheckHotSpot = true;
  p.WordWrap = WordWrap();
  THTMLDrawResult res;
  HTMLDrawEx(canvas, p, res);
  return res.OnLink ? res.Anchor : std::string();
}

// Returns true when the press was on a link and has been dealt with; leftButtonDown then stops,
// and the base grid gets no press.
bool TSmartGrid::clickAnchor(int col, int row, int x, int y) {
  bool isHtml = false;
  const std::string anchor = anchorAt(col, row, x, y, isHtml);
  if (anchor.empty()) return false;
  bool autoHandle = true;
  if (OnAnchorClick) {
    // The handler runs from a local copy, so assigning the event from inside it does not replace
    // the one being run. The other events here are called in the same way.
    TAnchorClickEvent handler = OnAnchorClick;
    handler(this, row, col, anchor, autoHandle);
  }
  if (!autoHandle) return true;
  const size_t at = rtl::UpperCase(anchor).find("CELL://");
  if (at == std::string::npos) {
    // Every other link leaves the program through the one guarded door.
    OpenAnchor(anchor);
    return true;
  }
  TGridCellName cell;
  // A name that does not parse or lies past the last column or row moves nothing, yet the press
  // still counts as handled.
  if (NameToCell(anchor.substr(at + 7), cell) && cell.X < ColCount() && cell.Y < RowCount()) {
    FocusCell(cell.X, cell.Y, false);
    ScrollInView(cell.X, cell.Y);
  }
  return true;
}

// ---- button down ----------------------------------------------------------------------

void TSmartGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  hideCellHint();
  // Any press ends panning; a middle press starts it. The press goes on
  // to the grid's own handling either way.
  if (wheelpan_)
    endPanning();
  else if (button == TMouseButton::mbMiddle && IntelliPan != TIntelliPan::ipNone)
    startPanning(x, y);
  // Only the left button decides for itself whether the base grid gets the press; for the others
  // the base runs without condition.
  switch (button) {
    case TMouseButton::mbLeft:
      leftButtonDown(shift, x, y);
      break;
    case TMouseButton::mbRight:
      TBaseGrid::MouseDown(button, shift, x, y);
      rightButtonDown(x, y);
      break;
    default:
      TBaseGrid::MouseDown(button, shift, x, y);
      break;
  }
}

void TSmartGrid::rightButtonDown(int x, int y) {
  int col = -1, row = -1;
  MouseToCell(x, y, col, row);
  // The event comes before the range check below, so a handler must be ready for col and row of -1
  // when the press misses the cells.
  if (OnRightClickCell) {
    TClickCellEvent handler = OnRightClickCell;
    handler(this, row, col);
  }
  // A left press on a link follows it, so the right button is the way to edit its text.
  if (URLShow() && URLEdit && col >= 0 && row >= 0 && IsURL(GetCellEx(RemapCol(col), row))) {
    FocusCell(col, row, false);
    if (ShowInplaceEditor) ShowInplaceEditor();
  }
}

// Selects whole rows, whole columns or everything from a press on the fixed cells. The place of
// the press and the mode that the last MouseMove left in mouseSelectMode_ must agree, otherwise
// nothing changes.
void TSmartGrid::selectFixedLine(int col, int row) {
  const int fixedCols = TStringGrid::FixedCols(), fixedRows = TStringGrid::FixedRows();
  const TMouseActions* m = MouseActions();
  // Starts as all the scrollable cells and is narrowed below. With one fixed column and row in a
  // grid of 5 by 10 this is columns 1 to 4 and rows 1 to 9; a press beside row 3 cuts it to row 3.
  vcl::TGridRect all{fixedCols, fixedRows, ColCount() - 1, RowCount() - 1};
  bool chosen = false;
  if (col < fixedCols && row < fixedRows && m->AllSelect &&
      mouseSelectMode_ == TMouseSelectMode::msAll) {
    chosen = true;
  } else if (col < fixedCols && row >= fixedRows && m->RowSelect &&
             mouseSelectMode_ == TMouseSelectMode::msRow) {
    all.Top = all.Bottom = row;
    // A start of 0 or more lets MouseMove stretch the selection from this row until leftButtonUp
    // sets it back to -1. The select-all corner sets no start, as there is nothing left to
    // stretch.
    mouseSelectStart_ = row;
    chosen = true;
  } else if (row < fixedRows && col >= fixedCols && m->ColSelect &&
             mouseSelectMode_ == TMouseSelectMode::msColumn) {
    all.Left = all.Right = col;
    mouseSelectStart_ = col;
    chosen = true;
  }
  if (!chosen) return;
  if (CanFocus() && !Focused()) SetFocus();
  HideSelection();
  SetSelection(all);
  // As when the focus leaves: the editor goes.
  if (HideInplaceEditor) HideInplaceEditor();
}

// Tries the special cells one after another: nodes, radios, drag sources, buttons, links, check
// boxes. Those that take the press return early; what remains reaches the base grid through
// stringGridDown. The order decides which wins, so a new case has to be placed with care.
void TSmartGrid::leftButtonDown(TShiftState shift, int x, int y) {
  // Event handlers may destroy the grid. Once the token has expired no member may be touched,
  // hence the checks after the calls below.
  std::weak_ptr<char> alive = LifeToken();
  SetSearchInc("");
  moveColInd_ = moveRowInd_ = -1;
  selectionClick_ = false;
  pushedCellButton_ = {-1, -1};
  int col = -1, row = -1;
  MouseToCell(x, y, col, row);
  // Kept as hit, before BaseCell changes col and row; leftButtonUp hands them to HeaderClickSort
  // beside the cell of the release.
  downCol_ = col;
  downRow_ = row;

  // The cell whose right (bottom) border a sizing drags.
  if (row == 0)
    MouseToCell(x - 4, y, Colclicked, Rowclicked);
  else if (col != 0)
    MouseToCell(x - 4, y - 4, Colclicked, Rowclicked);
  else
    MouseToCell(x, y - 4, Colclicked, Rowclicked);
  // The probe above looks 4 pixels back, so a press just past a border still finds the cell before
  // it: with a border at x 100, a press at 102 probes 98. No cell gives a size of 0.
  Colclickedsize = Colclicked >= 0 ? ColWidths(Colclicked) : 0;
  Rowclickedsize = Rowclicked >= 0 ? RowHeights(Rowclicked) : 0;
  clickPosX_ = x;
  clickPosY_ = y;

  // Hands the press to the base grid and returns false if the grid did not survive it. If a sizing
  // began, it notes the size at that moment, which mouseUpCommon compares with the size at the
  // end.
  auto stringGridDown = [&] {
    TBaseGrid::MouseDown(TMouseButton::mbLeft, shift, x, y);
    if (alive.expired()) return false;
    const TGridState state = GridState();
    if (state == TGridState::gsColSizing) sizeAtPress_ = ColWidths(SizingIndex());
    if (state == TGridState::gsRowSizing) sizeAtPress_ = RowHeights(SizingIndex());
    return true;
  };

  // Outside the cells there is nothing to click, but the base grid still gets the press.
  if (col < 0 || row < 0) {
    if (HideInplaceEditor) HideInplaceEditor();
    stringGridDown();
    return;
  }
  // From here on a press anywhere in a merged cell counts as one on its base cell.
  const TCellPos base = BaseCell(col, row);
  col = base.Col;
  row = base.Row;
  const int fixedCols = TStringGrid::FixedCols(), fixedRows = TStringGrid::FixedRows();
  const vcl::TGridOptions options = Options();
  const TMouseActions* m = MouseActions();
  if (m->CaretPositioning) lButFlg_ = true;
  // MouseMove sets sizeFixed_ while the mouse is near the border; the press turns it into a
  // running sizing. sizeFixedX_ must hold the x of the line last drawn, because the next move and
  // the release draw at that x again.
  if (sizeFixed_) {
    sizingFixed_ = true;
    sizeFixedX_ = x;
    DrawSizingLine(x);
  }
  const bool fixed = row < fixedRows || col < fixedCols || IsFixed(col, row);
  if (fixed) {
    if (HideInplaceEditor) HideInplaceEditor();
    // The pushed look needs both kinds of fixed lines, as it draws over the edge of the cell.
    if (FixedAsButtons && options.Contains(TGridOption::goFixedVertLine) &&
        options.Contains(TGridOption::goFixedHorzLine)) {
      // The rectangle is stored so that leftButtonUp invalidates this very area, even if the mouse
      // comes up over another cell.
      pushedFixedCell_ = CellRect(col, row);
      fixedCellPushed_ = true;
      // A sunken edge until the button comes up.
      vcl::TCanvas* canvas = Canvas();
      const vcl::TRect r = pushedFixedCell_;
      canvas->Pen()->SetColor(0x808080);
      canvas->MoveTo(r.Left, r.Bottom - 1);
      canvas->LineTo(r.Left, r.Top);
      canvas->LineTo(r.Right - 1, r.Top);
      canvas->Pen()->SetColor(vcl::clWhite);
      canvas->LineTo(r.Right - 1, r.Bottom - 1);
      canvas->LineTo(r.Left, r.Bottom - 1);
    }
  }

  // At design time the clicks on nodes, radios and drag sources are left out.
  const bool designing = ComponentState().Contains(vcl::TComponentStateItem::csDesigning);
  if (!designing) {
    if (col == 0 && row >= fixedRows && IsNode(row)) {
      const int real = RemapRowInv(row);
      // Read before the node changes, since it picks both the action and the event that follows.
      const bool expand = GetNodeState(row);
      if (expand)
        ExpandNode(real);
      else
        ContractNode(real);
      if (alive.expired()) return;
      TNodeClickEvent handler = expand ? OnExpandNode : OnContractNode;
      if (handler) handler(this, row, real);
      if (alive.expired()) return;
      // The current column is kept and only the row follows the click.
      FocusCell(Col(), row, false);
      return;
    }
    if (!fixed && IsRadio(col, row) && IsEditable(col, row)) {
      if (CanFocus() && !Focused()) SetFocus();
      const vcl::TRect r = CellRect(col, row);
      // The position goes in relative to the cell, y before x, and the column goes in as the real
      // one.
      HandleRadioClick(RemapCol(col), row, y - r.Top, x - r.Left);
      return;
    }
    // In a grid with nodes the rest of column 0 takes no press.
    if (col == 0 && HasNodes()) return;
    const vcl::TRect r = CellRect(col, row);
    // Within 3 pixels of either side the press may be meant for sizing, so it must not be held
    // back as a drag.
    const bool onBorder = options.Contains(TGridOption::goColSizing) &&
                          (std::abs(x - r.Left) < 4 || std::abs(x - r.Right) < 4);
    // On a selected cell the press is withheld from the base grid, so a selection of several cells
    // survives until it is known whether a drag follows. MouseMove starts the drag; without one,
    // leftButtonUp selects the single cell.
    if ((IsSelected(col, row) || (row < fixedRows && !EnhRowColMove())) &&
        !options.Contains(TGridOption::goEditing) && DragDropSettings()->OleDropSource &&
        !onBorder) {
      // A drag may start from here once the mouse moves.
      selectionClick_ = true;
      if (OnClickCell) {
        TClickCellEvent handler = OnClickCell;
        handler(this, row, col);
      }
      return;
    }
  }
  if (col >= ColCount() || row >= RowCount()) {
    stringGridDown();
    return;
  }
  if (HasButton(col, row)) {
    FocusCell(col, row, false);
    if (alive.expired()) return;
    // The button goes down only when hit itself, but a press anywhere in its cell moves the focus
    // and fires OnClickCell.
    if (contains(ButtonRect(col, row), x, y)) {
      PushButton(col, row, true);
      // Marks the button for leftButtonUp, which releases it and fires OnButtonClick.
      pushedCellButton_ = {col, row};
    }
    if (OnClickCell) {
      TClickCellEvent handler = OnClickCell;
      handler(this, row, col);
    }
    return;
  }

  const vcl::TRect sized =
      Colclicked >= 0 && Rowclicked >= 0 ? CellRect(Colclicked, Rowclicked) : vcl::TRect{};
  // The distance from the press to the border being dragged, negative before it. showSizingHint
  // takes it off again, so the shown size does not jump by the few pixels the press was off.
  clickPosDx_ = x - sized.Right;
  clickPosDy_ = y - sized.Bottom;

  // A plain press starts a new set of rows. Ctrl keeps the set; on a row already in it,
  // deselectState_ asks leftButtonUp to take that row out.
  if (m->DisjunctRowSelect && row >= fixedRows) {
    if (!shift.Contains(TShiftStateItem::ssCtrl)) {
      mouseDown_ = true;
      ClearRowSelect();
    } else if (GetRowSelect(row)) {
      deselectState_ = true;
    }
  }

  // Links come before focus, editing and check boxes, so a click on one does none of these.
  if (clickAnchor(col, row, x, y)) return;
  if (alive.expired()) return;

  // The displayed index of the header that may be dragged, a column or a row. It stays -1 for the
  // corner and for ordinary cells, and enhancedDrag and leftButtonUp then move nothing.
  moveCell_ = -1;
  if (options.Contains(TGridOption::goRangeSelect)) selectFixedLine(col, row);
  if (row < fixedRows && col >= fixedCols) moveCell_ = col;
  if (col < fixedCols && row >= fixedRows) moveCell_ = row;
  const vcl::TRect cell = CellRect(col, row);
  // Where in the header it was gripped; enhancedDrag keeps the button at this offset from the
  // mouse.
  moveOfsX_ = x - cell.Left;
  moveOfsY_ = y - cell.Top;

  bool canEdit = options.Contains(TGridOption::goEditing);
  // Passes canEdit by name, so the grid option is only the starting value and the cell can have
  // its own answer.
  GetCellReadOnly(col, row, canEdit);
  if (!fixed && canEdit && HasCheckBox(col, row)) {
    if (HideInplaceEditor) HideInplaceEditor();
    if (CanFocus() && !Focused()) SetFocus();
    ToggleCheck(col, row, false);
    bool state = false;
    // Read back after the toggle, so the handler gets the state the cell really has now.
    GetCheckBoxState(col, row, state);
    if (OnCheckBoxClick) {
      TCheckBoxClickEvent handler = OnCheckBoxClick;
      handler(this, col, row, state);
    }
    if (alive.expired()) return;
    FocusCell(col, row, false);
    if (HideFocusRect) RepaintCell(col, row);
    Click();
    return;
  }

  if (!fixed && canEdit && m->DirectEdit) {
    if (CanFocus() && !Focused()) SetFocus();
    if (HideInplaceEditor) HideInplaceEditor();
  }
  if (fixed) {
    // The string grid starts sizing and moving from the fixed cells.
    if (!stringGridDown()) return;
    if (OnClickCell) {
      TClickCellEvent handler = OnClickCell;
      handler(this, row, col);
    }
    return;
  }
  const vcl::TGridRect sel = Selection();
  // Worked out from the selection before the base grid handles the press, which may change it.
  const bool onSelected = contains(cell, x, y) && sel.Left == col && sel.Right == col &&
                          sel.Top == row && sel.Bottom == row;
  const bool alwaysEdit = Navigation()->AlwaysEdit;
  // Switched off for the length of the base grid's press and then put back, but only if the grid
  // still exists. A return between the two would lose the user's setting.
  Navigation()->AlwaysEdit = false;
  const bool down = stringGridDown();
  if (!alive.expired()) Navigation()->AlwaysEdit = alwaysEdit;
  if (!down) return;
  if (OnClickCell) {
    TClickCellEvent handler = OnClickCell;
    handler(this, row, col);
    if (alive.expired()) return;
  }
  if (OnCellValidate) {
    entered_ = false;
    // After the press, so that the saved text is that of the cell just entered.
    InitValidate(col, row);
  }
  if (IsMergedCell(col, row)) {
    const TCellPos span = CellSpan(col, row);
    // The span counts the cells beyond the base: column 2 with span.Col 1 selects columns 2 to 3.
    SetSelection(vcl::TGridRect{col, row, col + span.Col, row + span.Row});
    if (onSelected && canEdit && ShowInplaceEditor) ShowInplaceEditor();
  }
  // The outer 3 pixels on each side do not open the editor: with Left 50, editing starts from x
  // 54.
  if (canEdit && m->DirectEdit && x > cell.Left + 3 && x < cell.Right - 3 &&
      !HasStaticEdit(col, row) && ShowInplaceEditor)
    ShowInplaceEditor();
}

// Finds the item under a point given relative to the cell, by adding up the item sizes from 0. It
// takes the real column and maps it back only for FocusCell, which wants the displayed one.
void TSmartGrid::HandleRadioClick(int col, int row, int y, int x) {
  VCL_RUN_ON_MAIN_THREAD(HandleRadioClick(col, row, y, x));
  vcl::TCanvas* canvas = Canvas();
  // TextWidth and TextHeight below measure with the font on the canvas, so the cell's font must be
  // set first.
  setCellFont(canvas, col, row);
  FocusCell(RemapColInv(col), row, false);
  TCellGraphic* g = GetCellGraphic(col, row);
  vcl::TStrings* items = GetRadioStrings(col, row);
  if (!g || !items) return;
  const int size =
      ControlLook()->ControlStyle() >= TControlStyle::csWinXP ? 16 : ControlLook()->RadioSize();
  // CellBoolean tells the layout: true puts the items side by side, false one below the other.
  const bool horizontal = g->CellBoolean;
  const int at = horizontal ? x : y;
  int from = 0, chosen = -1;
  for (int i = 0; i < items->Count(); ++i) {
    const std::string item = items->Get(i);
    // Side by side, an item takes its text, the circle and 2 pixels: text 30 wide and a size of 16
    // make 48, so the second item begins at 48. Stacked, it takes the larger of circle and text:
    // with 16 and 14, y 20 falls on the second item.
    const int span =
        horizontal ? canvas->TextWidth(item) + size + 2 : std::max(size, canvas->TextHeight(item));
    if (at >= from && at < from + span) {
      chosen = i;
      break;
    }
    from += span;
  }
  // A click past the last item, or an empty list, changes nothing.
  if (chosen < 0) return;
  // With an index of -1 the chosen text itself is the cell's value. Otherwise the index holds the
  // choice, and the cell's text is written back unchanged through SetCellEx.
  if (g->CellIndex == -1)
    SetCellEx(col, row, items->Get(chosen));
  else {
    g->CellIndex = chosen;
    SetCellEx(col, row, GetCellEx(col, row));
  }
  if (OnRadioClick) {
    TRadioClickEvent handler = OnRadioClick;
    handler(this, col, row, chosen);
  }
}

// ---- moves ----------------------------------------------------------------------------

void TSmartGrid::placeArrows() {
  // Puts the pair of arrows that fits the running move around the header at moveColInd_ or
  // moveRowInd_. Outside a move it leaves them as they are.
  const int fixedCols = TStringGrid::FixedCols(), fixedRows = TStringGrid::FixedRows();
  if (GridState() == TGridState::gsColMoving) {
    const int c = moveColInd_;
    // The arrows are windows of their own and nothing clips them to the grid, so they show only
    // for a column scrolled into view: with LeftCol 3 and 4 visible columns, for 3 to 6.
    const bool shown =
        c >= fixedCols && c < ColCount() && c >= LeftCol() && c - LeftCol() < VisibleColCount();
    if (shown) {
      const vcl::TRect r = CellRect(c, 0);
      // Both tips have x 5, so going 5 to the left puts them on the column's left edge. The down
      // arrow's tip has y 8, so going up by 8 sets it on the top of the header.
      const vcl::TPoint top = ClientToScreen({r.Left - 5, r.Top - 8});
      const vcl::TPoint bottom = ClientToScreen({r.Left - 5, r.Bottom});
      ArwD->SetBounds(top.X, top.Y, ArwD->Width(), ArwD->Height());
      ArwU->SetBounds(bottom.X, bottom.Y, ArwU->Width(), ArwU->Height());
    }
    for (TArrowWindow* a : {ArwD, ArwU}) {
      a->SetVisible(shown);
      // Above the grid's window, which the press may have raised.
      if (shown) a->BringToFront();
    }
  } else if (GridState() == TGridState::gsRowMoving) {
    const int r0 = moveRowInd_;
    const bool shown =
        r0 >= fixedRows && r0 < RowCount() && r0 >= TopRow() && r0 - TopRow() < VisibleRowCount();
    if (shown) {
      const vcl::TRect r = CellRect(0, r0);
      // The tip of ArwL is at (8, 5), so it ends 2 pixels left of the header, level with the row's
      // top edge. ArwR has its tip at (0, 5) and stands right at the header's right edge.
      const vcl::TPoint left = ClientToScreen({r.Left - 10, r.Top - 5});
      const vcl::TPoint right = ClientToScreen({r.Right, r.Top - 5});
      ArwL->SetBounds(left.X, left.Y, ArwL->Width(), ArwL->Height());
      ArwR->SetBounds(right.X, right.Y, ArwR->Width(), ArwR->Height());
    }
    for (TArrowWindow* a : {ArwL, ArwR}) {
      a->SetVisible(shown);
      if (shown) a->BringToFront();
    }
  }
}

// Runs on each move of an enhanced drag: gives the button the text and size of the dragged header,
// moves it along and marks the target.
void TSmartGrid::enhancedDrag(int x, int y) {
  if (!MoveButton) return;
  const bool cols = GridState() == TGridState::gsColMoving;
  if (moveCell_ < 0) return;
  const std::string caption = cols ? GetCellEx(RemapCol(moveCell_), 0) : GetCellEx(0, moveCell_);
  const int width = cols ? ColWidths(moveCell_) : ColWidths(0);
  const int height = cols ? RowHeights(0) : RowHeights(moveCell_);
  // The grip offset keeps the button under the same point of the mouse: gripped 12 pixels into the
  // header, with the mouse at x 200, its left edge is at 188 in the grid.
  const vcl::TPoint at = ClientToScreen({x - moveOfsX_, y - moveOfsY_});
  MoveButton->SetCaption(caption);
  MoveButton->SetFont(Font());
  MoveButton->SetBounds(at.X, at.Y, width, height);
  // Only the first step of a drag takes the focus; leftButtonUp clears the flag for the next one.
  if (!moveButtonShown_) {
    moveButtonShown_ = true;
    if (CanFocus() && !Focused()) SetFocus();
  }
  MoveButton->Show();
  MoveButton->BringToFront();
  placeArrows();
  MouseToCell(x, y, moveColInd_, moveRowInd_);
  // More than looks: leftButtonUp takes this cursor as the sign that an enhanced drag is under way
  // and has to be finished.
  vcl::Screen->SetCursor(vcl::crDrag);
}

// ---- mouse moves ----------------------------------------------------------------------

void TSmartGrid::showSizingHint(int x, int y) {
  std::string text;
  vcl::TRect cell;
  if (sizingFixed_) {
    // The x of the line is the width itself, as leftButtonUp sets column 0 to the x of the
    // release.
    text = "cw=<b>" + std::to_string(sizeFixedX_) + "</b>";
    cell = CellRect(0, 0);
  } else if (GridState() == TGridState::gsColSizing && Colclicked >= 0) {
    cell = CellRect(Colclicked, std::max(0, Rowclicked));
    // Takes the press offset off again: a cell from 50 to 100 pressed at 98 has offset -2, and
    // with the mouse at 120 the hint says 120 - 50 + 2 = 72.
    text = "cw=<b>" + std::to_string(x - cell.Left - clickPosDx_) + "</b>";
  } else if (GridState() == TGridState::gsRowSizing && Rowclicked >= 0) {
    cell = CellRect(std::max(0, Colclicked), Rowclicked);
    text = "rh=<b>" + std::to_string(y - cell.Top - clickPosDy_) + "</b>";
  } else {
    return;
  }
  THTMLHintWindow* hint = ScrollHintWnd();
  const vcl::TRect size = hint->CalcHintRect(200, text);
  const vcl::TPoint at = ClientToScreen({cell.Left, cell.Top});
  hint->Color = HintColor;
  hint->ActivateHint(vcl::TRect{at.X, at.Y, at.X + size.Right, at.Y + size.Bottom}, text);
  // Tells leftButtonUp to take the hint down.
  scrollHintShow_ = true;
}

void TSmartGrid::updateGridCursor(int x, int y, bool overLink) {
  // While panning, the cursor is left alone.
  if (wheelpan_) return;
  vcl::TCursor shown = vcl::crDefault;
  const TGridState state = GridState();
  // The first match wins: sizing the fixed column, then the whole-line selections, then ordinary
  // sizing, and a link last.
  if (sizeFixed_ || sizingFixed_) {
    shown = vcl::crHSplit;
  } else if (mouseSelectMode_ == TMouseSelectMode::msColumn) {
    shown = cursors::SelectColumn;
  } else if (mouseSelectMode_ == TMouseSelectMode::msRow) {
    shown = cursors::SelectRow;
  } else if (mouseSelectMode_ == TMouseSelectMode::msAll) {
    shown = cursors::SelectAll;
  } else {
    TGridState sizing = state;
    if (state == TGridState::gsNormal) {
      // With nothing running, CalcSizingState tells whether a press here would start a sizing. It
      // fires OnColumnSize and OnRowSize, so these events also come from merely moving over a
      // border.
      int index = -1;
      CalcSizingState(x, y, sizing, index);
    }
    if (sizing == TGridState::gsColSizing)
      shown = vcl::crHSplit;
    else if (sizing == TGridState::gsRowSizing)
      shown = vcl::crVSplit;
    else if (overLink)
      shown = vcl::crHandPoint;
  }
  // leftButtonUp reads this to tell a release after sizing from a click on the header.
  sizeCursorShown_ = shown == vcl::crHSplit;
  ShowCursor(shown);
}

// Several steps use what an earlier move left behind, and a later press uses what this one leaves:
// sizeFixed_, mouseSelectMode_ and the cursor state. Keep them up to date on every path that goes
// on.
void TSmartGrid::MouseMove(TShiftState shift, int x, int y) {
  std::weak_ptr<char> alive = LifeToken();
  lastMouse_ = {x, y};
  int col = -1, row = -1;
  MouseToCell(x, y, col, row);
  const int fixedCols = TStringGrid::FixedCols(), fixedRows = TStringGrid::FixedRows();
  const TMouseActions* m = MouseActions();
  const bool designing = ComponentState().Contains(vcl::TComponentStateItem::csDesigning);

  // Stretches a whole-line selection begun by selectFixedLine. Smaller and larger index are
  // sorted, so it works both ways: start 5 with the mouse on row 3 selects rows 3 to 5.
  if (mouseSelectStart_ >= 0) {
    if (m->RowSelect && mouseSelectMode_ == TMouseSelectMode::msRow && row >= fixedRows)
      SetSelection(vcl::TGridRect{fixedCols, std::min(mouseSelectStart_, row), ColCount() - 1,
                                  std::max(mouseSelectStart_, row)});
    if (m->ColSelect && mouseSelectMode_ == TMouseSelectMode::msColumn && col >= fixedCols)
      SetSelection(vcl::TGridRect{std::min(mouseSelectStart_, col), fixedRows,
                                  std::max(mouseSelectStart_, col), RowCount() - 1});
  }

  // True within 2 pixels of the border of column 0: for a width of 40, from x 38 to 42.
  sizeFixed_ = m->SizeFixedCol && std::abs(ColWidths(0) - x) < 3 && fixedCols > 0 && col >= 0 &&
               row >= 0 && !designing;
  if (sizingFixed_) {
    // Draws at the old x first and then at the new one, so sizeFixedX_ may change only between the
    // two calls.
    DrawSizingLine(sizeFixedX_);
    sizeFixedX_ = x;
    DrawSizingLine(x);
  }

  // The withheld press becomes a drag once the mouse is 4 pixels away in either direction; less
  // than that is still a click.
  if (selectionClick_ && col >= 0 && row >= 0 &&
      (std::abs(x - clickPosX_) > 3 || std::abs(y - clickPosY_) > 3) &&
      DragDropSettings()->OleDropSource && GridState() != TGridState::gsColSizing) {
    // Cleared before the handler runs, so one press tries a drag only once, and leftButtonUp will
    // not select the single cell after it.
    selectionClick_ = false;
    bool allow = true;
    const int real = RemapCol(col);
    if (OnOleDrag) {
      TOleDragDropEvent handler = OnOleDrag;
      handler(this, row, real, GetCellEx(real, row), allow);
      if (alive.expired()) return;
    }
    if (allow)
      StartOleDrag(row, col);
    else if (GridState() == TGridState::gsNormal)
      StartSelecting();
    if (alive.expired()) return;
  }

  if (!designing) {
    bool allow = true;
    switch (GridState()) {
      case TGridState::gsColSizing:
      case TGridState::gsRowSizing:
        colSizeFlg_ = true;
        break;
      case TGridState::gsColMoving:
        if (OnColumnMove) {
          TColumnSizeEvent handler = OnColumnMove;
          // The handler is asked again on every move, with the column being dragged; setting allow
          // to false ends the whole mouse action below.
          handler(this, moveCell_, allow);
        }
        break;
      case TGridState::gsRowMoving:
        if (OnRowMove) {
          TRowSizeEvent handler = OnRowMove;
          handler(this, moveCell_, allow);
        }
        break;
      default:
        break;
    }
    if (alive.expired()) return;
    if (!allow) CancelMouseMode();
  }

  // Read again, since a refused move has just been cancelled and must not show the button.
  const TGridState state = GridState();
  if (EnhRowColMove() && (state == TGridState::gsColMoving || state == TGridState::gsRowMoving) &&
      (x != clickPosX_ || y != clickPosY_) && !sizingFixed_)
    enhancedDrag(x, y);

  // Worked out afresh on each move for the cursor and the next press. Near a border InSizeZone
  // keeps the mode normal, so sizing wins over selecting the line.
  mouseSelectMode_ = TMouseSelectMode::msNormal;
  if (col >= 0 && row >= 0) {
    if (col < fixedCols && row < fixedRows && m->AllSelect)
      mouseSelectMode_ = TMouseSelectMode::msAll;
    else if (row < fixedRows && col >= fixedCols && m->ColSelect && !InSizeZone(x, y))
      mouseSelectMode_ = TMouseSelectMode::msColumn;
    else if (col < fixedCols && row >= fixedRows && m->RowSelect && !InSizeZone(x, y))
      mouseSelectMode_ = TMouseSelectMode::msRow;
  }

  bool overLink = false;
  if (col >= 0 && row >= 0) {
    bool isHtml = false;
    const std::string link = anchorAt(col, row, x, y, isHtml);
    overLink = !link.empty();
    // anchor_ remembers the link last entered, so OnAnchorEnter fires once and not on every move
    // inside it. Plain URL cells change the cursor but fire neither event.
    if (isHtml && overLink && link != anchor_) {
      if (OnAnchorEnter) {
        TAnchorEvent handler = OnAnchorEnter;
        handler(this, row, col, link);
        if (alive.expired()) return;
      }
      anchor_ = link;
    } else if (isHtml && !overLink && !anchor_.empty()) {
      if (OnAnchorExit) {
        TAnchorEvent handler = OnAnchorExit;
        // The link is already left, so the handler gets an empty text.
        handler(this, row, col, "");
        if (alive.expired()) return;
      }
      anchor_.clear();
    }
  }
  updateGridCursor(x, y, overLink);

  // The hint belongs to one cell and goes as soon as the mouse is over another.
  if (lastHintPos_.X >= 0 && (lastHintPos_.X != col || lastHintPos_.Y != row)) {
    hideCellHint();
    lastHintPos_ = {-1, -1};
  }

  if (SelectionRectangle() && GridState() == TGridState::gsSelecting &&
      !(Selection() == moveSelection_)) {
    // The area of the old selection has to be repainted too, or its rectangle would stay on the
    // screen.
    InvalidateGridRect(moveSelection_);
    moveSelection_ = Selection();
  }

  // With a single row, or with fixed columns only, any sizing, moving or selecting is dropped
  // before the base grid sees the move.
  if (RowCount() == 1 || fixedCols == ColCount()) CancelMouseMode();
  TBaseGrid::MouseMove(shift, x, y);
  if (alive.expired()) return;

  if (designing || HintShowSizing) showSizingHint(x, y);
}

// ---- button up ------------------------------------------------------------------------

void TSmartGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // The left button has much to finish first and calls mouseUpCommon itself near its end.
  if (button == TMouseButton::mbLeft)
    leftButtonUp(shift, x, y);
  else
    mouseUpCommon(button, shift, x, y);
}

// The part of a release shared by all buttons: disjunct cells, the base grid's own handling, and
// the report of a finished sizing.
void TSmartGrid::mouseUpCommon(TMouseButton button, TShiftState shift, int x, int y) {
  int col = -1, row = -1;
  MouseToCell(x, y, col, row);
  if (MouseActions()->DisjunctCellSelect && col >= 0 && row >= 0 && !IsFixed(col, row)) {
    TIntList* cells = SelectedCells();
    const int packed = PackCell(col, row);
    // Ctrl switches the one cell in or out of the list; without it the list becomes this cell
    // alone.
    if (shift.Contains(TShiftStateItem::ssCtrl)) {
      int at = -1;
      for (int i = 0; i < cells->Count(); ++i)
        if (cells->GetInteger(i) == packed) at = i;
      if (at >= 0)
        cells->Delete(at);
      else
        cells->Add(packed);
    } else {
      for (int i = 0; i < cells->Count(); ++i) {
        const int p = cells->GetInteger(i);
        // An entry holds the column in its low 16 bits and the row above them: column 2, row 3 is
        // 3 * 65536 + 2 = 196610. The old cells must be repainted before Clear, while the list
        // still names them.
        RepaintCell(p & 0xFFFF, p >> 16);
      }
      cells->Clear();
      cells->Add(packed);
    }
    RepaintCell(col, row);
  }
  // A right release does not end a column move that the left button is holding.
  if (button == TMouseButton::mbRight && GridState() == TGridState::gsColMoving) return;
  // A sizing by the mouse ends here: once, with the size it was left at.
  const TGridState state = GridState();
  // State and index are taken before the base grid's MouseUp, which ends the sizing.
  const int index = SizingIndex();
  TBaseGrid::MouseUp(button, shift, x, y);
  if (button != TMouseButton::mbLeft) return;
  // A press on a border that leaves the size as it was reports nothing. Otherwise colSizeFlg_ also
  // keeps leftButtonUp from sorting by the header.
  if (state == TGridState::gsColSizing && index >= 0 && ColWidths(index) != sizeAtPress_) {
    Colclicked = index;
    colSizeFlg_ = true;
    ColSized = true;
    ColWidthsChanged();
  } else if (state == TGridState::gsRowSizing && index >= 0 && RowHeights(index) != sizeAtPress_) {
    Rowclicked = index;
    colSizeFlg_ = true;
    Rowsized = true;
    RowHeightsChanged();
  }
}

// Undoes what the press and the moves set up, in a fixed order: marks and sizing line, button,
// click, selection, enhanced move, base grid, and sorting last, when nothing else has claimed the
// release.
void TSmartGrid::leftButtonUp(TShiftState shift, int x, int y) {
  std::weak_ptr<char> alive = LifeToken();
  int col = -1, row = -1;
  MouseToCell(x, y, col, row);
  const int fixedCols = TStringGrid::FixedCols(), fixedRows = TStringGrid::FixedRows();
  const bool designing = ComponentState().Contains(vcl::TComponentStateItem::csDesigning);

  // Cleared here so that only a sizing reported by mouseUpCommon during this release can hold back
  // the sort below.
  colMoveFlg_ = colSizeFlg_ = false;
  mouseDown_ = false;
  mouseSelectStart_ = -1;
  if (!designing)
    for (TArrowWindow* a : {ArwU, ArwD, ArwL, ArwR})
      if (a) a->Hide();

  // Only a sizing of the fixed column sizes it, and a mouse left of the
  // grid (it is captured) gives no negative width.
  if (sizingFixed_) {
    // Once more at the x of the last line drawn, before the width changes.
    DrawSizingLine(sizeFixedX_);
    SetColWidths(0, std::max(0, x));
  }
  sizeFixed_ = sizingFixed_ = false;

  if (fixedCellPushed_) {
    fixedCellPushed_ = false;
    InvalidateRect(pushedFixedCell_);
  }
  if (pushedCellButton_.X >= 0) {
    // Copied and cleared before the handler runs, so a release that happens inside it does not
    // fire the button again. It fires wherever the mouse came up.
    const vcl::TPoint pushed = pushedCellButton_;
    pushedCellButton_ = {-1, -1};
    PushButton(pushed.X, pushed.Y, false);
    if (OnButtonClick) {
      TButtonClickEvent handler = OnButtonClick;
      handler(this, pushed.X, pushed.Y);
      if (alive.expired()) return;
    }
  }

  if (scrollHintShow_) {
    ScrollHintWnd()->ReleaseHandle();
    scrollHintShow_ = false;
  }

  // Letting go of a header border is the end of a sizing and no click.
  const bool sizingClick = row >= 0 && row < fixedRows && sizeCursorShown_ &&
                           Options().Contains(TGridOption::goColSizing);
  // A press may be released outside the grid, as the mouse is captured; that gives no Click.
  if (!sizingClick && x >= 0 && y >= 0 && x < Width() && y < Height()) {
    Click();
    if (alive.expired()) return;
  }

  // The withheld press did not become a drag, so the selection now shrinks to this cell, or to its
  // whole row with goRowSelect, as an ordinary press would have done.
  if (selectionClick_ && col >= fixedCols && row >= fixedRows) {
    selectionClick_ = false;
    if (Options().Contains(TGridOption::goRowSelect))
      SetSelection(vcl::TGridRect{fixedCols, row, ColCount() - 1, row});
    else
      SetSelection(vcl::TGridRect{col, row, col, row});
    if (!RowIndicator()->Empty() && fixedCols > 0) InvalidateCell(0, row);
  }

  if (MouseActions()->DisjunctRowSelect) {
    // Must come first: it turns the selection into selected rows, which may include the one to be
    // taken out on the next line.
    SelectToRowSelect(false);
    if (deselectState_ && row >= fixedRows && row < RowCount()) SetRowSelect(row, false);
    deselectState_ = false;
  }

  const TGridState state = GridState();
  // The state alone is not enough, for a press on a header can start a move without any mouse
  // movement. The drag cursor proves that enhancedDrag ran.
  if (vcl::Screen->Cursor() == vcl::crDrag && EnhRowColMove() &&
      (state == TGridState::gsColMoving || state == TGridState::gsRowMoving)) {
    vcl::Screen->SetCursor(vcl::crDefault);
    moveButtonShown_ = false;
    if (MoveButton) MoveButton->Hide();
    const int from = moveCell_;
    // Ends the move before mouseUpCommon hands the release to the base grid, so the line is not
    // moved a second time there. State and index were copied before this.
    CancelMouseMode();
    // The target is the cell under the release. Dropping on the header's own line, on a fixed one
    // or outside the cells moves nothing.
    if (state == TGridState::gsColMoving && col >= fixedCols && col != from && from >= 0)
      MoveColumn(from, col);
    else if (state == TGridState::gsRowMoving && row >= fixedRows && row != from && from >= 0)
      MoveRow(from, row);
    if (alive.expired()) return;
  }

  mouseUpCommon(TMouseButton::mbLeft, shift, x, y);
  if (alive.expired()) return;

  if (colMoveFlg_ || colSizeFlg_ || col < 0 || row < 0) return;
  // Clicks on the fixed columns go on only if the sort settings ask for it.
  if (col < fixedCols && !SortSettings()->FixedCols) return;
  if (HasCheckBox(col, row) && OnCheckBoxMouseUp) {
    bool checked = false;
    GetCheckBoxState(col, row, checked);
    TCheckBoxClickEvent handler = OnCheckBoxMouseUp;
    handler(this, col, row, checked);
    if (alive.expired()) return;
  }
  int idx = -1;
  if (IsRadio(col, row) && GetRadioIdx(col, row, idx) && OnRadioMouseUp) {
    TRadioClickEvent handler = OnRadioMouseUp;
    handler(this, col, row, idx);
    if (alive.expired()) return;
  }
  // Set by MouseDblClick at a header border; the release that ends the double click must not sort
  // the column.
  if (dblClk_) {
    dblClk_ = false;
    return;
  }
  // Stored first, as HeaderClickSort is not given them.
  sortClickX_ = x;
  sortClickShift_ = shift.Contains(TShiftStateItem::ssShift);
  HeaderClickSort(col, row, downCol_, downRow_);
}

// ---- double click and sizing ----------------------------------------------------------

void TSmartGrid::MouseDblClick(TMouseButton button, TShiftState shift, int x, int y) {
  int col = -1, row = -1;
  MouseToCell(x, y, col, row);
  const int fixedCols = TStringGrid::FixedCols();
  if (button == TMouseButton::mbLeft && row == 0 && col >= 0 &&
      Options().Contains(TGridOption::goColSizing)) {
    const vcl::TRect r = CellRect(col, 0);
    // -1 means no border was hit, -2 a border whose column is fixed and not to be fitted, and 0 or
    // more the column to fit.
    int fit = -1;
    // The left border belongs to the column before: a double click 2 pixels into column 3 fits
    // column 2. With one fixed column, the left border of column 1 gives -2.
    if (std::abs(x - r.Left) < 4)
      fit = col - 1 >= fixedCols ? col - 1 : -2;
    else if (std::abs(x - r.Right) < 4)
      fit = col >= fixedCols ? col : -2;
    if (fit != -1) {
      // The second press began a sizing at the border: it is no sizing.
      CancelMouseMode();
      if (fit >= 0) AutoSizeCol(fit);
      // Also set for -2, so a double click on any header border skips the sort on its release.
      dblClk_ = true;
      return;
    }
  }
  std::weak_ptr<char> alive = LifeToken();
  TBaseGrid::MouseDblClick(button, shift, x, y);
  if (alive.expired()) return;
  if (OnDblClickCell) {
    TDblClickCellEvent handler = OnDblClickCell;
    handler(this, row, col);
  }
}

// The base grid finds the border, then the event may refuse it. updateGridCursor asks here as
// well, so a refused border does not show the sizing cursor either.
void TSmartGrid::CalcSizingState(int x, int y, TGridState& state, int& index) {
  TBaseGrid::CalcSizingState(x, y, state, index);
  if (state == TGridState::gsColSizing && OnColumnSize) {
    int col = -1, row = -1;
    // Looks 6 pixels back to name the column whose right border is meant, even when the mouse is
    // already a little into the next one.
    MouseToCell(x - 6, y, col, row);
    bool allow = true;
    // The handler is asked only in the first row; elsewhere the base grid's answer stands.
    if (row == 0) {
      TColumnSizeEvent handler = OnColumnSize;
      handler(this, col, allow);
    }
    if (!allow) state = TGridState::gsNormal;
  } else if (state == TGridState::gsRowSizing && OnRowSize) {
    int col = -1, row = -1;
    // The same for rows: 6 pixels up finds the row above the border, and only column 0 asks the
    // handler.
    MouseToCell(x, y - 6, col, row);
    bool allow = true;
    if (col == 0) {
      TRowSizeEvent handler = OnRowSize;
      handler(this, row, allow);
    }
    if (!allow) state = TGridState::gsNormal;
  }
}

}  // namespace grid
