// QSort of 100,000 rows of five columns (two numbers sorted automatically,
// two texts alphabetically, one short EU date) against std::stable_sort of
// the same rows with the same per-cell comparison; and the same rows sorted
// by one text column alone (equal texts keep their order), a header click's
// sort, against std::stable_sort of them by that column. One run each: a
// sort changes what it sorts. Compares and Swaps are reported as counters.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "grid/smart_grid.h"
#include "platform/runtime/convert.h"

namespace {

// Sorts the same generated rows with the grid's QSort and with std::stable_sort, by all columns
// and by the text column alone. rows() builds the data once and each benchmark works on its own
// copy, made while the clock is paused, because sorting changes the order. styleOf ties the two
// sides together: the grid asks for it through OnGetFormat and compareCell switches on it, so a
// column's style is changed in one place. The counters let the number of comparisons be read
// beside the time.
constexpr int kRows = 100000;
constexpr int kCols = 5;
using Row = std::array<std::string, kCols>;

const std::vector<Row>& rows() {
  static const std::vector<Row> all = [] {
    // The fixed seed gives the same rows in every run, so the figures of separate runs can be
    // compared.
    std::mt19937 rng(42);
    std::vector<Row> v(kRows);
    for (Row& r : v) {
      r[0] = std::to_string(rng() % 1000);
      r[1] = "host-" + std::to_string(rng() % 5000);
      r[2] = std::to_string(rng() % 100000) + "." + std::to_string(rng() % 100);
      // Days stop at 28, so each date exists in every month, February included; numbers are not
      // padded, as in "7/3/1995".
      r[3] = "trap " + std::to_string(rng() % 20);
      r[4] = std::to_string(1 + rng() % 28) + "/" + std::to_string(1 + rng() % 12) + "/" +
             std::to_string(1990 + rng() % 30);
    }
    return v;
  }();
  return all;
}

// The style matters to the order: as numbers 3 comes before 12, as texts "12" comes before "3".
grid::TSortStyle styleOf(int col) {
  switch (col) {
    case 0:
    case 2:
      return grid::TSortStyle::ssAutomatic;
    case 4:
      return grid::TSortStyle::ssShortDateEU;
    default:
      return grid::TSortStyle::ssAlphabetic;
  }
}

// The grid's comparison of one cell pair, for the reference sort.
int compareCell(int col, const std::string& a, const std::string& b) {
  auto order = [](auto x, auto y) { return x > y ? 1 : (x < y ? -1 : 0); };
  switch (styleOf(col)) {
    case grid::TSortStyle::ssAutomatic: {
      double x = 0, y = 0;
      // A text that is no number makes the pair count as equal, which leaves the decision to the
      // next column.
      if (!rtl::TryStrToFloat(a, x) || !rtl::TryStrToFloat(b, y)) return 0;
      return order(x, y);
    }
    case grid::TSortStyle::ssShortDateEU:
      return order(grid::StrToShortDateEU(a), grid::StrToShortDateEU(b));
    default: {
      const int c = a.compare(b);
      // compare may return any negative or positive number; only its sign is passed on.
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
  }
}

void BM_GridQSort(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto* g = new grid::TSmartGrid(nullptr);
    g->SetColCount(kCols);
    // One row more than the data: row 0 is the fixed row, so data row r is stored in grid row r +
    // 1.
    g->SetRowCount(kRows + 1);
    g->SetFixedRows(1);
    g->SetFixedCols(0);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) g->SetCellEx(c, r + 1, rows()[r][c]);
    // Sets the style only; the two string arguments keep what the grid passed in.
    g->OnGetFormat = [](vcl::TObject*, int col, grid::TSortStyle& style, std::string&,
                        std::string&) { style = styleOf(col); };
    state.ResumeTiming();
    g->QSort();
    state.PauseTiming();
    state.counters["Compares"] = g->Compares;
    state.counters["Swaps"] = g->Swaps;
    g->Free();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GridQSort)->Iterations(1)->Unit(benchmark::kMillisecond);

// The text column: "host-N", 5,000 texts over 100,000 rows.
constexpr int kTextCol = 1;

void BM_GridSortTextColumn(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto* g = new grid::TSmartGrid(nullptr);
    g->SetColCount(kCols);
    g->SetRowCount(kRows + 1);
    g->SetFixedRows(1);
    g->SetFixedCols(0);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) g->SetCellEx(c, r + 1, rows()[r][c]);
    // Column names the one column to sort by, and Full is switched off so that the remaining
    // columns do not join in.
    g->SortSettings()->Column = kTextCol;
    g->SortSettings()->Full = false;
    g->OnGetFormat = [](vcl::TObject*, int col, grid::TSortStyle& style, std::string&,
                        std::string&) { style = styleOf(col); };
    state.ResumeTiming();
    g->QSort();
    state.PauseTiming();
    state.counters["Compares"] = g->Compares;
    state.counters["Swaps"] = g->Swaps;
    g->Free();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GridSortTextColumn)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StdStableSortTextColumn(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Row> v = rows();
    long compares = 0;
    state.ResumeTiming();
    std::stable_sort(v.begin(), v.end(), [&](const Row& a, const Row& b) {
      // Counts calls of the comparator, here one cell pair each.
      ++compares;
      return compareCell(kTextCol, a[kTextCol], b[kTextCol]) < 0;
    });
    state.counters["Compares"] = static_cast<double>(compares);
  }
}
BENCHMARK(BM_StdStableSortTextColumn)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StdStableSort(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Row> v = rows();
    long compares = 0;
    state.ResumeTiming();
    std::stable_sort(v.begin(), v.end(), [&](const Row& a, const Row& b) {
      for (int c = 0; c < kCols; ++c) {
        // Counts cell pairs, not row pairs: two rows that first differ in column 2 add 3.
        ++compares;
        const int r = compareCell(c, a[c], b[c]);
        // The first column that differs decides. Column 0 has only 1,000 values for 100,000 rows,
        // about 100 rows to a value, so later columns are often needed.
        if (r != 0) return r < 0;
      }
      // Rows equal in all columns must give false both ways, as stable_sort requires; they then
      // keep their order.
      return false;
    });
    state.counters["Compares"] = static_cast<double>(compares);
  }
}
BENCHMARK(BM_StdStableSort)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
