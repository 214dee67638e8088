// SNMP: every trap from the agent Def1 whose enterprise and trap number
// match raises one alert with the description Def4. Only the traps listed
// when the pass started are matched: the pass removes exactly those at its
// end, so each trap is matched by one pass, and one arriving during the
// walk waits for the next.

#include "engine/check_dispatch.h"
#include "engine/monitoring_host.h"
#include "engine/monitoring_pass.h"

namespace engine {

namespace {

bool matches(const TrapRow& trap, const MonitoringItem& item, const std::string& enterprise) {
  if (trap.source != item.def[0]) return false;
  if (!enterprise.empty() && trap.enterprise.compare(0, enterprise.size(), enterprise) != 0)
    return false;
  return item.def[2] == "*" || trap.specific == item.def[2];
}

void snmpCheck(CheckContext& context) {
  const MonitoringItem& item = context.Item();
  MonitoringHost& host = context.Host();
  host.SetStatusText(checkStatusText(item.serverDomainName, "SNMP"));
  if (!host.TrapListenerExists()) return;
  // A "*" marks the end of a prefix; the first one is dropped.
  std::string enterprise = item.def[1];
  if (const auto star = enterprise.find('*'); star != std::string::npos) enterprise.erase(star, 1);
  for (const TrapRow& trap : host.OldestTraps(context.TrapsAtPassStart()))
    if (matches(trap, item, enterprise)) context.RaiseAlert("SNMP", item.def[3]);
}

}  // namespace

ENGINE_REGISTER_CHECK(snmp, "SNMP", snmpCheck)

}  // namespace engine
