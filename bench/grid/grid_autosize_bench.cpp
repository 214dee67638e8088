// Fitting the columns of a long list to their texts: AutoSizeColumns of a
// smart grid of 10,000 rows by 5 columns against Qt's
// QTableView::resizeColumnsToContents measuring every row of the same
// texts in the same font (resize precision -1). One run each.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <cstdlib>
#include <string>

#include "grid/smart_grid.h"
#include "platform/vcl/view.h"

namespace {

constexpr int kCols = 5;
constexpr int kRows = 10000;

void ensureApplication() {
  static int argc = 1;
  static char name[] = "grid_autosize_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);
  }();
  (void)app;
}

// Trap-like texts of varying length.
std::string cellText(int c, int r) {
  switch (c) {
    case 0:
      return "12/05/2024 10:" + std::to_string(r % 60) + ":" + std::to_string(r % 7);
    case 1:
      return "10.0." + std::to_string(r % 250) + "." + std::to_string(r % 17);
    case 2:
      return r % 3 ? "public" : "private-community";
    case 3:
      return "1.3.6.1.4.1." + std::to_string(r) + std::string(r % 9, '7');
    default:
      return std::to_string(r * 7919 % 100000);
  }
}

void BM_SmartGridAutoSizeColumns(benchmark::State& state) {
  ensureApplication();
  auto* g = new grid::TSmartGrid(nullptr);
  g->SetColCount(kCols);
  g->SetRowCount(kRows + 1);
  g->SetFixedCols(0);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) g->SetCellEx(c, r + 1, cellText(c, r));
  for (auto _ : state) g->AutoSizeColumns(false, 0);
  g->Free();
}
BENCHMARK(BM_SmartGridAutoSizeColumns)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_QTableViewResizeColumnsToContents(benchmark::State& state) {
  ensureApplication();
  QStandardItemModel model(kRows, kCols);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c)
      model.setItem(r, c, new QStandardItem(QString::fromStdString(cellText(c, r))));
  QTableView view;
  view.setModel(&model);
  // The grid's font, as its cells draw it.
  vcl::TFont font;
  font.SetName("Tahoma");
  view.setFont(vcl::ToQFont(font.Snapshot()));
  view.horizontalHeader()->setResizeContentsPrecision(-1);
  for (auto _ : state) view.resizeColumnsToContents();
}
BENCHMARK(BM_QTableViewResizeColumnsToContents)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
