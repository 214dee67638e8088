#pragma once
// TSystemMonitor: the System Monitor control over the counter source. Its
// counter list holds paths with their values from the last samples;
// positions count from 1. In manual update it samples only on CollectSample.
// Thread-safe: the list is locked, so a rebuild waits for a reader.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/runtime/exceptions.h"
#include "platform/vcl/core/component.h"
#include "platform/winapi/counter_query.h"

namespace winadmin {

// A path the counter source refuses; Code is its refusal.
class ESystemMonitorError : public rtl::Exception {
 public:
  ESystemMonitorError(const std::string& message, winapi::DWORD code)
      : rtl::Exception(message), Code(code) {}
  winapi::DWORD Code;
};

class TSystemMonitor : public vcl::TComponent {
  VCL_CLASS(TSystemMonitor)
 public:
  explicit TSystemMonitor(vcl::TComponent* owner,
                          std::unique_ptr<winapi::perf::CounterQuery> query = nullptr);

  bool ManualUpdate() const { return manualUpdate_; }
  void SetManualUpdate(bool value) { manualUpdate_ = value; }

  int CounterCount() const;
  // Position from 1; "" / nullopt outside the list.
  std::string CounterPath(int position) const;
  std::optional<double> CounterValue(int position) const;
  // The value of the counter whose path equals path exactly.
  std::optional<double> ValueOfPath(const std::string& path) const;
  // Adds path (raises ESystemMonitorError for a path the source refuses);
  // OnCounterAdded follows. instanceMayBeAbsent: see CounterQuery::add.
  void AddCounter(const std::string& path, bool instanceMayBeAbsent = false);
  void RemoveCounter(int position);
  // Samples every counter's machine, then raises OnSampleCollected.
  void CollectSample();

  std::function<void(TSystemMonitor* sender, int position)> OnCounterAdded;
  // Raised at the end of every CollectSample, on the caller's thread, with
  // the list unlocked.
  std::function<void(TSystemMonitor* sender)> OnSampleCollected;

  // Held by a reader across several reads that must see one list.
  std::recursive_mutex& Lock() const { return mutex_; }

 private:
  mutable std::recursive_mutex mutex_;
  std::unique_ptr<winapi::perf::CounterQuery> query_;
  std::vector<int> ids_;  // in list order
  bool manualUpdate_ = false;
};

}  // namespace winadmin
