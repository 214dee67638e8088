// Drawing cell graphics: placement in the cell and the drawing of every
// kind (pictures, image lists, check boxes, radio buttons, tree nodes,
// progress bars, comments, rotated text and buttons).

#include <QImage>
#include <algorithm>

#include "grid/grid_bitmaps.h"
#include "grid/smart_grid.h"
#include "platform/runtime/convert.h"
#include "platform/vcl/bitmap.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/image_list.h"
#include "platform/vcl/picture.h"

namespace grid {

using vcl::TAlignment;
using vcl::TColor;
using vcl::TRect;
using vcl::TSize;

namespace {

// As with the VCL's LineTo, the end point itself is not drawn, so callers pass a coordinate one
// past the last pixel: a horizontal line from x 2 to 7 covers pixels 2 to 6.
void line(vcl::TCanvas* c, int x1, int y1, int x2, int y2) {
  c->MoveTo(x1, y1);
  c->LineTo(x2, y2);
}

// A one-pixel edge: light at the left and top, dark at the right and bottom.
void frame3D(vcl::TCanvas* c, TRect r, TColor light, TColor dark) {
  // Width and colour are left changed on the pen, so code that draws after a frame has to set its
  // own pen colour.
  c->Pen()->SetWidth(1);
  c->Pen()->SetColor(light);
  c->Polyline({{r.Left, r.Bottom - 1}, {r.Left, r.Top}, {r.Right - 1, r.Top}});
  c->Pen()->SetColor(dark);
  // The dark stroke runs on to Left - 1 because a polyline leaves out its end point; stopping at
  // Left would miss the bottom left corner pixel.
  c->Polyline({{r.Right - 1, r.Top}, {r.Right - 1, r.Bottom - 1}, {r.Left - 1, r.Bottom - 1}});
}

void drawImage(vcl::TCanvas* canvas, vcl::TCustomImageList* images, int index, int x, int y) {
  // Callers pass stored or computed indexes unchecked and rely on this test: -1, or an index equal
  // to the count, draws nothing. The list itself must exist, which callers test beforehand.
  if (index < 0 || index >= images->Count()) return;
  const QImage img = images->GetImage(index);
  // The whole image goes to a rectangle of the list's Width by Height, whatever size the image
  // itself has.
  if (!img.isNull())
    canvas->BlendImage(vcl::Bounds(x, y, images->Width(), images->Height()), img,
                       vcl::Rect(0, 0, img.width(), img.height()));
}

// Pictures of the glyph styles keyed on their top-left pixel.
void drawGlyph(vcl::TCanvas* canvas, const vcl::TBitmap* glyph, int x, int y) {
  // This has to come before the copy, which reads pixel (0, 0) for the key colour and so needs a
  // picture with at least one pixel.
  if (!glyph || glyph->Empty()) return;
  canvas->CopyImageTransparent(vcl::Bounds(x, y, glyph->Width(), glyph->Height()), glyph->Image(),
                               vcl::Rect(0, 0, glyph->Width(), glyph->Height()),
                               glyph->Canvas()->Pixels(0, 0));
}

const vcl::TGraphic* pictureGraphic(vcl::TObject* object) {
  // A TPicture is unwrapped to the graphic it holds, and a graphic stored directly is used as it
  // is. An empty slot or an object of another class gives nullptr, which the caller has to test.
  if (auto* picture = dynamic_cast<vcl::TPicture*>(object)) return picture->Graphic();
  return dynamic_cast<vcl::TGraphic*>(object);
}

}  // namespace

// ---- progress bars ------------------------------------------------------------------------

void TSmartGrid::drawProgress(vcl::TCanvas* canvas, int col, int row, TRect r, TCellGraphic* g) {
  // Kept for the end, where it paints the outer ring and is left on the canvas as the brush colour
  // again.
  const vcl::TColor previous = canvas->Brush()->Color();
  // The two pixels taken off each side leave room for two rings: a black frame next to the bar
  // and, outside it, one in the cell's own colour.
  r.Left += 2;
  r.Top += 2;
  r.Right -= 2;
  r.Bottom -= 2;
  // The clamp keeps barEnd inside the bar's rectangle. It doesn't touch the label, so a value of
  // 150 fills the bar as 100 does while the text is shown as stored.
  const int v = std::clamp(CellProgressValue(col, row), 0, 100);
  // In a cell from 0 to 104 the bar area runs from 2 to 102, so a value of 37 ends the filled part
  // at 2 + 37 = 39.
  const int barEnd = r.Left + static_cast<int>(rtl::Round(v * r.Width() / 100.0));
  // The label is the cell's own text; an empty text reads "%".
  const std::string label = GetCellEx(col, row) + "%";
  const TSize ext = canvas->TextExtent(label);
  // One text position serves both halves. Each TextRect below clips to its own part, so a label
  // that crosses barEnd changes colour there without a shift or a gap.
  const int tx = r.Left + (r.Width() - ext.cx) / 2;
  const int ty = r.Top + (r.Height() - ext.cy) / 2;
  const vcl::TColor bar = g->CellBarColor, back = g->CellBackColor;
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  canvas->Brush()->SetColor(bar);
  // CellBoolean chooses explicit text colours, and then CellIndex and CellAngle hold colours
  // rather than an index and an angle. Otherwise the text takes the inverse of its background:
  // 0xFF0000 gives 0x00FFFF.
  canvas->Font()->SetColor(g->CellBoolean ? g->CellIndex : (bar ^ 0xFFFFFF));
  canvas->TextRect(TRect{r.Left, r.Top, barEnd, r.Bottom}, tx, ty, label);
  canvas->Brush()->SetColor(back);
  canvas->Font()->SetColor(g->CellBoolean ? g->CellAngle : (back ^ 0xFFFFFF));
  canvas->TextRect(TRect{barEnd, r.Top, r.Right, r.Bottom}, tx, ty, label);
  canvas->Brush()->SetColor(vcl::clBlack);
  // FrameRect draws with the brush, not the pen, which is why the brush colour is set before each
  // ring.
  canvas->FrameRect(TRect{r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1});
  canvas->Brush()->SetColor(previous);
  canvas->FrameRect(TRect{r.Left - 2, r.Top - 2, r.Right + 2, r.Bottom + 2});
}

// ---- check boxes and radio buttons --------------------------------------------------------

void TSmartGrid::drawCheckBox(vcl::TCanvas* canvas, TRect t, bool checked, bool enabled) {
  // The branches below overwrite the brush colour, and the picture styles pass this one on as the
  // background, so it is read first and put back at the end.
  const TColor back = canvas->Brush()->Color();
  canvas->Pen()->SetWidth(1);
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  switch (ControlLook()->ControlStyle()) {
    case TControlStyle::csClassic:
    case TControlStyle::csFlat: {
      // The check box frame of the desktop: sunken, or a single line when flat.
      canvas->Brush()->SetColor(enabled ? vcl::clWindow : vcl::clBtnFace);
      canvas->Pen()->SetColor(vcl::clBtnShadow);
      canvas->Rectangle(t);
      // The classic look adds a second, sunken ring one pixel inside the outline; the flat look
      // keeps the single line.
      if (ControlLook()->ControlStyle() == TControlStyle::csClassic)
        frame3D(canvas, TRect{t.Left + 1, t.Top + 1, t.Right - 1, t.Bottom - 1}, 0x404040,
                vcl::clBtnFace);
      if (checked) {
        const int m = t.Top + t.Height() / 2;
        canvas->Pen()->SetColor(enabled ? vcl::clWindowText : vcl::clBtnShadow);
        // Three copies of the same stroke, each a pixel lower, make the tick thick. In a 15 pixel
        // box at (0, 0), m is 7 and the first copy goes from (3, 6) through (5, 8) towards (12,
        // 3).
        for (int k = 0; k < 3; ++k) {
          canvas->MoveTo(t.Left + 3, m - 1 + k);
          canvas->LineTo(t.Left + 5, m + 1 + k);
          canvas->LineTo(t.Right - 3, t.Top + 3 + k);
        }
      }
      break;
    }
    case TControlStyle::csWinXP:
      // There is one picture for each pairing of checked and enabled, so a new state needs its own
      // resource in both this style and the next.
      DrawBitmapResourceTransp(canvas, back, t,
                               checked ? (enabled ? "SGCHK05" : "SGCHK07")
                                       : (enabled ? "SGCHK06" : "SGCHK08"));
      break;
    case TControlStyle::csTalvek:
      DrawBitmapResourceTransp(canvas, back, t,
                               checked ? (enabled ? "SGCHK01" : "SGCHK03")
                                       : (enabled ? "SGCHK02" : "SGCHK04"));
      break;
    case TControlStyle::csBorland: {
      canvas->Brush()->SetColor(enabled ? vcl::clBtnFace : vcl::clBtnShadow);
      canvas->Pen()->SetColor(vcl::clBtnFace);
      canvas->Rectangle(t);
      frame3D(canvas, t, vcl::clBtnHighlight, vcl::clBtnShadow);
      if (checked) {
        // The middle comes from CheckSize and the other points from t, so the mark fits only when
        // t is a square of CheckSize, as DrawCellGraphic passes it.
        const int m = t.Top + ControlLook()->CheckSize() / 2;
        canvas->Pen()->SetColor(enabled ? ControlLook()->Color() : 0x808080);
        line(canvas, t.Left + 2, m, t.Left + 2, t.Bottom - 2);
        line(canvas, t.Left + 3, m - 1, t.Left + 3, t.Bottom - 3);
        line(canvas, t.Left + 2, t.Bottom - 2, t.Right - 2, t.Top + 2);
        line(canvas, t.Left + 3, t.Bottom - 2, t.Right - 1, t.Top + 2);
      }
      break;
    }
    case TControlStyle::csGlyph:
      // The glyph keeps its own size and takes just the corner of t. The enabled flag plays no
      // part in this style.
      drawGlyph(canvas, checked ? ControlLook()->CheckedGlyph() : ControlLook()->UnCheckedGlyph(),
                t.Left, t.Top);
      break;
    case TControlStyle::csTheme:
      // There are no visual styles to draw with.
      break;
  }
  // Callers go on filling with this brush, so it is handed back solid and in the colour it came
  // with.
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  canvas->Brush()->SetColor(back);
}

void TSmartGrid::drawRadio(vcl::TCanvas* canvas, int col, int row, TRect r, TCellGraphic* g) {
  // Stays true unless GetCellReadOnly changes it; false greys the buttons in the styles that have
  // a disabled look.
  bool canEdit = true;
  GetCellReadOnly(col, row, canEdit);
  // The options are a string list kept in CellBitmap. Any other object, or none, counts as zero
  // options and no button is drawn.
  auto* options = dynamic_cast<vcl::TStrings*>(g->CellBitmap);
  const int n = options ? options->Count() : 0;
  const TControlStyle style = ControlLook()->ControlStyle();
  // The styles other than classic and flat use a fixed 16 pixel button; those two take their size
  // from RadioSize, the flat circle being 2 pixels larger.
  const bool drawn16 = style != TControlStyle::csClassic && style != TControlStyle::csFlat;
  const int size = drawn16 ? 16 : ControlLook()->RadioSize() + (style == TControlStyle::csFlat ? 2 : 0);
  const int step = drawn16 ? 16 : ControlLook()->RadioSize();
  // Stacked options are one line height apart. The minimum of 16 stops the fixed-size buttons from
  // overlapping when the font is small.
  const int lineHeight = std::max(canvas->TextHeight("gh"), drawn16 ? 16 : 0);
  const std::string text = GetCellEx(col, row);
  const TColor back = canvas->Brush()->Color();

  // Draws one button with its top left corner at (x, y). It restores the brush colour but not the
  // style, so the loop sets bsClear again before each text.
  auto button = [&](int x, int y, bool selected) {
    switch (style) {
      case TControlStyle::csClassic:
      case TControlStyle::csFlat:
        canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
        canvas->Brush()->SetColor(canEdit ? vcl::clWindow : vcl::clBtnFace);
        canvas->Pen()->SetColor(vcl::clBtnShadow);
        canvas->Ellipse(x, y, x + size, y + size);
        if (selected) {
          canvas->Brush()->SetColor(canEdit ? vcl::clWindowText : vcl::clBtnShadow);
          canvas->Pen()->SetColor(canEdit ? vcl::clWindowText : vcl::clBtnShadow);
          // The dot is inset by a third on each side: a 12 pixel circle gets a dot from 4 to 8.
          canvas->Ellipse(x + size / 3, y + size / 3, x + size - size / 3, y + size - size / 3);
        }
        break;
      case TControlStyle::csBorland: {
        // A diamond with raised edges, sunken and marked when selected.
        const int cx = x + 8, cy = y + 8;
        canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
        canvas->Brush()->SetColor(vcl::clBtnFace);
        canvas->Pen()->SetColor(vcl::clBtnFace);
        canvas->Polygon({{cx, y}, {x + 15, cy}, {cx, y + 15}, {x, cy}});
        // The upper and lower edges swap colours on selection, which turns the raised diamond into
        // a sunken one.
        canvas->Pen()->SetColor(selected ? 0x808080 : vcl::clWhite);
        canvas->Polyline({{x, cy}, {cx, y}, {x + 15, cy}});
        canvas->Pen()->SetColor(selected ? vcl::clWhite : 0x808080);
        canvas->Polyline({{x + 15, cy}, {cx, y + 15}, {x, cy}});
        if (selected) {
          canvas->Brush()->SetColor(ControlLook()->Color());
          canvas->Pen()->SetColor(ControlLook()->Color());
          canvas->Polygon({{cx, y + 4}, {x + 11, cy}, {cx, y + 11}, {x + 4, cy}});
        }
        break;
      }
      case TControlStyle::csWinXP:
        DrawBitmapResourceTransp(canvas, back, vcl::Bounds(x, y, 16, 16),
                                 selected ? (canEdit ? "SGRAD05" : "SGRAD07")
                                          : (canEdit ? "SGRAD06" : "SGRAD08"));
        break;
      case TControlStyle::csTalvek:
        DrawBitmapResourceTransp(canvas, back, vcl::Bounds(x, y, 16, 16),
                                 selected ? (canEdit ? "SGRAD01" : "SGRAD03")
                                          : (canEdit ? "SGRAD02" : "SGRAD04"));
        break;
      case TControlStyle::csGlyph:
        drawGlyph(canvas, selected ? ControlLook()->RadioOnGlyph() : ControlLook()->RadioOffGlyph(),
                  x, y);
        break;
      case TControlStyle::csTheme:
        break;
    }
    canvas->Brush()->SetColor(back);
  };

  int x = r.Left + 2;
  for (int i = 0; i < n; ++i) {
    const std::string option = options->Strings(i);
    // A CellIndex of -1 means that the cell's text decides: with options A, B and C and the text
    // "B", the second is marked. Options with equal text would then all be marked.
    const bool selected = i == g->CellIndex || (g->CellIndex == -1 && option == text);
    canvas->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
    // CellBoolean lays the options out in one row, each starting where the previous text ended;
    // otherwise they are stacked. With 16 pixel buttons and a 30 pixel text, the first starts at 2
    // and the next at 2 + 16 + 30 = 48.
    if (g->CellBoolean) {
      const int y = r.Top + (r.Height() - size) / 2;
      button(x, y, selected);
      x += step;
      canvas->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
      canvas->TextOut(x, r.Top + (r.Height() - canvas->TextHeight(option)) / 2, option);
      x += canvas->TextWidth(option);
    } else {
      const int y = r.Top + i * lineHeight + 2;
      // An option without text still gets its button, centred across the cell, as there is no
      // label to line up with.
      if (option.empty()) {
        button(r.Left + (r.Width() - size) / 2, y, selected);
      } else {
        button(r.Left + 2, y, selected);
        canvas->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
        // With 16 pixel buttons the text starts at 20: 2 of margin, 16 of button and 2 of gap.
        canvas->TextOut(drawn16 ? r.Left + 20 : r.Left + ControlLook()->RadioSize() + 6, y, option);
      }
    }
  }
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  canvas->Brush()->SetColor(back);
}

// ---- nodes and buttons --------------------------------------------------------------------

void TSmartGrid::drawNode(vcl::TCanvas* canvas, int row, TRect r, TCellGraphic* g) {
  // Widens the rectangle to the left by the row's indent, so the node, which is measured from
  // r.Left, stands before the area that was passed in.
  r.Left -= NodeIndent(row);
  const bool contracted = g->CellBoolean;
  const TCellNode* node = CellNode();
  const TColor back = canvas->Brush()->Color();
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  canvas->Pen()->SetWidth(1);
  if (node->NodeType() == TCellNodeType::cn3D) {
    canvas->Brush()->SetColor(node->Color);
    canvas->FillRect(r);
    frame3D(canvas, r, vcl::clWhite, 0x808080);
  } else if (node->NodeType() == TCellNodeType::cnLeaf) {
    // CellBoolean set means contracted, here and in the other node types that show the state.
    DrawBitmapResourceTransp(canvas, back, r, contracted ? "SGLEAFCLOSE" : "SGLEAFOPEN");
  } else if (node->NodeType() == TCellNodeType::cnGlyph && !node->ExpandGlyph()->Empty() &&
             !node->ContractGlyph()->Empty()) {
    drawGlyph(canvas, contracted ? node->ContractGlyph() : node->ExpandGlyph(), r.Left, r.Top);
  } else {
    // Also reached by the glyph type when either of its two glyphs is empty, which then looks like
    // the standard raised or sunken box.
    const int mid = r.Top + r.Height() / 2;
    // Eight pixels square, 4 from the left edge and centred on the row: with a top of 0 and a
    // height of 20, mid is 10 and the box runs from 6 to 14.
    const TRect box{r.Left + 4, mid - 4, r.Left + 12, mid + 4};
    canvas->Brush()->SetColor(node->Color);
    if (node->NodeType() == TCellNodeType::cnFlat) {
      canvas->Pen()->SetColor(node->NodeColor);
      // The extra pixel makes the outline 9 pixels wide and high, so there is a true middle row
      // and column for the signs: offset 4, with 4 pixels on either side.
      canvas->Rectangle(TRect{box.Left, box.Top, box.Right + 1, box.Bottom + 1});
      line(canvas, box.Left + 2, mid, box.Right - 1, mid);
      // The horizontal stroke alone is the minus of an expanded node; this one turns it into a
      // plus.
      if (contracted) line(canvas, box.Left + 4, box.Top + 2, box.Left + 4, box.Bottom - 1);
    } else {
      canvas->FillRect(box);
      if (contracted)
        frame3D(canvas, box, vcl::clWhite, 0x808080);
      else
        frame3D(canvas, box, 0x808080, vcl::clWhite);
    }
  }
  canvas->Brush()->SetColor(back);
}

void TSmartGrid::drawButton(vcl::TCanvas* canvas, int col, int row, TRect t, TCellGraphic* g) {
  const TRect cell = CellRect(RemapColInv(col), row);
  // Drawing also records where the button stands, relative to its cell: x offset in the low 16
  // bits, y offset in the high 16. Offsets of 3 and 5 give 5 * 65536 + 3 = 327683. The unsigned
  // casts keep the shift well defined, and a double holds the 32-bit result exactly.
  g->CellValue = static_cast<double>(static_cast<uint32_t>(t.Left - cell.Left) & 0xFFFF) +
                 static_cast<double>((static_cast<uint32_t>(t.Top - cell.Top) & 0xFFFF) << 16);
  const bool pushed = g->CellBoolean;
  const TColor back = canvas->Brush()->Color();
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  canvas->Brush()->SetColor(vcl::clBtnFace);
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetColor(vcl::clBtnFace);
  canvas->Rectangle(t);
  if (ControlLook()->FlatButton()) {
    canvas->Brush()->SetColor(pushed ? vcl::clBtnShadow : 0x808080);
    canvas->FrameRect(t);
  } else if (pushed) {
    frame3D(canvas, t, vcl::clBlack, vcl::clBtnHighlight);
  } else {
    frame3D(canvas, t, vcl::clBtnHighlight, vcl::clBlack);
    frame3D(canvas, TRect{t.Left + 1, t.Top + 1, t.Right - 1, t.Bottom - 1}, vcl::clBtnFace,
            vcl::clBtnShadow);
  }
  // The inset applies to all four sides, so the content area of a 60 by 20 button is 56 by 16 when
  // up and 54 by 14 when pushed.
  const int in = pushed ? 3 : 2;
  TRect tr{t.Left + in, t.Top + in, t.Right - in, t.Bottom - in};
  // The caption uses the grid's font, whatever font was set on the canvas for the cell.
  canvas->SetFont(*Font());
  if (g->CellType == TCellType::ctBitButton) {
    if (auto* glyph = dynamic_cast<vcl::TBitmap*>(g->CellIcon); glyph && !glyph->Empty()) {
      DrawBitmapTransp(canvas, *glyph, vcl::clBtnFace,
                       TRect{tr.Left, tr.Top + (tr.Height() - glyph->Height()) / 2, tr.Right, tr.Bottom});
      // The caption is centred in what remains to the right of the glyph, not in the whole button.
      tr.Left += glyph->Width() + 2;
    }
  }
  std::string caption;
  // The caption is the first string of the list in CellBitmap; without a list, or with an empty
  // one, it stays blank.
  if (auto* list = dynamic_cast<vcl::TStrings*>(g->CellBitmap); list && list->Count() > 0)
    caption = list->Strings(0);
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
  // DT_NOPREFIX shows an ampersand as it is instead of underlining the next letter, and a caption
  // too long for the space ends in an ellipsis.
  canvas->DrawText(caption, tr, vcl::DT_CENTER | vcl::DT_VCENTER | vcl::DT_SINGLELINE |
                                    vcl::DT_END_ELLIPSIS | vcl::DT_NOPREFIX);
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  canvas->Brush()->SetColor(back);
}

// ---- placement and the kinds --------------------------------------------------------------

void TSmartGrid::DrawCellGraphic(vcl::TCanvas* canvas, int col, int row, TRect r,
                                 const TGraphicDetails& d, vcl::TGridDrawState state) {
  // Must not be null, since it is used below without a test.
  TCellGraphic* g = d.graphic;
  const int w = d.size.cx, h = d.size.cy;
  // One pixel in from the top left corner is the position for the alignments that have no case of
  // their own below.
  int x = r.Left + 1, y = r.Top + 1;
  TAlignment textAlign = TAlignment::taLeftJustify;
  TVAlignment va = TVAlignment::vtaTop;
  GetCellAlignment(col, row, textAlign, va);
  switch (d.hAlign) {
    case TCellHAlign::haRight: x = r.Right - w - 1; break;
    // In a cell 100 wide a 16 pixel graphic starts at 42. One as wide as the cell or wider is
    // pinned to the left edge, so that its beginning stays visible; vaCenter does the same with
    // heights.
    case TCellHAlign::haCenter: x = w < r.Width() ? r.Left + (r.Width() - w) / 2 : r.Left + 1; break;
    case TCellHAlign::haBeforeText:
      // The graphic follows the text's side: left edge for left-aligned text, otherwise the right
      // edge, but never further left than r.Left + 1.
      x = textAlign == TAlignment::taLeftJustify ? r.Left + 1 : std::max(r.Left + 1, r.Right - w);
      break;
    case TCellHAlign::haAfterText:
      x = textAlign == TAlignment::taRightJustify ? r.Right - w - 1 : r.Left;
      break;
    default: break;
  }
  switch (d.vAlign) {
    case TCellVAlign::vaBottom: y = r.Bottom - h - 1; break;
    case TCellVAlign::vaCenter: y = h < r.Height() ? r.Top + (r.Height() - h) / 2 : r.Top + 1; break;
    case TCellVAlign::vaUnderText: y = r.Bottom - h; break;
    default: break;
  }
  // Bitmaps that are made transparent, stretched and file pictures, and buttons are drawn into t.
  // Radio groups, nodes, progress bars, comments and rotated text work from the full r and ignore
  // the placement above.
  const TRect t = vcl::Bounds(x, y, w, h);
  switch (g->CellType) {
    case TCellType::ctImageList:
      if (GridImages()) drawImage(canvas, GridImages(), g->CellIndex, x, y);
      break;
    case TCellType::ctDataImage:
      // The cell's value is an offset from CellIndex: value 3 with CellIndex 10 shows image 13. A
      // sum outside the list draws nothing.
      if (GridImages()) drawImage(canvas, GridImages(), CellProgressValue(col, row) + g->CellIndex, x, y);
      break;
    case TCellType::ctImages:
      if (const TIntList* list = dynamic_cast<TIntList*>(g->CellBitmap); list && GridImages()) {
        // The position advances even when an index is out of range, so a bad entry leaves a gap
        // instead of moving the later images up.
        for (int i = 0; i < list->Count(); ++i) {
          drawImage(canvas, GridImages(), list->Items(i), x, y);
          if (g->CellBoolean)
            x += GridImages()->Width();
          else
            y += GridImages()->Height();
        }
      }
      break;
    case TCellType::ctBitmap:
      if (auto* bmp = dynamic_cast<vcl::TBitmap*>(g->CellBitmap)) {
        if (g->CellTransparent) {
          // The picture's background takes the cell's fill, or the
          // selection colour when the cell shows selected without focus.
          const bool selected =
              state.Contains(vcl::TGridDrawStateItem::gdSelected) ||
              (Options().Contains(vcl::TGridOption::goRowSelect) && col >= TStringGrid::FixedCols() &&
               row < RowCount() && GetRowSelect(row));
          // With row selection on, a selected row counts even when the state lacks gdSelected,
          // except in the fixed columns. The row count is tested before GetRowSelect is asked. A
          // focused cell keeps the brush colour.
          const TColor fill = selected && !state.Contains(vcl::TGridDrawStateItem::gdFocused)
                                  ? SelectionColor()
                                  : canvas->Brush()->Color();
          DrawBitmapTransp(canvas, *bmp, fill, t);
        } else {
          canvas->Draw(x, y, *bmp);
        }
      }
      break;
    case TCellType::ctIcon:
      if (auto* icon = dynamic_cast<vcl::TGraphic*>(g->CellIcon)) canvas->Draw(x, y, *icon);
      break;
    case TCellType::ctPicture:
      if (const vcl::TGraphic* picture = pictureGraphic(g->CellBitmap)) {
        // For pictures CellAngle holds a stretch mode, not an angle. All modes but noStretch fill
        // t, so the proportions shown are those of d.size.
        if (static_cast<TStretchMode>(g->CellAngle) != TStretchMode::noStretch)
          canvas->StretchDraw(t, *picture);
        else
          canvas->Draw(x, y, *picture);
      }
      break;
    case TCellType::ctFilePicture:
      if (auto* file = dynamic_cast<TCellFilePicture*>(g->CellBitmap)) file->DrawPicture(canvas, t);
      break;
    case TCellType::ctCheckBox:
    case TCellType::ctDataCheckBox: {
      bool canEdit = true;
      GetCellReadOnly(col, row, canEdit);
      bool checked = false;
      GetCheckBoxState(col, row, checked);
      const int cs = ControlLook()->CheckSize();
      // The box follows the text alignment across the cell, not d.hAlign, while y still comes from
      // d.vAlign. In a cell from 0 to 60 a 15 pixel box goes to 1, 22 or 45 for left, centre or
      // right.
      int cx = r.Left + 1;
      if (textAlign == TAlignment::taRightJustify) cx = std::max(r.Left + 1, r.Right - cs);
      if (textAlign == TAlignment::taCenter) cx = r.Left + std::max(0, r.Right - cs - r.Left) / 2;
      drawCheckBox(canvas, vcl::Bounds(cx, y, cs, cs), checked, canEdit);
      break;
    }
    case TCellType::ctRadio:
      drawRadio(canvas, col, row, r, g);
      break;
    case TCellType::ctNode:
      drawNode(canvas, row, r, g);
      break;
    case TCellType::ctProgress:
      drawProgress(canvas, col, row, r, g);
      break;
    case TCellType::ctComment:
      // Setting CommentColor to clNone turns off the small triangle in the top right corner.
      if (CommentColor != vcl::clNone) {
        canvas->Brush()->SetColor(CommentColor);
        canvas->Pen()->SetColor(CommentColor);
        canvas->Polygon({{r.Right - 7, r.Top + 1}, {r.Right - 2, r.Top + 1}, {r.Right - 2, r.Top + 6}});
        canvas->Brush()->SetColor(Color());
      }
      break;
    case TCellType::ctRotated: {
      const vcl::TColor brush = canvas->Brush()->Color();
      const std::string text = GetCellEx(col, row);
      vcl::TAlignment hAlign = vcl::TAlignment::taLeftJustify;
      TVAlignment vAlign = TVAlignment::vtaTop;
      GetCellAlignment(col, row, hAlign, vAlign);
      // A copy is handed over for the text position, since r is still needed whole for the clip
      // rectangle below.
      TRect at = r;
      CalcTextPos(at, g->CellAngle, hAlign, text);
      const TRect inner{r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2};
      // The clip has to be saved before it is narrowed and put back afterwards, or the cells drawn
      // next would be cut to this one.
      const TRect savedClip = canvas->ClipRect();
      canvas->IntersectClipRect(inner);
      canvas->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
      // Escapement is counted in tenths of a degree, so 45 becomes 450. It is set back to 0 after
      // the text, as it would otherwise turn the text drawn later too.
      canvas->SetTextEscapement(g->CellAngle * 10);
      canvas->TextOut(at.Left, at.Top, text);
      canvas->SetTextEscapement(0);
      canvas->SelectClipRect(savedClip);
      canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
      canvas->Brush()->SetColor(brush);
      break;
    }
    case TCellType::ctButton:
    case TCellType::ctBitButton:
      drawButton(canvas, col, row, t, g);
      break;
    default:
      break;
  }
}

}  // namespace grid
