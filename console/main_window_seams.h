#pragma once
// What the console main window calls in parts of the program that are
// written elsewhere: the engine window, the preferences form, the dialogs
// and wizards.
//
// Each call is an empty function until its part fills it; an empty call
// does nothing and an empty question answers false, so the window works,
// with less in it, before those parts exist. They are filled once at
// start-up, before the main window is created, and only read afterwards
// (from any thread).

#include <functional>
#include <string>

namespace db {
class TTable;
}

namespace console {

// The engine window (TEngine).
struct EngineSeam {
  // Enables the tray menu item that shows this window (HaskaneManager1).
  std::function<void()> EnableManagerTrayItem;
  // Start-up found another SNMP trap receiver (TEngine.SNMPDisabled).
  std::function<bool()> SNMPDisabled;
  // TEngine.Form1Visible := visible.
  std::function<void(bool visible)> SetForm1Visible;
  // The desktop has no system tray now: nothing brings back a hidden
  // window (main thread).
  std::function<bool()> NoSystemTray;
  // Clicks the hidden start-monitoring button (TEngine.Button3).
  std::function<void()> StartMonitoring;
  // Clicks the tray item "Stop Monitoring" (TEngine.StopScanning1).
  std::function<void()> StopMonitoring;
  // TEngine.RefreshMonitoring := true, then TEngine.runsweep: one pass
  // over every item, also while monitoring is stopped.
  std::function<void()> MonitorNow;
};

// The preferences form (TForm9).
struct PreferencesSeam {
  // Form9.CheckBox2: start the monitoring engine at start-up.
  std::function<bool()> StartMonitoringAtStartUp;
  // Form9.psPropSaver1.LoadValues: the saved preferences, through this
  // window's psStorage1.
  std::function<void()> LoadValues;
  // Shows Form9: on its first page ("Security") or on the page it shows.
  std::function<void(bool firstPage)> Show;
};

// Windows the main window opens; each creates its window, which shows
// itself.
struct DialogSeam {
  std::function<void()> SetupWizard;            // TForm12
  std::function<void()> FindSystem;             // TForm13
  std::function<void()> ConnectAs;              // TForm25
  std::function<void()> AlertHistory;           // TForm35
  std::function<void()> ShowAlertingSystems;    // shows Form31
  std::function<void()> MonitoringItemsWizard;  // TForm36
  std::function<void()> GenericDeviceWizard;    // TForm37
  std::function<void()> SystemDiscovery;        // TForm38
  // TForm10; the manager enables this window again when it closes.
  std::function<void()> NotificationManager;
  // TForm2, the monitoring items manager, for the selected system: a
  // generic device (its caption and the console's domain label) or a
  // Windows system. The caller has disabled this window; the manager
  // enables it again when it is freed.
  std::function<void(bool genericDevice, const std::string& caption, const std::string& domain)>
      ItemsManager;
  // TForm26, the open alerts of one system (key: domain followed by the
  // system); the form works out its system itself.
  std::function<void(const std::string& systemKey)> SystemAlerts;
  // TForm21, the details of the monitoring template named.
  std::function<void(const std::string& name)> MonitoringTemplateDetails;
  std::function<void()> About;        // TForm27
  std::function<void()> SNMPMonitor;  // TForm28
  // TForm33: flushes and closes every table and ends the program.
  std::function<void()> ClosingWindow;
  // TForm11, the monitoring item details dialog, on the item of the alert
  // that alerts (the open alerts of one system) stands on.
  std::function<void(db::TTable* alerts)> MonitoringItemDetails;
};

struct MainWindowSeams {
  EngineSeam Engine;
  PreferencesSeam Preferences;
  DialogSeam Dialogs;
};

extern MainWindowSeams Seams;

}  // namespace console
