/*
 * Decides at start-up whether this program may receive SNMP traps, by two tests whose results meet
 * in Engine->SNMPDisabled. The service list is asked first and sets the flag either way; a timed
 * TCP-style connection attempt to localhost can then only turn it on. The user sees one box
 * however many tests matched, and a connection error is held back until the flag and the box are
 * done.
 */
#include "engine/trap_receiver_check.h"

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "engine/checks/network_probes.h"
#include "engine/engine_seams.h"
#include "engine/engine_window.h"
#include "engine/monitoring_pass.h"
#include "net/ip_port.h"
#include "platform/runtime/log.h"
#include "platform/vcl/dialogs.h"
#include "winadmin/nt_service.h"

namespace engine {

namespace {
constexpr std::uint16_t kStandardTrapPort = 162;
// The probe gives up after the third tick of the 100 ms ticker.
constexpr std::int32_t kProbeTicks = 2;
constexpr int kWaitStepMs = 10;
// The service manager's query-configuration right.
constexpr winapi::DWORD kServiceQueryConfig = 1;
}  // namespace

std::uint16_t TrapPort() {
  const char* text = std::getenv("VANTOREL_SNMP_TRAP_PORT");
  // An empty variable counts as unset and gives 162 without a warning.
  if (!text || !*text) return kStandardTrapPort;
  char* end = nullptr;
  const long port = std::strtol(text, &end, 10);
  // The end pointer rejects trailing text: "162x" stops at the x and falls back to 162. A number
  // too large for long comes back as LONG_MAX, so the range test catches it.
  if (*end != '\0' || port < 1 || port > 65535) {
    rtl::log::warning(std::string("VANTOREL_SNMP_TRAP_PORT=\"") + text +
                      "\" is not a port number (1-65535): traps are received on port 162");
    return kStandardTrapPort;
  }
  return static_cast<std::uint16_t>(port);
}

bool SNMPTrapServiceActive() {
  winadmin::TNTService service(nullptr);
  service.SetMachineName("");
  service.SetDomainName("");
  service.SetManagerAccess({winadmin::TDesiredManagerAccess::M_CONNECT,
                            winadmin::TDesiredManagerAccess::M_ENUMERATE_SERVICE});
  service.SetServiceAccess(kServiceQueryConfig);
  service.SetActiveManager(true);
  const std::unique_ptr<winadmin::TEnumList> list(service.GetServiceList(
      {winadmin::TServiceStateItem::STATE_ACTIVE}, {winadmin::TEnumSeviceItem::PROCESS}));
  // IndexOf gives -1 for a name that is not listed, so 0 is already a match; a null list counts as
  // not found.
  const bool found = list && list->IndexOf("SNMPTRAP") >= 0;
  service.SetActiveManager(false);
  return found;
}

void CheckSNMPTrapService() {
  TEngine& e = *Engine;
  const bool serviceRunning =
      Seams.SNMPTrapServiceRunning ? Seams.SNMPTrapServiceRunning() : SNMPTrapServiceActive();
  // Assigned, not merely raised, so a result from an earlier call does not linger.
  e.SNMPDisabled = serviceRunning;
  if (serviceRunning) rtl::log::warning("SNMP trap receiver check: the service SNMPTRAP runs");

  // A program accepting connections on the trap port is taken for a
  // receiver too.
  const std::uint16_t port = TrapPort();
  NetworkProbes& probes = e.Probes();
  TimeOutTicker ticker(*e.kitThreadTimer1, e.Duration, e.TimeOut);
  e.PortConnected = false;
  ticker.Start(kProbeTicks);
  probes.BeginConnect(ticker);
  std::exception_ptr connectError;
  try {
    probes.inetIPPort1->Connect("localhost", port);
  } catch (...) {
    // Kept rather than thrown on, because the wait, EndConnect and Disconnect below must still
    // run.
    connectError = std::current_exception();
    ticker.Fail();
  }
  const std::int32_t duration = ticker.Wait(kWaitStepMs);
  // Both conditions must hold: a duration of 2 with the connection made counts, a duration of 3
  // does not, whatever the probe reports.
  e.PortConnected = duration <= kProbeTicks && probes.PortConnected();
  probes.EndConnect();
  try {
    probes.inetIPPort1->Disconnect();
  } catch (const std::exception& error) {
    rtl::log::swallowed("SNMP trap receiver check: disconnecting", error);
  }
  if (e.PortConnected) {
    e.SNMPDisabled = true;
    rtl::log::warning("SNMP trap receiver check: a program accepts connections on port " +
                      std::to_string(port) + " of this computer");
  }
  if (e.SNMPDisabled)
    vcl::MessageDlg(kOtherTrapReceiverText, vcl::TMsgDlgType::mtInformation,
                    {vcl::TMsgDlgBtn::mbOK});
  if (connectError) std::rethrow_exception(connectError);
}

}  // namespace engine
