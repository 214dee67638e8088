// Service: Def2 is the service's name on the system, Def1 its name in the
// texts, Def3 "Started" (alert while it runs) or "Not Started" (alert while
// it does not). Items of one system in a row share one reading of its
// service list, which the pass keeps.

#include <algorithm>
#include <exception>

#include "engine/check_dispatch.h"
#include "engine/checks/windows_components.h"
#include "engine/monitoring_host.h"
#include "engine/monitoring_pass.h"
#include "platform/runtime/log.h"
#include "winadmin/nt_service.h"

namespace engine {

namespace {

enum class State { Unknown, Running, NotRunning };

constexpr winapi::DWORD SERVICE_QUERY_CONFIG_AND_STATUS = 0x0001 | 0x0004;

std::string upperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The kept list's entry for a service name, compared as the service
// manager compares names.
const std::pair<std::string, bool>* findService(const WindowsPassState& state,
                                                const std::string& name) {
  const std::string wanted = upperAscii(name);
  for (const auto& entry : state.keptServices)
    if (upperAscii(entry.first) == wanted) return &entry;
  return nullptr;
}

// Reads the system's list of every service of every state and kind, keeps
// it for the pass, and looks the item's service up in it.
State readServiceList(CheckContext& context, WindowsPassState& state) {
  const MonitoringItem& item = context.Item();
  winadmin::TNTService& service = *context.Components().NTService1;
  PointAt(service, item.serverName, item.domainName,
          SetLogonDetails(context.Host(), item.serverName, item.domainName));
  if (SessionRefused(service.ConnectIPC())) {
    context.RaiseAlert("Service",
                       "Unable to check status of " + item.def[0] + ". Unable to connect to server.");
    return State::Unknown;
  }
  State result = State::Unknown;
  try {
    service.SetActiveService(false);
    service.SetActiveManager(false);
    service.SetManagerAccess(
        {winadmin::TDesiredManagerAccess::M_CONNECT, winadmin::TDesiredManagerAccess::M_ENUMERATE_SERVICE});
    service.SetServiceAccess(SERVICE_QUERY_CONFIG_AND_STATUS);
    state.keptServices.clear();
    ++serviceListReads;
    winadmin::TEnumList* list = service.GetServiceList(
        {winadmin::TServiceStateItem::STATE_ACTIVE, winadmin::TServiceStateItem::STATE_INACTIVE},
        {winadmin::TEnumSeviceItem::DRIVER, winadmin::TEnumSeviceItem::PROCESS});
    if (list)
      for (int i = 0; i < list->Count(); ++i)
        state.keptServices.emplace_back(
            list->Items(i)->ServiceName(),
            list->Items(i)->CurrentState() == winadmin::TCurrentState::RUNNING);
    state.serviceListKept = true;
    state.keptServiceSystem = item.serverDomainName;
    if (const auto* entry = findService(state, item.def[1]))
      result = entry->second ? State::Running : State::NotRunning;
    else
      context.RaiseAlert("Service", "Unable to check status of " + item.def[0] + ". Service not found.");
  } catch (const std::exception& e) {
    rtl::log::swallowed("Service check of " + item.serverDomainName, e);
  }
  try {
    service.SetActiveService(false);
    service.SetActiveManager(false);
    service.DisconnectIPC();
  } catch (const std::exception& e) {
    rtl::log::swallowed("Service check: closing", e);
  }
  return result;
}

void serviceCheck(CheckContext& context) {
  const MonitoringItem& item = context.Item();
  MonitoringHost& host = context.Host();
  host.SetStatusText(checkStatusText(item.serverDomainName, "Service: " + item.def[1]));
  WindowsPassState& state = context.Windows();
  const bool kept = state.serviceListKept && state.keptServiceSystem == item.serverDomainName;
  State current = State::Unknown;
  if (!kept) {
    if (!CheckServerConnected(host, context.Components(), item.domainName, item.serverName)) {
      context.RaiseAlert("Service", "Unable to check status of " + item.def[0]);
      return;
    }
    current = readServiceList(context, state);
  } else if (const auto* entry = findService(state, item.def[1])) {
    current = entry->second ? State::Running : State::NotRunning;
  }
  if (current == State::Running && item.def[2] == "Started")
    context.RaiseAlert("Service", item.def[0] + " is Running");
  else if (current == State::NotRunning && item.def[2] == "Not Started")
    context.RaiseAlert("Service", item.def[0] + " is Not Running");
  else if (current == State::Unknown)
    context.RaiseAlert("Service", "Unable to check status of " + item.def[0]);
}

}  // namespace

ENGINE_REGISTER_CHECK(service, "Service", serviceCheck)

}  // namespace engine
