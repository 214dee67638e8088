#pragma once
// TTreeView: a tree of nodes with text and a picture, expanded and
// collapsed by the user or by code, one node selected.
//
// The nodes live in the control (one lock; a TTreeNode pointer stays
// valid until its node is deleted), so code may build the tree with or
// without a widget. Expanding a node that has (or says it may have)
// children asks OnExpanding first, which may fill the node (a placeholder
// child replaced by the real ones) or refuse; OnExpanded follows. Collapsing
// asks OnCollapsing likewise. OnChange follows every change of the selected
// node, by the user or by code. Events run on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/vcl/image_list.h"
#include "platform/vcl/win_control.h"

namespace vcl {

class TCustomTreeView;
class TTreeNodes;

class TTreeNode : public TPersistent {
  VCL_CLASS(TTreeNode)
 public:
  ~TTreeNode() override;

  TTreeNodes* Owner() const;
  TCustomTreeView* TreeView() const { return &view_; }

  std::string Text() const;
  void SetText(const std::string& text);
  // Picture of the Images shown beside the node (SelectedIndex while it is
  // selected).
  int ImageIndex() const;
  void SetImageIndex(int index);
  int SelectedIndex() const;
  void SetSelectedIndex(int index);
  // What the program keeps with the node; never freed by the tree.
  void* Data() const;
  void SetData(void* data);

  // 0 for a top-level node.
  int Level() const;
  TTreeNode* Parent() const;
  int Count() const;
  TTreeNode* Item(int index) const;
  TTreeNode* operator[](int index) const { return Item(index); }
  TTreeNode* GetFirstChild() const;
  TTreeNode* GetLastChild() const;
  TTreeNode* getNextSibling() const;
  TTreeNode* getPrevSibling() const;
  // The next node in the order the full tree lists them (children first).
  TTreeNode* GetNext() const;
  // Position among its siblings.
  int Index() const;
  // Position in the whole tree, in GetNext order.
  int AbsoluteIndex() const;

  bool Expanded() const;
  void SetExpanded(bool expanded);
  void Expand(bool recurse);
  void Collapse(bool recurse);
  // The node shows an expand button: it has children, or was told it may.
  bool HasChildren() const;
  void SetHasChildren(bool hasChildren);
  bool Selected() const;
  void SetSelected(bool selected);

  // Deletes the node and everything below it (and with it this object).
  void Delete();
  void DeleteChildren();
  // Where the node's row is, in the tree's client coordinates; empty while
  // a collapsed parent hides it.
  TRect DisplayRect() const;
  void MakeVisible();

 private:
  friend class TCustomTreeView;
  friend class TTreeNodes;
  TTreeNode(TCustomTreeView& view, uint64_t id, TTreeNode* parent);

  TCustomTreeView& view_;
  uint64_t id_;
  TTreeNode* parent_;
  std::vector<std::unique_ptr<TTreeNode>> children_;  // guarded by the tree's lock
  std::string text_;
  int imageIndex_ = 0;
  int selectedIndex_ = 0;
  void* data_ = nullptr;
  bool expanded_ = false;
  bool hasChildren_ = false;
};

class TTreeNodes {
 public:
  explicit TTreeNodes(TCustomTreeView& view) : view_(view) {}
  TCustomTreeView* Owner() const { return &view_; }

  // Every node of the tree, in GetNext order.
  int Count() const;
  TTreeNode* Item(int index) const;
  TTreeNode* operator[](int index) const { return Item(index); }
  TTreeNode* GetFirstNode() const;

  // A node after the last sibling of sibling (top level for nullptr).
  TTreeNode* Add(TTreeNode* sibling, const std::string& text);
  TTreeNode* AddObject(TTreeNode* sibling, const std::string& text, void* data);
  // A node after the last child of parent (top level for nullptr).
  TTreeNode* AddChild(TTreeNode* parent, const std::string& text);
  TTreeNode* AddChildObject(TTreeNode* parent, const std::string& text, void* data);
  // A node just before sibling (at the end of the top level for nullptr).
  TTreeNode* Insert(TTreeNode* sibling, const std::string& text);
  void Delete(TTreeNode* node);
  void Clear();
  // Changes between the two show once, at EndUpdate.
  void BeginUpdate();
  void EndUpdate();

 private:
  TCustomTreeView& view_;
};

using TTVChangedEvent = std::function<void(TObject* sender, TTreeNode* node)>;
using TTVExpandingEvent =
    std::function<void(TObject* sender, TTreeNode* node, bool& allowExpansion)>;
using TTVCollapsingEvent =
    std::function<void(TObject* sender, TTreeNode* node, bool& allowCollapse)>;
using TTVExpandedEvent = std::function<void(TObject* sender, TTreeNode* node)>;

class TCustomTreeView : public TWinControl {
  VCL_CLASS(TCustomTreeView)
 public:
  explicit TCustomTreeView(TComponent* owner);
  ~TCustomTreeView() override;

  TTreeNodes* Items() const { return items_.get(); }
  // The selected node; nullptr when none. Setting it raises OnChange.
  TTreeNode* Selected() const;
  void SetSelected(TTreeNode* node);
  TCustomImageList* Images() const;
  void SetImages(TCustomImageList* images);
  // Node texts cannot be edited in place (they never can here).
  bool ReadOnly() const;
  void SetReadOnly(bool readOnly);
  bool HideSelection() const;
  void SetHideSelection(bool hide);
  bool ShowButtons() const;
  void SetShowButtons(bool show);
  bool ShowLines() const;
  void SetShowLines(bool show);
  bool ShowRoot() const;
  void SetShowRoot(bool show);

  void FullExpand();
  void FullCollapse();
  // The node whose row is at a point of the client area; nullptr when none.
  TTreeNode* GetNodeAt(int x, int y) const;

  TTVChangedEvent OnChange;
  TTVExpandingEvent OnExpanding;
  TTVExpandedEvent OnExpanded;
  TTVCollapsingEvent OnCollapsing;
  TTVExpandedEvent OnCollapsed;

  // What the widget reports (main thread): nodes by their ids.
  void ViewSelect(uint64_t id);
  void ViewExpand(uint64_t id, bool expand);
  // Arrows move the selection (Right expands, Left collapses) without a
  // widget.
  void DefaultKeyDown(uint16_t key, TShiftState shift) override;

  // A copy of the tree as the widget shows it, taken under the lock: the
  // nodes in GetNext order, each with the position of its parent.
  struct NodeSnapshot {
    uint64_t id = 0;
    int parent = -1;
    int row = 0;
    std::vector<int> children;
    std::string text;
    int imageIndex = 0;
    int selectedIndex = 0;
    bool hasChildren = false;
    bool expanded = false;
    bool selected = false;
  };
  std::vector<NodeSnapshot> NodesSnapshot() const;

 protected:
  QWidget* CreateView(QWidget* parent) override;
  void UpdateView(uint32_t aspects) override;
  void ApplyColors(QPalette& palette) const override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TTreeNode;
  friend class TTreeNodes;
  static constexpr uint32_t kNodesAspect = 1u << 9;

  std::recursive_mutex& nodesMutex() const { return nodesMu_; }
  TTreeNode* addNode(TTreeNode* parent, int index, const std::string& text, void* data);
  void deleteNode(TTreeNode* node);
  TTreeNode* nodeById(uint64_t id) const;
  void nodesChanged();
  void selectionChanged(TTreeNode* node);
  bool expandNode(TTreeNode* node, bool expand);
  std::vector<TTreeNode*> visibleNodes() const;
  // Rows of the layout without a widget.
  int rowHeight() const;

  std::unique_ptr<TTreeNodes> items_;
  mutable std::recursive_mutex nodesMu_;
  std::vector<std::unique_ptr<TTreeNode>> roots_;  // guarded by nodesMu_
  uint64_t nextId_ = 1;
  uint64_t selectedId_ = 0;
  int updateCount_ = 0;
  bool pending_ = false;

  TCustomImageList* images_ = nullptr;
  TChangeLink imagesLink_;
  bool readOnly_ = false;
  bool hideSelection_ = true;
  bool showButtons_ = true;
  bool showLines_ = true;
  bool showRoot_ = true;
};

class TTreeView : public TCustomTreeView {
  VCL_CLASS(TTreeView)
 public:
  using TCustomTreeView::TCustomTreeView;
};

}  // namespace vcl
