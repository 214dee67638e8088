// "Service": the alerting Service item's service stopped ("Stop") or
// started ("Restart": no stop is sent first) on the row's system. An alert
// of another item type names no service, and a request the system refuses
// (the service already in the asked state, no right to it) does nothing:
// both fail the row.

#include "engine/actions/admin_target.h"
#include "engine/actions/component_reports.h"
#include "winadmin/nt_service.h"

namespace engine {

void serviceAction(const NotificationRow& row, const AlertInfo& alert, ActionContext& context) {
  const std::string service = context.Alerting().ServiceOfItem(alert.monitorRef);
  ActionContext::SetTarget(row.server + " " + service);
  if (service.empty())
    throw std::runtime_error("the alerting item is not a Service item: no service to " +
                             (row.def[0] == "Stop" ? std::string("stop") : std::string("start")));
  if (row.def[0] != "Stop" && row.def[0] != "Restart")
    throw std::runtime_error("the request \"" + row.def[0] +
                             "\" is neither \"Stop\" nor \"Restart\": nothing done");
  winadmin::TNTService NTService2(nullptr);
  connectForAction(NTService2, row, context);
  ComponentReports reports;
  NTService2.SetManagerAccess({winadmin::TDesiredManagerAccess::M_CONNECT,
                               winadmin::TDesiredManagerAccess::M_ENUMERATE_SERVICE});
  NTService2.SetServiceAccess(983551);
  NTService2.SetActiveManager(true);
  NTService2.SetServiceName(service);
  NTService2.SetActiveService(true);
  {
    struct Closer {
      winadmin::TNTService& s;
      ~Closer() {
        s.SetActiveService(false);
        s.SetActiveManager(false);
      }
    } closer{NTService2};
    if (row.def[0] == "Stop")
      NTService2.ControlService(winadmin::TControlCode::CONTROL_STOP);
    else
      NTService2.Startservice(nullptr);
  }
  if (!reports.First().empty())
    throw std::runtime_error("the service \"" + service + "\" was not " +
                             (row.def[0] == "Stop" ? "stopped" : "started") + ": " +
                             reports.First());
}

ENGINE_REGISTER_ACTION(service, "Service", serviceAction)

}  // namespace engine
