#pragma once
// State kept once per thread per object: a table's cursors, a database's
// connections. A slot is made on the thread's first use and dropped when the
// thread ends (or with its owner), so the web console's short-lived
// connection threads leave nothing behind.
//
// A slot is only ever touched by its own thread; the map that holds the slots
// is locked only to find, add or drop one.

#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

namespace db::detail {

class PerThreadHome : public std::enable_shared_from_this<PerThreadHome> {
 public:
  virtual ~PerThreadHome() = default;
  // Drops the slot of a thread that is ending; called on that thread.
  virtual void dropThread(std::thread::id id) = 0;
};

// Asks for dropThread(this thread) when the calling thread ends.
void dropAtThreadExit(std::weak_ptr<PerThreadHome> home);

template <class T>
class PerThread final : public PerThreadHome {
 public:
  // The calling thread's slot, made by make() (returning unique_ptr<T>) on
  // first use. make runs without the lock held and may throw.
  template <class Make>
  T& get(Make&& make) {
    const std::thread::id id = std::this_thread::get_id();
    {
      std::lock_guard lock(mu_);
      auto it = slots_.find(id);
      if (it != slots_.end()) return *it->second;
    }
    std::unique_ptr<T> fresh = make();
    T& ref = *fresh;
    {
      std::lock_guard lock(mu_);
      slots_.emplace(id, std::move(fresh));
    }
    dropAtThreadExit(weak_from_this());
    return ref;
  }

  // The calling thread's slot, or nullptr when it has none.
  T* find() {
    std::lock_guard lock(mu_);
    auto it = slots_.find(std::this_thread::get_id());
    return it == slots_.end() ? nullptr : it->second.get();
  }

  void dropThread(std::thread::id id) override {
    std::unique_ptr<T> victim;  // destroyed after the lock is released
    std::lock_guard lock(mu_);
    auto it = slots_.find(id);
    if (it == slots_.end()) return;
    victim = std::move(it->second);
    slots_.erase(it);
  }

  // Drops the calling thread's slot.
  void dropMine() { dropThread(std::this_thread::get_id()); }

 private:
  std::mutex mu_;
  std::unordered_map<std::thread::id, std::unique_ptr<T>> slots_;
};

}  // namespace db::detail
