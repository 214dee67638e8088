// The Qt side of a list view: the items model, the report and icon widgets
// over it, and what reads or steers them (item rectangles, hit tests,
// scrolling, updates).

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QMouseEvent>
#include <QPalette>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <algorithm>
#include <set>
#include <unordered_map>

#include "platform/messages/exception_hook.h"
#include "platform/vcl/item_view.h"
#include "platform/vcl/list_view.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/view.h"

namespace vcl {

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
  // change of the items themselves starts it over. Unless everything is to
  // be shown afresh (new pictures, another style), only the rows whose
  // content differs are announced: an icon view measures every row it is
  // told of, which for a view of thousands cost more than the change.
  void apply(std::vector<Row> rows, std::vector<Column> columns, TCustomImageList* images,
             bool report, bool everything) {
    bool sameItems = rows.size() == rows_.size() && columns.size() == columns_.size() &&
                     std::equal(rows.begin(), rows.end(), rows_.begin(),
                                [](const Row& a, const Row& b) { return a.id == b.id; });
    const bool sameColumns =
        sameItems && std::equal(columns.begin(), columns.end(), columns_.begin(),
                                [](const Column& a, const Column& b) {
                                  return a.caption == b.caption && a.width == b.width &&
                                         a.alignment == b.alignment;
                                });
    everything = everything || !sameColumns || images != images_ || report != report_;
    if (everything) pixmaps_.reset(images);
    images_ = images;
    report_ = report;
    if (sameItems) {
      std::vector<Row> old = std::move(rows_);
      rows_ = std::move(rows);
      columns_ = std::move(columns);
      const int lastColumn = columnCount({}) - 1;
      if (everything) {
        if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount({}) - 1, lastColumn));
        emit headerDataChanged(Qt::Horizontal, 0, lastColumn);
        return;
      }
      const int n = static_cast<int>(rows_.size());
      for (int first = 0; first < n;) {
        if (shownAlike(old[static_cast<size_t>(first)], rows_[static_cast<size_t>(first)])) {
          ++first;
          continue;
        }
        int last = first;
        while (last + 1 < n && !shownAlike(old[static_cast<size_t>(last + 1)],
                                           rows_[static_cast<size_t>(last + 1)]))
          ++last;
        emit dataChanged(index(first, 0), index(last, lastColumn));
        first = last + 1;
      }
      return;
    }
    beginResetModel();
    rows_ = std::move(rows);
    columns_ = std::move(columns);
    rowOfId_.clear();
    endResetModel();
  }

  // Takes the rows given afresh, the others as they are: the items and
  // columns are those of the last apply. Only rows shown otherwise are
  // announced.
  void applyRows(std::vector<Row> changed) {
    if (rowOfId_.empty())
      for (size_t i = 0; i < rows_.size(); ++i) rowOfId_.emplace(rows_[i].id, static_cast<int>(i));
    // Each row changed: its place, and whether only its picture changed.
    std::vector<std::pair<int, bool>> announced;
    for (Row& row : changed) {
      auto at = rowOfId_.find(row.id);
      if (at == rowOfId_.end()) continue;
      Row& old = rows_[static_cast<size_t>(at->second)];
      if (!shownAlike(old, row)) announced.emplace_back(at->second, pictureOnly(old, row));
      old = std::move(row);
    }
    std::sort(announced.begin(), announced.end());
    for (size_t first = 0; first < announced.size();) {
      size_t last = first;
      while (last + 1 < announced.size() &&
             announced[last + 1].first == announced[last].first + 1 &&
             announced[last + 1].second == announced[first].second)
        ++last;
      announce(announced[first].first, announced[last].first, announced[first].second);
      first = last + 1;
    }
  }

  // Rows that changed only their picture, from one picture to another,
  // keep their size: they are announced as such, and not measured again.
  bool pictureOnly(const Row& a, const Row& b) const {
    return a.caption == b.caption && a.dropTarget == b.dropTarget && a.subItems == b.subItems &&
           !pixmaps_.at(a.imageIndex).isNull() && !pixmaps_.at(b.imageIndex).isNull();
  }
  // Announces rows [first, last], as changed in their picture alone when
  // pictureOnly.
  void announce(int first, int last, bool pictureOnly) {
    const int lastColumn = columnCount({}) - 1;
    if (pictureOnly)
      emit dataChanged(index(first, 0), index(last, lastColumn), {Qt::DecorationRole});
    else
      emit dataChanged(index(first, 0), index(last, lastColumn));
  }

  static bool shownAlike(const Row& a, const Row& b) {
    return a.caption == b.caption && a.imageIndex == b.imageIndex && a.dropTarget == b.dropTarget &&
           a.subItems == b.subItems;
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
  // The rows by item id, made at the first partial apply after the items
  // changed.
  std::unordered_map<uint64_t, int> rowOfId_;
  std::vector<Column> columns_;
  bool report_ = false;
  TCustomImageList* images_ = nullptr;
  ItemPixmaps pixmaps_;
};

// The icon widget lays out every row whenever rows change, measuring each
// caption's text again, which for a view of thousands cost a tenth of a
// second per change. A row's size changes only with its content, which the
// model announces, or with the measure's terms (font, picture size, the
// space given, the style), so each row is measured once until then.
class MeasuredOnceDelegate : public QStyledItemDelegate {
 public:
  MeasuredOnceDelegate(QAbstractItemModel& model, QObject* parent) : QStyledItemDelegate(parent) {
    auto forget = [this] { sizes_.clear(); };
    QObject::connect(&model, &QAbstractItemModel::modelReset, this, forget);
    QObject::connect(&model, &QAbstractItemModel::layoutChanged, this, forget);
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, this, forget);
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, this, forget);
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, this, forget);
    QObject::connect(
        &model, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
          // Another picture of the same list has the same size.
          if (roles == QList<int>{Qt::DecorationRole}) return;
          for (int row = from.row(); row <= to.row(); ++row)
            if (row >= 0 && row < static_cast<int>(sizes_.size()))
              sizes_[static_cast<size_t>(row)] = QSize();
        });
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QStyle* style = option.widget ? option.widget->style() : nullptr;
    if (option.font != font_ || option.decorationSize != decorationSize_ ||
        option.rect.size() != space_ || style != style_ ||
        option.decorationPosition != decorationPosition_ || option.features != features_) {
      sizes_.clear();
      font_ = option.font;
      decorationSize_ = option.decorationSize;
      space_ = option.rect.size();
      style_ = style;
      decorationPosition_ = option.decorationPosition;
      features_ = option.features;
    }
    const int row = index.row();
    if (index.column() != 0 || row < 0) return QStyledItemDelegate::sizeHint(option, index);
    if (static_cast<size_t>(row) >= sizes_.size()) sizes_.resize(static_cast<size_t>(row) + 1);
    QSize& size = sizes_[static_cast<size_t>(row)];
    if (!size.isValid()) size = QStyledItemDelegate::sizeHint(option, index);
    return size;
  }

 private:
  mutable std::vector<QSize> sizes_;
  mutable QFont font_;
  mutable QSize decorationSize_, space_;
  mutable const QStyle* style_ = nullptr;
  mutable QStyleOptionViewItem::Position decorationPosition_{};
  mutable QStyleOptionViewItem::ViewItemFeatures features_{};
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
    // Before the model: the delegate forgets a changed row's size before
    // the widget asks for it.
    icons->setItemDelegate(new MeasuredOnceDelegate(model, icons));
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

}  // namespace

// ---- item rectangles and scrolling ---------------------------------------------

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
  // A change of a few items' content leaves the others' copies as they
  // are; a change of the list, the columns, the selection or the state
  // takes everything again.
  RowChanges changes = takeRowChanges();
  if (changes.allRows || (aspects & (aspect::State | kSelectionAspect)))
    w->model.apply(RowsSnapshot(), ColumnsSnapshot(), images, report, aspects & aspect::State);
  else
    w->model.applyRows(std::move(changes.rows));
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
