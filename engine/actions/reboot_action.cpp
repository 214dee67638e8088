// "Reboot": the row's system shut down and restarted at once (time-out 1),
// applications forced closed with "Force". A request the system refuses (a
// shutdown already pending, no right to it) fails the row.

#include "engine/actions/admin_target.h"
#include "engine/actions/component_reports.h"
#include "winadmin/server_info.h"

namespace engine {

void rebootAction(const NotificationRow& row, const AlertInfo&, ActionContext& context) {
  ActionContext::SetTarget(row.server);
  winadmin::TNTServerInfo NTServerInfo2(nullptr);
  connectForAction(NTServerInfo2, row, context);
  winadmin::TShutdownOptions& options = *NTServerInfo2.ShutdownOptions();
  options.SetTimeOut(1);
  options.SetRebootAfterShutdown(true);
  options.SetForceCloseApps(row.def[1] == "Force");
  options.SetMessage("");
  ComponentReports reports;
  NTServerInfo2.Shutdown();
  if (!reports.First().empty())
    throw std::runtime_error("the reboot was refused: " + reports.First());
}

ENGINE_REGISTER_ACTION(reboot, "Reboot", rebootAction)

}  // namespace engine
