/*
 * Keeps a grid's count of node rows in step with its graphics, frees what a cell graphic owns, and
 * finds the base of a merged area. The count is an int belonging to the grid, reached through a
 * pointer the kind holds while it is placed. Type changes and destruction adjust it directly.
 */
#include "grid/cell_properties.h"

namespace grid {

namespace {
bool isNode(TCellType type) {
  return type == TCellType::ctNode;
}
}  // namespace

TCellKind& TCellKind::operator=(TCellType type) {
  // Compared before type_ changes, since the old type decides the sign. With places_ 2, going from
  // ctNone to ctNode adds 2.
  if (tally_ && isNode(type) != isNode(type_)) *tally_ += isNode(type) ? places_ : -places_;
  type_ = type;
  return *this;
}

TCellKind::~TCellKind() {
  if (tally_ && isNode(type_)) *tally_ -= places_;
}

void TCellKind::place(int* tally, int delta) {
  // Not placed there: nothing to take back.
  if (tally_ ? tally_ != tally : delta < 0) return;
  places_ += delta;
  if (isNode(type_)) *tally += delta;
  // At zero places the pointer is dropped, so later type changes leave the tally alone.
  tally_ = places_ > 0 ? tally : nullptr;
}

TCellGraphic::~TCellGraphic() {
  // What the kind owns: some always, some only what the grid created.
  switch (CellType) {
    case TCellType::ctBitmap:
    case TCellType::ctRadio:
    case TCellType::ctPicture:
    case TCellType::ctFilePicture:
      if (CellCreated) delete CellBitmap;
      break;
    case TCellType::ctImages:
    case TCellType::ctComment:
    case TCellType::ctButton:
      delete CellBitmap;
      break;
    case TCellType::ctIcon:
      if (CellCreated) delete CellIcon;
      break;
    case TCellType::ctBitButton:
      delete CellBitmap;
      delete CellIcon;
      break;
    default:
      break;
  }
}

void TCellGraphic::SetImageIdx(int index, TCellHAlign hAlign, TCellVAlign vAlign) {
  CellType = TCellType::ctImageList;
  CellIndex = index;
  CellHAlign = hAlign;
  CellVAlign = vAlign;
}

TCellProperties::~TCellProperties() {
  delete GraphicObject;
}

TCellPos TCellProperties::BaseCell(int col, int row) const {
  if (IsBaseCell) return TCellPos{col, row};
  // A cell at (5, 7) with spans 1 and 2 has its base at (4, 5).
  if (CellSpanX != -1 && CellSpanY != -1) return TCellPos{col - CellSpanX, row - CellSpanY};
  return TCellPos{col, row};
}

}  // namespace grid
