#pragma once
// The console main window, "Vantorel Manager": the administrator's window
// onto the monitoring engine. The engine creates it hidden and disabled; a
// one-second start-up tick then opens the database, fills the views, loads
// the preferences, starts monitoring when they say so and enables the
// window. It lives for the whole run and is only shown and hidden: closing
// hides it, the engine keeps running in the tray.
//
// It owns the settings storage (psStorage1 on psRegData1) that the
// preferences form's saver uses as well, so the preferences can only be
// loaded once this window exists.
//
// Threads: everything here runs on the main thread, except what the
// engine's monitoring pass, the web console's connection threads and the
// clock write directly: the status bar, the progress bar, the pass-time
// labels (Label6, Label7, Label9), the Alert Details controls (label19,
// label20, Label12, Memo1, Panel13, Panel14), CheckBox1, and the clicks of
// SpeedButton2. Control state takes such writes from any thread and the
// widgets follow on the main thread; ActiveView and SelectedCaption may be
// read from any thread. The views' routines and the task pane's sections,
// called from another thread, post themselves to the main thread; the clock
// (r) alone runs on its timer's thread.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "console/main_window_seams.h"
#include "console/remote_tcpip_names.h"
#include "console/view_entries.h"
#include "kits/property_saver.h"
#include "kits/property_storage.h"
#include "kits/registry_storage.h"
#include "kits/thread_timer.h"
#include "net/host_lookup.h"
#include "platform/runtime/date_time.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/edit.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/image_list.h"
#include "platform/vcl/label.h"
#include "platform/vcl/list_view.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/panels.h"
#include "platform/vcl/progress_bar.h"
#include "platform/vcl/speed_button.h"
#include "platform/vcl/splitter.h"
#include "platform/vcl/status_bar.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/tool_bar.h"
#include "winadmin/net_browser.h"
#include "winadmin/server_info.h"

namespace db {
class TTable;
}

namespace console {

// The view modes of ActiveView.
inline constexpr const char* kEntireNetwork = "EntireNetwork";
inline constexpr const char* kMonitoredOnly = "MonitoredOnly";

// A text the main thread changes while other threads read it.
class TSharedText {
 public:
  TSharedText() = default;
  std::string get() const {
    std::lock_guard lock(mu_);
    return text_;
  }
  operator std::string() const { return get(); }
  TSharedText& operator=(std::string text) {
    std::lock_guard lock(mu_);
    text_ = std::move(text);
    return *this;
  }
  friend bool operator==(const TSharedText& a, std::string_view b) { return a.get() == b; }

 private:
  mutable std::mutex mu_;
  std::string text_;
};

class TSectionSlide;
class TSystemTables;

class TForm1 : public vcl::TForm {
 public:
  explicit TForm1(vcl::TComponent* owner);
  ~TForm1() override;

  // Puts the layout (the bars shown, the view, the window's place) into
  // the settings' storage, as hiding the window does.
  void SaveLayout();

  // ---- images: 66 state pictures, 32x32 and 16x16, the same indices
  vcl::TImageList* ImageList1;
  vcl::TImageList* ImageList2;

  // ---- the main menu
  vcl::TMainMenu* MainMenu1;
  vcl::TMenuItem *File1, *CloseVantorelManager1, *Exit1;
  vcl::TMenuItem *View1, *NetworkView1, *EntireNetwork1, *MonitoredSystems1;
  vcl::TMenuItem *Customise1, *oolbar1, *HideTaskPane1, *ShowHideRespository1, *ProgressBar2,
      *StatusBar2;
  vcl::TMenuItem *FullScreen1, *Find2;
  vcl::TMenuItem *Monitoring1, *StartMonitoring1, *StopMonitoring1, *MonitorNow1;
  vcl::TMenuItem *Wizards1, *GenericDevice1, *MonitoringItems1, *Setup1, *SystemDiscovery1;
  vcl::TMenuItem *Tools1, *SNMPMonitor1, *Options1, *DefaultNotifications1;
  vcl::TMenuItem *Help1, *About1;

  // ---- the pop-up menu of both system views
  vcl::TPopupMenu* PopupMenu1;
  vcl::TMenuItem *AllTasks1, *SystemTasks1, *ConnectAs1, *MaintenanceMode1, *AlertHistory1,
      *MonitoringItemsWizard1, *UpdateSystemInfo1, *DeleteAllMonitoringItems1,
      *DeleteAllNotificationItems1, *Properties1, *Notification1;
  vcl::TMenuItem *GenericDeviceTasks1, *AddGenericDevice1, *DeleteGenericDevise1;
  vcl::TMenuItem *Find1, *View2, *LargeIcons1, *SmallIcons1, *List1, *Details1, *Refresh1;

  // ---- the task pane's pop-up menu
  vcl::TPopupMenu* PopupMenu3;
  vcl::TMenuItem* HideTaskPane2;

  // ---- the tool bar
  vcl::TToolBar* ToolBar1;
  vcl::TToolBar* ToolBar2;
  vcl::TToolButton* ToolButton2;     // up one level
  vcl::TSpeedButton* SpeedButton1;   // Start Monitoring
  vcl::TSpeedButton* SpeedButton4;   // Stop Monitoring
  vcl::TSpeedButton* SpeedButton2;   // Monitor Now
  vcl::TToolButton* ToolButton5;     // Monitoring Items Manager
  vcl::TToolButton* ToolButton7;     // Notification Items Manager
  vcl::TToolButton* ToolButton3;     // Monitoring Items Wizard
  vcl::TSpeedButton* SpeedButton7;   // Maintenance Mode
  vcl::TSpeedButton* SpeedButton10;  // Update System Information
  vcl::TSpeedButton* SpeedButton11;  // Remove All Monitoring Items
  vcl::TSpeedButton* SpeedButton12;  // Remove All Notification Items
  vcl::TSpeedButton* SpeedButton9;   // Alert History
  vcl::TSpeedButton* SpeedButton18;  // Show Alerting Systems
  vcl::TToolButton* ToolButton9;     // Add Generic Device
  vcl::TToolButton* ToolButton8;     // Preferences
  vcl::TSpeedButton* SpeedButton8;   // Switch View
  vcl::TSpeedButton* SpeedButton24;  // Show\Hide Task Pane
  vcl::TSpeedButton* SpeedButton23;  // Show\Hide Repository

  // ---- the task pane: four sections, each a title panel and a body
  vcl::TPanel* Panel3;
  vcl::TPanel *Panel4, *Panel5, *Panel7;  // System Information
  vcl::TLabel* Label31;
  vcl::TSpeedButton *SpeedButton3, *SpeedButton14;
  vcl::TLabel *Label13, *Label14, *Label15, *Label16;  // captions
  vcl::TLabel *Domaintxt, *Servertxt, *Label18, *Label22;
  vcl::TPanel *Panel8, *Panel10, *Panel12;  // Common Tasks
  vcl::TLabel* Label32;
  vcl::TSpeedButton *SpeedButton5, *SpeedButton15;
  vcl::TLabel *Label1, *Label2, *Label3, *Label25, *Label26, *Label27, *Label28;
  vcl::TPanel *Panel13, *Panel14, *Panel16;  // Alert Details
  vcl::TLabel* Label33;
  vcl::TSpeedButton *SpeedButton6, *SpeedButton16;
  vcl::TLabel *Label8, *Label10, *Label11, *Label17;  // captions
  vcl::TLabel *label19, *label20, *Label12;
  vcl::TMemo* Memo1;
  vcl::TPanel *Panel17, *Panel18;  // Monitoring Status
  vcl::TLabel* Label34;
  vcl::TSpeedButton *SpeedButton13, *SpeedButton17;
  vcl::TLabel *Label4, *Label5, *Label21;  // captions
  vcl::TLabel *Label6, *Label7, *Label9;

  // ---- the two views, one page each; exactly one page is visible
  vcl::TPanel* Panel1;
  vcl::TPanel* Panel9;  // Entire Network
  vcl::TPanel* Panel6;
  vcl::TLabel* Label23;
  vcl::TListView* serverview;
  vcl::TPanel* Panel2;  // Monitored Systems
  vcl::TPanel* Panel11;
  vcl::TLabel* Label24;
  vcl::TListView* MonitoredServerView;

  // ---- the repository panel (0 wide while hidden)
  vcl::TSplitter* Splitter3;
  vcl::TPanel* Panel24;
  vcl::TPanel* Panel25;
  vcl::TLabel* Label35;
  vcl::TSpeedButton* SpeedButton19;
  // The monitoring templates above, the notification templates below,
  // each under a caption (repository_panel.cpp).
  vcl::TPanel* Panel26;
  vcl::TLabel* Label36;  // "Monitoring Items"
  vcl::TListView* ListView1;
  vcl::TSplitter* Splitter4;
  vcl::TPanel* Panel27;
  vcl::TLabel* Label37;  // "Notification Items"
  vcl::TListView* ListView2;
  vcl::TPopupMenu* PopupMenu4;  // ListView1's
  vcl::TMenuItem *View3, *LargeIcons2, *SmallIcons2, *List2, *Delete1, *Properties2;
  vcl::TPopupMenu* PopupMenu5;  // ListView2's
  vcl::TMenuItem *View4, *largeIcons3, *SmallIcons3, *LIst3, *Delete2, *Properties3;
  // Resolves a drop target's host name.
  net::TinetIPInfo* inetIPInfo1;

  // ---- the bottom: a monitoring pass's progress and the status texts
  vcl::TPanel* Panel28;
  vcl::TProgressBar* ProgressBar1;
  vcl::TStatusBar* StatusBar1;

  // ---- hidden markers, saved with the layout
  vcl::TCheckBox* CheckBox1;  // "First Run": read and cleared by the engine
  vcl::TCheckBox* CheckBox2;  // "Run Setup": the setup wizard on every showing

  // ---- timers and settings
  vcl::TTimer* timer1;                     // the one-shot start-up tick; freed once it ran
  kits::TkitThreadTimer* kitThreadTimer1;  // the task pane's clock
  kits::TpsRegData* psRegData1;
  kits::TpsStorage* psStorage1;  // also the preferences form's storage
  kits::TpsPropSaver* rspropsaver1;
  // A system's version, role, comment and time of day.
  winadmin::TNTServerInfo* NTServerInfo1;
  // The Entire Network view's browser (main_window_network_browser.cpp).
  winadmin::TNTNetBrowser* NTBrowseNetwork;
  void buildNetworkBrowser();

  // ---- fields the console's dialogs read
  // "EntireNetwork" or "MonitoredOnly": the view whose selection the
  // commands work on.
  TSharedText ActiveView;
  // The notification manager edits the "Default" set (else the selected
  // system's actions).
  bool DefaultNotification = false;
  // The repository template being dragged.
  std::string DragItemName;
  std::string DragItemType;
  // The caption of the entry last clicked (or double-clicked) in the
  // active view: the system the dialogs opened next work on.
  TSharedText SelectedCaption;

  // Whether text is a dotted IPv4 address: four parts of one to three
  // ASCII digits, each at most 255. Never raises.
  static bool IPAddressCheck(std::string_view text);

  // ---- the system views (system_views.cpp); each reads a table at most
  // once, also when it calls the others
  // Browses resource (nullptr: the top of the network) into serverview;
  // the resource is copied first, so an entry's own may be given.
  void LoadNetworkResources(winadmin::TNTNetResource* resource);
  // Rebuilds the active view from scratch (F5, "Refresh").
  void RefreshServerView();
  // Rebuilds MonitoredServerView from the tables; GenericDevices and
  // UnavilableServers are its two later steps.
  void ShowMonitoredSystems();
  void GenericDevices();
  void UnavilableServers();
  // Brings both views up to date without clearing them: UpdateServerview
  // and UpdateMonitoredView (the active view's first), then RefreshAlerts.
  void RefreshNetworkResurces();
  void UpdateServerview();
  void UpdateMonitoredView();
  // The same for the entries of the systems named (captions) alone,
  // reading only their rows: after alerts of a few systems of a large
  // network changed.
  void RefreshSystems(const std::vector<std::string>& systems);
  // Alerting systems to their alert pictures; maintenance pictures stay.
  void RefreshAlerts();
  // Systems in maintenance to their maintenance pictures.
  void MaintenanceCheck();
  // Reads the selected system's role, version and comment into
  // "SystemInfo" (the engine window's own components).
  void UpdateSystemInfo();
  // The same for the system of caption in domain (main thread).
  void UpdateSystemInfo(const std::string& caption, const std::string& domain);
  // OnChange of both views: Domaintxt from the browsed resource.
  void serverviewChange(vcl::TObject* sender, vcl::TListItem* item, vcl::TItemChange change);
  // Up one level (the tool bar's first button).
  void ToolButton2Click();
  // The entries of each view, found by caption; the network view's keep
  // their resources.
  TViewEntries& NetworkEntries() const { return *networkEntries_; }
  TViewEntries& MonitoredEntries() const { return *monitoredEntries_; }
  // ---- the task pane (task_pane.cpp)
  // Open or close a section, sliding on a main-thread timer.
  void SpeedButton3Click();
  void SpeedButton5Click();
  void SpeedButton6Click();
  void SpeedButton13Click();
  // OnClick of both views: System Information and Alert Details of the
  // selected entry.
  void serverviewClick();
  // The clock (kitThreadTimer1, on its own thread).
  void r();
  // What the clock reads; rtl::Now unless a test gives another. Any thread.
  void SetClock(std::function<rtl::TDateTime()> now);
  // ---- the repository panel and the template drop (repository_panel.cpp,
  // template_drop.cpp)
  // Fills both lists from the repository tables (once, at start-up).
  void LoadRepository();
  // A template was stored or renamed: its entry joins (or changes in) the
  // panel's list.
  void AddMonitoringTemplate(const std::string& name, const std::string& comment);
  void RenameMonitoringTemplate(const std::string& oldName, const std::string& newName,
                                const std::string& comment);
  void AddNotificationTemplate(const std::string& name, const std::string& comment);
  void ListView1StartDrag();
  void ListView2StartDrag();
  // Drag-over and drop of both system views.
  void serverviewDragOver(vcl::TObject* sender, vcl::TObject* source, int x, int y,
                          vcl::TDragState state, bool& accept);
  void serverviewDragDrop(vcl::TObject* sender, vcl::TObject* source, int x, int y);
  // "Delete" of each list's pop-up.
  void Delete1Click();
  void Delete2Click();
  // The monitoring template's details.
  void ListView1DblClick();
  void ListView2DblClick();
  void Properties2Click();
  void Properties3Click();
  // The host lookup's end.
  void inetIPInfo1RequestComplete(int requestId, int statusCode, const std::string& description);
  void inetIPInfo1Error(int errorCode, const std::string& description);
  // How long a drop waits for its host lookup before it takes "0.0.0.0".
  int HostLookupLimitMs = 30000;
  // A drop is running (it waits for its lookup with the message loop
  // running); drags and drops are refused meanwhile.
  bool DropRunning() const { return dropRunning_; }
  // ---- commands
  // Monitor Now: one monitoring pass over every item.
  void SpeedButton2Click();
  // The New Generic Device wizard.
  void NewGenericDevice();
  void serverviewDblClick();
  void ToolButton7Click();
  void ToolButton3Click();
  void MaintenanceMode1Click();
  // UpdateSystemInfo, then RefreshNetworkResurces.
  void UpdateSystemInfo1Click();
  void DeleteAllMonitoringItems1Click();
  void DeleteAllNotificationItems1Click();
  void DeleteGenericDevise1Click();
  // Which of the pop-up's commands apply to the selected entry, as it opens.
  void PopupMenu1Popup();

  // The view of ActiveView.
  vcl::TListView* ActiveListView() const;

 private:
  // The task pane's width while it is shown.
  static constexpr int kTaskPaneWidth = 210;

  // The parts of the window, built in this order (main_window_layout.cpp,
  // main_window_menus.cpp).
  void buildImages();
  void buildMenus();
  void buildToolBar();
  void buildBottom();
  void buildTaskPane();
  void buildViews();
  void buildRepositoryPanel();
  void buildRepositoryLists();
  void buildRepositoryMenus();
  void buildHiddenParts();
  void buildSettings();
  void wireViews();
  void wireTaskPane();

  // From another thread: queues fn for the main thread (dropped once this
  // window is gone) and answers true; on the main thread answers false.
  bool postedToMainThread(std::function<void()> fn);
  // The change handler's rule: Domaintxt is the browsed resource's name
  // when that is a domain, else empty.
  void applyBrowsedDomain();
  // The tables as the outermost running view routine reads them.
  class TablesInUse;
  TSystemTables& tables();
  std::unique_ptr<TSystemTables> tables_;
  // One entry's picture as the refreshes compute it.
  void updateNetworkEntry(vcl::TListItem& entry, const std::string& domain);
  void updateMonitoredSystemEntry(vcl::TListItem& entry);
  void updateMonitoredDeviceEntry(vcl::TListItem& entry);
  bool keptInMonitoredView(const vcl::TListItem& entry);
  int tablesInUse_ = 0;
  std::unique_ptr<TViewEntries> networkEntries_;
  std::unique_ptr<TViewEntries> monitoredEntries_;

  // The template drop (template_drop.cpp).
  void dropMonitoringTemplate(const std::string& caption, const std::string& domain);
  void dropNotificationTemplate(const std::string& caption, const std::string& domain);
  // The address of caption by its registry's names, resolved; "0.0.0.0"
  // when it cannot be found. names receives what the registry gave.
  std::string resolveSystemAddress(const std::string& caption, RemoteTcpipNames& names);
  bool dropRunning_ = false;
  bool lookupPending_ = false;
  // A template and its items, asked first (repository_panel.cpp).
  void deleteSelectedTemplate(vcl::TListView& list, db::TTable& templates, const char* nameField,
                              db::TTable& items);
  // TForm10 with this window disabled until it closes; nothing without a
  // manager to open (main_window_menus.cpp).
  void openNotificationManager();
  // ---- the commands (selected_system_commands.cpp)
  void openItemsManager(bool genericDevice, const std::string& caption, const std::string& domain);
  bool connectAndOpenItemsManager(vcl::TListItem* entry, const std::string& domain,
                                  bool updateInfo);
  void resetAlertDetails();

  // The task pane's four sections.
  std::unique_ptr<TSectionSlide> systemInformationSlide_, commonTasksSlide_, alertDetailsSlide_,
      monitoringStatusSlide_;
  mutable std::mutex clockMu_;
  std::function<rtl::TDateTime()> clock_;

  template <class T>
  T* place(const char* name, vcl::TWinControl* parent, int left, int top, int width, int height);
  vcl::TMenuItem* menuItem(const char* name, const char* caption, vcl::TMenuItem* parent,
                           std::function<void()> onClick = {});
  vcl::TLabel* label(const char* name, const char* caption, vcl::TWinControl* parent, int left,
                     int top);
  vcl::TSpeedButton* toolSpeedButton(const char* name, const char* hint, int left, int glyph,
                                     std::function<void()> onClick);
  vcl::TToolButton* toolButton(const char* name, const char* hint, int left, int imageIndex,
                               std::function<void()> onClick);
  vcl::TToolButton* toolSeparator(const char* name, int left);

  // Lifecycle.
  void FormCreate();
  void FormShow();
  void FormHide();
  void FormClose(vcl::TCloseAction& action);
  void timer1Timer();
  void Exit1Click();

  // The view mode and the view style.
  void SpeedButton8Click();
  void EntireNetwork1Click();
  void MonitoredSystems1Click();
  void showPage(bool entireNetwork);
  void setViewStyle(vcl::TViewStyle style, vcl::TMenuItem* item);

  // Layout toggles.
  void showAsMarked();
  void oolbar1Click();
  void HideTaskPane1Click();
  void ShowHideRespository1Click();
  void ProgressBar2Click();
  void StatusBar2Click();
  void FullScreen1Click();

  // Other commands.
  void SpeedButton1Click();
  void SpeedButton4Click();
  void SpeedButton10Click();
  void MonitoringItemsWizard1Click();
  void DefaultNotifications1Click();
  void serverviewKeyDown(uint16_t& key);
};

extern TForm1* Form1;

}  // namespace console
