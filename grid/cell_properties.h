#pragma once
// What a cell may carry besides its text: its properties object (colours,
// font, alignment, merging) and, inside it, one graphic.
//
// Ownership: a properties object belongs to the one cell slot that holds
// it, and its graphic to it; freeing the properties frees the graphic, and
// freeing a graphic frees what its kind owns.

#include <cstdint>

#include "platform/vcl/colors.h"
#include "platform/vcl/control.h"
#include "platform/vcl/font.h"
#include "platform/vcl/graphics_objects.h"

namespace grid {

class TBaseGrid;

enum class TVAlignment { vtaTop, vtaCenter, vtaBottom };
VCL_ENUM(TVAlignment, "vtaTop", "vtaCenter", "vtaBottom")

enum class TColumnCalcType { acNONE, acSUM, acAVG, acCOUNT, acMIN, acMAX };
VCL_ENUM(TColumnCalcType, "acNONE", "acSUM", "acAVG", "acCOUNT", "acMIN", "acMAX")

enum class TCellType {
  ctBitmap,
  ctIcon,
  ctNone,
  ctImageList,
  ctCheckBox,
  ctDataCheckBox,
  ctRotated,
  ctDataImage,
  ctNode,
  ctRadio,
  ctEmpty,
  ctImages,
  ctPicture,
  ctFilePicture,
  ctValue,
  ctProgress,
  ctComment,
  ctButton,
  ctBitButton
};
VCL_ENUM(TCellType, "ctBitmap", "ctIcon", "ctNone", "ctImageList", "ctCheckBox", "ctDataCheckBox",
         "ctRotated", "ctDataImage", "ctNode", "ctRadio", "ctEmpty", "ctImages", "ctPicture",
         "ctFilePicture", "ctValue", "ctProgress", "ctComment", "ctButton", "ctBitButton")

enum class TCellVAlign { vaTop, vaBottom, vaCenter, vaUnderText, vaAboveText, vaFull };
VCL_ENUM(TCellVAlign, "vaTop", "vaBottom", "vaCenter", "vaUnderText", "vaAboveText", "vaFull")
enum class TCellHAlign { haLeft, haRight, haCenter, haBeforeText, haAfterText, haFull };
VCL_ENUM(TCellHAlign, "haLeft", "haRight", "haCenter", "haBeforeText", "haAfterText", "haFull")

// The kind of a cell graphic, read and written as a TCellType. While the
// graphic sits in column 0 of a grid's rows, the grid's tally of node rows
// follows it: becoming or ceasing to be a node, or going, it tells the
// tally at once, so the grid never counts its rows to know whether it has
// nodes.
class TCellKind {
 public:
  TCellKind(TCellType type = TCellType::ctNone) : type_(type) {}
  // A copy is the type alone: the tally stays with the graphic.
  TCellKind(const TCellKind& other) : type_(other.type_) {}
  TCellKind& operator=(const TCellKind& other) { return *this = other.type_; }
  TCellKind& operator=(TCellType type);
  ~TCellKind();
  operator TCellType() const { return type_; }

 private:
  friend class TBaseGrid;
  // One place more (delta 1) or less (-1) in column 0 of the grid whose
  // tally this is; a graphic placed in another grid's column 0 as well
  // counts in the first one only.
  void place(int* tally, int delta);

  TCellType type_;
  int* tally_ = nullptr;
  int places_ = 0;
};

// How a picture cell fits its picture into the cell (the graphic's
// CellAngle).
enum class TStretchMode { noStretch, Stretch, StretchWithAspectRatio, Shrink, ShrinkWithAspectRatio };
VCL_ENUM(TStretchMode, "noStretch", "Stretch", "StretchWithAspectRatio", "Shrink",
         "ShrinkWithAspectRatio")

// The graphic of a cell. CellBitmap and CellIcon are object slots whose
// meaning depends on the kind; a progress bar keeps its two colours in
// CellBarColor and CellBackColor instead.
class TCellGraphic : public vcl::TObject {
 public:
  TCellGraphic() = default;
  ~TCellGraphic() override;
  TCellGraphic(const TCellGraphic&) = delete;
  TCellGraphic& operator=(const TCellGraphic&) = delete;

  // Makes the graphic an image of the grid's image list.
  void SetImageIdx(int index, TCellHAlign hAlign, TCellVAlign vAlign);

  TCellKind CellType = TCellType::ctNone;
  vcl::TObject* CellBitmap = nullptr;
  vcl::TObject* CellIcon = nullptr;
  TCellVAlign CellVAlign = TCellVAlign::vaTop;
  TCellHAlign CellHAlign = TCellHAlign::haLeft;
  int CellIndex = 0;
  bool CellTransparent = false;
  bool CellCreated = false;
  bool CellBoolean = false;
  int CellAngle = 0;
  double CellValue = 0;
  vcl::TObject* CellObject = nullptr;
  int CellData = 0;
  vcl::TColor CellColor = vcl::clNone;
  int16_t CellErrFrom = 0;
  int16_t CellErrLen = 0;
  vcl::TColor CellBarColor = 0;
  vcl::TColor CellBackColor = 0;
};

struct TCellPos {
  int Col = 0;
  int Row = 0;
  friend bool operator==(const TCellPos&, const TCellPos&) = default;
};

class TCellProperties : public vcl::TObject {
 public:
  TCellProperties(TBaseGrid* ownerGrid, int col, int row)
      : FOwnerGrid(ownerGrid), FOwnerCol(col), FOwnerRow(row) {}
  // Frees the graphic (the application's CellObject stays the application's).
  ~TCellProperties() override;
  TCellProperties(const TCellProperties&) = delete;
  TCellProperties& operator=(const TCellProperties&) = delete;

  // The base cell of the merged area, asked with the cell's own position.
  TCellPos BaseCell(int col, int row) const;

  TBaseGrid* FOwnerGrid;
  int FOwnerCol;
  int FOwnerRow;
  vcl::TObject* CellObject = nullptr;
  TCellGraphic* GraphicObject = nullptr;
  vcl::TBrushStyle BrushStyle = vcl::TBrushStyle::bsSolid;
  vcl::TColor BrushColor = vcl::clNone;
  int FontSize = 0;
  vcl::TColor FontColor = vcl::clNone;
  vcl::TFontStyles FontStyle;
  int CellSpanY = -1;
  int CellSpanX = -1;
  int BorderWidth = 0;
  vcl::TColor BorderColor = 0;
  vcl::TAlignment Alignment = vcl::TAlignment::taLeftJustify;
  TVAlignment VAlignment = TVAlignment::vtaTop;
  int PaintID = 0;
  bool WordWrap = false;
  bool IsBaseCell = true;
  TColumnCalcType CalcType = TColumnCalcType::acNONE;
};

}  // namespace grid
