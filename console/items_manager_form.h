#pragma once
// The monitoring items manager TForm2 (global Form2): one monitored system
// (a Windows system or a generic device), its facts on the Details tab and,
// on ten item tabs, the items the monitoring pass checks for it.
//
// Files: items_manager_form.cpp (the frame: creation, tabs, OK and the
// closing sequence, the seam that opens it), items_manager_details.cpp (the
// Details tab: facts, clock, shutdown, gauges), items_manager_rows.* (the
// one way every add writes an item row), items_manager_network.cpp,
// items_manager_inventory.cpp, items_manager_event_log.cpp and
// items_manager_disk_log_external.cpp (the item tabs, on the frame's hooks).
// docs/console.md says how a tab builds on them.
//
// Threads: everything runs on the main thread. The window is freed only by
// its close timer, once no wait holds it (HoldWait).

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/vcl.h"

namespace vcl {
class TDataSource;
class TDBGrid;
class TDBNavigator;
}  // namespace vcl
namespace db {
class TTable;
}
namespace kits {
class TIvLED;
class TIvBar;
class TDravikTrend;
}  // namespace kits
namespace grid {
class TSmartGrid;
}
namespace winadmin {
class TNTServerInfo;
class TNTService;
class TEnumList;
class TPerformanceData;
class TNTEventLog;
class TNTShare;
class TDiskInfo;
class TConsoleCommand;
}  // namespace winadmin
namespace net {
class TinetIPInfo;
class TinetIPPort;
class TinetHTTP;
}  // namespace net
namespace kits {
class TkitThreadComponent;
}
namespace vcl {
class TWebBrowser;
}

namespace console {

// The selected inventory row, handed from the tabs to the add dialogs.
extern std::string SelectedServiceName, SelectedServiceInternalName, SelectedServiceStatus;
extern std::string SelectedProcessName;
extern std::string SelectedEventSource, SelectedEventId, SelectedEventType,
    SelectedEventDescription, SelectedEventLogName;

// The message when the domain's primary domain controller is not known.
inline constexpr const char* kNoPDCWarning =
    "Unable to contact a Primary Domain Controller. This may effect performance and monitoring "
    "item availability.";
inline constexpr const char* kRepositoryQuestion =
    "Would you like to add the selected monitoring items the \"Monitoring Items Repository\" for "
    "future use?";
// The remote clock's format.
inline constexpr const char* kClockFormat = "dddd d mmmm yyyy, hh:mm:ss";

// The tabs in page order. kDetails has no item type.
enum ItemTabIndex {
  kDetails,
  kTcpip,
  kSnmp,
  kServices,
  kPerformance,
  kProcesses,
  kEventLog,
  kUrl,
  kDiskSpace,
  kLogFile,
  kExternal,
  kTabCount
};

// The item type a tab adds and lists ("" for the Details tab).
const char* ItemTypeOf(ItemTabIndex tab);

// An item tab: its grid of the system's existing items of one type, on the
// database module's view of that type.
struct TItemTab {
  vcl::TTabSheet* Sheet = nullptr;
  vcl::TGroupBox* Group = nullptr;  // holds the grid and the navigator
  vcl::TDataSource* Source = nullptr;
  vcl::TDBGrid* Grid = nullptr;
  vcl::TDBNavigator* Navigator = nullptr;
  bool shownOnce = false;  // the view was switched to filtered mode
};

class TForm2 : public vcl::TForm {
 public:
  // The window of system (an entry's caption) in domain (the console's
  // domain when it was opened), as the entry that was double-clicked
  // names them: the views' selection is not read again.
  TForm2(vcl::TComponent* owner, const std::string& system, const std::string& domain);
  ~TForm2() override;

  // ---- state ----
  bool ipinfo_current = false;
  bool services_current = false;
  bool performance_current = false;
  bool process_current = false;
  bool eventlog_current = false;
  bool DiskSpace_Current = false;
  bool SNMP_Currnet = false;
  // The counter host exists; set and cleared by the host alone.
  std::atomic<bool> bPerMon_form40{false};
  bool PingChanged = false;
  std::atomic<bool> Resolving{false};
  bool port_connected = false;
  std::string IPHostAddress;
  std::string TermTime;

  // No wait (port scan, address lookup) holds the window: the close timer
  // frees it only then.
  bool OKToClose() const { return waits_ == 0; }
  // Held by a wait for as long as it runs; released on every path out.
  class WaitHold {
   public:
    explicit WaitHold(TForm2& form) : form_(&form) { ++form.waits_; }
    WaitHold(WaitHold&& other) noexcept : form_(other.form_) { other.form_ = nullptr; }
    WaitHold(const WaitHold&) = delete;
    WaitHold& operator=(const WaitHold&) = delete;
    WaitHold& operator=(WaitHold&&) = delete;
    ~WaitHold() { release(); }
    void release() {
      if (form_) --form_->waits_;
      form_ = nullptr;
    }

   private:
    TForm2* form_;
  };
  [[nodiscard]] WaitHold HoldWait() { return WaitHold(*this); }
  // The close timer is running: a wait loop ends its work early.
  bool Closing() const { return closing_; }

  // ---- the frame ----
  vcl::TPageControl* pagecontrol1;
  vcl::TTabSheet* Frontpage;
  std::array<TItemTab, kTabCount> Tabs;  // Tabs[kDetails] holds the sheet only
  vcl::TButton* Button1;  // "Save to Repository"
  vcl::TButton* Button2;  // "OK"
  vcl::TTimer* Timer1;    // remote clock
  vcl::TTimer* Timer2;    // performance sample
  vcl::TTimer* Timer3;    // close
  vcl::TTimer* Timer4;    // external test countdown
  winadmin::TNTServerInfo* NTServerInfo;

  // What creation and the device set-up write on the TCP/IP and Event Log
  // tabs (their other controls belong to those tabs).
  vcl::TEdit* Hosttxt;
  vcl::TEdit* Domaintxt;
  vcl::TEdit* IPaddtxt;
  vcl::TGroupBox* GroupBox8;  // " Common Ports in Use  on Server "
  vcl::TCheckBox* CheckBox1;  // "Ping Responce Test"
  vcl::TEdit* Responcetxt;
  vcl::TComboBox* EventLogCombi;

  // ---- the Details tab ----
  vcl::TLabel *Label23 = nullptr, *Label24 = nullptr, *Label25, *Label26, *Label27, *Label29;
  kits::TIvLED *IvLED1, *IvLED2, *IvLED3, *IvLED4, *IvLED5;
  vcl::TEdit* ShutMessage;
  vcl::TMaskEdit* MaskEdit1;
  vcl::TCheckBox* CheckBox2;  // "Force Apps To Close"
  vcl::TCheckBox* CheckBox3;  // "Reboot"
  vcl::TButton* Button4;      // "Shutdown" / "Abort"
  kits::TIvBar *IvBar1, *IvBar2;
  vcl::TLabel *Label14, *Label44;
  kits::TDravikTrend *DravikTrend1, *DravikTrend2;
  vcl::TLabel *Label9, *Label56;
  vcl::TCheckBox* CheckBox4;  // "Remote System Data && Time"
  vcl::TLabel* Label30;
  vcl::TLabel *Label48, *Label53, *Label54, *Label60, *Label61, *Label52;
  grid::TSmartGrid* SmartGrid12;
  vcl::TCheckBox* CheckBox5;  // " Display Performance Data"

  // The system key: Label23 followed by Label24.
  std::string SystemKey() const;

  // ---- the one way an item row is written ----
  // Inserts (or appends) a row of the system with the type and parameters
  // (items_manager_rows.h pads the unused ones), posts it and refreshes the
  // type's view. A failing post leaves no row and no half-written buffer
  // behind; its exception goes on to the caller.
  enum class RowPlacement { Insert, Append };
  void AddItemRow(const std::string& monitorType, const std::vector<std::string>& defs,
                  RowPlacement placement = RowPlacement::Insert);

  // ---- the device set-up the console runs after creating the window ----
  void SetUpGenericDevice(const std::string& caption, const std::string& domain);
  // The device's GenericDevice row into the host, domain and address fields.
  void GetGenericDevice();

  // ---- hooks the frame calls, each in its tab's file ----
  // TCP/IP tab, first show: host name, domain, address, port scan.
  void IPinfo();
  // SNMP tab, first show: the name probe and the platform list.
  void GetSNMP();
  // Creation step 6: the system has a ping item; ticks the ping box.
  void PingItemFound();
  // OK step 1: writes or deletes the ping item when PingChanged.
  void WritePingItem();
  // A device without an address: the "Resolving IP Address" window and the
  // lookup of Hosttxt through inetIPInfo2.
  void ResolveDeviceAddress();
  // Services, Performance, Processes tabs, first show.
  void EnumerateServices();
  void Refresh();
  void GetProcesses();
  // Event Log tab: a log was chosen.
  void RereadEventLog();
  // Disk Space tab, first show.
  void GetDrives();
  // Opens the repository dialog (modal).
  void SaveToRepository();

  // ---- Services, Performance, Processes and Event Log tabs ----
  // (items_manager_inventory.cpp; the pictures: inventory_images.cpp)
  // Pictures of imlTree (0 to 3 are blank).
  static constexpr int kServiceRunningImage = 4, kServiceStoppedImage = 5,
                       kServiceOtherImage = 6, kProcessImage = 7, kEventErrorImage = 8,
                       kEventInformationImage = 9, kEventWarningImage = 10,
                       kEventSuccessAuditImage = 11;
  // More records than this ask before the log is read.
  static constexpr int kEventLogAskAbove = 1500;
  vcl::TImageList* imlTree;
  // Services: state picture, display name, internal name, status, start-up.
  grid::TSmartGrid* serviceslist1;
  vcl::TPanel* Panel10;
  vcl::TPanel* ServicesNote;  // over an empty service list: why it is empty
  vcl::TButton* Button10;  // "Add"
  winadmin::TNTService* NTService1;
  std::unique_ptr<winadmin::TEnumList> List;  // the service list fetched last
  // Performance: objects, their instances, the counters.
  vcl::TTreeView* TreeView1;
  vcl::TLabel *stObject, *stInstance, *stCounter;
  vcl::TButton* Button8;  // "Add"
  vcl::TMemo* Memo1;
  vcl::TPanel* Panel7;
  winadmin::TPerformanceData* PerformanceData1;
  // Processes.
  grid::TSmartGrid* SmartGrid3;
  vcl::TPanel* Panel8;
  vcl::TButton* Button9;  // "Add"
  // Event Log: the records of the chosen log, and the manual entry panel.
  vcl::TGroupBox* GroupBox40;  // " Event Log Details "
  grid::TSmartGrid* SmartGrid5;
  vcl::TMemo* Memo2;
  vcl::TButton* Button7;   // "Add"
  vcl::TButton* Button16;  // "Manual Entry"
  vcl::TProgressBar* ProgressBar1;
  vcl::TPanel* Panel9;
  winadmin::TNTEventLog* NTEventLog1;
  vcl::TPanel* Panel6;
  vcl::TComboBoxEx* ComboBoxEx2;  // " Event Log "
  vcl::TComboBoxEx* ComboBoxEx1;  // " Type "
  vcl::TEdit* Edit3;              // " Event ID "
  vcl::TEdit* Edit1;              // " Source "
  vcl::TMemo* Memo3;              // " Description Contains "
  vcl::TButton* Button15;         // "View Log"
  vcl::TButton* Button11;         // "Add"
  // The counter under the selected node: true when there is one; -1 in
  // each index that does not apply.
  bool GetSelectedCounter(int& objectIndex, int& counterIndex, int& instanceIndex);
  // The add triggers (each does nothing before its tab's reading).
  void ServiceAdd();
  void CounterAdd();
  void ProcessAdd();
  void EventAdd();
  void SmartGrid5ClickCell(int row, int col);
  void Button16Click();
  void Button11Click();
  void TreeView1Expanding(vcl::TTreeNode* node, bool& allow);
  void TreeView1Change(vcl::TTreeNode* node);
  void buildInventoryTabs();
  void buildEventLogTab();

  // ---- handlers (public for the counter host and tests) ----
  void Button2Click();
  void Timer1Timer();
  void Timer2Timer();
  void Timer3Timer();
  void CheckBox4Click();
  void CheckBox5Click();
  void Button4Click();

  // TCP/IP, SNMP and URL tabs (items_manager_network.cpp)
  // -- TCP/IP: the details group, the port LEDs, the ports to monitor.
  vcl::TGroupBox* GroupBox7;  // " Server TCP/IP Details "
  kits::TIvLED *LEDftp, *LEDtelnet, *LEDsmtp, *LEDhttp, *LEDpop3, *LEDnntp, *LEDecho, *LEDdns,
      *LEDgopher;
  vcl::TRadioButton* RadioButton1;  // "Common Ports"
  vcl::TRadioButton* RadioButton2;  // "Custom Port"
  vcl::TListBox* portlistcombo;
  vcl::TEdit* Porttxt;
  vcl::TButton* Button6;  // "Add"
  // -- SNMP
  kits::TIvLED* IvLED6;  // "SNMP Agent Detected"
  vcl::TLabel *SNMPIP, *SNMPResult, *SNMPStatus;
  vcl::TComboBox* ComboBox1;  // platform
  vcl::TListBox* ListBox1;    // the platform's alerts
  vcl::TMemo* Memo4;
  vcl::TEdit* ODItxt;
  vcl::TEdit* SNMPtraptxt;
  vcl::TButton* Button13;  // "Add"
  // -- URL
  vcl::TEdit* txtURL;
  vcl::TButton* Button3;  // "Retrive"
  vcl::TGroupBox* GroupBoxWebResponce;  // " Web Site Reposnce "
  vcl::TPageControl* PageControl2;
  vcl::TMemo* Memowebtext;
  vcl::TWebBrowser* WebBrowser1;
  vcl::TEdit* Edit6;      // search text
  vcl::TButton* Button5;  // "Add"
  // -- components, all on the main thread but the worker.
  net::TinetIPInfo* inetIPInfo1;  // the system's name, when the address is not known
  net::TinetIPInfo* inetIPInfo2;  // a generic device's name
  net::TinetIPPort* inetIPPort1;  // the port scan
  net::TinetHTTP* inetHTTP1;      // "Retrive"
  kits::TkitThreadComponent* kitThreadComponent1;  // the address lookup
  vcl::TTimer* FetchWatch;  // interrupts a fetch once the window closes or the program ends
  kits::TkitThreadComponent* PageTextWorker;  // makes the Text view's text of a fetched page
  // The worker's answer, shared with it so that it outlives the window.
  struct AddressLookup;
  std::shared_ptr<AddressLookup> addressLookup_;
  // One entry of ListBox1: its own SNMPData row.
  struct TrapChoice {
    std::string enterprise, trap, description;
  };
  std::vector<TrapChoice> trapChoices_;
  bool fetchFailed_ = false;  // the fetch reported its error
  std::string page_;          // what "Retrive" gets (or its error), until it is shown
  std::string pageType_;      // its Content-Type
  std::size_t progressShown_ = 0;  // the size of page_ the memo last said
  bool pageTooLarge_ = false;  // the page reached the preview's size: the fetch is ended
  bool fetching_ = false;      // "Retrive" is fetching
  int fetchNumber_ = 0;        // counts the fetches: the browser shows only the last one's
  void showFetchProgress();
  void showFetchedPage(const std::string& url);

  void buildNetworkTabs();
  void IPPorts();
  void inetIPPort1Connected(const std::string& description);
  void inetIPInfo1RequestComplete(int status);
  void inetIPInfo2RequestComplete(int status);
  void IPaddtxtChange();
  void IPaddtxtExit();
  void Button6Click();
  void RadioButton1Click();
  void RadioButton2Click();
  void CheckBox1Click();
  void ResponcetxtExit();
  void WritePingRow();
  void ComboBox1Change();
  void ListBox1Click();
  void Button13Click();
  void ShowSNMPResponse(const std::string& host, const std::string& oid,
                        const std::string& status);
  void txtURLExit();
  void Button3Click();
  void Button5Click();
  // End of TCP/IP, SNMP and URL tabs

  // Disk Space, Log File and External Tests tabs
  // (items_manager_disk_log_external.cpp).
  grid::TSmartGrid* SmartGrid9;  // the system's drives
  vcl::TButton* Button12;        // "Add" under the drives
  winadmin::TNTShare* NTShare1;
  winadmin::TDiskInfo* DiskInfo1;
  vcl::TOpenDialog* OpenDialog1;
  vcl::TEdit* logfileTxt;
  vcl::TSpeedButton* SpeedButton1;  // "..." of the log file
  vcl::TMemo* FileContainsTxt;
  vcl::TEdit* LogSearchTxt;
  vcl::TButton* Button14;  // "Add" a log file item
  vcl::TEdit* Edit2;       // the command line
  vcl::TSpeedButton* SpeedButton2;
  vcl::TEdit* Edit4;  // the timeout, counted down while a test runs
  kits::TIvLED* IvLED7;
  vcl::TButton* Button17;  // "Test"
  vcl::TButton* Button19;  // "Stop"
  vcl::TListBox* ListBox2;
  vcl::TEdit* Edit5;
  vcl::TButton* Button18;  // "Add" an external test item
  winadmin::TConsoleCommand* ConsoleCommand1;
  // The share names and connection local names fetched last.
  std::vector<std::string> ResourceList, ConnectionList;
  void Button12Click();
  void SpeedButton1Click();
  void Button14Click();
  void SpeedButton2Click();
  void Edit4Exit();
  void Button17Click();
  void Button19Click();
  void Timer4Timer();
  void ListBox2DblClick();
  void Button18Click();
  // Loads a file into FileContainsTxt; a file it refuses leaves a message.
  void LoadLogFile(const std::string& path);

 private:
  void buildDiskLogExternalTabs();
  // The drives listed without a figure, by share, with the reason shown.
  std::map<std::string, std::string> unreadableDrives_;
  // Closing: a running test is stopped (its end reported) first.
  void StopExternalTest();
  void ExternalTestEnded(int run);
  // Brings ListBox2 up to date with the output's tail (on the main thread,
  // by OutputWatch while a test runs and once at its end).
  void ShowExternalTestOutput();
  // The end of a test's output, kept by its reader thread: the window shows
  // it a few times a second, never line by line, so no output can flood
  // the main loop or grow the list without end.
  struct TestOutput;
  std::shared_ptr<TestOutput> testOutput_;
  vcl::TTimer* OutputWatch = nullptr;
  std::int64_t shownDropped_ = 0;  // what ListBox2 shows of the tail
  std::size_t shownLines_ = 0;
  bool shownOpen_ = false;
  // Each test run has a number; what a finished run posts late is dropped.
  // (shared with the reader thread's handlers, which outlive no run).
  std::shared_ptr<std::atomic<int>> testRun_ = std::make_shared<std::atomic<int>>(0);
  // Alive while the window is: what the test's reader thread posts runs
  // only while it is.
  std::shared_ptr<TForm2*> alive_ = std::make_shared<TForm2*>(this);

 private:
  void buildTabs();
  void buildItemTab(ItemTabIndex tab, const char* caption, const char* sourceName,
                    const char* groupCaption, bool sourceEnabled,
                    const std::vector<std::pair<const char*, const char*>>& columns);
  void buildTcpipFields();
  void buildDetails();
  void buildButtonsAndTimers();
  void FormCreate();
  void FormCloseQuery(bool& canClose);
  void FormClose(vcl::TCloseAction& action);
  void FormDestroy();
  void FrontpageShow();
  void FrontpageHide();
  void ItemTabShow(ItemTabIndex tab);
  void SetUpWindowsSystem();
  void FillDetails();
  void StartClosing();
  void freemem();
  void StopPerformanceDisplay();
  db::TTable* ViewOf(ItemTabIndex tab) const;
  // True while the window may be written (Form2Visible).
  bool Showing() const;
  void MaskEdit1KeyPress(char& key);

  const std::string system_;  // the entry's caption
  const std::string domain_;  // the console's domain at the double click
  int waits_ = 0;
  bool closing_ = false;   // the close timer runs
  bool freeing_ = false;   // the close timer asked for the close
};

extern TForm2* Form2;

// Fills Seams.Dialogs.ItemsManager and the database module's items-manager
// key. Called once at program start (engine::connectProgramForms).
void connectItemsManager();

}  // namespace console
