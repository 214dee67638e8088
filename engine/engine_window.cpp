/*
 * Builds the engine window with the components that the checks, the alerts and the tray menu work
 * through, and takes them down again. The constructor makes its timers switched off and wires
 * buttons and timers to member functions. FormCreate then resets flags, installs the exception
 * handler, hides the window, reads the installation folder and finally arms Timer1, which leads to
 * the deferred start-up. The destructor stops the ticker before it frees the monitoring host that
 * handles the ticks.
 */
#include "engine/engine_window.h"

#include <exception>

#include "engine/checks/network_probes.h"
#include "engine/checks/windows_components.h"
#include "engine/engine_images.h"
#include "engine/engine_seams.h"
#include "engine/install_folder.h"
#include "engine/monitoring_host.h"
#include "platform/registry/tregistry.h"
#include "platform/vcl/application.h"

namespace engine {

TEngine* Engine = nullptr;
EngineSeams Seams;

// An empty result has three causes the caller cannot tell apart: no key, no value, or a value that
// is itself empty.
std::string readInstallPathValue() {
  reg::TRegistry registry(reg::KEY_READ);
  registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
  if (!registry.OpenKeyReadOnly(kVantorelKey)) return {};
  if (!registry.ValueExists(kInstallPathValue)) return {};
  return registry.ReadString(kInstallPathValue);
}

TEngine::TEngine(vcl::TComponent* owner) : vcl::TForm(owner) {
  vcl::TFormLoader loading(*this);
  SetName("Engine");
  SetCaption("Engine");
  SetBounds(0, 0, 320, 240);
  // Enabled once the deferred start-up has made the rest of the program.
  SetEnabled(false);
  // Only stored here: FormCreate uses the tray icon and Timer1, which are made further down, so it
  // must not run before they exist.
  OnCreate = [this](vcl::TObject*) { FormCreate(); };

  Button2 = new vcl::TButton(this);
  Button2->SetName("Button2");
  Button2->SetParent(this);
  Button2->SetBounds(8, 8, 120, 25);
  Button2->SetCaption("Stop Monitoring");
  Button2->OnClick = [this](vcl::TObject*) { Button2Click(); };
  // The tray's start item clicks this button instead of calling Button3Click, so both ways in
  // share one path; Button2 serves the stop item likewise.
  Button3 = new vcl::TButton(this);
  Button3->SetName("Button3");
  Button3->SetParent(this);
  Button3->SetBounds(8, 40, 120, 25);
  Button3->SetCaption("Start Monitoring");
  Button3->OnClick = [this](vcl::TObject*) { Button3Click(); };
  Button4 = new vcl::TButton(this);
  Button4->SetName("Button4");
  Button4->SetParent(this);
  Button4->SetBounds(8, 72, 120, 25);
  Button4->SetCaption("Button4");
  Button4->OnClick = [this](vcl::TObject*) { Button4Click(); };

  Memo1 = new vcl::TMemo(this);
  Memo1->SetName("Memo1");
  Memo1->SetParent(this);
  Memo1->SetBounds(136, 8, 176, 224);

  Timer1 = new vcl::TTimer(this);
  Timer1->SetName("Timer1");
  Timer1->SetEnabled(false);
  Timer1->SetInterval(2000);
  Timer1->OnTimer = [this](vcl::TObject*) { Timer1Timer(); };
  Timer2 = new vcl::TTimer(this);
  Timer2->SetName("Timer2");
  Timer2->SetEnabled(false);
  Timer2->SetInterval(100);
  Timer3 = new vcl::TTimer(this);
  Timer3->SetName("Timer3");
  // ShowAlertState reads this flag: while it is off and no alert is open, the tray shows the still
  // picture 0.
  Timer3->SetEnabled(false);
  Timer3->SetInterval(2000);
  Timer3->OnTimer = [this](vcl::TObject*) { Timer3Timer(); };
  Timer4 = new vcl::TTimer(this);
  Timer4->SetName("Timer4");
  Timer4->SetEnabled(false);
  Timer4->SetInterval(5000);
  TrayWait = new vcl::TTimer(this);
  TrayWait->SetEnabled(false);
  // TrayWaitOver switches the timer off first, so each enabling gives one look for a tray, 3000 ms
  // later.
  TrayWait->SetInterval(kTrayWaitMs);
  TrayWait->OnTimer = [this](vcl::TObject*) { TrayWaitOver(); };

  ConsoleCommand1 = new winadmin::TConsoleCommand(this);
  ConsoleCommand1->SetName("ConsoleCommand1");

  kitThreadTimer1 = new kits::TkitThreadTimer(this);
  kitThreadTimer1->SetName("kitThreadTimer1");
  kitThreadTimer1->SetInterval(100);
  kitThreadTimer1->SetPriority(kits::TThreadPriority::tpHighest);
  kitThreadTimer1->SetEnabled(false);
  kitThreadComponent3 = new kits::TkitThreadComponent(this);
  kitThreadComponent3->SetName("kitThreadComponent3");

  sfAppExec1 = new winadmin::TsfAppExec(this);
  sfAppExec1->SetName("sfAppExec1");
  sfAppExec1->SetShowType(winadmin::TsfShowType::sstShowNormal);
  sfAppExec1->SetWait(true);
  createAlertComponents();

  buildTray();

  IconHide1 = new winadmin::TIconHide(this);
  IconHide1->SetName("IconHide1");
  IconHide1->SetHidden(true);

  // Loaded with its record switched off, it removes a login entry an
  // earlier run left; the preferences set it again when they say so.
  kitAutoRun1 = new kits::TkitAutoRun(this);
  kitAutoRun1->SetName("kitAutoRun1");
  createShareComponents();
  CreateAdministrationComponents();

  // After the ticker: the host is its handler.
  monitoringHost_ = makeEngineMonitoringHost(*this);

  loading.Finish();
}

TEngine::~TEngine() {
  // Another window may have taken the global meanwhile; its pointer is then left alone.
  if (Engine == this) Engine = nullptr;
  // The ticker's handler is the host's and counts into this window's
  // fields: the ticker goes first, and freeing it waits for a tick under
  // way (disabling it would not).
  vcl::FreeAndNil(kitThreadTimer1);
  // Freed here, while the window's components still exist; components_ follows with the members,
  // after this body.
  monitoringHost_.reset();
  probes_.reset();
}

// The test and the creation take no lock, so two threads at first use could each make a set; hence
// the main-thread rule.
NetworkProbes& TEngine::Probes() {
  if (!probes_) probes_ = std::make_unique<NetworkProbes>();
  return *probes_;
}

void TEngine::FormCreate() {
  AppDebug = false;
  bPerfMonAvailable = false;
  bPerfMonCreated = false;
  vcl::Application->OnException = [this](vcl::TObject* sender, const std::exception& e) {
    AppException(sender, e);
  };
  BalloonTrayIcon1->SetMinimizeToTray(true);
  SetWindowState(vcl::TWindowState::wsMinimized);
  Hide();
  ReadInstallPath();
  Form14Visible = false;
  AlarmWavSounding = false;
  // Armed last, so that InstallPath is already read when the start-up runs 2000 ms later.
  Timer1->SetEnabled(true);
}

void TEngine::ReadInstallPath() {
  // Replaces the whole text under its lock; when the registry names no folder, an earlier path
  // becomes "".
  InstallPath = readInstallPathValue();
}

// Application->HandleException has logged it, with where it was caught.
void TEngine::AppException(vcl::TObject*, const std::exception&) {}

}  // namespace engine
