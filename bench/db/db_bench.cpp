// What the dataset layer costs on a table of 10,000 monitoring items: a
// Locate (on the index's fields, on the reference, on a field no index
// covers), an Insert with its Post, and a whole walk from First to Eof in
// primary order, in an index's order, through a filter text and through a
// filter event.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/db/database.h"
#include "platform/db/table.h"
#include "tests/platform/db/db_layouts.h"

namespace {

using namespace db;
using db_test::itemsDef;

constexpr int kRows = 10000;

const char* kTypes[] = {"PING",     "TCP/IP", "Service", "Performance", "Process",
                        "EventLog", "URL",    "Disk",    "LogFile",     "SNMP"};

// A database of its own with 10,000 items: 1,000 systems of ten items each.
struct Setup {
  Setup() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantorel-bench-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    database.SetDatabaseName(folder + "/");
    database.Open();
    database.CreateTable(itemsDef());
    items.SetDatabase(&database);
    items.SetTableName("CurrentMonitoringItems");
    items.Open();
    database.StartTransaction();
    for (int i = 0; i < kRows; ++i) fill(items, i);
    database.Commit();
  }
  ~Setup() {
    items.Close();
    database.Close();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  static void fill(TTable& t, int i) {
    std::string system = "\\\\SRV" + std::to_string(i / 10);
    t.Append();
    t.Fields[1].SetAsString("WORKGROUP" + system);
    t.Fields[2].SetAsString(system);
    t.Fields[3].SetAsString("WORKGROUP");
    t.Fields[4].SetAsString(kTypes[i % 10]);
    t.Fields[5].SetAsString("10.0.0." + std::to_string(i % 250));
    for (int f = 6; f <= 9; ++f) t.Fields[f].SetAsString("-");
    t.Post();
  }

  std::string folder;
  TDatabase database;
  TTable items;
};

Setup& setup() {
  static Setup s;
  return s;
}

// The index serves the exact comparison; without regard to case the rows
// are scanned.
void BM_LocateTwoIndexedFields(benchmark::State& state) {
  TTable& t = setup().items;
  TLocateOptions options;
  if (state.range(0)) options.Include(TLocateOption::loCaseInsensitive);
  int i = 0;
  for (auto _ : state) {
    int row = (i++ * 7919) % kRows;
    bool found =
        t.Locate("serverdomainname;MonitorType",
                 {"WORKGROUP\\\\SRV" + std::to_string(row / 10), kTypes[row % 10]}, options);
    if (!found) state.SkipWithError("not found");
  }
}
BENCHMARK(BM_LocateTwoIndexedFields)->ArgName("caseInsensitive")->Arg(0)->Arg(1);

void BM_LocateReference(benchmark::State& state) {
  TTable& t = setup().items;
  int i = 0;
  for (auto _ : state)
    if (!t.Locate("MonitorRef", std::to_string(1 + (i++ * 7919) % kRows)))
      state.SkipWithError("not found");
}
BENCHMARK(BM_LocateReference);

// No index covers the field: a scan, here to the last tenth of the table.
void BM_LocateUnindexedField(benchmark::State& state) {
  TTable& t = setup().items;
  int i = 0;
  for (auto _ : state)
    if (!t.Locate("ServerName", "\\\\SRV" + std::to_string(900 + i++ % 100)))
      state.SkipWithError("not found");
}
BENCHMARK(BM_LocateUnindexedField);

// Each post is its own transaction, as the program writes.
void BM_InsertPost(benchmark::State& state) {
  TTable& t = setup().items;
  int i = kRows;
  for (auto _ : state) Setup::fill(t, i++);
  // Leave 10,000 rows for the other benchmarks.
  for (int extra = t.RecordCount() - kRows; extra > 0; --extra) {
    t.Last();
    t.Delete();
  }
}
BENCHMARK(BM_InsertPost);

void walk(benchmark::State& state, TTable& t) {
  int64_t rows = 0;
  for (auto _ : state) {
    for (t.First(); !t.Eof(); t.Next()) {
      benchmark::DoNotOptimize(t.Fields[1].AsString());
      benchmark::DoNotOptimize(t.Fields[4].AsString());
      ++rows;
    }
  }
  state.counters["rows"] = benchmark::Counter(static_cast<double>(rows) / state.iterations());
}

void BM_WalkPrimaryOrder(benchmark::State& state) {
  walk(state, setup().items);
}
BENCHMARK(BM_WalkPrimaryOrder)->Unit(benchmark::kMillisecond);

void BM_WalkIndexOrder(benchmark::State& state) {
  TTable t;
  t.SetDatabase(&setup().database);
  t.SetTableName("CurrentMonitoringItems");
  t.SetIndexName("ByServerType");
  t.Open();
  walk(state, t);
}
BENCHMARK(BM_WalkIndexOrder)->Unit(benchmark::kMillisecond);

// One row in ten passes.
void BM_WalkFilterText(benchmark::State& state) {
  TTable t;
  t.SetDatabase(&setup().database);
  t.SetTableName("CurrentMonitoringItems");
  t.SetFilter("MonitorType = 'Service'");
  t.SetFiltered(true);
  t.Open();
  walk(state, t);
}
BENCHMARK(BM_WalkFilterText)->Unit(benchmark::kMillisecond);

// Every row goes through the event; one in ten passes.
void BM_WalkFilterEvent(benchmark::State& state) {
  TTable t;
  t.SetDatabase(&setup().database);
  t.SetTableName("CurrentMonitoringItems");
  t.SetOnFilterRecord([](TTable* ds, bool& accept) {
    accept = ds->FieldByName("MonitorType").AsString() == "Service";
  });
  t.SetFiltered(true);
  t.Open();
  walk(state, t);
}
BENCHMARK(BM_WalkFilterEvent)->Unit(benchmark::kMillisecond);

}  // namespace
