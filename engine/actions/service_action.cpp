// "Service": the alerting Service item's service stopped ("Stop") or
// started ("Restart": no stop is sent first) on the row's system. An alert
// of another item type names no service: nothing is done.

#include "engine/actions/admin_target.h"
#include "winadmin/nt_service.h"

namespace engine {

void serviceAction(const NotificationRow& row, const AlertInfo& alert, ActionContext& context) {
  const std::string service = context.Alerting().ServiceOfItem(alert.monitorRef);
  ActionContext::SetTarget(row.server + " " + service);
  if (service.empty()) {
    rtl::log::info("Service: the alerting item is not a Service item; nothing done");
    return;
  }
  winadmin::TNTService NTService2(nullptr);
  if (!connectForAction(NTService2, row, context)) return;
  NTService2.SetManagerAccess({winadmin::TDesiredManagerAccess::M_CONNECT,
                               winadmin::TDesiredManagerAccess::M_ENUMERATE_SERVICE});
  NTService2.SetServiceAccess(983551);
  NTService2.SetActiveManager(true);
  NTService2.SetServiceName(service);
  NTService2.SetActiveService(true);
  struct Closer {
    winadmin::TNTService& s;
    ~Closer() {
      s.SetActiveService(false);
      s.SetActiveManager(false);
    }
  } closer{NTService2};
  if (row.def[0] == "Stop")
    NTService2.ControlService(winadmin::TControlCode::CONTROL_STOP);
  else if (row.def[0] == "Restart")
    NTService2.Startservice(nullptr);
}

ENGINE_REGISTER_ACTION(service, "Service", serviceAction)

}  // namespace engine
