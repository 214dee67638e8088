#include "platform/vcl/data/data_source.h"

#include <algorithm>
#include <cstdint>

#include "platform/messages/clock.h"
#include "platform/messages/timers.h"
#include "platform/messages/window.h"
#include "platform/runtime/log.h"
#include "platform/vcl/application.h"
#include "platform/vcl/main_thread.h"

namespace vcl {

namespace {

// Table objects a control is walking on the main thread; their events then
// mean nothing to the other controls.
std::vector<db::TTable*>& quietTables() {
  static auto* tables = new std::vector<db::TTable*>;
  return *tables;
}

constexpr std::int64_t kWritesRefreshGap = 100;
constexpr msg::UINT_PTR kWritesTimerId = 1;

bool isQuiet(db::TTable* dataSet) {
  const auto& q = quietTables();
  return std::find(q.begin(), q.end(), dataSet) != q.end();
}

}  // namespace

// What the table's callbacks, on any thread, reach of the source: cleared
// when the source goes, so that a callback still running elsewhere finds
// nobody.
struct TDataSource::Shared {
  std::recursive_mutex mu;
  TDataSource* owner = nullptr;
  std::atomic<bool> refreshPending{false};
  // Another thread's writes: set from the first write to the refresh that
  // shows it, so that a burst of writes costs one post.
  std::atomic<bool> writesPending{false};
  // Main thread only.
  std::int64_t lastRefreshAt = 0;
  msg::Window writesTimer;
  bool timerArmed = false;

  static void postRefresh(const std::shared_ptr<Shared>& shared) {
    if (shared->refreshPending.exchange(true)) return;
    auto fn = [shared] {
      std::lock_guard lock(shared->mu);
      shared->refreshPending.store(false);
      if (shared->owner) shared->owner->refreshNow();
    };
    // From the main thread too, the work waits for the loop: the write that
    // caused it may be in the middle of a walk of the same cursor.
    if (IsMainThread())
      PostToMainLoop(std::move(fn));
    else
      RunOrPostToMainThread(std::move(fn));
  }

  static void postWritesRefresh(const std::shared_ptr<Shared>& shared) {
    if (shared->writesPending.exchange(true)) return;
    RunOrPostToMainThread([shared] {
      std::lock_guard lock(shared->mu);
      if (shared->owner)
        refreshForWrites(shared);
      else
        shared->writesPending.store(false);
    });
  }

  // Another thread's writes are shown at most once every kWritesRefreshGap
  // milliseconds: soon enough for a reader, and rarely enough that a thread
  // writing row after row (a pass raising alerts) does not keep the main
  // thread reading the whole table again for each row. The refresh comes at
  // once when the gap has passed, else when it passes.
  static void refreshForWrites(const std::shared_ptr<Shared>& shared) {
    const std::int64_t now = msg::tickCount64();
    const std::int64_t due = shared->lastRefreshAt + kWritesRefreshGap;
    if (now >= due) {
      shared->owner->refreshNow();
      return;
    }
    if (shared->timerArmed) return;
    if (!shared->writesTimer.handle())
      shared->writesTimer = msg::Window([weak = std::weak_ptr<Shared>(shared)](
                                            msg::HWND hwnd, msg::UINT message, msg::WPARAM wParam,
                                            msg::LPARAM lParam) {
        if (message != msg::WM_TIMER) return msg::DefWindowProc(hwnd, message, wParam, lParam);
        msg::KillTimer(hwnd, wParam);
        if (auto shared = weak.lock()) {
          std::lock_guard lock(shared->mu);
          shared->timerArmed = false;
          if (shared->owner) shared->owner->refreshNow();
        }
        return msg::LRESULT{0};
      });
    shared->timerArmed = msg::SetTimer(shared->writesTimer.handle(), kWritesTimerId, due - now);
    if (!shared->timerArmed) shared->owner->refreshNow();
  }
};

// ---- TDataLink ----------------------------------------------------------------

TDataLink::~TDataLink() {
  if (TDataSource* source = source_.exchange(nullptr)) source->removeLink(this);
}

void TDataLink::SetDataSource(TDataSource* source) {
  TDataSource* old = source_.load();
  if (old == source) return;
  if (old) old->removeLink(this);
  source_.store(source);
  if (source) source->addLink(this);
  if (IsMainThread() && OnEvent) OnEvent(TDataLinkEvent::ActiveChanged);
}

db::TTable* TDataLink::DataSet() const {
  TDataSource* source = source_.load();
  return source && source->Enabled() ? source->DataSet() : nullptr;
}

bool TDataLink::Active() const {
  db::TTable* dataSet = DataSet();
  return dataSet && dataSet->Active();
}

void TDataLink::RecordMoved() {
  if (TDataSource* source = source_.load()) source->notify(TDataLinkEvent::RecordChanged);
}

// ---- TDataSource --------------------------------------------------------------

const TClassInfo& TDataSource::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TDataSource>("TDataSource", &TComponent::StaticClass())
          .Property("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet)
          .Property("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled)
          .Build();
  return info;
}

TDataSource::TDataSource(TComponent* owner)
    : TComponent(owner), shared_(std::make_shared<Shared>()) {
  shared_->owner = this;
}

TDataSource::~TDataSource() {
  {
    std::lock_guard lock(shared_->mu);
    shared_->owner = nullptr;
  }
  // Outside the lock: destroying the window is a call to the main thread.
  shared_->writesTimer.reset();
  detach();
  std::lock_guard lock(linksMu_);
  for (TDataLink* link : links_) link->source_.store(nullptr);
  links_.clear();
}

db::TTable* TDataSource::DataSet() const {
  std::lock_guard lock(mu_);
  return dataSet_;
}

void TDataSource::SetDataSet(db::TTable* dataSet) {
  if (DataSet() == dataSet) return;
  detach();
  attach(dataSet);
  if (IsMainThread())
    activeMaybeChanged();
  else
    Shared::postRefresh(shared_);
}

bool TDataSource::Enabled() const {
  std::lock_guard lock(mu_);
  return enabled_;
}

void TDataSource::SetEnabled(bool enabled) {
  {
    std::lock_guard lock(mu_);
    if (enabled_ == enabled) return;
    enabled_ = enabled;
  }
  if (IsMainThread())
    activeMaybeChanged();
  else
    Shared::postRefresh(shared_);
}

db::TDataSetState TDataSource::State() const {
  db::TTable* dataSet = Enabled() ? DataSet() : nullptr;
  return dataSet ? dataSet->State() : db::TDataSetState::dsInactive;
}

void TDataSource::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != TOperation::opRemove || !component || component != DataSet()) return;
  // The table object is being freed and only its base is left: forget it
  // without calling it.
  db::TChangeSubscription old;
  {
    std::lock_guard lock(mu_);
    dataSet_ = nullptr;
    handlerId_ = 0;
    subscribedTo_.clear();
    old = std::move(subscription_);
  }
  old.Reset();
  if (IsMainThread())
    activeMaybeChanged();
  else
    Shared::postRefresh(shared_);
}

void TDataSource::attach(db::TTable* dataSet) {
  if (!dataSet) return;
  dataSet->FreeNotification(this);
  std::weak_ptr<Shared> weak = shared_;
  int id = dataSet->AddDataEventHandler([weak](db::TTable* table, db::TDataEvent event) {
    auto shared = weak.lock();
    if (!shared) return;
    std::lock_guard lock(shared->mu);
    if (shared->owner) shared->owner->dataEvent(table, event);
  });
  {
    std::lock_guard lock(mu_);
    dataSet_ = dataSet;
    handlerId_ = id;
  }
  subscribe();
}

void TDataSource::detach() {
  db::TTable* dataSet;
  int id;
  db::TChangeSubscription old;
  {
    std::lock_guard lock(mu_);
    dataSet = dataSet_;
    id = handlerId_;
    dataSet_ = nullptr;
    handlerId_ = 0;
    subscribedTo_.clear();
    old = std::move(subscription_);
  }
  old.Reset();  // outside the lock: it waits for a callback running elsewhere
  if (!dataSet) return;
  dataSet->RemoveDataEventHandler(id);
  dataSet->RemoveFreeNotification(this);
}

void TDataSource::subscribe() {
  db::TTable* dataSet = DataSet();
  if (!dataSet || !dataSet->Active()) return;
  std::string key;
  try {
    db::TDatabase* database = dataSet->Database();
    if (!database) return;
    key = database->FileName() + "|" + dataSet->TableName();
  } catch (const std::exception& e) {
    rtl::log::swallowed("data source subscription", e);
    return;
  }
  {
    std::lock_guard lock(mu_);
    if (dataSet_ != dataSet || subscribedTo_ == key) return;
  }
  std::weak_ptr<Shared> weak = shared_;
  db::TChangeSubscription fresh;
  try {
    fresh = dataSet->SubscribeChanges([weak](const std::string&) {
      auto shared = weak.lock();
      if (!shared) return;
      if (IsMainThread())
        Shared::postRefresh(shared);
      else
        Shared::postWritesRefresh(shared);
    });
  } catch (const std::exception& e) {
    rtl::log::swallowed("data source subscription", e);
    return;
  }
  db::TChangeSubscription old;
  {
    std::lock_guard lock(mu_);
    if (dataSet_ != dataSet) return;  // fresh ends as it leaves
    subscribedTo_ = key;
    old = std::move(subscription_);
    subscription_ = std::move(fresh);
  }
  old.Reset();
}

void TDataSource::dataEvent(db::TTable* dataSet, db::TDataEvent event) {
  if (!IsMainThread()) {
    // Only opening, closing and re-filtering concern the main thread's rows;
    // another thread's cursor moves nothing shown.
    if (event == db::TDataEvent::deDataSetChange) {
      subscribe();
      Shared::postRefresh(shared_);
    }
    return;
  }
  if (isQuiet(dataSet)) return;
  switch (event) {
    case db::TDataEvent::deDataSetChange:
      subscribe();
      if (!activeMaybeChanged()) notify(TDataLinkEvent::DataSetChanged);
      break;
    case db::TDataEvent::deScroll:
    case db::TDataEvent::deFieldChange:
      notify(TDataLinkEvent::RecordChanged);
      break;
    case db::TDataEvent::deStateChange:
      notify(TDataLinkEvent::EditingChanged);
      if (refreshDeferred_ && dataSet->State() == db::TDataSetState::dsBrowse)
        Shared::postRefresh(shared_);
      break;
  }
}

bool TDataSource::activeMaybeChanged() {
  db::TTable* dataSet = Enabled() ? DataSet() : nullptr;
  bool active = dataSet && dataSet->Active();
  if (active == lastActive_) return false;
  lastActive_ = active;
  notify(TDataLinkEvent::ActiveChanged);
  return true;
}

void TDataSource::refreshNow() {
  // Cleared before the table is read: a write from now on asks again.
  shared_->writesPending.store(false);
  if (shared_->timerArmed) {
    msg::KillTimer(shared_->writesTimer.handle(), kWritesTimerId);
    shared_->timerArmed = false;
  }
  shared_->lastRefreshAt = msg::tickCount64();
  if (activeMaybeChanged() || !lastActive_) return;
  db::TTable* dataSet = DataSet();
  if (dataSet->State() != db::TDataSetState::dsBrowse) {
    // Reading the row again would post or drop the edit under way.
    refreshDeferred_ = true;
    return;
  }
  refreshDeferred_ = false;
  {
    QuietScope quiet(dataSet);
    try {
      dataSet->Refresh();
    } catch (const std::exception& e) {
      rtl::log::swallowed("data source refresh", e);
    }
  }
  notify(TDataLinkEvent::DataSetChanged);
}

void TDataSource::addLink(TDataLink* link) {
  std::lock_guard lock(linksMu_);
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TDataSource::removeLink(TDataLink* link) {
  std::lock_guard lock(linksMu_);
  std::erase(links_, link);
}

void TDataSource::notify(TDataLinkEvent event) {
  std::vector<TDataLink*> links;
  {
    std::lock_guard lock(linksMu_);
    links = links_;
  }
  for (TDataLink* link : links) {
    {
      // A handler may have freed a control further down the list.
      std::lock_guard lock(linksMu_);
      if (std::find(links_.begin(), links_.end(), link) == links_.end()) continue;
    }
    if (!link->OnEvent) continue;
    try {
      link->OnEvent(event);
    } catch (...) {
      Application->HandleCurrentException(this, "data link");
    }
  }
}

// ---- QuietScope -----------------------------------------------------------------

TDataSource::QuietScope::QuietScope(db::TTable* dataSet) : dataSet_(dataSet) {
  quietTables().push_back(dataSet);
}

TDataSource::QuietScope::~QuietScope() {
  auto& q = quietTables();
  auto it = std::find(q.begin(), q.end(), dataSet_);
  if (it != q.end()) q.erase(it);
}

}  // namespace vcl
