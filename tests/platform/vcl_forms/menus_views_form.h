/*
 * Builds a form in one constructor and gives it handlers for expanding tree nodes and for dragging
 * between two lists. The constructor creates the controls through small helpers, fills them and
 * hangs lambdas on their events; the menu, tool bar and list pictures come from one shared image
 * list. After that, the private handlers run when events fire: a drag over the report list is
 * accepted or refused, an accepted drop moves an entry across, and an expanding node swaps its
 * placeholder for counters. The controls are public, as are a log of drag states and a switch that
 * refuses expansions, so tests can drive and observe the form from outside.
 */
#pragma once
// A console-like window of the menu, tool bar, list view and tree view
// controls: a main menu with shortcuts, a tool bar over an image list, a
// report list view of systems with a pop-up menu, a template list to drag
// from, and a tree of performance objects filled as it expands.

#include <QImage>
#include <string>
#include <vector>

#include "platform/vcl/image_list.h"
#include "platform/vcl/list_view.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/tool_bar.h"
#include "platform/vcl/tree_view.h"
#include "platform/vcl/vcl.h"

namespace menus_views {

// A picture of one colour with a dark frame, size x size.
inline QImage swatch(int size, QRgb colour) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(colour);
  // Each pass darkens one pixel on each of the four edges and leaves the inside alone. At size 16
  // the frame is rows and columns 0 and 15, so pixel (8, 8) still has the plain colour, which the
  // tests sample.
  for (int i = 0; i < size; ++i) {
    image.setPixel(i, 0, qRgb(0, 0, 0));
    image.setPixel(i, size - 1, qRgb(0, 0, 0));
    image.setPixel(0, i, qRgb(0, 0, 0));
    image.setPixel(size - 1, i, qRgb(0, 0, 0));
  }
  return image;
}

// The form passes itself as owner to every component it creates, so they are freed with it and the
// raw pointers below need no delete. They are valid only while the form lives.
class TConsoleForm : public vcl::TForm {
 public:
  explicit TConsoleForm(vcl::TComponent* owner) : vcl::TForm(owner) {
    using namespace vcl;
    // The loader spans the whole setup: it is made before the first property is set and finished
    // after the last handler is in place. New controls belong between the two.
    TFormLoader loading(*this);
    SetName("ConsoleForm");
    SetCaption("Vantorel Manager");
    SetClientWidth(600);
    SetClientHeight(360);

    ImageList1 = new TImageList(this);
    ImageList1->SetName("ImageList1");
    // The order here fixes the image indices used below and in the tests: 0 red, 1 green, 2 blue,
    // 3 yellow.
    for (QRgb c : {qRgb(220, 40, 40), qRgb(40, 160, 40), qRgb(40, 80, 220), qRgb(230, 200, 30)})
      ImageList1->Add(swatch(16, c));

    MainMenu1 = new TMainMenu(this);
    MainMenu1->SetName("MainMenu1");
    File1 = item("File1", "&File", MainMenu1->Items());
    Exit1 = item("Exit1", "E&xit Vantorel", File1);
    View1 = item("View1", "&View", MainMenu1->Items());
    Refresh2 = item("Refresh2", "&Refresh", View1);
    Refresh2->SetShortCut(ShortCut(VK_F5, {}));
    // A caption of "-" makes a separator line. Nothing refers to it later, so the pointer is
    // dropped.
    item("N3", "-", View1);
    oolbar1 = item("oolbar1", "&Toolbar", View1);
    oolbar1->SetChecked(true);
    AlertHistory1 = item("AlertHistory1", "Alert &History...", View1);
    AlertHistory1->SetShortCut(TextToShortCut("Ctrl+H"));
    SetMenu(MainMenu1);

    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->SetName("PopupMenu1");
    PopupMenu1->SetImages(ImageList1);
    Refresh1 = item("Refresh1", "Refresh", PopupMenu1->Items());
    // The same key as Refresh2 in the main menu. Typed in the report view, it must reach this
    // item, since that view has PopupMenu1 as its pop-up.
    Refresh1->SetShortCut(ShortCut(VK_F5, {}));
    Refresh1->SetImageIndex(1);
    Details1 = item("Details1", "Details", PopupMenu1->Items());
    DeleteGenericDevise1 =
        item("DeleteGenericDevise1", "Delete Generic Device", PopupMenu1->Items());
    DeleteGenericDevise1->SetShortCut(ShortCut(VK_F9, {}));
    DeleteGenericDevise1->SetEnabled(false);

    ToolBar1 = make<TToolBar>("ToolBar1", this, 0, 0, 0, 29);
    ToolBar1->SetImages(ImageList1);
    ToolBar1->SetFlat(true);
    // The form owns the buttons, but the tool bar is their parent. The left edges 0, 23, 31 and 54
    // leave 23 pixels for a button and 8 for the separator.
    ToolButton2 = make<TToolButton>("ToolButton2", ToolBar1, 0, 0, 0, 0);
    ToolButton2->SetImageIndex(0);
    ToolButton2->SetHint("Up one level");
    ToolButton1 = make<TToolButton>("ToolButton1", ToolBar1, 23, 0, 0, 0);
    ToolButton1->SetStyle(TToolButtonStyle::tbsSeparator);
    ToolButton5 = make<TToolButton>("ToolButton5", ToolBar1, 31, 0, 0, 0);
    ToolButton5->SetImageIndex(1);
    ToolButton5->SetStyle(TToolButtonStyle::tbsCheck);
    ToolButton7 = make<TToolButton>("ToolButton7", ToolBar1, 54, 0, 0, 0);
    ToolButton7->SetImageIndex(2);

    TreeView1 = make<TTreeView>("TreeView1", this, 0, 0, 170, 0);
    TreeView1->SetAlign(TAlign::alLeft);
    TreeView1->SetReadOnly(true);
    TreeView1->OnExpanding = [this](TObject*, TTreeNode* node, bool& allow) {
      TreeView1Expanding(node, allow);
    };
    // A node needs a child before it can be expanded, so each gets a "..." that TreeView1Expanding
    // replaces on the first expansion.
    for (const char* object : {"Processor", "Memory", "Network Interface"}) {
      TTreeNode* node = TreeView1->Items()->Add(nullptr, object);
      TreeView1->Items()->AddChild(node, "...");
    }

    ListView1 = make<TListView>("ListView1", this, 0, 0, 140, 0);
    ListView1->SetAlign(TAlign::alRight);
    ListView1->SetViewStyle(TViewStyle::vsList);
    ListView1->SetSmallImages(ImageList1);
    ListView1->SetDragMode(TDragMode::dmAutomatic);
    for (const char* name : {"Web servers", "Mail relays"}) {
      TListItem* entry = ListView1->Items()->Add();
      entry->SetCaption(name);
      entry->SetImageIndex(3);
    }

    serverview = make<TListView>("serverview", this, 0, 0, 0, 0);
    serverview->SetAlign(TAlign::alClient);
    serverview->SetViewStyle(TViewStyle::vsReport);
    serverview->SetSmallImages(ImageList1);
    // Rows are sorted by caption, not kept in the order of adding: the tests count on ALPHA at row
    // 0, MAILHOST at 1 and WORKGROUP at 2.
    serverview->SetSortType(TSortType::stText);
    serverview->SetHideSelection(false);
    serverview->SetPopupMenu(PopupMenu1);
    for (auto [caption, width] : {std::pair{"System", 110}, {"Domain", 90}, {"Role", 80}}) {
      TListColumn* column = serverview->Columns()->Add();
      column->SetCaption(caption);
      column->SetWidth(width);
    }
    addSystem("\\\\MAILHOST", "OFFICE", "Server", 1);
    addSystem("WORKGROUP", "", "", 3);
    addSystem("\\\\ALPHA", "OFFICE", "PDC", 2);
    // The state is logged before the decision, so refused positions are recorded too.
    serverview->OnDragOver = [this](TObject*, TObject*, int, int, TDragState state, bool& accept) {
      states.push_back(state);
      serverviewDragOver(accept);
    };
    serverview->OnDragDrop = [this](TObject*, TObject* source, int, int) {
      serverviewDragDrop(source);
    };

    loading.Finish();
  }

  vcl::TImageList* ImageList1;
  vcl::TMainMenu* MainMenu1;
  vcl::TMenuItem *File1, *Exit1, *View1, *Refresh2, *oolbar1, *AlertHistory1;
  vcl::TPopupMenu* PopupMenu1;
  vcl::TMenuItem *Refresh1, *Details1, *DeleteGenericDevise1;
  vcl::TToolBar* ToolBar1;
  vcl::TToolButton *ToolButton2, *ToolButton1, *ToolButton5, *ToolButton7;
  vcl::TTreeView* TreeView1;
  vcl::TListView* ListView1;
  vcl::TListView* serverview;

  // What the handlers saw.
  std::vector<vcl::TDragState> states;
  // While true, TreeView1Expanding refuses every expansion and leaves the node's children as they
  // are.
  bool refuseExpanding = false;

 private:
  // A width or height of 0 means "keep the control's own": ToolBar1 passes 0 and 29, so only its
  // height is changed.
  template <class T>
  T* make(const char* name, vcl::TWinControl* parent, int left, int top, int width, int height) {
    auto* c = new T(this);
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(left, top, width ? width : c->Width(), height ? height : c->Height());
    return c;
  }
  vcl::TMenuItem* item(const char* name, const char* caption, vcl::TMenuItem* parent) {
    auto* i = new vcl::TMenuItem(this);
    i->SetName(name);
    i->SetCaption(caption);
    parent->Add(i);
    return i;
  }
  // The caption fills column 0 and the sub-items the next ones, so domain lands in column 1 and
  // role in column 2. The order of the two Add calls matters.
  void addSystem(const char* name, const char* domain, const char* role, int image) {
    vcl::TListItem* entry = serverview->Items()->Add();
    entry->SetCaption(name);
    entry->SubItems()->Add(domain);
    entry->SubItems()->Add(role);
    entry->SetImageIndex(image);
  }

  // As the console does it: a drop goes only onto a system (a UNC name),
  // or onto the view itself.
  void serverviewDragOver(bool& accept) {
    // With no item under the mouse the target is null and the drop is accepted. "\\\\ALPHA" is
    // accepted, "WORKGROUP" is refused.
    vcl::TListItem* target = serverview->DropTarget();
    accept = !target || target->Caption().find("\\\\") != std::string::npos;
  }
  // The dragged template moves over to the view.
  void serverviewDragDrop(vcl::TObject* source) {
    auto* from = dynamic_cast<vcl::TListView*>(source);
    vcl::TListItem* dragged = from ? from->Selected() : nullptr;
    if (!dragged) return;
    // Only caption and picture are carried over; the new row has no sub-items. The sort, not the
    // drop point, decides where it lands.
    vcl::TListItem* entry = serverview->Items()->Add();
    entry->SetCaption(dragged->Caption());
    entry->SetImageIndex(dragged->ImageIndex());
    dragged->Delete();
  }
  // A node whose first child is the placeholder gets its counters now.
  void TreeView1Expanding(vcl::TTreeNode* node, bool& allow) {
    // Refusing comes before any change, so the placeholder survives and a later expansion can
    // still fill the node.
    if (refuseExpanding) {
      allow = false;
      return;
    }
    vcl::TTreeNode* first = node->GetFirstChild();
    // On a second expansion the first child is a counter, not "...", so the counters are not added
    // twice.
    if (!first || first->Text() != "...") return;
    TreeView1->Items()->BeginUpdate();
    first->Delete();
    for (const char* counter : {"% Total Time", "Interrupts/sec"})
      TreeView1->Items()->AddChild(node, counter);
    TreeView1->Items()->EndUpdate();
  }
};

}  // namespace menus_views
