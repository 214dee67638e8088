/*
 * Keeps a tree of nodes in the control and mirrors it into a QTreeView through a flat copy. A
 * visible edit changes the nodes under the nodes mutex, releases it and calls nodesChanged, which
 * reports the change or, inside BeginUpdate, only marks it as pending. UpdateView then rebuilds
 * the copy and puts expansion, scroll position and selection back into the widget. User actions go
 * the other way: the widget hands node ids to ViewSelect and ViewExpand, and the control decides
 * and runs the event handlers. Ids are used there because a node may be deleted before a call
 * arrives.
 */
#include "platform/vcl/tree_view.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QPalette>
#include <QScrollBar>
#include <QTreeView>
#include <algorithm>
#include <functional>

#include "platform/vcl/item_view.h"
#include "platform/vcl/main_thread.h"

namespace vcl {
namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Frame width for the positions DisplayRect and GetNodeAt work out themselves when they cannot ask
// a widget.
constexpr int kTreeBorder = 2;
constexpr int kIndent = 19;
// The widget's own state change, not the control's.
constexpr uint32_t kSelectionAspect = 1u << 10;

// The nodes as the widget shows them: a copy taken on every change. An
// index's internal id is the node's position in the copy.
class NodesModel : public QAbstractItemModel {
 public:
  using Node = TCustomTreeView::NodeSnapshot;

  // The row selects an entry of the parent's child list, and that entry, a position in nodes_,
  // becomes the internal id. With roots_ holding 0 and 3, row 1 at the top level gives an index
  // with id 3.
  QModelIndex index(int row, int column, const QModelIndex& parent) const override {
    if (column != 0 || row < 0) return {};
    const std::vector<int>& list = parent.isValid() ? node(parent).children : roots_;
    if (row >= static_cast<int>(list.size())) return {};
    return createIndex(row, 0, static_cast<quintptr>(list[static_cast<size_t>(row)]));
  }
  QModelIndex parent(const QModelIndex& child) const override {
    if (!child.isValid()) return {};
    int p = node(child).parent;
    if (p < 0) return {};
    // The parent's own stored row is used, so this index equals the one index() gives for the same
    // node; Qt compares indexes by row, column and id.
    return createIndex(nodes_[static_cast<size_t>(p)].row, 0, static_cast<quintptr>(p));
  }
  int rowCount(const QModelIndex& parent) const override {
    return static_cast<int>(parent.isValid() ? node(parent).children.size() : roots_.size());
  }
  int columnCount(const QModelIndex&) const override { return 1; }
  // A node flagged hasChildren but still empty also answers true. The widget then draws an expand
  // button for it, and OnExpanding gets its chance to add the children.
  bool hasChildren(const QModelIndex& parent) const override {
    if (!parent.isValid()) return !roots_.empty();
    const Node& n = node(parent);
    return n.hasChildren || !n.children.empty();
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    // Without the editable flag the widget opens no text editor on a node.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const Node& n = node(index);
    if (role == Qt::DisplayRole) return ToQString(n.text);
    if (role != Qt::DecorationRole) return {};
    // The selected node shows its SelectedIndex picture in place of its ImageIndex one, which is
    // why a change of selection has to repaint nodes.
    return pixmaps_.at(n.selected ? n.selectedIndex : n.imageIndex);
  }

  void apply(std::vector<Node> nodes, TCustomImageList* images) {
    // A reset invalidates the indexes the widget holds and makes it forget expansion and
    // selection; UpdateView restores both afterwards.
    beginResetModel();
    nodes_ = std::move(nodes);
    roots_.clear();
    // The copy lists parents before their children and siblings in order, so the roots are
    // collected here in row order.
    for (size_t i = 0; i < nodes_.size(); ++i)
      if (nodes_[i].parent < 0) roots_.push_back(static_cast<int>(i));
    pixmaps_.reset(images);
    endResetModel();
  }
  // Only the selected flags changed (the picture of the selected node).
  void applySelection(uint64_t selectedId) {
    // Signals only the nodes whose flag really flips, usually the old and the new selection. No
    // reset happens, so expansion and scroll position stay as they are.
    for (size_t i = 0; i < nodes_.size(); ++i) {
      bool selected = nodes_[i].id == selectedId;
      if (nodes_[i].selected == selected) continue;
      nodes_[i].selected = selected;
      QModelIndex at = indexOf(static_cast<int>(i));
      emit dataChanged(at, at);
    }
  }

  const std::vector<Node>& nodes() const { return nodes_; }
  QModelIndex indexOf(int position) const {
    if (position < 0 || position >= static_cast<int>(nodes_.size())) return {};
    return createIndex(nodes_[static_cast<size_t>(position)].row, 0,
                       static_cast<quintptr>(position));
  }
  // An invalid index gives 0, the id nodeById takes as no node.
  uint64_t idOf(const QModelIndex& index) const { return index.isValid() ? node(index).id : 0; }

 private:
  // The index must be valid and come from the present copy; its id is used as a position without a
  // range check.
  const Node& node(const QModelIndex& index) const {
    return nodes_[static_cast<size_t>(index.internalId())];
  }

  std::vector<Node> nodes_;
  std::vector<int> roots_;
  ItemPixmaps pixmaps_;
};

// Owns the model it shows and turns Qt's signals into calls on the control. Expansion is passed on
// through the event queue, selection at once.
class TreeWidget : public ItemsView<QTreeView> {
 public:
  TreeWidget(TCustomTreeView* owner, QWidget* parent)
      : ItemsView<QTreeView>(owner, parent, nullptr) {
    setModel(&model);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setIndentation(kIndent);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAutoFillBackground(true);
    // The user expands or collapses: the control decides, once Qt is done.
    auto decide = [this](const QModelIndex& index, bool expand) {
      if (syncing) return;
      // The id is taken now because the index may no longer be valid when the queued call runs.
      uint64_t id = model.idOf(index);
      // Queued because ViewExpand can lead to a model reset, which must not happen while Qt is
      // still inside its own expand or collapse. With this as the context, a call still waiting is
      // dropped if the widget is destroyed.
      QMetaObject::invokeMethod(
          this,
          [this, id, expand] {
            if (auto* tree = dynamic_cast<TCustomTreeView*>(Owner()))
              msg::guarded("tree expand", [&] { tree->ViewExpand(id, expand); });
          },
          Qt::QueuedConnection);
    };
    QObject::connect(this, &QTreeView::expanded, this,
                     [decide](const QModelIndex& i) { decide(i, true); });
    QObject::connect(this, &QTreeView::collapsed, this,
                     [decide](const QModelIndex& i) { decide(i, false); });
    // Must come after setModel, which gives the view a new selection model; a connection made
    // earlier would miss the signals of this one.
    QObject::connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
                     [this](const QModelIndex& current, const QModelIndex&) {
                       auto* tree = dynamic_cast<TCustomTreeView*>(Owner());
                       if (syncing || !tree) return;
                       uint64_t id = model.idOf(current);
                       msg::guarded("tree selection", [&] { tree->ViewSelect(id); });
                     });
  }
  ~TreeWidget() override {
    Detach();
    // The widget lets go of the model before the model goes.
    setModel(nullptr);
  }

  // Makes the widget's current and selected node match the control. An id not found in the copy
  // clears both.
  void syncSelection(uint64_t selectedId) {
    syncing = true;
    QModelIndex wanted;
    for (size_t i = 0; i < model.nodes().size(); ++i)
      if (model.nodes()[i].id == selectedId) wanted = model.indexOf(static_cast<int>(i));
    if (wanted.isValid()) {
      if (selectionModel()->currentIndex() != wanted || !selectionModel()->isSelected(wanted))
        selectionModel()->setCurrentIndex(wanted, QItemSelectionModel::ClearAndSelect);
    } else {
      selectionModel()->clear();
    }
    syncing = false;
  }

  NodesModel model;
  // Set while the control itself changes the widget, so that the signals this raises are not taken
  // for actions of the user.
  bool syncing = false;
};

}  // namespace

// ---- TTreeNode ------------------------------------------------------------------

const TClassInfo& TTreeNode::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TTreeNode>("TTreeNode", &TPersistent::StaticClass())
          .Property("Text", &TTreeNode::Text, &TTreeNode::SetText)
          .Property("ImageIndex", &TTreeNode::ImageIndex, &TTreeNode::SetImageIndex)
          .Property("SelectedIndex", &TTreeNode::SelectedIndex, &TTreeNode::SetSelectedIndex)
          .Build();
  return info;
}

TTreeNode::TTreeNode(TCustomTreeView& view, uint64_t id, TTreeNode* parent)
    : view_(view), id_(id), parent_(parent) {}

TTreeNode::~TTreeNode() = default;

TTreeNodes* TTreeNode::Owner() const {
  return view_.Items();
}

// Defines a getter and setter pair. The getter returns a copy made under the lock. The setter does
// nothing for an equal value, and leaves the locked block before nodesChanged so that the update
// does not run with the mutex held.
#define VCL_NODE_FIELD(Type, Param, Getter, Setter, field) \
  Type TTreeNode::Getter() const {                         \
    Lock lock(view_.nodesMutex());                         \
    return field;                                          \
  }                                                        \
  void TTreeNode::Setter(Param value) {                    \
    {                                                      \
      Lock lock(view_.nodesMutex());                       \
      if (field == value) return;                          \
      field = value;                                       \
    }                                                      \
    view_.nodesChanged();                                  \
  }

VCL_NODE_FIELD(std::string, const std::string&, Text, SetText, text_)
VCL_NODE_FIELD(int, int, ImageIndex, SetImageIndex, imageIndex_)
VCL_NODE_FIELD(int, int, SelectedIndex, SetSelectedIndex, selectedIndex_)
#undef VCL_NODE_FIELD

void* TTreeNode::Data() const {
  Lock lock(view_.nodesMutex());
  return data_;
}

// The pointer is only stored: the node does not free it, and as nothing on the screen depends on
// it no change is reported.
void TTreeNode::SetData(void* data) {
  Lock lock(view_.nodesMutex());
  data_ = data;
}

int TTreeNode::Level() const {
  Lock lock(view_.nodesMutex());
  // Counts the parents above the node, so a root has level 0 and its children level 1.
  int level = 0;
  for (const TTreeNode* p = parent_; p; p = p->parent_) ++level;
  return level;
}

TTreeNode* TTreeNode::Parent() const {
  return parent_;
}

int TTreeNode::Count() const {
  Lock lock(view_.nodesMutex());
  return static_cast<int>(children_.size());
}

TTreeNode* TTreeNode::Item(int index) const {
  Lock lock(view_.nodesMutex());
  if (index < 0 || index >= static_cast<int>(children_.size()))
    throw EComponentError("Tree node index out of bounds (" + std::to_string(index) + ")");
  return children_[static_cast<size_t>(index)].get();
}

TTreeNode* TTreeNode::GetFirstChild() const {
  Lock lock(view_.nodesMutex());
  return children_.empty() ? nullptr : children_.front().get();
}

TTreeNode* TTreeNode::GetLastChild() const {
  Lock lock(view_.nodesMutex());
  return children_.empty() ? nullptr : children_.back().get();
}

// Searches the list of siblings, so the cost grows with their number; -1 means the node is not in
// its list.
int TTreeNode::Index() const {
  Lock lock(view_.nodesMutex());
  const auto& list = parent_ ? parent_->children_ : view_.roots_;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

// Index takes the same mutex again, which works because it is recursive. Holding it here keeps the
// list unchanged between the search and the access.
TTreeNode* TTreeNode::getNextSibling() const {
  Lock lock(view_.nodesMutex());
  const auto& list = parent_ ? parent_->children_ : view_.roots_;
  int i = Index();
  return i >= 0 && i + 1 < static_cast<int>(list.size()) ? list[static_cast<size_t>(i + 1)].get()
                                                         : nullptr;
}

TTreeNode* TTreeNode::getPrevSibling() const {
  Lock lock(view_.nodesMutex());
  const auto& list = parent_ ? parent_->children_ : view_.roots_;
  int i = Index();
  return i > 0 ? list[static_cast<size_t>(i - 1)].get() : nullptr;
}

// Steps through the tree with parents before children: the first child if there is one, else the
// next sibling of the node or of its nearest ancestor that has one. From the last grandchild under
// the first root it goes to the second root. Collapsed nodes are walked through as well.
TTreeNode* TTreeNode::GetNext() const {
  Lock lock(view_.nodesMutex());
  if (!children_.empty()) return children_.front().get();
  for (const TTreeNode* n = this; n; n = n->parent_)
    if (TTreeNode* next = n->getNextSibling()) return next;
  return nullptr;
}

// The position in GetNext order, which counts nodes hidden under collapsed parents too. It walks
// from the first node, so it is slow for late nodes of a large tree.
int TTreeNode::AbsoluteIndex() const {
  Lock lock(view_.nodesMutex());
  int index = 0;
  for (TTreeNode* n = view_.Items()->GetFirstNode(); n; n = n->GetNext(), ++index)
    if (n == this) return index;
  return -1;
}

bool TTreeNode::Expanded() const {
  Lock lock(view_.nodesMutex());
  return expanded_;
}

void TTreeNode::SetExpanded(bool expanded) {
  view_.expandNode(this, expanded);
}

void TTreeNode::Expand(bool recurse) {
  std::weak_ptr<char> alive = view_.LifeToken();
  // Taken before the call, since the OnExpanding and OnExpanded handlers it may run can delete
  // this node or the whole view.
  uint64_t id = id_;
  view_.expandNode(this, true);
  if (!recurse || alive.expired() || view_.nodeById(id) != this) return;
  for (int i = 0; i < Count(); ++i) Item(i)->Expand(true);
}

void TTreeNode::Collapse(bool recurse) {
  // The children collapse before the node itself, so their OnCollapsing handlers run first. One
  // that refuses stays expanded below a parent that may still close.
  if (recurse)
    for (int i = 0; i < Count(); ++i) Item(i)->Collapse(true);
  view_.expandNode(this, false);
}

bool TTreeNode::HasChildren() const {
  Lock lock(view_.nodesMutex());
  return hasChildren_ || !children_.empty();
}

void TTreeNode::SetHasChildren(bool hasChildren) {
  {
    Lock lock(view_.nodesMutex());
    if (hasChildren_ == hasChildren) return;
    // The flag does not have to match the real children. deleteNode resets it when the last child
    // goes.
    hasChildren_ = hasChildren;
  }
  view_.nodesChanged();
}

bool TTreeNode::Selected() const {
  Lock lock(view_.nodesMutex());
  return view_.selectedId_ == id_;
}

// Deselecting works only on the node that holds the selection; called with false on another node,
// it leaves the selection alone.
void TTreeNode::SetSelected(bool selected) {
  if (selected)
    view_.SetSelected(this);
  else if (Selected())
    view_.SetSelected(nullptr);
}

void TTreeNode::Delete() {
  // This destroys the node with all those below it, so neither may be used afterwards.
  view_.deleteNode(this);
}

// Deletes from the end, which shifts no other entries in the list. Each deletion reports a change
// of its own; BeginUpdate and EndUpdate around the call merge them into one.
void TTreeNode::DeleteChildren() {
  while (TTreeNode* child = GetLastChild()) child->Delete();
}

TRect TTreeNode::DisplayRect() const {
  if (IsMainThread())
    if (auto* tree = dynamic_cast<TreeWidget*>(view_.View())) {
      // Looks the node up in the widget's copy by id, because the copy can lag behind the nodes. A
      // node not copied yet has an empty rectangle.
      for (size_t i = 0; i < tree->model.nodes().size(); ++i) {
        if (tree->model.nodes()[i].id != id_) continue;
        QRect r = tree->visualRect(tree->model.indexOf(static_cast<int>(i)));
        // A node under a collapsed parent has no row in the widget, so its rectangle is empty.
        if (r.isEmpty()) return TRect{};
        // The result spans the whole width of the viewport, not just the picture and the text.
        QPoint topLeft = tree->ToControl(QPoint(0, r.top()));
        return Bounds(topLeft.x(), topLeft.y(), tree->viewport()->width(), r.height());
      }
      return TRect{};
    }
  std::vector<TTreeNode*> rows = view_.visibleNodes();
  auto it = std::find(rows.begin(), rows.end(), this);
  if (it == rows.end()) return TRect{};
  int h = view_.rowHeight();
  // Each visible row has the same height. With rows of 18 pixels, the fourth row (position 3)
  // starts at 2 + 3 * 18 = 56. Scrolling plays no part without a widget.
  return Bounds(kTreeBorder, kTreeBorder + static_cast<int>(it - rows.begin()) * h,
                std::max(0, view_.Width() - 2 * kTreeBorder), h);
}

// Goes from the nearest parent upwards. A parent whose handler refuses stays closed, but those
// above it are still tried.
void TTreeNode::MakeVisible() {
  // Every parent opens, as the platform's tree does it.
  for (TTreeNode* p = Parent(); p; p = p->Parent()) p->Expand(false);
}

// ---- TTreeNodes ---------------------------------------------------------------

int TTreeNodes::Count() const {
  // Counts the nodes of all levels by walking them, unlike TTreeNode::Count, which gives only
  // direct children.
  Lock lock(view_.nodesMutex());
  int count = 0;
  for (TTreeNode* n = GetFirstNode(); n; n = n->GetNext()) ++count;
  return count;
}

// The index follows GetNext order over the whole tree. Each call walks from the start, so a loop
// over all nodes is cheaper with GetFirstNode and GetNext.
TTreeNode* TTreeNodes::Item(int index) const {
  Lock lock(view_.nodesMutex());
  int i = 0;
  for (TTreeNode* n = GetFirstNode(); n; n = n->GetNext(), ++i)
    if (i == index) return n;
  throw EComponentError("Tree node index out of bounds (" + std::to_string(index) + ")");
}

TTreeNode* TTreeNodes::GetFirstNode() const {
  Lock lock(view_.nodesMutex());
  return view_.roots_.empty() ? nullptr : view_.roots_.front().get();
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const std::string& text) {
  return AddObject(sibling, text, nullptr);
}

// The sibling only tells the level: the new node goes to the end of that list, not next to the
// sibling. Without a sibling it becomes the last root.
TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, const std::string& text, void* data) {
  return view_.addNode(sibling ? sibling->Parent() : nullptr, -1, text, data);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const std::string& text) {
  return AddChildObject(parent, text, nullptr);
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, const std::string& text, void* data) {
  return view_.addNode(parent, -1, text, data);
}

TTreeNode* TTreeNodes::Insert(TTreeNode* sibling, const std::string& text) {
  if (!sibling) return view_.addNode(nullptr, -1, text, nullptr);
  // The new node takes the sibling's place and pushes it one on: inserted before the sibling at
  // index 2, it gets 2 and the sibling 3.
  return view_.addNode(sibling->Parent(), sibling->Index(), text, nullptr);
}

void TTreeNodes::Delete(TTreeNode* node) {
  if (node) node->Delete();
}

void TTreeNodes::Clear() {
  {
    Lock lock(view_.nodesMutex());
    if (view_.roots_.empty()) return;
    view_.roots_.clear();
    // Reset together with the nodes under one lock, so that the selection never names a node that
    // is gone. OnChange is not called for this.
    view_.selectedId_ = 0;
  }
  view_.nodesChanged();
}

// Calls nest: changes are held back until EndUpdate has been called as often as this.
void TTreeNodes::BeginUpdate() {
  Lock lock(view_.nodesMutex());
  ++view_.updateCount_;
}

void TTreeNodes::EndUpdate() {
  bool pending = false;
  {
    Lock lock(view_.nodesMutex());
    // A surplus EndUpdate is ignored, which keeps the count from going below zero.
    if (view_.updateCount_ == 0) return;
    // Only the outermost call takes the pending mark, and the swap clears it in the same step.
    // After two BeginUpdate calls the first EndUpdate leaves 1 and reports nothing; the second
    // reports one change however many were made.
    if (--view_.updateCount_ == 0) std::swap(pending, view_.pending_);
  }
  if (pending) view_.Changed(TCustomTreeView::kNodesAspect);
}

// ---- TCustomTreeView ------------------------------------------------------------------

const TClassInfo& TCustomTreeView::StaticClass() {
  using C = TCustomTreeView;
  static const TClassInfo info =
      TClassBuilder<C>("TCustomTreeView", &TWinControl::StaticClass())
          .Property("Images", &C::Images, &C::SetImages)
          .Property("ReadOnly", &C::ReadOnly, &C::SetReadOnly)
          .Property("HideSelection", &C::HideSelection, &C::SetHideSelection)
          .Property("ShowButtons", &C::ShowButtons, &C::SetShowButtons)
          .Property("ShowLines", &C::ShowLines, &C::SetShowLines)
          .Property("ShowRoot", &C::ShowRoot, &C::SetShowRoot)
          .Build();
  return info;
}

const TClassInfo& TTreeView::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TTreeView>("TTreeView", &TCustomTreeView::StaticClass()).Build();
  return info;
}

TCustomTreeView::TCustomTreeView(TComponent* owner)
    : TWinControl(owner), items_(std::make_unique<TTreeNodes>(*this)) {
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  SetColor(clWindow);
  // The model holds pictures taken from the image list, so a change in the list needs a full
  // rebuild.
  imagesLink_.OnChange = [this](TObject*) { Changed(kNodesAspect); };
}

TCustomTreeView::~TCustomTreeView() {
  ReleaseImages(this, Images(), imagesLink_);
  // The widget goes before the nodes, so it cannot ask for them while they are being freed.
  DestroyView();
  Lock lock(nodesMu_);
  roots_.clear();
}

TCustomImageList* TCustomTreeView::Images() const {
  return Get(images_);
}

void TCustomTreeView::SetImages(TCustomImageList* images) {
  TCustomImageList* old = Images();
  if (old == images) return;
  ReplaceImages(this, old, images, imagesLink_, [&] { Put(images_, images); });
  Changed(kNodesAspect);
}

void TCustomTreeView::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  // The image list in use is being removed, so the pointer to it is dropped before it dangles, and
  // the pictures go with the rebuild.
  if (operation == TOperation::opRemove && component && component == Images() &&
      Put(images_, nullptr))
    Changed(kNodesAspect);
}

bool TCustomTreeView::ReadOnly() const {
  return Get(readOnly_);
}
void TCustomTreeView::SetReadOnly(bool readOnly) {
  Put(readOnly_, readOnly);
}
bool TCustomTreeView::HideSelection() const {
  return Get(hideSelection_);
}
void TCustomTreeView::SetHideSelection(bool hide) {
  // Only the palette depends on this setting (see ApplyColors), so the nodes are not copied again.
  if (Put(hideSelection_, hide)) Changed(aspect::Color);
}
bool TCustomTreeView::ShowButtons() const {
  return Get(showButtons_);
}
void TCustomTreeView::SetShowButtons(bool show) {
  if (Put(showButtons_, show)) Changed(aspect::State);
}
bool TCustomTreeView::ShowLines() const {
  return Get(showLines_);
}
void TCustomTreeView::SetShowLines(bool show) {
  if (Put(showLines_, show)) Changed(aspect::State);
}
bool TCustomTreeView::ShowRoot() const {
  return Get(showRoot_);
}
void TCustomTreeView::SetShowRoot(bool show) {
  if (Put(showRoot_, show)) Changed(aspect::State);
}

// ---- nodes ----------------------------------------------------------------------

TTreeNode* TCustomTreeView::addNode(TTreeNode* parent, int index, const std::string& text,
                                    void* data) {
  TTreeNode* node;
  {
    Lock lock(nodesMu_);
    auto& list = parent ? parent->children_ : roots_;
    // An index out of range means the end of the list; callers pass -1 to append.
    if (index < 0 || index > static_cast<int>(list.size())) index = static_cast<int>(list.size());
    // Ids count up and are not handed out twice, so an id kept by a waiting call cannot come to
    // mean a newer node.
    auto owned = std::unique_ptr<TTreeNode>(new TTreeNode(*this, nextId_++, parent));
    owned->text_ = text;
    owned->data_ = data;
    node = owned.get();
    list.insert(list.begin() + index, std::move(owned));
  }
  nodesChanged();
  return node;
}

// Removes the node from its parent's list, or from the roots, together with its subtree. If the
// selection was inside it is cleared, without a call of OnChange.
void TCustomTreeView::deleteNode(TTreeNode* node) {
  {
    Lock lock(nodesMu_);
    TTreeNode* parent = node->parent_;
    auto& list = parent ? parent->children_ : roots_;
    auto it =
        std::find_if(list.begin(), list.end(), [node](const auto& p) { return p.get() == node; });
    if (it == list.end()) return;
    // The selection goes with a deleted node (or one below it).
    for (TTreeNode* s = selectedId_ ? nodeById(selectedId_) : nullptr; s; s = s->parent_)
      if (s == node) {
        selectedId_ = 0;
        break;
      }
    // Destroys the node and its whole subtree. It has to follow the selection check above, which
    // climbs through the parent pointers of nodes that may be in that subtree.
    list.erase(it);
    // A node that lost its last child has nothing left to show expanded.
    if (parent && parent->children_.empty()) {
      parent->hasChildren_ = false;
      parent->expanded_ = false;
    }
  }
  nodesChanged();
}

// Turns an id back into a node, or nullptr once the node is deleted. It walks the tree, so the
// cost grows with the number of nodes.
TTreeNode* TCustomTreeView::nodeById(uint64_t id) const {
  Lock lock(nodesMu_);
  if (id == 0) return nullptr;
  for (TTreeNode* n = Items()->GetFirstNode(); n; n = n->GetNext())
    if (n->id_ == id) return n;
  return nullptr;
}

// Call this after a visible change to the nodes, with the nodes mutex released: Changed is kept
// out of the lock here too.
void TCustomTreeView::nodesChanged() {
  {
    Lock lock(nodesMu_);
    if (updateCount_ > 0) {
      pending_ = true;
      return;
    }
  }
  Changed(kNodesAspect);
}

// ---- selection and expansion -------------------------------------------------------

TTreeNode* TCustomTreeView::Selected() const {
  Lock lock(nodesMu_);
  return nodeById(selectedId_);
}

void TCustomTreeView::SetSelected(TTreeNode* node) {
  {
    Lock lock(nodesMu_);
    // A node belonging to another tree fails this comparison, even if its id also exists here, and
    // counts as no selection.
    uint64_t id = node && nodeById(node->id_) == node ? node->id_ : 0;
    if (id == selectedId_) return;
    selectedId_ = id;
  }
  // The light aspect: the widget moves its selection without a rebuild of the model.
  Changed(kSelectionAspect);
  selectionChanged(node);
}

void TCustomTreeView::selectionChanged(TTreeNode* node) {
  uint64_t id = node ? node->id_ : 0;
  // Carries the id instead of the pointer and looks the node up when the call runs. Id 0 stands
  // for a cleared selection, and OnChange then gets nullptr.
  InvokeOnMainThread([this, id] {
    TTreeNode* now = nodeById(id);
    if (id && !now) return;  // deleted in the meantime
    if (!OnChange) return;
    TTVChangedEvent handler = OnChange;
    handler(this, now);
  });
}

// Returns true when the node has the wanted state at the end. False means it was refused, had
// nothing to expand, was deleted by a handler, or the request was passed to the main thread, where
// the handlers must run.
bool TCustomTreeView::expandNode(TTreeNode* node, bool expand) {
  if (!IsMainThread()) {
    uint64_t id = node->id_;
    InvokeOnMainThread([this, id, expand] {
      if (TTreeNode* n = nodeById(id)) expandNode(n, expand);
    });
    return false;
  }
  uint64_t id = node->id_;
  std::weak_ptr<char> alive = LifeToken();
  // Tests the tree's life first, then compares addresses only, so a deleted node is not touched.
  auto still = [&] { return !alive.expired() && nodeById(id) == node; };
  if (node->Expanded() == expand) return true;
  // Expanding needs children or the HasChildren flag; otherwise no handler is asked.
  if (expand && !node->HasChildren()) return false;
  bool allow = true;
  if (expand && OnExpanding) {
    // The handler may add the children now or set allow to false. A copy is called, so it can also
    // replace OnExpanding while it runs.
    TTVExpandingEvent handler = OnExpanding;
    handler(this, node, allow);
  } else if (!expand && OnCollapsing) {
    TTVCollapsingEvent handler = OnCollapsing;
    handler(this, node, allow);
  }
  if (!still()) return false;
  // Refused, or emptied by the handler: the widget shows the state again.
  if (!allow || (expand && !node->HasChildren())) {
    Changed(kNodesAspect);
    return false;
  }
  {
    Lock lock(nodesMu_);
    node->expanded_ = expand;
  }
  // The state is stored and reported before OnExpanded or OnCollapsed, so these handlers already
  // see the new value of Expanded.
  nodesChanged();
  const TTVExpandedEvent& after = expand ? OnExpanded : OnCollapsed;
  if (after) {
    TTVExpandedEvent handler = after;
    handler(this, node);
  }
  return true;
}

void TCustomTreeView::FullExpand() {
  for (TTreeNode* n = Items()->GetFirstNode(); n; n = n->getNextSibling()) n->Expand(true);
}

void TCustomTreeView::FullCollapse() {
  for (TTreeNode* n = Items()->GetFirstNode(); n; n = n->getNextSibling()) n->Collapse(true);
}

void TCustomTreeView::ViewSelect(uint64_t id) {
  SetSelected(nodeById(id));
}

void TCustomTreeView::ViewExpand(uint64_t id, bool expand) {
  TTreeNode* node = nodeById(id);
  if (!node) return;
  // The widget has already opened or closed the row by itself when this is called. If the control
  // refuses, or was in that state before, the nodes are applied again so that both agree.
  if (node->Expanded() == expand || !expandNode(node, expand)) Changed(kNodesAspect);
}

// Lists the nodes in the order of their rows, leaving out those under a collapsed parent. A root
// with two children gives three rows when expanded and one when not.
std::vector<TTreeNode*> TCustomTreeView::visibleNodes() const {
  Lock lock(nodesMu_);
  std::vector<TTreeNode*> rows;
  std::function<void(const std::vector<std::unique_ptr<TTreeNode>>&)> walk =
      [&](const std::vector<std::unique_ptr<TTreeNode>>& list) {
        for (const auto& n : list) {
          rows.push_back(n.get());
          if (n->expanded_) walk(n->children_);
        }
      };
  walk(roots_);
  return rows;
}

void TCustomTreeView::DefaultKeyDown(uint16_t key, TShiftState shift) {
  (void)shift;
  std::vector<TTreeNode*> rows = visibleNodes();
  if (rows.empty()) return;
  TTreeNode* selected = Selected();
  auto it = std::find(rows.begin(), rows.end(), selected);
  // Without a selected visible node the index is -1, and both Up and Down select the first row:
  // max(-2, 0) and min(0, last) are 0. At either end the selection stays where it is.
  int index = it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
  int last = static_cast<int>(rows.size()) - 1;
  switch (key) {
    case VK_UP:
      SetSelected(rows[static_cast<size_t>(std::max(index - 1, 0))]);
      break;
    case VK_DOWN:
      SetSelected(rows[static_cast<size_t>(std::min(index + 1, last))]);
      break;
    case VK_HOME:
      SetSelected(rows.front());
      break;
    case VK_END:
      SetSelected(rows.back());
      break;
    case VK_RIGHT:
      // Right only expands; on an expanded node it does nothing.
      if (selected && !selected->Expanded()) selected->Expand(false);
      break;
    case VK_LEFT:
      // Left first closes an expanded node; on a closed one it moves the selection to the parent,
      // and on a closed root it does nothing.
      if (selected && selected->Expanded())
        selected->Collapse(false);
      else if (selected && selected->Parent())
        SetSelected(selected->Parent());
      break;
    default:
      break;
  }
}

int TCustomTreeView::rowHeight() const {
  TCustomImageList* images = Images();
  // The taller of text and picture plus 2 pixels, with 16 standing in when there are no images.
  // Text 15 pixels high without images gives 18.
  return std::max(TextExtent(Font()->Snapshot(), "Wg").Y, images ? images->Height() : 16) + 2;
}

TTreeNode* TCustomTreeView::GetNodeAt(int x, int y) const {
  if (IsMainThread())
    if (auto* tree = dynamic_cast<TreeWidget*>(View())) {
      QPoint p = tree->FromControl(QPoint(x, y));
      if (!tree->viewport()->rect().contains(p)) return nullptr;
      // Goes through the id because the widget's copy may be older than the nodes: a point beside
      // the rows gives id 0 and a node deleted since is not found, both nullptr.
      return nodeById(tree->model.idOf(tree->indexAt(p)));
    }
  std::vector<TTreeNode*> rows = visibleNodes();
  if (x < kTreeBorder || x >= Width() - kTreeBorder || y < kTreeBorder) return nullptr;
  // The check above keeps y from being less than the border, so the division cannot go negative
  // before the cast. With rows of 18 pixels, y = 40 gives 38 / 18 = 2, the third row.
  size_t row = static_cast<size_t>((y - kTreeBorder) / rowHeight());
  return row < rows.size() ? rows[row] : nullptr;
}

// Flattens the tree into a list with parents before children, linked by positions. A root with two
// children followed by a second root gets positions 0 to 3, parents -1, 0, 0, -1, and the first
// root's children are 1 and 2.
std::vector<TCustomTreeView::NodeSnapshot> TCustomTreeView::NodesSnapshot() const {
  Lock lock(nodesMu_);
  std::vector<NodeSnapshot> nodes;
  std::function<void(const std::vector<std::unique_ptr<TTreeNode>>&, int)> walk =
      [&](const std::vector<std::unique_ptr<TTreeNode>>& list, int parent) {
        for (size_t row = 0; row < list.size(); ++row) {
          const TTreeNode& n = *list[row];
          int position = static_cast<int>(nodes.size());
          // The parent is reached by its position each time, since push_back may move the list and
          // leave a reference to it dangling.
          if (parent >= 0) nodes[static_cast<size_t>(parent)].children.push_back(position);
          nodes.push_back({n.id_,
                           parent,
                           static_cast<int>(row),
                           {},
                           n.text_,
                           n.imageIndex_,
                           n.selectedIndex_,
                           n.hasChildren_ || !n.children_.empty(),
                           n.expanded_,
                           n.id_ == selectedId_});
          walk(n.children_, position);
        }
      };
  walk(roots_, -1);
  return nodes;
}

// ---- the view -----------------------------------------------------------------------

QWidget* TCustomTreeView::CreateView(QWidget* parent) {
  return new TreeWidget(this, parent);
}

void TCustomTreeView::ApplyColors(QPalette& palette) const {
  TWinControl::ApplyColors(palette);
  ApplyItemColors(palette, Color(), Font()->Color(), HideSelection());
}

void TCustomTreeView::UpdateView(uint32_t aspects) {
  TWinControl::UpdateView(aspects);
  auto* tree = static_cast<TreeWidget*>(View());
  // Read once under the lock, then used after the nodes have been rebuilt.
  uint64_t selected;
  {
    Lock lock(nodesMu_);
    selected = selectedId_;
  }
  if (aspects & (kNodesAspect | aspect::State)) {
    // The model reset throws the scroll position away, so it is saved here and set again below.
    int scroll = tree->verticalScrollBar()->value();
    // Expanding the rows below raises the same signals as a user's click; without the flag each
    // would come back as a ViewExpand call.
    tree->syncing = true;
    tree->model.apply(NodesSnapshot(), Images());
    const auto& nodes = tree->model.nodes();
    for (size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].expanded) tree->setExpanded(tree->model.indexOf(static_cast<int>(i)), true);
    tree->setRootIsDecorated(ShowRoot() && ShowButtons());
    tree->setItemsExpandable(true);
    TCustomImageList* images = Images();
    tree->setIconSize(images ? QSize(images->Width(), images->Height()) : QSize(16, 16));
    // Set only after the rows are expanded, because the range of the scroll bar depends on how
    // many rows are open.
    tree->verticalScrollBar()->setValue(scroll);
    tree->syncing = false;
  } else if (aspects & kSelectionAspect) {
    tree->model.applySelection(selected);
  }
  // Comes after syncing is cleared above, because syncSelection sets the flag and clears it
  // itself. It is also needed after a rebuild, which loses the widget's selection.
  if (aspects & (kNodesAspect | aspect::State | kSelectionAspect)) tree->syncSelection(selected);
}

}  // namespace vcl
