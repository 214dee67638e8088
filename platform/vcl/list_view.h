#pragma once
// TListView: items with a caption, detail columns (SubItems) and a picture,
// shown as large icons, small icons, a list or a report with columns.
//
// The items live in the control: any thread may add, change, read or
// delete them (each call takes the view's lock; a TListItem pointer stays
// valid until its item is deleted). Events run on the main thread (posted
// from others, and dropped when the item is gone by then):
// - OnChange(item, ctText / ctImage / ctState) after every change of an
//   item's caption or detail columns, picture, or selection and focus;
// - OnSelectItem(item, selected) when an item becomes selected or not.
// - OnDeletion(item) on the thread that deletes, for every item a Delete or
//   Clear removes, after it has left the list and before the object goes
//   (not when the view itself is freed).
// With SortType stText (or stBoth) the items are kept sorted by caption,
// in the platform's text order: setting a caption sorts them again, or,
// between BeginUpdate and EndUpdate, once at EndUpdate (so filling a view
// of n items costs one sort, not n).
// Without a widget the items are laid out as a plain list view would, so
// GetItemAt and DisplayRect (and with them drag and drop) work headless.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/vcl/core/string_list.h"
#include "platform/vcl/image_list.h"
#include "platform/vcl/win_control.h"

namespace vcl {

class TCustomListView;
class TListItems;

enum class TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
VCL_ENUM(TViewStyle, "vsIcon", "vsSmallIcon", "vsList", "vsReport")

enum class TSortType { stNone, stData, stText, stBoth };
VCL_ENUM(TSortType, "stNone", "stData", "stText", "stBoth")

enum class TItemChange { ctText, ctImage, ctState };
VCL_ENUM(TItemChange, "ctText", "ctImage", "ctState")

// The platform's order of captions: case is ignored first (lower before
// upper only between otherwise equal texts), punctuation comes before
// digits and digits before letters. Negative, 0 or positive.
int CompareCaptions(std::string_view a, std::string_view b);

class TListColumn : public TPersistent {
  VCL_CLASS(TListColumn)
 public:
  std::string Caption() const;
  void SetCaption(const std::string& caption);
  int Width() const;
  void SetWidth(int width);
  TAlignment Alignment() const;
  void SetAlignment(TAlignment alignment);
  int Index() const;

 private:
  friend class TListColumns;
  friend class TCustomListView;
  explicit TListColumn(TCustomListView& view) : view_(view) {}
  TCustomListView& view_;
  std::string caption_;
  int width_ = 50;
  TAlignment alignment_ = TAlignment::taLeftJustify;
};

class TListColumns {
 public:
  explicit TListColumns(TCustomListView& view) : view_(view) {}
  int Count() const;
  TListColumn* Items(int index) const;
  TListColumn* operator[](int index) const { return Items(index); }
  TListColumn* Add();
  void Delete(int index);
  void Clear();

 private:
  friend class TListColumn;
  friend class TCustomListView;
  TCustomListView& view_;
  std::vector<std::unique_ptr<TListColumn>> columns_;  // guarded by the view's lock
};

class TListItem : public TPersistent {
  VCL_CLASS(TListItem)
 public:
  ~TListItem() override;

  TListItems* Owner() const;
  TCustomListView* ListView() const { return &view_; }

  std::string Caption() const;
  void SetCaption(const std::string& caption);
  // The detail columns, from the second column on.
  TStrings* SubItems() const;
  void SetSubItems(TStrings* subItems);
  int ImageIndex() const;
  void SetImageIndex(int index);
  // What the program keeps with the item; never freed by the view.
  void* Data() const;
  void SetData(void* data);
  bool Selected() const;
  void SetSelected(bool selected);
  bool Focused() const;
  void SetFocused(bool focused);
  // The item is the one a drag is over.
  bool DropTarget() const;

  // Position in the list; -1 once deleted.
  int Index() const;
  // Deletes the item (and with it this object).
  void Delete();
  // Where the item is, in the view's client coordinates.
  TRect DisplayRect() const;
  // Scrolls the view to the item.
  void MakeVisible(bool partialOK = false);

 private:
  friend class TCustomListView;
  friend class TListItems;
  class TSubItems;
  TListItem(TCustomListView& view, uint64_t id);

  TCustomListView& view_;
  uint64_t id_;
  std::string caption_;
  std::unique_ptr<TSubItems> subItems_;
  int imageIndex_ = -1;
  void* data_ = nullptr;
  bool selected_ = false;
  bool focused_ = false;
};

class TListItems {
 public:
  explicit TListItems(TCustomListView& view) : view_(view) {}
  TCustomListView* Owner() const { return &view_; }

  int Count() const;
  TListItem* Item(int index) const;
  TListItem* operator[](int index) const { return Item(index); }
  int IndexOf(const TListItem* item) const;
  // A new item at the end (an empty caption sorts nothing yet).
  TListItem* Add();
  TListItem* Insert(int index);
  void Delete(int index);
  void Clear();
  // Changes between the two show once, at EndUpdate; a sorted view sorts
  // once there too (indexes read in between follow the order of adding).
  void BeginUpdate();
  void EndUpdate();

 private:
  TCustomListView& view_;
};

using TLVChangeEvent = std::function<void(TObject* sender, TListItem* item, TItemChange change)>;
using TLVSelectItemEvent = std::function<void(TObject* sender, TListItem* item, bool selected)>;
using TLVDeletedEvent = std::function<void(TObject* sender, TListItem* item)>;

class TCustomListView : public TWinControl {
  VCL_CLASS(TCustomListView)
 public:
  explicit TCustomListView(TComponent* owner);
  ~TCustomListView() override;

  TListItems* Items() const { return items_.get(); }
  TListColumns* Columns() const { return columns_.get(); }

  TViewStyle ViewStyle() const;
  void SetViewStyle(TViewStyle style);
  bool ShowColumnHeaders() const;
  void SetShowColumnHeaders(bool show);
  // Clicks on the column headers press them (they do nothing else here).
  bool ColumnClick() const;
  void SetColumnClick(bool columnClick);
  bool MultiSelect() const;
  void SetMultiSelect(bool multiSelect);
  // Captions cannot be edited in place (they never can here).
  bool ReadOnly() const;
  void SetReadOnly(bool readOnly);
  // The whole row of a report shows selected.
  bool RowSelect() const;
  void SetRowSelect(bool rowSelect);
  // The selection is hidden while the view has no focus.
  bool HideSelection() const;
  void SetHideSelection(bool hide);
  TSortType SortType() const;
  // stText or stBoth sorts the items at once.
  void SetSortType(TSortType sortType);
  TCustomImageList* SmallImages() const;
  void SetSmallImages(TCustomImageList* images);
  TCustomImageList* LargeImages() const;
  void SetLargeImages(TCustomImageList* images);

  // The first selected item; nullptr when none. Setting it selects that
  // item alone (nullptr clears the selection).
  TListItem* Selected() const;
  void SetSelected(TListItem* item);
  TListItem* ItemFocused() const;
  void SetItemFocused(TListItem* item);
  int SelCount() const;
  void ClearSelection();
  // The item a drag is over (drag and drop sets it); nullptr when none.
  TListItem* DropTarget() const;
  void SetDropTarget(TListItem* item);

  // The item at a point of the client area; nullptr when none.
  TListItem* GetItemAt(int x, int y) const;
  // The first item from startIndex (after it unless inclusive, wrapping to
  // the start when wrap) whose caption is value, or starts with it when
  // partial; letter case ignored. nullptr when none.
  TListItem* FindCaption(int startIndex, std::string_view value, bool partial, bool inclusive,
                         bool wrap) const;
  // Sorts the items by caption.
  bool AlphaSort();
  void Clear();

  TLVChangeEvent OnChange;
  TLVSelectItemEvent OnSelectItem;
  TLVDeletedEvent OnDeletion;

  // What the widget reports (main thread): items by their ids.
  void ViewSelectionChanged(const std::vector<std::pair<uint64_t, bool>>& changes);
  void ViewFocusChanged(uint64_t id);
  // Arrows, Home and End move the focus and selection without a widget.
  void DefaultKeyDown(uint16_t key, TShiftState shift) override;
  void DragOver(TObject* source, int x, int y, TDragState state, bool& accept) override;
  void DragDrop(TObject* source, int x, int y) override;

  // A copy of what the widget shows, taken under the lock.
  struct RowSnapshot {
    uint64_t id = 0;
    std::string caption;
    std::vector<std::string> subItems;
    int imageIndex = -1;
    bool selected = false;
    bool focused = false;
    bool dropTarget = false;
  };
  struct ColumnSnapshot {
    std::string caption;
    int width = 50;
    TAlignment alignment = TAlignment::taLeftJustify;
  };
  std::vector<RowSnapshot> RowsSnapshot() const;
  std::vector<ColumnSnapshot> ColumnsSnapshot() const;

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void UpdateView(uint32_t aspects) override;
  void ApplyColors(QPalette& palette) const override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TListItem;
  friend class TListItems;
  friend class TListColumn;
  friend class TListColumns;
  // View aspects beyond the base's: the items, and the selection.
  static constexpr uint32_t kItemsAspect = 1u << 9;
  static constexpr uint32_t kSelectionAspect = 1u << 10;

  struct Note {
    uint64_t id;
    bool select;  // an OnSelectItem (else an OnChange)
    bool selected;
    TItemChange change;
  };
  std::recursive_mutex& itemsMutex() const { return itemsMu_; }
  // After a change: the widget follows and the events are raised (outside
  // the lock).
  void itemsChanged(uint32_t aspects, std::vector<Note> notes);
  void raise(const std::vector<Note>& notes);
  TListItem* itemById(uint64_t id) const;
  // Under the lock: sets an item's selection or focus, noting the events.
  void setSelectedLocked(TListItem* item, bool selected, std::vector<Note>& notes);
  void setFocusedLocked(TListItem* item, std::vector<Note>& notes);
  void sortLocked();
  bool sortsByText() const;
  TListItem* insertItem(int index);
  void deleteItem(TListItem* item);
  // Raises OnDeletion for items that have left the list, then frees them.
  void dispose(std::vector<std::unique_ptr<TListItem>> gone);
  // The item rectangles of the layout without a widget.
  TRect headlessRect(int index) const;
  void imagesChanged();

  std::unique_ptr<TListItems> items_;
  std::unique_ptr<TListColumns> columns_;
  mutable std::recursive_mutex itemsMu_;
  std::vector<std::unique_ptr<TListItem>> list_;  // guarded by itemsMu_
  // The items of list_ by id: a change to one item of a large view costs
  // no walk of the list. Guarded by itemsMu_.
  std::unordered_map<uint64_t, TListItem*> byId_;
  uint64_t nextId_ = 1;
  int updateCount_ = 0;
  uint32_t pendingAspects_ = 0;
  bool sortPending_ = false;  // a caption changed during an update
  uint64_t dropTargetId_ = 0;
  // What changed since the widget last took the rows: the items whose
  // content changed, or everything when the list itself changed (items
  // added, removed or reordered, columns changed). A step that changes a
  // few pictures of a view of thousands then copies and compares a few
  // rows, not the whole view. Guarded by itemsMu_.
  bool allRowsChanged_ = true;
  std::unordered_set<uint64_t> changedRows_;
  void rowChangedLocked(uint64_t id);
  void rowsReshapedLocked();
  // The rows the widget has to take again (all of them when allRows),
  // resetting what was noted.
  struct RowChanges {
    bool allRows = true;
    std::vector<RowSnapshot> rows;
  };
  RowChanges takeRowChanges();

  TViewStyle viewStyle_ = TViewStyle::vsIcon;
  bool showColumnHeaders_ = true;
  bool columnClick_ = true;
  bool multiSelect_ = false;
  bool readOnly_ = false;
  bool rowSelect_ = false;
  bool hideSelection_ = true;
  TSortType sortType_ = TSortType::stNone;
  TCustomImageList* smallImages_ = nullptr;
  TCustomImageList* largeImages_ = nullptr;
  TChangeLink smallLink_;
  TChangeLink largeLink_;
};

class TListView : public TCustomListView {
  VCL_CLASS(TListView)
 public:
  using TCustomListView::TCustomListView;
};

}  // namespace vcl
