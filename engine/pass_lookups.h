#pragma once
// What a pass looks up for every item: the systems with an open alert, the
// systems in maintenance mode and the items marked alerting (its skip
// rules), and the items' double-knock rows (the reset after an item that did
// not fail). Read whole, once, when the pass starts (as the overview's
// rebuild reads its tables), instead of a locate per item for each; kept
// current by the pass's own writes, which it notes as it makes them, and
// read again before the next item when anything else writes one of the
// four tables.
//
// The pass's thread asks; the change signals may come from any thread.

#include <atomic>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/db/change_signal.h"

namespace engine {

class TForm20;

class PassLookups {
 public:
  // Subscribes to the tables' changes; the first question reads them.
  explicit PassLookups(TForm20& tables);
  ~PassLookups();
  PassLookups(const PassLookups&) = delete;
  PassLookups& operator=(const PassLookups&) = delete;

  // An alert of the system whose mark is "False" (exactly, as the open
  // alerts are written).
  bool SystemAlerting(const std::string& serverDomainName);
  // The system's key in "MaintenanceMode", letters compared without regard
  // to case.
  bool InMaintenance(const std::string& serverDomainName);
  // The item's reference in "AlertingMonitors".
  bool ItemAlerting(const std::string& monitorRef);

  // The first "DoubleKnock" row of the item (its reference compared
  // without regard to case) as the reset would leave it: count 0 and the
  // item's system. False when there is none, or when it reads so already.
  bool KnockNeedsReset(const std::string& monitorRef, const std::string& serverDomainName,
                       const std::string& serverName, const std::string& domainName);

  // While it lives, the pass's own writes on its thread are not taken as
  // changes from elsewhere; it notes them instead (Note...), or, ended
  // without Done (an exception on the way), has everything read again.
  class OwnWrites {
   public:
    explicit OwnWrites(PassLookups* lookups);
    ~OwnWrites();
    void Done() { done_ = true; }

   private:
    PassLookups* lookups_;
    bool done_ = false;
  };
  // An alert the pass recorded (the system's open alert, the item's mark).
  void NoteAlert(const std::string& serverDomainName, const std::string& monitorRef);
  // The item's double-knock row may have been written (counted or reset):
  // the next reset of it looks at the table.
  void NoteKnockWritten(const std::string& monitorRef);

 private:
  struct KnockRow {
    std::string domainServer, server, domain, count;
    bool known = true;  // false: written by the pass since the reading
  };
  void readIfStale();

  TForm20& tables_;
  const std::thread::id owner_ = std::this_thread::get_id();
  std::atomic<bool> stale_{true};
  std::atomic<bool> ownWrites_{false};
  std::unordered_set<std::string> alertingSystems_;
  std::unordered_set<std::string> maintenance_;  // ASCII letters folded to lower case
  std::unordered_set<std::string> alertingItems_;
  std::unordered_map<std::string, KnockRow> knocks_;  // by folded reference
  std::vector<db::TChangeSubscription> subscriptions_;
};

}  // namespace engine
