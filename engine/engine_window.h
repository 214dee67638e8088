#pragma once
// The engine window "Engine": the program's main form, never shown. It
// carries the tray icon and its menu, the hidden buttons through which the
// console and the web console start and stop monitoring, the timers of the
// start-up, the scheduler and the pass, and the components the checks and
// the notification actions use. Two seconds after it is created, its
// start-up timer opens the database and creates the rest of the program.
//
// Its fields are read and written directly by the rest of the program, from
// the main thread, the pass thread and the web console's threads: the flags
// and counters are atomic, the texts guarded.
//
// The work is spread over files by concern: engine_window.cpp (creation,
// the installation folder, the exception handler), engine_startup.cpp (the
// deferred start-up, the first run, the welcome), engine_tray.cpp (the tray
// menu, the tray state), update_web.cpp (the status overview),
// engine_shutdown.cpp (exit), engine_monitoring.cpp (start and stop of
// monitoring, the scheduler and the pass).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "engine/counter_host.h"
#include "engine/database_module.h"
#include "kits/autorun.h"
#include "kits/thread_component.h"
#include "kits/thread_timer.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/edit.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/image_list.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/timer.h"
#include "winadmin/nt_service.h"
#include "winadmin/console_command.h"
#include "winadmin/program_start.h"
#include "winadmin/server_info.h"
#include "winadmin/event_log.h"
#include "winadmin/log_text.h"
#include "winadmin/simple_mapi.h"
#include "winadmin/wave_player.h"
#include "winadmin/taskbar.h"
#include "winadmin/tray_icon.h"
#include "winadmin/disk_info.h"
#include "winadmin/nt_message.h"
#include "winadmin/nt_share.h"

namespace engine {

class MonitoringHost;
class NetworkProbes;
class WindowsComponents;
struct LogonDetails;

// A text field of the engine that several threads read and write.
class TSharedString {
 public:
  TSharedString() = default;
  std::string get() const {
    std::lock_guard lock(mu_);
    return text_;
  }
  operator std::string() const { return get(); }
  TSharedString& operator=(std::string text) {
    std::lock_guard lock(mu_);
    text_ = std::move(text);
    return *this;
  }

 private:
  mutable std::mutex mu_;
  std::string text_;
};

// The product's version texts.
inline constexpr const char* kApplicationTitle = "Vantorel 1.5";
inline constexpr const char* kSplashVersion = "Version 1.5 .1.1";
inline constexpr const char* kAboutVersion = "Vantorel: Version 1.5 .1.1";

// The welcome balloon at the end of the start-up.
inline constexpr const char* kWelcomeTitle = "Welcome to Vantorel from Ombrelec";
inline constexpr const char* kWelcomeText = "Please right click the icon to begin.";

// How long after the start-up a desktop has to show a system tray before
// the console shows itself instead (a tray started with the session may
// come up just after the program).
inline constexpr std::int64_t kTrayWaitMs = 3000;

// How long exit waits for a running monitoring pass to stop. A pass ends its
// walk as soon as exit begins; a check waiting on something gives up at its
// next look at StopRequest. One that does not is left behind, and the
// program ends under it: exit never takes long.
inline constexpr std::int64_t kPassStopWaitMs = 1000;

class TEngine : public vcl::TForm {
 public:
  explicit TEngine(vcl::TComponent* owner);
  ~TEngine() override;

  // ---- fields
  std::atomic<bool> NoAlerts{false};
  std::atomic<bool> SNMPManagerListening{false};
  std::atomic<bool> SNMPDisabled{false};
  TSharedString LogonUserName;
  TSharedString LogonPassword;
  TSharedString PINGRemoteHost;
  std::atomic<bool> Form1Visible{false};
  std::atomic<bool> Form2Visible{false};
  std::atomic<bool> AppDebug{false};
  // A monitoring pass is running: set and cleared by the pass.
  std::atomic<bool> CurrentlyMonitoring{false};
  std::atomic<bool> RefreshMonitoring{false};
  // The installation folder, ending with a separator ("" when the registry
  // names none: the database is then looked for in the current folder).
  TSharedString InstallPath;
  std::atomic<bool> GenericDevice{false};
  std::atomic<std::int32_t> Duration{0};
  std::atomic<std::int32_t> TimeOut{0};
  std::atomic<bool> PortConnected{false};
  std::atomic<bool> TestingExternal{false};
  std::atomic<bool> Form14Visible{false};
  std::atomic<bool> AlarmWavSounding{false};
  // Monitoring was stopped, or the program is ending, while a pass ran: the
  // pass walks its remaining items without checking them.
  std::atomic<bool> StopRequest{false};
  std::atomic<bool> URLFinnished{false};
  std::atomic<bool> bPerfMonAvailable{false};
  // The data module's flag (database_module.h), reached as a field.
  std::atomic<bool>& bMonItemsChanged = ::engine::bMonItemsChanged;
  // The counter host's flag (counter_host.h), reached as a field.
  std::atomic<bool>& bPerfMonCreated = ::engine::bPerfMonCreated;

  // ---- components
  vcl::TButton* Button2;  // "Stop Monitoring"
  vcl::TButton* Button3;  // "Start Monitoring"
  vcl::TButton* Button4;  // runs one pass
  vcl::TMemo* Memo1;
  vcl::TTimer* Timer1;                             // deferred start-up
  vcl::TTimer* Timer2;                             // visual alert window
  vcl::TTimer* Timer3;                             // the scheduler: Enabled means monitoring is on
  vcl::TTimer* Timer4;                             // alarm sound prompt
  vcl::TTimer* TrayWait;                           // started at the end of the start-up
  kits::TkitThreadTimer* kitThreadTimer1;          // the pass's time-out ticker
  kits::TkitThreadComponent* kitThreadComponent3;  // runs a "Run" action's program
  winadmin::TsfAppExec* sfAppExec1;
  // The alert actions' event log, sound, text log and MAPI mail.
  winadmin::TNTEventLog* NTEventLog1;
  winadmin::TPlayerWave* PlayerWave1;
  winadmin::TcwLogText* cwLogText1;
  winadmin::TEmail* Email1;
  vcl::TImageList* ImageList1;  // tray icons while no alert is open; 0 is the idle icon
  vcl::TImageList* ImageList2;  // tray icons while an alert is open
  vcl::TImageList* imlTree;     // the tray menu's pictures
  vcl::TPopupMenu* PopupMenu1;
  vcl::TMenuItem* HaskaneManager1;
  vcl::TMenuItem* ShowAlertDetails1;
  vcl::TMenuItem* N1;
  vcl::TMenuItem* StartScanning1;
  vcl::TMenuItem* StopScanning1;
  vcl::TMenuItem* N2;
  vcl::TMenuItem* About1;
  vcl::TMenuItem* CloseHaskane1;
  winadmin::TBalloonTrayIcon* BalloonTrayIcon1;
  winadmin::TIconHide* IconHide1;
  kits::TkitAutoRun* kitAutoRun1;
  // The Disk check's shares and drive reader (drive C at creation) and the
  // NetMessage action's sender (engine_share_components.cpp).
  winadmin::TNTShare* NTShare1;
  winadmin::TDiskInfo* DiskInfo1;
  winadmin::TNTMessage* NTMessage1;
  void createShareComponents();
  // Administration components (engine_admin_components.cpp).
  winadmin::TNTServerInfo* NTServerInfo1;  // performance session, the "Reboot" action
  winadmin::TNTServerInfo* NTServerInfo3;  // whether a server answers
  winadmin::TNTService* NTService1;        // service check and action, the trap service
  void CreateAdministrationComponents();
  // Whether this computer runs the trap service "SNMPTRAP" (another trap
  // receiver).
  bool SNMPTrapServiceRunning();
  // Runs a console command for main-thread callers (the pass has its own).
  winadmin::TConsoleCommand* ConsoleCommand1;

  // ---- start-up (engine_window.cpp, engine_startup.cpp)
  // InstallPath from the registry value of the installation folder.
  void ReadInstallPath();
  // The application's exception handler: the exception has been logged;
  // it is discarded without a message and the program goes on.
  void AppException(vcl::TObject* sender, const std::exception& e);
  // The deferred start-up, two seconds after creation.
  void Timer1Timer();
  // The first-run step: clears the console's "First Run" box, saves it, and
  // runs Mibfill, waiting for it.
  void FirstRun();

  // ---- the tray (engine_tray.cpp)
  void HaskaneManager1Click();
  void ShowAlertDetails1Click();
  void StartScanning1Click();
  void StopScanning1Click();
  void About1Click();
  void CloseHaskane1Click();
  // The desktop has had its seconds to show a tray (kTrayWaitMs): with none
  // there, the console is shown as "Vantorel Manager..." shows it.
  void TrayWaitOver();
  // The desktop has no system tray now: the tray icon cannot be seen, nor
  // its menu reached (main thread).
  bool NoSystemTray() const;
  // The tray icon from the open alerts and the monitoring state, then
  // updateweb. Any thread.
  void RefreshTrayIcon();
  // The tray icon alone, for a caller that brings the overview up to date
  // itself (a dismissal, system by system). Any thread.
  void ShowAlertState();
  // Rebuilds the status overview (update_web.cpp). Any thread.
  void updateweb();

  // ---- monitoring (engine_monitoring.cpp)
  void Button2Click();
  void Button3Click();
  void Button4Click();
  // Starts one monitoring pass unless one is running.
  void runsweep();
  void Timer3Timer();
  // What the pass and RaiseAlert reach of the program: made with the
  // window, freed with it.
  MonitoringHost& MonitoringHostOf() { return *monitoringHost_; }
  // The main thread's probe set (the trap receiver's check uses it): made
  // at first use, on the main thread only; freed with the window.
  NetworkProbes& Probes();

  // ---- the Windows checks' shared operations (engine_windows_checks.cpp)
  // The credentials for a system (kept in LogonUserName and LogonPassword
  // too); callers use what is returned.
  LogonDetails SetLogonDetails(const std::string& server, const std::string& domain);
  // The system answers; for main-thread callers, through the window's own
  // components.
  bool CheckServerConnected(const std::string& domain, const std::string& server);
  // The window's administration components: made at first use, on the
  // main thread only; freed with the window.
  WindowsComponents& Components();

  // ---- exit (engine_shutdown.cpp)
  // The program is ending: the closing window has been asked for.
  bool Exiting() const { return exiting_.load(); }
  // Runs fn unless exit has begun, in one step with the start of exit; true
  // when it ran. Any thread.
  bool UnlessExiting(const std::function<void()>& fn);
  // Opens the closing window, which flushes and closes the tables and ends
  // the program; nothing when it has been asked for already. Main thread.
  void Exit();
  // Exit as a user's command or a signal asks for it: every box and modal
  // window is closed, and Exit runs from the message loop once their loops
  // have returned. Main thread.
  void RequestExit();
  bool ExitRequested() const { return exitRequested_.load() || exiting_.load(); }
  // Switches monitoring and the start-up off, asks a running pass to stop
  // and waits up to timeoutMs for it, handling the messages it needs
  // meanwhile. True when no pass runs any more; the tables are then held
  // from the pass (console::PassTablesLock) until ReleaseTablesAfterExit.
  bool StopPassBeforeExit(std::int64_t timeoutMs = kPassStopWaitMs);
  void ReleaseTablesAfterExit();

 private:
  void FormCreate();
  void buildTray();
  // NTEventLog1, PlayerWave1, cwLogText1 and Email1 (engine_alert_components.cpp).
  void createAlertComponents();
  void showWelcome();
  bool startupStep(const char* what);

  std::mutex exitMutex_;  // orders the start of exit against UnlessExiting
  std::atomic<bool> exiting_{false};
  std::atomic<bool> exitRequested_{false};
  bool tablesHeld_ = false;
  std::unique_ptr<MonitoringHost> monitoringHost_;
  std::unique_ptr<NetworkProbes> probes_;
  std::unique_ptr<WindowsComponents> components_;
};

extern TEngine* Engine;

// Reads InstallPath under HKEY_LOCAL_MACHINE\Software\Ombrelec\Vantorel
// without creating the key; "" when the key or the value is missing.
std::string readInstallPathValue();

}  // namespace engine
