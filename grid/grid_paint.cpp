// Painting a smart grid: the cell pipeline (background, own grid lines,
// colours and fonts by fixed cells, bands, selection and hooks), the text
// with its alignment, links, passwords and line handling, mini-HTML and
// rich text cells, borders, 3D fixed cells, the focus rectangle and the
// sort indicator.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>

#include "grid/grid_bitmaps.h"
#include "grid/html_literal.h"
#include "grid/mini_html.h"
#include "grid/rich_text_document.h"
#include "grid/smart_grid.h"
#include "platform/runtime/convert.h"
#include "platform/vcl/bitmap.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/view.h"

namespace grid {

using vcl::TAlignment;
using vcl::TGridDrawState;
using vcl::TGridOption;
using vcl::TRect;
using enum vcl::TGridDrawStateItem;

namespace {

uint32_t horizontalFlags(TAlignment a) {
  switch (a) {
    case TAlignment::taRightJustify: return vcl::DT_RIGHT;
    case TAlignment::taCenter: return vcl::DT_CENTER;
    default: return vcl::DT_LEFT;
  }
}

uint32_t verticalFlags(TVAlignment a) {
  switch (a) {
    case TVAlignment::vtaCenter: return vcl::DT_VCENTER;
    case TVAlignment::vtaBottom: return vcl::DT_BOTTOM;
    default: return vcl::DT_TOP;
  }
}

// Leaves the canvas position at (x2, y2). DrawSortIndicator relies on this and continues its
// triangle with bare LineTo calls.
void paintLine(vcl::TCanvas* c, int x1, int y1, int x2, int y2) {
  c->MoveTo(x1, y1);
  c->LineTo(x2, y2);
}

}  // namespace

// The result is one part of the DrawText format that drawCellText puts together. Wrapping wins
// over Multilinecells, so a wrapped cell does not get the single-line flag from here.
uint32_t TSmartGrid::WordWrapFlags(bool wrap) const {
  if (wrap) return vcl::DT_WORDBREAK | vcl::DT_EDITCONTROL;
  // Multi-line cells drop the single-line flag for this grid only.
  return Multilinecells ? 0 : vcl::DT_SINGLELINE;
}

// All four edges count as inside, and col is a display column like those of Selection(), so a
// column already passed through RemapCol must not be used here.
bool TSmartGrid::isSelectedCell(int col, int row) const {
  const vcl::TGridRect s = Selection();
  return col >= s.Left && col <= s.Right && row >= s.Top && row <= s.Bottom;
}

// ---- the cell pipeline ------------------------------------------------------------------

void TSmartGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state) {
  (void)rect;
  vcl::TCanvas* canvas = Canvas();
  // The hidden last row is wiped in the grid's own colour, outline included, and leaves before any
  // cell property, hook or text is touched.
  if (HideLastRow() && row == RowCount() - 1) {
    canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
    canvas->Brush()->SetColor(Color());
    canvas->Pen()->SetColor(Color());
    canvas->Rectangle(rect);
    return;
  }
  // A merged area is drawn once per paint pass, by its first visible cell.
  const TCellPos base = BaseCell(col, row);
  // The stamp is one above the current PaintID(). With PaintID() at 7 the first cell of the area
  // stores 8 and goes on as the base cell; later cells of the area find 8 and return. Once
  // PaintID() moves to 8 the wanted stamp is 9, so the area is drawn again.
  if (IsMergedCell(base.Col, base.Row)) {
    TCellProperties* p = GetCellProperties(base.Col, base.Row);
    if (p->PaintID == PaintID() + 1) return;
    p->PaintID = PaintID() + 1;
    col = base.Col;
    row = base.Row;
  }
  // Tested after the jump to the base cell, so a merged area is fixed or not as a whole. Dropping
  // gdSelected here keeps the selection colours, which are chosen from the state further on, off
  // fixed cells.
  if (IsFixed(col, row)) {
    state.Exclude(gdSelected);
    state.Include(gdFixed);
  }
  // The rectangle is asked for again because col and row may now name the base of a merged area,
  // which the rect passed in does not cover.
  TRect r = CellRect(col, row);
  // A scrolling cell can start underneath the fixed columns or rows, for example when the base of
  // a merged area is partly scrolled away. Without the clip it would paint over the fixed cells.
  const bool clip =
      (col >= TStringGrid::FixedCols() && TStringGrid::FixedCols() > 0 && r.Left < FixedColsWidth()) ||
      (row >= TStringGrid::FixedRows() && TStringGrid::FixedRows() > 0 && r.Top < FixedRowsHeight());
  const TRect savedClip = canvas->ClipRect();
  if (clip)
    canvas->IntersectClipRect(TRect{col >= TStringGrid::FixedCols() ? FixedColsWidth() : 0,
                                    row >= TStringGrid::FixedRows() ? FixedRowsHeight() : 0,
                                    Width(), Height()});
  canvas->Pen()->SetWidth(1);
  canvas->SetFont(*Font());
  TAlignment hAlign = TAlignment::taLeftJustify;
  TVAlignment vAlign = TVAlignment::vtaTop;
  // state goes in by reference and may come back with gdFixed added, so the choice of line colour
  // and width has to wait until after this call.
  GetVisualProperties(col, row, state, false, true, canvas->Brush(), canvas->Font(), hAlign, vAlign);
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  canvas->Pen()->SetStyle(vcl::TPenStyle::psSolid);
  // Pen and brush share one colour, so the filled rectangle shows no outline; the grid lines are
  // drawn separately below.
  canvas->Pen()->SetColor(canvas->Brush()->Color());
  canvas->Rectangle(r);

  const bool fixed = state.Contains(gdFixed);
  int b = 1;
  if (fixed) {
    canvas->Pen()->SetColor(0x808080);
    canvas->Pen()->SetWidth(1);
  } else {
    if (GridLineWidth() > 0) canvas->Pen()->SetColor(GridLineColor());
    canvas->Pen()->SetWidth(std::max(1, GridLineWidth()));
    // Half the line width, rounded up, moves the line's centre inwards so that a thick line stays
    // at the cell edge: width 1 gives 1, width 3 gives 2.
    b = (GridLineWidth() + 1) / 2;
  }
  // The indent comes after the fill, so the strip to the left already has the cell's background
  // and is free for the tree lines that DrawGridCell draws there.
  if (col == 0 && !fixed) r.Left += NodeIndent(row);
  const vcl::TGridOptions o = Options();
  const bool drawLines = fixed || GridLineWidth() > 0;
  // Fixed and scrolling cells obey separate options. In a grid with nodes, column 0 gets no
  // horizontal line, so the tree is not cut up between rows.
  if (drawLines &&
      ((o.Contains(TGridOption::goHorzLine) && !fixed) ||
       (o.Contains(TGridOption::goFixedHorzLine) && fixed)) &&
      !(base.Col == 0 && HasNodes()))
    paintLine(canvas, r.Left - b, r.Bottom - b, r.Right - b, r.Bottom - b);
  if (drawLines && ((o.Contains(TGridOption::goVertLine) && !fixed) ||
                    (o.Contains(TGridOption::goFixedVertLine) && fixed)))
    paintLine(canvas, r.Right - b, r.Bottom - b, r.Right - b, r.Top - b);
  // The inside handed on excludes the lines just drawn, so text and background pictures do not
  // cover them. Fixed cells use a line of one pixel whatever GridLineWidth() is.
  const int shrink = fixed ? 1 : GridLineWidth();
  r.Left += shrink;
  r.Top += shrink;
  r.Right -= shrink;
  r.Bottom -= shrink;
  canvas->Pen()->SetWidth(1);
  DrawGridCell(canvas, col, row, r, state);
  if (clip) canvas->SelectClipRect(savedClip);
}

// Colours are settled in layers and the later one wins: the cell's own colour or else a band or
// the grid colour, then the fixed colour, then the colour hook, then the selection. state is
// changed along with them, and callers read it afterwards.
void TSmartGrid::GetVisualProperties(int col, int row, TGridDrawState& state, bool print,
                                     bool useSelection, vcl::TBrush* brush, vcl::TFont* font,
                                     TAlignment& hAlign, TVAlignment& vAlign) {
  // The font depends on the leading fixed columns and the top fixed rows alone, while the fixed
  // colours below go by IsFixed. DrawGridCell combines both tests, so the two need not agree.
  const bool fixedLine = col < TStringGrid::FixedCols() || row < TStringGrid::FixedRows();
  if (print)
    font->Assign(*PrintSettings()->Font());
  else
    font->Assign(fixedLine ? *FixedFont() : *Font());
  const int c = RemapCol(col);
  vcl::TColor color = Colors(c, row);
  // clNone means the cell has no colour of its own. Only then do bands apply, and only between the
  // fixed columns on both sides and between the fixed rows and the footers.
  if (color == vcl::clNone) {
    color = Color();
    const TBands* bands = Bands();
    if (bands->Active() && (!print || bands->Print) && col >= TStringGrid::FixedCols() &&
        col < ColCount() + NumHiddenColumns() - FixedRightCols() &&
        row >= TStringGrid::FixedRows() && row < RowCount() - FixedFooters()) {
      // The lower limit of 1 prevents a division by zero when both band lengths are zero. With one
      // fixed row, a primary length of 2 and a total of 3, rows 1 and 2 are primary, row 3 is
      // secondary and row 4 is primary again.
      const int total = std::max(1, bands->TotalLength());
      color = (row - TStringGrid::FixedRows()) % total < bands->PrimaryLength()
                  ? bands->PrimaryColor()
                  : bands->SecondaryColor();
    }
  }
  brush->SetColor(color);
  const bool fixed = IsFixed(col, row);
  if (fixed && !print) {
    brush->SetColor(FixedColor());
    font->SetColor(FixedFont()->Color());
    state.Include(gdFixed);
  }
  // Called once bands and fixed colours are in place, so it can replace them, and before the
  // selection, which goes on top. The column passed is the remapped one.
  if (print)
    GetCellPrintColor(c, row, state, brush, font);
  else
    GetCellColor(c, row, state, brush, font);
  const bool disjunct = MouseActions()->DisjunctRowSelect;
  // DrawCell and DrawGridCell pass useSelection as false and skip this branch; for them
  // drawCellText settles the colours of selected rows.
  if (disjunct && !print && useSelection && ShowSelection() && !fixed &&
      col >= TStringGrid::FixedCols() && row >= TStringGrid::FixedRows() && row < RowCount()) {
    // While the button is down the rows swept so far show selected before
    // they are marked.
    const bool marked = GetRowSelect(row);
    if (((!mouseDown_ || row != Row()) && marked) ||
        (mouseDown_ && !marked && state.Contains(gdSelected))) {
      // The whole state is replaced, so gdFocused goes too. A focused cell would otherwise count
      // as not drawn selected.
      state = TGridDrawState{gdSelected};
      brush->SetColor(SelectionColor());
      font->SetColor(SelectionTextColor());
    }
  }
  // The second half looks at neither useSelection nor the disjunct mode: a cell that comes in as
  // selected takes the selection colours for as long as the mouse button is down.
  if ((useSelection && !print && ShowSelection() && !fixed && isSelectedCell(col, row) &&
       !disjunct) ||
      (state.Contains(gdSelected) && mouseDown_)) {
    brush->SetColor(SelectionColor());
    font->SetColor(SelectionTextColor());
    state.Include(gdSelected);
  }
  if (MouseActions()->DisjunctCellSelect) {
    // Picked cells are matched by packed display position, not by remapped column. The list is
    // searched from the start for each cell asked about, so a long list slows down painting.
    const int packed = PackCell(col, row);
    for (int i = 0; i < selectedCells_->Count(); ++i)
      if (selectedCells_->GetInteger(i) == packed) {
        brush->SetColor(SelectionColor());
        font->SetColor(SelectionTextColor());
        state.Include(gdSelected);
        break;
      }
  }
  GetCellAlignment(c, row, hAlign, vAlign);
}

void TSmartGrid::GetCellAlignment(int col, int row, TAlignment& hAlign, TVAlignment& vAlign) {
  hAlign = TAlignment::taLeftJustify;
  vAlign = VAlignment();
  // A formula is judged by its result, so a calculated number lines up with typed ones. Empty text
  // stays on the left.
  if (AutoNumAlign) {
    std::string text = GetCellEx(col, row);
    if (!text.empty() && text[0] == '=') text = CalcCell(col, row);
    if (!text.empty() && IsType(text) < 2) hAlign = TAlignment::taRightJustify;
  }
  // Comes last with both values passed by reference, so an alignment set for the cell can override
  // the automatic one.
  GetCellAlign(col, row, hAlign, vAlign);
}

// ---- the inside of a cell ---------------------------------------------------------------

void TSmartGrid::DrawGridCell(vcl::TCanvas* canvas, int col, int row, TRect r,
                              TGridDrawState state) {
  // c addresses the cell's contents and is what the hooks receive; col is the place on screen,
  // used for fixed cells, merged areas and the focus. They differ when columns are hidden, so they
  // must not be swapped.
  const int c = RemapCol(col);
  TAlignment hAlign = TAlignment::taLeftJustify;
  TVAlignment vAlign = TVAlignment::vtaTop;
  // The alignments from this call are the ones used for the text. state is a copy here, so flags
  // added to it reach the text, the graphic and the draw handler but not DrawCell.
  GetVisualProperties(col, row, state, false, false, canvas->Brush(), canvas->Font(), hAlign, vAlign);
  const TGraphicDetails details = GetGraphicDetails(c, row);
  if (state.Contains(gdSelected) && !state.Contains(gdFocused) && SelectionColor() == vcl::clNone)
    canvas->Brush()->SetColor(vcl::clHighlight);
  // The zoom is added to a font freshly assigned by GetVisualProperties, so it does not build up
  // from cell to cell. Size 8 with a zoom of -10 ends at 1 instead of going negative.
  if (ZoomFactor != 0) canvas->Font()->SetSize(std::max(1, canvas->Font()->Size() + ZoomFactor));

  int indicatorWidth = 0;
  // The indicator takes its width from the left of the cell so that the text starts beside it.
  // That width is given back after the borders are drawn. The bitmap's top left pixel is the
  // transparent colour.
  if (col == 0 && row == Row() && TStringGrid::FixedCols() > 0 && !RowIndicator()->Empty()) {
    vcl::TBitmap* bmp = RowIndicator();
    canvas->CopyImageTransparent(vcl::Bounds(r.Left, r.Top, bmp->Width(), bmp->Height()),
                                 bmp->Image(), vcl::Rect(0, 0, bmp->Width(), bmp->Height()),
                                 bmp->Canvas()->Pixels(0, 0));
    indicatorWidth = bmp->Width();
    r.Left += indicatorWidth;
  }

  {
    // drawCellText recolours brush and font for selection and links, so both are put back for the
    // graphic and the draw handler that follow.
    const vcl::TColor brushColor = canvas->Brush()->Color();
    const vcl::TColor fontColor = canvas->Font()->Color();
    TRect tr = r;
    drawCellText(canvas, c, row, tr, state, details, hAlign, vAlign);
    canvas->Brush()->SetColor(brushColor);
    canvas->Font()->SetColor(fontColor);
  }

  // Undoes one pixel of the shrinking done in DrawCell. With grid lines of width 1 this is the
  // full cell again; with width 3 the borders stay two pixels inside it.
  r.Left -= 1;
  r.Top -= 1;
  r.Right += 1;
  r.Bottom += 1;
  drawBorders(canvas, c, row, r);
  r.Left -= indicatorWidth;

  const bool fixed = IsFixed(col, row) || col < TStringGrid::FixedCols() || row < TStringGrid::FixedRows();
  const vcl::TGridOptions o = Options();
  // A raised look for fixed cells: grey along the bottom and right edges, white along the top and
  // left. The horizontal and vertical parts follow their own grid line options.
  if (fixed && Look() == TGridLook::glSoft && !Flat()) {
    TRect f{r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1};
    f.Bottom -= 1;
    canvas->Pen()->SetWidth(1);
    if (o.Contains(TGridOption::goFixedHorzLine)) {
      canvas->Pen()->SetColor(0x808080);
      paintLine(canvas, f.Left, f.Bottom - 1, f.Right - 1, f.Bottom - 1);
      canvas->Pen()->SetColor(vcl::clWhite);
      canvas->Polyline({{f.Right, f.Top + 1}, {f.Left + 1, f.Top + 1}, {f.Left + 1, f.Bottom - 1}});
    }
    if (o.Contains(TGridOption::goFixedVertLine)) {
      canvas->Pen()->SetColor(0x808080);
      paintLine(canvas, f.Right - 2, f.Top, f.Right - 2, f.Bottom - 1);
      canvas->Pen()->SetColor(vcl::clWhite);
      paintLine(canvas, f.Right - 1, f.Top, f.Right - 1, f.Bottom - 1);
    }
  }
  // Hidden columns are added because c counts them. With 8 visible and 2 hidden columns and one
  // fixed right column, c = 9 gives 10 - 9 = 1 and matches, while c = 8 gives 2 and does not.
  if (FixedRightCols() > 0 && FixedRightCols() >= ColCount() + NumHiddenColumns() - c && Flat()) {
    canvas->Pen()->SetColor(vcl::clBlack);
    canvas->Pen()->SetWidth(1);
    if (o.Contains(TGridOption::goFixedHorzLine)) {
      paintLine(canvas, r.Left - 1, r.Top - 1, r.Right + 1, r.Top - 1);
      paintLine(canvas, r.Left - 1, r.Bottom + 1, r.Right + 1, r.Bottom + 1);
    }
    if (o.Contains(TGridOption::goFixedVertLine)) {
      paintLine(canvas, r.Left - 1, r.Top - 1, r.Left - 1, r.Bottom + 1);
      paintLine(canvas, r.Right + 1, r.Top - 1, r.Right + 1, r.Bottom + 1);
    }
  }

  if (HasNodes() && c == 0 && row >= TStringGrid::FixedRows() && CellNode()->ShowTree()) {
    const int middle = r.Top + r.Height() / 2;
    canvas->Pen()->SetColor(vcl::clSilver);
    canvas->Pen()->SetWidth(1);
    paintLine(canvas, r.Left - 8, middle, r.Left, middle);
    // Type 1 ends the branch, so the upright stops at the middle; type 2 runs on past the bottom
    // to meet the next row. For an expanded node in row 3 with span 4, row 5 gives 3 and is type
    // 2, while row 6 gives 4 and is type 1. The uprights sit 8 pixels left of the cell, the middle
    // of the 16 pixel indent.
    switch (GetNodeSpanType(row)) {
      case 1:
        paintLine(canvas, r.Left - 8, r.Top, r.Left - 8, middle);
        break;
      case 2:
        paintLine(canvas, r.Left - 8, r.Top, r.Left - 8, r.Bottom + 4);
        break;
      default: break;
    }
    canvas->Pen()->SetStyle(vcl::TPenStyle::psSolid);
  }

  // Drawn after text, borders and tree lines, so the graphic lies on top of them.
  if (details.graphic) DrawCellGraphic(canvas, c, row, r, details, state);

  if (OnDrawCell) {
    TRect d{r.Left + 1, r.Top + 1, r.Right - GridLineWidth(), r.Bottom - GridLineWidth()};
    // Calling through a local copy keeps the handler alive even if it assigns a new OnDrawCell
    // while it runs. It draws over everything except the focus rectangle.
    vcl::TDrawCellEvent handler = OnDrawCell;
    handler(this, c, row, d, state);
  }

  const TCellPos base = BaseCell(col, row);
  // The base cell is compared, so a merged area gets one rectangle around the whole of it when the
  // current cell is its base. Under goRowSelect no single cell is framed.
  if (!HideFocusRect && base.Col == Col() && base.Row == Row() && Focused() &&
      !o.Contains(TGridOption::goRowSelect)) {
    TRect f{r.Left - (GridLineWidth() - 1), r.Top - (GridLineWidth() - 1),
            r.Right + (GridLineWidth() - 1) - 1, r.Bottom + (GridLineWidth() - 1) - 1};
    canvas->DrawFocusRect(f);
  }
}

// Besides the right cell this needs a fixed row and more than two rows. c is compared with the
// sort column as a remapped column.
bool TSmartGrid::showsSortIndicator(int c, int row) const {
  const TSortSettings* s = SortSettings();
  return s->Show && row == s->Row() && RowCount() > 2 && TStringGrid::FixedRows() > 0 &&
         c == s->Column;
}

void TSmartGrid::drawCellText(vcl::TCanvas* canvas, int c, int row, TRect& r,
                              TGridDrawState state, const TGraphicDetails& details,
                              TAlignment hAlign, TVAlignment vAlign) {
  const vcl::TGridOptions o = Options();
  vcl::TColor u = URLColor();
  const bool scrollingCol = c >= TStringGrid::FixedCols();
  // Under goRowSelect a marked row counts as selected in its scrolling cells even without
  // gdSelected. The range test must come before GetRowSelect.
  const bool selected = state.Contains(gdSelected) ||
                        (o.Contains(TGridOption::goRowSelect) && scrollingCol &&
                         row >= 0 && row < RowCount() && GetRowSelect(row));
  // The focused cell keeps its normal colours unless goDrawFocusSelected is set. The link colour u
  // is switched along with the text colour so that links stay readable on the selection.
  if (selected && (!state.Contains(gdFocused) || o.Contains(TGridOption::goDrawFocusSelected))) {
    if (ShowSelection()) {
      if (SelectionColor() != vcl::clNone) canvas->Brush()->SetColor(SelectionColor());
      if (SelectionTextColor() != vcl::clNone) canvas->Font()->SetColor(SelectionTextColor());
      u = SelectionTextColor();
    } else if (!Focused() || HasCheckBox(c, row)) {
      canvas->Brush()->SetColor(Color());
      canvas->Font()->SetColor(Font()->Color());
      u = URLColor();
    }
  }
  std::string text = GetCellEx(c, row);
  int kind = 0;
  switch (cellTextType(text)) {
    case TTextType::ttHTML: kind = 1; break;
    case TTextType::ttRTF: kind = 2; break;
    // A formula becomes its result and then takes the plain text path, since only kinds 1 and 2
    // branch off below. Markup in a result is therefore not interpreted.
    case TTextType::ttFormula:
      kind = 3;
      text = CalcCell(c, row);
      break;
    default: break;
  }
  int errFrom = 0, errLen = 0;
  GetMarker(c, row, errFrom, errLen);
  if (IsPassword(c, row)) StringToPassword(text, PasswordChar);
  const bool filterGlyph = row == 0 && GetFilter(c);
  if (filterGlyph) DrawBitmapResourceTransp(canvas, FixedColor(), TRect{r.Right - 16, r.Top, r.Right, r.Bottom}, "SGFILT");
  // In disjunct mode the row mark decides alone, so an unmarked row loses any selection colours
  // set above. The colour hook is called again because the reset would otherwise wipe out its
  // choice.
  if (MouseActions()->DisjunctRowSelect && scrollingCol && row >= TStringGrid::FixedRows() &&
      row < RowCount() && !GetRowSelect(row)) {
    u = URLColor();
    canvas->Brush()->SetColor(Color());
    canvas->Font()->SetColor(Font()->Color());
    GetCellColor(c, row, state, canvas->Brush(), canvas->Font());
  }
  // A cell shown as selected gets no background picture, which would hide the selection colour.
  const bool drawnSelected =
      state.Contains(gdSelected) &&
      (!state.Contains(gdFocused) || o.Contains(TGridOption::goDrawFocusSelected));
  if (!drawnSelected || !ShowSelection()) drawBackground(canvas, c, row, r, state.Contains(gdFixed));
  // The column is mapped back because the selection is held in display columns.
  if (SelectionRectangle()) drawSelectionSides(canvas, RemapColInv(c), row, r);

  // A cell whose graphic suppresses the text still has its background and selection frame at this
  // point.
  if (!details.drawText) return;

  // The filter glyph and the sort indicator each take their room off the right before the HTML is
  // laid out, so wrapped text does not run beneath them. The indicator then goes into the 10
  // pixels just freed.
  if (kind == 1) {
    TRect hr = r;
    hr.Left += 2;
    hr.Top += 2;
    if (filterGlyph) hr.Right -= 18;
    const bool sort = showsSortIndicator(c, row) && (scrollingCol || SortSettings()->FixedCols);
    if (sort) hr.Right -= 10;
    THTMLDrawParams p = htmlParams(text, hr);
    p.URLColor = u;
    p.ShadowColor = 0x808080;
    p.HoverColor = vcl::clNone;
    p.HoverFontColor = vcl::clNone;
    // Without blinking the text stays; with it, it shows in every other phase.
    p.Blink = !EnableBlink || gridBlink_;
    p.WordWrap = WordWrap();
    THTMLDrawResult res;
    canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
    HTMLDrawEx(canvas, p, res);
    if (sort) {
      const int y = vAlign == TVAlignment::vtaTop      ? r.Top + 8
                    : vAlign == TVAlignment::vtaCenter ? r.Top + (r.Bottom - r.Top) / 2
                                                       : r.Bottom - 8;
      DrawSortIndicator(canvas, c, hr.Right + 2, y);
    }
    return;
  }
  if (kind == 2) {
    canvas->Pen()->SetColor(canvas->Brush()->Color());
    // A clear brush lets the cell background show between the rich text. It is set back to solid
    // afterwards because later fills count on it.
    canvas->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
    RTFPaint(c, row, canvas, r);
    canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
    return;
  }

  TRect tr = r;
  tr.Right -= 2;
  tr.Left += XYOffset.X;
  if (hAlign == TAlignment::taCenter && showsSortIndicator(c, row)) tr.Left += 10;
  // Text makes way for a graphic beside it by giving up the graphic's width on that side. Centred
  // text keeps the full width.
  if (details.graphic && hAlign != TAlignment::taCenter) {
    if (details.hAlign == TCellHAlign::haBeforeText) tr.Left += details.size.cx;
    if (details.hAlign == TCellHAlign::haAfterText) tr.Right -= details.size.cx;
  }
  if (details.graphic && details.vAlign == TCellVAlign::vaAboveText) tr.Top += details.size.cy;
  if (details.graphic && details.vAlign == TCellVAlign::vaUnderText) tr.Bottom -= details.size.cy;
  tr.Top += XYOffset.Y;
  const int s = (row == 0 && c == SortSettings()->Column && SortSettings()->Show) ? 14 : 0;
  if (LiteralCells) text = LiteralShown(text);
  // The address is tested before its protocol is stripped, and only the local text is shortened;
  // the cell keeps the full one. Literal cells are not shown as links.
  if (URLShow() && !LiteralCells && IsURL(text)) {
    if (!URLFull()) StripURLProtocol(text);
    vcl::TFontStyles st = canvas->Font()->Style();
    st.Include(vcl::TFontStyle::fsUnderline);
    canvas->Font()->SetStyle(st);
    canvas->Font()->SetColor(u);
  }
  uint32_t extra = vcl::DT_EDITCONTROL;
  // A cell limited to one line is cut at the first carriage return, so "one\rtwo" shows as "one".
  // With Multilinecells on, this path is taken only when the text has a single line.
  if ((!Multilinecells || LinesInText(text, true) == 1) && !WordWrap()) {
    if (size_t cr = text.find('\r'); cr != std::string::npos) text.resize(cr);
    extra = vcl::DT_SINGLELINE | (EnhTextSize ? vcl::DT_END_ELLIPSIS : 0);
  }
  const uint32_t format = extra | vcl::DT_NOPREFIX | vcl::DT_EXPANDTABS |
                          WordWrapFlags(WordWrap()) | horizontalFlags(hAlign) |
                          verticalFlags(vAlign);
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
  // The 14 pixels for the sort indicator come off the end of left-aligned text and off the start
  // of other text, which is the side where the indicator is placed below.
  if (hAlign == TAlignment::taLeftJustify)
    tr.Right -= s;
  else
    tr.Left += s;
  if (filterGlyph) tr.Right -= 16;
  // DrawText works on a copy, because the error lines and the sort indicator still need the
  // rectangle as laid out.
  TRect drawn = tr;
  canvas->DrawText(text, drawn, format);
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  if (errLen > 0) DrawErrorLines(canvas, text, errLen, errFrom, canvas->TextHeight("hg"), tr);
  if (showsSortIndicator(c, row) && (scrollingCol || SortSettings()->FixedCols)) {
    // The text width is capped so that the indicator stays in the cell. In 100 pixels a text of
    // 150 counts as 84, which puts the indicator 94 from the left, or 94 from the right for
    // right-aligned text.
    const int w = std::max(0, std::min(tr.Width() - 16, canvas->TextWidth(text)));
    const int x = hAlign == TAlignment::taLeftJustify    ? tr.Left + w + 10
                  : hAlign == TAlignment::taRightJustify ? tr.Right - w - 10
                                                         : tr.Left + 8;
    const int y = vAlign == TVAlignment::vtaTop      ? tr.Top + 8
                  : vAlign == TVAlignment::vtaCenter ? tr.Top + (tr.Bottom - tr.Top) / 2
                                                     : tr.Bottom - 8;
    DrawSortIndicator(canvas, c, x, y);
  }
  // DrawGridCell restores only the colours after the text, so the underline of a link has to be
  // taken off here or it would stay on the canvas font.
  if (URLShow()) {
    vcl::TFontStyles st = canvas->Font()->Style();
    st.Exclude(vcl::TFontStyle::fsUnderline);
    canvas->Font()->SetStyle(st);
  }
}

// Each cell draws only the sides that lie on the edge of the selection, and together they form one
// frame; cells in the middle draw nothing. The pen is restored apart from its width, which is left
// at 1.
void TSmartGrid::drawSelectionSides(vcl::TCanvas* canvas, int col, int row, TRect r) {
  const vcl::TGridRect s = Selection();
  if (col < s.Left || col > s.Right || row < s.Top || row > s.Bottom) return;
  vcl::TPen saved;
  saved.Assign(*canvas->Pen());
  canvas->Pen()->SetStyle(vcl::TPenStyle::psSolid);
  canvas->Pen()->SetColor(SelectionRectangleColor);
  canvas->Pen()->SetWidth(2);
  const int left = r.Left - GridLineWidth() + 1, top = r.Top - GridLineWidth() + 1;
  if (col == s.Left) paintLine(canvas, left, r.Top, left, r.Bottom);
  if (col == s.Right) paintLine(canvas, r.Right - 1, r.Top, r.Right - 1, r.Bottom);
  if (row == s.Top) paintLine(canvas, r.Left, top, r.Right, top);
  if (row == s.Bottom) paintLine(canvas, r.Left, r.Bottom - 1, r.Right, r.Bottom - 1);
  canvas->SetPen(saved);
  canvas->Pen()->SetWidth(1);
}

void TSmartGrid::drawBackground(vcl::TCanvas* canvas, int col, int row, TRect r, bool fixed) {
  vcl::TBitmap* bmp = BackGround()->Bitmap();
  if (bmp->Empty()) return;
  const bool wantFixed = BackGround()->Cells() == TBackGroundCells::bcFixed;
  // A picture meant for fixed cells skips the others and the other way round, so one setting
  // decides which part of the grid it covers.
  if (wantFixed != fixed) return;
  const int w = bmp->Width(), h = bmp->Height();
  const TRect saved = canvas->ClipRect();
  canvas->IntersectClipRect(r);
  // In fixed display the picture keeps one place on the canvas and each cell shows the piece
  // inside its clip. Otherwise it is tiled from the first cell covered, so the pattern runs on
  // across cell edges.
  if (BackGround()->Display() == TBackGroundDisplay::bdFixed) {
    canvas->Draw(BackGround()->Left(), BackGround()->Top(), *bmp);
  } else {
    const int firstCol = wantFixed ? 0 : TStringGrid::FixedCols();
    const int firstRow = wantFixed ? 0 : TStringGrid::FixedRows();
    int ox = 0, oy = 0;
    for (int i = firstCol; i < col; ++i) ox += ColWidths(i);
    for (int i = firstRow; i < row; ++i) oy += RowHeights(i);
    // Starts where the running pattern would have begun. With a picture 32 wide and 100 pixels of
    // columns before the cell, 100 % 32 = 4, so the first tile begins 4 pixels further left; the
    // clip cuts off the excess.
    for (int y = r.Top - 1 - oy % h; y < r.Bottom; y += h)
      for (int x = r.Left - 1 - ox % w; x < r.Right; x += w) canvas->Draw(x, y, *bmp);
  }
  canvas->SelectClipRect(saved);
}

void TSmartGrid::drawBorders(vcl::TCanvas* canvas, int c, int row, TRect r) {
  vcl::TPen saved;
  saved.Assign(*canvas->Pen());
  TCellBorders borders;
  GetCellBorder(c, row, canvas->Pen(), borders);
  if (borders.Empty()) {
    canvas->SetPen(saved);
    return;
  }
  // Each side starts with the pen from GetCellBorder, and the handler may then change any of them
  // on its own. Note that it takes the row before the column.
  vcl::TPen left, top, right, bottom;
  left.Assign(*canvas->Pen());
  top.Assign(*canvas->Pen());
  right.Assign(*canvas->Pen());
  bottom.Assign(*canvas->Pen());
  if (OnGetCellBorderProp) {
    TGridBorderPropEvent handler = OnGetCellBorderProp;
    handler(this, row, c, &left, &top, &right, &bottom);
  }
  // Moves the lines inwards by half the common pen width, rounded up, so that thick borders stay
  // within the cell: width 1 gives 1, width 3 gives 2. Pens widened by the handler do not change
  // this.
  const int inset = (canvas->Pen()->Width() + 1) / 2;
  r.Left += inset;
  r.Top += inset;
  r.Right -= inset;
  r.Bottom -= inset;
  if (borders.Contains(TCellBorder::cbLeft)) {
    canvas->SetPen(left);
    paintLine(canvas, r.Left, r.Top, r.Left, r.Bottom);
  }
  if (borders.Contains(TCellBorder::cbRight)) {
    canvas->SetPen(right);
    paintLine(canvas, r.Right - 1, r.Top, r.Right - 1, r.Bottom);
  }
  if (borders.Contains(TCellBorder::cbTop)) {
    canvas->SetPen(top);
    paintLine(canvas, r.Left, r.Top, r.Right, r.Top);
  }
  if (borders.Contains(TCellBorder::cbBottom)) {
    canvas->SetPen(bottom);
    paintLine(canvas, r.Left, r.Bottom - 1, r.Right, r.Bottom - 1);
  }
  canvas->SetPen(saved);
}

void TSmartGrid::DrawSortIndicator(vcl::TCanvas* canvas, int col, int x, int y) {
  (void)col;
  const TSortSettings* s = SortSettings();
  const bool down = s->Direction == TSortDirection::sdDescending;
  // One missing glyph is enough to fall back to the drawn triangle, so both directions keep the
  // same style. It reaches 4 pixels from (x, y) each way, and its white and grey sides give it
  // depth.
  if (s->UpGlyph()->Empty() || s->DownGlyph()->Empty()) {
    canvas->Pen()->SetWidth(1);
    if (down) {
      canvas->Pen()->SetColor(vcl::clWhite);
      paintLine(canvas, x + 4, y - 4, x, y + 4);
      canvas->Pen()->SetColor(0x808080);
      canvas->LineTo(x - 4, y - 4);
      canvas->LineTo(x + 4, y - 4);
    } else {
      canvas->Pen()->SetColor(vcl::clWhite);
      paintLine(canvas, x - 4, y + 4, x + 4, y + 4);
      canvas->LineTo(x, y - 4);
      canvas->Pen()->SetColor(0x808080);
      canvas->LineTo(x - 4, y + 4);
    }
    canvas->Pen()->SetColor(vcl::clBlack);
    return;
  }
  vcl::TBitmap* glyph = down ? s->DownGlyph() : s->UpGlyph();
  const QImage& img = glyph->Image();
  canvas->CopyImageTransparent(vcl::Bounds(x - 4, y - 4, glyph->Width(), glyph->Height()), img,
                               vcl::Rect(0, 0, glyph->Width(), glyph->Height()),
                               static_cast<vcl::TColor>(glyph->Canvas()->Pixels(0, 0)));
}

void TSmartGrid::DrawSizingLine(int x) {
  vcl::TCanvas* canvas = Canvas();
  vcl::TPen saved;
  saved.Assign(*canvas->Pen());
  canvas->Pen()->SetColor(vcl::clBlack);
  canvas->Pen()->SetStyle(vcl::TPenStyle::psDot);
  // In xor mode a second call with the same x removes the line again, so it can be moved without
  // repainting the cells.
  canvas->Pen()->SetMode(vcl::TPenMode::pmXor);
  canvas->Pen()->SetWidth(1);
  const TRect last = CellRect(0, RowCount() - 1);
  paintLine(canvas, x, 0, x, std::max(Height(), last.Bottom));
  canvas->SetPen(saved);
}

void TSmartGrid::NCPaintProc() {
  if (Look() != TGridLook::glSoft || BorderStyle() != vcl::TBorderStyle::bsSingle) return;
  vcl::TCanvas* canvas = Canvas();
  if (!canvas->HandleAllocated()) return;
  const int width = Width(), height = Height();
  // The frame lies on the very edge of the control, so any clip left from cell painting must go
  // first. The clear brush keeps the two rectangles from filling over the cells.
  canvas->ResetClip();
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetStyle(vcl::TPenStyle::psSolid);
  canvas->Pen()->SetMode(vcl::TPenMode::pmCopy);
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
  canvas->Pen()->SetColor(0x808080);
  canvas->Rectangle(1, 1, width - 1, height - 1);
  if (Parent()) {
    canvas->Pen()->SetColor(Parent()->Color());
    canvas->Rectangle(0, 0, width, height);
  }
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
}

void TSmartGrid::RTFPaint(int col, int row, vcl::TCanvas* canvas, TRect rect) {
  std::string text = GetCellEx(col, row);
  TRect r{rect.Left + 2, rect.Top + 2, rect.Right - 2, rect.Bottom - 2};
  // A cell too small for the margin of 2 pixels shows nothing, and no picture with a zero or
  // negative size is created.
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  // Qt needs a QGuiApplication for fonts and text layout, so the rich path is taken only when the
  // running application is one.
  if (rtf::IsRichText(text) && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    // The runs laid out by Qt into a transparent picture, blended onto the cell.
    QTextDocument document;
    rtf::FillTextDocument(document, rtf::ReadRTF(text), vcl::ToQFont(canvas->Font()->Snapshot()));
    document.setTextWidth(r.Right - r.Left);
    QImage picture(r.Right - r.Left, r.Bottom - r.Top, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
      // The inner block ends the painter before the picture is read for blending.
      QPainter painter(&picture);
      document.drawContents(&painter, QRectF(0, 0, picture.width(), picture.height()));
    }
    canvas->BlendImage(r, picture, vcl::Rect(0, 0, picture.width(), picture.height()));
    return;
  }
  // Without a GUI application the text shows as it is stored.
  if (size_t cr = text.find('\r'); cr != std::string::npos) text.resize(cr);
  // Reached for text that is not rich text too. Only the part before the first carriage return is
  // drawn, on one line, with ampersands shown as they are.
  canvas->DrawText(text, r, vcl::DT_SINGLELINE | vcl::DT_NOPREFIX);
}

}  // namespace grid
