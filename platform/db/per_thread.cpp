#include "platform/db/per_thread.h"

#include <algorithm>
#include <vector>

namespace db::detail {
namespace {

// The homes in which the current thread has a slot; each is told when the
// thread ends. A home that has gone meanwhile is skipped.
class ThreadExitList {
 public:
  ~ThreadExitList() {
    const std::thread::id id = std::this_thread::get_id();
    for (auto& weak : homes_)
      if (auto home = weak.lock()) home->dropThread(id);
  }

  void add(std::weak_ptr<PerThreadHome> home) {
    // Long-lived threads (the GUI thread) see tables come and go; forget the
    // homes that are gone before the list grows.
    if (homes_.size() >= pruneAt_) {
      std::erase_if(homes_, [](const std::weak_ptr<PerThreadHome>& w) { return w.expired(); });
      pruneAt_ = std::max<size_t>(16, homes_.size() * 2);
    }
    homes_.push_back(std::move(home));
  }

 private:
  std::vector<std::weak_ptr<PerThreadHome>> homes_;
  size_t pruneAt_ = 16;
};

}  // namespace

void dropAtThreadExit(std::weak_ptr<PerThreadHome> home) {
  thread_local ThreadExitList list;
  list.add(std::move(home));
}

}  // namespace db::detail
