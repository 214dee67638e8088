#pragma once
// The grid as a drop target of other programs' drags (TGridDropTarget on
// the rules of grid_drag_drop.h), and its registration on the grid's view:
// the view's drag events go to it, and it goes with the view.
//
// Text drops paste through PasteSize and PasteText, the grid's own (the
// clipboard's paste) unless replaced. A drop above the grid's own cells
// being dragged out (TSmartGrid::DropSelection) moves them down.

#include <functional>
#include <string>
#include <vector>

#include "grid/grid_drag_drop.h"
#include "platform/vcl/grids.h"

namespace grid {

class TSmartGrid;

class TGridDropTarget : public TSGDropTarget {
 public:
  explicit TGridDropTarget(TSmartGrid* grid);
  // Columns and rows of a text, and its paste at (col, row) answering the
  // cells it wrote.
  std::function<vcl::TPoint(const std::string& text)> PasteSize;
  std::function<int(int col, int row, const std::string& text)> PasteText;

 protected:
  // A text taken is one written into a cell at least; a rich text, one
  // written; a column, one the grid's OnOleDropCol was there for; a file,
  // one loaded.
  bool DropText(vcl::TPoint pt, const std::string& text) override;
  bool DropCol(vcl::TPoint pt, int col) override;
  bool DropRTF(vcl::TPoint pt, const std::string& rtf) override;
  bool DropFiles(vcl::TPoint pt, const std::vector<std::string>& files) override;
  void DragMouseMove(vcl::TPoint pt, bool& allow, int formats) override;
  void DragMouseLeave() override;

 private:
  void hideArrows();
  TSmartGrid* grid_;
};

// The grid's view takes drops through a TGridDropTarget (returned; owned
// by the view); nullptr when the grid has no view. Revoked with the view.
TGridDropTarget* RegisterGridDropTarget(TSmartGrid& grid);
void RevokeGridDropTarget(TSmartGrid& grid);

}  // namespace grid
