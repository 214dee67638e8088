#pragma once
// The administrative connection of a Reboot or Service row: the row's
// system with its logon, on a component of the action's own (the checks'
// components may be in use when an alert is raised).

#include <stdexcept>
#include <string>

#include "engine/actions/action_context.h"
#include "engine/notification_dispatch.h"
#include "winadmin/nt_common.h"
#include "platform/winapi/error_text.h"

namespace engine {

// Raises (the row did nothing) when the row names no system ("Default") or
// the connection cannot be opened; -1 from ConnectIPC (no credentials, or
// this computer) goes on with the current identity.
inline void connectForAction(winadmin::TNTPersistent& component, const NotificationRow& row,
                             ActionContext& context) {
  if (row.server == "Default" || row.server.empty())
    throw std::runtime_error("the \"Default\" set names no system: nothing done");
  const auto [user, password] = context.Alerting().LogonDetails(row.server, row.domain);
  component.LogonAs()->SetUserName(user);
  component.LogonAs()->SetPassword(password);
  component.SetDomainName(row.domain);
  component.SetMachineName(row.server);
  const int rc = component.ConnectIPC();
  if (rc != 0 && rc != -1)
    throw std::runtime_error("no administrative connection to " + row.server + " (" +
                             std::to_string(rc) + ": " +
                             winapi::systemErrorText(static_cast<winapi::DWORD>(rc)) +
                             "): nothing done");
}

}  // namespace engine
