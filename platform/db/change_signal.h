#pragma once
// Change signals per table: whoever shows a table (the data-aware controls,
// the web pages) subscribes to the table's name and hears of every change
// made through this layer in this process, whichever thread or table object
// made it. The callback runs on the writing thread, after the write (after
// the commit when the writer is inside a transaction); an observer that lives
// on another thread posts the news to it. Changes made by other processes
// are not signalled.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace db {

namespace detail {
struct ChangeObserver;
}

// Receives the table's name as the writer spelled it.
using TTableChangeEvent = std::function<void(const std::string& tableName)>;

// Keeps a subscription alive; destroying or resetting it ends it. Once
// Reset() has returned the callback no longer runs, and no call of it is in
// progress on another thread (a callback may end its own subscription).
class TChangeSubscription {
 public:
  TChangeSubscription() = default;
  ~TChangeSubscription();
  TChangeSubscription(TChangeSubscription&&) noexcept = default;
  TChangeSubscription& operator=(TChangeSubscription&& other) noexcept;
  TChangeSubscription(const TChangeSubscription&) = delete;
  TChangeSubscription& operator=(const TChangeSubscription&) = delete;

  void Reset();
  bool Active() const { return observer_ != nullptr; }

 private:
  friend TChangeSubscription subscribeTableChanges(const std::string&, std::string_view,
                                                   TTableChangeEvent);
  std::shared_ptr<detail::ChangeObserver> observer_;
};

// databaseFile is the database's file path (TDatabase::FileName()); table
// names are matched without regard to case.
TChangeSubscription subscribeTableChanges(const std::string& databaseFile,
                                          std::string_view tableName, TTableChangeEvent onChange);

namespace detail {
// Runs the observers of one table on the calling thread. An observer that
// raises is logged and the others still run: the write itself has been done.
void signalTableChanged(const std::string& databaseFile, const std::string& tableName);
}  // namespace detail

}  // namespace db
