#pragma once
// A smart grid on a shown form of the offscreen platform, so that mouse
// input goes through its widget as a user's does, with the seams of the
// sort and the drag to other programs recorded.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "grid/smart_grid.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/testing/gui_test.h"

namespace grid_test {

struct RecordingGrid : grid::TSmartGrid {
  using TSmartGrid::TSmartGrid;
  // (col, row, downCol, downRow) of each header-click sort asked for.
  std::vector<std::array<int, 4>> sorts;
  // (row, col) of each drag to other programs started; with recordDrags
  // off the grid runs the drag itself.
  std::vector<std::pair<int, int>> drags;
  bool recordDrags = true;

 protected:
  void HeaderClickSort(int col, int row, int downCol, int downRow) override {
    sorts.push_back({col, row, downCol, downRow});
  }
  void StartOleDrag(int row, int col) override {
    if (recordDrags)
      drags.emplace_back(row, col);
    else
      TSmartGrid::StartOleDrag(row, col);
  }
};

// Six columns (one header row, "Head c") and forty rows ("r<row>c<col>").
class GridOnForm : public vcl_testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    form = new vcl::TForm(vcl::Application);
    form->SetBounds(40, 40, 560, 400);
    g = new RecordingGrid(form);
    g->SetParent(form);
    g->SetBounds(0, 0, 520, 340);
    g->SetColCount(6);
    g->SetRowCount(40);
    for (int r = 0; r < 40; ++r)
      for (int c = 0; c < 6; ++c)
        g->SetCellEx(c, r,
                     r == 0 ? "Head " + std::to_string(c)
                            : "r" + std::to_string(r) + "c" + std::to_string(c));
    form->Show();
    ProcessMessages();
  }
  void TearDown() override {
    form->Free();
    GuiTest::TearDown();
  }
  vcl::TPoint centre(int col, int row) const {
    const vcl::TRect r = g->CellRect(col, row);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }

  vcl::TForm* form = nullptr;
  RecordingGrid* g = nullptr;
};

}  // namespace grid_test
