#pragma once
// The administrative connection of a Reboot or Service row: the row's
// system with its logon, on a component of the action's own (the checks'
// components may be in use when an alert is raised).

#include <string>

#include "engine/actions/action_context.h"
#include "engine/notification_dispatch.h"
#include "platform/runtime/log.h"
#include "winadmin/nt_common.h"

namespace engine {

// False (and logged) when the row names no system ("Default") or the
// connection cannot be opened; -1 from ConnectIPC (no credentials, or this
// computer) goes on with the current identity.
inline bool connectForAction(winadmin::TNTPersistent& component, const NotificationRow& row,
                             ActionContext& context) {
  if (row.server == "Default" || row.server.empty()) {
    rtl::log::info(row.type + ": the \"Default\" set names no system; nothing done");
    return false;
  }
  const auto [user, password] = context.Alerting().LogonDetails(row.server, row.domain);
  component.LogonAs()->SetUserName(user);
  component.LogonAs()->SetPassword(password);
  component.SetDomainName(row.domain);
  component.SetMachineName(row.server);
  const int rc = component.ConnectIPC();
  if (rc != 0 && rc != -1) {
    rtl::log::info(row.type + ": no administrative connection to " + row.server + " (error " +
                   std::to_string(rc) + "); nothing done");
    return false;
  }
  return true;
}

}  // namespace engine
