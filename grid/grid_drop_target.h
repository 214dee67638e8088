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
#include "grid/smart_util.h"
#include "platform/vcl/grids.h"

namespace grid {

class TSmartGrid;

class TGridDropTarget : public TSGDropTarget {
 public:
  explicit TGridDropTarget(TSmartGrid* grid);
  // Columns and rows of a text, and its paste at (col, row) answering what
  // it wrote.
  std::function<vcl::TPoint(const std::string& text)> PasteSize;
  std::function<TPasted(int col, int row, const std::string& text)> PasteText;

 protected:
  // A text is taken when written into a cell at least, in part when some
  // of its fields found no cell (the grid's own cells moved within it are
  // taken: the move itself keeps the fields not written, and they are not
  // dropped where they would write over one of them whose field finds no
  // cell); a rich text when written; a column when the grid's
  // OnOleDropCol was there for it; a file when loaded.
  TDropTaken DropText(vcl::TPoint pt, const std::string& text) override;
  bool DropCol(vcl::TPoint pt, int col) override;
  bool DropRTF(vcl::TPoint pt, const std::string& rtf) override;
  bool DropFiles(vcl::TPoint pt, const std::vector<std::string>& files) override;
  void DragMouseMove(vcl::TPoint pt, bool& allow, int formats) override;
  void DragMouseEnter() override;
  void DragMouseLeave() override;
  // What a paste there would write (the grid's own cells moved within it:
  // all).
  TDropTaken TextWouldTake(vcl::TPoint pt, const std::string& text) override;

 private:
  void hideArrows();
  // The cell a text dropped at pt goes to (-1 outside the cells).
  void dropCell(vcl::TPoint pt, int& col, int& row) const;
  // Whether this grid's own dragged text pasted at (col, row) would write
  // over a dragged cell whose field finds no cell: its text would be lost,
  // so nothing is dropped.
  bool losesDragged(int col, int row, const std::string& text) const;
  TSmartGrid* grid_;
  // The answer of TextWouldTake for this cell during the drag.
  vcl::TPoint fitCell_{-1, -1};
  TDropTaken fit_ = TDropTaken::All;
};

// The grid's view takes drops through a TGridDropTarget (returned; owned
// by the view); nullptr when the grid has no view. Revoked with the view.
TGridDropTarget* RegisterGridDropTarget(TSmartGrid& grid);
void RevokeGridDropTarget(TSmartGrid& grid);

}  // namespace grid
