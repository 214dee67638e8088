#include "engine/monitoring_pass.h"

#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>

#include "engine/alert_raising.h"
#include "engine/check_dispatch.h"
#include "engine/database_module.h"
#include "engine/monitoring_host.h"
#include "engine/pass_lookups.h"
#include "engine/tables_lock.h"
#include "kits/thread_timer.h"
#include "platform/db/table.h"
#include "platform/messages/wait.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/date_time.h"
#include "platform/runtime/log.h"

namespace engine {

// ---- the ticker

void TimeOutTicker::Start(std::int32_t limitTicks) {
  duration_ = 0;
  timeOut_ = limitTicks;
  timer_.SetEnabled(true);
}

// Stopping the timer wakes the threads waiting for it (Wait below).
void TimeOutTicker::Complete() {
  timer_.SetEnabled(false);
}

void TimeOutTicker::Fail() {
  duration_ = kTimedOutTicks;
  timer_.SetEnabled(false);
}

void TimeOutTicker::Tick() {
  std::int32_t current = duration_.load();
  std::int32_t next = 0;
  do {
    // A special count stays what it is; a count past the limit times out.
    next = current >= kEmptyAddressTicks ? current : current + 1;
    if (next > timeOut_.load()) next = kTimedOutTicks;
  } while (!duration_.compare_exchange_weak(current, next));
  if (next == kTimedOutTicks) Fail();
}

bool TimeOutTicker::Running() const {
  return timer_.Enabled();
}

std::int32_t TimeOutTicker::Wait(int stepMs) {
  while (Running()) msg::waitStep(stepMs);
  return duration_.load();
}

std::string checkStatusText(const std::string& first, const std::string& second) {
  return "Now Checking: " + first + " - " + second;
}

// ---- the pass

namespace {

MonitoringItem readItem(db::TTable& items) {
  MonitoringItem item;
  item.monitorRef = items.FieldByName("MonitorRef").AsString();
  item.serverDomainName = items.FieldByName("ServerDomainName").AsString();
  item.serverName = items.FieldByName("ServerName").AsString();
  item.domainName = items.FieldByName("DomainName").AsString();
  item.monitorType = items.FieldByName("MonitorType").AsString();
  for (std::size_t i = 0; i < item.def.size(); ++i)
    item.def[i] = items.FieldByName("Def" + std::to_string(i + 1)).AsString();
  return item;
}

const db::TLocateOptions kAnyCase{db::TLocateOption::loCaseInsensitive};

// Whether the skip rules let the item be checked.
bool isToBeChecked(MonitoringHost& host, PassLookups& lookups, const MonitoringItem& item) {
  if (lookups.SystemAlerting(item.serverDomainName) && !host.MonitorAlertingSystems()) return false;
  if (lookups.InMaintenance(item.serverDomainName)) return false;
  if (!host.MonitorAlertingItems() && lookups.ItemAlerting(item.monitorRef)) return false;
  return true;
}

// A check of the item's type may run now: monitoring is on or the pass was
// asked for at once, and nobody asked the pass to stop.
bool mayCheck(MonitoringHost& host, const std::string& type) {
  MonitoringFlags& f = host.Flags();
  if (f.StopRequest) return false;
  if (!host.MonitoringOn() && !f.RefreshMonitoring) return false;
  if (type == "SNMP" && f.SNMPDisabled) return false;
  return true;
}

void resetDoubleKnock(MonitoringHost& host, const MonitoringItem& item) {
  db::TTable& knock = *host.Tables().DoubleKnock;
  if (!knock.Locate("MonitorRef", item.monitorRef, kAnyCase)) return;
  knock.Edit();
  knock.FieldByName("KnockDomainServer").SetAsString(item.serverDomainName);
  knock.FieldByName("KnockServer").SetAsString(item.serverName);
  knock.FieldByName("KnockDomain").SetAsString(item.domainName);
  knock.FieldByName("KnockCount").SetAsInteger(0);
  knock.Post();
}

void logItemFailure(const MonitoringItem& item, const std::string& step, const char* what) {
  rtl::log::error("Monitoring pass: system " + item.serverDomainName + ", item " + item.monitorRef +
                  " (" + item.monitorType + "), " + step + " failed: " + what);
}

// What one pass did, for its closing log line.
struct PassCounts {
  int items = 0;
  int checked = 0;
  std::atomic<int> alerts{0};
  // Items of a type no routine checks, by type: said once per pass.
  std::map<std::string, int> unchecked;
};

// A check that could not be carried out raises its item's alert: an item
// that was not checked must never show as well.
void checkFailed(MonitoringHost& host, const MonitoringItem& item, const std::string& error,
                 bool settingError, PassCounts& counts) {
  const CheckFailure alert = checkFailureAlert(item, error, settingError);
  try {
    if (RaiseAlert(host, item.serverName, item.domainName, alert.alertType, alert.description,
                   item.monitorRef))
      ++counts.alerts;
  } catch (const std::exception& e) {
    logItemFailure(item, "raising its alert", e.what());
  }
}

// A setting of the item that is no number (or no port): the item's own
// fault, told as it is.
bool isSettingError(const std::exception& e) {
  return dynamic_cast<const rtl::EConvertError*>(&e) ||
         dynamic_cast<const std::invalid_argument*>(&e);
}

// One item: skip rules, the check, the double-knock reset. What fails in it
// is logged and ends only this item; a check that fails raises the item's
// alert.
void passItem(MonitoringHost& host, TimeOutTicker& ticker, db::TTable& items, PassCounts& counts,
              PassState& pass) {
  MonitoringFlags& f = host.Flags();
  host.StepProgress();
  ++counts.items;
  f.ItemFailed = false;
  MonitoringItem item;
  std::string step = "reading the item";
  bool checking = false;
  auto failed = [&](const std::string& what, bool settingError) {
    logItemFailure(item, step, what.c_str());
    if (ticker.Running()) ticker.Complete();
    if (checking) checkFailed(host, item, what, settingError, counts);
  };
  try {
    item = readItem(items);
    step = "the skip rules";
    if (isToBeChecked(host, *pass.lookups, item) && mayCheck(host, item.monitorType)) {
      if (const CheckRoutine* routine = host.Checks().Find(item.monitorType)) {
        step = "the " + item.monitorType + " check";
        host.SetStatusText(checkStatusText(item.serverDomainName, item.monitorType));
        CheckContext context(host, item, ticker, &counts.alerts, &pass);
        ++counts.checked;
        checking = true;
        (*routine)(context);
      } else {
        ++counts.unchecked[item.monitorType];
      }
    }
  } catch (const std::exception& e) {
    failed(e.what(), isSettingError(e));
    return;
  } catch (...) {
    failed("unknown exception", false);
    return;
  }
  if (f.ItemFailed) return;
  try {
    PassLookups& lookups = *pass.lookups;
    if (lookups.KnockNeedsReset(item.monitorRef, item.serverDomainName, item.serverName,
                                item.domainName)) {
      PassLookups::OwnWrites own(&lookups);
      resetDoubleKnock(host, item);
      lookups.NoteKnockWritten(item.monitorRef);
      own.Done();
    }
  } catch (const std::exception& e) {
    logItemFailure(item, "the double-knock reset", e.what());
  }
}

void logPassEnd(const PassCounts& counts, bool walked) {
  for (const auto& [type, n] : counts.unchecked)
    rtl::log::warning("Monitoring pass: " + std::to_string(n) + " item(s) of type \"" + type +
                      "\" not checked: no check routine for that type");
  rtl::log::info(std::string(walked ? "Monitoring pass ended: " : "Monitoring pass ended early: ") +
                 std::to_string(counts.items) + " item(s) walked, " +
                 std::to_string(counts.checked) + " checked, " +
                 std::to_string(counts.alerts.load()) + " alert(s) raised");
}

// The steps of every end of a pass, whatever ended it.
class PassEnd {
 public:
  PassEnd(MonitoringHost& host, const std::atomic<int>& alerts) : host_(host), alerts_(alerts) {}
  ~PassEnd() {
    MonitoringFlags& f = host_.Flags();
    try {
      host_.SetProgress(0);
    } catch (const std::exception& e) {
      rtl::log::swallowed("monitoring pass end", e);
    }
    // Once the program is ending the tables are the exit's.
    if (!host_.Exiting()) {
      // The alerts of the pass reach the console's views once, here.
      if (alerts_.load() > 0) {
        try {
          host_.RefreshAlertViews();
        } catch (const std::exception& e) {
          rtl::log::swallowed("monitoring pass end: alert views", e);
        }
      }
      try {
        host_.UpdateWeb();
      } catch (const std::exception& e) {
        rtl::log::swallowed("monitoring pass end: updateweb", e);
      } catch (...) {
        rtl::log::swallowed("monitoring pass end: updateweb");
      }
    }
    // The pass is over only now: whoever waits for it (the exit, the next
    // pass) finds its end steps done. Cleared before the stop flag is
    // taken, so that a stop at this moment is announced once, here or by
    // the stop itself.
    f.CurrentlyMonitoring = false;
    if (f.StopRequest.exchange(false)) {
      try {
        host_.ShowBalloon(kStopBalloonTitle, kStoppedText, winadmin::TBalloonHintIcon::bitInfo);
      } catch (const std::exception& e) {
        rtl::log::swallowed("monitoring pass end", e);
      }
    }
  }

 private:
  MonitoringHost& host_;
  const std::atomic<int>& alerts_;
};

}  // namespace

void RunMonitoringPass(MonitoringHost& host) {
  MonitoringFlags& f = host.Flags();
  bool idle = false;
  if (!f.CurrentlyMonitoring.compare_exchange_strong(idle, true)) return;

  std::unique_lock<TTablesLock> tables(host.TablesLock(), std::defer_lock);
  try {
    tables.lock();
  } catch (...) {
    f.CurrentlyMonitoring = false;
    throw;
  }
  PassCounts counts;
  PassEnd end(host, counts.alerts);
  // Exit may have held the tables while this pass waited for them; the
  // start is said in one step with that test.
  db::TTable& items = *host.Tables().CurrentMonitoringItems1;
  int itemCount = 0;
  try {
    if (!host.BeginPass([&] {
          itemCount = items.RecordCount();
          rtl::log::info("Monitoring pass started: " + std::to_string(itemCount) + " item(s)");
        }))
      return;
  } catch (const std::exception& e) {
    rtl::log::error(std::string("Monitoring pass ended early: ") + e.what());
    host.SetStatusText("");
    return;
  }
  TimeOutTicker ticker(host.Ticker(), f.Duration, f.TimeOut);
  // Freed here at the pass's end, on its thread (its probe set included).
  PassState pass;
  bool walked = false;
  try {
    // StopRequest is left as it stands: a stop asked for since this pass
    // claimed CurrentlyMonitoring is this pass's, and it is taken back (and
    // announced) when the pass ends.
    f.NoAlerts = true;
    const rtl::TDateTime now = host.Now();
    host.SetLastPassText(rtl::FormatDateTime(kPassTimeFormat, now));
    if (!f.RefreshMonitoring) {
      const int minutes = host.SchedulerIntervalMs() / 60000;
      host.SetNextPassText(rtl::FormatDateTime(kPassTimeFormat, now + minutes / 1440.0));
    }
    host.SetProgress(0);
    if (f.bPerfMonAvailable) {
      host.CollectCounterSample();
      host.CollectCounterSample();
    }
    // Only the traps listed now are this pass's to remove: those arriving
    // during the walk wait for the next pass's SNMP checks.
    pass.trapsAtPassStart = host.TrapListenerExists() ? host.TrapCount() : 0;
    pass.lookups = std::make_unique<PassLookups>(host.Tables());
    host.SetProgressMax(itemCount);
    for (items.First(); !items.Eof(); items.Next()) {
      // Exit does not wait for the walk: the program ends within moments.
      if (host.Exiting()) {
        rtl::log::info("Monitoring pass: the program is ending; the walk stops here");
        break;
      }
      passItem(host, ticker, items, counts, pass);
    }
    walked = !host.Exiting();
    if (walked) {
      if (host.TrapListenerExists()) host.RemoveOldestTraps(pass.trapsAtPassStart);
      f.RefreshMonitoring = false;
    }
    host.SetStatusText("");
  } catch (const std::exception& e) {
    rtl::log::error(std::string("Monitoring pass ended early: ") + e.what());
    host.SetStatusText("");
  } catch (...) {
    rtl::log::error("Monitoring pass ended early: unknown exception");
    host.SetStatusText("");
  }
  if (ticker.Running()) ticker.Complete();
  logPassEnd(counts, walked);
}

}  // namespace engine
