#pragma once
// The engine's performance counter host: a window that is never shown,
// holding the System Monitor control whose counters the Performance and
// Process checks read. It exists only while some Performance or Process
// item does; its counters are rebuilt from the items when they changed, at
// the start of monitoring or of a pass, and sampled twice at a pass's start.
//
// Threads: the host is made, rebuilt and closed on the main thread (a call
// from another thread is carried there and waited for). The pass samples
// and reads from its own thread. One lock covers the host and its counter
// list, so a rebuild waits for a sample or a read in progress and a reader
// never sees a half-built list or a freed host.

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "platform/vcl/forms.h"
#include "winadmin/system_monitor.h"

namespace engine {

class MonitoringHost;

// The status text while the counters are rebuilt (spelled as users know it).
inline constexpr const char* kUpdatingItemsText = "Updateing Monitoring Items...";

// The path of a Performance item's counter: Def2 "-" means no instance.
std::string performanceCounterPath(const std::string& serverName, const std::string& object,
                                   const std::string& instance, const std::string& counter);
// The Thread Count paths a Process item needs: the base instance, and for a
// count n of 1 or more the instances "#n-1" (from 1) and "#n", the ones its
// "Less Than" and "More Than" tests read. A count that is not a whole
// number gives the base instance only (the check itself then fails).
std::vector<std::string> processCounterPaths(const std::string& serverName,
                                             const std::string& process, const std::string& count);

class TForm39 : public vcl::TForm {
 public:
  TForm39(vcl::TComponent* owner, MonitoringHost& host);
  ~TForm39() override;

  winadmin::TSystemMonitor* SystemMonitor1;

 private:
  void FormCreate();
  void SystemMonitor1CounterAdded();

  MonitoringHost& host_;
};

// The host window, or nullptr while there is none.
extern TForm39* Form39;
// The host window exists (TEngine.bPerfMonCreated).
extern std::atomic<bool> bPerfMonCreated;

// Creates the host when an item needs it (runsweep, before every pass).
void CreatePerfMon(MonitoringHost& host);
// Rebuilds the counters when the items changed (start of monitoring, a
// pass's start, the host's creation); closes the host left without any.
void CleanPerfMon(MonitoringHost& host);
// Add the counters of all Performance / Process items not yet in the list;
// a path the control refuses is logged and skipped.
void CheckPerformanceMonitor(MonitoringHost& host);
void CreateProcMon(MonitoringHost& host);
// One sample of every counter (nothing without a host).
void CollectPerfMonSample();
// The value, from the last samples, of the counter whose path equals path
// exactly; nothing when the host has no such counter or it has no value
// (its instance is not running, its system did not answer).
std::optional<double> counterValue(const std::string& path);

// Fills PassSeams.CreatePerfMon, CleanPerfMon and CollectPerfMonSample with
// the above, over the engine's monitoring host.
void connectCounterHost();

}  // namespace engine
