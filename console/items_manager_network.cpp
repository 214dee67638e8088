// The items manager's TCP/IP, SNMP and URL tabs: the system's address, host
// name and open ports, its SNMP agent, a web page; the port, ping, trap and
// URL items they add. Everything runs on the main thread but the address
// worker, which touches no control: it leaves its answer in AddressLookup,
// shared with the window, and the main thread writes the box.

#include "console/items_manager_network.h"

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "console/form_parts.h"
#include "console/items_manager_form.h"
#include "console/main_window.h"
#include "console/page_text_view.h"
#include "console/remote_tcpip_names.h"
#include "console/resolving_window.h"
#include "console/well_known_ports.h"
#include "engine/database_module.h"
#include "engine/engine_seams.h"
#include "engine/engine_window.h"
#include "engine/trap_listener_form.h"
#include "kits/instrument_led.h"
#include "kits/thread_component.h"
#include "net/host_lookup.h"
#include "net/http_client.h"
#include "net/ip_port.h"
#include "net/snmp.h"
#include "platform/db/table.h"
#include "platform/messages/clock.h"
#include "platform/messages/wait.h"
#include "platform/runtime/code_pages.h"
#include "platform/runtime/log.h"
#include "platform/runtime/strings.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/web/web_browser.h"
#include "winadmin/net_browser.h"
#include "winadmin/server_info.h"

namespace console {

using vcl::TObject;

// Wires the controls and network components of three tabs and hands checked entries to AddItemRow.
// IPinfo waits for a worker's address, reads the host names, then scans ports through IPPorts or
// asks inetIPInfo1, whose answer starts the scan. A fetched page gathers in page_ through
// inetHTTP1's events and is shown in posted steps. Waits let other handlers run inside them;
// HoldWait, Closing, fetching_ and fetchNumber_ keep such runs apart. The limits are one static
// object, so a changed value applies to the next wait that loads it.
NetworkTabLimits& networkTabLimits() {
  static NetworkTabLimits limits;
  return limits;
}

// Shared by the worker's handler and the window, so the one that finishes last frees it. The lock
// guards both texts; done is set after address is stored, so whoever sees it set finds the answer
// in place.
struct TForm2::AddressLookup {
  std::mutex lock;
  std::string name;     // what the worker looks up
  std::string address;  // its answer; empty until it has one
  msg::WaitFlag done;
};

namespace {

constexpr const char* kDetailsCaption = " TCP /IP Details ";
constexpr const char* kPortsCaption = " Common Ports in Use  on Server ";
constexpr const char* kPortMessage = "You must Select an IP Port";
constexpr const char* kCustomPortMessage = "You must Enter an IP port number";
constexpr const char* kDefaultPingLimit = "5";

// The probe order of the scan; 143 has no LED.
constexpr int kScanPorts[] = {21, 23, 25, 80, 110, 119, 7, 53, 70, 143};

bool HoldsAddress(const std::string& text) { return !text.empty() && text != "0.0.0.0"; }

// A field that is hidden or disabled cannot take the focus, so it is asked first.
void focusOn(vcl::TWinControl* field) {
  if (field->CanFocus()) field->SetFocus();
}

void information(const std::string& text) {
  vcl::MessageDlg(text, vcl::TMsgDlgType::mtInformation, {vcl::TMsgDlgBtn::mbOK});
}

std::string lowered(std::string text) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 can be in a plain char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The program is ending (SIGTERM, "Exit Vantorel"): its exit runs once the
// handler on the stack returns, so no fetch may hold that handler.
bool programEnding() {
  return (engine::Engine && engine::Engine->ExitRequested()) || vcl::Application->Terminated();
}

// Waits in wait steps until done() or the limit; false on the limit.
template <class Done>
bool waitUntil(Done done, std::int64_t limitMs) {
  // The condition is tested before the deadline, so one that is already met gives true even with a
  // limit of 0. The 64-bit tick count does not wrap within any real run.
  const std::int64_t deadline = msg::tickCount64() + limitMs;
  while (!done()) {
    if (msg::tickCount64() >= deadline) return false;
    // The steps let events run: the port scan waits for a flag that an event handler on this same
    // thread sets, so a plain sleep would never see it change.
    msg::waitStep(10);
  }
  return true;
}

}  // namespace

// ---- building -----------------------------------------------------------------------------

void TForm2::buildNetworkTabs() {
  using parts::make;
  // TCP/IP: the frame made the details group, the ports group and the ping box.
  GroupBox7 = static_cast<vcl::TGroupBox*>(FindComponent("GroupBox7"));
  IPaddtxt->OnChange = [this](TObject*) { IPaddtxtChange(); };
  IPaddtxt->OnExit = [this](TObject*) { IPaddtxtExit(); };
  // Filters typed keys only; IPaddtxtExit checks the whole text when the field is left.
  IPaddtxt->OnKeyPress = [](TObject*, char& key) {
    if (key == '.') return;
    parts::digitKeyPress(key);
  };
  const struct {
    const char* name;
    const char* caption;
    kits::TIvLED** led;
  } leds[] = {{"LEDftp", "FTP (port 21)", &LEDftp},     {"LEDtelnet", "Telnet (port 23)", &LEDtelnet},
              {"LEDsmtp", "SMTP (port 25)", &LEDsmtp},  {"LEDhttp", "HTTP (port 80)", &LEDhttp},
              {"LEDpop3", "POP 3 (port110)", &LEDpop3}, {"LEDnntp", "NNTP (port119)", &LEDnntp},
              {"LEDecho", "Echo (port 7)", &LEDecho},   {"LEDdns", "DNS (port 53)", &LEDdns},
              {"LEDgopher", "Gopher (port 70)", &LEDgopher}};
  // Five LEDs to a column. Index 6 falls in the second column and second row, at left 156 and top
  // 34. The bound 9 must match the table above.
  for (int i = 0; i < 9; ++i) {
    auto* led = make<kits::TIvLED>(this, leds[i].name, GroupBox8, 8 + 148 * (i / 5),
                                   18 + 16 * (i % 5), 140, 16);
    led->SetCaption(leds[i].caption);
    led->SetChecked(false);
    *leds[i].led = led;
  }

  vcl::TTabSheet* tcpip = Tabs[kTcpip].Sheet;
  auto* ports = parts::group(this, "GroupBoxPorts", tcpip, 310, 108, 302, 124, " Ports To Monitor ");
  RadioButton1 = parts::radio(this, "RadioButton1", ports, 8, 18, 110, "Common Ports");
  RadioButton1->SetChecked(true);
  // The port controls start disabled; IPaddtxtChange enables them once the address box has a text.
  RadioButton1->SetEnabled(false);
  RadioButton1->OnClick = [this](TObject*) { RadioButton1Click(); };
  RadioButton2 = parts::radio(this, "RadioButton2", ports, 150, 18, 110, "Custom Port");
  RadioButton2->SetEnabled(false);
  RadioButton2->OnClick = [this](TObject*) { RadioButton2Click(); };
  portlistcombo = make<vcl::TListBox>(this, "portlistcombo", ports, 8, 40, 136, 76);
  for (const WellKnownPort& entry : WellKnownPorts())
    portlistcombo->Items()->Add(PortListRow(entry));
  portlistcombo->SetEnabled(false);
  Porttxt = parts::edit(this, "Porttxt", ports, 150, 40, 70);
  parts::switchField(Porttxt, false);
  Porttxt->OnKeyPress = [](TObject*, char& key) { parts::digitKeyPress(key); };
  Button6 = parts::button(this, "Button6", ports, 226, 90, 68, "Add");
  // Default button of this tab; the SNMP tab gives its own Add button the same role.
  Button6->SetDefault(true);
  Button6->OnClick = [this](TObject*) { Button6Click(); };

  CheckBox1->OnClick = [this](TObject*) { CheckBox1Click(); };
  // Mouse and key events mark a change made by the user, which OnClick alone cannot tell from one
  // made by code.
  CheckBox1->OnMouseDown = [this](TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) {
    PingChanged = true;
  };
  CheckBox1->OnKeyDown = [this](TObject*, std::uint16_t&, vcl::TShiftState) { PingChanged = true; };
  Responcetxt->OnKeyPress = [](TObject*, char& key) { parts::digitKeyPress(key); };
  Responcetxt->OnExit = [this](TObject*) { ResponcetxtExit(); };

  // SNMP
  vcl::TTabSheet* snmp = Tabs[kSnmp].Sheet;
  auto* status = parts::group(this, "GroupBoxSNMPStatus", snmp, 4, 4, 608, 60, " SNMP Status ");
  IvLED6 = make<kits::TIvLED>(this, "IvLED6", status, 8, 18, 160, 16);
  IvLED6->SetCaption("SNMP Agent Detected");
  IvLED6->SetChecked(false);
  parts::label(this, "LabelNet1", status, 8, 38, "IP Address:");
  SNMPIP = parts::label(this, "SNMPIP", status, 72, 38, "");
  parts::label(this, "LabelNet2", status, 180, 38, "Result:");
  SNMPResult = parts::label(this, "SNMPResult", status, 224, 38, "");
  parts::label(this, "LabelNet3", status, 380, 38, "Status:");
  SNMPStatus = parts::label(this, "SNMPStatus", status, 424, 38, "");
  auto* trap = parts::group(this, "GroupBoxSNMPTrap", snmp, 4, 68, 608, 164, " SNMP Trap ");
  parts::label(this, "LabelNet4", trap, 8, 22, "Platform:");
  ComboBox1 = make<vcl::TComboBox>(this, "ComboBox1", trap, 80, 18, 180, 21);
  ComboBox1->SetStyle(vcl::TComboBoxStyle::csDropDownList);
  // Stays disabled until ShowSNMPResponse gets an "OK" answer.
  ComboBox1->SetEnabled(false);
  ComboBox1->OnChange = [this](TObject*) { ComboBox1Change(); };
  parts::label(this, "LabelNet5", trap, 8, 48, "SNMP Alert:");
  ListBox1 = make<vcl::TListBox>(this, "ListBox1", trap, 80, 44, 250, 112);
  ListBox1->SetEnabled(false);
  ListBox1->OnClick = [this](TObject*) { ListBox1Click(); };
  // Double click, Insert and the button all lead to Button13Click, which checks the fields itself.
  ListBox1->OnDblClick = [this](TObject*) { Button13Click(); };
  ListBox1->OnKeyDown = [this](TObject*, std::uint16_t& key, vcl::TShiftState) {
    if (key == vcl::VK_INSERT) Button13Click();
  };
  parts::label(this, "LabelNet6", trap, 340, 22, "Description:");
  Memo4 = make<vcl::TMemo>(this, "Memo4", trap, 410, 18, 190, 64);
  Memo4->SetReadOnly(true);
  parts::label(this, "LabelNet7", trap, 340, 92, "ODI:");
  ODItxt = parts::edit(this, "ODItxt", trap, 410, 88, 190);
  ODItxt->SetReadOnly(true);
  ODItxt->SetHint("Enterprise OID");
  ODItxt->SetShowHint(true);
  parts::label(this, "LabelNet8", trap, 340, 116, "Trap:");
  SNMPtraptxt = parts::edit(this, "SNMPtraptxt", trap, 410, 112, 100);
  SNMPtraptxt->SetReadOnly(true);
  SNMPtraptxt->SetHint("Trap");
  SNMPtraptxt->SetShowHint(true);
  Button13 = parts::button(this, "Button13", trap, 525, 134, 75, "Add");
  Button13->SetDefault(true);
  Button13->OnClick = [this](TObject*) { Button13Click(); };

  // URL
  vcl::TTabSheet* url = Tabs[kUrl].Sheet;
  auto* address = parts::group(this, "GroupBoxWebAddress", url, 4, 4, 608, 48, " Web Site Address ");
  parts::label(this, "LabelNet9", address, 8, 22, "http://");
  txtURL = parts::edit(this, "txtURL", address, 48, 18, 460);
  txtURL->OnExit = [this](TObject*) { txtURLExit(); };
  Button3 = parts::button(this, "Button3", address, 520, 16, 80, "Retrive");
  Button3->OnClick = [this](TObject*) { Button3Click(); };
  GroupBoxWebResponce = parts::group(this, "GroupBoxWebResponce", url, 4, 54, 608, 178, " Web Site Reposnce ");
  PageControl2 = make<vcl::TPageControl>(this, "PageControl2", GroupBoxWebResponce, 8, 16, 592, 104);
  auto sheet = [this](const char* name, const char* caption) {
    auto* s = new vcl::TTabSheet(this);
    s->SetName(name);
    s->SetPageControl(PageControl2);
    s->SetCaption(caption);
    // Draws the sheet afresh whenever it comes to the front.
    s->OnShow = [s](TObject*) { s->Repaint(); };
    return s;
  };
  vcl::TTabSheet* text = sheet("TabSheetText", "Text");
  vcl::TTabSheet* browser = sheet("TabSheetBrowser", "Browser");
  Memowebtext = make<vcl::TMemo>(this, "Memowebtext", text, 0, 0, 584, 76);
  Memowebtext->SetReadOnly(true);
  Memowebtext->SetScrollBars(vcl::TScrollStyle::ssVertical);
  WebBrowser1 = make<vcl::TWebBrowser>(this, "WebBrowser1", browser, 0, 0, 584, 76);
  PageControl2->SetActivePage(text);
  parts::label(this, "LabelNet10", GroupBoxWebResponce, 8, 126,
               "An Alert will be raied if the following text is NOT found in the above web page:");
  Edit6 = parts::edit(this, "Edit6", GroupBoxWebResponce, 8, 146, 500);
  Button5 = parts::button(this, "Button5", GroupBoxWebResponce, 520, 144, 80, "Add");
  Button5->OnClick = [this](TObject*) { Button5Click(); };

  // The components.
  inetIPInfo1 = new net::TinetIPInfo(this);
  inetIPInfo1->SetName("inetIPInfo1");
  inetIPInfo1->OnRequestComplete = [this](TObject*, int, int status, const std::string&) {
    inetIPInfo1RequestComplete(status);
  };
  // An error ends in the same handler as an answer. The -1 stands for any failure, since the
  // handler takes an address only with status 0.
  inetIPInfo1->OnError = [this](TObject*, int, const std::string&) { inetIPInfo1RequestComplete(-1); };
  inetIPInfo2 = new net::TinetIPInfo(this);
  inetIPInfo2->SetName("inetIPInfo2");
  inetIPInfo2->OnRequestComplete = [this](TObject*, int, int status, const std::string&) {
    inetIPInfo2RequestComplete(status);
  };
  inetIPInfo2->OnError = [this](TObject*, int, const std::string&) { inetIPInfo2RequestComplete(-1); };
  inetIPPort1 = new net::TinetIPPort(this);
  inetIPPort1->SetName("inetIPPort1");
  // Raised while IPPorts waits for its current probe; the handler's flag is what ends that wait.
  inetIPPort1->OnConnected = [this](TObject*, int, const std::string& description) {
    inetIPPort1Connected(description);
  };
  inetHTTP1 = new net::TinetHTTP(this);
  inetHTTP1->SetName("inetHTTP1");
  inetHTTP1->SetFollowRedirects(net::TinethttpFollowRedirects::frAlways);
  // A first value only: Button3Click sets the timeout again before every fetch.
  inetHTTP1->SetTimeout(networkTabLimits().fetchTimeoutSeconds.load());
  // The page is kept here (its first kMaxPageBytes); while it comes the
  // memo shows how much has come, and the page once, when it has.
  inetHTTP1->OnConnected = [this](TObject*, int, const std::string&) { pageType_.clear(); };
  // Redirects are followed, so one fetch may bring the headers of several answers. The last
  // Content-Type wins, and a new connection clears the one before.
  inetHTTP1->OnHeader = [this](TObject*, const std::string& field, const std::string& value) {
    if (rtl::SameText(field, "Content-Type")) pageType_ = value;
  };
  inetHTTP1->OnTransfer = [this](TObject*, int, int, std::string_view received) {
    // What may still be added. The append below never exceeds it, so page_ stays within the limit
    // and the unsigned subtraction does not wrap. With room for 100 bytes and 250 received, 100
    // are kept and the page is marked too large; an exact fit is not marked.
    const std::size_t room = static_cast<std::size_t>(vcl::TWebBrowser::kMaxPageBytes) - page_.size();
    page_.append(received.substr(0, room));
    if (received.size() > room) pageTooLarge_ = true;
  };
  inetHTTP1->OnError = [this](TObject*, int, const std::string& description) {
    // The interruption after the size limit arrives here as an error too. Returning keeps the part
    // of the page already gathered, which is still shown.
    if (pageTooLarge_) return;  // our own interruption
    fetchFailed_ = true;
    // From here on page_ holds the error text, not a page; fetchFailed_ tells the two apart for
    // all who read it.
    page_ = description;
  };
  kitThreadComponent1 = new kits::TkitThreadComponent(this);
  kitThreadComponent1->SetName("kitThreadComponent1");
  PageTextWorker = new kits::TkitThreadComponent(this);
  PageTextWorker->SetName("PageTextWorker");
  FetchWatch = new vcl::TTimer(this);
  FetchWatch->SetName("FetchWatch");
  FetchWatch->SetEnabled(false);
  FetchWatch->SetInterval(100);
  // Get does not return until the fetch ends, so this timer is what can stop it: when the window
  // closes, the page is full or the program ends. It depends on timer events being handled during
  // Get, and notices a reason at its next tick, set 100 ms apart.
  FetchWatch->OnTimer = [this](TObject*) {
    if (Closing() || pageTooLarge_ || programEnding()) inetHTTP1->Interrupt();
    showFetchProgress();
  };
  // A link clicked in the preview is fetched as "Retrive" does, by
  // inetHTTP1 with its limits; the browser itself requests nothing.
  WebBrowser1->OnBeforeNavigate2 = [this](TObject*, const std::string& link, bool& cancel) {
    // Set before any test, so the browser does not navigate by itself, whatever becomes of the
    // link.
    cancel = true;
    // Links of another scheme are dropped, as is a click during a running fetch. substr(0, 7) also
    // copes with a shorter link.
    if (!rtl::SameText(link.substr(0, 7), "http://") || !Button3->Enabled() || fetching_) return;
    txtURL->SetText(link.substr(7));
    // Posted, so the fetch starts after the browser's own event has returned. The weak pointer
    // makes the step do nothing if the window has gone by then.
    vcl::PostToMainLoop([alive = std::weak_ptr<TForm2*>(alive_)] {
      if (auto form = alive.lock()) (*form)->Button3Click();
    });
  };
}

// ---- TCP/IP: address, names, ports ----------------------------------------------------------

void TForm2::IPinfo() {
  engine::TEngine* e = engine::Engine;
  if (e && e->GenericDevice) return;
  // Everything below may show a box or wait: the window stays until it ends.
  auto hold = HoldWait();
  vcl::Screen->SetCursor(vcl::crAppStart);
  // Resolving is turned on only once the window exists, and off again before that window is closed
  // below.
  Resolving = false;
  Form34 = new TForm34(vcl::Application);
  Resolving = true;

  // The worker gets its own lookup: it may outlive the window.
  auto lookup = std::make_shared<AddressLookup>();
  std::string name = Label24->Caption();
  // The caption may be a network name: \\SERVER1 is looked up as SERVER1.
  if (name.rfind("\\\\", 0) == 0) name.erase(0, 2);
  // Written without the lock, as the worker that reads it has not been started yet.
  lookup->name = name;
  addressLookup_ = lookup;
  kitThreadComponent1->OnExecute = [lookup](TObject*) {
    std::string asked;
    {
      std::lock_guard guard(lookup->lock);
      asked = lookup->name;
    }
    // Runs outside the lock. Otherwise the main thread, which takes the lock after its wait even
    // when that timed out, would be held until the lookup ended.
    const std::string answer = winadmin::GetIPAddress(asked);
    {
      std::lock_guard guard(lookup->lock);
      lookup->address = answer;
    }
    // Set last, when the address is stored and the lock is free again.
    lookup->done.set();
  };
  bool answered = false;
  try {
    // If the start throws, answered stays false and the rest goes on as after a lookup that took
    // too long.
    kitThreadComponent1->Execute();
    answered =
        waitUntil([&] { return lookup->done.isSet(); }, networkTabLimits().addressWaitMs.load());
    if (!answered) rtl::log::warning("Items manager: no address for " + name + " in time");
  } catch (const std::exception& error) {
    rtl::log::swallowed("Items manager, address of " + name, error);
  }
  Resolving = false;
  CloseResolvingWindow();
  {
    // Taken after a timeout as well, since the worker may still be writing. An empty answer leaves
    // the box as it was.
    std::lock_guard guard(lookup->lock);
    if (!lookup->address.empty()) IPaddtxt->SetText(lookup->address);
  }

  GroupBox7->SetCaption(" TCP /IP Details - Accessing Remote Registry ");
  const RemoteTcpipNames names = ReadRemoteTcpipNames(NTServerInfo->MachineName());
  if (names.registryOpened) {
    Hosttxt->SetText(names.hostName);
    Domaintxt->SetText(names.domain);
  } else {
    vcl::Application->MessageBox(
        "Unable to Read Remote Registry. Remote IP Information May Not Available", "Error",
        vcl::MB_OK);
  }
  // Tested on the box, not on registryOpened: a registry that opened but held no host name also
  // asks the user. The three boxes are then opened for typing.
  if (Hosttxt->Text().empty()) {
    vcl::MessageDlg(
        "Remote system does not have an IP Hostname set. Please Enter a hostname or IP address "
        "for the system.",
        vcl::TMsgDlgType::mtWarning, {vcl::TMsgDlgBtn::mbOK});
    for (vcl::TEdit* box : {Hosttxt, IPaddtxt, Domaintxt}) {
      box->SetReadOnly(false);
      box->SetColor(vcl::clWindow);
    }
  }

  if (!answered) {
    // A lookup that never ended: no second lookup and no scan.
    GroupBox7->SetCaption(kDetailsCaption);
    vcl::Screen->SetCursor(vcl::crDefault);
    return;
  }
  if (HoldsAddress(IPaddtxt->Text())) {
    // Set along with the box: IPPorts tests the box's text but connects to IPHostAddress.
    IPHostAddress = IPaddtxt->Text();
    GroupBox7->SetCaption(kDetailsCaption);
    vcl::Screen->SetCursor(vcl::crDefault);
    // The scan takes time, so it starts from here only when its sheet is in front. A call from
    // GetSNMP on another tab gets the address without it.
    if (pagecontrol1->ActivePage() == Tabs[kTcpip].Sheet) IPPorts();
    return;
  }
  // No address: the name goes to the resolver; the answer comes later.
  vcl::Screen->SetCursor(vcl::crAppStart);
  Form34 = new TForm34(vcl::Application);
  GroupBox7->SetCaption(" TCP /IP Details - Resolving IP Address ");
  // Used here just for LookupName, so that typed names are put together by the same rule as names
  // from the registry.
  RemoteTcpipNames typed;
  typed.hostName = Hosttxt->Text();
  typed.domain = Domaintxt->Text();
  try {
    // Starts a request whose answer comes by event after this method has returned; the handler
    // closes the resolving window. If the call throws, the catch closes it instead.
    inetIPInfo1->SetHostName(typed.LookupName());
  } catch (const std::exception& error) {
    rtl::log::swallowed("Items manager, lookup of " + typed.LookupName(), error);
    CloseResolvingWindow();
  }
  vcl::Screen->SetCursor(vcl::crDefault);
}

void TForm2::inetIPInfo1RequestComplete(int status) {
  if (engine::Engine && engine::Engine->GenericDevice) return;
  CloseResolvingWindow();
  const std::string address = status == 0 ? inetIPInfo1->HostAddress() : "0.0.0.0";
  if (!HoldsAddress(address)) return;
  IPaddtxt->SetText(address);
  IPHostAddress = address;
  GroupBox7->SetCaption(kDetailsCaption);
  vcl::Screen->SetCursor(vcl::crAppStart);
  GroupBox8->SetCaption(" Common Ports in Use  on Server - Scanning ");
  for (kits::TIvLED* led : {LEDftp, LEDtelnet, LEDsmtp, LEDhttp, LEDpop3, LEDnntp})
    led->SetChecked(false);
  port_connected = false;
  IPPorts();
}

// Looks up the typed host name through inetIPInfo2, a separate component, because the handler of
// inetIPInfo1 does nothing for a generic device and otherwise starts a scan.
void TForm2::ResolveDeviceAddress() {
  Form34 = new TForm34(vcl::Application);
  try {
    inetIPInfo2->SetHostName(Hosttxt->Text());
  } catch (const std::exception& error) {
    rtl::log::swallowed("Items manager, lookup of " + Hosttxt->Text(), error);
    CloseResolvingWindow();
  }
}

// Fills in the address and stops there: no ports are scanned on this path.
void TForm2::inetIPInfo2RequestComplete(int status) {
  CloseResolvingWindow();
  const std::string address = status == 0 ? inetIPInfo2->HostAddress() : "0.0.0.0";
  if (!HoldsAddress(address)) return;
  vcl::Screen->SetCursor(vcl::crDefault);
  IPaddtxt->SetText(address);
  IPHostAddress = address;
}

// Probes one port at a time, as all probes share inetIPPort1 and the single flag port_connected. A
// port that answers is shown by inetIPPort1Connected; this loop only paces the probes.
void TForm2::IPPorts() {
  const std::string address = IPaddtxt->Text();
  if (!HoldsAddress(address) || address == "Unknown") return;
  auto hold = HoldWait();
  GroupBox8->SetCaption(" Common Ports in Use  on Server - Scanning Port 21 ");
  for (int port : kScanPorts) {
    // The window can be asked to close during a wait. The scan then stops before the next port,
    // and the test after the loop covers the last one.
    if (Closing()) return;
    GroupBox8->SetCaption(" Common Ports in Use  on Server - Scanning Port " +
                          std::to_string(port) + " ");
    // Cleared before Connect, as the event may come at any time from then on.
    port_connected = false;
    try {
      inetIPPort1->Connect(IPHostAddress, static_cast<std::uint16_t>(port));
      // The result is not needed: an answer has already lit its LED, and a timeout simply leads to
      // the next port. The ten ports together wait at most ten times portProbeMs here.
      waitUntil([this] { return port_connected; }, networkTabLimits().portProbeMs.load());
    } catch (const std::exception& error) {
      rtl::log::swallowed("Items manager, port " + std::to_string(port) + " of " + IPHostAddress,
                          error);
    }
    // A try of its own: Disconnect must run after a failed Connect too, and its own failure must
    // not end the scan.
    try {
      // Also ends a probe that has had no answer.
      inetIPPort1->Disconnect();
    } catch (const std::exception& error) {
      rtl::log::swallowed("Items manager, port " + std::to_string(port), error);
    }
    port_connected = false;
  }
  if (Closing()) return;
  GroupBox8->SetCaption(kPortsCaption);
  vcl::Screen->SetCursor(vcl::crDefault);
}

void TForm2::inetIPPort1Connected(const std::string& description) {
  // Another description lights nothing, but still sets port_connected below, so the scan does not
  // wait out its limit on a port that has already answered.
  if (description == "OK") {
    // The port is taken from the component, which is still on the current probe. Port 143 is
    // scanned without an LED and falls to the default.
    switch (inetIPPort1->RemotePort()) {
      case 21: LEDftp->SetChecked(true); break;
      case 23: LEDtelnet->SetChecked(true); break;
      case 25: LEDsmtp->SetChecked(true); break;
      case 80: LEDhttp->SetChecked(true); break;
      case 110: LEDpop3->SetChecked(true); break;
      case 119: LEDnntp->SetChecked(true); break;
      case 7: LEDecho->SetChecked(true); break;
      case 53: LEDdns->SetChecked(true); break;
      case 70: LEDgopher->SetChecked(true); break;
      default: break;
    }
  }
  port_connected = true;
}

// Opens the port and ping controls as soon as the box has any text, and copies it to the SNMP tab.
// An emptied box changes nothing, so the controls stay enabled.
void TForm2::IPaddtxtChange() {
  const std::string text = IPaddtxt->Text();
  if (text.empty()) return;
  RadioButton1->SetEnabled(true);
  RadioButton2->SetEnabled(true);
  portlistcombo->SetEnabled(true);
  portlistcombo->SetColor(vcl::clWindow);
  CheckBox1->SetEnabled(true);
  SNMPIP->SetCaption(text);
}

// Runs when the field is left. A refused text stays as typed, and the focus returns to it for
// correction.
void TForm2::IPaddtxtExit() {
  if (TForm1::IPAddressCheck(IPaddtxt->Text())) return;
  information("Invalid IP Address. IP address must be in xxx.xxx.xxx.xxx format.");
  focusOn(IPaddtxt);
}

// Keeps exactly one input open, the list or the custom field, to match the radio button;
// RadioButton2Click is its mirror.
void TForm2::RadioButton1Click() {
  RadioButton2->SetChecked(false);
  parts::switchField(Porttxt, false);
  parts::switchField(portlistcombo, true);
}

void TForm2::RadioButton2Click() {
  RadioButton1->SetChecked(false);
  parts::switchField(Porttxt, true);
  parts::switchField(portlistcombo, false);
}

// Adds a port item from the custom field or from the list, depending on the radio button. Whatever
// is refused gets a message or is turned down by portAccepted, and adds no row.
void TForm2::Button6Click() {
  if (RadioButton2->Checked()) {
    if (Porttxt->Text().empty()) {
      vcl::MessageDlg(kCustomPortMessage, vcl::TMsgDlgType::mtError, {vcl::TMsgDlgBtn::mbOK});
      focusOn(Porttxt);
      return;
    }
    // A port no connection can be made to would raise an alert on every
    // pass: refused here, as the preferences refuse their port.
    if (!parts::portAccepted(*Porttxt)) return;
    AddItemRow("TCP/IP", {IPaddtxt->Text(), Hosttxt->Text(), Porttxt->Text()});
    // Emptied after the row is added, so a second click asks for a new port instead of adding the
    // same one again.
    Porttxt->SetText("");
    return;
  }
  // The index is -1 while no row is selected.
  const int row = portlistcombo->ItemIndex();
  if (row < 0) {
    information(kPortMessage);
    focusOn(portlistcombo);
    return;
  }
  // The number is read back from the row's text, so PortListRow and PortOfListRow must agree on
  // its form.
  const int port = PortOfListRow(portlistcombo->Items()->Strings(row));
  AddItemRow("TCP/IP",
             {IPaddtxt->Text(), Hosttxt->Text() + "." + Domaintxt->Text(), std::to_string(port)},
             RowPlacement::Append);
}

// ---- the ping item ---------------------------------------------------------------------------

void TForm2::PingItemFound() {
  // Creation located the row: the box shows its stored limit.
  const std::string stored = engine::Form20->CurrentMonitoringItems->FieldByName("Def2").AsString();
  // The tick comes before the text: should it run CheckBox1Click, which puts the default 5 in the
  // box, the stored limit still replaces it.
  CheckBox1->SetChecked(true);
  Responcetxt->SetText(stored);
}

// Changes the controls only. The table follows later through WritePingRow, when the limit field is
// left or WritePingItem is called.
void TForm2::CheckBox1Click() {
  const bool ticked = CheckBox1->Checked();
  parts::switchField(Responcetxt, ticked);
  // Only the user's tick proposes the default; a stored limit stays.
  Responcetxt->SetText(ticked ? kDefaultPingLimit : "");
}

void TForm2::ResponcetxtExit() { WritePingRow(); }

void TForm2::WritePingItem() { WritePingRow(); }

// Brings the system's PING row in line with the check box: unticked deletes a row that exists,
// ticked adds one or updates the one found. Calling it again without a change leads to the same
// row. Without the data module nothing is written.
void TForm2::WritePingRow() {
  engine::TForm20* data = engine::Form20;
  if (!data) return;
  db::TTable& items = *data->CurrentMonitoringItems;
  // Locate also moves the table to the row it finds. Delete and Edit below act on that row, so
  // nothing may move the table in between.
  const bool exists = items.Locate("serverdomainname;MonitorType", {SystemKey(), "PING"});
  if (!CheckBox1->Checked()) {
    if (exists) items.Delete();
    parts::switchField(Responcetxt, false);
    Responcetxt->SetText("");
    return;
  }
  if (!exists) {
    // The same order as the update below: the address first, as in Def1, and the limit second, as
    // in Def2.
    AddItemRow("PING", {IPaddtxt->Text(), Responcetxt->Text()});
    return;
  }
  items.Edit();
  try {
    items.FieldByName("Def1").SetAsString(IPaddtxt->Text());
    items.FieldByName("Def2").SetAsString(Responcetxt->Text());
    items.Post();
  } catch (...) {
    // Without Cancel a failed write would leave the table in edit mode. The exception still goes
    // to the caller.
    items.Cancel();
    throw;
  }
}

// ---- SNMP -------------------------------------------------------------------------------------

void TForm2::GetSNMP() {
  if (!HoldsAddress(IPaddtxt->Text())) IPinfo();
  SNMPIP->SetCaption(IPaddtxt->Text());
  SNMPStatus->SetCaption("Checking for SNMP agent");
  SNMPStatus->Repaint();
  if (engine::TForm30* listener = engine::Form30) {
    auto hold = HoldWait();
    try {
      // Borrows the trap listener's component, so the answer comes to the listener and reaches
      // this window through the seam set in connectNetworkTabs.
      net::TinetSNMP& snmp = *listener->inetSNMP1;
      // The request asks for one object, and the index of objects starts at 1. SetAction sends, so
      // count, object and host must be set before it.
      snmp.SetObjCount(1);
      snmp.SetObjId(1, kSNMPProbeOid);
      snmp.SetRemoteHost(IPaddtxt->Text());
      snmp.SetAction(net::TinetsnmpActions::snmpSendGetRequest);
    } catch (const std::exception& error) {
      rtl::log::swallowed("Items manager, SNMP request to " + IPaddtxt->Text(), error);
    }
  }
  // Set even when the request failed or there is no listener.
  SNMP_Currnet = true;

  ComboBox1->Items()->Clear();
  // Vendors already listed, in lower case: of "Abc" and "ABC" only the spelling met first is
  // shown.
  std::vector<std::string> seen;
  if (engine::TForm20* data = engine::Form20) {
    db::TTable& traps = *data->SNMPData;
    ComboBox1->Items()->BeginUpdate();
    // Ends the list's update when the block is left, also when reading the table throws.
    struct Shown {
      vcl::TStrings* items;
      ~Shown() { items->EndUpdate(); }
    } shown{ComboBox1->Items()};
    for (traps.First(); !traps.Eof(); traps.Next()) {
      const std::string vendor = traps.FieldByName("Manu").AsString();
      const std::string key = lowered(vendor);
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
      seen.push_back(key);
      ComboBox1->Items()->Add(vendor);
    }
  }
  // Added last and outside the block, so it is there even without a table. ComboBox1Change
  // recognises it by this exact text.
  ComboBox1->Items()->Add("Custom");
}

// Shows any answer, but only "OK" lights the LED and opens the platform list. A later answer with
// another status does not take these back.
void TForm2::ShowSNMPResponse(const std::string& host, const std::string& oid,
                              const std::string& status) {
  SNMPIP->SetCaption(host);
  SNMPResult->SetCaption(oid);
  SNMPStatus->SetCaption(status);
  if (status != "OK") return;
  IvLED6->SetChecked(true);
  parts::switchField(ComboBox1, true);
}

// Fills the alert list with the chosen vendor's traps, or for "Custom" opens the description, OID
// and trap fields for typing and closes the list.
void TForm2::ComboBox1Change() {
  const std::string vendor = ComboBox1->Text();
  ListBox1->Items()->Clear();
  // Cleared along with the list box: entry n of one belongs to entry n of the other.
  trapChoices_.clear();
  if (engine::TForm20* data = engine::Form20) {
    db::TTable& traps = *data->SNMPData;
    // The list is shown once, when it is complete.
    ListBox1->Items()->BeginUpdate();
    struct Shown {
      vcl::TStrings* items;
      ~Shown() { items->EndUpdate(); }
    } shown{ListBox1->Items()};
    for (traps.First(); !traps.Eof(); traps.Next()) {
      if (traps.FieldByName("Manu").AsString() != vendor) continue;
      // Each entry keeps its own row: rows may share vendor and text.
      TrapChoice choice{traps.FieldByName("Enterprise").AsString(),
                        traps.FieldByName("Trap").AsString(),
                        traps.FieldByName("Descrp").AsString()};
      ListBox1->Items()->Add(choice.description);
      // Pushed right after the text is added, to keep both in step. ListBox1Click uses the row as
      // the index here, so sorting the list box alone would pick the wrong trap.
      trapChoices_.push_back(std::move(choice));
    }
  }
  const bool custom = vendor == "Custom";
  parts::switchField(ListBox1, !custom);
  for (vcl::TEdit* box : {ODItxt, SNMPtraptxt}) {
    box->SetReadOnly(!custom);
    box->SetColor(custom ? vcl::clWindow : vcl::clBtnFace);
  }
  Memo4->SetReadOnly(!custom);
  Memo4->SetColor(custom ? vcl::clWindow : vcl::clBtnFace);
  Memo4->Lines()->Clear();
}

void TForm2::ListBox1Click() {
  const int row = ListBox1->ItemIndex();
  // Covers no selection, which is -1, and a row without a matching choice.
  if (row < 0 || row >= static_cast<int>(trapChoices_.size())) return;
  const TrapChoice& choice = trapChoices_[static_cast<std::size_t>(row)];
  Memo4->SetText(choice.description);
  ODItxt->SetText(choice.enterprise);
  SNMPtraptxt->SetText(choice.trap);
}

void TForm2::Button13Click() {
  const struct {
    bool empty;
    const char* message;
    vcl::TWinControl* field;
  } checks[] = {{Memo4->Text().empty(), "You must Enter a Description.", Memo4},
                {ODItxt->Text().empty(), "You must Enter an ODI.", ODItxt},
                {SNMPtraptxt->Text().empty(), "You must Enter a Trap.", SNMPtraptxt}};
  // Stops at the first empty field, in the order of the table above, so the user sees one message
  // and lands in the field it names.
  for (const auto& check : checks)
    if (check.empty) {
      information(check.message);
      focusOn(check.field);
      return;
    }
  // Taken from the fields and not from trapChoices_, so a custom trap and a listed one go the same
  // way.
  AddItemRow("SNMP", {IPaddtxt->Text(), ODItxt->Text(), SNMPtraptxt->Text(), Memo4->Text()});
}

// ---- URL --------------------------------------------------------------------------------------

void TForm2::txtURLExit() {
  std::string text = txtURL->Text();
  for (const char* scheme : {"http://", "https://", "ftp://"})
    if (text.rfind(scheme, 0) == 0) text.erase(0, std::string(scheme).size());
  if (text != txtURL->Text()) txtURL->SetText(text);
}

void TForm2::showFetchProgress() {
  // After a failure page_ is the error text, whose length is no progress. An unchanged size is
  // skipped to spare the memo a needless redraw.
  if (fetchFailed_ || page_.size() == progressShown_) return;
  progressShown_ = page_.size();
  Memowebtext->SetText("[receiving the page: " + std::to_string(page_.size()) + " bytes so far]");
}

void TForm2::showFetchedPage(const std::string& url) {
  // An error is a line: shown at once.
  if (fetchFailed_) Memowebtext->SetText(page_);
  // A page is shown in steps, the loop turning between two: the Text
  // view's text is made on a worker (as the Log File view makes its lines:
  // for megabytes of a page that is no UTF-8, a tenth of a second), it is
  // set (a long text then reaches the widget in parts), and the browser
  // lays out what it can lay out quickly (layout_budget.h). A later fetch,
  // or the window closing, ends the steps.
  struct Fetched {
    std::string url, type, page, text;
    bool failed, whole;
  };
  // Takes the page out of the window's members, since a later fetch fills them again while these
  // steps may still be running. The record lives as long as a step or the worker's handler holds
  // it. An error goes as plain text, whatever type the server had named.
  auto fetched = std::make_shared<Fetched>(Fetched{url, fetchFailed_ ? "text/plain" : pageType_,
                                                   std::exchange(page_, std::string()), "",
                                                   fetchFailed_, !pageTooLarge_});
  // Posts a step that runs only if the window is still there, is not closing and has started no
  // newer fetch: a step of fetch 3 is dropped once fetchNumber_ is 4.
  const auto later = [this, number = fetchNumber_](std::function<void(TForm2&)> step) {
    vcl::PostToMainLoop([alive = std::weak_ptr<TForm2*>(alive_), number, step = std::move(step)] {
      auto form = alive.lock();
      if (form && (*form)->fetchNumber_ == number && !(*form)->Closing()) step(**form);
    });
  };
  const auto showInBrowser = [fetched](TForm2& form) {
    form.WebBrowser1->LoadDocument(fetched->url, fetched->page, fetched->type);
    // The browser keeps what it lays out: the megabytes may go.
    std::string().swap(fetched->page);
  };
  // The error line is already in the memo, so no worker is needed and only the browser is left to
  // show it.
  if (fetched->failed) {
    later(showInBrowser);
    return;
  }
  // The worker touches nothing of the window; a later Execute lets it go.
  PageTextWorker->OnExecute = [fetched](TObject*) {
    // Needs no lock: until OnTerminate the worker alone uses page and text, and the browser step
    // that empties page is posted only from there.
    fetched->text = pageTextViewText(fetched->page, fetched->whole);
  };
  PageTextWorker->OnTerminate = [this, later, showInBrowser, fetched,
                                 number = fetchNumber_](TObject*) {
    // The worker may end after a newer fetch has begun; its text must not overwrite that one's
    // progress line.
    if (fetchNumber_ != number || Closing()) return;
    Memowebtext->SetText(std::exchange(fetched->text, std::string()));
    later(showInBrowser);
  };
  PageTextWorker->Execute();
}

void TForm2::Button3Click() {
  // The fetch handles input while it waits: a click meanwhile would start
  // a second fetch inside this one. It runs once.
  if (fetching_) return;
  fetching_ = true;
  // Clears the flag on every return below and on an exception; a flag left set would block all
  // later fetches.
  struct Fetching {
    bool& flag;
    ~Fetching() { flag = false; }
  } fetching{fetching_};
  // From here on, steps still posted for the page before are out of date and do nothing.
  ++fetchNumber_;
  const std::string url = "http://" + txtURL->Text();
  Memowebtext->Lines()->Clear();
  GroupBoxWebResponce->SetCaption(" Web Site Responce - Downloading ");
  // The preview shows what inetHTTP1 fetches, with its limits on the
  // answer's head and body: no second request to the server.
  WebBrowser1->Stop();
  // All of this is reset before Get, because the events that run during Get fill it.
  fetchFailed_ = false;
  pageTooLarge_ = false;
  page_.clear();
  pageType_.clear();
  progressShown_ = 0;
  {
    auto hold = HoldWait();
    // Runs just for the time of the fetch. It is switched off after the catch, so a failed Get
    // stops it too.
    FetchWatch->SetEnabled(true);
    try {
      inetHTTP1->SetTimeout(networkTabLimits().fetchTimeoutSeconds.load());
      inetHTTP1->Get(url);
    } catch (const std::exception& error) {
      // The error event has shown the reason; an error before it had none.
      if (!fetchFailed_ && !pageTooLarge_) {
        fetchFailed_ = true;
        page_ = error.what();
      }
    }
    FetchWatch->SetEnabled(false);
  }
  // When the program is ending, nothing more is shown; returning lets the handlers on the stack
  // unwind.
  if (programEnding()) return;
  if (Closing()) {
    // A closing window still gets the error line, but not the posted steps that show a page.
    if (fetchFailed_) Memowebtext->SetText(page_);
    return;
  }
  GroupBoxWebResponce->SetCaption(" Web Site Responce ");
  showFetchedPage(url);
}

void TForm2::Button5Click() {
  if (txtURL->Text().empty()) {
    vcl::MessageDlg("You must Enter a URL address.", vcl::TMsgDlgType::mtError,
                    {vcl::TMsgDlgBtn::mbOK});
    focusOn(txtURL);
    return;
  }
  if (Edit6->Text().empty()) {
    information("You must Enter a search text.");
    focusOn(Edit6);
    return;
  }
  // The limit is on characters, whatever bytes they take.
  if (rtl::characterCount(Edit6->Text()) >= 255) {
    // A text of 254 characters passes, one of 255 comes here.
    vcl::MessageDlg(
        "This version of Vantorel allows a maximum search string of 254 characters. Please "
        "reduce the amount of responce text.",
        vcl::TMsgDlgType::mtWarning, {vcl::TMsgDlgBtn::mbOK});
    focusOn(Edit6);
    return;
  }
  // Stores the address as the box holds it, without a scheme once txtURLExit has run, along with
  // the text to look for.
  AddItemRow("URL", {txtURL->Text(), Edit6->Text()});
}

// ---- the engine's answer -------------------------------------------------------------------

void connectNetworkTabs() {
  // Captures nothing and looks up Form2 at each call, so it can be set before the window exists
  // and stays valid when the window is made anew.
  engine::Seams.ShowSNMPResponse = [](const std::string& host, const std::string& oid,
                                      const std::string& status) {
    // The listener asks only while the window is shown; it may be gone
    // by the time a late answer comes.
    if (TForm2* form = Form2; form && engine::Engine && engine::Engine->Form2Visible)
      form->ShowSNMPResponse(host, oid, status);
  };
}

}  // namespace console
