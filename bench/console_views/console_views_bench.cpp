// The console's system views on 1,000 systems: a model domain of 1,000
// hosts, each with a "SystemInfo" row and five monitoring items (5,000),
// 100 of them in maintenance, 50 open alerts (45 hosts, 5 devices) and 50
// generic devices. Each case times one of the console's routines beside
// one SQL query that computes the same pictures straight through the SQLite
// library (its own connection to the same database file), so the figures
// say what the console costs over the bare database. At start-up every
// query is checked against the console's views: a query that gives other
// pictures fails its case instead of timing something else.
//
// Adding a case: one row in cases() with the console's routine and the SQL
// that computes the same pictures.
//
// A template drop is timed apart: a monitoring template of 50 rows without
// address rows dropped on one system (the confirmation answered Yes, the
// views refreshed after it, as the console does), beside the same 50
// inserts in one SQL transaction; the rows are removed again between
// iterations, untimed.
//
// "DismissAll" times the alert windows' "Dismiss All" (the all-alerts
// window's walk) over 1,000 open alerts with their items' marks, beside the
// same acceptance and deletion as two SQL statements; each round starts from
// the same 1,000 open alerts, made outside the timing.
//
// Discovery: the System Discovery wizard scanning a second model domain of
// 1,000 servers that have no "SystemInfo" row (its worker browses, reads
// each server's information and inserts its row), beside the bare work: the
// same server information calls and one INSERT per server straight through
// SQLite. Both report the time per server.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "console/alert_acceptance.h"
#include "console/main_window.h"
#include "console/state_icons.h"
#include "console/system_discovery_wizard.h"
#include "engine/database_module.h"
#include "platform/runtime/log.h"
#include "platform/winapi/browse.h"
#include "winadmin/api_binding.h"
#include "winadmin/server_info.h"

namespace {

namespace fs = std::filesystem;

constexpr int kHosts = 1000;
constexpr int kItemsPerHost = 5;
constexpr int kDevices = 50;
constexpr const char* kDomain = "BENCH";
constexpr int kDiscoveryHosts = 1000;
constexpr const char* kDiscoveryDomain = "DISC";

std::string discoveryName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "\\\\DSRV%04d", i);
  return name;
}

constexpr int kTemplateRows = 50;
constexpr const char* kTemplate = "Bench template";
// What the dropped rows carry in Def1, so that they can be removed again.
constexpr const char* kDropMark = "bench-drop";

std::string hostName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "\\\\HOST%04d", i);
  return name;
}

const char* roleOf(int i) {
  if (i == 0) return "PDC";
  if (i % 10 == 1) return "BDC";
  if (i % 3 == 0) return "Workstation";
  return "Server";
}

void addRow(db::TTable& t, const std::vector<std::string>& values) {
  t.Append();
  for (size_t i = 0; i < values.size(); ++i)
    t.Fields[static_cast<int>(i) + 1].SetAsString(values[i]);
  t.Post();
}

// ---- the pictures as SQL computes them --------------------------------------------------

// The role pictures: normal, monitored, maintenance; then the alert overlay
// (maintenance pictures stay).
const std::string kSets =
    "items AS (SELECT DISTINCT ServerDomainName AS k FROM CurrentMonitoringItems),"
    " names AS (SELECT DISTINCT ServerName AS n FROM CurrentMonitoringItems),"
    " maint AS (SELECT DISTINCT ServerDomainName AS k FROM MaintenanceMode),"
    " alerts AS (SELECT DISTINCT ConectServer AS n FROM AlertingServers WHERE Accepted = 'False')";

std::string roleCase(const std::string& type, const std::string& monitored,
                     const std::string& maintenance) {
  return "CASE WHEN " + type + " = 'PDC' THEN CASE WHEN " + maintenance + " THEN 22 WHEN " +
         monitored + " THEN 10 ELSE 4 END WHEN " + type + " IN ('BDC', 'Server') THEN CASE WHEN " +
         maintenance + " THEN 23 WHEN " + monitored + " THEN 8 ELSE 1 END WHEN " + type +
         " = 'Workstation' THEN CASE WHEN " + maintenance + " THEN 21 WHEN " + monitored +
         " THEN 9 ELSE 2 END ELSE 0 END";
}

const std::string kAlertCase =
    "CASE WHEN a.n IS NULL THEN v.icon WHEN v.icon IN (1, 8) THEN 6 WHEN v.icon IN (4, 10) THEN 24"
    " WHEN v.icon IN (0, 2, 9) THEN 25 WHEN v.icon BETWEEN 26 AND 43 THEN 44 + (v.icon - 26) % 9"
    " ELSE v.icon END";

// The pictures before the alert overlay: the network view's hosts by their
// keys, and the monitored view's systems by name and devices by kind.
const std::string kNetworkBase =
    "SELECT h.ServerName AS n, CASE WHEN h.SysOS = 'Generic Device' THEN 0 ELSE " +
    roleCase("h.SysType", "i.k IS NOT NULL", "m.k IS NOT NULL") +
    " END AS icon FROM SystemInfo h LEFT JOIN items i ON i.k = h.ServerDomainName"
    " LEFT JOIN maint m ON m.k = h.ServerDomainName"
    " WHERE h.SysDomain = 'BENCH' AND h.ServerName LIKE '\\\\%'";
const std::string kMonitoredBase =
    "SELECT h.ServerName AS n, " + roleCase("h.SysType", "1", "m.k IS NOT NULL") +
    " AS icon FROM names JOIN SystemInfo h ON h.ServerName = names.n"
    " LEFT JOIN maint m ON m.k = h.ServerDomainName WHERE h.SysOS <> 'Generic Device'"
    " UNION ALL SELECT d.DeviceHostName, CASE WHEN m.k IS NOT NULL THEN 53"
    " WHEN i.k IS NOT NULL THEN 35 ELSE 26 END"
    " + CASE WHEN d.DeviceImage BETWEEN 0 AND 8 THEN d.DeviceImage ELSE 0 END"
    " FROM GenericDevice d LEFT JOIN items i ON i.k = d.DeviceDomain || d.DeviceHostName"
    " LEFT JOIN maint m ON m.k = d.DeviceDomain || d.DeviceHostName";

// The pictures of the entries of base with the alert overlay; only the
// alerting ones with alertingOnly.
std::string withAlerts(const std::string& base, bool alertingOnly = false) {
  return "WITH " + kSets + ", v AS (" + base + ") SELECT v.n, " + kAlertCase + " FROM v " +
         (alertingOnly ? "JOIN" : "LEFT JOIN") + " alerts a ON a.n = v.n";
}

std::string networkView() {
  return withAlerts(kNetworkBase);
}
std::string monitoredView() {
  return withAlerts(kMonitoredBase);
}
std::string bothViews() {
  return withAlerts(kNetworkBase + " UNION ALL " + kMonitoredBase);
}
std::string alertingEntries() {
  return withAlerts(kNetworkBase + " UNION ALL " + kMonitoredBase, true);
}

// ---- the installation --------------------------------------------------------------------

struct Setup {
  Setup() {
    std::string pattern = (fs::temp_directory_path() / "vantorel-views-bench-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    setenv("VANTOREL_REGISTRY", (folder / "registry").c_str(), 1);
    setenv("VANTOREL_WINHOST", (folder / "winhost.json").c_str(), 1);
    rtl::log::setQuiet(true);
    writeModel();
    fs::create_directories(folder / "database");
    // The administration components' entry points, as the program binds them.
    winadmin::BindAll();

    engine::Form20 = new engine::TForm20(nullptr);
    engine::Form20->EngineInstallPath = [this] { return folder.string() + "/"; };
    engine::Form20->Button1->Click();
    fillTables();

    form = console::Form1 = new console::TForm1(nullptr);
    form->timer1->SetEnabled(false);
    form->kitThreadTimer1->SetEnabled(false);
    domain = std::make_unique<winadmin::TNTNetResource>(nullptr);
    domain->SetRemoteName(kDomain);
    domain->SetDisplayType(winapi::RESOURCEDISPLAYTYPE_DOMAIN);
    domain->SetUsage(winapi::RESOURCEUSAGE_CONTAINER);
    domain->SetProvider(winapi::kWindowsNetworkProvider);
    form->LoadNetworkResources(domain.get());
    form->ShowMonitoredSystems();

    if (sqlite3_open_v2((folder / "database" / "Vantorel.db").c_str(), &sql, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK)
      error = "cannot open the database";
    checkAgainst(networkView(), form->serverview, "network view");
    checkAgainst(monitoredView(), form->MonitoredServerView, "monitored view");
  }
  // The forms stay: this runs after the main thread's message queue has
  // gone with its thread-local storage, and freeing a form waits on it.
  ~Setup() {
    sqlite3_close(sql);
    sqlite3_close(rw);
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  void writeModel() {
    nlohmann::json hosts = nlohmann::json::array();
    for (int i = 0; i < kHosts; ++i)
      hosts.push_back({{"name", hostName(i).substr(2)}, {"domain", kDomain}, {"reachable", true}});
    // Servers that answer the current user, so no account is needed.
    for (int i = 0; i < kDiscoveryHosts; ++i)
      hosts.push_back({{"name", discoveryName(i).substr(2)},
                       {"domain", kDiscoveryDomain},
                       {"reachable", true},
                       {"trust_current_user", "user"},
                       {"server_info",
                        {{"type", i == 0 ? 0x8 | 0x8000 : 0x8000},
                         {"major", 5},
                         {"minor", 0},
                         {"comment", "bench"}}}});
    nlohmann::json doc{{"local", {{"name", "BENCHPC"}, {"backends", {{"*", "model"}}}}},
                       {"network",
                        {{"providers", {{{"name", winapi::kWindowsNetworkProvider}}}},
                         {"domains",
                          {{{"name", kDomain},
                            {"provider", winapi::kWindowsNetworkProvider},
                            {"pdc", hostName(0).substr(2)}},
                           {{"name", kDiscoveryDomain},
                            {"provider", winapi::kWindowsNetworkProvider},
                            {"pdc", discoveryName(0).substr(2)}}}}}},
                       {"hosts", hosts}};
    std::ofstream(folder / "winhost.json") << doc.dump();
  }

  void fillTables() {
    engine::TForm20& m = *engine::Form20;
    static const char* kTypes[] = {"PING", "TCP/IP", "Service", "Disk", "Process"};
    m.Database1->StartTransaction();
    int alerts = 0;
    for (int i = 0; i < kHosts; ++i) {
      const std::string name = hostName(i), key = kDomain + name;
      const std::string role = roleOf(i);
      addRow(*m.SystemInfo,
             {key, name, kDomain, role, role == "Workstation" ? "Windows XP" : "Windows 2000", ""});
      for (int t = 0; t < kItemsPerHost; ++t)
        addRow(*m.CurrentMonitoringItems,
               {key, name, kDomain, kTypes[t], "10.0.0.1", "-", "-", "-", "-"});
      if (i % 10 == 5) addRow(*m.MaintenanceMode, {key, name, kDomain});
      if (i % 22 == 7 && alerts < 45) {
        ++alerts;
        addRow(*m.AlertingServers, {key, name, kDomain, "10:00:00", "12/12/2026", "PING",
                                    "Request timed out", "False", "1"});
      }
    }
    for (int d = 0; d < kDevices; ++d) {
      const std::string host = "device-" + std::to_string(d);
      addRow(*m.GenericDevice, {host, kDomain, "10.0.1.1", "Switch", std::to_string(d % 9)});
      addRow(*m.SystemInfo, {kDomain + host, host, kDomain, "Switch", "Generic Device", ""});
      if (d % 10 == 0)
        addRow(*m.AlertingServers, {kDomain + host, host, kDomain, "10:00:00", "12/12/2026", "PING",
                                    "Request timed out", "False", "1"});
    }
    addRow(*m.MonitoringItemsRepository, {kTemplate, ""});
    static const char* kTemplateTypes[] = {"Service", "Performance", "Process", "EventLog",
                                           "URL",     "Disk",        "LogFile"};
    for (int r = 0; r < kTemplateRows; ++r)
      addRow(*m.MonitoringItemsRepositoryItems,
             {kTemplate, kTemplateTypes[r % 7], kDropMark, "2", "3", "4", "5"});
    m.Database1->Commit();
  }

  // A connection that writes: the rows of a drop removed again.
  void removeDroppedRows() {
    if (!rw && sqlite3_open_v2((folder / "database" / "Vantorel.db").c_str(), &rw,
                               SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      error = "cannot open the database for writing";
      return;
    }
    sqlite3_busy_timeout(rw, 5000);
    exec(std::string("DELETE FROM CurrentMonitoringItems WHERE Def1 = '") + kDropMark + "'");
  }
  void exec(const std::string& statement) {
    char* message = nullptr;
    if (sqlite3_exec(rw, statement.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      error = std::string("SQL: ") + (message ? message : "failed");
      sqlite3_free(message);
    }
  }

  // The rows of a query: name and picture.
  std::vector<std::pair<std::string, int>> run(const std::string& query) {
    std::vector<std::pair<std::string, int>> rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(sql, query.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      error = std::string("SQL: ") + sqlite3_errmsg(sql);
      return rows;
    }
    while (sqlite3_step(st) == SQLITE_ROW)
      rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                        sqlite3_column_int(st, 1));
    sqlite3_finalize(st);
    return rows;
  }

  void checkAgainst(const std::string& query, vcl::TListView* view, const char* what) {
    std::map<std::string, int> shown;
    for (int i = 0; i < view->Items()->Count(); ++i)
      shown[view->Items()->Item(i)->Caption()] = view->Items()->Item(i)->ImageIndex();
    if (shown.size() != static_cast<size_t>(what[0] == 'n' ? kHosts : kHosts + kDevices))
      error = std::string(what) + ": " + std::to_string(shown.size()) + " entries";
    else if (auto rows = run(query); std::map<std::string, int>(rows.begin(), rows.end()) != shown)
      error = std::string(what) + ": the query gives other pictures than the view";
  }

  fs::path folder;
  console::TForm1* form = nullptr;
  std::unique_ptr<winadmin::TNTNetResource> domain;
  sqlite3* sql = nullptr;
  sqlite3* rw = nullptr;
  std::string error;
};

Setup& setup() {
  static Setup s;
  return s;
}

// ---- the cases ---------------------------------------------------------------------------

struct Case {
  const char* name;
  std::function<void(Setup&)> console;
  std::function<std::string()> query;
};

std::vector<Case> cases() {
  return {
      {"LoadNetworkResources", [](Setup& s) { s.form->LoadNetworkResources(s.domain.get()); },
       networkView},
      {"RefreshNetworkResurces", [](Setup& s) { s.form->RefreshNetworkResurces(); }, bothViews},
      {"ShowMonitoredSystems", [](Setup& s) { s.form->ShowMonitoredSystems(); }, monitoredView},
      {"RefreshAlerts", [](Setup& s) { s.form->RefreshAlerts(); }, alertingEntries},
  };
}

void runConsole(benchmark::State& state, const Case& c) {
  Setup& s = setup();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  for (auto _ : state) c.console(s);
  state.counters["entries"] =
      s.form->serverview->Items()->Count() + s.form->MonitoredServerView->Items()->Count();
}

void runSql(benchmark::State& state, const Case& c) {
  Setup& s = setup();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  const std::string query = c.query();
  size_t rows = 0;
  for (auto _ : state) rows = s.run(query).size();
  state.counters["rows"] = static_cast<double>(rows);
}

// ---- the template drop --------------------------------------------------------------------

void dropConsole(benchmark::State& state) {
  Setup& s = setup();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  console::TForm1& f = *s.form;
  f.ActiveView = console::kEntireNetwork;
  f.Domaintxt->SetCaption(kDomain);
  f.DragItemType = "MonitoringItem";
  f.DragItemName = kTemplate;
  const std::string target = hostName(1);
  vcl::TListItem* entry = f.NetworkEntries().find(target);
  if (!entry) return state.SkipWithError("no drop target");
  for (auto _ : state) {
    f.serverview->SetDropTarget(entry);
    f.serverviewDragDrop(f.serverview, f.ListView1, 0, 0);
    state.PauseTiming();
    const auto dropped = s.run(std::string("SELECT 'rows', COUNT(*) FROM CurrentMonitoringItems"
                                           " WHERE Def1 = '") +
                               kDropMark + "'");
    if (dropped.empty() || dropped[0].second != kTemplateRows)
      s.error = "the drop did not add the template's rows";
    s.removeDroppedRows();
    state.ResumeTiming();
  }
  if (!s.error.empty()) state.SkipWithError(s.error.c_str());
  state.counters["rows"] = kTemplateRows;
}

void dropSql(benchmark::State& state) {
  Setup& s = setup();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  s.removeDroppedRows();
  const std::string target = hostName(1);
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(s.rw,
                         "INSERT INTO CurrentMonitoringItems (ServerDomainName, ServerName,"
                         " DomainName, MonitorType, Def1, Def2, Def3, Def4, Def5)"
                         " VALUES (?, ?, ?, ?, ?, '2', '3', '-', '-')",
                         -1, &insert, nullptr) != SQLITE_OK)
    return state.SkipWithError(sqlite3_errmsg(s.rw));
  const std::string key = kDomain + target;
  for (auto _ : state) {
    s.exec("BEGIN IMMEDIATE");
    for (int r = 0; r < kTemplateRows; ++r) {
      sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 2, target.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 3, kDomain, -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 4, "Service", -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 5, kDropMark, -1, SQLITE_STATIC);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    s.exec("COMMIT");
    state.PauseTiming();
    s.removeDroppedRows();
    state.ResumeTiming();
  }
  sqlite3_finalize(insert);
  if (!s.error.empty()) state.SkipWithError(s.error.c_str());
  state.counters["rows"] = kTemplateRows;
}

// ---- Dismiss All ---------------------------------------------------------------------------

constexpr int kDismissed = 1000;

// The alert tables with kDismissed open alerts, each with its item's mark.
void openAlerts() {
  engine::TForm20& m = *engine::Form20;
  m.AlertingServers->EmptyTable();
  m.AlertingMonitors->EmptyTable();
  m.AlertingServers->Open();
  m.AlertingMonitors->Open();
  m.Database1->StartTransaction();
  for (int i = 0; i < kDismissed; ++i) {
    const std::string name = hostName(i), item = std::to_string(10000 + i);
    addRow(*m.AlertingServers, {kDomain + name, name, kDomain, "10:00:00", "12/12/2026", "PING",
                                "Request timed out", "False", item});
    addRow(*m.AlertingMonitors, {item});
  }
  m.Database1->Commit();
}

void dismissAllConsole(benchmark::State& state) {
  Setup& s = setup();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  db::TTable& open = *engine::Form20->AlertingServersFiltered;
  for (auto _ : state) {
    state.PauseTiming();
    openAlerts();
    state.ResumeTiming();
    // The question is answered Yes: no display, the default button.
    console::AcceptAllAlerts(open, true);
  }
  if (!open.IsEmpty() || !engine::Form20->AlertingMonitors->IsEmpty())
    state.SkipWithError("alerts left open");
  state.counters["alerts"] = kDismissed;
}

void dismissAllSql(benchmark::State& state) {
  Setup& s = setup();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open((s.folder / "database" / "Vantorel.db").c_str(), &db) != SQLITE_OK)
    return state.SkipWithError("cannot open the database");
  sqlite3_busy_timeout(db, 5000);
  const char* statements =
      "DELETE FROM AlertingMonitors WHERE monitemref IN"
      " (SELECT AlertMonitorRef FROM AlertingServers WHERE Accepted = 'False');"
      "UPDATE AlertingServers SET Accepted = 'True' WHERE Accepted = 'False';";
  for (auto _ : state) {
    state.PauseTiming();
    openAlerts();
    state.ResumeTiming();
    char* message = nullptr;
    if (sqlite3_exec(db, statements, nullptr, nullptr, &message) != SQLITE_OK) {
      state.SkipWithError(message ? message : "SQL failed");
      sqlite3_free(message);
      break;
    }
  }
  sqlite3_close(db);
  state.counters["alerts"] = kDismissed;
}

// ---- discovery ---------------------------------------------------------------------------

// The discovered rows go, so the next run finds every server new.
void forgetDiscovered(Setup& s) {
  char* message = nullptr;
  sqlite3* rw = nullptr;
  sqlite3_open((s.folder / "database" / "Vantorel.db").c_str(), &rw);
  sqlite3_busy_timeout(rw, 10000);
  sqlite3_exec(rw, "DELETE FROM SystemInfo WHERE SysDomain = 'DISC'", nullptr, nullptr, &message);
  sqlite3_free(message);
  sqlite3_close(rw);
}

int discovered(Setup& s) {
  int n = 0;
  for (const auto& row : engine::Form20->SystemInfo->Rows({3, 4}))
    if (row[0] == kDiscoveryDomain && !row[1].empty()) ++n;
  (void)s;
  return n;
}

void discoveryWizard(benchmark::State& state) {
  Setup& s = setup();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  for (auto _ : state) {
    state.PauseTiming();
    forgetDiscovered(s);
    s.form->Domaintxt->SetCaption(kDiscoveryDomain);
    auto* w = new console::TForm38(nullptr);
    state.ResumeTiming();
    w->Button2->Click();  // "Next >>"
    w->Button2->Click();  // "Start"
    while (w->Scanning()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    state.PauseTiming();
    if (w->Label9->Caption() != std::to_string(kDiscoveryHosts) ||
        discovered(s) != kDiscoveryHosts) {
      state.SkipWithError("the wizard did not store every server");
      w->Free();
      break;
    }
    w->Free();
    s.form->SetEnabled(true);
    state.ResumeTiming();
  }
  state.counters["per server"] = benchmark::Counter(
      static_cast<double>(kDiscoveryHosts) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The bare work: the server information calls of the worker and one INSERT
// per server through SQLite's own interface.
void discoveryBare(benchmark::State& state) {
  Setup& s = setup();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  sqlite3* rw = nullptr;
  sqlite3_open((s.folder / "database" / "Vantorel.db").c_str(), &rw);
  sqlite3_busy_timeout(rw, 10000);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(rw,
                     "INSERT INTO SystemInfo (ServerDomainName, ServerName, SysDomain, SysType, "
                     "SysOS, SysComment) VALUES (?, ?, ?, ?, ?, ?)",
                     -1, &insert, nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    forgetDiscovered(s);
    state.ResumeTiming();
    winadmin::TNTServerInfo info(nullptr);
    for (int i = 0; i < kDiscoveryHosts; ++i) {
      const std::string name = discoveryName(i);
      info.SetMachineName(name);
      info.SetDomainName(kDiscoveryDomain);
      const std::string role = console::icons::roleText(static_cast<uint32_t>(info.ServerType()));
      const std::string os = console::discoveryOsText(info.VersionMajor(), info.VersionMinor());
      const std::string comment = info.Comment();
      const std::string key = kDiscoveryDomain + name;
      const std::string* texts[] = {&key, &name, nullptr, &role, &os, &comment};
      for (int f = 0; f < 6; ++f) {
        const char* text = texts[f] ? texts[f]->c_str() : kDiscoveryDomain;
        sqlite3_bind_text(insert, f + 1, text, -1, SQLITE_TRANSIENT);
      }
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
  }
  sqlite3_finalize(insert);
  sqlite3_close(rw);
  state.counters["per server"] = benchmark::Counter(
      static_cast<double>(kDiscoveryHosts) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const bool registered = [] {
  benchmark::RegisterBenchmark("Discovery1000/wizard", discoveryWizard)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("Discovery1000/bare", discoveryBare)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();

  benchmark::RegisterBenchmark("TemplateDrop50/console", dropConsole)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("TemplateDrop50/sql", dropSql)->Unit(benchmark::kMillisecond);
  for (const Case& c : cases()) {
    benchmark::RegisterBenchmark((std::string(c.name) + "/console").c_str(),
                                 [c](benchmark::State& st) { runConsole(st, c); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(c.name) + "/sql").c_str(), [c](benchmark::State& st) {
      runSql(st, c);
    })->Unit(benchmark::kMillisecond);
  }
  // Last: they leave other alerts than the cases above expect.
  benchmark::RegisterBenchmark("DismissAll/console", dismissAllConsole)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(5);
  benchmark::RegisterBenchmark("DismissAll/sql", dismissAllSql)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(5);
  return true;
}();

}  // namespace
