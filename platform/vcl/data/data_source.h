#pragma once
// Data sources and data links: how data-aware controls reach a table object.
//
// A data-aware control (grid, navigator, edit, label, memo) names a
// TDataSource; the data source names the table object. The controls show the
// main thread's cursor of that object: its current row is the grid's current
// row, the row an edit or a label shows, the row the navigator moves.
//
// What the controls hear, always on the main thread:
// - the main thread's cursor moving, its edit state or edit buffer changing
//   (the table object's data events, at once);
// - the object being opened, closed, re-filtered or re-ordered, on any thread;
// - the table being written by anyone in this process: another thread, another
//   table object on the same table (the table's change signal).
// The last two arrive on the writing thread and are posted to the main thread,
// coalesced; there the data source reads the current row again (unless the
// main thread's cursor is editing: then once it stops) and tells its links.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/db/table.h"
#include "platform/vcl/core/class_builder.h"
#include "platform/vcl/core/component.h"

namespace vcl {

class TDataSource;

enum class TDataLinkEvent {
  // The source was enabled or disabled, got another data set, or its data set
  // was opened or closed.
  ActiveChanged,
  // The rows may have changed: refreshed, re-filtered, re-ordered, emptied, or
  // written by anyone.
  DataSetChanged,
  // The main thread's cursor reached another row, or a field of its edit
  // buffer was set.
  RecordChanged,
  // The main thread's cursor entered or left the edit or insert state.
  EditingChanged,
};

// A control's tie to a data source. Main thread for everything but
// SetDataSource, DataSource and the OnEvent assignment at construction.
class TDataLink {
 public:
  TDataLink() = default;
  ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return source_.load(); }
  void SetDataSource(TDataSource* source);
  // The source's data set while the source is enabled; else nullptr.
  db::TTable* DataSet() const;
  // Enabled source, a data set, and the data set open.
  bool Active() const;
  // Tells every link of the source (this one included) that the main
  // thread's cursor stands on another row: a control that moved it quietly.
  void RecordMoved();

  // Heard on the main thread.
  std::function<void(TDataLinkEvent event)> OnEvent;

 private:
  friend class TDataSource;
  std::atomic<TDataSource*> source_{nullptr};
};

class TDataSource : public TComponent {
  VCL_CLASS(TDataSource)
 public:
  explicit TDataSource(TComponent* owner);
  ~TDataSource() override;

  db::TTable* DataSet() const;
  void SetDataSet(db::TTable* dataSet);
  // A disabled source shows nothing: its controls are inactive.
  bool Enabled() const;
  void SetEnabled(bool enabled);
  // dsInactive while disabled, without data set or with it closed; else the
  // main thread's edit state.
  db::TDataSetState State() const;

  // For the controls: while a scope is alive the main thread's events of
  // dataSet reach no link of any source (a control walking the rows).
  class QuietScope {
   public:
    explicit QuietScope(db::TTable* dataSet);
    ~QuietScope();
    QuietScope(const QuietScope&) = delete;
    QuietScope& operator=(const QuietScope&) = delete;

   private:
    db::TTable* dataSet_;
  };

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TDataLink;
  struct Shared;

  void addLink(TDataLink* link);
  void removeLink(TDataLink* link);
  void notify(TDataLinkEvent event);
  void attach(db::TTable* dataSet);
  void detach();
  // A data event of the table object, on the thread that caused it.
  void dataEvent(db::TTable* dataSet, db::TDataEvent event);
  // (Re)subscribes to the change signal of the open data set's table.
  void subscribe();
  void refreshNow();
  // Tells the links when the source became active or inactive; true then.
  bool activeMaybeChanged();

  std::shared_ptr<Shared> shared_;
  mutable std::mutex mu_;
  db::TTable* dataSet_ = nullptr;
  bool enabled_ = true;
  int handlerId_ = 0;
  std::string subscribedTo_;
  db::TChangeSubscription subscription_;

  std::mutex linksMu_;
  std::vector<TDataLink*> links_;

  // Main thread only.
  bool lastActive_ = false;
  bool refreshDeferred_ = false;
};

}  // namespace vcl
