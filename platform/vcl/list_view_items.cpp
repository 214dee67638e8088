// The items of a list view: its columns, items and the item list.

#include <mutex>

#include "platform/vcl/list_view.h"
#include "platform/vcl/view.h"

namespace vcl {
namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

}  // namespace

// ---- TListColumn, TListColumns ---------------------------------------------------

const TClassInfo& TListColumn::StaticClass() {
  // Built once, on the first call; C++ makes the initialization of a local static safe when
  // threads race to it.
  static const TClassInfo info =
      TClassBuilder<TListColumn>("TListColumn", &TPersistent::StaticClass())
          .Property("Caption", &TListColumn::Caption, &TListColumn::SetCaption)
          .Property("Width", &TListColumn::Width, &TListColumn::SetWidth)
          .Property("Alignment", &TListColumn::Alignment, &TListColumn::SetAlignment)
          .Build();
  return info;
}

std::string TListColumn::Caption() const {
  Lock lock(view_.itemsMutex());
  return caption_;
}
void TListColumn::SetCaption(const std::string& caption) {
  {
    Lock lock(view_.itemsMutex());
    caption_ = caption;
    // A caption is no part of any row, but only a full apply hands the widget its columns. Marking
    // single rows, or nothing, would leave the old header text in place.
    view_.rowsReshapedLocked();
  }
  // Called once the lock is released, so that event handlers never run under it.
  view_.itemsChanged(TCustomListView::kItemsAspect, {});
}
int TListColumn::Width() const {
  Lock lock(view_.itemsMutex());
  return width_;
}
void TListColumn::SetWidth(int width) {
  {
    Lock lock(view_.itemsMutex());
    // A negative width is stored as 0: SetWidth(-5) makes Width() return 0.
    width_ = std::max(width, 0);
  }
  // The State aspect alone makes UpdateView take all rows and columns again, so no
  // rowsReshapedLocked is needed here.
  view_.itemsChanged(aspect::State, {});
}
TAlignment TListColumn::Alignment() const {
  Lock lock(view_.itemsMutex());
  return alignment_;
}
void TListColumn::SetAlignment(TAlignment alignment) {
  {
    Lock lock(view_.itemsMutex());
    alignment_ = alignment;
    view_.rowsReshapedLocked();
  }
  view_.itemsChanged(TCustomListView::kItemsAspect, {});
}
int TListColumn::Index() const {
  Lock lock(view_.itemsMutex());
  const auto& list = view_.columns_->columns_;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  // Reached when the column is not in the view's list.
  return -1;
}

int TListColumns::Count() const {
  Lock lock(view_.itemsMutex());
  return static_cast<int>(columns_.size());
}

TListColumn* TListColumns::Items(int index) const {
  Lock lock(view_.itemsMutex());
  if (index < 0 || index >= static_cast<int>(columns_.size()))
    throw EComponentError("List index out of bounds (" + std::to_string(index) + ")");
  return columns_[static_cast<size_t>(index)].get();
}

TListColumn* TListColumns::Add() {
  TListColumn* column;
  {
    Lock lock(view_.itemsMutex());
    // make_unique cannot reach the private constructor; this class can, as a friend.
    columns_.push_back(std::unique_ptr<TListColumn>(new TListColumn(view_)));
    column = columns_.back().get();
    view_.rowsReshapedLocked();
  }
  view_.itemsChanged(TCustomListView::kItemsAspect, {});
  return column;
}

void TListColumns::Delete(int index) {
  {
    Lock lock(view_.itemsMutex());
    // Checked under the same lock as the erase, so the index cannot go stale between the two.
    if (index < 0 || index >= static_cast<int>(columns_.size()))
      throw EComponentError("List index out of bounds (" + std::to_string(index) + ")");
    // This also frees the column, so pointers to it dangle from here on.
    columns_.erase(columns_.begin() + index);
    view_.rowsReshapedLocked();
  }
  view_.itemsChanged(TCustomListView::kItemsAspect, {});
}

void TListColumns::Clear() {
  {
    Lock lock(view_.itemsMutex());
    columns_.clear();
    view_.rowsReshapedLocked();
  }
  view_.itemsChanged(TCustomListView::kItemsAspect, {});
}

// ---- TListItem ------------------------------------------------------------------

// The detail columns of an item, kept under the view's lock.
class TListItem::TSubItems : public TStrings {
 public:
  explicit TSubItems(TListItem& item) : item_(item) {}

  int Count() const override {
    Lock lock(item_.view_.itemsMutex());
    return static_cast<int>(lines_.size());
  }
  std::string Get(int index) const override {
    Lock lock(item_.view_.itemsMutex());
    CheckIndex(index, static_cast<int>(lines_.size()));
    return lines_[static_cast<size_t>(index)];
  }
  void Put(int index, const std::string& text) override {
    change([&] {
      CheckIndex(index, static_cast<int>(lines_.size()));
      lines_[static_cast<size_t>(index)] = text;
    });
  }
  void Insert(int index, const std::string& text) override {
    change([&] {
      // The limit is one higher than in Put: with 2 lines, index 2 is accepted and appends.
      CheckIndex(index, static_cast<int>(lines_.size()) + 1);
      lines_.insert(lines_.begin() + index, text);
    });
  }
  void Delete(int index) override {
    change([&] {
      CheckIndex(index, static_cast<int>(lines_.size()));
      lines_.erase(lines_.begin() + index);
    });
  }
  void Clear() override {
    change([&] { lines_.clear(); });
  }

  // Public because the row snapshots copy it directly, already holding the lock.
  std::vector<std::string> lines_;  // guarded by the view's lock

 private:
  // Runs an edit under the lock, marks the row for the widget, then notifies with the lock
  // released. If fn throws, the lock is freed and neither the mark nor the event happens.
  template <class F>
  void change(F&& fn) {
    {
      Lock lock(item_.view_.itemsMutex());
      fn();
      item_.view_.rowChangedLocked(item_.id_);
    }
    // The first false makes the note an OnChange rather than an OnSelectItem; detail columns
    // report ctText, as the caption does.
    item_.view_.itemsChanged(TCustomListView::kItemsAspect,
                             {{item_.id_, false, false, TItemChange::ctText}});
  }
  TListItem& item_;
};

const TClassInfo& TListItem::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TListItem>("TListItem", &TPersistent::StaticClass())
          .Property("Caption", &TListItem::Caption, &TListItem::SetCaption)
          .Property("ImageIndex", &TListItem::ImageIndex, &TListItem::SetImageIndex)
          .Build();
  return info;
}

TListItem::TListItem(TCustomListView& view, uint64_t id)
    : view_(view), id_(id), subItems_(std::make_unique<TSubItems>(*this)) {}

// Defined here because unique_ptr needs the complete TSubItems to delete it, and the header only
// declares that class.
TListItem::~TListItem() = default;

TListItems* TListItem::Owner() const {
  return view_.Items();
}

std::string TListItem::Caption() const {
  Lock lock(view_.itemsMutex());
  return caption_;
}

void TListItem::SetCaption(const std::string& caption) {
  {
    Lock lock(view_.itemsMutex());
    // Setting the same text costs no sort and raises no event.
    if (caption_ == caption) return;
    caption_ = caption;
    view_.rowChangedLocked(id_);
    if (view_.sortsByText()) {
      // During an update only the flag is set. Captions set on 1000 items between BeginUpdate and
      // EndUpdate thus lead to one sort, in EndUpdate.
      if (view_.updateCount_ > 0)
        view_.sortPending_ = true;
      else
        view_.sortLocked();
    }
  }
  view_.itemsChanged(TCustomListView::kItemsAspect, {{id_, false, false, TItemChange::ctText}});
}

TStrings* TListItem::SubItems() const {
  // No lock: the list object is made with the item and stays the same until the item goes. Its
  // methods take the lock themselves.
  return subItems_.get();
}

void TListItem::SetSubItems(TStrings* subItems) {
  // Null leaves the lines as they are, and so does passing the item its own list.
  if (subItems && subItems != subItems_.get()) subItems_->Assign(*subItems);
}

int TListItem::ImageIndex() const {
  Lock lock(view_.itemsMutex());
  return imageIndex_;
}

void TListItem::SetImageIndex(int index) {
  {
    Lock lock(view_.itemsMutex());
    if (imageIndex_ == index) return;
    imageIndex_ = index;
    view_.rowChangedLocked(id_);
  }
  view_.itemsChanged(TCustomListView::kItemsAspect, {{id_, false, false, TItemChange::ctImage}});
}

void* TListItem::Data() const {
  Lock lock(view_.itemsMutex());
  return data_;
}

void TListItem::SetData(void* data) {
  Lock lock(view_.itemsMutex());
  // No row mark and no event: the widget's snapshots do not carry this pointer.
  data_ = data;
}

bool TListItem::Selected() const {
  Lock lock(view_.itemsMutex());
  return selected_;
}

void TListItem::SetSelected(bool selected) {
  std::vector<TCustomListView::Note> notes;
  {
    Lock lock(view_.itemsMutex());
    // The events are only collected under the lock; itemsChanged raises them after it is released.
    view_.setSelectedLocked(this, selected, notes);
  }
  view_.itemsChanged(TCustomListView::kSelectionAspect, std::move(notes));
}

bool TListItem::Focused() const {
  Lock lock(view_.itemsMutex());
  return focused_;
}

void TListItem::SetFocused(bool focused) {
  std::vector<TCustomListView::Note> notes;
  {
    Lock lock(view_.itemsMutex());
    // Turning focus off counts only for the item that has it; otherwise SetFocused(false) on one
    // item would take the focus from another.
    if (focused)
      view_.setFocusedLocked(this, notes);
    else if (focused_)
      view_.setFocusedLocked(nullptr, notes);
  }
  view_.itemsChanged(TCustomListView::kSelectionAspect, std::move(notes));
}

bool TListItem::DropTarget() const {
  Lock lock(view_.itemsMutex());
  // The view keeps a single id, so at most one item is the drop target.
  return view_.dropTargetId_ == id_;
}

int TListItem::Index() const {
  return view_.Items()->IndexOf(this);
}

void TListItem::Delete() {
  view_.deleteItem(this);
}

// ---- TListItems -----------------------------------------------------------------

int TListItems::Count() const {
  Lock lock(view_.itemsMutex());
  return static_cast<int>(view_.list_.size());
}

TListItem* TListItems::Item(int index) const {
  Lock lock(view_.itemsMutex());
  if (index < 0 || index >= static_cast<int>(view_.list_.size()))
    throw EComponentError("List index out of bounds (" + std::to_string(index) + ")");
  return view_.list_[static_cast<size_t>(index)].get();
}

int TListItems::IndexOf(const TListItem* item) const {
  Lock lock(view_.itemsMutex());
  // A linear walk that compares addresses without reading the item, so null simply gives -1.
  for (size_t i = 0; i < view_.list_.size(); ++i)
    if (view_.list_[i].get() == item) return static_cast<int>(i);
  return -1;
}

TListItem* TListItems::Add() {
  return view_.insertItem(-1);
}

TListItem* TListItems::Insert(int index) {
  return view_.insertItem(index);
}

void TListItems::Delete(int index) {
  // Item throws for an index out of range, before anything is deleted.
  view_.deleteItem(Item(index));
}

void TListItems::Clear() {
  std::vector<std::unique_ptr<TListItem>> gone;
  {
    Lock lock(view_.itemsMutex());
    if (view_.list_.empty()) return;
    // The items leave the list under the lock but live on in gone, so that dispose can raise
    // OnDeletion for them outside it before freeing them.
    gone.swap(view_.list_);
    // The map holds raw pointers, so it must be emptied in the same locked step as the list, or
    // itemById could return an item already on its way out.
    view_.byId_.clear();
    view_.rowsReshapedLocked();
    // 0 means no target; item ids start at 1.
    view_.dropTargetId_ = 0;
  }
  view_.itemsChanged(TCustomListView::kItemsAspect | TCustomListView::kSelectionAspect, {});
  view_.dispose(std::move(gone));
}

void TListItems::BeginUpdate() {
  Lock lock(view_.itemsMutex());
  ++view_.updateCount_;
}

void TListItems::EndUpdate() {
  uint32_t pending = 0;
  {
    Lock lock(view_.itemsMutex());
    // An EndUpdate without a BeginUpdate is ignored, which keeps the count from going below 0.
    if (view_.updateCount_ == 0) return;
    // Updates nest: Begin, Begin, End, End counts 1, 2, 1, 0, and only the last End sorts and
    // notifies.
    if (--view_.updateCount_ == 0) {
      if (view_.sortPending_) {
        view_.sortLocked();
        // Sorting can move rows, so the widget must take the items again even if nothing else was
        // pending.
        view_.pendingAspects_ |= TCustomListView::kItemsAspect;
      }
      // Takes the gathered aspects and leaves 0 for the next update.
      std::swap(pending, view_.pendingAspects_);
    }
  }
  if (pending) view_.Changed(pending);
}

// ---- snapshots for the view ------------------------------------------------------

std::vector<TCustomListView::RowSnapshot> TCustomListView::RowsSnapshot() const {
  Lock lock(itemsMu_);
  std::vector<RowSnapshot> rows;
  rows.reserve(list_.size());
  // Rows come in list order, so a row's number in the widget's model matches the item's index at
  // this moment.
  for (const auto& item : list_)
    rows.push_back({item->id_, item->caption_, item->subItems_->lines_, item->imageIndex_,
                    item->selected_, item->focused_, item->id_ == dropTargetId_});
  return rows;
}

TCustomListView::RowChanges TCustomListView::takeRowChanges() {
  Lock lock(itemsMu_);
  RowChanges changes;
  // When everything changed, rows stays empty and UpdateView takes a RowsSnapshot instead.
  changes.allRows = allRowsChanged_;
  if (!changes.allRows) {
    changes.rows.reserve(changedRows_.size());
    // The set has no order, which applyRows allows for by finding each row by its id. Ids whose
    // item has since been deleted are skipped.
    for (uint64_t id : changedRows_)
      if (const TListItem* item = itemById(id))
        changes.rows.push_back({item->id_, item->caption_, item->subItems_->lines_,
                                item->imageIndex_, item->selected_, item->focused_,
                                item->id_ == dropTargetId_});
  }
  // Reset under the same lock as the copy: a change made after this is noted for the next call,
  // and none falls in between.
  allRowsChanged_ = false;
  changedRows_.clear();
  return changes;
}

std::vector<TCustomListView::ColumnSnapshot> TCustomListView::ColumnsSnapshot() const {
  Lock lock(itemsMu_);
  std::vector<ColumnSnapshot> columns;
  // Copies rather than pointers, so the widget can go on using them after the lock is released,
  // even if a column is deleted.
  for (const auto& c : columns_->columns_)
    columns.push_back({c->caption_, c->width_, c->alignment_});
  return columns;
}

}  // namespace vcl
