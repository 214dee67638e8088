#pragma once
// The items manager's counter host TForm40 (global Form40): a window never
// shown that holds the System Monitor control whose counters feed the
// Details tab's gauges. The items manager makes one when its performance
// display is switched on, adds the counters, and asks for a sample each
// second; the host writes each sample's values into the manager's gauges.
// Closing it frees it: the next switch-on makes a new one.
//
// Threads: main thread only.

#include <array>
#include <memory>
#include <string>

#include "platform/vcl/forms.h"
#include "winadmin/system_monitor.h"

namespace console {

class TForm2;

// The counters, after the system's UNC name, in the order the sample is
// shown.
inline constexpr std::array<const char*, 9> kGaugeCounters = {
    "\\Processor(_Total)\\% Processor Time",
    "\\Memory\\% Committed Bytes In Use",
    "\\Memory\\Committed Bytes",
    "\\Process(_Total)\\Handle Count",
    "\\Process(_Total)\\Thread Count",
    "\\System\\Processes",
    "\\Memory\\Available KBytes",
    "\\Memory\\Commit Limit",
    "\\Paging File(_Total)\\% Usage"};

class TForm40 : public vcl::TForm {
 public:
  // Sets the manager's bPerMon_form40; closing (or freeing) clears it.
  // query: the counter source (tests); the platform's by default.
  TForm40(vcl::TComponent* owner, TForm2& manager,
          std::unique_ptr<winapi::perf::CounterQuery> query = nullptr);
  ~TForm40() override;

  winadmin::TSystemMonitor* SystemMonitor1;

  // Adds system + each of kGaugeCounters. A path the control refuses is
  // logged and left out; its gauge keeps its "-".
  void AddCounters(const std::string& system);
  // The sample handler: each counter's value into the manager's controls.
  void SystemMonitor1SampleCollected();

 private:
  void FormClose(vcl::TCloseAction& action);

  TForm2& manager_;
};

extern TForm40* Form40;

}  // namespace console
