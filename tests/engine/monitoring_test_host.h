/*
 * Implements the host interface a monitoring pass works through, so a test sets public members,
 * runs the pass and reads other members afterwards. The overrides hand the pass references to the
 * tables, flags, lock and check routines, or return a member's present value, so a check routine
 * can change a setting in mid-pass and later calls see it. Calls that would show something append
 * to a list, add to a counter or keep the last value. The timer drives the time-out ticker, which
 * shares its duration and limit with the flags.
 */
#pragma once
// A monitoring host over plain state for the pass, alert-raising and
// benchmark programs: a real database (the data module over a folder the
// caller gives), a real thread timer as the ticker, a settable clock, and
// everything the pass would show on the console or the tray recorded.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/actions/action_context.h"
#include "engine/check_dispatch.h"
#include "engine/database_module.h"
#include "engine/monitoring_host.h"
#include "engine/monitoring_pass.h"
#include "engine/notification_dispatch.h"
#include "engine/tables_lock.h"
#include "kits/thread_timer.h"
#include "platform/db/table.h"

namespace monitoring_testing {

// The actions' settings as plain values; the clock is the host's.
class TestActionContext : public engine::ActionContext {
 public:
  // Keeps a reference, so a later change of the host's clock shows here too; the clock passed in
  // must outlive this object.
  explicit TestActionContext(const rtl::TDateTime& now) : now_(now) {}
  std::string primary, secondary;
  int mailPort = engine::kSmtpPort;
  int mailTimeout = engine::kMailTimeoutSeconds;
  // Replaces the program's facilities when set.
  engine::MessageFacilities* facilities = nullptr;

  std::string PrimarySmtpServer() override { return primary; }
  std::string SecondarySmtpServer() override { return secondary; }
  rtl::TDateTime Now() override { return now_; }
  int MailPort() override { return mailPort; }
  int MailTimeoutSeconds() override { return mailTimeout; }
  engine::MessageFacilities& Facilities() override {
    return facilities ? *facilities : engine::ActionContext::Facilities();
  }

 private:
  const rtl::TDateTime& now_;
};

// The flags, monitoringOn and exiting are atomic, so a test may change them from another thread
// while a pass runs. The plain members have no such protection: touch them on the pass's own
// thread or when no pass is running.
class TestHost : public engine::MonitoringHost {
 public:
  // Opens the data module over installFolder (which holds "database/").
  explicit TestHost(const std::string& installFolder)
      : ticker(nullptr), timeOutTicker_(ticker, duration, timeOut) {
    module = new engine::TForm20(nullptr);
    // Set before the click that opens the tables. The lambda holds its own copy of the folder
    // because it outlives the constructor's argument.
    module->EngineInstallPath = [installFolder] { return installFolder + "/"; };
    module->Button1->Click();
    // A count must exceed its limit to time out: with a limit of 2 the third tick does it. Tests
    // change this interval to tick faster or to give the ticks by hand.
    ticker.SetInterval(100);
    ticker.OnTimer = [this](vcl::TObject*) { timeOutTicker_.Tick(); };
  }
  ~TestHost() override {
    // Ticks are turned off before the module and the members go; timeOutTicker_, which the timer's
    // handler calls, is the first member destroyed.
    ticker.SetEnabled(false);
    vcl::FreeAndNil(module);
  }

  // ---- state the test sets
  engine::TForm20* module = nullptr;
  std::atomic<bool> currentlyMonitoring{false}, refreshMonitoring{false}, stopRequest{false},
      noAlerts{false}, perfMonAvailable{false}, snmpDisabled{false}, itemFailed{false};
  std::atomic<std::int32_t> duration{0}, timeOut{0};
  // Binds to the atomics above, so the pass and the test see the same values. The order must match
  // the fields of MonitoringFlags: two swapped bools would still compile.
  engine::MonitoringFlags flags{
      currentlyMonitoring, refreshMonitoring, stopRequest, noAlerts, perfMonAvailable,
      snmpDisabled,        itemFailed,        duration,    timeOut};
  kits::TkitThreadTimer ticker;
  engine::CheckTable checks;
  engine::NotificationTable actions;
  rtl::TDateTime now = rtl::EncodeDate(2026, 12, 14) + rtl::EncodeTime(9, 5, 3, 0);
  std::atomic<bool> monitoringOn{true};
  // Five minutes: with the clock at 09:05:03 the next pass is shown as 09:10:03.
  int intervalMs = 5 * 60000;
  bool monitorAlertingSystems = false, monitorAlertingItems = false, doubleKnock = false;
  std::string knockThreshold = "2";
  // Counted apart from trapRows, so a test can set a number of traps without supplying rows.
  std::size_t traps = 0;
  TestActionContext actionContext{now};

  // ---- what the pass and RaiseAlert did
  std::string lastPass, nextPass;
  std::vector<std::string> statusTexts;
  // The -1 tells "never set" from a real 0.
  int progressMax = -1, progress = -1, steps = 0;
  std::vector<engine::AlertDetails> details;
  std::vector<std::pair<std::string, std::string>> balloons;
  int trayAlerts = 0, alertViewRefreshes = 0, counterSamples = 0, updateWebs = 0;
  std::vector<std::size_t> trapsRemoved;
  std::vector<engine::TrapRow> trapRows;
  // Public so that a test can hold it and keep a starting pass waiting for the tables.
  engine::TTablesLock tablesLock;
  std::atomic<bool> exiting{false};

  engine::TimeOutTicker& timeOutTicker() { return timeOutTicker_; }

  // ---- MonitoringHost
  engine::MonitoringFlags& Flags() override { return flags; }
  engine::TForm20& Tables() override { return *module; }
  engine::TTablesLock& TablesLock() override { return tablesLock; }
  bool Exiting() override { return exiting; }
  rtl::TDateTime Now() override { return now; }
  kits::TkitThreadTimer& Ticker() override { return ticker; }
  const engine::CheckTable& Checks() override { return checks; }
  const engine::NotificationTable& Actions() override { return actions; }
  engine::ActionContext& ActionContext() override { return actionContext; }
  bool MonitoringOn() override { return monitoringOn; }
  int SchedulerIntervalMs() override { return intervalMs; }
  bool MonitorAlertingSystems() override { return monitorAlertingSystems; }
  bool MonitorAlertingItems() override { return monitorAlertingItems; }
  bool DoubleKnockEnabled() override { return doubleKnock; }
  std::string KnockThreshold() override { return knockThreshold; }
  void SetLastPassText(const std::string& text) override { lastPass = text; }
  void SetNextPassText(const std::string& text) override { nextPass = text; }
  void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
  void SetProgressMax(int max) override { progressMax = max; }
  void SetProgress(int position) override { progress = position; }
  void StepProgress() override { ++steps; }
  void ShowAlertDetails(const engine::AlertDetails& d) override { details.push_back(d); }
  void RefreshAlertViews() override { ++alertViewRefreshes; }
  void ShowBalloon(const std::string& title, const std::string& text,
                   winadmin::TBalloonHintIcon) override {
    balloons.emplace_back(title, text);
  }
  void SetTrayAlertState() override { ++trayAlerts; }
  void CollectCounterSample() override { ++counterSamples; }
  bool TrapListenerExists() override { return true; }
  std::size_t TrapCount() override { return traps; }
  void RemoveOldestTraps(std::size_t count) override {
    trapsRemoved.push_back(count);
    // The count is unsigned, so count must not exceed traps. With 3 traps at the start and 2
    // arriving during the pass, removing 3 leaves 2.
    traps -= count;
    // Limited to the rows present: removing 3 with no rows listed erases nothing.
    trapRows.erase(trapRows.begin(),
                   trapRows.begin() + static_cast<std::ptrdiff_t>(std::min(count, trapRows.size())));
  }
  std::vector<engine::TrapRow> OldestTraps(std::size_t count) override {
    return {trapRows.begin(),
            trapRows.begin() + static_cast<std::ptrdiff_t>(std::min(count, trapRows.size()))};
  }
  // A received trap, listed after the others.
  void addTrap(const engine::TrapRow& row) {
    trapRows.push_back(row);
    ++traps;
  }
  void UpdateWeb() override { ++updateWebs; }

  // ---- fixture rows
  static void addRow(db::TTable& t, const std::vector<std::string>& values) {
    // Values start at Fields[1] and Fields[0] is not set here: {"x", "x", "x", ref} fills
    // Fields[1] to Fields[4].
    t.Append();
    for (std::size_t i = 0; i < values.size(); ++i)
      t.Fields[static_cast<int>(i) + 1].SetAsString(values[i]);
    t.Post();
  }
  // An item of system DOM\\<name>; returns its MonitorRef.
  std::string addItem(const std::string& name, const std::string& type = "PING") {
    db::TTable& t = *module->CurrentMonitoringItems;
    addRow(t, {"DOM\\\\" + name, "\\\\" + name, "DOM", type, "host", "1000", "-", "-", "-"});
    // Moves to the row just added, whose MonitorRef is not among the values given.
    t.Last();
    return t.FieldByName("MonitorRef").AsString();
  }

 private:
  // Declared after ticker, duration and timeOut, which its constructor takes, so they exist before
  // it and outlast it.
  engine::TimeOutTicker timeOutTicker_;
};

}  // namespace monitoring_testing
