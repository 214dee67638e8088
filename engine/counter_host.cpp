/*
 * Turns the Performance and Process rows of the items table into counter paths, loads them into
 * one System Monitor control and reads sampled values back by path. CreatePerfMon makes the window
 * when such a row exists; CleanPerfMon empties and refills the list when bMonItemsChanged is set,
 * and closes the window if no counter results. Both carry their work to the main thread and share
 * Form39 with sampling and reading under one lock. A reader must build its path with the same text
 * as the loader, since values are looked up by path.
 */
#include "engine/counter_host.h"

#include <charconv>
#include <exception>
#include <mutex>

#include "engine/database_module.h"
#include "engine/monitoring_host.h"
#include "platform/runtime/log.h"
#include "platform/vcl/application.h"
#include "platform/vcl/main_thread.h"

namespace engine {

TForm39* Form39 = nullptr;
std::atomic<bool> bPerfMonCreated{false};

namespace {

// Guards Form39 and its counter list across a whole rebuild, sample or read.
std::recursive_mutex& hostMutex() {
  // Recursive because the calls nest on one thread: CreatePerfMon holds it while CleanPerfMon
  // takes it again, and so do addCountersOfType and, through closeHost, the form's destructor.
  static std::recursive_mutex mutex;
  return mutex;
}

// Runs fn on the main thread, waiting for it when called from another.
template <class F>
void runOnMainThread(F&& fn) {
  if (vcl::IsMainThread())
    fn();
  else
    vcl::RunOnMainThread([&fn] { fn(); });
}

bool hasItemOfType(db::TTable& items, const char* type) {
  return items.Locate("MonitorType", type);
}

// The window alone; its counters are the caller's to build.
void createHostWindow(MonitoringHost& host) {
  Form39 = new TForm39(vcl::Application, host);
}

// Form39 is cleared before the form is freed, so the destructor no longer finds itself current and
// skips its own reset. bPerfMonAvailable has to be cleared here, because the destructor does not
// touch it.
void closeHost(MonitoringHost& host) {
  TForm39* form = Form39;
  if (!form) return;
  Form39 = nullptr;
  host.Flags().bPerfMonAvailable = false;
  bPerfMonCreated = false;
  vcl::FreeAndNil(form->SystemMonitor1);
  form->Free();
}

// Adds path unless a counter of the list has it already (items asking for
// one counter share it). A refusal leaves the item without a counter: its
// check reports that it cannot find it.
void addOnce(const std::string& path) {
  winadmin::TSystemMonitor& monitor = *Form39->SystemMonitor1;
  for (int i = 1; i <= monitor.CounterCount(); ++i)
    if (monitor.CounterPath(i) == path) return;
  try {
    // An instance that does not run now may run by the next pass.
    monitor.AddCounter(path, true);
  } catch (const std::exception& e) {
    rtl::log::warning("Performance counters: " + std::string(e.what()));
  }
}

struct ItemRow {
  std::string serverName;
  std::string def1, def2, def3;
};

// Copies the matching rows out, so the walk over the table is finished before a window is made or
// a counter added. The table's cursor is left at the end.
std::vector<ItemRow> itemsOfType(db::TTable& items, const char* type) {
  std::vector<ItemRow> rows;
  for (items.First(); !items.Eof(); items.Next()) {
    if (items.FieldByName("MonitorType").AsString() != type) continue;
    rows.push_back({items.FieldByName("ServerName").AsString(),
                    items.FieldByName("Def1").AsString(), items.FieldByName("Def2").AsString(),
                    items.FieldByName("Def3").AsString()});
  }
  return rows;
}

template <class PathsOf>
void addCountersOfType(MonitoringHost& host, const char* type, PathsOf pathsOf) {
  std::lock_guard guard(hostMutex());
  for (const ItemRow& row : itemsOfType(*host.Tables().CurrentMonitoringItems, type)) {
    // Made at the first matching row, so a rebuild that finds no rows of the type makes no window.
    if (!Form39) createHostWindow(host);
    for (const std::string& path : pathsOf(row)) addOnce(path);
  }
}

}  // namespace

std::string performanceCounterPath(const std::string& serverName, const std::string& object,
                                   const std::string& instance, const std::string& counter) {
  if (instance == "-") return serverName + "\\" + object + "\\" + counter;
  return serverName + "\\" + object + "(" + instance + ")\\" + counter;
}

std::vector<std::string> processCounterPaths(const std::string& serverName,
                                             const std::string& process, const std::string& count) {
  auto path = [&](const std::string& instance) {
    return serverName + "\\Process(" + instance + ")\\Thread Count";
  };
  std::vector<std::string> paths{path(process)};
  long long n = 0;
  const char* end = count.data() + count.size();
  auto [stop, ec] = std::from_chars(count.data(), end, n);
  // The whole text must be a number: "", "3x" and an overflowing value give the base path only, as
  // do "0" and "-2".
  if (ec != std::errc() || stop != end || n < 1) return paths;
  // Windows names the first instance without a suffix and the second "#1". For "3" the paths are
  // the base, "#2" (there when at least three run) and "#3" (there when more than three do). For
  // "1" the base already stands for "#0", so only "#1" is added.
  if (n > 1) paths.push_back(path(process + "#" + std::to_string(n - 1)));
  paths.push_back(path(process + "#" + std::to_string(n)));
  return paths;
}

TForm39::TForm39(vcl::TComponent* owner, MonitoringHost& host) : vcl::TForm(owner), host_(host) {
  vcl::TFormLoader loading(*this);
  SetName("Form39");
  OnCreate = [this](vcl::TObject*) { FormCreate(); };

  SystemMonitor1 = new winadmin::TSystemMonitor(this);
  SystemMonitor1->SetName("SystemMonitor1");
  SystemMonitor1->OnCounterAdded = [this](winadmin::TSystemMonitor*, int) {
    SystemMonitor1CounterAdded();
  };

  loading.Finish();
}

// Freed by closeHost, or with the application at the program's end (when
// the engine's host may be gone already: its flags are left alone).
TForm39::~TForm39() {
  std::lock_guard guard(hostMutex());
  if (Form39 == this) {
    Form39 = nullptr;
    bPerfMonCreated = false;
  }
}

void TForm39::FormCreate() {
  host_.Flags().bPerfMonAvailable = true;
  bPerfMonCreated = true;
  SystemMonitor1->SetManualUpdate(true);
  // Without this the CleanPerfMon call that follows creation in CreatePerfMon could return at once
  // and leave the new window without counters.
  bMonItemsChanged = true;
}

void TForm39::SystemMonitor1CounterAdded() {
  host_.Flags().bPerfMonAvailable = true;
}

void CreatePerfMon(MonitoringHost& host) {
  runOnMainThread([&host] {
    db::TTable& items = *host.Tables().CurrentMonitoringItems;
    items.Refresh();
    if (host.Flags().bPerfMonAvailable) return;
    if (!hasItemOfType(items, "Performance") && !hasItemOfType(items, "Process")) return;
    std::lock_guard guard(hostMutex());
    if (bPerfMonCreated && Form39) return;
    createHostWindow(host);
    CleanPerfMon(host);
  });
}

void CleanPerfMon(MonitoringHost& host) {
  runOnMainThread([&host] {
    if (!bMonItemsChanged) return;
    // Locked only once on the main thread. A caller that held the lock while waiting for the main
    // thread would deadlock with it.
    std::lock_guard guard(hostMutex());
    try {
      host.SetStatusText(kUpdatingItemsText);
      if (Form39) {
        winadmin::TSystemMonitor& monitor = *Form39->SystemMonitor1;
        // Removing a counter moves the others down, so number 1 is valid on each turn.
        for (int i = monitor.CounterCount(); i > 0; --i) monitor.RemoveCounter(1);
      }
      // Goes back to true when a counter is added, through OnCounterAdded, or when a window is
      // created during the refill.
      host.Flags().bPerfMonAvailable = false;
      CheckPerformanceMonitor(host);
      CreateProcMon(host);
      if (!Form39 || Form39->SystemMonitor1->CounterCount() == 0) closeHost(host);
    } catch (...) {
      // Cleared on failure too, so a failing rebuild is not repeated until the items change again.
      bMonItemsChanged = false;
      throw;
    }
    bMonItemsChanged = false;
  });
}

void CheckPerformanceMonitor(MonitoringHost& host) {
  addCountersOfType(host, "Performance", [](const ItemRow& row) {
    return std::vector<std::string>{
        performanceCounterPath(row.serverName, row.def1, row.def2, row.def3)};
  });
}

void CreateProcMon(MonitoringHost& host) {
  addCountersOfType(host, "Process", [](const ItemRow& row) {
    return processCounterPaths(row.serverName, row.def1, row.def3);
  });
}

void CollectPerfMonSample() {
  std::lock_guard guard(hostMutex());
  if (Form39) Form39->SystemMonitor1->CollectSample();
}

std::optional<double> counterValue(const std::string& path) {
  std::lock_guard guard(hostMutex());
  if (!Form39) return std::nullopt;
  return Form39->SystemMonitor1->ValueOfPath(path);
}

void connectCounterHost() {
  // The engine's host is looked up at each call, not when the hooks are filled.
  PassSeams.CreatePerfMon = [] { CreatePerfMon(EngineMonitoringHost()); };
  PassSeams.CleanPerfMon = [] { CleanPerfMon(EngineMonitoringHost()); };
  PassSeams.CollectPerfMonSample = [] { CollectPerfMonSample(); };
}

}  // namespace engine
