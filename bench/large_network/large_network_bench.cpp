// The console on a large network: 20,000 systems ("SystemInfo" rows, all
// in one browsed domain), 100,000 monitoring items (five per system), 1,000
// systems in maintenance and 10,000 open alerts, with their items' marks.
// Each case sits beside its floor: plain SQL through the SQLite library
// doing the same reads or writes, in the same run.
//
// Start-up: one child process per iteration builds the program's forms as
// Kelbrook does, runs the engine's start-up tick (the database, the
// console, the open alerts, the tray icon), the console's own tick (its
// views filled) and shows the console until its events are handled; the
// figure is the child's CPU time from its first line, on this database and
// on an empty one. The aim is the difference.
//
// Dismiss All: "Dismiss All" of the all-alerts window over 1,000 open
// alerts in tables of 1,000 and 10,000 alert rows (the others accepted),
// beside the same acceptance and mark deletion as one SQL transaction.
// "longest step" is the longest time the main thread went without handling
// its events during the console's run.
//
// All alerts: showing "All Alerting System Details" with 10,000 open alerts
// until its grid has its rows, beside selecting the same rows in SQL.
//
// Views: the console's refresh of both views (RefreshNetworkResurces) and
// the monitored view's rebuild, each beside one SQL query reading the same
// tables.
//
// Items manager: the window opened on a system with 500 items and each of
// its item tabs shown, beside selecting the system's items in SQL.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/support/bench_main.h"
#include "console/all_alerts_form.h"
#include "console/items_manager_form.h"
#include "console/main_window.h"
#include "console/preferences_form.h"
#include "engine/database_module.h"
#include "engine/engine_seams.h"
#include "engine/engine_window.h"
#include "engine/install_folder.h"
#include "engine/program_wiring.h"
#include "platform/messages/wait.h"
#include "platform/registry/tregistry.h"
#include "platform/runtime/log.h"
#include "platform/vcl/application.h"
#include "platform/vcl/main_thread.h"
#include "winadmin/api_binding.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSystems = 20000;
constexpr int kItemsPerSystem = 5;
constexpr int kOpenAlerts = 10000;
constexpr int kMaintenance = 1000;
constexpr int kManagerItems = 500;
constexpr int kDismissed = 1000;
constexpr const char* kDomain = "BENCH";
const std::string kManagerSystem = "\\\\MANAGED";

std::string hostName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "\\\\HOST%05d", i);
  return name;
}

const char* roleOf(int i) {
  if (i == 0) return "PDC";
  if (i % 10 == 1) return "BDC";
  if (i % 3 == 0) return "Workstation";
  return "Server";
}

double cpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// ---- SQL ---------------------------------------------------------------------------------

struct Sql {
  explicit Sql(const fs::path& file) {
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) error = "cannot open " + file.string();
    sqlite3_busy_timeout(db, 10000);
  }
  ~Sql() { sqlite3_close(db); }
  void exec(const std::string& statement) {
    char* message = nullptr;
    if (sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      error = std::string("SQL: ") + (message ? message : "failed") + " in " + statement;
      sqlite3_free(message);
    }
  }
  // Steps through every row, reading each column as text; the row count.
  size_t rows(const std::string& query) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      error = std::string("SQL: ") + sqlite3_errmsg(db);
      return 0;
    }
    size_t n = 0;
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < columns; ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
      ++n;
    }
    sqlite3_finalize(st);
    return n;
  }
  sqlite3* db = nullptr;
  std::string error;
};

// The rows of the large network, written straight into the program's
// tables (made by the database module beforehand).
void fillLarge(Sql& sql) {
  sql.exec("BEGIN");
  sqlite3_stmt *info = nullptr, *item = nullptr, *alert = nullptr, *mark = nullptr,
               *maint = nullptr;
  sqlite3_prepare_v2(sql.db,
                     "INSERT INTO SystemInfo (ServerDomainName, ServerName, SysDomain, SysType,"
                     " SysOS, SysComment) VALUES (?1, ?2, 'BENCH', ?3, ?4, '')",
                     -1, &info, nullptr);
  sqlite3_prepare_v2(sql.db,
                     "INSERT INTO CurrentMonitoringItems (ServerDomainName, ServerName, DomainName,"
                     " MonitorType, Def1, Def2, Def3, Def4, Def5)"
                     " VALUES (?1, ?2, 'BENCH', ?3, ?4, '-', '-', '-', '-')",
                     -1, &item, nullptr);
  sqlite3_prepare_v2(sql.db,
                     "INSERT INTO AlertingServers (ConectDomainServer, ConectServer, ConnectDomain,"
                     " Time, Date, AlertType, Responce, Accepted, AlertMonitorRef)"
                     " VALUES (?1, ?2, 'BENCH', '10:00:00', '12/12/2026', 'PING',"
                     " 'Request timed out', 'False', ?3)",
                     -1, &alert, nullptr);
  sqlite3_prepare_v2(sql.db, "INSERT INTO AlertingMonitors (monitemref) VALUES (?1)", -1, &mark,
                     nullptr);
  sqlite3_prepare_v2(sql.db,
                     "INSERT INTO MaintenanceMode (ServerDomainName, ServerName, MaintDomain)"
                     " VALUES (?1, ?2, 'BENCH')",
                     -1, &maint, nullptr);
  auto text = [](sqlite3_stmt* st, int i, const std::string& v) {
    sqlite3_bind_text(st, i, v.c_str(), -1, SQLITE_TRANSIENT);
  };
  auto step = [](sqlite3_stmt* st) {
    sqlite3_step(st);
    sqlite3_reset(st);
  };
  static const char* kTypes[] = {"PING", "TCP/IP", "Service", "Disk", "Process"};
  for (int i = 0; i < kSystems; ++i) {
    const std::string name = hostName(i), key = kDomain + name, role = roleOf(i);
    text(info, 1, key);
    text(info, 2, name);
    text(info, 3, role);
    text(info, 4, role == std::string("Workstation") ? "Windows XP" : "Windows 2000");
    step(info);
    for (int t = 0; t < kItemsPerSystem; ++t) {
      text(item, 1, key);
      text(item, 2, name);
      text(item, 3, kTypes[t]);
      text(item, 4, "10.0.0.1");
      step(item);
    }
    if (i < kOpenAlerts) {
      const std::string ref = std::to_string(1000000 + i);
      text(alert, 1, key);
      text(alert, 2, name);
      text(alert, 3, ref);
      step(alert);
      text(mark, 1, ref);
      step(mark);
    }
    if (i % (kSystems / kMaintenance) == 7) {
      text(maint, 1, key);
      text(maint, 2, name);
      step(maint);
    }
  }
  // The items manager's system: 500 items over its item tabs.
  static const char* kManagerTypes[] = {"TCP/IP", "Service", "Performance", "Process",
                                        "EventLog", "URL",     "Disk",        "LogFile",
                                        "External", "SNMP"};
  const std::string managerKey = kDomain + kManagerSystem;
  text(info, 1, managerKey);
  text(info, 2, kManagerSystem);
  text(info, 3, "Server");
  text(info, 4, "Windows 2000");
  step(info);
  for (int r = 0; r < kManagerItems; ++r) {
    text(item, 1, managerKey);
    text(item, 2, kManagerSystem);
    text(item, 3, kManagerTypes[r % 10]);
    text(item, 4, "item " + std::to_string(r));
    step(item);
  }
  for (sqlite3_stmt* st : {info, item, alert, mark, maint}) sqlite3_finalize(st);
  sql.exec("COMMIT");
}

// ---- the program -------------------------------------------------------------------------

// A folder with the registry, the model host file and the installation.
fs::path makeFolder(const char* what) {
  std::string pattern =
      (fs::temp_directory_path() / (std::string("vantorel-large-") + what + "-XXXXXX")).string();
  fs::path folder = mkdtemp(pattern.data());
  fs::create_directories(folder / "database");
  nlohmann::json hosts = nlohmann::json::array();
  for (int i = 0; i < kSystems; ++i)
    hosts.push_back({{"name", hostName(i).substr(2)}, {"domain", kDomain}, {"reachable", true}});
  // The items manager's system answers the current user, so no account is
  // needed.
  hosts.push_back({{"name", kManagerSystem.substr(2)},
                   {"domain", kDomain},
                   {"reachable", true},
                   {"trust_current_user", "user"}});
  nlohmann::json doc{{"local", {{"name", "BENCHPC"}, {"backends", {{"*", "model"}}}}},
                     {"network",
                      {{"providers", {{{"name", winapi::kWindowsNetworkProvider}}}},
                       {"domains",
                        {{{"name", kDomain},
                          {"provider", winapi::kWindowsNetworkProvider},
                          {"pdc", hostName(0).substr(2)}}}}}},
                     {"hosts", hosts}};
  std::ofstream(folder / "winhost.json") << doc.dump();
  return folder;
}

// This process's application and program forms on folder, as Kelbrook
// makes them (set-up done: no first run, no wizard; no trap listener).
void makeProgram(const fs::path& folder) {
  setenv("VANTOREL_REGISTRY", (folder / "registry").c_str(), 1);
  setenv("VANTOREL_WINHOST", (folder / "winhost.json").c_str(), 1);
  static int argc = 1;
  static char name[] = "large_network_bench";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  new QApplication(argc, argv);  // one for the process's life
  vcl::Application->Initialize();
  rtl::log::setQuiet(true);
  {
    reg::TRegistry registry;
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    registry.OpenKey(engine::kVantorelKey, true);
    registry.WriteString(engine::kInstallPathValue, folder.string() + "/");
    registry.CloseKey();
    registry.OpenKey("\\Software\\Ombrelec\\Vantorel\\Application\\Form1.psPropSaver1", true);
    registry.WriteString("CheckBox1.Checked", "False");
    registry.WriteString("CheckBox2.Checked", "False");
  }
  winadmin::BindAll();
  engine::Seams.CheckSNMPTrapService = [] {};
  engine::Seams.CreateTrapListener = [] {};
  vcl::Application->CreateForm(engine::Engine);
  vcl::Application->CreateForm(engine::Form20);
  engine::Engine->SetVisible(false);
  vcl::Application->CreateForm(console::Form31);
  engine::connectProgramForms();
  engine::Engine->Timer1->SetEnabled(false);
  // Freed when the run ends, the last made first, as Kelbrook frees them
  // at its end: their threads (the console's clock) stop before the
  // process tears down what they use.
  bench_support::atEnd([] { vcl::Application->DestroyComponents(); });
}

// Handles the main thread's events until none is left.
void settle() {
  for (int i = 0; i < 3; ++i) {
    vcl::Application->ProcessMessages();
    // Bounded: a loop probe posts itself again and again.
    for (int k = 0; k < 1000 && msg::waitStep(0).dispatched; ++k) {
    }
  }
}

// The start-up with the console shown, in this (child) process.
void startUp() {
  engine::Engine->Timer1Timer();
  console::TForm1& console = *console::Form1;
  // Its tick, which the timer runs a second after the window was made
  // (already, when the engine's start-up took longer).
  if (vcl::TTimer* tick = console.timer1) {
    tick->SetEnabled(false);
    tick->OnTimer(tick);
  }
  console.Show();
  settle();
}

// ---- the installations -------------------------------------------------------------------

// A database made by the program and filled by fill, kept as a file to
// copy for each run.
fs::path templateDatabase(const char* what, bool large) {
  const fs::path folder = makeFolder(what);
  const pid_t child = fork();
  if (child == 0) {
    makeProgram(folder);
    engine::Form20->Button1->Click();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (large) {
    Sql sql(folder / "database" / "Vantorel.db");
    fillLarge(sql);
    sql.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  return folder;
}

// Runs the start-up in a child on a copy of folder's installation; its CPU
// seconds and the console's monitored entries.
std::pair<double, int> startUpChild(const fs::path& original) {
  const fs::path folder = makeFolder("run");
  fs::copy(original / "database", folder / "database",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  int fds[2];
  if (pipe(fds) != 0) return {-1, 0};
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    makeProgram(folder);
    startUp();
    const double cpu = cpuSeconds(RUSAGE_SELF);
    const int entries = console::Form1->MonitoredServerView->Items()->Count();
    std::string line = std::to_string(cpu) + " " + std::to_string(entries) + "\n";
    if (write(fds[1], line.data(), line.size()) < 0) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  char buffer[128] = {};
  ssize_t n = 0, got = 0;
  while ((n = read(fds[0], buffer + got, sizeof buffer - 1 - static_cast<size_t>(got))) > 0)
    got += n;
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  std::error_code ec;
  fs::remove_all(folder, ec);
  double cpu = -1;
  int entries = 0;
  if (std::sscanf(buffer, "%lf %d", &cpu, &entries) != 2) return {-1, 0};
  return {cpu, entries};
}

// A template installation, removed when the benchmark ends.
struct TemplateFolder {
  fs::path path;
  ~TemplateFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

void startUpCase(benchmark::State& state, bool large) {
  static const TemplateFolder empty{templateDatabase("empty", false)};
  static const TemplateFolder full{templateDatabase("full", true)};
  int entries = 0;
  for (auto _ : state) {
    auto [cpu, shown] = startUpChild(large ? full.path : empty.path);
    if (cpu < 0) return state.SkipWithError("the start-up child failed");
    state.SetIterationTime(cpu);
    entries = shown;
  }
  state.counters["monitored entries"] = entries;
  if (large && entries != kSystems + 1) state.SkipWithError("the monitored view is not filled");
}

// ---- the shared installation for the other cases --------------------------------------------

struct Setup {
  Setup() {
    folder = makeFolder("shared");
    makeProgram(folder);
    engine::Form20->Button1->Click();
    {
      Sql sql(folder / "database" / "Vantorel.db");
      fillLarge(sql);
      sql.exec("PRAGMA wal_checkpoint(PASSIVE)");
      if (!sql.error.empty()) error = sql.error;
    }
    console::Form9 = new console::TForm9(vcl::Application);
    console::Form1 = new console::TForm1(vcl::Application);
    console::Form1->timer1->SetEnabled(false);
    console::Form1->SetEnabled(true);
    console::connectItemsManager();
    sql = std::make_unique<Sql>(folder / "database" / "Vantorel.db");
    domain = std::make_unique<winadmin::TNTNetResource>(nullptr);
    domain->SetRemoteName(kDomain);
    domain->SetDisplayType(winapi::RESOURCEDISPLAYTYPE_DOMAIN);
    domain->SetUsage(winapi::RESOURCEUSAGE_CONTAINER);
    domain->SetProvider(winapi::kWindowsNetworkProvider);
    console::Form1->LoadNetworkResources(domain.get());
    console::Form1->RefreshNetworkResurces();
    console::Form1->Show();
    settle();
  }
  ~Setup() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  fs::path folder;
  std::unique_ptr<Sql> sql;
  std::unique_ptr<winadmin::TNTNetResource> domain;
  std::string error;
};

Setup& setup() {
  static Setup s;
  return s;
}

// ---- the views -----------------------------------------------------------------------------

// What a refresh of both views reads: the systems with their items,
// maintenance and open alerts.
const char* kViewsQuery =
    "WITH items AS (SELECT DISTINCT ServerDomainName AS k, ServerName AS n"
    " FROM CurrentMonitoringItems),"
    " maint AS (SELECT DISTINCT ServerDomainName AS k FROM MaintenanceMode),"
    " alerts AS (SELECT DISTINCT ConectServer AS n FROM AlertingServers WHERE Accepted = 'False')"
    " SELECT h.ServerName, h.SysType, h.SysOS, i.k IS NOT NULL, m.k IS NOT NULL,"
    " a.n IS NOT NULL FROM SystemInfo h LEFT JOIN (SELECT DISTINCT k FROM items) i"
    " ON i.k = h.ServerDomainName LEFT JOIN maint m ON m.k = h.ServerDomainName"
    " LEFT JOIN alerts a ON a.n = h.ServerName";

void viewsConsole(benchmark::State& state, void (console::TForm1::*routine)()) {
  Setup& s = setup();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  for (auto _ : state) {
    (console::Form1->*routine)();
    settle();
  }
  state.counters["entries"] = console::Form1->serverview->Items()->Count() +
                              console::Form1->MonitoredServerView->Items()->Count();
}

void viewsSql(benchmark::State& state) {
  Setup& s = setup();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  size_t rows = 0;
  for (auto _ : state) rows = s.sql->rows(kViewsQuery);
  state.counters["rows"] = static_cast<double>(rows);
}

// ---- all alerts ----------------------------------------------------------------------------

void allAlertsConsole(benchmark::State& state) {
  Setup& s = setup();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  console::TForm31& window = *console::Form31;
  for (auto _ : state) {
    window.Show();
    settle();
    state.PauseTiming();
    window.Hide();
    settle();
    state.ResumeTiming();
  }
  state.counters["rows"] = window.DBGrid1->RowCount();
}

const char* kAllAlertsQuery =
    "SELECT AlertRef, Time, Date, ConectServer, AlertType, Responce FROM AlertingServers"
    " WHERE Accepted = 'False' ORDER BY AlertRef";

void allAlertsSql(benchmark::State& state) {
  Setup& s = setup();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  size_t rows = 0;
  for (auto _ : state) rows = s.sql->rows(kAllAlertsQuery);
  state.counters["rows"] = static_cast<double>(rows);
}

// The sqlite3 program printing the same rows (to /dev/null): its CPU time,
// start-up included, as a user at a shell would pay it.
void allAlertsSqliteProgram(benchmark::State& state) {
  Setup& s = setup();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  const std::string file = (s.folder / "database" / "Vantorel.db").string();
  for (auto _ : state) {
    const pid_t child = fork();
    if (child == 0) {
      if (!freopen("/dev/null", "w", stdout)) _exit(127);
      execlp("sqlite3", "sqlite3", file.c_str(), kAllAlertsQuery, static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage used{};
    if (child < 0 || wait4(child, &status, 0, &used) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
      return state.SkipWithError("sqlite3 failed");
    state.SetIterationTime(static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                           static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) /
                               1e6);
  }
}

// ---- the items manager -----------------------------------------------------------------------

void itemsManagerConsole(benchmark::State& state) {
  Setup& s = setup();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  // Its entry selected in the network view, as a double click leaves it.
  console::TForm1& main = *console::Form1;
  main.ActiveView = console::kEntireNetwork;
  vcl::TListItem* entry = main.NetworkEntries().find(kManagerSystem);
  if (!entry) return state.SkipWithError("the system has no entry");
  main.serverview->SetSelected(entry);
  int shown = 0;
  for (auto _ : state) {
    console::Seams.Dialogs.ItemsManager(false, kManagerSystem, kDomain);
    console::TForm2& manager = *console::Form2;
    settle();
    shown = 0;
    if (!manager.Visible()) manager.Show();
    settle();
    for (int k = console::kTcpip; k < console::kTabCount; ++k) {
      manager.pagecontrol1->SetActivePage(manager.Tabs[k].Sheet);
      settle();
      shown += manager.Tabs[k].Grid->RowCount();
    }
    state.PauseTiming();
    manager.Free();
    settle();
    state.ResumeTiming();
  }
  state.counters["items"] = shown;
  if (shown != kManagerItems) state.SkipWithError("the tabs do not show the system's items");
}

void itemsManagerSql(benchmark::State& state) {
  Setup& s = setup();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  size_t rows = 0;
  for (auto _ : state)
    rows = s.sql->rows(
        "SELECT * FROM CurrentMonitoringItems WHERE ServerDomainName = 'BENCH\\\\MANAGED'"
        " ORDER BY MonitorType, MonitorRef");
  state.counters["items"] = static_cast<double>(rows);
}

// ---- Dismiss All -----------------------------------------------------------------------------

// The alert tables: rows alert rows, the first kDismissed of them open,
// each open one with its item's mark.
void resetAlerts(Sql& sql, int rows) {
  sql.exec("BEGIN; DELETE FROM AlertingServers; DELETE FROM AlertingMonitors");
  sql.exec(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
      std::to_string(rows) +
      ") INSERT INTO AlertingServers (ConectDomainServer, ConectServer, ConnectDomain, Time, Date,"
      " AlertType, Responce, Accepted, AlertMonitorRef) SELECT 'BENCH\\\\HOST' || printf('%05d',"
      " i), '\\\\HOST' || printf('%05d', i), 'BENCH', '10:00:00', '12/12/2026', 'PING',"
      " 'Request timed out', CASE WHEN i < " +
      std::to_string(kDismissed) + " THEN 'False' ELSE 'True' END, 1000000 + i FROM n");
  sql.exec("INSERT INTO AlertingMonitors (monitemref) SELECT AlertMonitorRef FROM AlertingServers"
           " WHERE Accepted = 'False'");
  sql.exec("COMMIT");
  // The pass checkpoints as it goes: the console's flush is to copy its own
  // writes to the database file, not the bench's.
  sql.exec("PRAGMA wal_checkpoint(PASSIVE)");
}

// The longest time between two handlings of the main thread's events, as
// a probe posted again and again sees it.
struct LoopProbe {
  using Clock = std::chrono::steady_clock;
  void start() {
    running = std::make_shared<bool>(true);
    last = Clock::now();
    longest = Clock::duration::zero();
    post();
  }
  // Again a millisecond later: a probe posted at once would keep every
  // "handle what is waiting" busy for ever.
  void post() {
    QTimer::singleShot(1, [this, alive = running] {
      if (!*alive) return;
      const auto now = Clock::now();
      longest = std::max(longest, now - last);
      last = now;
      post();
    });
  }
  double stopMs() {
    *running = false;
    longest = std::max(longest, Clock::now() - last);
    return std::chrono::duration<double, std::milli>(longest).count();
  }
  std::shared_ptr<bool> running;
  Clock::time_point last;
  Clock::duration longest{};
};

void dismissAllConsole(benchmark::State& state) {
  Setup& s = setup();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  const int rows = static_cast<int>(state.range(0));
  double longest = 0;
  console::TForm31& window = *console::Form31;
  for (auto _ : state) {
    state.PauseTiming();
    resetAlerts(*s.sql, rows);
    // The views show the open alerts, as the pass that raised them leaves
    // them: each dismissal has its pictures to change back.
    console::Form1->RefreshAlerts();
    window.Show();
    settle();
    LoopProbe probe;
    probe.start();
    state.ResumeTiming();
    // The question is answered Yes, its default button, as message boxes
    // are without a display.
    vcl::Application->SetHeadless(true);
    window.Button3->Click();
    vcl::Application->SetHeadless(false);
    settle();
    state.PauseTiming();
    longest = std::max(longest, probe.stopMs());
    settle();
    state.ResumeTiming();
  }
  if (s.sql->rows("SELECT 1 FROM AlertingServers WHERE Accepted = 'False'") != 0 ||
      s.sql->rows("SELECT 1 FROM AlertingMonitors") != 0)
    state.SkipWithError("alerts left open");
  state.counters["alerts"] = kDismissed;
  state.counters["longest step ms"] = longest;
}

void dismissAllSql(benchmark::State& state) {
  Setup& s = setup();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    resetAlerts(*s.sql, rows);
    state.ResumeTiming();
    s.sql->exec(
        "BEGIN IMMEDIATE;"
        " DELETE FROM AlertingMonitors WHERE monitemref IN"
        " (SELECT AlertMonitorRef FROM AlertingServers WHERE Accepted = 'False');"
        " UPDATE AlertingServers SET Accepted = 'True' WHERE Accepted = 'False'; COMMIT");
  }
  if (!s.sql->error.empty()) state.SkipWithError(s.sql->error.c_str());
  state.counters["alerts"] = kDismissed;
}

const bool registered = [] {
  // First: the children are forked before this process has a Qt
  // application of its own.
  benchmark::RegisterBenchmark("StartUp/empty", [](benchmark::State& s) { startUpCase(s, false); })
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(3);
  benchmark::RegisterBenchmark("StartUp/large", [](benchmark::State& s) { startUpCase(s, true); })
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(3);

  benchmark::RegisterBenchmark("RefreshNetworkResurces/console", [](benchmark::State& s) {
    viewsConsole(s, &console::TForm1::RefreshNetworkResurces);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ShowMonitoredSystems/console", [](benchmark::State& s) {
    viewsConsole(s, &console::TForm1::ShowMonitoredSystems);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Views/sql", viewsSql)->Unit(benchmark::kMillisecond);

  benchmark::RegisterBenchmark("AllAlerts10000/console", allAlertsConsole)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("AllAlerts10000/sql", allAlertsSql)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("AllAlerts10000/sqlite3", allAlertsSqliteProgram)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime();

  benchmark::RegisterBenchmark("ItemsManager500/console", itemsManagerConsole)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ItemsManager500/sql", itemsManagerSql)
      ->Unit(benchmark::kMillisecond);

  // Last: they leave other alerts than the cases above had.
  for (int rows : {1000, 10000}) {
    benchmark::RegisterBenchmark("DismissAll1000/console", dismissAllConsole)
        ->Arg(rows)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("DismissAll1000/sql", dismissAllSql)
        ->Arg(rows)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  }
  return true;
}();

}  // namespace
