/*
 * Keeps the lines, the selected index and the sort flag under one lock and turns changes to them
 * into view updates. The TStrings adapter and the control's own methods meet in insertItem and
 * deleteItem, which edit items_ under StateMutex, move itemIndex_ along and lower firstChanged_.
 * They then release the lock and call notify, which either calls ItemsChanged or, between
 * BeginUpdate and EndUpdate, leaves a note for SetUpdateState to flush. A user's choice enters
 * through ViewSelect, which ends in UserSelected. A view fetches what it lacks with
 * ItemsChangedSince.
 */
#include "platform/vcl/list_control.h"

#include <algorithm>

#include "platform/runtime/strings.h"

namespace vcl {
namespace {

// Lists sort as the platform's list boxes did: letter case ignored.
int compareItems(std::string_view a, std::string_view b) {
  return rtl::CompareText(a, b);
}

}  // namespace

// The lines as a TStrings: every call goes to the control's list.
class TCustomListControl::TListItems : public TStrings {
 public:
  explicit TListItems(TCustomListControl& owner) : owner_(owner) {}

  int Count() const override { return owner_.ItemCount(); }
  std::string Get(int index) const override {
    // The check and the read share one lock, so another thread cannot delete the line between
    // them.
    std::lock_guard lock(owner_.StateMutex());
    CheckIndex(index, static_cast<int>(owner_.items_.size()));
    return owner_.items_[static_cast<size_t>(index)].text;
  }
  void Put(int index, const std::string& text) override {
    {
      std::lock_guard lock(owner_.StateMutex());
      CheckIndex(index, static_cast<int>(owner_.items_.size()));
      owner_.items_[static_cast<size_t>(index)].text = text;
      owner_.changedFrom(static_cast<size_t>(index));
    }
    // The line keeps its place, its object and the selection.
    owner_.notify(false);
  }
  TObject* GetObject(int index) const override {
    std::lock_guard lock(owner_.StateMutex());
    CheckIndex(index, static_cast<int>(owner_.items_.size()));
    return owner_.items_[static_cast<size_t>(index)].object;
  }
  // Neither marks the line changed nor notifies, so a copy of the line that a view has fetched
  // keeps the earlier object until it is fetched again.
  void PutObject(int index, TObject* object) override {
    std::lock_guard lock(owner_.StateMutex());
    CheckIndex(index, static_cast<int>(owner_.items_.size()));
    owner_.items_[static_cast<size_t>(index)].object = object;
  }
  void Insert(int index, const std::string& text) override {
    owner_.insertItem(index, text, nullptr, false);
  }
  // The -1 is a placeholder: with append set, insertItem works out the position under its own
  // lock.
  int Add(const std::string& text) override { return owner_.insertItem(-1, text, nullptr, true); }
  void Delete(int index) override { owner_.deleteItem(index); }
  void Clear() override { owner_.Clear(); }

 protected:
  // Calls nest by count, and the step from 1 to 0 flushes if something is pending. Two Adds in one
  // block thus give one ItemsChanged, with selection true if either moved the selected line.
  void SetUpdateState(bool updating) override {
    bool flush = false, selection = false;
    {
      std::lock_guard lock(owner_.StateMutex());
      if (updating) {
        ++owner_.updating_;
      } else if (owner_.updating_ > 0 && --owner_.updating_ == 0 && owner_.pending_) {
        flush = true;
        selection = owner_.pendingSelection_;
        owner_.pending_ = owner_.pendingSelection_ = false;
      }
    }
    // Called after the lock is released and the pending flags are reset, so a change made
    // meanwhile by another thread is reported on its own.
    if (flush) owner_.ItemsChanged(selection);
  }

 private:
  TCustomListControl& owner_;
};

const TClassInfo& TCustomListControl::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TCustomListControl>("TCustomListControl", &TWinControl::StaticClass())
          .Property("Items", &TCustomListControl::Items, &TCustomListControl::SetItems)
          .Property("ItemIndex", &TCustomListControl::ItemIndex, &TCustomListControl::SetItemIndex)
          .Property("Sorted", &TCustomListControl::Sorted, &TCustomListControl::SetSorted)
          .Build();
  return info;
}

// TListItems just stores the reference, so it can be made before items_ and the later members
// exist.
TCustomListControl::TCustomListControl(TComponent* owner)
    : TWinControl(owner), strings_(std::make_unique<TListItems>(*this)) {
  SetTabStop(true);
  SetColor(clWindow);
}

// Defined here because the unique_ptr needs the complete TListItems to delete it, and that class
// is private to this source.
TCustomListControl::~TCustomListControl() = default;

TStrings* TCustomListControl::Items() const {
  return strings_.get();
}

void TCustomListControl::SetItems(TStrings* items) {
  if (items && items != strings_.get()) strings_->Assign(*items);
}

int TCustomListControl::ItemCount() const {
  std::lock_guard lock(StateMutex());
  return static_cast<int>(items_.size());
}

int TCustomListControl::ItemIndex() const {
  return Get(itemIndex_);
}

void TCustomListControl::SetItemIndex(int index) {
  bool changed;
  {
    std::lock_guard lock(StateMutex());
    // While loading, the items may come after the index.
    if (!IsLoading() && (index < 0 || index >= static_cast<int>(items_.size()))) index = -1;
    // With 3 lines, index 5 has become -1 by now, so setting 5 while nothing is selected counts as
    // no change.
    changed = itemIndex_ != index;
    itemIndex_ = index;
  }
  if (changed) notify(true);
}

void TCustomListControl::Loaded() {
  TWinControl::Loaded();
  {
    std::lock_guard lock(StateMutex());
    if (itemIndex_ >= static_cast<int>(items_.size())) itemIndex_ = -1;
  }
  ItemsChanged(true);
}

bool TCustomListControl::Sorted() const {
  return Get(sorted_);
}

// Sorts positions instead of the lines, so that the selected line can be followed. With "b"
// (selected) and "a", order becomes {1, 0} and the selection moves from 0 to 1. Switching sorting
// off leaves the lines where they are.
void TCustomListControl::SetSorted(bool sorted) {
  {
    std::lock_guard lock(StateMutex());
    if (sorted_ == sorted) return;
    sorted_ = sorted;
    if (!sorted) return;
    std::vector<size_t> order(items_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
      return compareItems(items_[a].text, items_[b].text) < 0;
    });
    std::vector<Item> sortedItems;
    sortedItems.reserve(items_.size());
    int newIndex = -1;
    for (size_t i : order) {
      // The size before push_back is the place the line is about to get; an itemIndex_ of -1
      // matches no line and stays -1.
      if (static_cast<int>(i) == itemIndex_) newIndex = static_cast<int>(sortedItems.size());
      sortedItems.push_back(std::move(items_[i]));
    }
    items_ = std::move(sortedItems);
    itemIndex_ = newIndex;
    changedFrom(0);
  }
  notify(true);
}

// The binary search needs items_ to be in compareItems order already. Adding "b" to "a", "B", "c"
// gives 2, after its equal.
int TCustomListControl::sortedPosition(const std::string& text) const {
  // After the last line that does not sort after the new one.
  auto it = std::upper_bound(
      items_.begin(), items_.end(), text,
      [](const std::string& t, const Item& item) { return compareItems(t, item.text) < 0; });
  return static_cast<int>(it - items_.begin());
}

int TCustomListControl::insertItem(int index, const std::string& text, TObject* object,
                                   bool append) {
  bool selectionMoved;
  {
    std::lock_guard lock(StateMutex());
    if (append) index = sorted_ ? sortedPosition(text) : static_cast<int>(items_.size());
    // An index equal to the size is valid and appends. The throw comes before anything has
    // changed.
    if (index < 0 || index > static_cast<int>(items_.size()))
      throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    Item item;
    item.text = text;
    item.object = object;
    PrepareItem(item);
    items_.insert(items_.begin() + index, std::move(item));
    changedFrom(static_cast<size_t>(index));
    selectionMoved = itemIndex_ >= index;
    if (selectionMoved) ++itemIndex_;
  }
  notify(selectionMoved);
  return index;
}

void TCustomListControl::deleteItem(int index) {
  bool selectionChanged;
  {
    std::lock_guard lock(StateMutex());
    if (index < 0 || index >= static_cast<int>(items_.size()))
      throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    items_.erase(items_.begin() + index);
    changedFrom(static_cast<size_t>(index));
    selectionChanged = itemIndex_ >= index;
    if (itemIndex_ == index)
      itemIndex_ = -1;
    else if (itemIndex_ > index)
      --itemIndex_;
  }
  notify(selectionChanged);
}

void TCustomListControl::Clear() {
  {
    std::lock_guard lock(StateMutex());
    if (items_.empty() && itemIndex_ == -1) return;
    items_.clear();
    itemIndex_ = -1;
    changedFrom(0);
  }
  notify(true);
}

void TCustomListControl::AddItem(const std::string& item, TObject* object) {
  insertItem(-1, item, object, true);
}

void TCustomListControl::DeleteSelected() {
  int index = ItemIndex();
  // While the form loads, the index may lie past the end; the check makes that do nothing instead
  // of throwing.
  if (index >= 0 && index < ItemCount()) deleteItem(index);
}

std::vector<TCustomListControl::Item> TCustomListControl::ItemsSnapshot() const {
  std::lock_guard lock(StateMutex());
  return items_;
}

std::vector<TCustomListControl::Item> TCustomListControl::ItemsChangedSince(size_t shown,
                                                                           size_t& from) {
  std::lock_guard lock(StateMutex());
  // If a view shows 10 lines and one is appended, from is 10 and one line is returned. If the last
  // of 10 is deleted, from is 9 and the result is empty, which tells the view to cut its tail.
  from = std::min({firstChanged_, shown, items_.size()});
  // Resets the one shared mark, so a second caller would miss the changes already handed to the
  // first.
  firstChanged_ = items_.size();
  return {items_.begin() + static_cast<std::ptrdiff_t>(from), items_.end()};
}

void TCustomListControl::notify(bool selectionChanged) {
  {
    std::lock_guard lock(StateMutex());
    if (updating_ > 0) {
      pending_ = true;
      pendingSelection_ = pendingSelection_ || selectionChanged;
      return;
    }
  }
  ItemsChanged(selectionChanged);
}

void TCustomListControl::ItemsChanged(bool selectionChanged) {
  Changed(kItemsAspect | (selectionChanged ? aspect::State : 0u));
}

// Does not compare with the old index, so choosing the selected line again raises the events
// again. The view is updated before the handlers run.
void TCustomListControl::ViewSelect(int index) {
  {
    std::lock_guard lock(StateMutex());
    if (index < 0 || index >= static_cast<int>(items_.size())) return;
    itemIndex_ = index;
  }
  ItemsChanged(true);
  UserSelected();
}

void TCustomListControl::DefaultKeyDown(uint16_t key, TShiftState) {
  int count = ItemCount();
  if (count == 0) return;
  int index = ItemIndex();
  int next = index;
  switch (key) {
    case VK_UP:
      next = index < 0 ? 0 : index - 1;
      break;
    case VK_DOWN:
      next = index + 1;
      break;
    case VK_HOME:
      next = 0;
      break;
    case VK_END:
      next = count - 1;
      break;
    case VK_PRIOR:
      next = index < 0 ? 0 : index - PageLines();
      break;
    case VK_NEXT:
      next = index + PageLines();
      break;
    default:
      return;
  }
  next = std::clamp(next, 0, count - 1);
  if (next != index) ViewSelect(next);
}

}  // namespace vcl
