#pragma once
// What the console main window calls in parts of the program that are
// written elsewhere: the engine window, the preferences form, the dialogs
// and wizards, and the window's own features that live in files of their
// own (the system views, the task pane's sections and clock, the commands
// on the selected system, the repository panel).
//
// Each call is an empty function until its part fills it; an empty call
// does nothing and an empty question answers false, so the window works,
// with less in it, before those parts exist. They are filled once at
// start-up, before the main window is created, and only read afterwards
// (from any thread).
//
// The window's own features still to be written are methods of TForm1
// that forward to the members of Parts for now (main_window_pending.cpp);
// a feature written later replaces its method's body and drops its member
// here. The system views and the task pane are written
// (system_views.cpp, task_pane.cpp); the double-click hands on what is not
// a browse into a container.

#include <functional>
#include <string>

#include "platform/vcl/control.h"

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
  std::function<void()> About;        // TForm27
  std::function<void()> SNMPMonitor;  // TForm28
  // TForm33: flushes and closes every table and ends the program.
  std::function<void()> ClosingWindow;
  // TForm11, the monitoring item details dialog, on the item of the alert
  // that alerts (the open alerts of one system) stands on.
  std::function<void(db::TTable* alerts)> MonitoringItemDetails;
};

// The main window's features written in files of their own.
struct WindowPartsSeam {
  // The commands on the selected system. The double-click reaches it for
  // everything but a container browsed into from the network view.
  std::function<void()> serverviewDblClick;
  std::function<void()> ToolButton7Click;
  std::function<void()> ToolButton3Click;
  std::function<void()> MaintenanceMode1Click;
  std::function<void()> DeleteAllMonitoringItems1Click;
  std::function<void()> DeleteAllNotificationItems1Click;
  std::function<void()> DeleteGenericDevise1Click;
  std::function<void()> PopupMenu1Popup;
  // The repository panel and the template drop.
  std::function<void()> LoadRepository;
  // A notification template was stored (name, comment): its entry joins
  // the panel's notification list.
  std::function<void(const std::string& name, const std::string& comment)>
      AddNotificationTemplate;
  std::function<void(vcl::TObject* sender, vcl::TObject* source, int x, int y,
                     vcl::TDragState state, bool& accept)>
      serverviewDragOver;
  std::function<void(vcl::TObject* sender, vcl::TObject* source, int x, int y)> serverviewDragDrop;
};

struct MainWindowSeams {
  EngineSeam Engine;
  PreferencesSeam Preferences;
  DialogSeam Dialogs;
  WindowPartsSeam Parts;
};

extern MainWindowSeams Seams;

}  // namespace console
