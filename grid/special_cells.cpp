// Cell graphics: queries, toggles, sizes, placement in the cell and the
// drawing of every kind. The program itself creates image-list and
// progress cells; the other kinds behave by the same rules when present.

#include <QImage>
#include <algorithm>

#include "grid/smart_grid.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/strings.h"
#include "platform/vcl/bitmap.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/image_list.h"

namespace grid {

using vcl::TAlignment;
using vcl::TRect;
using vcl::TSize;

namespace {

void line(vcl::TCanvas* c, int x1, int y1, int x2, int y2) {
  c->MoveTo(x1, y1);
  c->LineTo(x2, y2);
}

// A check box frame of our own drawing: face, raised or flat edges, tick.
void drawCheck(vcl::TCanvas* c, TRect t, bool checked, bool enabled, vcl::TColor tick) {
  c->Pen()->SetWidth(1);
  c->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  c->Brush()->SetColor(enabled ? vcl::clWindow : vcl::clBtnFace);
  c->Pen()->SetColor(vcl::clBtnShadow);
  c->Rectangle(t);
  if (!checked) return;
  const int m = t.Top + t.Height() / 2;
  c->Pen()->SetColor(enabled ? tick : 0x808080);
  line(c, t.Left + 2, m, t.Left + 2, t.Bottom - 2);
  line(c, t.Left + 3, m - 1, t.Left + 3, t.Bottom - 3);
  line(c, t.Left + 2, t.Bottom - 2, t.Right - 2, t.Top + 2);
  line(c, t.Left + 3, t.Bottom - 2, t.Right - 1, t.Top + 2);
}

}  // namespace

// ---- queries ------------------------------------------------------------------------------

bool TSmartGrid::HasCheckBox(int col, int row) const {
  const TCellType t = GetCellType(col, row);
  return t == TCellType::ctCheckBox || t == TCellType::ctDataCheckBox;
}

bool TSmartGrid::HasButton(int col, int row) const {
  const TCellType t = GetCellType(col, row);
  return t == TCellType::ctButton || t == TCellType::ctBitButton;
}

bool TSmartGrid::HasStaticEdit(int col, int row) const {
  return HasCheckBox(col, row) || IsRadio(col, row);
}

bool TSmartGrid::IsRadio(int col, int row) const {
  return GetCellType(col, row) == TCellType::ctRadio;
}

bool TSmartGrid::GetCheckBoxState(int col, int row, bool& state) {
  const TCellGraphic* g = GetCellGraphic(col, row);
  if (!g) return false;
  if (g->CellType == TCellType::ctCheckBox) {
    state = g->CellBoolean;
    return true;
  }
  if (g->CellType == TCellType::ctDataCheckBox) {
    std::string t;
    GetCheckTrue(col, row, t);
    state = GetCellEx(col, row) == t;
    return true;
  }
  return false;
}

void TSmartGrid::GetMarker(int col, int row, int& from, int& length) const {
  const TCellGraphic* g = GetCellGraphic(col, row);
  from = g ? g->CellErrFrom : 0;
  length = g ? g->CellErrLen : 0;
}

int TSmartGrid::GetCellImageIdx(int col, int row) const {
  const TCellGraphic* g = GetCellGraphic(col, row);
  if (!g) return -1;
  if (g->CellType == TCellType::ctImageList) return g->CellIndex;
  if (g->CellType == TCellType::ctBitmap) return static_cast<int>(reinterpret_cast<intptr_t>(g->CellBitmap));
  if (g->CellType == TCellType::ctIcon) return static_cast<int>(reinterpret_cast<intptr_t>(g->CellIcon));
  return -1;
}

bool TSmartGrid::ToggleCheck(int col, int row, bool honourReadOnly) {
  TCellGraphic* g = GetCellGraphic(col, row);
  if (!g || (g->CellType != TCellType::ctCheckBox && g->CellType != TCellType::ctDataCheckBox))
    return false;
  if (honourReadOnly) {
    bool canEdit = true;
    GetCellReadOnly(col, row, canEdit);
    if (!canEdit) return false;
  }
  if (g->CellType == TCellType::ctCheckBox) {
    g->CellBoolean = !g->CellBoolean;
  } else {
    std::string t, f;
    GetCheckTrue(col, row, t);
    GetCheckFalse(col, row, f);
    SetCellEx(col, row, GetCellEx(col, row) == t ? f : t);
  }
  RepaintCell(RemapColInv(col), row);
  return true;
}

int TSmartGrid::CellProgressValue(int col, int row) const {
  int32_t v = 0;
  // A text that is not an integer (a trap's value, a failed reading) draws
  // as 0 rather than stopping the paint of the whole grid.
  if (!rtl::TryStrToInt(rtl::Trim(GetCellEx(col, row)), v)) return 0;
  return v;
}

// ---- sizes ------------------------------------------------------------------------------

TSize TSmartGrid::GetCellGraphicSize(int col, int row) {
  const TCellGraphic* g = GetCellGraphic(col, row);
  if (!g) return {};
  const bool beside = g->CellHAlign == TCellHAlign::haBeforeText ||
                      g->CellHAlign == TCellHAlign::haAfterText || GetCellEx(col, row).empty();
  switch (g->CellType) {
    case TCellType::ctBitmap:
    case TCellType::ctIcon:
      if (auto* gr = dynamic_cast<vcl::TGraphic*>(g->CellType == TCellType::ctBitmap ? g->CellBitmap : g->CellIcon))
        return {beside ? gr->Width() : 0, gr->Height()};
      return {};
    case TCellType::ctImageList:
      if (GridImages()) return {beside ? GridImages()->Width() : 0, GridImages()->Height()};
      return {};
    case TCellType::ctCheckBox:
    case TCellType::ctDataCheckBox:
      return {ControlLook()->CheckSize(), ControlLook()->CheckSize()};
    case TCellType::ctButton:
    case TCellType::ctBitButton:
      return {g->CellIndex & 0xFFFF, (g->CellIndex >> 16) & 0xFFFF};
    default:
      return {};
  }
}

TSmartGrid::TGraphicDetails TSmartGrid::GetGraphicDetails(int col, int row) {
  TGraphicDetails d;
  d.graphic = GetCellGraphic(col, row);
  if (!d.graphic) return d;
  d.hAlign = d.graphic->CellHAlign;
  d.vAlign = d.graphic->CellVAlign;
  switch (d.graphic->CellType) {
    case TCellType::ctBitmap:
    case TCellType::ctIcon:
      if (auto* gr = dynamic_cast<vcl::TGraphic*>(d.graphic->CellType == TCellType::ctBitmap
                                                     ? d.graphic->CellBitmap
                                                     : d.graphic->CellIcon))
        d.size = {gr->Width(), gr->Height()};
      break;
    case TCellType::ctImageList:
    case TCellType::ctDataImage:
      if (GridImages()) d.size = {GridImages()->Width(), GridImages()->Height()};
      break;
    case TCellType::ctRotated:
    case TCellType::ctRadio:
    case TCellType::ctProgress:
      break;
    default:
      d.size = GetCellGraphicSize(col, row);
  }
  switch (d.graphic->CellType) {
    case TCellType::ctRotated:
    case TCellType::ctDataImage:
    case TCellType::ctRadio:
    case TCellType::ctProgress:
    case TCellType::ctDataCheckBox:
      d.drawText = false;
      break;
    default:
      break;
  }
  return d;
}

// ---- drawing ------------------------------------------------------------------------------

void TSmartGrid::drawProgress(vcl::TCanvas* canvas, int col, int row, TRect r, TCellGraphic* g) {
  const vcl::TColor previous = canvas->Brush()->Color();
  r.Left += 2;
  r.Top += 2;
  r.Right -= 2;
  r.Bottom -= 2;
  const int v = std::clamp(CellProgressValue(col, row), 0, 100);
  const int barEnd = r.Left + static_cast<int>(rtl::Round(v * r.Width() / 100.0));
  // The label is the cell's own text; an empty text reads "%".
  const std::string label = GetCellEx(col, row) + "%";
  const TSize ext = canvas->TextExtent(label);
  const int tx = r.Left + (r.Width() - ext.cx) / 2;
  const int ty = r.Top + (r.Height() - ext.cy) / 2;
  const vcl::TColor bar = g->CellBarColor, back = g->CellBackColor;
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  canvas->Brush()->SetColor(bar);
  canvas->Font()->SetColor(g->CellBoolean ? g->CellIndex : (bar ^ 0xFFFFFF));
  canvas->TextRect(TRect{r.Left, r.Top, barEnd, r.Bottom}, tx, ty, label);
  canvas->Brush()->SetColor(back);
  canvas->Font()->SetColor(g->CellBoolean ? g->CellAngle : (back ^ 0xFFFFFF));
  canvas->TextRect(TRect{barEnd, r.Top, r.Right, r.Bottom}, tx, ty, label);
  canvas->Brush()->SetColor(vcl::clBlack);
  canvas->FrameRect(TRect{r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1});
  canvas->Brush()->SetColor(previous);
  canvas->FrameRect(TRect{r.Left - 2, r.Top - 2, r.Right + 2, r.Bottom + 2});
}

void TSmartGrid::DrawCellGraphic(vcl::TCanvas* canvas, int col, int row, TRect r,
                                 const TGraphicDetails& d, vcl::TGridDrawState state) {
  TCellGraphic* g = d.graphic;
  const int w = d.size.cx, h = d.size.cy;
  int x = r.Left + 1, y = r.Top + 1;
  TAlignment textAlign = TAlignment::taLeftJustify;
  TVAlignment va = TVAlignment::vtaTop;
  GetCellAlignment(col, row, textAlign, va);
  switch (d.hAlign) {
    case TCellHAlign::haRight: x = r.Right - w - 1; break;
    case TCellHAlign::haCenter: x = w < r.Width() ? r.Left + (r.Width() - w) / 2 : r.Left + 1; break;
    case TCellHAlign::haBeforeText:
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
  switch (g->CellType) {
    case TCellType::ctImageList:
      if (GridImages()) {
        const QImage img = GridImages()->GetImage(g->CellIndex);
        if (!img.isNull()) canvas->BlendImage(vcl::Bounds(x, y, w, h), img, vcl::Rect(0, 0, img.width(), img.height()));
      }
      break;
    case TCellType::ctDataImage:
      if (GridImages()) {
        const int index = CellProgressValue(col, row) + g->CellIndex;
        const QImage img = GridImages()->GetImage(index);
        if (index >= 0 && index < GridImages()->Count() && !img.isNull())
          canvas->BlendImage(vcl::Bounds(x, y, w, h), img, vcl::Rect(0, 0, img.width(), img.height()));
      }
      break;
    case TCellType::ctBitmap:
      if (auto* bmp = dynamic_cast<vcl::TBitmap*>(g->CellBitmap)) {
        if (g->CellTransparent)
          canvas->CopyImageTransparent(vcl::Bounds(x, y, bmp->Width(), bmp->Height()), bmp->Image(),
                                       vcl::Rect(0, 0, bmp->Width(), bmp->Height()),
                                       bmp->Canvas()->Pixels(0, 0));
        else
          canvas->Draw(x, y, *bmp);
      }
      break;
    case TCellType::ctIcon:
      if (auto* icon = dynamic_cast<vcl::TGraphic*>(g->CellIcon)) canvas->Draw(x, y, *icon);
      break;
    case TCellType::ctCheckBox:
    case TCellType::ctDataCheckBox: {
      bool canEdit = true;
      GetCellReadOnly(col, row, canEdit);
      bool checked = false;
      GetCheckBoxState(col, row, checked);
      const int cs = ControlLook()->CheckSize();
      int cx = r.Left + 1;
      if (textAlign == TAlignment::taRightJustify) cx = std::max(r.Left + 1, r.Right - cs);
      if (textAlign == TAlignment::taCenter) cx = r.Left + std::max(0, r.Right - cs - r.Left) / 2;
      drawCheck(canvas, vcl::Bounds(cx, y, cs, cs), checked, canEdit, ControlLook()->Color());
      break;
    }
    case TCellType::ctProgress:
      drawProgress(canvas, col, row, r, g);
      break;
    case TCellType::ctComment:
      if (CommentColor != vcl::clNone) {
        canvas->Brush()->SetColor(CommentColor);
        canvas->Pen()->SetColor(CommentColor);
        canvas->Polygon({{r.Right - 7, r.Top + 1}, {r.Right - 2, r.Top + 1}, {r.Right - 2, r.Top + 6}});
        canvas->Brush()->SetColor(Color());
      }
      break;
    case TCellType::ctRotated: {
      const vcl::TColor brush = canvas->Brush()->Color();
      canvas->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
      canvas->SetTextEscapement(g->CellAngle * 10);
      const TRect inner{r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2};
      canvas->TextRect(inner, inner.Left, inner.Bottom - canvas->TextHeight("gh"), GetCellEx(col, row));
      canvas->SetTextEscapement(0);
      canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
      canvas->Brush()->SetColor(brush);
      break;
    }
    case TCellType::ctButton:
    case TCellType::ctBitButton: {
      g->CellValue = (x - r.Left) + ((y - r.Top) << 16);
      const TRect t = vcl::Bounds(x, y, w, h);
      canvas->Brush()->SetColor(vcl::clBtnFace);
      canvas->Pen()->SetColor(g->CellBoolean ? vcl::clBtnShadow : vcl::clBtnHighlight);
      canvas->Rectangle(t);
      std::string caption;
      if (auto* list = dynamic_cast<vcl::TStrings*>(g->CellBitmap); list && list->Count() > 0)
        caption = list->Strings(0);
      TRect tr{t.Left + 2, t.Top + 2, t.Right - 2, t.Bottom - 2};
      canvas->Font()->Assign(*Font());
      canvas->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
      canvas->DrawText(caption, tr, vcl::DT_CENTER | vcl::DT_VCENTER | vcl::DT_SINGLELINE |
                                        vcl::DT_END_ELLIPSIS);
      canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
      break;
    }
    default:
      // Radio groups, nodes, picture kinds: not created by this program;
      // they take their room and draw nothing here.
      break;
  }
  (void)state;
}

}  // namespace grid
