#pragma once
// What the monitoring pass and alert raising need of the rest of the
// program, as one narrow interface: the engine's shared flags, the tables,
// the live settings, the console's pass and alert displays, the tray, and
// the calls into parts written elsewhere (the counter host, the console's
// alert views, the trap list). The engine implements it over its window,
// the preferences form and the console (engine_monitoring.cpp); tests and
// benchmarks implement it over plain state.
//
// Every member may be called from the pass thread (and RaiseAlert's from
// whichever thread found the failure): console writes go through the
// controls' thread-safe state, never a widget.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/date_time.h"
#include "winadmin/tray_icon.h"

namespace kits {
class TkitThreadTimer;
}

namespace engine {

class TForm20;
class TTablesLock;
class CheckTable;
class NotificationTable;
class ActionContext;

// The engine fields the pass, its checks and RaiseAlert share between
// threads (TEngine's, plus the per-item failure flag).
struct MonitoringFlags {
  std::atomic<bool>& CurrentlyMonitoring;
  std::atomic<bool>& RefreshMonitoring;
  std::atomic<bool>& StopRequest;
  std::atomic<bool>& NoAlerts;
  std::atomic<bool>& bPerfMonAvailable;
  std::atomic<bool>& SNMPDisabled;
  // Set by RaiseAlert; cleared by the pass at each item's start.
  std::atomic<bool>& ItemFailed;
  // The time-out ticker's count and limit, in 100 ms ticks.
  std::atomic<std::int32_t>& Duration;
  std::atomic<std::int32_t>& TimeOut;
};

// What RaiseAlert shows in the console's Alert Details panel.
struct AlertDetails {
  std::string system;       // domain+server (label19)
  std::string when;         // short date, blank, long time (label20)
  std::string alertType;    // Label12
  std::string description;  // Memo1
};

// One received trap as the trap listener lists it.
struct TrapRow {
  std::string time;
  std::string source;  // the sending agent's address
  std::string community;
  std::string enterprise;  // the enterprise object identifier
  std::string specific;    // the specific trap number
};

class MonitoringHost {
 public:
  virtual ~MonitoringHost() = default;

  virtual MonitoringFlags& Flags() = 0;
  virtual TForm20& Tables() = 0;
  // Held by the pass around its walk over the tables, so that exit and
  // "Empty Selected Tables" never close them under it.
  virtual TTablesLock& TablesLock() = 0;
  // The program is ending: a pass ends its walk at once and leaves the
  // tables to the exit.
  virtual bool Exiting() = 0;
  // Runs announce and answers true unless the program is ending. The
  // engine does both in one step with the start of exit, so a pass either
  // begins (and says so) before exit does, or not at all.
  virtual bool BeginPass(const std::function<void()>& announce) {
    if (Exiting()) return false;
    announce();
    return true;
  }
  virtual rtl::TDateTime Now() = 0;
  // The 100 ms time-out ticker (TEngine.kitThreadTimer1).
  virtual kits::TkitThreadTimer& Ticker() = 0;
  virtual const CheckTable& Checks() = 0;
  virtual const NotificationTable& Actions() = 0;
  // What the notification actions read besides their row (settings, clock,
  // facilities); RaiseAlert hands it to every action of its walk.
  virtual engine::ActionContext& ActionContext() = 0;

  // ---- settings, read live
  // Monitoring is on: the scheduler runs (TEngine.Timer3.Enabled).
  virtual bool MonitoringOn() = 0;
  virtual int SchedulerIntervalMs() = 0;
  virtual bool MonitorAlertingSystems() = 0;  // Form9.CheckBox6
  virtual bool MonitorAlertingItems() = 0;    // Form9.CheckBox21
  virtual bool DoubleKnockEnabled() = 0;      // Form9.CheckBox5
  virtual std::string KnockThreshold() = 0;   // Form9.Edit14

  // ---- the console (TForm1)
  virtual void SetLastPassText(const std::string& text) = 0;  // Label6
  virtual void SetNextPassText(const std::string& text) = 0;  // Label7
  virtual void SetStatusText(const std::string& text) = 0;    // StatusBar1 panel 0
  virtual void SetProgressMax(int max) = 0;                   // ProgressBar1
  virtual void SetProgress(int position) = 0;
  virtual void StepProgress() = 0;
  // label19, label20, Label12, Memo1, Panel13 and Panel14 red, and the
  // panel slid open (SpeedButton6Click) when closed.
  virtual void ShowAlertDetails(const AlertDetails& details) = 0;
  // Refreshes AlertingServersFiltered and calls TForm1.RefreshAlerts: after
  // an alert raised outside a pass, and at the end of a pass that raised any.
  virtual void RefreshAlertViews() = 0;

  // ---- the tray
  virtual void ShowBalloon(const std::string& title, const std::string& text,
                           winadmin::TBalloonHintIcon icon) = 0;
  // The icon cycles through the alert images (an alert has just been
  // recorded: there is nothing to read for it).
  virtual void SetTrayAlertState() = 0;

  // ---- parts written elsewhere
  // The counter host collects one sample.
  virtual void CollectCounterSample() = 0;
  // The trap listener window exists, the traps it lists, and removing the
  // oldest `count` of them.
  virtual bool TrapListenerExists() = 0;
  virtual std::size_t TrapCount() = 0;
  virtual void RemoveOldestTraps(std::size_t count) = 0;
  // A copy of the oldest `count` traps listed (fewer when fewer are).
  virtual std::vector<TrapRow> OldestTraps(std::size_t count) = 0;
  // Rebuilds the status overview (updateweb).
  virtual void UpdateWeb() = 0;

  // ---- the Windows checks
  // The preferences' default account (Form9.Edit1, Edit2).
  virtual std::string DefaultLogonUser() { return {}; }
  virtual std::string DefaultLogonPassword() { return {}; }
  // The temporary drive letter the Disk check maps ("C" to "Z").
  virtual std::string TemporaryDriveLetter() { return "Z"; }
  // Keeps the credentials last picked for a system (TEngine.LogonUserName,
  // LogonPassword); callers use what SetLogonDetails returns, never these.
  virtual void StoreLogonDetails(const std::string& /*user*/, const std::string& /*password*/) {}
  // The counter host's value of the counter whose path is exactly path,
  // from the sample taken at the pass's start; false when it has none.
  virtual bool counterValue(const std::string& /*path*/, double& /*value*/) { return false; }
};

// The calls the engine's host makes into parts written elsewhere. Each is
// empty until its part fills it, once at start-up; empty calls do nothing
// and empty questions answer false / 0.
struct MonitoringSeams {
  // The performance counter host: create it if needed (sets
  // TEngine.bPerfMonAvailable), rebuild its counters, take one sample.
  std::function<void()> CreatePerfMon;
  std::function<void()> CleanPerfMon;
  std::function<void()> CollectPerfMonSample;
  // The trap listener window (TForm30) and its list of received traps.
  std::function<bool()> TrapListenerExists;
  std::function<std::size_t()> TrapCount;
  std::function<void(std::size_t count)> RemoveOldestTraps;
  std::function<std::vector<TrapRow>(std::size_t count)> OldestTraps;
};

extern MonitoringSeams PassSeams;

// The engine's host, over the engine window, the data module, the
// preferences and the console; owned by the engine window
// (TEngine::MonitoringHostOf), which must exist.
MonitoringHost& EngineMonitoringHost();

class TEngine;
// Makes the host of an engine window (engine_monitoring.cpp).
std::unique_ptr<MonitoringHost> makeEngineMonitoringHost(TEngine& engine);

}  // namespace engine
