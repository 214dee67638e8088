// The items manager's frame: its tabs with their grids of existing items,
// creation for a Windows system or a generic device, OK, the closing
// sequence, and the seam through which the console opens it.

#include "console/items_manager_form.h"

#include "console/counter_host_form.h"
#include "console/form_parts.h"
#include "console/items_manager_network.h"
#include "console/items_manager_rows.h"
#include "console/main_window.h"
#include "console/main_window_seams.h"
#include "console/preferences_form.h"
#include "engine/checks/windows_components.h"
#include "engine/database_module.h"
#include "engine/engine_window.h"
#include "grid/smart_grid.h"
#include "platform/db/table.h"
#include "platform/runtime/log.h"
#include "platform/vcl/data/data_controls.h"
#include "winadmin/nt_service.h"
#include "winadmin/server_info.h"

namespace console {

// The current items manager window, or null. The constructor sets it; the destructor and
// FormDestroy clear it.
TForm2* Form2 = nullptr;

// Values handed from a tab to the dialog that adds an item, such as those EventAdd fills for an
// event. As globals they outlive the window and keep the last selection until it is overwritten.
std::string SelectedServiceName, SelectedServiceInternalName, SelectedServiceStatus;
std::string SelectedProcessName;
std::string SelectedEventSource, SelectedEventId, SelectedEventType, SelectedEventDescription,
    SelectedEventLogName;

using vcl::TObject;

namespace {

constexpr int kSheetWidth = 616;

}  // namespace

// Keeps the system and domain for the later setup, attaches the form's handlers, builds all
// controls and only then finishes loading. FormCreate uses the tabs, labels and lists without
// checking them, so they must exist before it runs.
TForm2::TForm2(vcl::TComponent* owner, const std::string& system, const std::string& domain)
    : vcl::TForm(owner), system_(system), domain_(domain) {
  // The database module's views read the labels through the global while
  // the window is made.
  Form2 = this;
  vcl::TFormLoader loading(*this);
  // Unnamed: the one closed a moment ago may not be freed yet.
  SetName("");
  SetCaption("Select Server");
  SetBorderStyle(vcl::TFormBorderStyle::bsSingle);
  SetBorderIcons({vcl::TBorderIcon::biSystemMenu, vcl::TBorderIcon::biMinimize});
  SetPosition(vcl::TPosition::poScreenCenter);
  SetClientWidth(640);
  SetClientHeight(520);
  OnCreate = [this](TObject*) { FormCreate(); };
  OnCloseQuery = [this](TObject*, bool& canClose) { FormCloseQuery(canClose); };
  OnClose = [this](TObject*, vcl::TCloseAction& action) { FormClose(action); };
  OnDestroy = [this](TObject*) { FormDestroy(); };

  NTServerInfo = new winadmin::TNTServerInfo(this);
  NTServerInfo->SetName("NTServerInfo");

  // buildTabs comes first because the other steps put their controls on the sheets it stores in
  // Tabs.
  buildTabs();
  buildTcpipFields();
  buildInventoryTabs();
  buildNetworkTabs();
  buildDetails();
  buildButtonsAndTimers();
  buildDiskLogExternalTabs();
  // A source enabled from the start would have its grid read every item of
  // every system (hundreds of thousands on a large network) for a tab
  // nobody sees yet: its first show filters the view to this system anyway.
  for (int k = kTcpip; k < kTabCount; ++k) {
    db::TTable* view = ViewOf(static_cast<ItemTabIndex>(k));
    if (view && Tabs[k].Source->Enabled() && !view->Filtered()) view->SetFiltered(true);
  }
  pagecontrol1->SetActivePage(Frontpage);
  SetVisible(true);
  loading.Finish();
}

TForm2::~TForm2() {
  // A newer window may have taken over the global before this one is freed, so it is cleared only
  // while it still points here.
  if (Form2 == this) Form2 = nullptr;
}

// ---- the frame ----------------------------------------------------------------------------

void TForm2::buildTabs() {
  pagecontrol1 = parts::make<vcl::TPageControl>(this, "pagecontrol1", this, 8, 8, 624, 472);
  pagecontrol1->SetMultiLine(true);
  Frontpage = new vcl::TTabSheet(this);
  Frontpage->SetName("Frontpage");
  Frontpage->SetPageControl(pagecontrol1);
  Frontpage->SetCaption("Details");
  Frontpage->OnShow = [this](TObject*) { FrontpageShow(); };
  Frontpage->OnHide = [this](TObject*) { FrontpageHide(); };
  Tabs[kDetails].Sheet = Frontpage;

  buildItemTab(kTcpip, "TCP/IP", "TcpipDatasource", " Monitored Ports ", false,
               {{"Def1", "IP Address"}, {"Def2", "Host Name"}, {"Def3", "Port"}});
  buildItemTab(kSnmp, "SNMP", "snmpdatasource", " Monitored SNMP Traps ", false,
               {{"Def2", "ODI"}, {"Def3", "Trap"}, {"Def4", "Description"}});
  buildItemTab(kServices, "Services", "ServicesDatsource", " Monitored Services ", false,
               {{"Def1", "Service Name"}, {"Def2", "Internal Name"}, {"Def3", "Alert if Service"}});
  buildItemTab(kPerformance, "Performance", "performancedatasource", " Monitored Counters ", false,
               {{"Def1", "Object"},
                {"Def2", "Instance"},
                {"Def3", "Counter"},
                {"Def4", ""},
                {"Def5", "Value"}});
  buildItemTab(kProcesses, "Processes", "ProcessDatasource", " Monitored Processes ", false,
               {{"Def1", "Process"}, {"Def2", "Alert if"}, {"Def3", "Process Count"}});
  buildItemTab(kEventLog, "Event Log", "EventlogDatasource", " Monitored Events ", false,
               {{"Def1", "Event Log"},
                {"Def2", "Type"},
                {"Def3", "Source"},
                {"Def4", "Event ID"},
                {"Def5", "Description"}});
  buildItemTab(kUrl, "URL", "urldatasource", " Monitored URL", true,
               {{"Def1", "URL"}, {"Def2", "Search Text"}});
  buildItemTab(kDiskSpace, "Disk Space", "diskdatasource", " Monitored Disks ", false,
               {{"Def1", "Disk"}, {"Def2", "% Free Space"}});
  buildItemTab(kLogFile, "Log File", "logfiledatasource", " Monitored Log File ", false,
               {{"Def1", "File Name"}, {"Def2", "Search Text"}});
  buildItemTab(kExternal, "External Tests", "ExternalTestDatasource", " Monitored External Tests ",
               true,
               {{"Def1", "External Test Path"},
                {"Def2", "Terminate"},
                {"Def3", "Alert If Responce"}});
}

// Builds the lower half of an item tab: a data source on the view for this item type, a grid and a
// navigator. The page's inventory is read only later, when ItemTabShow runs for the first time.
void TForm2::buildItemTab(ItemTabIndex index, const char* caption, const char* sourceName,
                          const char* groupCaption, bool sourceEnabled,
                          const std::vector<std::pair<const char*, const char*>>& columns) {
  TItemTab& tab = Tabs[index];
  // Component names must be unique within their owner, so the index is added to each: the Event
  // Log tab, index 6, gets TabSheet6, DBGrid6 and DBNavigator6.
  const std::string n = std::to_string(static_cast<int>(index));
  tab.Sheet = new vcl::TTabSheet(this);
  tab.Sheet->SetName("TabSheet" + n);
  tab.Sheet->SetPageControl(pagecontrol1);
  tab.Sheet->SetCaption(caption);
  tab.Sheet->OnShow = [this, index](TObject*) { ItemTabShow(index); };

  // The tab's own inventory goes above; the items it already has, below.
  tab.Group = new vcl::TGroupBox(this);
  tab.Group->SetName("GroupBoxItems" + n);
  tab.Group->SetParent(tab.Sheet);
  // The space above 236 is left for the tab's own controls. The event log's group, for example,
  // starts at 4 and is 228 high, so it ends at 232.
  tab.Group->SetBounds(4, 236, kSheetWidth - 8, 184);
  tab.Group->SetCaption(groupCaption);

  tab.Source = new vcl::TDataSource(this);
  tab.Source->SetName(sourceName);
  // Enabled is set before the view is attached, so that a source meant to start disabled does not
  // pull rows into the grid on being connected.
  tab.Source->SetEnabled(sourceEnabled);
  if (db::TTable* view = ViewOf(index)) tab.Source->SetDataSet(view);

  tab.Grid = new vcl::TDBGrid(this);
  tab.Grid->SetName("DBGrid" + n);
  tab.Grid->SetParent(tab.Group);
  tab.Grid->SetBounds(8, 18, kSheetWidth - 24, 124);
  tab.Grid->SetOptions({vcl::TDBGridOption::dgEditing, vcl::TDBGridOption::dgTitles,
                        vcl::TDBGridOption::dgIndicator, vcl::TDBGridOption::dgColumnResize,
                        vcl::TDBGridOption::dgConfirmDelete});
  // Shares the width evenly among the columns: five columns get 556 / 5 = 111 pixels each, three
  // get 185. The remainder is dropped.
  const int width = (kSheetWidth - 60) / static_cast<int>(columns.size());
  for (const auto& [field, title] : columns) {
    vcl::TColumn* column = tab.Grid->Columns()->Add();
    column->SetFieldName(field);
    // A column without a caption shows its field's name.
    column->Title()->SetCaption(*title ? title : field);
    column->SetWidth(width);
  }
  tab.Grid->SetDataSource(tab.Source);

  tab.Navigator = new vcl::TDBNavigator(this);
  tab.Navigator->SetName("DBNavigator" + n);
  tab.Navigator->SetParent(tab.Group);
  tab.Navigator->SetBounds(8, 148, 150, 25);
  // Moving and deleting only. There is no insert button, since new items are written through
  // AddItemRow.
  tab.Navigator->SetVisibleButtons({vcl::TNavigateBtn::nbFirst, vcl::TNavigateBtn::nbPrior,
                                    vcl::TNavigateBtn::nbNext, vcl::TNavigateBtn::nbLast,
                                    vcl::TNavigateBtn::nbDelete});
  tab.Navigator->SetConfirmDelete(true);
  tab.Navigator->SetDataSource(tab.Source);
}

// Fills the upper part of the TCP/IP tab and also makes the event log's label and list, which
// buildEventLogTab later moves into its own group.
void TForm2::buildTcpipFields() {
  vcl::TTabSheet* sheet = Tabs[kTcpip].Sheet;
  auto* details = parts::group(this, "GroupBox7", sheet, 4, 4, 300, 100, " Server TCP/IP Details ");
  parts::label(this, "Label1", details, 8, 22, "Host Name:");
  Hosttxt = parts::edit(this, "Hosttxt", details, 90, 18, 200);
  Hosttxt->SetReadOnly(true);
  parts::label(this, "Label2", details, 8, 46, "Domain:");
  Domaintxt = parts::edit(this, "Domaintxt", details, 90, 42, 200);
  Domaintxt->SetReadOnly(true);
  parts::label(this, "Label3", details, 8, 70, "IP Address:");
  IPaddtxt = parts::edit(this, "IPaddtxt", details, 90, 66, 200, "0.0.0.0");
  GroupBox8 =
      parts::group(this, "GroupBox8", sheet, 310, 4, 302, 100, " Common Ports in Use  on Server ");
  auto* ping = parts::group(this, "GroupBox10", sheet, 4, 110, 300, 70, " Ping  ");
  CheckBox1 = parts::checkBox(this, "CheckBox1", ping, 8, 20, 200, "Ping Responce Test");
  CheckBox1->SetEnabled(false);
  parts::label(this, "Label4", ping, 8, 46, "Maximum Responce Time:");
  Responcetxt = parts::edit(this, "Responcetxt", ping, 150, 42, 40);
  Responcetxt->SetEnabled(false);
  parts::label(this, "Label5", ping, 196, 46, "seconds");

  vcl::TTabSheet* events = Tabs[kEventLog].Sheet;
  parts::label(this, "Label6", events, 8, 12, "Event Log:");
  EventLogCombi = parts::make<vcl::TComboBox>(this, "EventLogCombi", events, 80, 8, 160, 21);
  EventLogCombi->SetStyle(vcl::TComboBoxStyle::csDropDownList);
  // Same names in the same order as kLogNames in the event log tab, where the chosen index is
  // turned back into a name.
  for (const char* log : {"Application", "Security", "System"}) EventLogCombi->Items()->Add(log);
  EventLogCombi->OnChange = [this](TObject*) { RereadEventLog(); };
}

void TForm2::buildButtonsAndTimers() {
  Button1 = parts::button(this, "Button1", this, 8, 488, 120, "Save to Repository");
  Button1->OnClick = [this](TObject*) { SaveToRepository(); };
  Button2 = parts::button(this, "Button2", this, 557, 488, 75, "OK");
  Button2->OnClick = [this](TObject*) { Button2Click(); };
  // Makes each timer switched off, owned by the form and tied to a member function. The code that
  // needs a timer enables it.
  auto timer = [this](const char* name, int interval, void (TForm2::*handler)()) {
    auto* t = new vcl::TTimer(this);
    t->SetName(name);
    t->SetEnabled(false);
    t->SetInterval(interval);
    t->OnTimer = [this, handler](TObject*) { (this->*handler)(); };
    return t;
  };
  Timer1 = timer("Timer1", 1000, &TForm2::Timer1Timer);
  Timer2 = timer("Timer2", 1000, &TForm2::Timer2Timer);
  // Polls ten times a second during the closing sequence, until OKToClose allows the window to go.
  Timer3 = timer("Timer3", 100, &TForm2::Timer3Timer);
  // The external test's countdown belongs to its tab.
  Timer4 = timer("Timer4", 1000, nullptr);
  // The helper has wrapped a null member pointer in a handler, and calling that would be
  // undefined. Clearing OnTimer makes a tick do nothing until the tab sets its own handler.
  Timer4->OnTimer = nullptr;
}

// Gives the type text by which the items and views are matched, which is not always the page
// caption: the Services tab has the type Service. The entries must stay in the order of
// ItemTabIndex. An index outside the range gives an empty text.
const char* ItemTypeOf(ItemTabIndex tab) {
  static const char* const types[kTabCount] = {
      "",        "TCP/IP", "SNMP", "Service", "Performance", "Process",
      "EventLog", "URL",   "Disk", "LogFile", "External"};
  return tab >= 0 && tab < kTabCount ? types[tab] : "";
}

// Finds the tab's view by comparing type texts. The result is null without the database module,
// for the Details tab and for a type that has no view, so callers check it.
db::TTable* TForm2::ViewOf(ItemTabIndex tab) const {
  engine::TForm20* data = engine::Form20;
  if (!data || tab == kDetails) return nullptr;
  for (auto& [view, type] : data->ItemViews())
    if (type == ItemTypeOf(tab)) return view;
  return nullptr;
}

// Joins the domain label and the system label in that order, adding no separator: OFFICE and SRV1
// give OFFICESRV1. FormCreate looks up the field serverdomainname with this key, so stored items
// must use the same form.
std::string TForm2::SystemKey() const {
  // The views read it while the window is being made, before the labels
  // exist: a data source on from the start asks at once when its view is
  // already filtered.
  if (!Label23 || !Label24) return {};
  return Label23->Caption() + Label24->Caption();
}

// True from FormCreate until the closing sequence takes the window down. ItemTabShow uses it to
// hold back the first reading of a tab.
bool TForm2::Showing() const {
  return engine::Engine && engine::Engine->Form2Visible && !freeing_;
}

// ---- creation --------------------------------------------------------------------------

void TForm2::FormCreate() {
  engine::TEngine* e = engine::Engine;
  if (e) e->Form2Visible = true;
  vcl::Screen->SetCursor(vcl::crDefault);

  const bool device = e && e->GenericDevice;
  if (e && e->SNMPDisabled) Tabs[kSnmp].Sheet->SetTabVisible(false);
  if (device)
    for (ItemTabIndex tab : {kDetails, kServices, kPerformance, kProcesses, kEventLog, kDiskSpace})
      Tabs[tab].Sheet->SetTabVisible(false);

  Repaint();
  EventLogCombi->SetItemIndex(-1);
  // Nothing has been read or changed yet. PingChanged must start false, because OK writes the ping
  // item whenever it is true.
  ipinfo_current = PingChanged = false;
  services_current = performance_current = process_current = eventlog_current =
      DiskSpace_Current = SNMP_Currnet = false;

  if (device)
    GetGenericDevice();
  else
    SetUpWindowsSystem();

  if (engine::Form20) {
    db::TTable& items = *engine::Form20->CurrentMonitoringItems;
    // Comes after the setup above because SystemKey reads the labels, which would not yet name the
    // system before it.
    if (items.Locate("serverdomainname;MonitorType", {SystemKey(), "PING"})) PingItemFound();
  }
}

// Loads the device's row by its host name. Without the database module, a name or a matching row,
// the controls keep what they had.
void TForm2::GetGenericDevice() {
  if (!engine::Form20 || system_.empty()) return;
  db::TTable& devices = *engine::Form20->GenericDevice;
  if (!devices.Locate("DeviceHostName", system_)) return;
  const std::string host = devices.Fields[1].AsString();
  // Splits at the first dot only: lab1.west.corp gives the host lab1 and the domain west.corp.
  // Label24 still receives the full name, since it is part of the system key.
  const std::size_t dot = host.find('.');
  if (dot == std::string::npos) {
    Hosttxt->SetText(host);
  } else {
    Hosttxt->SetText(host.substr(0, dot));
    Domaintxt->SetText(host.substr(dot + 1));
  }
  Label23->SetCaption(devices.Fields[2].AsString());
  Label24->SetCaption(host);
  IPaddtxt->SetText(devices.Fields[3].AsString());
}

// Called after the constructor for a generic device. The caller's values go in first and
// GetGenericDevice then overwrites them with the stored row, so a device without a row still has a
// name and domain.
void TForm2::SetUpGenericDevice(const std::string& caption, const std::string& domain) {
  Hosttxt->SetText(caption);
  GroupBox8->SetVisible(false);
  SetCaption(caption);
  Label23->SetCaption(domain);
  Label24->SetCaption(caption);
  GetGenericDevice();
  const std::string address = IPaddtxt->Text();
  if (address.empty() || address == "0.0.0.0") ResolveDeviceAddress();
}

// Determines the domain, points NTServerInfo at the system with its logon, and then fills the
// details. It returns early without a main window, an engine or a system name, leaving
// NTServerInfo untouched.
void TForm2::SetUpWindowsSystem() {
  TForm1* console = Form1;
  engine::TEngine* e = engine::Engine;
  if (!console || !e) return;
  std::string system, domain;
  if (system_.empty()) return;
  system = system_;
  // In this view the domain is taken from the stored items, not from the caller; in the others the
  // domain passed to the constructor is used.
  if (console->ActiveView == kMonitoredOnly) {
    // The domain of the system's first item; none without items.
    if (engine::Form20) {
      db::TTable& items = *engine::Form20->CurrentMonitoringItems;
      if (items.Locate("ServerName", system)) domain = items.Fields[3].AsString();
    }
  } else {
    domain = domain_;
  }
  // The pair chosen for this system, as returned: the engine's stored one
  // may already be another system's.
  engine::PointAt(*NTServerInfo, system, domain, e->SetLogonDetails(system, domain));
  SetCaption(NTServerInfo->DomainName() + NTServerInfo->MachineName());
  FillDetails();
}

// ---- the item tabs -----------------------------------------------------------------------

void TForm2::ItemTabShow(ItemTabIndex index) {
  TItemTab& tab = Tabs[index];
  db::TTable* view = ViewOf(index);
  if (view && view->Active()) view->Refresh();
  if (!Showing() || tab.shownOnce) return;
  // Both labels hold the system by now: the view may filter on them.
  if (view) view->SetFiltered(true);
  tab.Source->SetEnabled(true);
  // Set before the inventory is read, so another show during a long reading, or after a failed
  // one, does not start it again. The separate current flags below are set only when the reading
  // has returned.
  tab.shownOnce = true;
  Repaint();
  switch (index) {
    case kTcpip:
      IPinfo();
      ipinfo_current = true;
      break;
    case kSnmp:
      GetSNMP();
      SNMP_Currnet = true;
      break;
    case kServices:
      EnumerateServices();
      services_current = true;
      break;
    case kPerformance:
      Refresh();
      performance_current = true;
      break;
    case kProcesses:
      GetProcesses();
      process_current = true;
      break;
    case kDiskSpace:
      GetDrives();
      DiskSpace_Current = true;
      break;
    default:  // the event log is read when a log is chosen; the others read nothing
      break;
  }
}

// Writes one item for the system named by the labels, with defs as its Def values, and then
// updates the matching tab. Without the database module nothing is written.
void TForm2::AddItemRow(const std::string& monitorType, const std::vector<std::string>& defs,
                        RowPlacement placement) {
  engine::TForm20* data = engine::Form20;
  if (!data) return;
  writeItemRow(*data->CurrentMonitoringItems,
               {Label23->Caption(), Label24->Caption(), monitorType, defs},
               placement == RowPlacement::Append);
  for (auto& [view, type] : data->ItemViews())
    if (type == monitorType && view->Active()) view->Refresh();
}

// ---- OK and closing ------------------------------------------------------------------------

void TForm2::Button2Click() {
  if (closing_) return;
  if (PingChanged) WritePingItem();
  if (Form1) Form1->RefreshNetworkResurces();
  if (Form9 && Form9->CheckBox3->Checked() &&
      vcl::MessageDlg(kRepositoryQuestion, vcl::TMsgDlgType::mtInformation,
                      {vcl::TMsgDlgBtn::mbYes, vcl::TMsgDlgBtn::mbNo}) == vcl::mrYes)
    SaveToRepository();
  // Every item was written when it was added: nothing else to save.
  StartClosing();
}

// Closing is left to Timer3 instead of being done here, so the handler that asked for it can
// return first and a running wait can end.
void TForm2::StartClosing() {
  closing_ = true;
  Timer3->SetEnabled(true);
}

// Until OKToClose agrees, it only shows the hourglass and waits for the next tick. After that it
// stops all activity, hides the window, gives the main window back and closes the form.
void TForm2::Timer3Timer() {
  if (!OKToClose()) {
    vcl::Screen->SetCursor(vcl::crHourGlass);
    return;
  }
  Timer3->SetEnabled(false);
  // From here on nothing writes into the window.
  Timer1->SetEnabled(false);
  Timer2->SetEnabled(false);
  Timer4->SetEnabled(false);
  StopExternalTest();
  if (engine::Engine) engine::Engine->Form2Visible = false;
  Hide();
  if (Form1) Form1->SetEnabled(true);
  freemem();
  vcl::Screen->SetCursor(vcl::crDefault);
  // Must be set before Close: FormCloseQuery refuses every close while it is false.
  freeing_ = true;
  Close();
}

void TForm2::freemem() {
  // The lists the tabs read go now; the rest goes with the window.
  SmartGrid12->Clear();
}

// Called twice in a normal close with the close box. The first call is refused and starts the
// sequence; the second comes from Timer3Timer with freeing_ set and goes through. closing_ keeps
// repeated clicks from starting it again.
void TForm2::FormCloseQuery(bool& canClose) {
  if (freeing_) return;
  // The close box: the closing sequence, which waits for a running wait,
  // and nothing written (no ping item, no question).
  canClose = false;
  if (!closing_) StartClosing();
}

void TForm2::FormClose(vcl::TCloseAction& action) {
  if (bPerMon_form40 && Form40) Form40->Close();
  // Cleared so that the next window is set up as a Windows system unless its opener sets the flag
  // again.
  if (engine::Engine) engine::Engine->GenericDevice = false;
  vcl::Screen->SetCursor(vcl::crDefault);
  // The form frees itself after closing; nothing else in the normal path deletes it.
  action = vcl::TCloseAction::caFree;
}

// Repeats part of the closing work because the form can also be destroyed without it, for instance
// when its owner is freed. The main window must not stay disabled then.
void TForm2::FormDestroy() {
  // A counter host still in use goes first, while this window is whole.
  if (TForm40* host = Form40) host->Free();
  if (engine::Engine) engine::Engine->Form2Visible = false;
  if (Form2 == this) Form2 = nullptr;
  if (Form1) Form1->SetEnabled(true);
}

// ---- the seam --------------------------------------------------------------------------

void connectItemsManager() {
  connectNetworkTabs();
  Seams.Dialogs.ItemsManager = [](bool genericDevice, const std::string& caption,
                                  const std::string& domain) {
    // The application owns the form, and the pointer is needed only for the call below; later
    // access goes through Form2.
    auto* form = new TForm2(vcl::Application, caption, domain);
    if (genericDevice) form->SetUpGenericDevice(caption, domain);
  };
  if (engine::Form20)
    engine::Form20->ItemsManagerSystemKey = [] {
      // Form2 is read at each call instead of being captured, so after the window has gone the
      // views get an empty key and not a dangling pointer.
      TForm2* form = Form2;
      return form ? form->SystemKey() : std::string();
    };
}

}  // namespace console
