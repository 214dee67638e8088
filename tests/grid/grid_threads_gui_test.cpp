// A worker thread fills and empties a shown grid, as the trap listener and
// the monitoring pass do, while the main thread paints it.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "grid/smart_grid.h"
#include "platform/messages/wait.h"
#include "platform/vcl/core/string_list.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/testing/gui_test.h"

namespace {

using namespace grid;

class GridThreads : public vcl_testing::GuiTest {};

std::string cellText(int i, int col) {
  return std::to_string(i) + ":" + std::to_string(col);
}

// The row index a cell text was written for, -1 for an empty text.
int rowOf(const std::string& text) {
  return text.empty() ? -1 : std::stoi(text.substr(0, text.find(':')));
}

TEST_F(GridThreads, WorkerAppendsAndRemovesWhileTheMainThreadPaints) {
  auto* form = new vcl::TForm(vcl::Application);
  form->SetBounds(0, 0, 400, 300);
  auto* g = new TSmartGrid(form);
  g->SetParent(form);
  g->SetBounds(0, 0, 380, 280);
  g->SetColCount(5);
  g->SetRowCount(2);
  g->SetFixedCols(0);
  form->Show();
  ProcessMessages();

  // Every painted row holds the cells of one appended row, in order.
  int paintedCells = 0, wrong = 0, lastRow = -1, lastIndex = -1;
  g->OnDrawCell = [&](vcl::TObject*, int col, int row, vcl::TRect, vcl::TGridDrawState) {
    if (row == 0) return;
    ++paintedCells;
    std::string text = g->RawCell(col, row);
    int index = rowOf(text);
    if (index < 0) return;
    if (text != cellText(index, col)) ++wrong;
    if (row == lastRow && index != lastIndex && lastIndex >= 0) ++wrong;
    if (row > lastRow && lastIndex >= 0 && index <= lastIndex && lastRow >= 1) ++wrong;
    lastRow = row;
    lastIndex = index;
  };

  constexpr int rows = 10000, kept = 40;
  std::atomic<bool> done{false};
  std::atomic<int> mismatches{0};
  std::thread worker([&] {
    int oldest = 0;
    for (int i = 0; i < rows; ++i) {
      if (!g->GetCellEx(0, 1).empty()) g->AddRow();
      int at = g->GetRowCountEx() - 1;
      for (int c = 0; c < 5; ++c) g->SetCellEx(c, at, cellText(i, c));
      if (g->GetRowCountEx() - 1 > kept) {
        if (g->GetCellEx(4, 1) != cellText(oldest, 4)) ++mismatches;
        g->RemoveRows(1, 1);
        ++oldest;
      }
    }
    // The pass's pattern: row 0 of the data removed until one is left.
    while (g->GetRowCountEx() > 2) {
      if (g->GetCellEx(2, 1) != cellText(oldest, 2)) ++mismatches;
      g->RemoveRows(1, 1);
      ++oldest;
    }
    done = true;
  });
  // The worker's calls run here: this thread serves them until it is done
  // (joining earlier would wait for a worker that waits for this thread).
  int pumps = 0;
  while (!done.load()) {
    lastRow = lastIndex = -1;
    if (++pumps % 16 == 0) g->Repaint();
    msg::waitStep(10);
  }
  worker.join();

  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(paintedCells, 0);
  EXPECT_EQ(g->RowCount(), 2);
  for (int c = 0; c < 5; ++c) EXPECT_EQ(g->GetCellEx(c, 1), cellText(rows - 1, c));
  vcl::TStringList headers{"Time", "Agent", "Trap", "Severity", "Text"};
  g->SetColumnHeaders(&headers);
  g->MergeCells(1, 1, 2, 1);
  RenderToPng(*form, "smart_grid_trap_list");
  form->Free();
}

}  // namespace
