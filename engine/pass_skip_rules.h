#pragma once
// What the skip rules of one pass read: the systems with an open alert, the
// systems in maintenance mode and the items marked alerting. Read whole, once,
// when the pass starts (as the overview's rebuild reads them), instead of
// three locates for every item; kept current by the pass's own alerts, which
// it notes as they are recorded, and read again before the next item when
// anything else writes one of the three tables.
//
// The pass's thread asks; the change signals may come from any thread.

#include <atomic>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/db/change_signal.h"

namespace engine {

class TForm20;

class PassSkipRules {
 public:
  // Subscribes to the tables' changes; the first question reads them.
  explicit PassSkipRules(TForm20& tables);
  ~PassSkipRules();
  PassSkipRules(const PassSkipRules&) = delete;
  PassSkipRules& operator=(const PassSkipRules&) = delete;

  // An alert of the system whose mark is "False" (exactly, as the open
  // alerts are written).
  bool SystemAlerting(const std::string& serverDomainName);
  // The system's key in "MaintenanceMode", letters compared without regard
  // to case.
  bool InMaintenance(const std::string& serverDomainName);
  // The item's reference in "AlertingMonitors".
  bool ItemAlerting(const std::string& monitorRef);

  // The pass is about to record alerts on its own thread: those writes are
  // noted by NoteAlert, not read again. Until EndOwnWrites, a change from
  // this thread is taken as the pass's.
  void BeginOwnWrites() { ownWrites_ = true; }
  void EndOwnWrites() { ownWrites_ = false; }
  // An alert the pass recorded (the system's open alert, the item's mark).
  void NoteAlert(const std::string& serverDomainName, const std::string& monitorRef);
  // Something the pass wrote was not noted: read everything again.
  void MarkStale() { stale_ = true; }

 private:
  void readIfStale();

  TForm20& tables_;
  const std::thread::id owner_ = std::this_thread::get_id();
  std::atomic<bool> stale_{true};
  std::atomic<bool> ownWrites_{false};
  std::unordered_set<std::string> alertingSystems_;
  std::unordered_set<std::string> maintenance_;  // ASCII letters folded to lower case
  std::unordered_set<std::string> alertingItems_;
  std::vector<db::TChangeSubscription> subscriptions_;
};

}  // namespace engine
