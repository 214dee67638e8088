#include "grid/cell_properties.h"

namespace grid {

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
  if (CellSpanX != -1 && CellSpanY != -1) return TCellPos{col - CellSpanX, row - CellSpanY};
  return TCellPos{col, row};
}

}  // namespace grid
