#include "console/main_window.h"

#include <exception>
#include <functional>
#include <utility>

#include "console/section_slide.h"
#include "console/system_tables.h"
#include "engine/database_module.h"
#include "platform/runtime/exceptions.h"
#include "platform/runtime/log.h"
#include "platform/vcl/main_thread.h"

namespace console {

TForm1* Form1 = nullptr;
MainWindowSeams Seams;

TForm1::TForm1(vcl::TComponent* owner) : vcl::TForm(owner) {
  vcl::TFormLoader loading(*this);
  SetName("Form1");
  SetCaption("Vantorel Manager");
  SetPosition(vcl::TPosition::poScreenCenter);
  SetBounds(0, 0, 800, 600);
  // Nothing can be reached until the start-up tick has run.
  SetEnabled(false);
  // The handlers first: the property saver wraps OnCreate and OnHide.
  OnCreate = [this](vcl::TObject*) { FormCreate(); };
  OnShow = [this](vcl::TObject*) { FormShow(); };
  OnHide = [this](vcl::TObject*) { FormHide(); };
  OnClose = [this](vcl::TObject*, vcl::TCloseAction& action) { FormClose(action); };

  buildImages();
  buildMenus();
  buildToolBar();
  buildBottom();
  buildTaskPane();
  buildRepositoryPanel();
  buildViews();
  buildHiddenParts();
  buildSettings();
  buildNetworkBrowser();
  wireTaskPane();
  loading.Finish();
}

// The clock's thread reads this window: it ends before anything goes.
// The layout is saved as the window hides; a window still shown when the
// program ends is freed without hiding, and saves it here (its storage
// writes it to the registry as it goes, after this).
TForm1::~TForm1() {
  vcl::FreeAndNil(kitThreadTimer1);
  if (Visible()) SaveLayout();
}

void TForm1::SaveLayout() {
  try {
    rspropsaver1->SaveValues();
  } catch (const std::exception& e) {
    rtl::log::swallowed("saving the console's layout", e);
  }
}

// ---- lifecycle ------------------------------------------------------------------------

// The saver has restored the layout (and the two markers) just before.
void TForm1::FormCreate() {
  if (Seams.Engine.EnableManagerTrayItem) Seams.Engine.EnableManagerTrayItem();
  if (Seams.Engine.SNMPDisabled && Seams.Engine.SNMPDisabled()) SNMPMonitor1->SetEnabled(false);
  ActiveView = kEntireNetwork;
  // The preferences are not loaded yet, so this normally finds the box at
  // its design value; the start-up tick asks again once they are.
  if (Seams.Preferences.StartMonitoringAtStartUp && Seams.Preferences.StartMonitoringAtStartUp())
    SpeedButton1->Click();
}

void TForm1::FormShow() {
  if (Seams.Engine.SetForm1Visible) Seams.Engine.SetForm1Visible(true);
  // Until the setup wizard has been completed once, it comes up on every
  // showing (the wizard unchecks the box when it finishes).
  if (CheckBox2->Checked() && Seams.Dialogs.SetupWizard) Seams.Dialogs.SetupWizard();
}

// The layout and the window's placement reach the registry at once: a
// program killed later, or ended with its display, keeps them.
void TForm1::FormHide() {
  rspropsaver1->SaveNow();
  if (Seams.Engine.SetForm1Visible) Seams.Engine.SetForm1Visible(false);
}

// The window is never freed: the engine keeps running in the tray, whose
// item shows it again. With no tray on the desktop nothing would: the
// window is minimised instead, where the desktop still shows it.
void TForm1::FormClose(vcl::TCloseAction& action) {
  if (Seams.Engine.NoSystemTray && Seams.Engine.NoSystemTray()) {
    action = vcl::TCloseAction::caMinimize;
    return;
  }
  if (Seams.Engine.SetForm1Visible) Seams.Engine.SetForm1Visible(false);
  action = vcl::TCloseAction::caHide;
}

void TForm1::Exit1Click() {
  if (Seams.Dialogs.ClosingWindow) Seams.Dialogs.ClosingWindow();
}

// The one-shot start-up tick. Every step runs on its own: one that fails is
// logged and the others still run, so a damaged view or repository never
// keeps the preferences from loading or monitoring from starting, and the
// window is enabled in every case.
void TForm1::timer1Timer() {
  timer1->SetEnabled(false);
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"open the database",
       [] {
         if (!engine::Form20) throw rtl::Exception("the database module does not exist");
         engine::Form20->Button1->Click();
       }},
      {"browse the network", [this] { LoadNetworkResources(nullptr); }},
      {"refresh the system views", [this] { RefreshNetworkResurces(); }},
      {"load the repository", [this] { LoadRepository(); }},
      {"load the preferences",
       [] {
         if (Seams.Preferences.LoadValues) Seams.Preferences.LoadValues();
       }},
      {"start monitoring",
       [] {
         if (Seams.Preferences.StartMonitoringAtStartUp &&
             Seams.Preferences.StartMonitoringAtStartUp() && Seams.Engine.StartMonitoring)
           Seams.Engine.StartMonitoring();
       }},
  };
  for (const auto& [what, step] : steps) {
    try {
      step();
    } catch (const std::exception& e) {
      rtl::log::swallowed(std::string("Console start-up: ") + what, e);
    } catch (...) {
      rtl::log::swallowed(std::string("Console start-up: ") + what);
    }
  }
  // The timer is freed once its own handler has returned.
  vcl::TTimer* done = std::exchange(timer1, nullptr);
  vcl::PostToMainLoop([done, life = LifeToken()] {
    if (!life.expired()) done->Free();
  });
  SetEnabled(true);
}

// ---- the address check ----------------------------------------------------------------

bool TForm1::IPAddressCheck(std::string_view text) {
  int parts = 0;
  size_t start = 0;
  while (true) {
    size_t dot = text.find('.', start);
    std::string_view part =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty() || part.size() > 3) return false;
    int value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    if (parts == 4) return false;  // a dot after the fourth part
    start = dot + 1;
  }
  return parts == 4;
}

vcl::TListView* TForm1::ActiveListView() const {
  return ActiveView == kMonitoredOnly ? MonitoredServerView : serverview;
}

}  // namespace console
