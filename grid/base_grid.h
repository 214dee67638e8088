#pragma once
// TBaseGrid: the string grid with a properties object per cell (created on
// first need), merged cells, its own grid lines, the display-text hook and
// a hidden last row for the floating footer.
//
// Cells are (column, row) from 0, fixed ones included. Every public call
// runs on the main thread (sent there from other threads).

#include <functional>
#include <string>

#include "grid/cell_properties.h"
#include "platform/vcl/grids.h"

namespace grid {

using TGetDisplTextEvent =
    std::function<void(vcl::TObject* sender, int col, int row, std::string& value)>;

class TBaseGrid : public vcl::TStringGrid {
  VCL_CLASS(TBaseGrid)
 public:
  explicit TBaseGrid(vcl::TComponent* owner);
  // Frees the properties object of every stored cell.
  ~TBaseGrid() override;

  // The text as shown: of the base cell of a merged area, through
  // OnGetDisplText for rows below NormalRowCount. Never raises for a cell
  // beyond the counts; a negative index raises EStringListError.
  std::string Cells(int col, int row) const { return GetCellEx(col, row); }
  void SetCells(int col, int row, const std::string& text) { SetCellEx(col, row, text); }
  std::string GetCellEx(int col, int row) const;
  void SetCellEx(int col, int row, const std::string& text);
  // The stored text itself, without mapping or event.
  std::string RawCell(int col, int row) const { return vcl::TStringGrid::Cells(col, row); }

  vcl::TObject* GetGridObject(int col, int row) const { return Objects(col, row); }
  void SetGridObject(int col, int row, vcl::TObject* object) { SetObjects(col, row, object); }

  // Creates the object when the slot is empty.
  TCellProperties* GetCellProperties(int col, int row);
  // Frees the object in the slot and keeps the new one; giving the object
  // already there changes nothing.
  void SetCellProperties(int col, int row, TCellProperties* properties);
  bool HasCellProperties(int col, int row) const;
  // The cell's properties object, or nullptr (none is created).
  TCellProperties* PeekCellProperties(int col, int row) const;

  TCellGraphic* GetGraphicObjectEx(int col, int row) const;
  // Stores the graphic (the previous one is the caller's) and keeps the
  // cell's text as it was.
  void SetGraphicObjectEx(int col, int row, TCellGraphic* graphic);

  // Empty the text and drop the slot's reference without freeing.
  void NilCell(int col, int row);
  void NilRow(int row);
  void NilCol(int col);

  virtual void MergeCells(int col, int row, int spanX, int spanY);
  virtual void SplitCells(int col, int row);
  TCellPos BaseCell(int col, int row) const;
  bool IsBaseCellEx(int col, int row, int& baseCol, int& baseRow) const;
  bool IsMergedCell(int col, int row) const;
  // (width - 1, height - 1) of the area; (0, 0) for a plain cell.
  TCellPos CellSpan(int col, int row) const;
  // The cell's rectangle whether or not it is in view.
  vcl::TRect GetCellRect(int col, int row) const;
  // The merged area's rectangle.
  vcl::TRect CellRect(int col, int row) const override;
  vcl::TSize CellSize(int col, int row) const;
  bool RowSpanIdentical(int row1, int row2) const;
  void RepaintCell(int col, int row);
  int FixedColsWidth() const;
  int FixedRowsHeight() const;

  bool DefaultDrawing() const { return defaultDrawingOwn_; }
  void SetDefaultDrawing(bool value) override;
  int GridLineWidth() const { return gridLineWidthOwn_; }
  void SetGridLineWidth(int width) override;
  vcl::TColor GridLineColor() const { return gridLineColor_; }
  void SetGridLineColor(vcl::TColor color);
  int PaintID() const { return paintID_; }
  bool CustomSelect() const { return customSelect_; }
  void SetCustomSelect(bool value) { customSelect_ = value; }
  bool HideLastRow() const { return hideLastRow_; }
  void SetHideLastRow(bool value);
  int NormalRowCount() const { return normalRowCount_; }

  TGetDisplTextEvent OnGetDisplText;

  // Answers False, 0 and False here.
  virtual bool IsFixed(int col, int row) const;
  virtual int NodeIndent(int row) const;
  virtual bool HasNodes() const;
  // Draws the cell; here its text on one line, centred both ways.
  virtual void DrawGridCell(vcl::TCanvas* canvas, int col, int row, vcl::TRect rect,
                            vcl::TGridDrawState state);
  virtual void FloatFooterUpdate() {}
  // Fills the brush and font a cell is drawn with and answers its
  // alignments (and whether it shows fixed or selected, in state); print
  // asks for the printer's look, useSelection for the selection's colours.
  // Here nothing changes.
  virtual void GetVisualProperties(int col, int row, vcl::TGridDrawState& state, bool print,
                                   bool useSelection, vcl::TBrush* brush, vcl::TFont* font,
                                   vcl::TAlignment& hAlign, TVAlignment& vAlign);

 protected:
  void Paint() override;
  void DrawCell(int col, int row, const vcl::TRect& rect, vcl::TGridDrawState state) override;
  bool SelectCell(int col, int row) override;
  void KeyDown(uint16_t& key, vcl::TShiftState shift) override;
  bool DoMouseWheelDown(vcl::TShiftState shift, vcl::TPoint mousePos) override;
  bool DoMouseWheelUp(vcl::TShiftState shift, vcl::TPoint mousePos) override;
  // Moves the selection to the base cell of the current cell.
  void SelectBaseCell();
  // Frees the properties of every stored cell of a row (all columns).
  void FreeRowObjects(int row);
  // The rows within the row count whose column 0 holds a node graphic,
  // kept as graphics come and go and rows move.
  int NodeRowCount() const { return nodeRows_; }
  void FirstColumnObjectShown(vcl::TObject* object, bool shown) override;

  int normalRowCount_ = 0;

 private:
  int nodeRows_ = 0;
  bool defaultDrawingOwn_ = false;
  int gridLineWidthOwn_ = 1;
  vcl::TColor gridLineColor_ = vcl::clSilver;
  int paintID_ = 0;
  bool customSelect_ = true;
  bool hideLastRow_ = false;
};

}  // namespace grid
