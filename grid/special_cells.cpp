// Cell graphics: queries, toggles and sizes. The program itself creates
// image-list and progress cells; the other kinds behave by the same rules
// when present. Their drawing is in cell_graphics_draw.cpp.

#include <QImage>
#include <algorithm>

#include "grid/smart_grid.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/strings.h"
#include "platform/vcl/bitmap.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/image_list.h"
#include "platform/vcl/picture.h"

namespace grid {

using vcl::TAlignment;
using vcl::TRect;
using vcl::TSize;

// ---- queries ------------------------------------------------------------------------------

namespace {
// The graphic of the merged area's base cell.
TCellGraphic* baseGraphic(const TSmartGrid& g, int col, int row) {
  const TCellPos base = g.BaseCell(col, row);
  return g.GetCellGraphic(base.Col, base.Row);
}
// A cell without a graphic counts as ctEmpty, so the queries below can compare types without
// testing for null.
TCellType baseType(const TSmartGrid& g, int col, int row) {
  const TCellGraphic* graphic = baseGraphic(g, col, row);
  return graphic ? TCellType{graphic->CellType} : TCellType::ctEmpty;
}
}  // namespace

// Asks the base cell, so a cell inside a merged area answers for the whole area. GetCheckBoxState
// and ToggleCheck look at the given cell itself.
bool TSmartGrid::HasCheckBox(int col, int row) const {
  const TCellType t = baseType(*this, col, row);
  return t == TCellType::ctCheckBox || t == TCellType::ctDataCheckBox;
}

bool TSmartGrid::HasButton(int col, int row) const {
  const TCellType t = baseType(*this, col, row);
  return t == TCellType::ctButton || t == TCellType::ctBitButton;
}

bool TSmartGrid::HasStaticEdit(int col, int row) const {
  return HasCheckBox(col, row) || IsRadio(col, row);
}

bool TSmartGrid::IsRadio(int col, int row) const {
  return baseType(*this, col, row) == TCellType::ctRadio;
}

// Reads the given cell, not the base cell, and leaves idx untouched when it returns false. A
// negative idx is possible: ToggleRadio then takes the selection from the cell's text.
bool TSmartGrid::GetRadioIdx(int col, int row, int& idx) const {
  const TCellGraphic* g = GetCellGraphic(col, row);
  if (!g || g->CellType != TCellType::ctRadio) return false;
  idx = g->CellIndex;
  return true;
}

// The options are kept in CellBitmap. The cast gives null when some other object, or none, is
// stored there.
vcl::TStrings* TSmartGrid::GetRadioStrings(int col, int row) const {
  const TCellGraphic* g = baseGraphic(*this, col, row);
  if (!g || g->CellType != TCellType::ctRadio) return nullptr;
  return dynamic_cast<vcl::TStrings*>(g->CellBitmap);
}

// Returns true for a comment cell even if it holds no string list; text is then empty. On false,
// text keeps its old value.
bool TSmartGrid::IsComment(int col, int row, std::string& text) const {
  const TCellGraphic* g = GetCellGraphic(col, row);
  if (!g || g->CellType != TCellType::ctComment) return false;
  auto* list = dynamic_cast<vcl::TStrings*>(g->CellBitmap);
  text = list ? list->Text() : std::string();
  // Drops one line break at the end, so "a\r\nb\r\n" becomes "a\r\nb". Breaks between lines stay.
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
  return true;
}

TIntList* TSmartGrid::GetCellImages(int col, int row) const {
  const TCellGraphic* g = GetCellGraphic(col, row);
  if (!g || g->CellType != TCellType::ctImages) return nullptr;
  return dynamic_cast<TIntList*>(g->CellBitmap);
}

// Takes a displayed column: RemapCol finds the graphic, while CellRect gets col as it is. The
// position is packed in CellValue and the size in CellIndex, horizontal part in the low 16 bits. A
// CellValue of 0x00030005 puts the button 5 right and 3 down from the cell's corner; a CellIndex
// of 0x00140032 makes it 50 wide and 20 high.
vcl::TRect TSmartGrid::ButtonRect(int col, int row) const {
  const TCellGraphic* g = GetCellGraphic(RemapCol(col), row);
  if (!g) return {};
  const TRect cell = CellRect(col, row);
  const auto offset = static_cast<uint32_t>(g->CellValue);
  return vcl::Bounds(cell.Left + static_cast<int>(offset & 0xFFFF),
                     cell.Top + static_cast<int>(offset >> 16), g->CellIndex & 0xFFFF,
                     (g->CellIndex >> 16) & 0xFFFF);
}

// A ctCheckBox keeps its state in the graphic, a ctDataCheckBox in the cell's text, which is
// checked when it equals the text from GetCheckTrue. For other cells the result is false and state
// is not written.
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

// Only the ctImageList answer is an index into the image list. For bitmaps and icons the number is
// made from the object's address, and -1 stands for no graphic or another kind.
int TSmartGrid::GetCellImageIdx(int col, int row) const {
  const TCellGraphic* g = GetCellGraphic(col, row);
  if (!g) return -1;
  if (g->CellType == TCellType::ctImageList) return g->CellIndex;
  if (g->CellType == TCellType::ctBitmap) return static_cast<int>(reinterpret_cast<intptr_t>(g->CellBitmap));
  if (g->CellType == TCellType::ctIcon) return static_cast<int>(reinterpret_cast<intptr_t>(g->CellIcon));
  return -1;
}

// Takes the real column, not the displayed one. False means that nothing changed: there is no
// check box here, or the cell is read-only and honourReadOnly is set.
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
    // Any text other than the checked one turns into the checked one. With "Y" and "N", "Y"
    // becomes "N", while "N", an empty text or "x" becomes "Y".
    SetCellEx(col, row, GetCellEx(col, row) == t ? f : t);
  }
  // RepaintCell expects the displayed column, so the real one is mapped back.
  RepaintCell(RemapColInv(col), row);
  return true;
}

bool TSmartGrid::ToggleRadio(int col, int row, bool honourReadOnly) {
  TCellGraphic* g = GetCellGraphic(col, row);
  if (!g || g->CellType != TCellType::ctRadio) return false;
  if (honourReadOnly) {
    bool canEdit = true;
    GetCellReadOnly(col, row, canEdit);
    if (!canEdit) return false;
  }
  auto* options = dynamic_cast<vcl::TStrings*>(g->CellBitmap);
  // Without options there is nothing to select.
  if (!options || options->Count() == 0) return false;
  // A CellIndex of 0 or more is the selection itself; a negative one means the text is looked up
  // in the options. An unknown text gives IndexOf -1, so next is 0, the first option. With three
  // options, index 2 gives 3, which wraps to 0.
  int next = g->CellIndex >= 0 ? g->CellIndex + 1 : options->IndexOf(GetCellEx(col, row)) + 1;
  if (next >= options->Count()) next = 0;
  // A negative CellIndex stays negative, so the text goes on deciding the selection. The text is
  // written in both cases.
  if (g->CellIndex >= 0) g->CellIndex = next;
  SetCellEx(col, row, options->Strings(next));
  RepaintCell(RemapColInv(col), row);
  return true;
}

// Takes a displayed column, unlike the toggles above: it is remapped for the graphic and passed
// unchanged to RepaintCell.
void TSmartGrid::PushButton(int col, int row, bool pushed) {
  TCellGraphic* g = GetCellGraphic(RemapCol(col), row);
  if (!g) return;
  g->CellBoolean = pushed;
  RepaintCell(col, row);
}

// Blanks around the number are ignored, so " 42 " gives 42. The value is not limited here: 150 or
// -5 reaches the caller as it is.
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
  // A graphic takes up width of its own only when it stands before or after the text, or when
  // there is no text. Otherwise bitmaps, icons and image-list images report width 0, so a 16 by 16
  // image gives {0, 16}.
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
      // Same packing as in ButtonRect: width in the low 16 bits, height in the high ones.
      return {g->CellIndex & 0xFFFF, (g->CellIndex >> 16) & 0xFFFF};
    case TCellType::ctRadio: {
      auto* options = dynamic_cast<vcl::TStrings*>(g->CellBitmap);
      const int n = options ? options->Count() : 0;
      vcl::TCanvas measure;
      measure.SetFont(*Font());
      const int lineHeight = measure.TextHeight("gh");
      // Each option needs its text width plus 12. Texts 30 and 50 wide give 42 and 62: side by
      // side (CellBoolean set) that is 104 by one line, stacked it is 62 by two lines.
      int sum = 0, widest = 12;
      for (int i = 0; i < n; ++i) {
        const int w = measure.TextWidth(options->Strings(i)) + 12;
        sum += w;
        widest = std::max(widest, w);
      }
      if (g->CellBoolean) return {sum, lineHeight};
      return {widest, lineHeight * n};
    }
    case TCellType::ctImages: {
      const TIntList* list = dynamic_cast<TIntList*>(g->CellBitmap);
      if (!GridImages() || !list) return {};
      const int n = list->Count(), w = GridImages()->Width(), h = GridImages()->Height();
      // CellBoolean lays the images out in a row, otherwise in a column: three 16 by 16 images
      // give 48 by 16 or 16 by 48.
      return g->CellBoolean ? TSize{n * w, h} : TSize{w, n * h};
    }
    case TCellType::ctPicture:
    case TCellType::ctFilePicture: {
      int w = 0, h = 0;
      // CellBitmap may hold any of three kinds of object, tried in turn for the natural size.
      // Anything else, null included, gives an empty size.
      if (auto* file = dynamic_cast<TCellFilePicture*>(g->CellBitmap)) {
        w = file->Width(), h = file->Height();
      } else if (auto* picture = dynamic_cast<vcl::TPicture*>(g->CellBitmap)) {
        w = picture->Width(), h = picture->Height();
      } else if (auto* graphic = dynamic_cast<vcl::TGraphic*>(g->CellBitmap)) {
        w = graphic->Width(), h = graphic->Height();
      } else {
        return {};
      }
      // ColWidths goes by the displayed column, while col is the real one. Rows need no mapping.
      const int displayed = RemapColInv(col);
      return PictureCellSize(*g, w, h, ColWidths(displayed), RowHeights(row));
    }
    default:
      return {};
  }
}

// Bitmaps and icons report their full size here, also when GetCellGraphicSize would give width 0
// because of the text.
TSize TSmartGrid::GetPrintGraphicSize(int col, int row, double scale) {
  const TCellGraphic* g = GetCellGraphic(col, row);
  if (!g) return {};
  switch (g->CellType) {
    case TCellType::ctBitmap:
    case TCellType::ctIcon:
      if (auto* gr = dynamic_cast<vcl::TGraphic*>(g->CellType == TCellType::ctBitmap ? g->CellBitmap : g->CellIcon))
        return {gr->Width(), gr->Height()};
      return {};
    case TCellType::ctPicture:
    case TCellType::ctFilePicture: {
      const TSize s = GetCellGraphicSize(col, row);
      // A scale of 0 or less means no scaling, which also keeps the division below valid. With
      // scale 2, 100 by 50 becomes 50 by 25.
      if (scale <= 0) return s;
      return {static_cast<int>(rtl::Round(s.cx / scale)), static_cast<int>(rtl::Round(s.cy / scale))};
    }
    default:
      return GetCellGraphicSize(col, row);
  }
}

// Fits a picture of w by h into a cell of cw by ch. For pictures CellIndex is a margin, taken off
// once in each direction, and CellAngle holds the stretch mode.
TSize TSmartGrid::PictureCellSize(const TCellGraphic& g, int w, int h, int cw, int ch) {
  const int a = cw - g.CellIndex, b = ch - g.CellIndex;
  const bool fits = a >= w && b >= h;
  // The smaller ratio decides, so that neither side overflows. A 200 by 100 picture in a 100 by
  // 100 area has ratios 0.5 and 1 and becomes 100 by 50. A zero side counts as ratio 1 to avoid
  // dividing by zero.
  auto aspect = [&](bool capped) {
    double rx = w > 0 ? static_cast<double>(a) / w : 1.0;
    double ry = h > 0 ? static_cast<double>(b) / h : 1.0;
    if (capped) rx = std::min(rx, 1.0), ry = std::min(ry, 1.0);
    if (rx >= ry) return TSize{static_cast<int>(rtl::Round(w * ry)), b};
    return TSize{a, static_cast<int>(rtl::Round(h * rx))};
  };
  switch (static_cast<TStretchMode>(g.CellAngle)) {
    case TStretchMode::Stretch: return {a, b};
    case TStretchMode::StretchWithAspectRatio: return aspect(false);
    case TStretchMode::Shrink: return fits ? TSize{w, h} : TSize{a, b};
    case TStretchMode::ShrinkWithAspectRatio: return fits ? TSize{w, h} : aspect(true);
    default: return {w, h};
  }
}

// Collects the graphic, its alignment, its size and whether the text is drawn too. Without a
// graphic the defaults of TGraphicDetails are returned, with a null graphic.
TSmartGrid::TGraphicDetails TSmartGrid::GetGraphicDetails(int col, int row) {
  TGraphicDetails d;
  d.graphic = GetCellGraphic(col, row);
  if (!d.graphic) return d;
  d.hAlign = d.graphic->CellHAlign;
  d.vAlign = d.graphic->CellVAlign;
  // Bitmaps and image-list images give their full width here, whether or not the cell has text.
  // Rotated, radio and progress cells leave the size at its default.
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
  // In several of these kinds the text is the data behind the graphic, such as the chosen option,
  // the progress number or the checked value, so it is not drawn as well.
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


}  // namespace grid
