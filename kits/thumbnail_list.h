#pragma once
// TThumbnailList: a list of pictures, one per cell, each scaled down to fit
// its cell (never enlarged) and centred, with an optional caption under it
// and an optional selection highlight.
//
// It lays its cells out as a list box does: one column of cells
// (Columns 0), or cells of ColumnWidth side by side that fill each column
// from the top and then the next column (Columns above 0). The horizontal
// orientation is one row of cells that scrolls sideways. A scroll bar
// appears when the cells do not fit: vertical for one column, horizontal
// otherwise; a click on it or the wheel moves it.
//
// The control keeps one "item" per thumbnail (ItemCount); the items are
// rebuilt after loading and after a thumbnail is added, freed or changed.
// ItemIndex is the selected cell (-1 none); a click on a cell or an arrow
// key selects and raises OnClick, as a user's choice does (setting
// ItemIndex from code does not).
//
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "kits/thumbnail_picture.h"
#include "platform/vcl/win_control.h"

namespace kits {

enum class TThumbnailOrientation { toVertical, toHorizontal };
VCL_ENUM(TThumbnailOrientation, "toVertical", "toHorizontal")

enum class TThumbnailSource { tsPicture, tsFile };
VCL_ENUM(TThumbnailSource, "tsPicture", "tsFile")

class TThumbnailList;
class TThumbnails;

class TThumbnail : public vcl::TPersistent {
  VCL_CLASS(TThumbnail)
 public:
  // Made by TThumbnails::Add.
  explicit TThumbnail(TThumbnails* collection);
  ~TThumbnail() override;
  TThumbnail(const TThumbnail&) = delete;
  TThumbnail& operator=(const TThumbnail&) = delete;

  TIPicture* Picture() const { return picture_.get(); }
  // Copies picture in (a change of the thumbnail).
  void SetPicture(const TIPicture* picture);
  TThumbnailSource Source() const { return source_; }
  void SetSource(TThumbnailSource source) { source_ = source; }
  const std::string& Filename() const { return filename_; }
  void SetFilename(const std::string& name);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }
  int Index() const;

  void Assign(const vcl::TPersistent& source) override;

 private:
  void changed();

  TThumbnails* collection_;
  std::unique_ptr<TIPicture> picture_;
  std::string filename_;
  TThumbnailSource source_ = TThumbnailSource::tsPicture;
  std::string caption_;
  int tag_ = 0;
};

class TThumbnails : public vcl::TPersistent {
  VCL_CLASS(TThumbnails)
 public:
  explicit TThumbnails(TThumbnailList* owner = nullptr);
  ~TThumbnails() override;
  TThumbnails(const TThumbnails&) = delete;
  TThumbnails& operator=(const TThumbnails&) = delete;

  TThumbnail* Add();
  int Count() const { return static_cast<int>(items_.size()); }
  TThumbnail* Items(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
  TThumbnail* GetItem(int index) const { return Items(index); }
  // Frees the thumbnail at index (the list loses its last item).
  void Delete(int index);
  void Clear();
  // Thumbnails made minus thumbnails freed, never below 0.
  int ThumbnailCount() const { return thumbnailCount_; }
  TThumbnailList* GetOwner() const { return owner_; }
  // Copies another collection's thumbnails.
  void Assign(const vcl::TPersistent& source) override;

 private:
  friend class TThumbnail;
  void AddThumb();
  void RemoveThumb();
  void Changed();

  TThumbnailList* owner_;
  std::vector<std::unique_ptr<TThumbnail>> items_;
  int thumbnailCount_ = 0;
  bool destroying_ = false;
};

// The owner-draw state of a cell.
enum class TOwnerDrawState { odSelected, odFocused };
VCL_ENUM(TOwnerDrawState, "odSelected", "odFocused")
using TOwnerDrawStates = vcl::TSet<TOwnerDrawState>;

class TThumbnailList : public vcl::TCustomControl {
  VCL_CLASS(TThumbnailList)
 public:
  // The platform's scroll bar thickness and border height that the
  // horizontal list's cell height leaves out.
  static constexpr int kScrollBarSize = 17;
  static constexpr int kBorderHeight = 1;

  explicit TThumbnailList(vcl::TComponent* owner);
  ~TThumbnailList() override;

  TThumbnails* Thumbnails() const { return thumbnails_.get(); }
  void SetThumbnails(const TThumbnails* thumbnails);

  int ThumbnailSize() const { return thumbnailSize_; }
  // Applied even when unchanged.
  void SetThumbnailSize(int size);
  TThumbnailOrientation Orientation() const { return orientation_; }
  void SetOrientation(TThumbnailOrientation orientation);
  bool ShowCaption() const { return showCaption_; }
  void SetShowCaption(bool show);
  bool ShowSelection() const { return showSelection_; }
  void SetShowSelection(bool show);
  bool Buffered() const { return buffered_; }
  void SetBuffered(bool buffered) { buffered_ = buffered; }
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool multiSelect) { multiSelect_ = multiSelect; }
  vcl::TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(vcl::TBorderStyle style);

  // The list box's own layout.
  int Columns() const { return columns_; }
  // Columns above 0 also set the column width to the width shared out.
  void SetColumns(int columns);
  int ColumnWidth() const { return columnWidth_; }
  void SetColumnWidth(int width);
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int height);
  int ItemCount() const { return itemCount_; }

  int ItemIndex() const { return itemIndex_; }
  // Selects a cell without OnClick; out of range selects none.
  void SetItemIndex(int index);
  // The first cell shown (multi-column: the first column's first cell).
  int TopIndex() const { return topIndex_; }
  void SetTopIndex(int index);

  // The cell of item index in client coordinates (its place when scrolled
  // out, too), and the item at a point (-1 none).
  vcl::TRect ItemRect(int index) const;
  int ItemAtPos(int x, int y) const;
  // Whether a scroll bar shows, and where.
  bool ScrollBarVisible() const;
  vcl::TRect ScrollBarRect() const;

  // Draws one cell on Canvas() (the paint's step for each cell; public for
  // the drawing's tests).
  void DrawItem(int index, const vcl::TRect& rect, TOwnerDrawStates state);

  // Adds or drops items to match the thumbnails, then applies the size
  // again and repaints. Skipped while loading or while updates are held.
  void UpdateItems();
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();

  void SetBounds(int left, int top, int width, int height) override;

 protected:
  void Loaded() override;
  void Paint() override;
  void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  bool DoMouseWheel(vcl::TShiftState shift, int wheelDelta, vcl::TPoint mousePos) override;
  void KeyDown(uint16_t& key, vcl::TShiftState shift) override;
  bool WantsKey(uint16_t key) const override;
  void SizeChanged(int oldWidth, int oldHeight) override;
  void DoEnter() override;
  void DoExit() override;
  // Clicks are the cells': a press on one raises OnClick.
  bool ClickOnMouseUp() const override { return false; }

 private:
  struct Layout {
    vcl::TRect inner;  // inside the border, without the scroll bar
    bool multiColumn = false;
    int rows = 1;       // cells per column (multi-column)
    int visible = 1;    // rows (one column) or columns shown whole
    int positions = 1;  // rows (one column) or columns in all
    bool scrollBar = false;
    vcl::TRect bar;
  };
  Layout layout() const;
  int border() const;
  int maxTop(const Layout& l) const;
  void scrollBy(int steps);
  void selectByUser(int index);
  void drawScrollBar(const Layout& l);
  // Horizontal: the cell height the height leaves after the scroll bar and
  // the borders.
  int horizontalItemHeight() const;

  std::unique_ptr<TThumbnails> thumbnails_;
  int updateCount_ = 0;
  bool showCaption_ = true;
  TThumbnailOrientation orientation_ = TThumbnailOrientation::toVertical;
  int thumbnailSize_ = 64;
  bool buffered_ = true;
  bool showSelection_ = false;
  bool multiSelect_ = false;
  vcl::TBorderStyle borderStyle_ = vcl::TBorderStyle::bsSingle;
  int columns_ = 0;
  int columnWidth_ = 0;
  int itemHeight_ = 64;
  int itemCount_ = 0;
  int itemIndex_ = -1;
  int topIndex_ = 0;
  bool destroying_ = false;
};

}  // namespace kits
