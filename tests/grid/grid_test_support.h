#pragma once
// Small helpers of the grid tests: a grid on its own, texts of a column,
// and an object that counts its destruction (a graphic's owned object).

#include <memory>
#include <string>
#include <vector>

#include "grid/smart_grid.h"

namespace grid_test {

// Frees the grid as a form would.
struct GridPtr {
  grid::TSmartGrid* grid = new grid::TSmartGrid(nullptr);
  ~GridPtr() { grid->Free(); }
  grid::TSmartGrid* operator->() const { return grid; }
  grid::TSmartGrid& operator*() const { return *grid; }
};

inline std::vector<std::string> column(const grid::TSmartGrid& g, int col) {
  std::vector<std::string> out;
  for (int r = 0; r < g.RowCount(); ++r) out.push_back(g.GetCellEx(col, r));
  return out;
}

struct Counted : vcl::TObject {
  explicit Counted(int& freed) : freed(freed) {}
  ~Counted() override { ++freed; }
  int& freed;
};

// A graphic that owns one counted object (a comment always owns its list).
inline void addOwnedGraphic(grid::TSmartGrid& g, int col, int row, int& freed) {
  grid::TCellGraphic* graphic = g.CreateCellGraphic(col, row);
  graphic->CellType = grid::TCellType::ctComment;
  graphic->CellBitmap = new Counted(freed);
}

}  // namespace grid_test
