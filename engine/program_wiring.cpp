#include "engine/program_wiring.h"

#include "console/alert_details_forms.h"
#include "console/alert_history_form.h"
#include "console/all_alerts_form.h"
#include "console/connect_as_form.h"
#include "console/find_system_form.h"
#include "console/generic_device_wizard.h"
#include "console/item_details_form.h"
#include "console/items_manager_form.h"
#include "console/items_wizard_form.h"
#include "console/main_window.h"
#include "console/notification_manager_form.h"
#include "console/preferences_form.h"
#include "console/repository_dialogs.h"
#include "console/setup_wizard_form.h"
#include "console/system_alerts_form.h"
#include "console/system_discovery_wizard.h"
#include "engine/closing_form.h"
#include "engine/counter_host.h"
#include "engine/database_module.h"
#include "engine/engine_seams.h"
#include "engine/engine_window.h"
#include "engine/trap_listener_form.h"
#include "engine/web/web_console_form.h"
#include "kits/thread_component.h"
#include "platform/registry/registry.h"
#include "platform/runtime/log.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"

namespace engine {

namespace {

// Where a user without a display sets a preference: the hive line and the
// key it goes under.
std::string hiveLineText(const std::string& value) {
  return "while Kelbrook is stopped, set " + value +
         " under [HKEY_LOCAL_MACHINE\\Software\\Ombrelec\\Vantorel\\Application\\Form9."
         "psPropSaver1] in " +
         reg::registryFolder() + "/HKEY_LOCAL_MACHINE.reg (README: \"Settings without a display\")";
}

}  // namespace

void logWebConsoleState() {
  TfmHTTPServerMain* web = fmHTTPServerMain;
  if (web && web->ListeningPort() != 0) {
    rtl::log::info("Web console: on, listening on all local addresses, port " +
                   std::to_string(web->ListeningPort()) +
                   (readWebSettings().UseSsl ? " (HTTPS)" : " (HTTP)"));
  } else if (web) {
    rtl::log::warning("Web console: switched on but not listening: " + web->StatusText());
  } else {
    rtl::log::info("Web console: off. To switch it on, tick \"Web Server Active\" in the "
                   "preferences, or, " +
                   hiveLineText("\"CheckBox19.Checked\"=sz:\"True\""));
  }
}

void logMonitoringState() {
  if (console::Form9 && console::Form9->CheckBox2->Checked()) {
    rtl::log::info("Monitoring: on at start-up (\"Start scanning engine at Vantorel startup\" is "
                   "ticked)");
  } else {
    rtl::log::info("Monitoring: off; nothing is checked until it is started (tray menu, console, "
                   "or \"Start Monitoring\" of the web console). To start it at every start-up, "
                   "tick \"Start scanning engine at Vantorel startup\" in the preferences, or, " +
                   hiveLineText("\"CheckBox2.Checked\"=sz:\"True\""));
  }
}

void connectProgramForms() {
  // An exception that escapes a worker thread's handler is told to the
  // user, over the application window, on the main thread (where the
  // report is made; the worker waits until the box is closed).
  kits::setThreadExceptionReporter([](const std::string& text) {
    vcl::Application->MessageBox(text, vcl::Application->Title(),
                                 vcl::MB_OK | vcl::MB_ICONERROR | vcl::MB_SETFOREGROUND);
  });
  if (Form20) {
    Form20->EngineInstallPath = [] { return Engine ? Engine->InstallPath.get() : std::string(); };
    Form20->EnableAlertsDataSource = [] {
      if (console::Form31) console::Form31->DataSource1->SetEnabled(true);
    };
    Form20->AlertingSystemName = [] {
      console::TForm26* form = console::Form26;
      return form ? form->AlertingSystemName.get() : std::string();
    };
  }
  if (console::Form31) console::Form31->ShowAlertDetails = [] { console::ShowAlertDetails(); };

  console::EngineSeam& engine = console::Seams.Engine;
  engine.EnableManagerTrayItem = [] {
    if (Engine) Engine->HaskaneManager1->SetEnabled(true);
  };
  engine.SNMPDisabled = [] { return Engine && Engine->SNMPDisabled.load(); };
  engine.SetForm1Visible = [](bool visible) {
    if (Engine) Engine->Form1Visible = visible;
  };
  engine.NoSystemTray = [] { return Engine && Engine->NoSystemTray(); };
  engine.StartMonitoring = [] {
    if (Engine) Engine->Button3->Click();
  };
  engine.StopMonitoring = [] {
    if (Engine) Engine->StopScanning1->Click();
  };
  engine.MonitorNow = [] {
    if (!Engine || Engine->Exiting()) return;
    Engine->RefreshMonitoring = true;
    Engine->runsweep();
  };

  console::PreferencesSeam& preferences = console::Seams.Preferences;
  preferences.StartMonitoringAtStartUp = [] {
    return console::Form9 && console::Form9->CheckBox2->Checked();
  };
  preferences.LoadValues = [] {
    if (console::Form9) console::Form9->psPropSaver1->LoadValues();
    // The settings are in force now: a user without a display learns from
    // the log where the web console is and whether monitoring runs, or how
    // to have them.
    logWebConsoleState();
    logMonitoringState();
  };
  preferences.Show = [](bool firstPage) {
    console::TForm9* form = console::Form9;
    if (!form) return;
    if (firstPage) form->PageControl1->SetActivePage(form->TabSheet1);
    form->Show();
  };

  console::DialogSeam& dialogs = console::Seams.Dialogs;
  dialogs.About = [] {
    if (Engine) Engine->About1Click();
  };
  dialogs.ShowAlertingSystems = [] {
    if (console::Form31) console::Form31->SetVisible(true);
  };
  dialogs.AlertHistory = [] { console::ShowAlertHistory(); };
  dialogs.FindSystem = [] { console::ShowFindSystem(); };
  dialogs.ConnectAs = [] { console::ShowConnectAs(); };
  // The window works out its system from the console's selection itself.
  dialogs.SystemAlerts = [](const std::string&) { console::ShowSystemAlerts(); };
  dialogs.ClosingWindow = [] {
    if (Engine) Engine->Exit();
  };
  // The caller has set DefaultNotification and disabled the console; the
  // manager shows itself and enables the console again when it closes.
  dialogs.NotificationManager = [] { new console::TForm10(vcl::Application); };
  // For the system selected in the console; it shows itself and frees
  // itself when closed.
  dialogs.MonitoringItemsWizard = [] { new console::TForm36(vcl::Application); };
  console::connectItemsManager();
  // The item details (modeless) and the template details (modal) show
  // themselves at creation and are freed when closed.
  console::connectItemDetails();
  console::connectRepositoryDialogs();
  // It disables the console while it exists, so one is enough: a second
  // showing of the console while it is open brings it forward.
  dialogs.SetupWizard = [] {
    if (console::Form12)
      console::Form12->Show();
    else
      new console::TForm12(vcl::Application);
  };
  // Modal from its creation; freed when it closes.
  dialogs.GenericDeviceWizard = [] { new console::TForm37(vcl::Application); };
  // Disables the console until it closes; freed then.
  dialogs.SystemDiscovery = [] { new console::TForm38(vcl::Application); };

  connectWebConsole();
  connectTrapListener();
  connectCounterHost();
}

void connectPreferencesForm(console::TForm9& form) {
  form.EngineAutoRun = [] { return Engine ? Engine->kitAutoRun1 : nullptr; };
  form.WebConsoleExists = [] { return Seams.WebConsoleExists && Seams.WebConsoleExists(); };
  form.CreateWebConsole = [] {
    if (Seams.CreateWebConsole) Seams.CreateWebConsole();
  };
  form.FreeWebConsole = [] {
    if (Seams.FreeWebConsole) Seams.FreeWebConsole();
  };
  form.WebConsolePort = [] { return Seams.WebConsolePort ? Seams.WebConsolePort() : 0; };
  form.WebConsoleListening = [] {
    return Seams.WebConsoleListening && Seams.WebConsoleListening();
  };
}

}  // namespace engine
