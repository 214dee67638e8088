/*
 * Keeps a process-wide list of table observers and calls them after a write. The list holds weak
 * references, so a subscription object owns its observer. Signalling collects strong references
 * under the registry lock, releases it, then calls each observer under that observer's own lock; a
 * callback can therefore take the registry lock itself, by subscribing or resetting.
 */
#include "platform/db/change_signal.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/runtime/log.h"
#include "platform/runtime/strings.h"

namespace db {
namespace detail {

struct ChangeObserver {
  // Recursive: a callback may reset its own subscription.
  std::recursive_mutex mu;
  // Guarded by mu; false makes a signal that had already collected this observer skip it.
  bool active = true;
  TTableChangeEvent onChange;
  std::string key;
};

namespace {

// The line feed keeps file and table apart; folding the table lets Orders and ORDERS share one
// key, while the file path must match exactly.
std::string keyOf(const std::string& file, std::string_view table) {
  return file + '\n' + rtl::LowerCase(table);
}

struct Registry {
  std::mutex mu;
  std::unordered_map<std::string, std::vector<std::weak_ptr<ChangeObserver>>> observers;
};

Registry& registry() {
  static auto* r = new Registry;  // outlives every static table object
  return *r;
}

}  // namespace

void signalTableChanged(const std::string& databaseFile, const std::string& tableName) {
  std::vector<std::shared_ptr<ChangeObserver>> targets;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mu);
    auto it = r.observers.find(keyOf(databaseFile, tableName));
    if (it == r.observers.end()) return;
    for (auto& w : it->second)
      if (auto o = w.lock()) targets.push_back(std::move(o));
  }
  for (auto& o : targets) {
    std::lock_guard lock(o->mu);
    if (!o->active) continue;
    try {
      // mu stays held through the call, which is what makes Reset() on another thread wait for it.
      o->onChange(tableName);
    } catch (const std::exception& e) {
      rtl::log::swallowed("table change observer of " + tableName, e);
    } catch (...) {
      rtl::log::swallowed("table change observer of " + tableName);
    }
  }
}

}  // namespace detail

TChangeSubscription subscribeTableChanges(const std::string& databaseFile,
                                          std::string_view tableName, TTableChangeEvent onChange) {
  auto observer = std::make_shared<detail::ChangeObserver>();
  observer->onChange = std::move(onChange);
  observer->key = detail::keyOf(databaseFile, tableName);
  {
    auto& r = detail::registry();
    std::lock_guard lock(r.mu);
    auto& list = r.observers[observer->key];
    std::erase_if(list, [](const std::weak_ptr<detail::ChangeObserver>& w) { return w.expired(); });
    // The observer is complete before it enters the list, as a signal on another thread may use it
    // at once.
    list.push_back(observer);
  }
  TChangeSubscription s;
  s.observer_ = std::move(observer);
  return s;
}

TChangeSubscription::~TChangeSubscription() {
  Reset();
}

TChangeSubscription& TChangeSubscription::operator=(TChangeSubscription&& other) noexcept {
  if (this != &other) {
    // Replacing the pointer alone would leave the old observer marked active, and a signal under
    // way could still run its callback.
    Reset();
    observer_ = std::move(other.observer_);
  }
  return *this;
}

void TChangeSubscription::Reset() {
  if (!observer_) return;
  {
    // Waits for a call in progress on another thread.
    std::lock_guard lock(observer_->mu);
    // The function itself stays until the last holder lets go: a callback
    // ending its own subscription is still running inside it.
    observer_->active = false;
  }
  {
    auto& r = detail::registry();
    std::lock_guard lock(r.mu);
    auto it = r.observers.find(observer_->key);
    if (it != r.observers.end()) {
      std::erase_if(it->second, [&](const std::weak_ptr<detail::ChangeObserver>& w) {
        auto o = w.lock();
        return !o || o == observer_;
      });
      // An empty list is dropped so the map does not keep keys nobody watches.
      if (it->second.empty()) r.observers.erase(it);
    }
  }
  observer_.reset();
}

}  // namespace db
