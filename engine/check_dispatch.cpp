/*
 * Routes a monitoring item to the routine for its type and gives that routine its working state.
 * The table is filled on first use and searched by type; a found routine works through a
 * CheckContext, which borrows the running pass's PassState or owns a private one. Probes and
 * Windows components are built on demand in that state, so contexts sharing a pass share them.
 * Alerts raised through the context are also noted in the pass's lookups, when it has them.
 */
#include "engine/check_dispatch.h"

#include <algorithm>
#include <stdexcept>

#include "engine/alert_raising.h"
#include "engine/checks/network_probes.h"
#include "engine/checks/windows_components.h"
#include "engine/monitoring_host.h"
#include "engine/pass_lookups.h"

namespace engine {

PassState::PassState() : windows(std::make_unique<WindowsPassState>()) {}
// Defined here because the header only forward-declares the types held, and unique_ptr needs them
// complete to delete them.
PassState::~PassState() = default;

// ownPass_ must stay declared before pass_: members are initialised in declaration order, and
// pass_ may take its pointer from ownPass_.
CheckContext::CheckContext(MonitoringHost& host, const MonitoringItem& item, TimeOutTicker& ticker,
                           std::atomic<int>* alertsRaised, PassState* pass)
    : host_(host),
      item_(item),
      ticker_(ticker),
      alertsRaised_(alertsRaised),
      ownPass_(pass ? nullptr : std::make_unique<PassState>()),
      pass_(pass ? pass : ownPass_.get()) {}

CheckContext::~CheckContext() = default;

NetworkProbes& CheckContext::Probes() const {
  if (!pass_->probes) pass_->probes = std::make_unique<NetworkProbes>();
  return *pass_->probes;
}

WindowsPassState& CheckContext::Windows() const {
  if (!pass_->windows) pass_->windows = std::make_unique<WindowsPassState>();
  return *pass_->windows;
}

WindowsComponents& CheckContext::Components() const {
  WindowsPassState& state = Windows();
  if (!state.components) state.components = std::make_unique<WindowsComponents>();
  return *state.components;
}

bool CheckContext::StopRequested() const {
  return host_.Flags().StopRequest.load();
}

void CheckContext::RaiseAlert(const std::string& alertType, const std::string& description) const {
  // The rows it writes are noted in the pass's lookups rather than read again.
  PassLookups* lookups = pass_->lookups.get();
  PassLookups::OwnWrites own(lookups);
  const bool recorded = engine::RaiseAlert(host_, item_.serverName, item_.domainName, alertType,
                                           description, item_.monitorRef);
  // The knock is noted even when the alert was held back; the alert itself only when recorded. If
  // the raise throws, neither note, Done nor the count is reached.
  if (lookups) {
    if (recorded) lookups->NoteAlert(item_.domainName + item_.serverName, item_.monitorRef);
    lookups->NoteKnockWritten(item_.monitorRef);
  }
  own.Done();
  if (recorded && alertsRaised_) ++*alertsRaised_;
}

CheckFailure checkFailureAlert(const MonitoringItem& item, const std::string& error,
                               bool settingError) {
  struct Kind {
    const char* type;
    const char* alertType;
  };
  static constexpr Kind kKinds[] = {
      {"PING", "PING"},          {"TCP/IP", "TCP/IP"},   {"Service", "Service"},
      {"Performance", "Performance"}, {"Process", "Process Monitor"}, {"EventLog", "Event Log"},
      {"URL", "URL"},            {"Disk", "Disk Space"}, {"LogFile", "Log File"},
      {"SNMP", "SNMP"},          {"External", "External Test"}};
  std::string alertType = item.monitorType;
  // A type without an entry keeps its own name; "Disk" becomes "Disk Space".
  for (const Kind& k : kKinds)
    if (item.monitorType == k.type) alertType = k.alertType;
  if (!settingError) {
    const std::string& type = item.monitorType;
    if (type == "Service" || type == "Performance" || type == "EventLog")
      return {alertType, "Unable to check status of " + item.def[0]};
    if (type == "Disk") return {alertType, "Unable to obtain disk space info"};
    if (type == "LogFile") return {alertType, "Unable to open log file " + item.def[0]};
    if (type == "URL") return {alertType, "Http://" + item.def[0] + ", " + error};
  }
  // Reached by every setting error, and by types without a text of their own, such as PING or
  // SNMP.
  return {alertType, error};
}

void CheckTable::Register(const std::string& type, CheckRoutine routine) {
  if (std::find(kCheckTypes.begin(), kCheckTypes.end(), type) == kCheckTypes.end())
    throw std::invalid_argument("not a check type: " + type);
  routines_[type] = std::move(routine);
}

const CheckRoutine* CheckTable::Find(const std::string& type) const {
  auto it = routines_.find(type);
  // A type registered with an empty function counts as having no routine, so callers never invoke
  // an empty one.
  return it == routines_.end() || !it->second ? nullptr : &it->second;
}

CheckTable& CheckRoutines() {
  // The static is initialised once, even with concurrent first callers. Registrations must use the
  // table passed to them: calling CheckRoutines() from one would re-enter this initialisation.
  static CheckTable table = [] {
    CheckTable filled;
    registerBuiltInChecks(filled);
    return filled;
  }();
  return table;
}

}  // namespace engine
