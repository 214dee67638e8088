// The items manager's Windows inventory tabs: the system's services, its
// performance objects with their instances and counters, its processes and
// the records of one of its event logs, each read live through the
// administration components on this window, and the add triggers that
// open the add dialogs (add_item_dialogs.h). The Event Log tab's controls
// and manual entry are in items_manager_event_log.cpp.
//
// The readings run on the main thread and hold the window while they run
// (hourglass, a "Please Wait..." panel over the list). Each takes its
// credentials from what Engine->SetLogonDetails returns for the system.
// The lists show names as the system gave them: their grids draw no
// markup, so a name holding tags is shown, handed on and written as it is.

#include <exception>

#include "console/add_item_dialogs.h"
#include "console/form_parts.h"
#include "console/inventory_images.h"
#include "console/items_manager_form.h"
#include "engine/checks/windows_components.h"
#include "engine/engine_window.h"
#include "grid/smart_grid.h"
#include "platform/runtime/log.h"
#include "platform/vcl/keys.h"
#include "platform/winapi/access.h"
#include "platform/winapi/services.h"
#include "winadmin/nt_service.h"
#include "winadmin/performance_data.h"
#include "winadmin/server_info.h"

namespace console {

using vcl::TObject;

namespace {

// Builds the controls of these tabs once, wires their events, and fills the lists by separate
// readings. A reading takes a ReadingHold, asks NTService1 or PerformanceData1 and writes rows or
// nodes; an exception ends it with a log entry. The performance tree is read in stages: an unread
// node holds one child with the placeholder text, replaced when the node is first opened. Node
// positions double as the component's indices, so nodes must stay in reading order. The add
// handlers check the tab's current flag and the selection before they create a dialog.
constexpr const char* kPlaceholder = "...";

// A grid of an inventory: a header row, its texts drawn as they are.
grid::TSmartGrid* inventoryGrid(TForm2* form, const char* name, vcl::TWinControl* parent, int left,
                                int top, int width, int height,
                                const std::vector<std::pair<int, const char*>>& columns) {
  auto* g = parts::make<grid::TSmartGrid>(form, name, parent, left, top, width, height);
  g->EnableHTML = false;
  g->LiteralCells = true;
  g->SetColCount(static_cast<int>(columns.size()));
  // The header and one blank row. The readings write into the last row and then append a new one,
  // so an unfilled grid keeps these two.
  g->SetRowCount(2);
  g->SetFixedRowsEx(1);
  g->SetFixedColsEx(0);
  g->SetDefaultRowHeight(18);
  g->SetGridImages(form->imlTree);
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    g->SetColWidths(c, columns[c].first);
    g->SetCells(c, 0, columns[c].second);
  }
  // Adds to the options already set instead of replacing them; the tabs add row selection the same
  // way.
  g->SetOptions(g->Options() + vcl::TGridOptions{vcl::TGridOption::goColSizing});
  return g;
}

// Places the panel beside the list under the same parent, inset 40 on both sides. Over a list at
// 4, 4 that is 520 wide, it lies at 44, 64 and is 440 wide. It stays hidden until a ReadingHold
// shows it.
vcl::TPanel* waitPanel(TForm2* form, const char* name, vcl::TWinControl* parent,
                       const vcl::TControl& over, const char* caption) {
  auto* p = parts::make<vcl::TPanel>(form, name, parent, over.Left() + 40, over.Top() + 60,
                                     over.Width() - 80, 40);
  p->SetCaption(caption);
  p->SetVisible(false);
  return p;
}

// Restores a reading's cursor, colour, panel and updates however it ends.
class ReadingHold {
 public:
  ReadingHold(vcl::TControl& list, vcl::TPanel& panel, std::function<void()> resume)
      : list_(list), panel_(panel), resume_(std::move(resume)) {
    vcl::Screen->SetCursor(vcl::crHourGlass);
    list_.SetColor(vcl::clBtnFace);
    panel_.SetVisible(true);
    // The reading blocks the main thread, so the panel is drawn now; a queued paint would come
    // only after the reading had ended.
    panel_.Repaint();
  }
  // Cursor and colour go back to fixed values, not to those found at the start, so an inner hold
  // would end the hourglass of an outer one.
  ~ReadingHold() {
    vcl::Screen->SetCursor(vcl::crDefault);
    list_.SetColor(vcl::clWindow);
    panel_.SetVisible(false);
    // The caller's resume ends the updates it began itself; the constructor begins none. It may be
    // empty.
    if (resume_) resume_();
  }
  ReadingHold(const ReadingHold&) = delete;
  ReadingHold& operator=(const ReadingHold&) = delete;

 private:
  // Held by reference: the list and the panel must outlive the hold, which is why holds are locals
  // of the reading.
  vcl::TControl& list_;
  vcl::TPanel& panel_;
  std::function<void()> resume_;
};

// A value outside the five gives an empty text, so the Startup cell stays blank.
const char* startTypeText(winadmin::TStartType type) {
  switch (type) {
    case winadmin::TStartType::BOOT_START:
      return "System Boot";
    case winadmin::TStartType::SYSTEM_START:
      return "System Start";
    case winadmin::TStartType::AUTO_START:
      return "Automatic";
    case winadmin::TStartType::DEMAND_START:
      return "Manual";
    case winadmin::TStartType::DISABLED:
      return "Disabled";
  }
  return "";
}

// Takes the control's whole OnKeyDown: a handler assigned later would replace this one. The key is
// left unchanged.
void onInsert(vcl::TWinControl* control, std::function<void()> add) {
  control->OnKeyDown = [add = std::move(add)](TObject*, uint16_t& key, vcl::TShiftState) {
    if (key == vcl::VK_INSERT) add();
  };
}

}  // namespace

// Needs the sheets in Tabs to exist. The image list is made first, because every inventoryGrid
// call takes form->imlTree.
void TForm2::buildInventoryTabs() {
  imlTree = new vcl::TImageList(this);
  imlTree->SetName("imlTree");
  imlTree->SetWidth(16);
  imlTree->SetHeight(16);
  AddInventoryImages(*imlTree);

  // Services.
  vcl::TTabSheet* services = Tabs[kServices].Sheet;
  // Column 0 holds the 16-pixel state image. ServiceAdd reads columns 1 to 3 back by number, so
  // their order here, in EnumerateServices and in ServiceAdd must agree.
  serviceslist1 = inventoryGrid(
      this, "serviceslist1", services, 4, 4, 520, 226,
      {{22, ""}, {180, "Service Name"}, {110, "Internal Name"}, {80, "Status"}, {100, "Startup"}});
  serviceslist1->SetOptions(serviceslist1->Options() +
                            vcl::TGridOptions{vcl::TGridOption::goRowSelect});
  serviceslist1->OnDblClickCell = [this](TObject*, int, int) { ServiceAdd(); };
  onInsert(serviceslist1, [this] { ServiceAdd(); });
  Panel10 =
      waitPanel(this, "Panel10", services, *serviceslist1, "Retreiving Services. Please Wait...");
  // Lies over the list as the wait panel does, but stays up after a reading that left no services.
  ServicesNote =
      parts::make<vcl::TPanel>(this, "ServicesNote", services, serviceslist1->Left() + 10,
                               serviceslist1->Top() + 60, serviceslist1->Width() - 20, 40);
  ServicesNote->SetVisible(false);
  Button10 = parts::button(this, "Button10", services, 532, 4, 75, "Add");
  Button10->OnClick = [this](TObject*) { ServiceAdd(); };
  NTService1 = new winadmin::TNTService(this);
  NTService1->SetName("NTService1");

  // Performance.
  vcl::TTabSheet* performance = Tabs[kPerformance].Sheet;
  TreeView1 = parts::make<vcl::TTreeView>(this, "TreeView1", performance, 4, 4, 300, 226);
  TreeView1->SetReadOnly(true);
  // TreeView1Expanding fills the node before it opens and leaves allow alone, so an expansion is
  // not refused even when the reading fails.
  TreeView1->OnExpanding = [this](TObject*, vcl::TTreeNode* node, bool& allow) {
    TreeView1Expanding(node, allow);
  };
  TreeView1->OnChange = [this](TObject*, vcl::TTreeNode* node) { TreeView1Change(node); };
  TreeView1->OnDblClick = [this](TObject*) { CounterAdd(); };
  onInsert(TreeView1, [this] { CounterAdd(); });
  Panel7 = waitPanel(this, "Panel7", performance, *TreeView1,
                     "Retreiving Performance Counters. Please Wait...");
  parts::label(this, "Label80", performance, 312, 8, "Object:");
  stObject = parts::label(this, "stObject", performance, 372, 8, "");
  parts::label(this, "Label81", performance, 312, 28, "Instance:");
  stInstance = parts::label(this, "stInstance", performance, 372, 28, "");
  parts::label(this, "Label82", performance, 312, 48, "Counter:");
  stCounter = parts::label(this, "stCounter", performance, 372, 48, "");
  Button8 = parts::button(this, "Button8", performance, 532, 4, 75, "Add");
  Button8->OnClick = [this](TObject*) { CounterAdd(); };
  auto* description =
      parts::group(this, "GroupBox41", performance, 312, 72, 296, 158, " Description ");
  Memo1 = parts::make<vcl::TMemo>(this, "Memo1", description, 8, 18, 280, 132);
  Memo1->SetReadOnly(true);
  Memo1->SetScrollBars(vcl::TScrollStyle::ssVertical);
  // Shared with the Processes tab: Refresh and GetProcesses each set the remote machine again
  // before they read.
  PerformanceData1 = new winadmin::TPerformanceData(this);
  PerformanceData1->SetName("PerformanceData1");

  // Processes.
  vcl::TTabSheet* processes = Tabs[kProcesses].Sheet;
  SmartGrid3 = inventoryGrid(this, "SmartGrid3", processes, 4, 4, 520, 226,
                             {{22, ""}, {300, "Running Processes"}});
  SmartGrid3->SetOptions(SmartGrid3->Options() + vcl::TGridOptions{vcl::TGridOption::goColMoving,
                                                                   vcl::TGridOption::goRowSelect});
  SmartGrid3->OnDblClickCell = [this](TObject*, int, int) { ProcessAdd(); };
  onInsert(SmartGrid3, [this] { ProcessAdd(); });
  Panel8 =
      waitPanel(this, "Panel8", processes, *SmartGrid3, "Retreiving Processes. Please Wait...");
  Button9 = parts::button(this, "Button9", processes, 532, 4, 75, "Add");
  Button9->OnClick = [this](TObject*) { ProcessAdd(); };

  buildEventLogTab();
}

// ---- Services ----------------------------------------------------------------------------

namespace {

// Why a system lists no service. This computer's are systemd's units, or
// without systemd the host model's, which may hold none.
std::string noServicesText(const std::string& machine) {
  winapi::Target target;
  // The order of the tests matters: target is looked at only after resolveTarget has returned 0,
  // and systemd is asked about only when the target is this computer.
  if (winapi::resolveTarget(machine, winapi::Family::ServiceManager, target) == 0 &&
      target.local() && !winapi::services::thisComputerUsesSystemd())
    return "Without systemd, this computer's services come from its host model, which lists none.";
  return "No services were listed for " + machine + ".";
}

}  // namespace

// One call gives the names and states of the services; the start type needs each service opened by
// name in turn. The outcome stays in List, which ServiceAdd checks before it offers a row.
void TForm2::EnumerateServices() {
  grid::TSmartGrid& g = *serviceslist1;
  // Taken before BeginUpdate, so its destructor ends the updates on every way out. The note at the
  // end is therefore set while the grid is still held.
  ReadingHold hold(g, *Panel10, [&g] { g.EndUpdate(); });
  g.BeginUpdate();
  try {
    const std::string server = NTServerInfo->MachineName();
    const std::string domain = NTServerInfo->DomainName();
    // Without an engine the default, empty logon details are used.
    const engine::LogonDetails logon =
        engine::Engine ? engine::Engine->SetLogonDetails(server, domain) : engine::LogonDetails{};
    // Closed first, so that machine, logon and access rights are changed while no manager is
    // active.
    NTService1->SetActiveManager(false);
    engine::PointAt(*NTService1, server, domain, logon);
    NTService1->SetManagerAccess({winadmin::TDesiredManagerAccess::M_CONNECT,
                                  winadmin::TDesiredManagerAccess::M_ENUMERATE_SERVICE});
    // Dropped before the call: if GetServiceList throws, List stays null, which the note and
    // ServiceAdd both treat as no services.
    List.reset();
    List.reset(NTService1->GetServiceList(
        {winadmin::TServiceStateItem::STATE_ACTIVE, winadmin::TServiceStateItem::STATE_INACTIVE},
        {winadmin::TEnumSeviceItem::PROCESS}));
    g.SetRowCount(2);
    g.SetFixedRowsEx(1);
    for (int i = 0; i < List->Count(); ++i) {
      const winadmin::TServiceStatusClass& s = *List->Items(i);
      // The last row is the free one. With three services the rows 1, 2 and 3 are filled while the
      // count grows from 2 to 5; the trim after the loop leaves 4, the header and three services.
      const int r = g.RowCount() - 1;
      NTService1->SetServiceName(s.ServiceName());
      NTService1->SetActiveService(true);  // reads the start type
      const winadmin::TCurrentState state = s.CurrentState();
      const bool stopped = state == winadmin::TCurrentState::STOPPED;
      const bool running = state == winadmin::TCurrentState::RUNNING;
      g.AddImageIdx(0, r,
                    stopped   ? kServiceStoppedImage
                    : running ? kServiceRunningImage
                              : kServiceOtherImage,
                    grid::TCellHAlign::haCenter, grid::TCellVAlign::vaCenter);
      g.SetCells(1, r, s.DisplayedName());
      g.SetCells(2, r, s.ServiceName());
      // A stopped service gets one space and a state in between an empty text, so the two stay
      // distinct in SelectedServiceStatus, which copies this cell.
      g.SetCells(3, r, stopped ? " " : running ? "Started" : "");
      // A service that did not become active has no start type to read; its row is kept with a
      // blank cell.
      g.SetCells(4, r, NTService1->ActiveService() ? startTypeText(NTService1->StartType()) : "");
      g.SetRowCount(g.RowCount() + 1);
      // Closed before the next pass sets another service name.
      NTService1->SetActiveService(false);
    }
    NTService1->SetActiveManager(false);
    // The row after the last service goes: one row per service.
    if (g.RowCount() > 2) g.SetRowCount(g.RowCount() - 1);
  } catch (const std::exception& e) {
    // The exception may have left both open: the service is closed before the manager it belongs
    // to.
    NTService1->SetActiveService(false);
    NTService1->SetActiveManager(false);
    rtl::log::swallowed("reading the services of " + Label24->Caption(), e);
  }
  // An empty list says why, rather than look like a list not read.
  const bool none = !List || List->Count() == 0;
  if (none) {
    ServicesNote->SetCaption(noServicesText(NTServerInfo->MachineName()));
    rtl::log::info("Items manager: " + ServicesNote->Caption());
  }
  ServicesNote->SetVisible(none);
}

void TForm2::ServiceAdd() {
  if (!services_current || !List || List->Count() == 0) return;
  const int r = serviceslist1->GetRealRow();
  // Row 0 is the header, and a lower value is no row.
  if (r < 1) return;
  // Copied before TForm3 is created, since the constructor returns only when the dialog is closed.
  SelectedServiceName = serviceslist1->Cells(1, r);
  SelectedServiceInternalName = serviceslist1->Cells(2, r);
  SelectedServiceStatus = serviceslist1->Cells(3, r);
  new TForm3(vcl::Application);  // modal: back here once it is closed
}

// ---- Performance -------------------------------------------------------------------------

void TForm2::Refresh() {
  vcl::TTreeNodes& nodes = *TreeView1->Items();
  ReadingHold hold(*TreeView1, *Panel7, [&nodes] { nodes.EndUpdate(); });
  nodes.Clear();
  nodes.BeginUpdate();
  try {
    PerformanceData1->SetRemoteMachine(Label24->Caption());
    const int objects = PerformanceData1->GetObjectCount();
    for (int o = 0; o < objects; ++o) {
      // Every object gets a node, even one with nothing below it: the fifth object must have Index
      // 4, because the other methods hand that Index back to PerformanceData1.
      vcl::TTreeNode* node = nodes.Add(nullptr, PerformanceData1->GetObjectName(o));
      // The placeholder child makes the node expandable. An object with neither instances nor
      // counters gets none.
      if (PerformanceData1->GetObjectInstanceCount(o) > 0 ||
          PerformanceData1->GetObjectCounterCount(o) > 0)
        nodes.AddChild(node, kPlaceholder);
    }
  } catch (const std::exception& e) {
    rtl::log::swallowed("reading the performance objects of " + Label24->Caption(), e);
  }
}

// An object with instances gets them as children, each with its own placeholder if there are
// counters. An object without instances gets its counters directly, and an instance gets the
// counters of its object.
void TForm2::TreeView1Expanding(vcl::TTreeNode* node, bool&) {
  vcl::TTreeNode* first = node ? node->GetFirstChild() : nullptr;
  // The text marks a node as unread. Once real children have replaced it, opening the node again
  // reads nothing.
  if (!first || first->Text() != kPlaceholder) return;
  vcl::TTreeNode* object = node;
  while (object->Parent()) object = object->Parent();
  // An instance node is one level down, so the climb above finds its object, whose position among
  // the roots is the component's object index.
  const int o = object->Index();
  vcl::TTreeNodes& nodes = *TreeView1->Items();
  ReadingHold hold(*TreeView1, *Panel7, [&nodes] { nodes.EndUpdate(); });
  try {
    // Asked before the placeholder is deleted: if this throws, the node still counts as unread and
    // can be opened again.
    const int counters = PerformanceData1->GetObjectCounterCount(o);
    first->Delete();
    nodes.BeginUpdate();
    auto addCounters = [&](vcl::TTreeNode* parent) {
      for (int c = 0; c < counters; ++c)
        nodes.AddChild(parent, PerformanceData1->GetObjectCounterName(o, c));
    };
    if (node->Level() == 0) {
      const int instances = PerformanceData1->GetObjectInstanceCount(o);
      if (instances <= 0) {
        addCounters(node);
      } else {
        for (int i = 0; i < instances; ++i) {
          vcl::TTreeNode* instance =
              nodes.AddChild(node, PerformanceData1->GetObjectInstanceName(o, i));
          if (counters > 0) nodes.AddChild(instance, kPlaceholder);
        }
      }
    } else {
      addCounters(node);
    }
  } catch (const std::exception& e) {
    rtl::log::swallowed("reading the counters of " + object->Text(), e);
  }
}

// Takes a childless node for a counter and reads the indices from its position. Under an instance,
// counter 5 of instance 1 of object 3 gives 3, 5 and 1; directly under an object, instanceIndex
// stays -1. An object node gives false with all three at -1.
bool TForm2::GetSelectedCounter(int& objectIndex, int& counterIndex, int& instanceIndex) {
  objectIndex = counterIndex = instanceIndex = -1;
  vcl::TTreeNode* node = TreeView1->Selected();
  if (node && node->Count() == 0) {
    if (node->Level() == 1) {
      counterIndex = node->Index();
      objectIndex = node->Parent()->Index();
    } else if (node->Level() == 2) {
      counterIndex = node->Index();
      instanceIndex = node->Parent()->Index();
      objectIndex = node->Parent()->Parent()->Index();
    }
  }
  return objectIndex != -1;
}

void TForm2::TreeView1Change(vcl::TTreeNode*) {
  // Selection changes while the window is not shown cause no reading.
  if (!Showing()) return;
  int o, c, i;
  if (!GetSelectedCounter(o, c, i)) return;
  try {
    Memo1->SetText(PerformanceData1->GetObjectCounterHelp(o, c));
    stObject->SetCaption(PerformanceData1->GetObjectName(o));
    stCounter->SetCaption(PerformanceData1->GetObjectCounterName(o, c));
    // The index -1 means the object has no instances; it must not reach GetObjectInstanceName.
    stInstance->SetCaption(i == -1 ? "-" : PerformanceData1->GetObjectInstanceName(o, i));
  } catch (const std::exception& e) {
    rtl::log::swallowed("reading the selected counter", e);
  }
}

void TForm2::CounterAdd() {
  int o, c, i;
  // The indices serve only to test that a counter is selected; they are not passed on from here.
  if (!performance_current || !GetSelectedCounter(o, c, i)) return;
  new TForm4(vcl::Application);
}

// ---- Processes ---------------------------------------------------------------------------

void TForm2::GetProcesses() {
  grid::TSmartGrid& g = *SmartGrid3;
  // Removes an earlier reading's rows but for the first: of ten rows, eight go. Row 1 is then
  // overwritten by the first process.
  if (g.RowCount() > 2) g.RemoveRows(2, g.RowCount() - 2);
  {
    // The inner block ends this hold, and with it the grid's update lock, before the spare row is
    // dropped below.
    ReadingHold hold(g, *Panel8, [&g] { g.EndUpdate(); });
    g.BeginUpdate();
    try {
      PerformanceData1->SetRemoteMachine(Label24->Caption());
      const int objects = PerformanceData1->GetObjectCount();
      for (int o = 0; o < objects; ++o) {
        if (PerformanceData1->GetObjectName(o) != "Process") continue;
        const int instances = PerformanceData1->GetObjectInstanceCount(o);
        for (int i = 0; i < instances; ++i) {
          const int r = g.RowCount() - 1;
          g.SetCells(1, r, PerformanceData1->GetObjectInstanceName(o, i));
          g.AddImageIdx(0, r, kProcessImage, grid::TCellHAlign::haCenter,
                        grid::TCellVAlign::vaCenter);
          g.SetRowCount(g.RowCount() + 1);
        }
      }
    } catch (const std::exception& e) {
      rtl::log::swallowed("reading the processes of " + Label24->Caption(), e);
    }
  }
  // Outside the try, so a reading that failed part of the way loses its spare row too.
  if (g.RowCount() > 2) g.SetRowCount(g.RowCount() - 1);
}

void TForm2::ProcessAdd() {
  if (!process_current) return;
  const int r = SmartGrid3->GetRealRow();
  // Row 1 exists even when no process was read, so an empty name is refused as well.
  if (r < 1 || SmartGrid3->Cells(1, r).empty()) return;
  SelectedProcessName = SmartGrid3->Cells(1, r);
  new TForm5(vcl::Application);
}

}  // namespace console
