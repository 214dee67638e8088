// The monitoring items wizard's inspection:
//  - its port scan of 127.0.0.1 (nine well-known ports, refused unless
//    something here listens), beside nine plain blocking connects to the
//    same ports in the same run;
//  - the rest of an inspection (services, counters, processes, event logs)
//    of a model host with 300 services and 200 counters.
//  - the Review list and the save with every flag set (116 recommended
//    items) on a table of 10,000 other items, beside the save's work done
//    with plain SQL statements on the same file.
// The wizard runs headless on the benchmark's thread.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

#include "console/items_wizard_catalogue.h"
#include "console/items_wizard_form.h"
#include "console/items_wizard_inspection.h"
#include "engine/database_module.h"
#include "platform/runtime/log.h"
#include "winadmin/api_binding.h"

namespace {

constexpr int kPorts[] = {21, 23, 25, 80, 110, 119, 7, 53, 70};

// A model network of one host, H300: 300 services, 200 counters in 20
// objects, a few processes and small event logs.
void writeModel() {
  static const bool once = [] {
    nlohmann::json services = nlohmann::json::array();
    for (int i = 0; i < 300; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "svc%03d", i);
      services.push_back({{"name", name}, {"display", name}, {"state", i % 3 ? 4 : 1}});
    }
    services.push_back({{"name", "Browser"}, {"display", "Computer Browser"}, {"state", 4}});
    nlohmann::json objects = nlohmann::json::array();
    for (int o = 0; o < 20; ++o) {
      nlohmann::json counters = nlohmann::json::array();
      for (int c = 0; c < 10; ++c)
        counters.push_back({{"name", "Counter " + std::to_string(c)}, {"value", c}});
      objects.push_back({{"name", o == 0 ? std::string("Memory") : "Object " + std::to_string(o)},
                         {"counters", counters},
                         {"instances", {{{"name", "0"}}, {{"name", "_Total"}}}}});
    }
    nlohmann::json records = nlohmann::json::array();
    for (int i = 0; i < 20; ++i) records.push_back({{"source", "Bench"}, {"event_id", i}});
    nlohmann::json doc{
        {"local", {{"name", "BENCHPC"}, {"backends", {{"*", "model"}}}}},
        {"hosts",
         {{{"name", "H300"},
           {"trust_current_user", "admin"},
           {"services", services},
           {"performance",
            {{"objects", objects}, {"processes", {{"svchost", 4}, {"WINLOGON", 1}}}}},
           {"eventlogs", {{"System", records}, {"Application", records}}}}}}};
    const auto folder =
        std::filesystem::temp_directory_path() / ("items-wizard-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "winhost.json") << doc.dump();
    setenv("VANTOREL_WINHOST", (folder / "winhost.json").c_str(), 1);
    setenv("VANTOREL_REGISTRY", (folder / "registry").c_str(), 1);
    winadmin::BindAll();
    return true;
  }();
  (void)once;
}

console::TForm36& wizard() {
  static console::TForm36* form = [] {
    writeModel();
    auto* f = new console::TForm36(nullptr);
    f->Label13->SetCaption("\\\\H300");
    return f;
  }();
  return *form;
}

void BM_WizardPortScan(benchmark::State& state) {
  console::ItemsWizardInspection scan(wizard());
  for (auto _ : state) scan.ScanPorts("127.0.0.1");
  int open = 0;
  for (const console::CatalogueEntry& e : console::ItemsWizardCatalogue())
    open += e.kind == console::ProbeKind::Port && wizard().Flags[e.flag];
  state.counters["open_ports"] = open;
}
BENCHMARK(BM_WizardPortScan)->Unit(benchmark::kMicrosecond);

void BM_NineBlockingConnects(benchmark::State& state) {
  for (auto _ : state) {
    for (int port : kPorts) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(port));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      benchmark::DoNotOptimize(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a));
      ::close(fd);
    }
  }
}
BENCHMARK(BM_NineBlockingConnects)->Unit(benchmark::kMicrosecond);

// Steps 8 to 11 on the model host of 300 services and 200 counters.
void BM_WizardModelHost(benchmark::State& state) {
  console::ItemsWizardInspection scan(wizard());
  for (auto _ : state) {
    scan.Services();
    scan.Counters();
    scan.Processes();
    scan.EventLogs();
  }
  state.counters["findings"] = static_cast<double>(wizard().Flags.CountSet());
}
BENCHMARK(BM_WizardModelHost)->Unit(benchmark::kMillisecond);

// ---- the recommendations and the save ----------------------------------------------------

constexpr int kOtherItems = 10000;

// The database module on a fresh database of its own, with 10,000 items of
// other systems.
engine::TForm20& database() {
  static engine::TForm20* module = [] {
    writeModel();
    rtl::log::setQuiet(true);
    const auto folder = std::filesystem::path(getenv("VANTOREL_REGISTRY")).parent_path();
    std::filesystem::create_directories(folder / "database");
    auto* m = engine::Form20 = new engine::TForm20(nullptr);
    m->EngineInstallPath = [folder] { return folder.string() + "/"; };
    m->Button1->Click();
    db::TTable& items = *m->CurrentMonitoringItems;
    m->Database1->StartTransaction();
    for (int i = 0; i < kOtherItems; ++i) {
      const std::string system = "\\\\PC" + std::to_string(i / 10);
      const std::vector<std::string> row = {"DOM" + system, system,    "DOM", "Service", "Spooler",
                                            "Spooler",      "Started", "-",   "-"};
      items.Append();
      for (size_t f = 0; f < row.size(); ++f)
        items.Fields[static_cast<int>(f) + 1].SetAsString(row[f]);
      items.Post();
    }
    m->Database1->Commit();
    return m;
  }();
  return *module;
}

// The wizard for \\H300 of DOM with every flag set, at "Detailed".
console::TForm36& everyFlagWizard() {
  console::TForm36& w = wizard();
  w.Label14->SetCaption("DOM");
  w.RadioButton3->SetChecked(true);
  for (const console::CatalogueEntry& e : console::ItemsWizardCatalogue()) w.Flags.Set(e.flag);
  w.HostAddress = "10.0.0.1";
  w.HostName = "h300";
  return w;
}

void BM_BuildListEveryFlag(benchmark::State& state) {
  console::TForm36& w = everyFlagWizard();
  for (auto _ : state) w.BuildList();
  state.counters["lines"] = w.CheckListBox1->Items()->Count();
}
BENCHMARK(BM_BuildListEveryFlag)->Unit(benchmark::kMicrosecond);

void BM_AddtoDatabaseEveryFlag(benchmark::State& state) {
  database();
  console::TForm36& w = everyFlagWizard();
  w.BuildList();
  for (auto _ : state) w.AddtoDatabase();
  if (w.Button1->Caption() != "Finish") state.SkipWithError("the save failed");
  state.counters["rows"] = engine::Form20->CurrentMonitoringItems->RecordCount();
}
BENCHMARK(BM_AddtoDatabaseEveryFlag)->Unit(benchmark::kMillisecond);

void bindText(sqlite3_stmt* st, int index, const std::string& text) {
  sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// The same save as plain SQL on a connection of its own: the system's rows
// deleted, the 116 rows inserted, one transaction.
void BM_AddtoDatabasePlainSql(benchmark::State& state) {
  const std::string file = database().Database1->FileName();
  std::vector<std::vector<std::string>> rows;
  for (const console::CatalogueEntry& e : console::ItemsWizardCatalogue()) {
    if (!e.Recommends()) continue;
    std::vector<std::string> row = {"DOM\\\\PEER", "\\\\PEER", "DOM", e.monitorType};
    for (const std::string& d : console::SavedParameters(e, "10.0.0.1", "h300")) row.push_back(d);
    rows.push_back(row);
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    throw std::runtime_error("cannot open " + file);
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt *del = nullptr, *ins = nullptr;
  sqlite3_prepare_v2(db, "DELETE FROM CurrentMonitoringItems WHERE ServerDomainName = ?1", -1, &del,
                     nullptr);
  sqlite3_prepare_v2(db,
                     "INSERT INTO CurrentMonitoringItems (ServerDomainName, ServerName, "
                     "DomainName, MonitorType, Def1, Def2, Def3, Def4, Def5) VALUES (?1, ?2, "
                     "?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                     -1, &ins, nullptr);
  for (auto _ : state) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    bindText(del, 1, rows[0][0]);
    sqlite3_step(del);
    sqlite3_reset(del);
    for (const auto& row : rows) {
      for (int i = 0; i < 9; ++i) bindText(ins, i + 1, row[static_cast<size_t>(i)]);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(del);
  sqlite3_finalize(ins);
  sqlite3_close(db);
  state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_AddtoDatabasePlainSql)->Unit(benchmark::kMillisecond);

}  // namespace
