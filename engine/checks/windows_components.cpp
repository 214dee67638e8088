/*
 * Lets the checks open sessions to remote Windows systems: it creates the components, picks the
 * logon, tests that a system answers and closes sessions. The Performance check shows the usual
 * order: CheckServerConnected first, then PointAt with the logon from SetLogonDetails, then
 * ConnectIPC, with a SessionCloser to end the session on every return path. The reachability test
 * runs on NTServerInfo3, so the session a check holds on NTServerInfo1 is not disturbed.
 */
#include "engine/checks/windows_components.h"

#include "engine/database_module.h"
#include "engine/monitoring_host.h"
#include "platform/db/table.h"
#include "platform/runtime/log.h"
#include "winadmin/console_command.h"
#include "winadmin/disk_info.h"
#include "winadmin/event_log.h"
#include "winadmin/nt_common.h"
#include "winadmin/nt_service.h"
#include "winadmin/server_info.h"
#include "winadmin/nt_share.h"

namespace engine {

std::atomic<int> serviceListReads{0};
std::atomic<int> externalTestSeconds{10};

namespace {

bool readTimeOfDay(winadmin::TNTServerInfo& info, rtl::TDateTime& timeOfDay) {
  info.TimeOfDayInfo()->Refresh();
  timeOfDay = info.TimeOfDayInfo()->DateTime();
  return true;
}

}  // namespace

// Replaceable at run time; while it is empty, CheckServerConnected reports every system as not
// answering.
std::function<bool(winadmin::TNTServerInfo& info, rtl::TDateTime& timeOfDay)> RemoteTimeOfDay =
    readTimeOfDay;

WindowsComponents::WindowsComponents()
    : NTServerInfo1(std::make_unique<winadmin::TNTServerInfo>(nullptr)),
      NTServerInfo3(std::make_unique<winadmin::TNTServerInfo>(nullptr)),
      NTService1(std::make_unique<winadmin::TNTService>(nullptr)),
      NTEventLog1(std::make_unique<winadmin::TNTEventLog>(nullptr)),
      NTShare1(std::make_unique<winadmin::TNTShare>(nullptr)),
      DiskInfo1(std::make_unique<winadmin::TDiskInfo>(nullptr)),
      ConsoleCommand1(std::make_unique<winadmin::TConsoleCommand>(nullptr)) {}

WindowsComponents::~WindowsComponents() = default;

void PointAt(winadmin::TNTPersistent& component, const std::string& server,
             const std::string& domain, const LogonDetails& logon) {
  component.LogonAs()->SetUserName(logon.user);
  component.LogonAs()->SetPassword(logon.password);
  component.SetDomainName(domain);
  component.SetMachineName(server);
}

// A destructor must not let an exception out, least of all while another is unwinding, so a failed
// disconnect is only logged.
SessionCloser::~SessionCloser() {
  try {
    component_.DisconnectIPC();
  } catch (const std::exception& e) {
    rtl::log::swallowed("closing the session to " + component_.MachineName(), e);
  }
}

LogonDetails SetLogonDetails(MonitoringHost& host, const std::string& server,
                             const std::string& domain) {
  LogonDetails found;
  db::TTable& connectAs = *host.Tables().ConnectAs;
  // The key is domain and server joined without a separator: "DOM" and "SRV" look up "DOMSRV". A
  // row that is found wins even if its fields are blank; the defaults serve only when there is no
  // row.
  if (connectAs.Locate("ConectDomainServer", domain + server)) {
    found.user = connectAs.FieldByName("ConnectAsUser").AsString();
    found.password = connectAs.FieldByName("ConnectAsPassword").AsString();
  } else {
    found.user = host.DefaultLogonUser();
    found.password = host.DefaultLogonPassword();
  }
  host.StoreLogonDetails(found.user, found.password);
  return found;
}

bool CheckServerConnected(MonitoringHost& host, WindowsComponents& components,
                          const std::string& domain, const std::string& server) {
  bool result = false;
  winadmin::TNTServerInfo& info = *components.NTServerInfo3;
  try {
    PointAt(info, server, domain, SetLogonDetails(host, server, domain));
    if (!SessionRefused(info.ConnectIPC())) {
      // The zero date-time is what a system that did not answer gives.
      rtl::TDateTime timeOfDay = 0;
      // The order matters: calling an empty std::function throws, and the time is meaningful only
      // after the call returned true.
      result = RemoteTimeOfDay && RemoteTimeOfDay(info, timeOfDay) && timeOfDay != 0.0;
    }
  } catch (const std::exception& e) {
    rtl::log::swallowed("testing that " + domain + server + " answers", e);
    result = false;
  }
  // Runs after a refused or failed connect too; an error in closing leaves the result as it was.
  try {
    info.DisconnectIPC();
  } catch (const std::exception& e) {
    rtl::log::swallowed("closing the session to " + server, e);
  }
  return result;
}

}  // namespace engine
