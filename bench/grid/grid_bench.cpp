// What the trap windows' grid costs against Qt's table widget doing the same
// work: appending 10,000 rows of five cells, reading every cell, and
// removing the top row 10,000 times (the monitoring pass's pattern).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableWidget>
#include <cstdlib>
#include <string>
#include <vector>

#include "grid/smart_grid.h"

namespace {

// Times three jobs in pairs, once on a TSmartGrid and once on a QTableWidget, with the same cell
// texts on both sides. The two fill overloads copy from the one list that texts() builds at its
// first call, so neither side gets easier data. Each benchmark calls ensureApplication first,
// because a QWidget cannot be created without a QApplication. Teardown is kept out of the figures,
// either between PauseTiming and ResumeTiming or after the loop.
constexpr int kRows = 10000;
constexpr int kCols = 5;

void ensureApplication() {
  // QApplication holds a reference to argc and uses argv for as long as it lives, so both must
  // outlast this call.
  static int argc = 1;
  static char name[] = "grid_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // The final 0 keeps a platform that is already set in the environment; offscreen is only the
    // fallback.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);
  }();
  (void)app;
}

const std::vector<std::string>& texts() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> v;
    // Row by row: cell (c, r) is at r * kCols + c, so column 2 of row 3 is entry 17, "trap 17".
    for (int i = 0; i < kRows * kCols; ++i) v.push_back("trap " + std::to_string(i));
    return v;
  }();
  return all;
}

grid::TSmartGrid* newSmartGrid() {
  auto* g = new grid::TSmartGrid(nullptr);
  g->SetColCount(kCols);
  g->SetFixedRows(0);
  g->SetFixedCols(0);
  // The grid starts with one row, which is why fill calls AddRow only from the second row on.
  g->SetRowCount(1);
  return g;
}

void fill(grid::TSmartGrid& g) {
  const auto& t = texts();
  g.BeginUpdate();
  for (int r = 0; r < kRows; ++r) {
    if (r > 0) g.AddRow();
    for (int c = 0; c < kCols; ++c) g.SetCellEx(c, r, t[r * kCols + c]);
  }
  g.EndUpdate();
}

void fill(QTableWidget& w) {
  const auto& t = texts();
  for (int r = 0; r < kRows; ++r) {
    // Inserting at rowCount() appends. The table must come in with no rows, or the index r below
    // would miss the new row.
    w.insertRow(w.rowCount());
    // setItem hands the item to the table, which deletes it with itself.
    for (int c = 0; c < kCols; ++c)
      w.setItem(r, c, new QTableWidgetItem(QString::fromStdString(t[r * kCols + c])));
  }
}

void SmartGridAppend(benchmark::State& state) {
  ensureApplication();
  for (auto _ : state) {
    grid::TSmartGrid* g = newSmartGrid();
    fill(*g);
    benchmark::DoNotOptimize(g->RowCount());
    state.PauseTiming();
    g->Free();
    state.ResumeTiming();
  }
}

void TableWidgetAppend(benchmark::State& state) {
  ensureApplication();
  for (auto _ : state) {
    auto* w = new QTableWidget(0, kCols);
    fill(*w);
    benchmark::DoNotOptimize(w->rowCount());
    state.PauseTiming();
    delete w;
    state.ResumeTiming();
  }
}

void SmartGridReadAll(benchmark::State& state) {
  ensureApplication();
  grid::TSmartGrid* g = newSmartGrid();
  fill(*g);
  for (auto _ : state) {
    // The summed lengths give each read a result that is used, so the compiler cannot drop the
    // loop.
    size_t total = 0;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) total += g->GetCellEx(c, r).size();
    benchmark::DoNotOptimize(total);
  }
  g->Free();
}

void TableWidgetReadAll(benchmark::State& state) {
  ensureApplication();
  QTableWidget w(0, kCols);
  fill(w);
  for (auto _ : state) {
    size_t total = 0;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) total += w.item(r, c)->text().toStdString().size();
    benchmark::DoNotOptimize(total);
  }
}

void SmartGridRemoveTop(benchmark::State& state) {
  ensureApplication();
  for (auto _ : state) {
    // Removing uses the rows up, so each iteration needs a freshly filled grid, built off the
    // clock.
    state.PauseTiming();
    grid::TSmartGrid* g = newSmartGrid();
    fill(*g);
    state.ResumeTiming();
    for (int i = 0; i < kRows; ++i) g->RemoveRows(0, 1);
    benchmark::DoNotOptimize(g->RowCount());
    state.PauseTiming();
    g->Free();
    state.ResumeTiming();
  }
}

void TableWidgetRemoveTop(benchmark::State& state) {
  ensureApplication();
  for (auto _ : state) {
    state.PauseTiming();
    auto* w = new QTableWidget(0, kCols);
    fill(*w);
    state.ResumeTiming();
    // Index 0 every time: once the top row is gone, the next one has moved up into its place.
    for (int i = 0; i < kRows; ++i) w->removeRow(0);
    benchmark::DoNotOptimize(w->rowCount());
    state.PauseTiming();
    delete w;
    state.ResumeTiming();
  }
}

BENCHMARK(SmartGridAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(TableWidgetAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(SmartGridReadAll)->Unit(benchmark::kMillisecond);
BENCHMARK(TableWidgetReadAll)->Unit(benchmark::kMillisecond);
BENCHMARK(SmartGridRemoveTop)->Unit(benchmark::kMillisecond);
BENCHMARK(TableWidgetRemoveTop)->Unit(benchmark::kMillisecond);

}  // namespace
