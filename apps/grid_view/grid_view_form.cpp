/*
 * Builds the window with its single grid and writes the grid's state out as text. DumpText only
 * reads the grid, so it can be called at any point once the constructor has run.
 */
#include "apps/grid_view/grid_view_form.h"

#include "apps/grid_view/grid_text.h"

namespace grid_view {

// Null until main hands it to CreateForm.
TGridViewForm* GridViewForm = nullptr;

TGridViewForm::TGridViewForm(vcl::TComponent* owner) : vcl::TForm(owner) {
  vcl::TFormLoader loading(*this);
  SetName("GridViewForm");
  SetCaption("GridView");
  SetBounds(40, 40, 640, 420);
  SmartGrid1 = new grid::TSmartGrid(this);
  SmartGrid1->SetName("SmartGrid1");
  SmartGrid1->SetParent(this);
  SmartGrid1->SetAlign(vcl::TAlign::alClient);
  loading.Finish();
}

std::string TGridViewForm::DumpText() const {
  const grid::TSmartGrid& g = *SmartGrid1;
  const int rows = g.RowCount(), cols = g.ColCount();
  std::string out = "rows " + std::to_string(rows) + " cols " + std::to_string(cols) + " fixed " +
                    std::to_string(g.FixedRows()) + " " + std::to_string(g.FixedCols()) + "\n";
  out += "current " + std::to_string(g.Col()) + " " + std::to_string(g.Row()) + "\n";
  out += "widths";
  for (int c = 0; c < cols; ++c) out += " " + std::to_string(g.ColWidths(c));
  out += "\nheights";
  for (int r = 0; r < rows; ++r) out += " " + std::to_string(g.RowHeights(r));
  out += "\n";
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      if (c > 0) out += '\t';
      // The grid takes the column first, then the row. Escaping keeps the layout readable: a TAB
      // inside a cell becomes the two characters \t, so a raw TAB is always a separator.
      out += EscapeCell(g.GetCellEx(c, r));
    }
    out += '\n';
  }
  return out;
}

}  // namespace grid_view
