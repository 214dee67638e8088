#include "platform/vcl/list_view.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QMouseEvent>
#include <QPalette>
#include <QStackedLayout>
#include <QTreeView>
#include <algorithm>
#include <cctype>
#include <set>

#include "platform/messages/exception_hook.h"
#include "platform/runtime/strings.h"
#include "platform/vcl/item_view.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/view.h"

namespace vcl {
namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

int charClass(unsigned char c) {
  if (c >= 0x80) return 3;
  if (std::isalpha(c)) return 2;
  if (std::isdigit(c)) return 1;
  return 0;
}

}  // namespace

// ---- caption order ------------------------------------------------------------

int CompareCaptions(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    int ka = charClass(ca), kb = charClass(cb);
    if (ka != kb) return ka < kb ? -1 : 1;
    int fa = std::tolower(ca), fb = std::tolower(cb);
    if (fa != fb) return fa < fb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // Equal but for letter case: the lower-case letter first.
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return std::islower(static_cast<unsigned char>(a[i])) ? -1 : 1;
  return 0;
}

// ---- the widget ---------------------------------------------------------------

namespace {

// The items as the widget shows them: a copy taken on every change.
class ItemsModel : public QAbstractTableModel {
 public:
  using Row = TCustomListView::RowSnapshot;
  using Column = TCustomListView::ColumnSnapshot;

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : std::max(1, static_cast<int>(columns_.size()));
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const Row& row = rows_[static_cast<size_t>(index.row())];
    int col = index.column();
    switch (role) {
      case Qt::DisplayRole: {
        if (col == 0) return ToQString(row.caption);
        size_t sub = static_cast<size_t>(col - 1);
        return sub < row.subItems.size() ? ToQString(row.subItems[sub]) : QString();
      }
      case Qt::DecorationRole:
        return col == 0 ? pixmaps_.at(row.imageIndex) : QVariant();
      case Qt::TextAlignmentRole: {
        if (col >= static_cast<int>(columns_.size()) || !report_) return {};
        switch (columns_[static_cast<size_t>(col)].alignment) {
          case TAlignment::taRightJustify:
            return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
          case TAlignment::taCenter:
            return static_cast<int>(Qt::AlignHCenter | Qt::AlignVCenter);
          default:
            return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
        }
      }
      case Qt::BackgroundRole:
        return row.dropTarget ? QVariant(ToQColor(clHighlight)) : QVariant();
      case Qt::ForegroundRole:
        return row.dropTarget ? QVariant(ToQColor(clHighlightText)) : QVariant();
      default:
        return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || section >= static_cast<int>(columns_.size())) return {};
    if (role == Qt::DisplayRole) return ToQString(columns_[static_cast<size_t>(section)].caption);
    return {};
  }

  // Takes a new copy: a change of content keeps the widget's place, a
  // change of the items themselves starts it over.
  void apply(std::vector<Row> rows, std::vector<Column> columns, TCustomImageList* images,
             bool report) {
    bool sameItems = rows.size() == rows_.size() && columns.size() == columns_.size() &&
                     std::equal(rows.begin(), rows.end(), rows_.begin(),
                                [](const Row& a, const Row& b) { return a.id == b.id; });
    pixmaps_.reset(images);
    report_ = report;
    if (sameItems) {
      rows_ = std::move(rows);
      columns_ = std::move(columns);
      if (!rows_.empty())
        emit dataChanged(index(0, 0), index(rowCount({}) - 1, columnCount({}) - 1));
      emit headerDataChanged(Qt::Horizontal, 0, columnCount({}) - 1);
      return;
    }
    beginResetModel();
    rows_ = std::move(rows);
    columns_ = std::move(columns);
    endResetModel();
  }

  const std::vector<Row>& rows() const { return rows_; }
  uint64_t idAt(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(row)].id
                                                            : 0;
  }
  int rowOf(uint64_t id) const {
    for (size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i].id == id) return static_cast<int>(i);
    return -1;
  }

 private:
  std::vector<Row> rows_;
  std::vector<Column> columns_;
  bool report_ = false;
  ItemPixmaps pixmaps_;
};

// The view of a list view: a report widget and an icon widget over one
// model and one selection, the one the view style asks for in front.
class ListViewWidget : public TView<QWidget> {
 public:
  explicit ListViewWidget(TCustomListView* owner, QWidget* parent)
      : TView<QWidget>(owner, parent),
        model(*new ItemsModel),
        report(new ItemsView<QTreeView>(owner, this, this)),
        icons(new ItemsView<QListView>(owner, this, this)),
        selection(new QItemSelectionModel(&model, this)) {
    auto* stack = new QStackedLayout(this);
    stack->setContentsMargins(2, 2, 2, 2);
    stack->addWidget(report);
    stack->addWidget(icons);
    layout = stack;
    report->setFrameShape(QFrame::NoFrame);
    icons->setFrameShape(QFrame::NoFrame);
    report->setModel(&model);
    icons->setModel(&model);
    report->setSelectionModel(selection);
    icons->setSelectionModel(selection);
    report->setRootIsDecorated(false);
    report->setItemsExpandable(false);
    report->setUniformRowHeights(true);
    report->setSelectionBehavior(QAbstractItemView::SelectRows);
    report->header()->setStretchLastSection(false);
    report->header()->setSectionResizeMode(QHeaderView::Interactive);
    icons->setMovement(QListView::Static);
    icons->setResizeMode(QListView::Adjust);
    icons->setWrapping(true);
    icons->setSelectionRectVisible(false);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);

    QObject::connect(
        selection, &QItemSelectionModel::selectionChanged, this,
        [this](const QItemSelection& on, const QItemSelection& off) { selectionChanged(on, off); });
    QObject::connect(selection, &QItemSelectionModel::currentChanged, this,
                     [this](const QModelIndex& current, const QModelIndex&) {
                       auto* owner = dynamic_cast<TCustomListView*>(Owner());
                       if (syncing || !owner) return;
                       uint64_t id = model.idAt(current.isValid() ? current.row() : -1);
                       msg::guarded("list view focus", [&] { owner->ViewFocusChanged(id); });
                     });
  }
  ~ListViewWidget() override {
    // The control is going (or its view is): its items views report no
    // more, and go before the model they show.
    report->Detach();
    icons->Detach();
    delete report;
    delete icons;
    delete selection;
    delete &model;
  }

  QAbstractItemView* current() const {
    return layout->currentWidget() == report ? static_cast<QAbstractItemView*>(report) : icons;
  }

  void selectionChanged(const QItemSelection& on, const QItemSelection& off) {
    auto* owner = dynamic_cast<TCustomListView*>(Owner());
    if (syncing || !owner) return;
    std::vector<std::pair<uint64_t, bool>> changes;
    std::set<int> seen;
    auto collect = [&](const QItemSelection& s, bool selected) {
      for (const QItemSelectionRange& r : s)
        for (int row = r.top(); row <= r.bottom(); ++row)
          if (seen.insert(row * 2 + (selected ? 1 : 0)).second)
            changes.emplace_back(model.idAt(row), selected);
    };
    collect(off, false);
    collect(on, true);
    msg::guarded("list view selection", [&] { owner->ViewSelectionChanged(changes); });
  }

  // Brings the selection widget in line with the items.
  void syncSelection() {
    syncing = true;
    const auto& rows = model.rows();
    int lastColumn = model.columnCount({}) - 1;
    QItemSelection wanted;
    int focusRow = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
      int r = static_cast<int>(i);
      if (rows[i].selected) wanted.select(model.index(r, 0), model.index(r, lastColumn));
      if (rows[i].focused) focusRow = r;
    }
    std::set<int> have, want;
    for (const QModelIndex& i : selection->selectedIndexes()) have.insert(i.row());
    for (const QModelIndex& i : wanted.indexes()) want.insert(i.row());
    if (have != want) selection->select(wanted, QItemSelectionModel::ClearAndSelect);
    QModelIndex focus = focusRow >= 0 ? model.index(focusRow, 0) : QModelIndex();
    if (selection->currentIndex().row() != focusRow ||
        !focus.isValid() != !selection->currentIndex().isValid()) {
      if (focus.isValid())
        selection->setCurrentIndex(focus, QItemSelectionModel::NoUpdate);
      else
        selection->clearCurrentIndex();
    }
    syncing = false;
  }

  ItemsModel& model;
  ItemsView<QTreeView>* report;
  ItemsView<QListView>* icons;
  QItemSelectionModel* selection;
  QStackedLayout* layout = nullptr;
  bool syncing = false;
};

constexpr int kBorder = 2;

}  // namespace

// ---- TListColumn, TListColumns ---------------------------------------------------

const TClassInfo& TListColumn::StaticClass() {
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
  }
  view_.itemsChanged(TCustomListView::kItemsAspect, {});
}
int TListColumn::Width() const {
  Lock lock(view_.itemsMutex());
  return width_;
}
void TListColumn::SetWidth(int width) {
  {
    Lock lock(view_.itemsMutex());
    width_ = std::max(width, 0);
  }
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
  }
  view_.itemsChanged(TCustomListView::kItemsAspect, {});
}
int TListColumn::Index() const {
  Lock lock(view_.itemsMutex());
  const auto& list = view_.columns_->columns_;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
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
    columns_.push_back(std::unique_ptr<TListColumn>(new TListColumn(view_)));
    column = columns_.back().get();
  }
  view_.itemsChanged(TCustomListView::kItemsAspect, {});
  return column;
}

void TListColumns::Delete(int index) {
  {
    Lock lock(view_.itemsMutex());
    if (index < 0 || index >= static_cast<int>(columns_.size()))
      throw EComponentError("List index out of bounds (" + std::to_string(index) + ")");
    columns_.erase(columns_.begin() + index);
  }
  view_.itemsChanged(TCustomListView::kItemsAspect, {});
}

void TListColumns::Clear() {
  {
    Lock lock(view_.itemsMutex());
    columns_.clear();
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

  std::vector<std::string> lines_;  // guarded by the view's lock

 private:
  template <class F>
  void change(F&& fn) {
    {
      Lock lock(item_.view_.itemsMutex());
      fn();
    }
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
    if (caption_ == caption) return;
    caption_ = caption;
    if (view_.sortsByText()) view_.sortLocked();
  }
  view_.itemsChanged(TCustomListView::kItemsAspect, {{id_, false, false, TItemChange::ctText}});
}

TStrings* TListItem::SubItems() const {
  return subItems_.get();
}

void TListItem::SetSubItems(TStrings* subItems) {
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
  }
  view_.itemsChanged(TCustomListView::kItemsAspect, {{id_, false, false, TItemChange::ctImage}});
}

void* TListItem::Data() const {
  Lock lock(view_.itemsMutex());
  return data_;
}

void TListItem::SetData(void* data) {
  Lock lock(view_.itemsMutex());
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
    if (focused)
      view_.setFocusedLocked(this, notes);
    else if (focused_)
      view_.setFocusedLocked(nullptr, notes);
  }
  view_.itemsChanged(TCustomListView::kSelectionAspect, std::move(notes));
}

bool TListItem::DropTarget() const {
  Lock lock(view_.itemsMutex());
  return view_.dropTargetId_ == id_;
}

int TListItem::Index() const {
  return view_.Items()->IndexOf(this);
}

void TListItem::Delete() {
  view_.deleteItem(this);
}

TRect TListItem::DisplayRect() const {
  int index = Index();
  if (index < 0) return TRect{};
  if (IsMainThread())
    if (auto* w = dynamic_cast<ListViewWidget*>(view_.View())) {
      int row = w->model.rowOf(id_);
      if (row >= 0) {
        QAbstractItemView* v = w->current();
        QRect r = v->visualRect(w->model.index(row, 0));
        if (v == w->report) {
          int last = w->model.columnCount({}) - 1;
          r = r.united(v->visualRect(w->model.index(row, last)));
        }
        QPoint topLeft = v->viewport()->mapTo(w, r.topLeft());
        return Bounds(topLeft.x(), topLeft.y(), r.width(), r.height());
      }
    }
  return view_.headlessRect(index);
}

void TListItem::MakeVisible(bool partialOK) {
  (void)partialOK;
  uint64_t id = id_;
  TCustomListView* view = &view_;
  std::weak_ptr<char> alive = view->LifeToken();
  RunOrPostToMainThread([view, alive, id] {
    if (alive.expired()) return;
    if (auto* w = dynamic_cast<ListViewWidget*>(view->View())) {
      int row = w->model.rowOf(id);
      if (row >= 0) w->current()->scrollTo(w->model.index(row, 0));
    }
  });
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
  view_.deleteItem(Item(index));
}

void TListItems::Clear() {
  {
    Lock lock(view_.itemsMutex());
    if (view_.list_.empty()) return;
    view_.list_.clear();
    view_.dropTargetId_ = 0;
  }
  view_.itemsChanged(TCustomListView::kItemsAspect | TCustomListView::kSelectionAspect, {});
}

void TListItems::BeginUpdate() {
  Lock lock(view_.itemsMutex());
  ++view_.updateCount_;
}

void TListItems::EndUpdate() {
  uint32_t pending = 0;
  {
    Lock lock(view_.itemsMutex());
    if (view_.updateCount_ == 0) return;
    if (--view_.updateCount_ == 0) std::swap(pending, view_.pendingAspects_);
  }
  if (pending) view_.Changed(pending);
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

TCustomListView::~TCustomListView() {
  ReleaseImages(this, SmallImages(), smallLink_);
  ReleaseImages(this, LargeImages(), largeLink_);
  DestroyView();
  Lock lock(itemsMu_);
  list_.clear();
}

// ---- properties ---------------------------------------------------------------

TViewStyle TCustomListView::ViewStyle() const {
  return Get(viewStyle_);
}
void TCustomListView::SetViewStyle(TViewStyle style) {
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
  ReplaceImages(this, old, images, smallLink_, [&] { Put(smallImages_, images); });
  imagesChanged();
}

void TCustomListView::SetLargeImages(TCustomImageList* images) {
  TCustomImageList* old = LargeImages();
  if (old == images) return;
  ReplaceImages(this, old, images, largeLink_, [&] { Put(largeImages_, images); });
  imagesChanged();
}

void TCustomListView::imagesChanged() {
  Changed(kItemsAspect | aspect::State);
}

void TCustomListView::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation != TOperation::opRemove || !component) return;
  bool changed = false;
  if (component == SmallImages()) changed = Put(smallImages_, nullptr);
  if (component == LargeImages()) changed = Put(largeImages_, nullptr) || changed;
  if (changed) imagesChanged();
}

// ---- items ----------------------------------------------------------------------

TListItem* TCustomListView::insertItem(int index) {
  TListItem* item;
  {
    Lock lock(itemsMu_);
    if (index < 0) index = static_cast<int>(list_.size());
    if (index > static_cast<int>(list_.size()))
      throw EComponentError("List index out of bounds (" + std::to_string(index) + ")");
    auto owned = std::unique_ptr<TListItem>(new TListItem(*this, nextId_++));
    item = owned.get();
    list_.insert(list_.begin() + index, std::move(owned));
  }
  itemsChanged(kItemsAspect, {});
  return item;
}

void TCustomListView::deleteItem(TListItem* item) {
  {
    Lock lock(itemsMu_);
    auto it =
        std::find_if(list_.begin(), list_.end(), [item](const auto& p) { return p.get() == item; });
    if (it == list_.end()) return;
    if (dropTargetId_ == item->id_) dropTargetId_ = 0;
    list_.erase(it);
  }
  itemsChanged(kItemsAspect | kSelectionAspect, {});
}

void TCustomListView::Clear() {
  Items()->Clear();
}

TListItem* TCustomListView::itemById(uint64_t id) const {
  Lock lock(itemsMu_);
  for (const auto& item : list_)
    if (item->id_ == id) return item.get();
  return nullptr;
}

void TCustomListView::sortLocked() {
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
  int first = std::max(0, inclusive ? startIndex : startIndex + 1);
  auto matches = [&](const TListItem& item) {
    std::string_view caption = item.caption_;
    if (partial)
      return caption.size() >= value.size() &&
             rtl::SameText(caption.substr(0, value.size()), value);
    return rtl::SameText(caption, value);
  };
  for (int i = first; i < n; ++i)
    if (matches(*list_[static_cast<size_t>(i)])) return list_[static_cast<size_t>(i)].get();
  if (wrap)
    for (int i = 0; i < std::min(first, n); ++i)
      if (matches(*list_[static_cast<size_t>(i)])) return list_[static_cast<size_t>(i)].get();
  return nullptr;
}

// ---- selection and focus ------------------------------------------------------------

void TCustomListView::setSelectedLocked(TListItem* item, bool selected, std::vector<Note>& notes) {
  if (selected && !MultiSelect())
    for (auto& other : list_)
      if (other.get() != item && other->selected_) {
        other->selected_ = false;
        notes.push_back({other->id_, true, false, TItemChange::ctState});
        notes.push_back({other->id_, false, false, TItemChange::ctState});
      }
  if (!item || item->selected_ == selected) return;
  item->selected_ = selected;
  notes.push_back({item->id_, true, selected, TItemChange::ctState});
  notes.push_back({item->id_, false, false, TItemChange::ctState});
}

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
    if (item && itemById(item->id_) != item) return;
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

TListItem* TCustomListView::DropTarget() const {
  Lock lock(itemsMu_);
  return dropTargetId_ ? itemById(dropTargetId_) : nullptr;
}

void TCustomListView::SetDropTarget(TListItem* item) {
  {
    Lock lock(itemsMu_);
    uint64_t id = item && itemById(item->id_) == item ? item->id_ : 0;
    if (id == dropTargetId_) return;
    dropTargetId_ = id;
  }
  itemsChanged(kItemsAspect, {});
}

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

void TCustomListView::ViewFocusChanged(uint64_t id) {
  SetItemFocused(id ? itemById(id) : nullptr);
}

void TCustomListView::DefaultKeyDown(uint16_t key, TShiftState shift) {
  (void)shift;
  int count = Items()->Count();
  if (count == 0) return;
  TListItem* focused = ItemFocused();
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
  SetSelected(item);
  SetItemFocused(item);
}

// ---- events ---------------------------------------------------------------------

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
    InvokeOnMainThread([this, notes] { raise(notes); });
    return;
  }
  std::set<uint64_t> stateRaised;
  std::weak_ptr<char> alive = LifeToken();
  for (const Note& note : notes) {
    if (alive.expired()) return;
    // An item deleted since is not reported.
    TListItem* item = itemById(note.id);
    if (!item) continue;
    if (note.select) {
      if (!OnSelectItem) continue;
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

TListItem* TCustomListView::GetItemAt(int x, int y) const {
  if (IsMainThread())
    if (auto* w = dynamic_cast<ListViewWidget*>(View())) {
      QAbstractItemView* v = w->current();
      QPoint p = v->viewport()->mapFrom(w, QPoint(x, y));
      if (!v->viewport()->rect().contains(p)) return nullptr;
      QModelIndex index = v->indexAt(p);
      return index.isValid() ? itemById(w->model.idAt(index.row())) : nullptr;
    }
  int n = Items()->Count();
  for (int i = 0; i < n; ++i)
    if (headlessRect(i).Contains(TPoint{x, y})) return Items()->Item(i);
  return nullptr;
}

TRect TCustomListView::headlessRect(int index) const {
  TFont::Data font = Font()->Snapshot();
  int textHeight = TextExtent(font, "Wg").Y;
  TCustomImageList* small = SmallImages();
  TCustomImageList* large = LargeImages();
  int smallW = small ? small->Width() : 16, smallH = small ? small->Height() : 16;
  int largeW = large ? large->Width() : 32, largeH = large ? large->Height() : 32;
  int rowHeight = std::max(textHeight, smallH) + 2;
  int clientW = std::max(1, Width() - 2 * kBorder), clientH = std::max(1, Height() - 2 * kBorder);
  std::vector<RowSnapshot> rows = RowsSnapshot();
  auto widestCaption = [&] {
    int widest = 0;
    for (const RowSnapshot& r : rows) widest = std::max(widest, TextExtent(font, r.caption).X);
    return widest;
  };
  switch (ViewStyle()) {
    case TViewStyle::vsReport: {
      int header = ShowColumnHeaders() ? rowHeight + 4 : 0;
      int width = 0;
      for (const ColumnSnapshot& c : ColumnsSnapshot()) width += c.width;
      if (width == 0) width = clientW;
      return Bounds(kBorder, kBorder + header + index * rowHeight, width, rowHeight);
    }
    case TViewStyle::vsList: {
      int cellW = widestCaption() + smallW + 8;
      int perColumn = std::max(1, clientH / rowHeight);
      return Bounds(kBorder + (index / perColumn) * cellW,
                    kBorder + (index % perColumn) * rowHeight, cellW, rowHeight);
    }
    case TViewStyle::vsSmallIcon: {
      int cellW = widestCaption() + smallW + 8;
      int perRow = std::max(1, clientW / cellW);
      return Bounds(kBorder + (index % perRow) * cellW, kBorder + (index / perRow) * rowHeight,
                    cellW, rowHeight);
    }
    case TViewStyle::vsIcon:
    default: {
      int cellW = std::max(75, largeW + 16), cellH = largeH + 2 * textHeight + 8;
      int perRow = std::max(1, clientW / cellW);
      return Bounds(kBorder + (index % perRow) * cellW, kBorder + (index / perRow) * cellH, cellW,
                    cellH);
    }
  }
}

std::vector<TCustomListView::RowSnapshot> TCustomListView::RowsSnapshot() const {
  Lock lock(itemsMu_);
  std::vector<RowSnapshot> rows;
  rows.reserve(list_.size());
  for (const auto& item : list_)
    rows.push_back({item->id_, item->caption_, item->subItems_->lines_, item->imageIndex_,
                    item->selected_, item->focused_, item->id_ == dropTargetId_});
  return rows;
}

std::vector<TCustomListView::ColumnSnapshot> TCustomListView::ColumnsSnapshot() const {
  Lock lock(itemsMu_);
  std::vector<ColumnSnapshot> columns;
  for (const auto& c : columns_->columns_)
    columns.push_back({c->caption_, c->width_, c->alignment_});
  return columns;
}

// ---- drag and drop ------------------------------------------------------------------

void TCustomListView::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
  // The handler sees the item under the drag as the drop target.
  SetDropTarget(state == TDragState::dsDragLeave ? nullptr : GetItemAt(x, y));
  TWinControl::DragOver(source, x, y, state, accept);
}

void TCustomListView::DragDrop(TObject* source, int x, int y) {
  std::weak_ptr<char> alive = LifeToken();
  TWinControl::DragDrop(source, x, y);
  if (!alive.expired()) SetDropTarget(nullptr);
}

// ---- the view -----------------------------------------------------------------------

QWidget* TCustomListView::CreateView(QWidget* parent) {
  return new ListViewWidget(this, parent);
}

void TCustomListView::ApplyColors(QPalette& palette) const {
  TWinControl::ApplyColors(palette);
  ApplyItemColors(palette, Color(), Font()->Color(), HideSelection());
  palette.setColor(QPalette::AlternateBase, ToQColor(Color()));
}

void TCustomListView::UpdateView(uint32_t aspects) {
  TWinControl::UpdateView(aspects);
  auto* w = static_cast<ListViewWidget*>(View());
  if (!(aspects & (aspect::State | kItemsAspect | kSelectionAspect))) return;
  TViewStyle style = ViewStyle();
  bool report = style == TViewStyle::vsReport;
  bool largeIcons = style == TViewStyle::vsIcon;
  TCustomImageList* images = largeIcons ? LargeImages() : SmallImages();
  w->syncing = true;
  w->model.apply(RowsSnapshot(), ColumnsSnapshot(), images, report);
  w->syncing = false;
  if (aspects & (aspect::State | kItemsAspect)) {
    std::vector<ColumnSnapshot> columns = ColumnsSnapshot();
    w->layout->setCurrentWidget(report ? static_cast<QWidget*>(w->report) : w->icons);
    w->setFocusProxy(w->current());
    w->report->header()->setVisible(ShowColumnHeaders());
    w->report->header()->setSectionsClickable(ColumnClick());
    for (size_t i = 0; i < columns.size(); ++i)
      w->report->header()->resizeSection(static_cast<int>(i), columns[i].width);
    w->report->setAllColumnsShowFocus(RowSelect());
    auto mode =
        MultiSelect() ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    w->report->setSelectionMode(mode);
    w->icons->setSelectionMode(mode);
    TCustomImageList* small = SmallImages();
    QSize smallSize = small ? QSize(small->Width(), small->Height()) : QSize(16, 16);
    w->report->setIconSize(smallSize);
    if (largeIcons) {
      TCustomImageList* large = LargeImages();
      QSize largeSize = large ? QSize(large->Width(), large->Height()) : QSize(32, 32);
      int textHeight = TextExtent(Font()->Snapshot(), "Wg").Y;
      w->icons->setViewMode(QListView::IconMode);
      w->icons->setFlow(QListView::LeftToRight);
      w->icons->setIconSize(largeSize);
      w->icons->setGridSize(
          QSize(std::max(75, largeSize.width() + 16), largeSize.height() + 2 * textHeight + 8));
      w->icons->setWordWrap(true);
    } else {
      w->icons->setViewMode(QListView::ListMode);
      w->icons->setFlow(style == TViewStyle::vsList ? QListView::TopToBottom
                                                    : QListView::LeftToRight);
      w->icons->setIconSize(smallSize);
      w->icons->setGridSize(QSize());
      w->icons->setWordWrap(false);
    }
    w->icons->setWrapping(true);
  }
  w->syncSelection();
}

}  // namespace vcl
