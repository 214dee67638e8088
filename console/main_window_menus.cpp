// The menus of the console main window and the commands of its frame: the
// view mode, the view style, the layout toggles, full screen and the
// commands that hand over to other windows.

#include <exception>
#include <tuple>

#include "console/main_window.h"

namespace console {

namespace {

// Builds the console window's main menu and its two pop-up menus, and carries out what their items
// do. An item's click runs a method of the form or a function held in Seams, and an empty Seams
// function is skipped. The check marks double as the layout's state: the toggle commands change
// mark and part together, and showAsMarked brings the parts into line with the marks after a
// restore. Because the handlers use the menu items without testing them, buildMenus has to run
// before any of them. showPage records the current view in ActiveView, which the notification
// manager reads as well.
constexpr int kRepositoryWidth = 200;

// Invoking an empty std::function throws std::bad_function_call, so the test is what lets an
// unfilled seam do nothing. It takes functions without arguments only; one with an argument needs
// its own test, as Options1 has.
void call(const std::function<void()>& fn) {
  if (fn) fn();
}

}  // namespace

// The form is the item's owner and frees it, so callers may drop the returned pointer, as the
// separators do. Items appear in the order of the calls, because each is added to its parent at
// once.
vcl::TMenuItem* TForm1::menuItem(const char* name, const char* caption, vcl::TMenuItem* parent,
                                 std::function<void()> onClick) {
  auto* item = new vcl::TMenuItem(this);
  item->SetName(name);
  item->SetCaption(caption);
  // Without a handler OnClick stays unset, which is how submenu heads and separators are made. The
  // function is moved into the closure, so onClick must not be used after this line.
  if (onClick) item->OnClick = [fn = std::move(onClick)](vcl::TObject*) { fn(); };
  parent->Add(item);
  return item;
}

// A parent has to be created before its children, since its pointer is passed in and used at once.
// The handlers capture only the form and read the members when clicked, so an item may refer to
// one that is built further down.
void TForm1::buildMenus() {
  using vcl::ShortCut;
  using vcl::TextToShortCut;

  MainMenu1 = new vcl::TMainMenu(this);
  MainMenu1->SetName("MainMenu1");
  vcl::TMenuItem* bar = MainMenu1->Items();

  File1 = menuItem("File1", "File", bar);
  CloseVantorelManager1 =
      menuItem("CloseVantorelManager1", "Close Vantorel Manager ", File1, [this] { Close(); });
  Exit1 = menuItem("Exit1", "Exit Vantorel", File1, [this] { Exit1Click(); });

  View1 = menuItem("View1", "View", bar);
  NetworkView1 = menuItem("NetworkView1", "Network View", View1);
  EntireNetwork1 =
      menuItem("EntireNetwork1", "Entire Network", NetworkView1, [this] { EntireNetwork1Click(); });
  EntireNetwork1->SetChecked(true);
  MonitoredSystems1 = menuItem("MonitoredSystems1", "Monitored Systems", NetworkView1,
                               [this] { MonitoredSystems1Click(); });
  Customise1 = menuItem("Customise1", "Customise", View1);
  oolbar1 = menuItem("oolbar1", "Toolbar", Customise1, [this] { oolbar1Click(); });
  // The marks set while building hold until a saved layout replaces them. The tool bar, task pane,
  // progress bar and status bar start ticked and the repository does not, so with these marks
  // showAsMarked gives Panel24 the width 0.
  oolbar1->SetChecked(true);
  HideTaskPane1 =
      menuItem("HideTaskPane1", "Task Pane", Customise1, [this] { HideTaskPane1Click(); });
  HideTaskPane1->SetChecked(true);
  ShowHideRespository1 = menuItem("ShowHideRespository1", "Respository", Customise1,
                                  [this] { ShowHideRespository1Click(); });
  ProgressBar2 =
      menuItem("ProgressBar2", "Progress Bar", Customise1, [this] { ProgressBar2Click(); });
  ProgressBar2->SetChecked(true);
  StatusBar2 = menuItem("StatusBar2", "Status Bar", Customise1, [this] { StatusBar2Click(); });
  StatusBar2->SetChecked(true);
  FullScreen1 = menuItem("FullScreen1", "Full Screen", View1, [this] { FullScreen1Click(); });
  // Find1 belongs to the pop-up menu and does not exist yet at this point. The closure looks it up
  // at the click, so the order of building does no harm.
  Find2 = menuItem("Find2", "Find...", View1, [this] { Find1->Click(); });

  Monitoring1 = menuItem("Monitoring1", "Monitoring", bar);
  StartMonitoring1 = menuItem("StartMonitoring1", "Start Monitoring", Monitoring1,
                              [this] { SpeedButton1Click(); });
  StopMonitoring1 =
      menuItem("StopMonitoring1", "Stop Monitoring", Monitoring1, [this] { SpeedButton4Click(); });
  MonitorNow1 =
      menuItem("MonitorNow1", "Monitor Now", Monitoring1, [this] { SpeedButton2->Click(); });

  Wizards1 = menuItem("Wizards1", "Wizards", bar);
  GenericDevice1 =
      menuItem("GenericDevice1", "Generic Device...", Wizards1, [this] { NewGenericDevice(); });
  MonitoringItems1 =
      menuItem("MonitoringItems1", "Monitoring Items...", Wizards1, [this] { ToolButton3Click(); });
  Setup1 = menuItem("Setup1", "Setup...", Wizards1, [] { call(Seams.Dialogs.SetupWizard); });
  SystemDiscovery1 = menuItem("SystemDiscovery1", "System Discovery...", Wizards1,
                              [] { call(Seams.Dialogs.SystemDiscovery); });

  Tools1 = menuItem("Tools1", "Tools", bar);
  SNMPMonitor1 =
      menuItem("SNMPMonitor1", "SNMP Monitor...", Tools1, [] { call(Seams.Dialogs.SNMPMonitor); });
  // Show takes an argument, so call() does not fit and the empty case is tested here. False leaves
  // the preferences on the page they show instead of turning to the first one.
  Options1 = menuItem("Options1", "Options...", Tools1, [] {
    if (Seams.Preferences.Show) Seams.Preferences.Show(false);
  });
  DefaultNotifications1 = menuItem("DefaultNotifications1", "Default Notifications...", Tools1,
                                   [this] { DefaultNotifications1Click(); });

  Help1 = menuItem("Help1", "Help", bar);
  About1 = menuItem("About1", "About...", Help1, [] { call(Seams.Dialogs.About); });
  SetMenu(MainMenu1);

  // The pop-up menu of both views; its shortcuts work while a view has the
  // focus. Which items apply to the selected entry is decided as it opens.
  PopupMenu1 = new vcl::TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  PopupMenu1->OnPopup = [this](vcl::TObject*) { PopupMenu1Popup(); };
  vcl::TMenuItem* popup = PopupMenu1->Items();
  AllTasks1 = menuItem("AllTasks1", "All Tasks", popup);
  SystemTasks1 = menuItem("SystemTasks1", "System Tasks", AllTasks1);
  ConnectAs1 =
      menuItem("ConnectAs1", "Connect As...", SystemTasks1, [] { call(Seams.Dialogs.ConnectAs); });
  ConnectAs1->SetShortCut(TextToShortCut("Ctrl+C"));
  MaintenanceMode1 = menuItem("MaintenanceMode1", "Maintenance Mode", SystemTasks1,
                              [this] { MaintenanceMode1Click(); });
  MaintenanceMode1->SetShortCut(ShortCut(vcl::VK_F4, {}));
  AlertHistory1 = menuItem("AlertHistory1", "Alert History...", SystemTasks1,
                           [] { call(Seams.Dialogs.AlertHistory); });
  AlertHistory1->SetShortCut(TextToShortCut("Ctrl+H"));
  MonitoringItemsWizard1 = menuItem("MonitoringItemsWizard1", "Monitoring Items Wizard...",
                                    SystemTasks1, [this] { MonitoringItemsWizard1Click(); });
  MonitoringItemsWizard1->SetEnabled(false);
  UpdateSystemInfo1 = menuItem("UpdateSystemInfo1", "Update System Info", SystemTasks1,
                               [this] { UpdateSystemInfo1Click(); });
  // A caption of "-" makes a separator line. Its name must still differ from the other components
  // of the form, hence N1 to N5.
  menuItem("N1", "-", SystemTasks1);
  DeleteAllMonitoringItems1 = menuItem("DeleteAllMonitoringItems1", "Remove All Monitoring Items",
                                       SystemTasks1, [this] { DeleteAllMonitoringItems1Click(); });
  DeleteAllMonitoringItems1->SetShortCut(ShortCut(vcl::VK_F6, {}));
  DeleteAllNotificationItems1 =
      menuItem("DeleteAllNotificationItems1", "Remove All Notification Items", SystemTasks1,
               [this] { DeleteAllNotificationItems1Click(); });
  DeleteAllNotificationItems1->SetShortCut(ShortCut(vcl::VK_F7, {}));
  menuItem("N2", "-", SystemTasks1);
  Properties1 = menuItem("Properties1", "Monitoring Manager...", SystemTasks1,
                         [this] { serverviewDblClick(); });
  Properties1->SetShortCut(ShortCut(vcl::VK_F2, {}));
  Notification1 = menuItem("Notification1", "Notification Manager...", SystemTasks1,
                           [this] { ToolButton7Click(); });
  Notification1->SetShortCut(ShortCut(vcl::VK_F3, {}));
  GenericDeviceTasks1 = menuItem("GenericDeviceTasks1", "Generic Device Tasks", AllTasks1);
  AddGenericDevice1 = menuItem("AddGenericDevice1", "Add Generic Device", GenericDeviceTasks1,
                               [this] { NewGenericDevice(); });
  AddGenericDevice1->SetShortCut(ShortCut(vcl::VK_F8, {}));
  DeleteGenericDevise1 = menuItem("DeleteGenericDevise1", "Delete Generic Device",
                                  GenericDeviceTasks1, [this] { DeleteGenericDevise1Click(); });
  DeleteGenericDevise1->SetShortCut(ShortCut(vcl::VK_F9, {}));
  DeleteGenericDevise1->SetEnabled(false);
  menuItem("N3", "-", popup);
  Find1 = menuItem("Find1", "Find...", popup, [] { call(Seams.Dialogs.FindSystem); });
  Find1->SetShortCut(TextToShortCut("Ctrl+F"));
  menuItem("N4", "-", popup);
  View2 = menuItem("View2", "View", popup);
  // The item is passed along so that setViewStyle knows which mark to set. It is read through the
  // form at the click; a copy of the pointer captured here would be taken before the assignment.
  LargeIcons1 = menuItem("LargeIcons1", "Large Icons", View2,
                         [this] { setViewStyle(vcl::TViewStyle::vsIcon, LargeIcons1); });
  LargeIcons1->SetChecked(true);
  SmallIcons1 = menuItem("SmallIcons1", "Small Icons", View2,
                         [this] { setViewStyle(vcl::TViewStyle::vsSmallIcon, SmallIcons1); });
  List1 =
      menuItem("List1", "List", View2, [this] { setViewStyle(vcl::TViewStyle::vsList, List1); });
  Details1 = menuItem("Details1", "Details", View2,
                      [this] { setViewStyle(vcl::TViewStyle::vsReport, Details1); });
  menuItem("N5", "-", popup);
  Refresh1 = menuItem("Refresh1", "Refresh", popup, [this] { RefreshServerView(); });
  Refresh1->SetShortCut(ShortCut(vcl::VK_F5, {}));

  PopupMenu3 = new vcl::TPopupMenu(this);
  PopupMenu3->SetName("PopupMenu3");
  // Clicking the main menu's item, instead of changing the pane here, keeps the width and the
  // check mark in step whichever menu is used.
  HideTaskPane2 = menuItem("HideTaskPane2", "Hide Task Pane", PopupMenu3->Items(),
                           [this] { HideTaskPane1->Click(); });
}

// ---- the view mode --------------------------------------------------------------------

// Switching never reloads a view: both are kept up to date all the time.
void TForm1::showPage(bool entireNetwork) {
  // The two marks are always opposites. The page being left is hidden before the other is shown,
  // so the two are not visible together.
  EntireNetwork1->SetChecked(entireNetwork);
  MonitoredSystems1->SetChecked(!entireNetwork);
  (entireNetwork ? Panel2 : Panel9)->SetVisible(false);
  (entireNetwork ? Panel9 : Panel2)->SetVisible(true);
  // Code that works on the selected system goes by this value. TForm10::workOutKey, for one, uses
  // it to decide where the system's domain comes from, so a page switched without it would lead to
  // the wrong set.
  ActiveView = entireNetwork ? kEntireNetwork : kMonitoredOnly;
}

// Generic devices are added in the Monitored Systems view only.
void TForm1::SpeedButton8Click() {
  // The page on screen decides the direction, not the check marks. If neither panel is visible,
  // nothing changes.
  if (Panel2->Visible()) {
    showPage(true);
    ToolButton9->SetEnabled(false);
  } else if (Panel9->Visible()) {
    showPage(false);
    ToolButton9->SetEnabled(true);
  }
}

void TForm1::EntireNetwork1Click() {
  showPage(true);
}

void TForm1::MonitoredSystems1Click() {
  showPage(false);
}

// Both lists get the style, so switching the view mode keeps the look.
void TForm1::setViewStyle(vcl::TViewStyle style, vcl::TMenuItem* item) {
  serverview->SetViewStyle(style);
  MonitoredServerView->SetViewStyle(style);
  // Comparing pointers ticks the chosen item and clears the other three: for List1 the marks
  // become off, off, on, off.
  for (vcl::TMenuItem* i : {LargeIcons1, SmallIcons1, List1, Details1}) i->SetChecked(i == item);
}

// ---- layout toggles -------------------------------------------------------------------

// After the saved layout is loaded. It holds the menu's check marks beside
// the visibility and sizes of only some of the parts they govern (not the
// progress bar's panel), and a hive written by hand or by an older version
// may hold them at odds: each part is shown as its mark says. A pane whose
// mark says shown keeps a restored width other than its two toggle sizes.
// The view pages are not saved: every run starts in the Entire Network
// view, and its marks say so whatever marks were restored.
void TForm1::showAsMarked() {
  ToolBar1->SetVisible(oolbar1->Checked());
  // The last value is the width a pane gets when its mark says shown but its width is 0.
  const std::tuple<vcl::TPanel*, vcl::TMenuItem*, int> panes[] = {
      {Panel3, HideTaskPane1, kTaskPaneWidth}, {Panel24, ShowHideRespository1, kRepositoryWidth}};
  // For the repository pane: with the mark off, a restored 260 becomes 0; with the mark on, 260
  // stays and 0 becomes 200.
  for (auto [pane, mark, openWidth] : panes) {
    if (!mark->Checked())
      pane->SetWidth(0);
    else if (pane->Width() == 0)
      pane->SetWidth(openWidth);
  }
  Panel28->SetVisible(ProgressBar2->Checked());
  // The menu command switches only Panel28, so a ProgressBar1 restored as hidden would not come
  // back through it. It is made visible here for that reason.
  if (ProgressBar2->Checked()) ProgressBar1->SetVisible(true);
  StatusBar1->SetVisible(StatusBar2->Checked());
  showPage(true);
}

// The mark is the state: it is flipped first, and the tool bar follows the new value.
void TForm1::oolbar1Click() {
  bool on = !oolbar1->Checked();
  oolbar1->SetChecked(on);
  ToolBar1->SetVisible(on);
}

// The pane toggles only between its two sizes; a size dragged or restored
// to anything else is left as it is.
void TForm1::HideTaskPane1Click() {
  // The width decides here, not the mark. The mark changes only along with the width, so at any
  // other width a click leaves both alone.
  if (Panel3->Width() == kTaskPaneWidth) {
    Panel3->SetWidth(0);
    HideTaskPane1->SetChecked(false);
  } else if (Panel3->Width() == 0) {
    Panel3->SetWidth(kTaskPaneWidth);
    HideTaskPane1->SetChecked(true);
  }
}

void TForm1::ShowHideRespository1Click() {
  // With the numbers: 200 goes to 0 and loses the mark, 0 goes to 200 and gains it, and 260
  // matches neither branch.
  if (Panel24->Width() == kRepositoryWidth) {
    Panel24->SetWidth(0);
    ShowHideRespository1->SetChecked(false);
  } else if (Panel24->Width() == 0) {
    Panel24->SetWidth(kRepositoryWidth);
    ShowHideRespository1->SetChecked(true);
  }
}

// ProgressBar2 is the menu item; the part it shows or hides is Panel28.
void TForm1::ProgressBar2Click() {
  bool on = !ProgressBar2->Checked();
  ProgressBar2->SetChecked(on);
  Panel28->SetVisible(on);
}

// StatusBar2 is the menu item and StatusBar1 the bar itself.
void TForm1::StatusBar2Click() {
  bool on = !StatusBar2->Checked();
  StatusBar2->SetChecked(on);
  StatusBar1->SetVisible(on);
}

// The item's mark tells which way to go. Leaving full screen gives a window of 800 by 600 whatever
// its size was before, and the size is set last, when the window is no longer maximised or
// borderless.
void TForm1::FullScreen1Click() {
  if (!FullScreen1->Checked()) {
    SetWindowState(vcl::TWindowState::wsMaximized);
    SetBorderStyle(vcl::TFormBorderStyle::bsNone);
    FullScreen1->SetChecked(true);
  } else {
    SetWindowState(vcl::TWindowState::wsNormal);
    SetBorderStyle(vcl::TFormBorderStyle::bsSizeable);
    SetWidth(800);
    SetHeight(600);
    FullScreen1->SetChecked(false);
  }
}

// ---- commands -------------------------------------------------------------------------

void TForm1::SpeedButton1Click() {
  call(Seams.Engine.StartMonitoring);
}

void TForm1::SpeedButton4Click() {
  call(Seams.Engine.StopMonitoring);
}

void TForm1::SpeedButton2Click() {
  call(Seams.Engine.MonitorNow);
}

void TForm1::NewGenericDevice() {
  call(Seams.Dialogs.GenericDeviceWizard);
}

void TForm1::UpdateSystemInfo1Click() {
  UpdateSystemInfo();
  RefreshNetworkResurces();
}

void TForm1::SpeedButton10Click() {
  UpdateSystemInfo1Click();
  RefreshNetworkResurces();
}

void TForm1::MonitoringItemsWizard1Click() {
  // The selection is tested in the view that is active now, so a selection left in the other view
  // does not open the wizard.
  if (ActiveListView()->Selected()) call(Seams.Dialogs.MonitoringItemsWizard);
}

// The manager enables this window again when it closes; without a manager
// to open, the window is not disabled at all.
void TForm1::DefaultNotifications1Click() {
  // The manager's workOutKey reads this flag while the dialog is being set up, so it must be set
  // before the manager is opened. Otherwise the set of the selected system would be loaded.
  DefaultNotification = true;
  openNotificationManager();
}

void TForm1::openNotificationManager() {
  if (!Seams.Dialogs.NotificationManager) return;
  // Disabled before the call because the manager stays open after the call returns; its FormClose
  // enables the window again.
  SetEnabled(false);
  try {
    Seams.Dialogs.NotificationManager();
  } catch (...) {
    // If the manager could not be created, no close will follow to enable this window, and the
    // console would stay locked. The exception still goes on to the caller.
    SetEnabled(true);
    throw;
  }
}

void TForm1::serverviewKeyDown(uint16_t& key) {
  if (key == vcl::VK_F5) RefreshServerView();
}

}  // namespace console
