/*
 * Lists a domain's entries on a worker thread and appends "SystemInfo" rows for servers that have
 * none, while a two-page form shows how far it is. Button2 drives the course through its caption,
 * and each click moves it to the next step. The two threads share the atomic flags scanning_ and
 * stopRequested_, plus domain_, which is written before the worker starts. As long as scanning_ is
 * set, neither Button1 nor the close query lets the form go. The console is disabled in FormCreate
 * and enabled again in FormClose.
 */
#include "console/system_discovery_wizard.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "console/form_parts.h"
#include "console/main_window.h"
#include "console/state_icons.h"
#include "engine/checks/windows_components.h"
#include "engine/database_module.h"
#include "engine/engine_window.h"
#include "kits/thread_component.h"
#include "platform/runtime/date_time.h"
#include "platform/runtime/log.h"
#include "winadmin/net_browser.h"
#include "winadmin/server_info.h"

namespace console {

namespace {

constexpr const char* kProvider = "Microsoft Windows Network";

// The browser's current resource as a domain container of the Windows
// network; its remote name is the domain.
void pointAtDomain(winadmin::TNTNetBrowser& browser, const std::string& domain) {
  // Alters the resource the browser already holds, so its next GetSubResources lists what lies
  // below the domain. The constructor passes an empty name, which LoadNetworkResources replaces;
  // the worker prepares its own browser the same way.
  winadmin::TNTNetResource* r = browser.CurrentResource();
  r->SetScope(winapi::RESOURCE_GLOBALNET);
  r->SetDisplayType(winapi::RESOURCEDISPLAYTYPE_DOMAIN);
  r->SetUsage(winapi::RESOURCEUSAGE_CONTAINER);
  r->SetProvider(kProvider);
  r->SetRemoteName(domain);
}

}  // namespace

DiscoveryHooks& discoveryHooks() {
  // Created at the first call. Assigning a hook is not synchronised with the worker that calls it,
  // so it has to be set before a scan starts.
  static DiscoveryHooks hooks;
  return hooks;
}

std::string discoveryOsText(int major, int minor) {
  // Version 4 matches with any minor number. 5.2 fails all three tests and gives an empty text.
  if (major == 4) return "Windows NT";
  if (major == 5 && minor == 0) return "Windows 2000";
  if (major == 5 && minor == 1) return "Windows XP";
  return "";
}

TForm38::TForm38(vcl::TComponent* owner) : vcl::TForm(owner) {
  vcl::TFormLoader loading(*this);
  SetName("");
  SetCaption("System Discovery Wizard");
  SetBorderStyle(vcl::TFormBorderStyle::bsDialog);
  // Without border icons there is no close box; Alt+F4 still leads to FormCloseQuery, which has
  // the last word during a scan.
  SetBorderIcons({});
  SetPosition(vcl::TPosition::poScreenCenter);
  SetClientWidth(400);
  SetClientHeight(300);
  OnCreate = [this](vcl::TObject*) { FormCreate(); };
  OnCloseQuery = [this](vcl::TObject*, bool& canClose) { FormCloseQuery(canClose); };
  OnClose = [this](vcl::TObject*, vcl::TCloseAction& action) { FormClose(action); };

  PageControl1 = parts::make<vcl::TPageControl>(this, "PageControl1", this, 8, 8, 384, 246);
  TabSheet1 = new vcl::TTabSheet(this);
  TabSheet1->SetName("TabSheet1");
  TabSheet1->SetPageControl(PageControl1);
  // With the tabs hidden, the user gets to the second page through Button2.
  TabSheet1->SetTabVisible(false);
  TabSheet2 = new vcl::TTabSheet(this);
  TabSheet2->SetName("TabSheet2");
  TabSheet2->SetPageControl(PageControl1);
  TabSheet2->SetTabVisible(false);
  PageControl1->SetActivePage(TabSheet1);
  buildWelcomePage();
  buildProgressPage();

  Button1 = parts::button(this, "Button1", this, 236, 266, 75, "Close");
  Button1->OnClick = [this](vcl::TObject*) { Button1Click(); };
  Button2 = parts::button(this, "Button2", this, 317, 266, 75, "Next >>");
  Button2->SetDefault(true);
  Button2->OnClick = [this](vcl::TObject*) { Button2Click(); };

  NTNetBrowser1 = new winadmin::TNTNetBrowser(this);
  NTNetBrowser1->SetName("NTNetBrowser1");
  pointAtDomain(*NTNetBrowser1, "");
  NTServerInfo1 = new winadmin::TNTServerInfo(this);
  NTServerInfo1->SetName("NTServerInfo1");

  kitThreadComponent1 = new kits::TkitThreadComponent(this);
  kitThreadComponent1->SetName("kitThreadComponent1");
  kitThreadComponent1->OnExecute = [this](vcl::TObject*) { kitThreadComponent1Execute(); };

  Timer1 = new vcl::TTimer(this);
  Timer1->SetName("Timer1");
  // The clock starts with the scan. No interval is set here, so counting a tick as one second
  // rests on the component's default.
  Timer1->SetEnabled(false);
  Timer1->OnTimer = [this](vcl::TObject*) { Timer1Timer(); };

  SetVisible(true);
  loading.Finish();
}

// At program exit the wizard is freed while its worker may run: the worker
// stops at its next entry, and freeing the component waits for it before
// the controls it writes go.
TForm38::~TForm38() {
  // The flag has to come first: freeing the component waits for the worker, which would otherwise
  // read the rest of its list before the wait ends.
  stopRequested_ = true;
  vcl::FreeAndNil(kitThreadComponent1);
}

void TForm38::buildWelcomePage() {
  GroupBox1 = parts::group(this, "GroupBox1", TabSheet1, 4, 4, 368, 226, " System Discovery ");
  Label1 =
      parts::label(this, "Label1", GroupBox1, 16, 24, "Welcome to the System Discovery Wizard");
  Label1->Font()->SetStyle({vcl::TFontStyle::fsBold});
  Label2 = parts::label(this, "Label2", GroupBox1, 16, 52,
                        "This wizard scans the systems of your network and adds the results "
                        "to the system information database. It discovers the system type "
                        "(domain controller, server or workstation) and the operating system "
                        "of each system.\r\n\r\nClick 'Next >>' to continue.");
  Label2->SetAutoSize(false);
  Label2->SetWordWrap(true);
  Label2->SetBounds(16, 52, 336, 150);
}

void TForm38::buildProgressPage() {
  GroupBox2 = parts::group(this, "GroupBox2", TabSheet2, 4, 4, 368, 226, " Discovery Progress ");
  const int left = 16, value = 140;
  Label3 = parts::label(this, "Label3", GroupBox2, left, 24, "Domain Name:");
  Label4 = parts::label(this, "Label4", GroupBox2, left, 48, "Systems in Domain:");
  Label5 = parts::label(this, "Label5", GroupBox2, left, 72, "Systems Scanned:");
  Label6 = parts::label(this, "Label6", GroupBox2, left, 96, "Current System:");
  Label10 = parts::label(this, "Label10", GroupBox2, left, 120, "Duration:");
  Label11 = parts::label(this, "Label11", GroupBox2, left, 148, "Progress:");
  Label7 = parts::label(this, "Label7", GroupBox2, value, 24, "");
  Label8 = parts::label(this, "Label8", GroupBox2, value, 48, "0");
  Label9 = parts::label(this, "Label9", GroupBox2, value, 72, "0");
  Label13 = parts::label(this, "Label13", GroupBox2, value, 96, "");
  Label14 = parts::label(this, "Label14", GroupBox2, value, 120, "00:00:00");
  for (vcl::TLabel* l : {Label7, Label8, Label9, Label13, Label14})
    l->Font()->SetStyle({vcl::TFontStyle::fsBold});
  ProgressBar1 =
      parts::make<vcl::TProgressBar>(this, "ProgressBar1", GroupBox2, value, 146, 210, 17);
  Label17 = parts::label(this, "Label17", GroupBox2, left, 190,
                         "Click 'Start' to begin the discovery process.");
}

void TForm38::FormCreate() {
  if (Form1) {
    Form1->SetEnabled(false);
    // The domain is copied once, so the wizard keeps working on the one that was shown when it
    // opened.
    Label7->SetCaption(Form1->Domaintxt->Caption());
  }
  LoadNetworkResources();
}

// Runs on the main thread with the form's own browser. The worker lists the domain again for
// itself, so its number of entries can differ from the one shown here if systems appear or vanish
// in between.
void TForm38::LoadNetworkResources() {
  NTNetBrowser1->CurrentResource()->SetRemoteName(Label7->Caption());
  winadmin::TNetResourceList list;
  NTNetBrowser1->GetSubResources(&list);
  Label8->SetCaption(std::to_string(list.Count()));
  ProgressBar1->SetMax(list.Count());
}

void TForm38::Button2Click() {
  // The caption is the wizard's state: "Next >>" becomes "Start", "Start" becomes "Stop", and
  // "Stop" goes back to "Start". It is copied first because the branches change it, and a reworded
  // button needs the same change in these comparisons.
  const std::string caption = Button2->Caption();
  if (caption == "Next >>") {
    PageControl1->SetActivePage(TabSheet2);
    Button2->SetCaption("Start");
    return;
  }
  if (caption == "Start") {
    // A stopped worker still running out its list keeps "Start" disabled;
    // a click that comes anyway is refused.
    if (Scanning()) return;
    Hours = Minutes = Seconds = 0;
    Timer1->SetEnabled(true);
    Button2->SetCaption("Stop");
    Button1->SetEnabled(false);
    Label17->SetVisible(false);
    // Everything the worker reads has to be set before Execute. A stop request left standing would
    // make it skip every entry, and scanning_ is raised here rather than on the worker so that no
    // moment remains in which the form could be closed or started twice.
    domain_ = Label7->Caption();
    stopRequested_ = false;
    scanning_ = true;
    try {
      kitThreadComponent1->Execute();
    } catch (...) {
      // No worker exists now that would clear the flag; left set, it would keep the wizard from
      // closing.
      scanning_ = false;
      throw;
    }
    return;
  }
  if (caption == "Stop") {
    Timer1->SetEnabled(false);
    Label17->SetVisible(true);
    Button2->SetCaption("Start");
    // This only asks for the stop. The worker notices it at its next entry, so a server being read
    // at that moment is still finished and stored.
    Button2->SetEnabled(false);
    stopRequested_ = true;
  }
}

void TForm38::Button1Click() {
  if (Scanning()) return;
  // The network view is refreshed before the wizard goes, so it can pick up the new rows.
  if (Form1) Form1->RefreshNetworkResurces();
  Close();
}

// The worker writes this form's controls until it ends.
void TForm38::FormCloseQuery(bool& canClose) {
  if (Scanning()) canClose = false;
}

void TForm38::FormClose(vcl::TCloseAction& action) {
  // Enabled before the wizard is destroyed, so that Windows can give the focus back to the console
  // instead of another program's window.
  if (Form1) Form1->SetEnabled(true);
  action = vcl::TCloseAction::caFree;
}

void TForm38::Timer1Timer() {
  // The carry runs upwards: at 0:59:59 the seconds become 0 and the minutes 60, which the second
  // test turns into 1:00:00. At 24 hours TryEncodeTime refuses, and the fallback prints
  // "24:00:00".
  if (Seconds == 59) {
    Seconds = 0;
    ++Minutes;
  } else {
    ++Seconds;
  }
  if (Minutes == 60) {
    Minutes = 0;
    ++Hours;
  }
  // The platform's time format; from a day on (no time of day) the hours
  // go on counting in the same shape.
  rtl::TDateTime time = 0;
  if (rtl::TryEncodeTime(Hours, Minutes, Seconds, 0, time)) {
    Label14->SetCaption(rtl::TimeToStr(time));
  } else {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", Hours, Minutes, Seconds);
    Label14->SetCaption(text);
  }
}

// On the worker: its own Terminated, never the component, which the form's
// destruction lets go of while the worker runs out.
bool TForm38::stopping() const {
  // The flag carries the user's Stop and the form's destruction; Terminated covers a thread ended
  // through its component. Where no such thread is current, the flag alone decides.
  if (stopRequested_.load()) return true;
  const kits::TkitEventThread* worker = kits::TkitEventThread::Current();
  return worker && worker->Terminated();
}

// The scan, on the worker. Every entry the browse lists is counted unless
// the user stopped or reading it failed; a server is read only when it has
// no "SystemInfo" row yet.
void TForm38::kitThreadComponent1Execute() {
  // Clears scanning_ on every way out, exceptions included. Being declared first it is destroyed
  // last, so the form cannot close while the browser and the server information below still exist.
  struct Ended {
    TForm38& form;
    ~Ended() { form.scanning_ = false; }
  } ended{*this};
  const std::string domain = domain_;
  winadmin::TNTNetBrowser browser(nullptr);
  pointAtDomain(browser, domain);
  winadmin::TNetResourceList list;
  browser.GetSubResources(&list);
  winadmin::TNTServerInfo info(nullptr);
  db::TTable& systemInfo = *engine::Form20->SystemInfo;
  int scanned = 0;
  for (int i = 0; i < list.Count(); ++i) {
    const winadmin::TNTNetResource& entry = *list.Items(i);
    const std::string name = entry.RemoteName();
    if (discoveryHooks().beforeEntry) discoveryHooks().beforeEntry(name);
    // The loop runs on without reading, so the hook still sees the remaining entries while bar and
    // count stand still: a stop noticed at index 3 leaves the count at 3 at most.
    if (stopping()) continue;
    try {
      const std::string key = domain + name;
      // The type is tested first, so entries other than servers cost no look-up. They and the
      // servers already stored are still counted below, but never appear in Label13.
      if (entry.DisplayType() == winapi::RESOURCEDISPLAYTYPE_SERVER &&
          !systemInfo.Locate("ServerDomainName", key)) {
        Label13->SetCaption(name);
        const engine::LogonDetails logon =
            engine::Engine ? engine::Engine->SetLogonDetails(name, domain) : engine::LogonDetails{};
        // One component serves all servers, so account, machine and domain are replaced before any
        // value of the next one is read.
        info.LogonAs()->SetUserName(logon.user);
        info.LogonAs()->SetPassword(logon.password);
        info.SetMachineName(name);
        info.SetDomainName(domain);
        // All remote values are fetched before Append. If one of these reads throws, the table has
        // not yet begun a new row and nothing half filled remains.
        const std::string role = icons::roleText(static_cast<std::uint32_t>(info.ServerType()));
        const std::string os = discoveryOsText(info.VersionMajor(), info.VersionMinor());
        const std::string comment = info.Comment();
        systemInfo.Append();
        systemInfo.FieldByName("ServerDomainName").SetAsString(key);
        systemInfo.FieldByName("ServerName").SetAsString(name);
        systemInfo.FieldByName("SysDomain").SetAsString(domain);
        systemInfo.FieldByName("SysType").SetAsString(role);
        systemInfo.FieldByName("SysOS").SetAsString(os);
        systemInfo.FieldByName("SysComment").SetAsString(comment);
        systemInfo.Post();
        // Flushed after each row, so that what has been found is kept even if the program ends in
        // the middle of a long scan.
        systemInfo.FlushBuffers();
      }
    } catch (const std::exception& e) {
      // A failing server costs only its own entry. With one failure among 10 entries the count
      // ends at 9, and the closing log line says 9 of 10.
      rtl::log::swallowed("System Discovery Wizard, reading " + domain + name, e);
      continue;
    }
    ProgressBar1->StepBy(1);
    Label9->SetCaption(std::to_string(++scanned));
  }
  try {
    // An exception here must not skip the lines below, since they enable Button1, the user's way
    // out of the wizard.
    info.DisconnectIPC();
  } catch (const std::exception& e) {
    rtl::log::swallowed("System Discovery Wizard, closing the session to " + info.MachineName(), e);
  }
  rtl::log::info("System Discovery Wizard: " + domain + ", " + std::to_string(scanned) + " of " +
                 std::to_string(list.Count()) + " entries scanned");
  // Reached after a stop as well as after a full run. Button1 is enabled slightly before scanning_
  // is cleared, so a click in that gap is refused by its own test. Button2 stays disabled, and
  // another scan takes a new wizard.
  Button1->SetCaption("Finished");
  Button1->SetEnabled(true);
  Timer1->SetEnabled(false);
  Button2->SetEnabled(false);
}

}  // namespace console
