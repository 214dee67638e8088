// The monitoring items wizard's inspection (items_wizard_inspection.h): the
// address lookup, the nine ports, the ping, the running services, the
// performance counters, the processes and the two event logs, each finding
// setting its catalogue flag.

#include "console/items_wizard_inspection.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "console/items_wizard_form.h"
#include "console/remote_tcpip_names.h"
#include "engine/checks/windows_components.h"
#include "engine/engine_window.h"
#include "net/host_lookup.h"
#include "net/ip_port.h"
#include "net/ping.h"
#include "platform/messages/clock.h"
#include "platform/messages/wait.h"
#include "platform/messages/window.h"
#include "platform/runtime/log.h"
#include "winadmin/event_log.h"
#include "winadmin/nt_service.h"
#include "winadmin/performance_data.h"

namespace console {

namespace {

constexpr const char* kNoAddress = "0.0.0.0";

}  // namespace

ItemsWizardInspection::ItemsWizardInspection(TForm36& form)
    : form_(form),
      system_(form.Label13->Caption()),
      domain_(form.Label14->Caption()),
      wake_([](msg::HWND, msg::UINT, msg::WPARAM, msg::LPARAM) -> msg::LRESULT { return 0; }) {
  form_.workerWindow_ = wake_.handle().id;
}

ItemsWizardInspection::~ItemsWizardInspection() {
  form_.workerWindow_ = 0;
}

void ItemsWizardInspection::Run() {
  // Steps 1 to 6: the address.
  form_.Timer1->SetEnabled(true);
  status("Resolving IP Address");
  form_.Button1->SetEnabled(false);
  form_.Button2->SetEnabled(false);
  std::string address = kNoAddress;
  step("the address lookup", [&] { address = LookUpAddress(); });
  form_.Timer1->SetEnabled(false);
  form_.HostAddress = address;
  form_.ProgressBar1->StepBy(1);
  if (address != kNoAddress) {
    step("the port scan", [&] { ScanPorts(address); });
    step("the ping", [&] { Ping(address); });
  }
  step("the services", [&] { Services(); });
  step("the performance counters", [&] { Counters(); });
  step("the processes", [&] { Processes(); });
  step("the event logs", [&] { EventLogs(); });
  rtl::log::info("Monitoring Items Wizard: " + std::string(stopping() ? "stopped" : "inspected") +
                 " " + domain_ + system_ + " (address " + address +
                 "): " + std::to_string(form_.Flags.CountSet()) + " findings, " +
                 std::to_string(counterProbes_) + " counter paths probed");
  // Step 12. The flags are complete: the main thread may read them from
  // here on.
  form_.scanning_ = false;
  form_.ProgressBar2->StepBy(1);
  form_.Label20->SetVisible(true);
  form_.Button1->SetEnabled(true);
  form_.Button2->SetEnabled(true);
}

bool ItemsWizardInspection::stopping() const {
  return form_.Terminated();
}

void ItemsWizardInspection::status(const char* text) {
  form_.Label19->SetCaption(text);
}

// Runs one step unless the wizard has been closed; a failure is logged and
// the scan goes on.
void ItemsWizardInspection::step(const char* what, const std::function<void()>& body) {
  if (stopping()) return;
  const std::string where = "Monitoring Items Wizard, " + std::string(what) + " of " + system_;
  try {
    body();
  } catch (const std::exception& e) {
    if (!stopping()) rtl::log::swallowed(where, e);
  } catch (...) {
    if (!stopping()) rtl::log::swallowed(where);
  }
}

// Waits in wait steps until done() holds (true), limitMs has passed or the
// wizard closes (false).
bool ItemsWizardInspection::waitFor(const std::function<bool()>& done, std::int64_t limitMs) {
  const std::int64_t deadline = msg::tickCount64() + limitMs;
  while (!done()) {
    if (stopping() || msg::tickCount64() >= deadline) return false;
    msg::waitStep(10);
  }
  return true;
}

std::string ItemsWizardInspection::LookUpAddress() {
  const RemoteTcpipNames names = ReadRemoteTcpipNames(system_);
  form_.ProgressBar1->SetPosition(0);
  form_.ProgressBar1->StepBy(1);
  form_.ProgressBar2->StepBy(1);
  form_.ProgressBar1->SetMax(14);
  if (!names.registryOpened)
    rtl::log::warning("Monitoring Items Wizard: the registry of " + system_ +
                      " cannot be read: no address, so no port scan and no ping");
  // No name, nothing to look up (and no query for an empty name).
  if (names.hostName.empty()) return kNoAddress;

  bool resolved = false;
  net::TinetIPInfo inetIPInfo1(nullptr);
  // Either end of the lookup stops the bar.
  inetIPInfo1.OnRequestComplete = [&](vcl::TObject*, int, int, const std::string&) {
    form_.Timer1->SetEnabled(false);
    resolved = true;
  };
  inetIPInfo1.OnError = [&](vcl::TObject*, int, const std::string&) {
    form_.Timer1->SetEnabled(false);
    resolved = true;
  };
  form_.HostName = names.LookupName();
  inetIPInfo1.SetHostName(names.LookupName());
  const std::int64_t limit = itemsWizardLimits().lookupWaitMs.load();
  if (!waitFor([&] { return resolved; }, limit)) {
    // A late answer must not reach a component that is gone.
    inetIPInfo1.SetPendingRequests(0);
    if (!stopping())
      rtl::log::warning("Monitoring Items Wizard: no address for " + names.LookupName() +
                        " within " + std::to_string(limit) + " ms");
    return kNoAddress;
  }
  form_.HostName = inetIPInfo1.HostName();
  const std::string address = inetIPInfo1.HostAddress();
  return address.empty() ? kNoAddress : address;
}

// One connection attempt per port of the catalogue, in its order; a port
// answering "OK" sets its flag.
void ItemsWizardInspection::ScanPorts(const std::string& address) {
  status("Common TCP/IP Port Scan");
  net::TinetIPPort inetIPPort1(nullptr);
  bool portConnected = false;
  const CatalogueEntry* probing = nullptr;
  inetIPPort1.OnConnected = [&](vcl::TObject*, int, const std::string& description) {
    if (probing && inetIPPort1.RemotePort() == std::stoi(probing->probe) && description == "OK")
      form_.Flags.Set(probing->flag);
    portConnected = true;
  };
  for (const CatalogueEntry& entry : ItemsWizardCatalogue()) {
    if (entry.kind != ProbeKind::Port || stopping()) continue;
    probing = &entry;
    portConnected = false;
    form_.ProgressBar1->StepBy(1);
    try {
      inetIPPort1.Connect(address, static_cast<uint16_t>(std::stoi(entry.probe)));
      waitFor([&] { return portConnected; }, itemsWizardLimits().portWaitMs.load());
    } catch (const std::exception& e) {
      rtl::log::swallowed(
          "Monitoring Items Wizard, port " + std::string(entry.probe) + " of " + address, e);
    }
    // Also ends an attempt that has not been answered.
    inetIPPort1.Disconnect();
  }
  probing = nullptr;
}

// An answered ping keeps the step going until pingSettleMs after the
// request; no answer is no finding.
void ItemsWizardInspection::Ping(const std::string& address) {
  status("TCP/IP PING");
  net::TinetPing inetPing1(nullptr);
  inetPing1.SetTimeout(itemsWizardLimits().pingTimeoutSeconds.load());
  const std::int64_t start = msg::tickCount64();
  try {
    inetPing1.PingHost(address);
  } catch (const net::EinetPing& e) {
    if (!stopping())
      rtl::log::warning("Monitoring Items Wizard: no answer to a ping of " + address + ": " +
                        e.Message());
    form_.ProgressBar1->StepBy(1);
    return;
  }
  const std::int64_t settle = itemsWizardLimits().pingSettleMs.load();
  waitFor([&] { return msg::tickCount64() - start >= settle; }, settle);
  if (inetPing1.ResponseSource() == address) form_.Flags.Set(WizardFlag::IPPING);
  form_.ProgressBar1->StepBy(1);
}

// The account the system's "ConnectAs" row names, else the default one:
// what SetLogonDetails returns, never the engine's fields, which a pass
// rewrites meanwhile.
engine::LogonDetails ItemsWizardInspection::logon() const {
  return engine::Engine ? engine::Engine->SetLogonDetails(system_, domain_)
                        : engine::LogonDetails{};
}

// The running services, by internal name, compared exactly.
void ItemsWizardInspection::Services() {
  status("Services");
  form_.ProgressBar1->SetPosition(0);
  form_.ProgressBar2->StepBy(1);
  const engine::LogonDetails account = logon();
  winadmin::TNTService NTService1(nullptr);
  NTService1.LogonAs()->SetUserName(account.user);
  NTService1.LogonAs()->SetPassword(account.password);
  NTService1.SetActiveManager(false);
  NTService1.SetMachineName(system_);
  NTService1.SetDomainName(domain_);
  NTService1.SetManagerAccess({winadmin::TDesiredManagerAccess::M_CONNECT,
                               winadmin::TDesiredManagerAccess::M_ENUMERATE_SERVICE});
  std::unique_ptr<winadmin::TEnumList> list(NTService1.GetServiceList(
      {winadmin::TServiceStateItem::STATE_ACTIVE, winadmin::TServiceStateItem::STATE_INACTIVE},
      {winadmin::TEnumSeviceItem::PROCESS}));
  form_.ProgressBar1->SetMax(list->Count());
  for (int i = 0; i < list->Count() && !stopping(); ++i) {
    const winadmin::TServiceStatusClass& item = *list->Items(i);
    NTService1.SetServiceName(item.ServiceName());
    if (item.CurrentState() == winadmin::TCurrentState::RUNNING)
      for (const CatalogueEntry& entry : ItemsWizardCatalogue())
        if (entry.kind == ProbeKind::Service && item.ServiceName() == entry.probe)
          form_.Flags.Set(entry.flag);
    form_.ProgressBar1->StepBy(1);
  }
  NTService1.SetActiveManager(false);
}

// The counter paths that exist; the Exchange ones only while the MTA
// service runs, the web ones only while the web service runs.
void ItemsWizardInspection::Counters() {
  status("Performance");
  form_.ProgressBar1->SetPosition(0);
  form_.ProgressBar1->SetMax(15);
  form_.ProgressBar2->StepBy(1);
  winadmin::TPerformanceData data(nullptr);
  data.SetRemoteMachine(system_);
  for (WizardFlag flag : CounterProbeOrder()) {
    if (stopping()) return;
    const CatalogueEntry& entry = CatalogueEntryOf(flag);
    if (entry.kind == ProbeKind::ExchangeCounter && !form_.Flags[WizardFlag::ServiceMSExchangeMTA])
      continue;
    if (entry.kind == ProbeKind::WebCounter && !form_.Flags[WizardFlag::ServiceW3SVC]) continue;
    int object = 0, instance = 0, counter = 0;
    ++counterProbes_;
    if (data.FindObject(entry.probe, object, instance, counter)) form_.Flags.Set(flag);
    form_.ProgressBar1->StepBy(1);
  }
}

// The instances of "Process", by name, compared exactly.
void ItemsWizardInspection::Processes() {
  status("Processes");
  form_.ProgressBar1->SetPosition(0);
  form_.ProgressBar2->StepBy(1);
  winadmin::TPerformanceData PerformanceData1(nullptr);
  PerformanceData1.SetRemoteMachine(system_);
  for (int o = 0; o < PerformanceData1.GetObjectCount(); ++o) {
    if (PerformanceData1.GetObjectName(o) != "Process") continue;
    const int instances = PerformanceData1.GetObjectInstanceCount(o);
    form_.ProgressBar1->SetMax(instances);
    for (int i = 0; i < instances && !stopping(); ++i) {
      const std::string name = PerformanceData1.GetObjectInstanceName(o, i);
      for (const CatalogueEntry& entry : ItemsWizardCatalogue())
        if (entry.kind == ProbeKind::Process && name == entry.probe) form_.Flags.Set(entry.flag);
      form_.ProgressBar1->StepBy(1);
    }
  }
}

// A log that opens and holds fewer than kEventLogFewRecords records.
void ItemsWizardInspection::EventLogs() {
  status("Event Log");
  form_.ProgressBar2->StepBy(1);
  form_.ProgressBar1->SetPosition(0);
  form_.ProgressBar1->SetMax(4);
  const engine::LogonDetails account = logon();
  winadmin::TNTEventLog NTEventLog1(nullptr);
  NTEventLog1.LogonAs()->SetUserName(account.user);
  NTEventLog1.LogonAs()->SetPassword(account.password);
  NTEventLog1.SetMachineName(system_);
  NTEventLog1.SetDomainName(domain_);
  for (const CatalogueEntry& entry : ItemsWizardCatalogue()) {
    if (entry.kind != ProbeKind::EventLog || stopping()) continue;
    NTEventLog1.SetSourceName(entry.probe);
    NTEventLog1.SetActive(true);
    form_.ProgressBar1->StepBy(1);
    // A log that did not open holds no records worth counting.
    if (NTEventLog1.Active() && NTEventLog1.Count() < kEventLogFewRecords)
      form_.Flags.Set(entry.flag);
    NTEventLog1.SetActive(false);
    form_.ProgressBar1->StepBy(1);
  }
}

void TForm36::kitThreadComponent1Execute() {
  try {
    ItemsWizardInspection(*this).Run();
  } catch (...) {
    // Nothing above lets an exception out; should one come, the wizard
    // must still end the scan rather than show the worker's error box.
    rtl::log::swallowed("Monitoring Items Wizard inspection");
    scanning_ = false;
    Label20->SetVisible(true);
    Button1->SetEnabled(true);
    Button2->SetEnabled(true);
  }
}

}  // namespace console
