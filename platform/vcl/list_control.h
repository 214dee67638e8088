#pragma once
// TCustomListControl: the list of items that list boxes and combo boxes
// share, with the selected item (ItemIndex).
//
// The items are kept in the control, so a worker thread may append a line
// (an external test's output) or read the selection while the main thread
// shows the list. Items() is a TStrings whose every call reads or changes
// that list under the control's lock. The selection follows its item when
// lines are inserted, deleted or sorted before it; deleting the selected
// line leaves nothing selected.
//
// Setting ItemIndex in code raises no event; a choice made by the user (a
// click on a line, the arrow keys) raises the class's events (OnClick of a
// list box; OnClick and OnSelect or OnChange of a combo box).

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/buttons.h"
#include "platform/vcl/core/string_list.h"
#include "platform/vcl/win_control.h"

namespace vcl {

class TCustomListControl : public TWinControl {
  VCL_CLASS(TCustomListControl)
 public:
  explicit TCustomListControl(TComponent* owner);
  ~TCustomListControl() override;

  // The lines; assigning copies them.
  TStrings* Items() const;
  void SetItems(TStrings* items);
  int ItemCount() const;

  // The selected line, -1 for none. An index outside the list selects
  // nothing (while the form loads it is kept until Loaded, when the items
  // are there).
  int ItemIndex() const;
  virtual void SetItemIndex(int index);

  // Keeps the lines in alphabetical order (letter case ignored); Add puts a
  // line at its place, Insert where it is told.
  bool Sorted() const;
  void SetSorted(bool sorted);

  void Clear();
  void AddItem(const std::string& item, TObject* object);
  // Deletes the selected line; nothing when none is selected.
  void DeleteSelected();

  // The user chose a line (view, keys): selects it and raises the events.
  void ViewSelect(int index);
  // Arrow keys, Home, End, Page Up and Page Down move the selection when
  // there is no widget to do it.
  void DefaultKeyDown(uint16_t key, TShiftState shift) override;

 protected:
  // One line. state is a check list's check; extra is what a descendant
  // keeps with each line (the extended combo box's item object).
  struct Item {
    std::string text;
    TObject* object = nullptr;
    TCheckBoxState state = TCheckBoxState::cbUnchecked;
    std::shared_ptr<TPersistent> extra;
  };

  // The view aspect of the lines themselves (State stands for the selection).
  static constexpr uint32_t kItemsAspect = 1u << 9;

  // A copy of the lines, taken under the lock (for views and painting).
  std::vector<Item> ItemsSnapshot() const;
  // For a view that shows the first `shown` lines as they were at its last
  // call: the index from which its lines are out of date (from) and a copy
  // of the lines from there. Lines appended one by one thus cost the view
  // only the new ones. Changes made through WithItems are not tracked.
  std::vector<Item> ItemsChangedSince(size_t shown, size_t& from);
  // Runs fn on the lines under the lock; true to report them changed.
  template <class F>
  auto WithItems(F&& fn) const {
    std::lock_guard lock(StateMutex());
    return fn(items_);
  }
  template <class F>
  auto WithItems(F&& fn) {
    std::lock_guard lock(StateMutex());
    return fn(items_);
  }

  // The lines or the selection changed (any thread, outside the lock): the
  // base brings the view up to date; combo boxes also follow with the text.
  virtual void ItemsChanged(bool selectionChanged);
  // A line is about to become part of the list (a new Item).
  virtual void PrepareItem(Item& item) { (void)item; }
  // Raised after a choice of the user changed (or confirmed) the selection.
  virtual void UserSelected() = 0;
  // How many lines Page Up and Page Down move.
  virtual int PageLines() const { return 8; }

  void Loaded() override;

 private:
  class TListItems;
  int sortedPosition(const std::string& text) const;  // under the lock
  // Inserts at index, or (append) at the end or, sorted, at its place; the
  // index it got.
  int insertItem(int index, const std::string& text, TObject* object, bool append);
  void deleteItem(int index);
  void notify(bool selectionChanged);
  void changedFrom(size_t index) { firstChanged_ = std::min(firstChanged_, index); }  // locked

  std::unique_ptr<TListItems> strings_;
  std::vector<Item> items_;
  int itemIndex_ = -1;
  bool sorted_ = false;
  int updating_ = 0;  // BeginUpdate of Items: changes are shown at EndUpdate
  bool pending_ = false;
  bool pendingSelection_ = false;
  size_t firstChanged_ = 0;  // the first line changed since ItemsChangedSince
};

}  // namespace vcl
