/*
 * Shows a collection of captioned pictures as a scrolling list or grid of cells, one of which can
 * be selected. A change to a thumbnail travels from the item through its collection to the
 * control's UpdateItems, which takes over the count, recomputes the cell sizes and repaints.
 * Painting, hit testing, scrolling and the keyboard all take their geometry from layout(), which
 * is worked out anew on each call. The scroll position topIndex_ counts rows in a single column
 * and whole columns otherwise, so it has to be clamped again whenever sizes or counts change.
 */
#include "kits/thumbnail_list.h"

#include <algorithm>
#include <vector>

#include "platform/vcl/canvas.h"
#include "platform/vcl/core/class_builder.h"
#include "platform/vcl/keys.h"

namespace kits {

// ---- TThumbnail -----------------------------------------------------------------------

const vcl::TClassInfo& TThumbnail::StaticClass() {
  // Built on the first call and shared afterwards; a Picture written through the property goes to
  // SetPicture, which does not keep the pointer.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TThumbnail>("TThumbnail", &vcl::TPersistent::StaticClass())
          .Property(
              "Picture", [](const TThumbnail& t) { return t.Picture(); },
              [](TThumbnail& t, TIPicture* p) { t.SetPicture(p); })
          .Property("Source", &TThumbnail::Source, &TThumbnail::SetSource)
          .Property(
              "Filename", [](const TThumbnail& t) { return t.Filename(); },
              [](TThumbnail& t, const std::string& v) { t.SetFilename(v); })
          .Property(
              "Caption", [](const TThumbnail& t) { return t.Caption(); },
              [](TThumbnail& t, const std::string& v) { t.SetCaption(v); })
          .Property("Tag", &TThumbnail::Tag, &TThumbnail::SetTag)
          .Build();
  return info;
}

TThumbnail::TThumbnail(TThumbnails* collection)
    : collection_(collection), picture_(std::make_unique<TIPicture>()) {
  // Edits made directly on the picture reach the list this way. The handler holds a bare this,
  // which is fine because the thumbnail owns the picture.
  picture_->OnChange = [this](vcl::TObject*) { changed(); };
}

TThumbnail::~TThumbnail() = default;

void TThumbnail::changed() {
  // A thumbnail without a collection has nobody to tell.
  if (collection_) collection_->Changed();
}

void TThumbnail::SetPicture(const TIPicture* picture) {
  // Null empties the picture; the picture object itself stays, and with it the OnChange handler
  // set in the constructor.
  if (picture)
    picture_->Assign(*picture);
  else
    picture_->Clear();
  changed();
}

void TThumbnail::SetFilename(const std::string& name) {
  filename_ = name;
  changed();
}

void TThumbnail::SetCaption(const std::string& caption) {
  caption_ = caption;
  changed();
}

int TThumbnail::Index() const {
  // The position is searched for rather than stored, so it stays right after deletions, at the
  // price of a walk through the collection. -1 means no collection, or not found in it.
  if (!collection_) return -1;
  for (int i = 0; i < collection_->Count(); ++i)
    if (collection_->Items(i) == this) return i;
  return -1;
}

void TThumbnail::Assign(const vcl::TPersistent& source) {
  const auto* other = dynamic_cast<const TThumbnail*>(&source);
  // A source of another class is ignored without an error.
  if (!other) return;
  source_ = other->source_;
  filename_ = other->filename_;
  caption_ = other->caption_;
  tag_ = other->tag_;
  // Comes last because it reports the change: by then the other fields already hold their new
  // values.
  SetPicture(other->picture_.get());
}

// ---- TThumbnails ----------------------------------------------------------------------

const vcl::TClassInfo& TThumbnails::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TThumbnails>("TThumbnails", &vcl::TPersistent::StaticClass()).Build();
  return info;
}

TThumbnails::TThumbnails(TThumbnailList* owner) : owner_(owner) {}

TThumbnails::~TThumbnails() {
  // Set before the items go, so that nothing on the way out calls into the owner through Changed.
  destroying_ = true;
  items_.clear();
}

TThumbnail* TThumbnails::Add() {
  // The item has to be in place before AddThumb, whose report makes the list read the collection.
  // The collection keeps ownership; the returned pointer survives later additions, since only the
  // unique_ptrs move when the vector grows, and ends with the item's deletion.
  items_.push_back(std::make_unique<TThumbnail>(this));
  AddThumb();
  return items_.back().get();
}

void TThumbnails::Delete(int index) {
  // An index out of range is ignored. After a deletion the later thumbnails move down by one.
  if (index < 0 || index >= Count()) return;
  items_.erase(items_.begin() + index);
  RemoveThumb();
}

// Goes through Delete from the end, so the count is kept right, no item has to shift, and each
// removal is reported unless the owner is inside an update.
void TThumbnails::Clear() {
  while (Count() > 0) Delete(Count() - 1);
}

void TThumbnails::Assign(const vcl::TPersistent& source) {
  const auto* other = dynamic_cast<const TThumbnails*>(&source);
  // Assigning to itself must stop here: Clear would empty the source before it is copied.
  if (!other || other == this) return;
  // Holds back the owner's UpdateItems while items are removed and added one by one; EndUpdate
  // then runs it once for the whole copy.
  if (owner_) owner_->BeginUpdate();
  Clear();
  for (const auto& item : other->items_) Add()->Assign(*item);
  if (owner_) owner_->EndUpdate();
}

void TThumbnails::AddThumb() {
  // This counter is what UpdateItems takes as the number of cells, so it must change before
  // Changed is called.
  ++thumbnailCount_;
  Changed();
}

void TThumbnails::RemoveThumb() {
  if (thumbnailCount_ > 0) --thumbnailCount_;
  Changed();
}

void TThumbnails::Changed() {
  if (owner_ && !destroying_) owner_->UpdateItems();
}

// ---- TThumbnailList -------------------------------------------------------------------

const vcl::TClassInfo& TThumbnailList::StaticClass() {
  // Setters run while a form is loading too, so they must cope with values arriving in the order
  // the form stores them.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TThumbnailList>("TThumbnailList", &vcl::TCustomControl::StaticClass())
          .Property(
              "Thumbnails", [](const TThumbnailList& l) { return l.Thumbnails(); },
              [](TThumbnailList& l, TThumbnails* t) { l.SetThumbnails(t); })
          .Property("ThumbnailSize", &TThumbnailList::ThumbnailSize,
                    &TThumbnailList::SetThumbnailSize)
          .Property("Orientation", &TThumbnailList::Orientation, &TThumbnailList::SetOrientation)
          .Property("ShowCaption", &TThumbnailList::ShowCaption, &TThumbnailList::SetShowCaption)
          .Property("ShowSelection", &TThumbnailList::ShowSelection,
                    &TThumbnailList::SetShowSelection)
          .Property("Buffered", &TThumbnailList::Buffered, &TThumbnailList::SetBuffered)
          .Property("MultiSelect", &TThumbnailList::MultiSelect, &TThumbnailList::SetMultiSelect)
          .Property("BorderStyle", &TThumbnailList::BorderStyle, &TThumbnailList::SetBorderStyle)
          .Property("Columns", &TThumbnailList::Columns, &TThumbnailList::SetColumns)
          .Property("ItemIndex", &TThumbnailList::ItemIndex, &TThumbnailList::SetItemIndex)
          .Build();
  return info;
}

TThumbnailList::TThumbnailList(vcl::TComponent* owner)
    : vcl::TCustomControl(owner), thumbnails_(std::make_unique<TThumbnails>(this)) {
  // The size comes first, because SetThumbnailSize below ends in layout(), which reads Width and
  // Height.
  SetBounds(Left(), Top(), 121, 97);
  SetTabStop(true);
  SetColor(vcl::clWindow);
  SetThumbnailSize(64);
}

TThumbnailList::~TThumbnailList() {
  // Stops UpdateItems; the collection is then freed while the control it points back to still
  // exists.
  destroying_ = true;
  thumbnails_.reset();
}

void TThumbnailList::SetThumbnails(const TThumbnails* thumbnails) {
  // Copies the contents into the control's own collection, which is never exchanged for the
  // caller's; null changes nothing.
  if (thumbnails) thumbnails_->Assign(*thumbnails);
}

int TThumbnailList::horizontalItemHeight() const {
  // Room is set aside for the scroll bar whether or not it shows, so a cell's height does not jump
  // when it appears. In a very low control the result can be zero or negative; layout() then works
  // with 1.
  return Height() - kScrollBarSize - 4 * kBorderHeight;
}

void TThumbnailList::SetThumbnailSize(int size) {
  // There is no early return for an unchanged size: SetOrientation and UpdateItems call this with
  // the current size just to have the cell geometry worked out again.
  thumbnailSize_ = size;
  if (orientation_ == TThumbnailOrientation::toHorizontal) {
    // Horizontally the size is the cell's width, the height follows the control, and there are as
    // many columns as thumbnails. An empty list gets 0 columns, which layout() treats as a single
    // column.
    columnWidth_ = size;
    itemHeight_ = horizontalItemHeight();
    columns_ = thumbnails_ ? thumbnails_->Count() : 0;
  } else {
    // Vertically the size is the cell's height; a single column spans the inner width, so
    // columnWidth_ matters only with columns.
    itemHeight_ = size;
    if (columns_ > 0) columnWidth_ = size;
  }
  // Setting the same index again looks idle but pulls the scroll position back into the range of
  // the new geometry.
  SetTopIndex(topIndex_);
  Invalidate();
}

void TThumbnailList::SetOrientation(TThumbnailOrientation orientation) {
  if (orientation_ == orientation) return;
  orientation_ = orientation;
  SetThumbnailSize(thumbnailSize_);
  Invalidate();
}

void TThumbnailList::SetShowCaption(bool show) {
  if (showCaption_ == show) return;
  // The caption takes its room inside the cell, so cell sizes stay as they are and a repaint is
  // enough.
  showCaption_ = show;
  Invalidate();
}

void TThumbnailList::SetShowSelection(bool show) {
  if (showSelection_ == show) return;
  showSelection_ = show;
  Invalidate();
}

void TThumbnailList::SetBorderStyle(vcl::TBorderStyle style) {
  if (borderStyle_ == style) return;
  borderStyle_ = style;
  Invalidate();
}

void TThumbnailList::SetColumns(int columns) {
  // A negative count becomes 0, meaning one column that scrolls vertically. Otherwise the width
  // less 2 is divided by the columns and rounded up: a width of 121 with 2 columns gives (121 + 2
  // - 3) / 2 = 60.
  if (columns < 0) columns = 0;
  columns_ = columns;
  // The list box shares its width out among the columns.
  if (columns > 0) columnWidth_ = (Width() + columns - 3) / columns;
  SetTopIndex(topIndex_);
  Invalidate();
}

void TThumbnailList::SetColumnWidth(int width) {
  // 0 is allowed and makes layout() use the whole inner width for a column.
  columnWidth_ = std::max(0, width);
  Invalidate();
}

void TThumbnailList::SetItemHeight(int height) {
  if (height > 0) itemHeight_ = height;
  Invalidate();
}

void TThumbnailList::SetItemIndex(int index) {
  // An index out of range clears the selection instead of being clamped; selectByUser clamps
  // beforehand. No Click is raised here.
  if (index < -1 || index >= itemCount_) index = -1;
  if (itemIndex_ == index) return;
  itemIndex_ = index;
  if (index >= 0) {
    // Scrolled into view, as the list box does.
    const Layout l = layout();
    // The scroll position counts columns in a grid. With 3 rows, index 7 is in column 2; with 2
    // columns visible from 0, the view moves to 2 - 2 + 1 = 1 and shows columns 1 and 2.
    const int pos = l.multiColumn ? index / l.rows : index;
    if (pos < topIndex_)
      SetTopIndex(pos);
    else if (pos >= topIndex_ + l.visible)
      SetTopIndex(pos - l.visible + 1);
  }
  Invalidate();
}

void TThumbnailList::SetTopIndex(int index) {
  // Callers may pass any number; it ends between 0 and the last position that still fills the
  // view.
  const int top = std::clamp(index, 0, maxTop(layout()));
  if (top == topIndex_) return;
  topIndex_ = top;
  Invalidate();
}

void TThumbnailList::UpdateItems() {
  // Changes skipped here are not lost: Loaded and the outermost EndUpdate call this again and take
  // over the count as it is then.
  if (destroying_ || IsLoading() || IsDestroying() || updateCount_ > 0 || !thumbnails_) return;
  const int count = thumbnails_->ThumbnailCount();
  if (itemCount_ > count) itemCount_ = count;  // the last items go
  if (itemCount_ < count) itemCount_ = count;
  // The selection is a position, not a thumbnail: it is dropped when it falls beyond the end and
  // otherwise keeps its number, even if an earlier thumbnail was deleted.
  if (itemIndex_ >= itemCount_) itemIndex_ = -1;
  if (orientation_ == TThumbnailOrientation::toHorizontal) columns_ = thumbnails_->Count();
  // Recomputes the cells and clamps the scroll position, which may lie beyond the end after
  // deletions.
  SetThumbnailSize(thumbnailSize_);
  Invalidate();
}

void TThumbnailList::EndUpdate() {
  // Updates nest, and only the one that brings the count to 0 refreshes. A surplus call finds the
  // count at 0 and does nothing.
  if (updateCount_ > 0 && --updateCount_ == 0) UpdateItems();
}

void TThumbnailList::Loaded() {
  // The inherited call goes first, as UpdateItems does nothing while the control still counts as
  // loading.
  vcl::TCustomControl::Loaded();
  UpdateItems();
}

void TThumbnailList::SetBounds(int left, int top, int width, int height) {
  vcl::TCustomControl::SetBounds(left, top, width, height);
  // A vertical grid refits its columns to the new width: 200 with thumbnails of 64 gives 3
  // columns, each (200 + 3 - 3) / 3 = 66 wide. A single column stays one, and a width below one
  // thumbnail leaves the columns alone.
  if (orientation_ == TThumbnailOrientation::toVertical && columns_ >= 1 && thumbnailSize_ > 0) {
    const int columns = width / thumbnailSize_;
    if (columns > 0 && columns != columns_) SetColumns(columns);
  }
}

void TThumbnailList::SizeChanged(int oldWidth, int oldHeight) {
  vcl::TCustomControl::SizeChanged(oldWidth, oldHeight);
  if (orientation_ == TThumbnailOrientation::toHorizontal) {
    if (thumbnailSize_ > 0) columnWidth_ = thumbnailSize_;
    // The cell height follows the control's; when no height is left the last usable one is kept.
    if (!IsLoading() && horizontalItemHeight() > 0) itemHeight_ = horizontalItemHeight();
  }
  // A larger control shows more, so the old scroll position may now lie past the last valid one.
  SetTopIndex(topIndex_);
  Invalidate();
}

// ---- layout ---------------------------------------------------------------------------

int TThumbnailList::border() const {
  // Two pixels, matching the two one-pixel frames Paint draws.
  return borderStyle_ == vcl::TBorderStyle::bsSingle ? 2 : 0;
}

TThumbnailList::Layout TThumbnailList::layout() const {
  Layout l;
  const int b = border();
  // The max keeps the rectangle from turning inside out when the control is smaller than its
  // border.
  l.inner = vcl::TRect{b, b, std::max(b, Width() - b), std::max(b, Height() - b)};
  const int ih = std::max(1, itemHeight_);
  l.multiColumn = columns_ > 0;
  if (!l.multiColumn) {
    // Counts whole rows and is at least 1, so paging moves even in a control lower than one cell.
    // An inner height of 93 with cells of 64 gives 1.
    l.visible = std::max(1, l.inner.Height() / ih);
    l.positions = itemCount_;
    if (itemCount_ * ih > l.inner.Height()) {
      l.scrollBar = true;
      l.bar =
          vcl::TRect{l.inner.Right - kScrollBarSize, l.inner.Top, l.inner.Right, l.inner.Bottom};
      // Narrowing the area does not change how many rows fit, so nothing needs computing again,
      // unlike the grid below.
      l.inner.Right = std::max(l.inner.Left, l.inner.Right - kScrollBarSize);
    }
    return l;
  }
  const int cw = std::max(1, columnWidth_ > 0 ? columnWidth_ : l.inner.Width());
  auto fit = [&] {
    l.rows = std::max(1, l.inner.Height() / ih);
    // Columns needed, rounded up: 7 items in 3 rows give (7 + 2) / 3 = 3.
    l.positions = (itemCount_ + l.rows - 1) / l.rows;
    l.visible = std::max(1, l.inner.Width() / cw);
  };
  fit();
  if (l.positions * cw > l.inner.Width()) {
    l.scrollBar = true;
    l.bar =
        vcl::TRect{l.inner.Left, l.inner.Bottom - kScrollBarSize, l.inner.Right, l.inner.Bottom};
    l.inner.Bottom = std::max(l.inner.Top, l.inner.Bottom - kScrollBarSize);
    // The bar takes height and may cost a row. At height 130 with cells of 64 there are 2 rows,
    // and 5 items need 3 columns; once the bar leaves 1 row they need 5. Fewer rows never mean
    // fewer columns, so the bar stays needed.
    fit();
  }
  return l;
}

int TThumbnailList::maxTop(const Layout& l) const {
  // 10 positions with 4 visible give 6; 0 when everything fits.
  return std::max(0, l.positions - l.visible);
}

vcl::TRect TThumbnailList::ItemRect(int index) const {
  // The index is not checked, and a cell scrolled out of view gets a rectangle outside the inner
  // area; callers compare it with that area.
  const Layout l = layout();
  const int ih = std::max(1, itemHeight_);
  if (!l.multiColumn) {
    const int top = l.inner.Top + (index - topIndex_) * ih;
    return vcl::TRect{l.inner.Left, top, l.inner.Right, top + ih};
  }
  const int cw = std::max(1, columnWidth_ > 0 ? columnWidth_ : l.inner.Width());
  // Cells fill a column downwards before the next one starts. With 3 rows and topIndex_ 1, index 7
  // is in column 2, row 1, and so lands one column from the left edge.
  const int left = l.inner.Left + (index / l.rows - topIndex_) * cw;
  const int top = l.inner.Top + (index % l.rows) * ih;
  return vcl::TRect{left, top, left + cw, top + ih};
}

int TThumbnailList::ItemAtPos(int x, int y) const {
  const Layout l = layout();
  // Tested first because a partly visible cell reaches under the border or scroll bar, where a
  // point must not hit it.
  if (x < l.inner.Left || y < l.inner.Top || x >= l.inner.Right || y >= l.inner.Bottom) return -1;
  for (int i = 0; i < itemCount_; ++i) {
    const vcl::TRect r = ItemRect(i);
    // Right and bottom edges are exclusive, so a point on the line between two cells belongs to
    // just one.
    if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return i;
  }
  return -1;
}

bool TThumbnailList::ScrollBarVisible() const {
  return layout().scrollBar;
}
vcl::TRect TThumbnailList::ScrollBarRect() const {
  // Meaningful only while ScrollBarVisible is true.
  return layout().bar;
}

// ---- painting -------------------------------------------------------------------------

void TThumbnailList::Paint() {
  vcl::TCanvas* canvas = Canvas();
  canvas->ResetClip();
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(vcl::TRect{0, 0, Width(), Height()});
  const Layout l = layout();
  if (border() > 0) {
    vcl::TRect frame{0, 0, Width(), Height()};
    vcl::Frame3D(canvas, frame, vcl::clBtnShadow, vcl::clBtnHighlight, 1);
    vcl::Frame3D(canvas, frame, vcl::cl3DDkShadow, vcl::clBtnFace, 1);
  }
  for (int i = 0; i < itemCount_; ++i) {
    const vcl::TRect r = ItemRect(i);
    // Skips cells wholly outside the view; partly visible ones are drawn and cut by the clip.
    if (r.Right <= l.inner.Left || r.Left >= l.inner.Right || r.Bottom <= l.inner.Top ||
        r.Top >= l.inner.Bottom)
      continue;
    // Keeps a cut cell off the border and the scroll bar. The font is copied again for each cell
    // because DrawItem changes its colour on the canvas.
    canvas->SelectClipRect(l.inner);
    canvas->Font()->Assign(*Font());
    TOwnerDrawStates state;
    if (i == itemIndex_) {
      state.Include(TOwnerDrawState::odSelected);
      // Only the selected cell can carry the focus mark, so a list without a selection shows none.
      if (Focused()) state.Include(TOwnerDrawState::odFocused);
    }
    DrawItem(i, r, state);
  }
  // The scroll bar lies outside the inner area and would be clipped away otherwise.
  canvas->ResetClip();
  if (l.scrollBar) drawScrollBar(l);
}

// Each cell: its background and a two-pixel frame in the cell's colour,
// the caption at the bottom, the picture scaled down (never up) and
// centred in what is left.
void TThumbnailList::DrawItem(int index, const vcl::TRect& rect, TOwnerDrawStates state) {
  vcl::TCanvas* canvas = Canvas();
  // With ShowSelection off a selected cell looks like the others, apart from the focus rectangle
  // at the end.
  if (state.Contains(TOwnerDrawState::odSelected) && showSelection_) {
    canvas->Pen()->SetColor(vcl::clHighlight);
    canvas->Brush()->SetColor(vcl::clHighlight);
    canvas->Font()->SetColor(vcl::clHighlightText);
  } else {
    canvas->Pen()->SetColor(Color());
    canvas->Brush()->SetColor(Color());
    canvas->Font()->SetColor(Font()->Color());
  }
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  canvas->Pen()->SetWidth(2);
  canvas->FillRect(rect);
  canvas->MoveTo(rect.Left, rect.Top);
  canvas->LineTo(rect.Right, rect.Top);
  canvas->LineTo(rect.Right, rect.Bottom);
  canvas->LineTo(rect.Left, rect.Bottom);
  canvas->LineTo(rect.Left, rect.Top);
  canvas->Pen()->SetWidth(1);

  // Leaves the frame out of the space for caption and picture.
  vcl::TRect r{rect.Left + 2, rect.Top + 2, rect.Right - 2, rect.Bottom - 2};
  // While an update is open, itemCount_ may still be larger than the collection; such a cell shows
  // only its background.
  if (index >= 0 && index < thumbnails_->Count()) {
    TThumbnail* thumb = thumbnails_->Items(index);
    const TIPicture* pic = thumb->Picture();
    std::unique_ptr<TIPicture> loaded;
    // A file is read when its cell is first drawn, not when Filename is set. Once the picture is
    // filled, Empty() is false and later drawings skip this.
    if (buffered_ && pic->Empty() && !thumb->Filename().empty() &&
        thumb->Source() == TThumbnailSource::tsFile) {
      loaded = std::make_unique<TIPicture>();
      loaded->LoadFromFile(thumb->Filename());
      pic = loaded.get();
      // Kept for the next drawing; no change is reported for it.
      vcl::TNotifyEvent keep = std::move(thumb->Picture()->OnChange);
      // OnChange is set aside meanwhile because it would lead through UpdateItems to Invalidate,
      // asking for a new repaint from within this one.
      thumb->Picture()->LoadFromFile(thumb->Filename());
      thumb->Picture()->OnChange = std::move(keep);
    }
    if (showCaption_) {
      // DrawText gets a copy, so r stays intact for the picture whatever happens to the rectangle
      // passed.
      vcl::TRect text = r;
      canvas->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
      canvas->DrawText(thumb->Caption(), text,
                       vcl::DT_BOTTOM | vcl::DT_CENTER | vcl::DT_SINGLELINE | vcl::DT_END_ELLIPSIS |
                           vcl::DT_NOPREFIX);
      canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
      // Measured on fixed letters with a rise and a descent, so each caption, even an empty one,
      // takes the same height and the pictures line up.
      r.Bottom -= canvas->TextHeight("gh");
    }
    const int w = r.Width();
    const int h = r.Height();
    // Also keeps the divisions below from dividing by zero.
    if (w > 0 && h > 0) {
      const int mw = pic->GetMaxWidth();
      const int mh = pic->GetMaxHeight();
      if (mw > 0 && mh > 0) {
        const double rx = static_cast<double>(mw) / w;
        const double ry = static_cast<double>(mh) / h;
        int dw = mw, dh = mh;
        // A hair added before truncating: 64 / (128 / 60) is 30, not
        // 29.999... as the division may round it.
        constexpr double kHair = 1e-9;
        // The larger ratio decides, so both sides fit. A 128 x 96 picture in 60 x 60 has ratios
        // 2.13 and 1.6: the width becomes 60, the height 96 / 2.13 = 45, and it sits (60 - 45) / 2
        // = 7 pixels down.
        if (rx > 1 || ry > 1) {
          if (rx > ry) {
            dw = w;
            dh = static_cast<int>(mh / rx + kHair);
          } else {
            dw = static_cast<int>(mw / ry + kHair);
            dh = h;
          }
        }
        const int left = r.Left + (w - dw) / 2;
        const int top = r.Top + (h - dh) / 2;
        pic->Draw(*canvas, vcl::TRect{left, top, left + dw, top + dh});
      }
    }
  }
  // Drawn last so that the picture does not cover it.
  if (state.Contains(TOwnerDrawState::odFocused)) canvas->DrawFocusRect(rect);
}

void TThumbnailList::drawScrollBar(const Layout& l) {
  vcl::TCanvas* canvas = Canvas();
  const vcl::TRect bar = l.bar;
  canvas->Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
  canvas->Brush()->SetColor(vcl::clScrollBar);
  canvas->FillRect(bar);
  const bool vertical = !l.multiColumn;
  const int length = vertical ? bar.Height() : bar.Width();
  // In a bar too short for two full arrows they share its length and leave no track.
  const int arrow = std::min(kScrollBarSize, length / 2);
  // The rectangle comes by value because Frame3D shrinks the one it is given.
  auto button = [&](vcl::TRect r) {
    canvas->Brush()->SetColor(vcl::clBtnFace);
    canvas->FillRect(r);
    vcl::Frame3D(canvas, r, vcl::clBtnHighlight, vcl::clBtnShadow, 1);
  };
  const vcl::TRect first = vertical ? vcl::TRect{bar.Left, bar.Top, bar.Right, bar.Top + arrow}
                                    : vcl::TRect{bar.Left, bar.Top, bar.Left + arrow, bar.Bottom};
  const vcl::TRect last = vertical ? vcl::TRect{bar.Left, bar.Bottom - arrow, bar.Right, bar.Bottom}
                                   : vcl::TRect{bar.Right - arrow, bar.Top, bar.Right, bar.Bottom};
  button(first);
  button(last);
  // The arrows: small triangles pointing out of the bar.
  auto arrowIn = [&](const vcl::TRect& r, bool back) {
    const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    std::vector<vcl::TPoint> points;
    if (vertical)
      points = back ? std::vector<vcl::TPoint>{{cx - 3, cy + 1}, {cx + 3, cy + 1}, {cx, cy - 2}}
                    : std::vector<vcl::TPoint>{{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}};
    else
      points = back ? std::vector<vcl::TPoint>{{cx + 1, cy - 3}, {cx + 1, cy + 3}, {cx - 2, cy}}
                    : std::vector<vcl::TPoint>{{cx - 1, cy - 3}, {cx - 1, cy + 3}, {cx + 2, cy}};
    canvas->Pen()->SetColor(vcl::clBtnText);
    canvas->Brush()->SetColor(vcl::clBtnText);
    canvas->Polygon(points);
  };
  arrowIn(first, true);
  arrowIn(last, false);
  const int track = length - 2 * arrow;
  if (track <= 0 || l.positions <= 0) return;
  // The thumb's share of the track is the visible share of the positions, but at least 8 pixels. A
  // track of 100 with 2 of 10 visible gives 20.
  const int thumb = std::max(8, track * l.visible / std::max(l.visible, l.positions));
  const int range = std::max(1, maxTop(l));
  // Multiplied before dividing to keep the precision. In that example the range is 8: topIndex_ 4
  // puts the thumb 80 * 4 / 8 = 40 pixels into the track, and 8 puts its end exactly at the last
  // arrow.
  const int offset = arrow + (track - thumb) * topIndex_ / range;
  button(vertical ? vcl::TRect{bar.Left, bar.Top + offset, bar.Right, bar.Top + offset + thumb}
                  : vcl::TRect{bar.Left + offset, bar.Top, bar.Left + offset + thumb, bar.Bottom});
}

// ---- input ----------------------------------------------------------------------------

void TThumbnailList::selectByUser(int index) {
  if (itemCount_ == 0) return;
  // Clamped, so stepping past either end stays on the end cell instead of clearing the selection.
  // Click follows even when the index did not change.
  SetItemIndex(std::clamp(index, 0, itemCount_ - 1));
  Click();
}

void TThumbnailList::scrollBy(int steps) {
  // SetTopIndex does the clamping, so a page too far just reaches the end.
  SetTopIndex(topIndex_ + steps);
}

void TThumbnailList::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  if (button == vcl::TMouseButton::mbLeft && CanFocus() && !Focused()) SetFocus();
  if (button == vcl::TMouseButton::mbLeft) {
    const Layout l = layout();
    const vcl::TRect bar = l.bar;
    // The bar is tested before the cells; a press on it scrolls and leaves the selection alone.
    if (l.scrollBar && x >= bar.Left && x < bar.Right && y >= bar.Top && y < bar.Bottom) {
      // The arrows move one place, the track a page.
      const int along = l.multiColumn ? x - bar.Left : y - bar.Top;
      const int length = l.multiColumn ? bar.Width() : bar.Height();
      // Same arrow length as in drawScrollBar; the two must agree, or presses would miss the
      // arrows as drawn.
      const int arrow = std::min(kScrollBarSize, length / 2);
      if (along < arrow)
        scrollBy(-1);
      else if (along >= length - arrow)
        scrollBy(1);
      else
        scrollBy(along < length / 2 ? -l.visible : l.visible);
    } else {
      const int index = ItemAtPos(x, y);
      // A press on empty space keeps the selection.
      if (index >= 0) selectByUser(index);
    }
  }
  vcl::TCustomControl::MouseDown(button, shift, x, y);
}

bool TThumbnailList::DoMouseWheel(vcl::TShiftState shift, int wheelDelta, vcl::TPoint mousePos) {
  // If the inherited handling has used the wheel, the list must not scroll as well.
  if (vcl::TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  // One notch is 120. A delta of 240 scrolls two positions towards the start, hence the minus;
  // less than a notch gives 0 and is reported as not handled.
  const int steps = wheelDelta / 120;
  if (steps == 0) return false;
  scrollBy(-steps);
  return true;
}

bool TThumbnailList::WantsKey(uint16_t key) const {
  // These are the keys KeyDown acts on; a key added there belongs here too.
  switch (key) {
    case vcl::VK_LEFT:
    case vcl::VK_RIGHT:
    case vcl::VK_UP:
    case vcl::VK_DOWN:
    case vcl::VK_HOME:
    case vcl::VK_END:
    case vcl::VK_PRIOR:
    case vcl::VK_NEXT:
      return true;
    default:
      return vcl::TCustomControl::WantsKey(key);
  }
}

// Up and Down move one cell; in columns Left and Right move one column; the
// page keys a screenful; Home and End to the ends. A key an OnKeyDown
// handler swallowed does nothing.
void TThumbnailList::KeyDown(uint16_t& key, vcl::TShiftState shift) {
  vcl::TCustomControl::KeyDown(key, shift);
  if (!key) return;
  const Layout l = layout();
  // Cells run down the columns, so the neighbour to the right is one full column of items further:
  // with 3 rows, Right goes from 1 to 4. A page with 2 columns visible is then 6.
  const int step = l.multiColumn ? l.rows : 1;
  const int page = l.multiColumn ? l.rows * l.visible : l.visible;
  const int at = itemIndex_;
  // The target may fall outside the list; selectByUser brings it back to the nearest end.
  int to = 0;
  switch (key) {
    case vcl::VK_UP:
      to = at - 1;
      break;
    case vcl::VK_DOWN:
      to = at + 1;
      break;
    case vcl::VK_LEFT:
      to = at - step;
      break;
    case vcl::VK_RIGHT:
      to = at + step;
      break;
    case vcl::VK_PRIOR:
      to = at - page;
      break;
    case vcl::VK_NEXT:
      to = at + page;
      break;
    case vcl::VK_HOME:
      to = 0;
      break;
    case vcl::VK_END:
      to = itemCount_ - 1;
      break;
    default:
      // Other keys keep their value and are left to whoever handles them next.
      return;
  }
  // With nothing selected, any of them selects the first cell.
  selectByUser(at < 0 ? 0 : to);
  // Marks the key as used, also when the list is empty and nothing was selected.
  key = 0;
}

void TThumbnailList::DoEnter() {
  vcl::TCustomControl::DoEnter();
  // Paint marks the focused cell by Focused(), so gaining the focus needs a repaint.
  Invalidate();
}

void TThumbnailList::DoExit() {
  vcl::TCustomControl::DoExit();
  // Removes the focus rectangle from the selected cell.
  Invalidate();
}

}  // namespace kits
