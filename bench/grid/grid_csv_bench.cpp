// Loading a delimited file: LoadFromCSV of 100,000 lines by 8 fields
// against std::getline reading the same file and splitting each line at
// its commas into a vector of strings. One run each.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "grid/smart_grid.h"

namespace {

// Loads one generated file in two ways and times each once: through the grid's LoadFromCSV and
// through a plain getline loop. csvFile writes the file at its first call and afterwards returns
// the same path, so both benchmarks read identical bytes whichever runs first. The plain loop
// knows nothing of quotes: the quoted "link, down" becomes two pieces there, giving 9 strings a
// line where the grid is checked for 8 columns.
constexpr int kLines = 100000;
constexpr int kFields = 8;

void ensureApplication() {
  static int argc = 1;
  static char name[] = "grid_csv_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);
  }();
  (void)app;
}

// Trap-like rows, some fields quoted.
const std::string& csvFile() {
  static const std::string path = [] {
    // The process id in the name keeps two runs at the same time from writing to one file.
    const std::string p = (std::filesystem::temp_directory_path() /
                           ("grid_csv_bench_" + std::to_string(getpid()) + ".csv"))
                              .string();
    std::ofstream out(p, std::ios::binary);
    for (int r = 0; r < kLines; ++r) {
      // The largest product, 99,999 * 7919 = 791,892,081, still fits an int.
      out << "12/05/2024 10:" << r % 60 << ",10.0." << r % 250 << "." << r % 17
          << ",public,\"1.3.6.1.4.1." << r << "\",coldStart," << r * 7919 % 100000
          << ",\"link, down\",x" << r % 9 << "\r\n";
    }
    std::atexit([] { std::filesystem::remove(path); });
    return p;
  }();
  return path;
}

void BM_SmartGridLoadFromCSV(benchmark::State& state) {
  ensureApplication();
  const std::string& path = csvFile();
  auto* g = new grid::TSmartGrid(nullptr);
  g->SetColCount(kFields);
  g->Delimiter = ',';
  for (auto _ : state) g->LoadFromCSV(path);
  // A load that gave another size would make the time meaningless, so it is reported as an error
  // instead.
  if (g->RowCount() != kLines || g->ColCount() != kFields) state.SkipWithError("wrong size");
  g->Free();
}
BENCHMARK(BM_SmartGridLoadFromCSV)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GetlineSplit(benchmark::State& state) {
  const std::string& path = csvFile();
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
      // getline removes only the line feed, so the carriage return of each "\r\n" would otherwise
      // stay on the last field.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::vector<std::string>& fields = rows.emplace_back();
      std::istringstream split(line);
      std::string field;
      while (std::getline(split, field, ',')) fields.push_back(field);
    }
    benchmark::DoNotOptimize(rows.data());
    if (rows.size() != kLines) state.SkipWithError("wrong size");
  }
}
BENCHMARK(BM_GetlineSplit)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
