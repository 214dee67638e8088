// "Reboot": the row's system shut down and restarted at once (time-out 1),
// applications forced closed with "Force".

#include "engine/actions/admin_target.h"
#include "winadmin/server_info.h"

namespace engine {

void rebootAction(const NotificationRow& row, const AlertInfo&, ActionContext& context) {
  ActionContext::SetTarget(row.server);
  winadmin::TNTServerInfo NTServerInfo2(nullptr);
  if (!connectForAction(NTServerInfo2, row, context)) return;
  winadmin::TShutdownOptions& options = *NTServerInfo2.ShutdownOptions();
  options.SetTimeOut(1);
  options.SetRebootAfterShutdown(true);
  options.SetForceCloseApps(row.def[1] == "Force");
  options.SetMessage("");
  NTServerInfo2.Shutdown();
}

ENGINE_REGISTER_ACTION(reboot, "Reboot", rebootAction)

}  // namespace engine
