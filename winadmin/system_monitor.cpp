/*
 * Keeps an ordered list of counters over a CounterQuery and translates list positions into the
 * query's own ids. Position p is ids_[p - 1], and each access to ids_ or the query holds mutex_.
 * The mutex is recursive, so a reader that holds Lock() can still call these methods. Adding and
 * sampling raise their events after giving up their own hold on it.
 */
#include "winadmin/system_monitor.h"

#include <iomanip>
#include <sstream>

namespace winadmin {

const vcl::TClassInfo& TSystemMonitor::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TSystemMonitor>("TSystemMonitor", &vcl::TComponent::StaticClass())
          .Property("ManualUpdate", &TSystemMonitor::ManualUpdate, &TSystemMonitor::SetManualUpdate)
          .Build();
  return info;
}

TSystemMonitor::TSystemMonitor(vcl::TComponent* owner,
                               std::unique_ptr<winapi::perf::CounterQuery> query)
    : vcl::TComponent(owner),
      query_(query ? std::move(query) : std::make_unique<winapi::perf::CounterQuery>()) {}

int TSystemMonitor::CounterCount() const {
  std::lock_guard guard(mutex_);
  return static_cast<int>(ids_.size());
}

std::string TSystemMonitor::CounterPath(int position) const {
  std::lock_guard guard(mutex_);
  if (position < 1 || position > static_cast<int>(ids_.size())) return {};
  return query_->path(ids_[static_cast<std::size_t>(position - 1)]);
}

std::optional<double> TSystemMonitor::CounterValue(int position) const {
  std::lock_guard guard(mutex_);
  if (position < 1 || position > static_cast<int>(ids_.size())) return std::nullopt;
  return query_->value(ids_[static_cast<std::size_t>(position - 1)]);
}

// The first match in list order wins. An empty result can mean an unknown path or a counter
// without a value.
std::optional<double> TSystemMonitor::ValueOfPath(const std::string& path) const {
  std::lock_guard guard(mutex_);
  for (int id : ids_)
    if (query_->path(id) == path) return query_->value(id);
  return std::nullopt;
}

void TSystemMonitor::AddCounter(const std::string& path, bool instanceMayBeAbsent) {
  int position = 0;
  {
    std::lock_guard guard(mutex_);
    int id = 0;
    if (winapi::DWORD rc = query_->add(path, id, instanceMayBeAbsent); rc != winapi::ERROR_SUCCESS) {
      std::ostringstream text;
      // The code is padded to eight hex digits, so 5 reads 0x00000005. Throwing here leaves the
      // list unchanged and raises no event.
      text << "Unable to add the counter " << path << " (0x" << std::hex << std::uppercase
           << std::setw(8) << std::setfill('0') << rc << ")";
      throw ESystemMonitorError(text.str(), rc);
    }
    ids_.push_back(id);
    position = static_cast<int>(ids_.size());
  }
  if (OnCounterAdded) OnCounterAdded(this, position);
}

void TSystemMonitor::RemoveCounter(int position) {
  std::lock_guard guard(mutex_);
  if (position < 1 || position > static_cast<int>(ids_.size())) return;
  // The query needs the id, so it goes first. Later counters then move down one position.
  query_->remove(ids_[static_cast<std::size_t>(position - 1)]);
  ids_.erase(ids_.begin() + (position - 1));
}

void TSystemMonitor::CollectSample() {
  {
    std::lock_guard guard(mutex_);
    query_->collect();
  }
  if (OnSampleCollected) OnSampleCollected(this);
}

}  // namespace winadmin
