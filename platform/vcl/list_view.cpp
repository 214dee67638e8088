// A list view: its properties, sorting, selection and focus, the events it
// raises and its layout without a widget. The items live in
// list_view_items.cpp, the Qt side in list_view_widget.cpp.

#include "platform/vcl/list_view.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>
#include <string>

#include "platform/runtime/strings.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/view.h"

namespace vcl {
namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Ranks a byte for CompareCaptions: other characters 0, digits 1, letters 2. Bytes from 0x80 up,
// which make up non-ASCII UTF-8 characters, are tested first and get 3, so the locale's idea of a
// letter has no say in them.
int charClass(unsigned char c) {
  if (c >= 0x80) return 3;
  if (std::isalpha(c)) return 2;
  if (std::isdigit(c)) return 1;
  return 0;
}

// Left free on each side by headlessRect, so the client size is the control's less twice this.
constexpr int kBorder = 2;

}  // namespace

// ---- caption order ------------------------------------------------------------

int CompareCaptions(std::string_view a, std::string_view b) {
  // Compares byte by byte over the common length, so digits count as characters and not as
  // numbers: "item10" comes before "item2".
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    int ka = charClass(ca), kb = charClass(cb);
    // The class outweighs the character code: ':' sorts before '1' although its code is higher.
    if (ka != kb) return ka < kb ? -1 : 1;
    int fa = std::tolower(ca), fb = std::tolower(cb);
    if (fa != fb) return fa < fb ? -1 : 1;
  }
  // Length is settled before letter case: "AB" comes before "abc" as the shorter, and case decides
  // just between captions of equal length.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // Equal but for letter case: the lower-case letter first.
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return std::islower(static_cast<unsigned char>(a[i])) ? -1 : 1;
  // Reached for identical strings only, so 0 means the same bytes and the order is total.
  return 0;
}

// ---- TCustomListView --------------------------------------------------------------

const TClassInfo& TCustomListView::StaticClass() {
  using C = TCustomListView;
  static const TClassInfo info =
      TClassBuilder<C>("TCustomListView", &TWinControl::StaticClass())
          .Property("ViewStyle", &C::ViewStyle, &C::SetViewStyle)
          .Property("ShowColumnHeaders", &C::ShowColumnHeaders, &C::SetShowColumnHeaders)
          .Property("ColumnClick", &C::ColumnClick, &C::SetColumnClick)
          .Property("MultiSelect", &C::MultiSelect, &C::SetMultiSelect)
          .Property("ReadOnly", &C::ReadOnly, &C::SetReadOnly)
          .Property("RowSelect", &C::RowSelect, &C::SetRowSelect)
          .Property("HideSelection", &C::HideSelection, &C::SetHideSelection)
          .Property("SortType", &C::SortType, &C::SetSortType)
          .Property("SmallImages", &C::SmallImages, &C::SetSmallImages)
          .Property("LargeImages", &C::LargeImages, &C::SetLargeImages)
          .Build();
  return info;
}

const TClassInfo& TListView::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TListView>("TListView", &TCustomListView::StaticClass()).Build();
  return info;
}

TCustomListView::TCustomListView(TComponent* owner)
    : TWinControl(owner),
      items_(std::make_unique<TListItems>(*this)),
      columns_(std::make_unique<TListColumns>(*this)) {
  SetBounds(0, 0, 250, 150);
  SetTabStop(true);
  SetColor(clWindow);
  smallLink_.OnChange = [this](TObject*) { imagesChanged(); };
  largeLink_.OnChange = [this](TObject*) { imagesChanged(); };
}

// The view goes before the items, so that no widget is left to ask for rows being freed. byId_
// holds plain pointers to what list_ owns and is emptied first. dispose is not called, so
// OnDeletion is not raised from here.
TCustomListView::~TCustomListView() {
  ReleaseImages(this, SmallImages(), smallLink_);
  ReleaseImages(this, LargeImages(), largeLink_);
  DestroyView();
  Lock lock(itemsMu_);
  byId_.clear();
  list_.clear();
}

// ---- properties ---------------------------------------------------------------

TViewStyle TCustomListView::ViewStyle() const {
  return Get(viewStyle_);
}
void TCustomListView::SetViewStyle(TViewStyle style) {
  // Put tells whether the value differed, so setting the same style again causes no update.
  if (Put(viewStyle_, style)) Changed(aspect::State | kItemsAspect);
}
bool TCustomListView::ShowColumnHeaders() const {
  return Get(showColumnHeaders_);
}
void TCustomListView::SetShowColumnHeaders(bool show) {
  if (Put(showColumnHeaders_, show)) Changed(aspect::State);
}
bool TCustomListView::ColumnClick() const {
  return Get(columnClick_);
}
void TCustomListView::SetColumnClick(bool columnClick) {
  if (Put(columnClick_, columnClick)) Changed(aspect::State);
}
bool TCustomListView::MultiSelect() const {
  return Get(multiSelect_);
}
// Switching it off with items 1, 3 and 4 selected keeps 1 and collects notes for 3 and 4, which
// are raised once the lock is released. Switching it on leaves the selection alone.
void TCustomListView::SetMultiSelect(bool multiSelect) {
  if (!Put(multiSelect_, multiSelect)) return;
  if (!multiSelect) {
    // One selected item at most: the first keeps it.
    std::vector<Note> notes;
    {
      Lock lock(itemsMu_);
      bool first = true;
      for (auto& item : list_)
        if (item->selected_) {
          if (!first) setSelectedLocked(item.get(), false, notes);
          first = false;
        }
    }
    itemsChanged(kSelectionAspect, std::move(notes));
  }
  Changed(aspect::State);
}
bool TCustomListView::ReadOnly() const {
  return Get(readOnly_);
}
void TCustomListView::SetReadOnly(bool readOnly) {
  Put(readOnly_, readOnly);
}
bool TCustomListView::RowSelect() const {
  return Get(rowSelect_);
}
void TCustomListView::SetRowSelect(bool rowSelect) {
  if (Put(rowSelect_, rowSelect)) Changed(aspect::State);
}
bool TCustomListView::HideSelection() const {
  return Get(hideSelection_);
}
void TCustomListView::SetHideSelection(bool hide) {
  if (Put(hideSelection_, hide)) Changed(aspect::Color);
}
TSortType TCustomListView::SortType() const {
  return Get(sortType_);
}
// A change to stText or stBoth sorts at once; the other types are just stored and the present
// order stays.
void TCustomListView::SetSortType(TSortType sortType) {
  if (!Put(sortType_, sortType)) return;
  if (sortsByText()) AlphaSort();
}
bool TCustomListView::sortsByText() const {
  TSortType s = SortType();
  return s == TSortType::stText || s == TSortType::stBoth;
}

TCustomImageList* TCustomListView::SmallImages() const {
  return Get(smallImages_);
}
TCustomImageList* TCustomListView::LargeImages() const {
  return Get(largeImages_);
}

void TCustomListView::SetSmallImages(TCustomImageList* images) {
  TCustomImageList* old = SmallImages();
  if (old == images) return;
  // The lambda sets the field from inside ReplaceImages, so by the time imagesChanged runs the
  // view reads the new list.
  ReplaceImages(this, old, images, smallLink_, [&] { Put(smallImages_, images); });
  imagesChanged();
}

void TCustomListView::SetLargeImages(TCustomImageList* images) {
  TCustomImageList* old = LargeImages();
  if (old == images) return;
  ReplaceImages(this, old, images, largeLink_, [&] { Put(largeImages_, images); });
  imagesChanged();
}

// The size of the images enters the row and cell sizes, as in headlessRect, so both the rows and
// the general state are reported.
void TCustomListView::imagesChanged() {
  Changed(kItemsAspect | aspect::State);
}

// Drops the pointer to an image list that is being removed, so that later painting and layout do
// not reach a dead object.
void TCustomListView::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation != TOperation::opRemove || !component) return;
  bool changed = false;
  if (component == SmallImages()) changed = Put(smallImages_, nullptr);
  // Put stands before the || so that it runs even when changed is already true: one list may serve
  // as both small and large images.
  if (component == LargeImages()) changed = Put(largeImages_, nullptr) || changed;
  if (changed) imagesChanged();
}

// ---- items ----------------------------------------------------------------------

TListItem* TCustomListView::insertItem(int index) {
  TListItem* item;
  {
    Lock lock(itemsMu_);
    // A negative index means append. An index equal to the size is valid too; a larger one throws
    // before an item is made.
    if (index < 0) index = static_cast<int>(list_.size());
    if (index > static_cast<int>(list_.size()))
      throw EComponentError("List index out of bounds (" + std::to_string(index) + ")");
    auto owned = std::unique_ptr<TListItem>(new TListItem(*this, nextId_++));
    // The plain pointer is taken before owned is moved into list_. From then on list_ owns the
    // item, and the pointer returned is good until the item is deleted.
    item = owned.get();
    list_.insert(list_.begin() + index, std::move(owned));
    byId_.emplace(item->id_, item);
    // The rows behind the new one have shifted, so marking single rows would not do.
    rowsReshapedLocked();
  }
  itemsChanged(kItemsAspect, {});
  return item;
}

// The item is searched for by address and not dereferenced until found, so a pointer that is not
// in the list is ignored.
void TCustomListView::deleteItem(TListItem* item) {
  std::vector<std::unique_ptr<TListItem>> gone;
  {
    Lock lock(itemsMu_);
    auto it =
        std::find_if(list_.begin(), list_.end(), [item](const auto& p) { return p.get() == item; });
    if (it == list_.end()) return;
    if (dropTargetId_ == item->id_) dropTargetId_ = 0;
    byId_.erase(item->id_);
    // Ownership moves to gone, so the item is out of the list and the index but still alive while
    // OnDeletion looks at it. It is freed once dispose is done with the vector.
    gone.push_back(std::move(*it));
    list_.erase(it);
    rowsReshapedLocked();
  }
  itemsChanged(kItemsAspect | kSelectionAspect, {});
  dispose(std::move(gone));
}

// Takes the items by value, so they are freed here with or without a handler. The handler is
// copied first, so that one which reassigns OnDeletion does not destroy itself while running.
void TCustomListView::dispose(std::vector<std::unique_ptr<TListItem>> gone) {
  if (!OnDeletion) return;
  TLVDeletedEvent handler = OnDeletion;
  for (const auto& item : gone) handler(this, item.get());
}

void TCustomListView::Clear() {
  Items()->Clear();
}

// Returns null for an id that is gone, which is how late notes and widget messages are recognised.
// The mutex is recursive, so callers may already hold it.
TListItem* TCustomListView::itemById(uint64_t id) const {
  Lock lock(itemsMu_);
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

// Needs itemsMu_ held. Selection and focus are flags in the items and so travel with them; the
// stable sort keeps items with identical captions in their present order.
void TCustomListView::sortLocked() {
  sortPending_ = false;
  rowsReshapedLocked();
  std::stable_sort(list_.begin(), list_.end(), [](const auto& a, const auto& b) {
    return CompareCaptions(a->caption_, b->caption_) < 0;
  });
}

bool TCustomListView::AlphaSort() {
  {
    Lock lock(itemsMu_);
    sortLocked();
  }
  itemsChanged(kItemsAspect, {});
  return true;
}

TListItem* TCustomListView::FindCaption(int startIndex, std::string_view value, bool partial,
                                        bool inclusive, bool wrap) const {
  Lock lock(itemsMu_);
  int n = static_cast<int>(list_.size());
  if (n == 0) return nullptr;
  // With 5 items and startIndex 2, not inclusive, the search takes 3 and 4, then with wrap 0, 1
  // and 2, so the start item comes last. A startIndex of -1 begins at 0.
  int first = std::max(0, inclusive ? startIndex : startIndex + 1);
  auto matches = [&](const TListItem& item) {
    std::string_view caption = item.caption_;
    // A partial match compares the beginning of the caption, so an empty value matches the first
    // item looked at.
    if (partial)
      return caption.size() >= value.size() &&
             rtl::SameText(caption.substr(0, value.size()), value);
    return rtl::SameText(caption, value);
  };
  for (int i = first; i < n; ++i)
    if (matches(*list_[static_cast<size_t>(i)])) return list_[static_cast<size_t>(i)].get();
  // min guards against a startIndex past the end: with 5 items and startIndex 9 the loop above
  // finds nothing and this one covers 0 to 4.
  if (wrap)
    for (int i = 0; i < std::min(first, n); ++i)
      if (matches(*list_[static_cast<size_t>(i)])) return list_[static_cast<size_t>(i)].get();
  return nullptr;
}

// ---- selection and focus ------------------------------------------------------------

void TCustomListView::setSelectedLocked(TListItem* item, bool selected, std::vector<Note>& notes) {
  // Without MultiSelect, selecting an item first clears the others. Moving from A to B leaves the
  // notes: A select false, A state, B select true, B state. raise turns select notes into
  // OnSelectItem and state notes into OnChange.
  if (selected && !MultiSelect())
    for (auto& other : list_)
      if (other.get() != item && other->selected_) {
        other->selected_ = false;
        notes.push_back({other->id_, true, false, TItemChange::ctState});
        notes.push_back({other->id_, false, false, TItemChange::ctState});
      }
  // A null item, or one already in the wanted state, adds no note of its own; the others have been
  // cleared by then.
  if (!item || item->selected_ == selected) return;
  item->selected_ = selected;
  notes.push_back({item->id_, true, selected, TItemChange::ctState});
  notes.push_back({item->id_, false, false, TItemChange::ctState});
}

// Keeps at most one item focused; null takes the focus from whichever has it. Needs itemsMu_ held,
// and the caller raises the notes after releasing it.
void TCustomListView::setFocusedLocked(TListItem* item, std::vector<Note>& notes) {
  for (auto& other : list_)
    if (other.get() != item && other->focused_) {
      other->focused_ = false;
      notes.push_back({other->id_, false, false, TItemChange::ctState});
    }
  if (item && !item->focused_) {
    item->focused_ = true;
    notes.push_back({item->id_, false, false, TItemChange::ctState});
  }
}

// With several selected, this is the first in list order.
TListItem* TCustomListView::Selected() const {
  Lock lock(itemsMu_);
  for (const auto& item : list_)
    if (item->selected_) return item.get();
  return nullptr;
}

void TCustomListView::SetSelected(TListItem* item) {
  std::vector<Note> notes;
  {
    Lock lock(itemsMu_);
    // An item of another list view may have an id that exists here too, so the pointer found must
    // be the same one.
    if (item && itemById(item->id_) != item) return;
    // The others are cleared even when MultiSelect is on, so the result is a single selected item,
    // and their notes come before the new one's.
    for (auto& other : list_)
      if (other.get() != item && other->selected_) setSelectedLocked(other.get(), false, notes);
    if (item) setSelectedLocked(item, true, notes);
  }
  itemsChanged(kSelectionAspect, std::move(notes));
}

TListItem* TCustomListView::ItemFocused() const {
  Lock lock(itemsMu_);
  for (const auto& item : list_)
    if (item->focused_) return item.get();
  return nullptr;
}

void TCustomListView::SetItemFocused(TListItem* item) {
  std::vector<Note> notes;
  {
    Lock lock(itemsMu_);
    if (item && itemById(item->id_) != item) return;
    setFocusedLocked(item, notes);
  }
  itemsChanged(kSelectionAspect, std::move(notes));
}

int TCustomListView::SelCount() const {
  Lock lock(itemsMu_);
  return static_cast<int>(
      std::count_if(list_.begin(), list_.end(), [](const auto& i) { return i->selected_; }));
}

void TCustomListView::ClearSelection() {
  SetSelected(nullptr);
}

// The target is kept as an id, so the pointer is looked up afresh and one to a deleted item is not
// handed out.
TListItem* TCustomListView::DropTarget() const {
  Lock lock(itemsMu_);
  return dropTargetId_ ? itemById(dropTargetId_) : nullptr;
}

void TCustomListView::SetDropTarget(TListItem* item) {
  {
    Lock lock(itemsMu_);
    // Null and items of another view both become 0, which stands for no target.
    uint64_t id = item && itemById(item->id_) == item ? item->id_ : 0;
    if (id == dropTargetId_) return;
    // Both the row losing the mark and the row gaining it must be drawn again; rowChangedLocked
    // skips an id of 0.
    rowChangedLocked(dropTargetId_);
    rowChangedLocked(id);
    dropTargetId_ = id;
  }
  itemsChanged(kItemsAspect, {});
}

// Takes over what the widget has done. Ids no longer in the list are skipped, and a state the item
// already has adds no note, so a selection set in code and reported back by the widget raises no
// second event.
void TCustomListView::ViewSelectionChanged(const std::vector<std::pair<uint64_t, bool>>& changes) {
  std::vector<Note> notes;
  {
    Lock lock(itemsMu_);
    for (auto [id, selected] : changes)
      if (TListItem* item = itemById(id)) {
        // The widget has already cleared the others of a single selection.
        if (item->selected_ == selected) continue;
        item->selected_ = selected;
        notes.push_back({id, true, selected, TItemChange::ctState});
        notes.push_back({id, false, false, TItemChange::ctState});
      }
  }
  itemsChanged(kSelectionAspect, std::move(notes));
}

// An id of 0, or one whose item is gone, clears the focus.
void TCustomListView::ViewFocusChanged(uint64_t id) {
  SetItemFocused(id ? itemById(id) : nullptr);
}

void TCustomListView::DefaultKeyDown(uint16_t key, TShiftState shift) {
  (void)shift;
  int count = Items()->Count();
  if (count == 0) return;
  TListItem* focused = ItemFocused();
  // No focused item gives -1, from which both Up and Down lead to item 0.
  int index = focused ? focused->Index() : -1;
  int next;
  switch (key) {
    case VK_UP:
    case VK_LEFT:
      next = std::max(index - 1, 0);
      break;
    case VK_DOWN:
    case VK_RIGHT:
      next = std::min(index + 1, count - 1);
      break;
    case VK_HOME:
      next = 0;
      break;
    case VK_END:
      next = count - 1;
      break;
    default:
      return;
  }
  TListItem* item = Items()->Item(next);
  // Shift is ignored, so a key leaves one item selected, also with MultiSelect. Selection events
  // come before those of the focus.
  SetSelected(item);
  SetItemFocused(item);
}

// ---- events ---------------------------------------------------------------------

void TCustomListView::rowChangedLocked(uint64_t id) {
  if (allRowsChanged_ || id == 0) return;
  // Past half of the list, taking it whole costs less than the look-ups.
  if (changedRows_.size() >= list_.size() / 2) {
    rowsReshapedLocked();
    return;
  }
  changedRows_.insert(id);
}

// Used when rows move, come or go. Single ids then no longer describe the change, so the noted
// ones are dropped.
void TCustomListView::rowsReshapedLocked() {
  allRowsChanged_ = true;
  changedRows_.clear();
}

// Must be called without the lock, since Changed and the handlers run from here. While
// updateCount_ is above 0 the aspects are gathered in pendingAspects_, but the notes are raised at
// once. Otherwise the view is told before the handlers run.
void TCustomListView::itemsChanged(uint32_t aspects, std::vector<Note> notes) {
  bool show = true;
  {
    Lock lock(itemsMu_);
    if (updateCount_ > 0) {
      pendingAspects_ |= aspects;
      show = false;
    }
  }
  if (show) Changed(aspects);
  raise(notes);
}

void TCustomListView::raise(const std::vector<Note>& notes) {
  if (notes.empty()) return;
  if (!IsMainThread()) {
    // The notes are copied into the call, because the caller's vector may be gone when it runs.
    // They hold ids and not pointers, so items deleted by then are passed over.
    InvokeOnMainThread([this, notes] { raise(notes); });
    return;
  }
  // If an item has two state notes in this batch, OnChange comes once for it; select notes are not
  // merged.
  std::set<uint64_t> stateRaised;
  // A handler may destroy the control. The token then expires, and the check at the top of the
  // loop stops before a member is touched.
  std::weak_ptr<char> alive = LifeToken();
  for (const Note& note : notes) {
    if (alive.expired()) return;
    // An item deleted since is not reported.
    TListItem* item = itemById(note.id);
    if (!item) continue;
    if (note.select) {
      if (!OnSelectItem) continue;
      // A copy, so the handler may replace OnSelectItem while it runs.
      TLVSelectItemEvent handler = OnSelectItem;
      handler(this, item, note.selected);
      continue;
    }
    // One state notice per item and change.
    if (note.change == TItemChange::ctState && !stateRaised.insert(note.id).second) continue;
    if (!OnChange) continue;
    TLVChangeEvent handler = OnChange;
    handler(this, item, note.change);
  }
}

// ---- layout -----------------------------------------------------------------------

TRect TCustomListView::headlessRect(int index) const {
  // Works out the item's rectangle from font, images and control size alone. The index is not
  // checked against the list.
  TFont::Data font = Font()->Snapshot();
  int textHeight = TextExtent(font, "Wg").Y;
  TCustomImageList* small = SmallImages();
  TCustomImageList* large = LargeImages();
  // Without an image list, room for 16 by 16 small and 32 by 32 large images is still kept.
  int smallW = small ? small->Width() : 16, smallH = small ? small->Height() : 16;
  int largeW = large ? large->Width() : 32, largeH = large ? large->Height() : 32;
  int rowHeight = std::max(textHeight, smallH) + 2;
  int clientW = std::max(1, Width() - 2 * kBorder), clientH = std::max(1, Height() - 2 * kBorder);
  std::vector<RowSnapshot> rows = RowsSnapshot();
  // Measures all captions, so it is a lambda that just the list and small icon styles call.
  auto widestCaption = [&] {
    int widest = 0;
    for (const RowSnapshot& r : rows) widest = std::max(widest, TextExtent(font, r.caption).X);
    return widest;
  };
  switch (ViewStyle()) {
    case TViewStyle::vsReport: {
      // With a text height of 13 and no images, rowHeight is 18 and the header 22, so row 2 starts
      // at 2 + 22 + 36 = 60.
      int header = ShowColumnHeaders() ? rowHeight + 4 : 0;
      int width = 0;
      for (const ColumnSnapshot& c : ColumnsSnapshot()) width += c.width;
      // With no columns, or columns of no width, a row takes the client width, so it can still be
      // hit.
      if (width == 0) width = clientW;
      return Bounds(kBorder, kBorder + header + index * rowHeight, width, rowHeight);
    }
    case TViewStyle::vsList: {
      int cellW = widestCaption() + smallW + 8;
      // Lists fill downwards. A height of 150 gives clientH 146, and with rows of 18 there are 8
      // to a column, so index 10 is in column 1, row 2. At least 1 keeps the division valid in a
      // very low control.
      int perColumn = std::max(1, clientH / rowHeight);
      return Bounds(kBorder + (index / perColumn) * cellW,
                    kBorder + (index % perColumn) * rowHeight, cellW, rowHeight);
    }
    case TViewStyle::vsSmallIcon: {
      int cellW = widestCaption() + smallW + 8;
      // Small icons fill across instead: with clientW 246 and cells of 74, 3 fit in a row and
      // index 7 is in column 1, row 2.
      int perRow = std::max(1, clientW / cellW);
      return Bounds(kBorder + (index % perRow) * cellW, kBorder + (index / perRow) * rowHeight,
                    cellW, rowHeight);
    }
    case TViewStyle::vsIcon:
    default: {
      // A cell holds the image and two lines of text. With 32 pixel images and text of 13 it is 75
      // by 66.
      int cellW = std::max(75, largeW + 16), cellH = largeH + 2 * textHeight + 8;
      int perRow = std::max(1, clientW / cellW);
      return Bounds(kBorder + (index % perRow) * cellW, kBorder + (index / perRow) * cellH, cellW,
                    cellH);
    }
  }
}

// ---- drag and drop ------------------------------------------------------------------

void TCustomListView::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
  // The handler sees the item under the drag as the drop target.
  SetDropTarget(state == TDragState::dsDragLeave ? nullptr : GetItemAt(x, y));
  TWinControl::DragOver(source, x, y, state, accept);
}

void TCustomListView::DragDrop(TObject* source, int x, int y) {
  // The drop handler may destroy the control, so the token is checked before the target is
  // cleared. Until then DropTarget still names the item dropped on.
  std::weak_ptr<char> alive = LifeToken();
  TWinControl::DragDrop(source, x, y);
  if (!alive.expired()) SetDropTarget(nullptr);
}

}  // namespace vcl
