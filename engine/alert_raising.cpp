#include "engine/alert_raising.h"

#include "engine/database_module.h"
#include "engine/monitoring_host.h"
#include "engine/notification_dispatch.h"
#include "platform/db/table.h"
#include "platform/runtime/convert.h"

namespace engine {

namespace {

void writeKnockRow(db::TTable& t, const std::string& domainServer, const std::string& server,
                   const std::string& domain, const std::string& ref, int count) {
  t.FieldByName("KnockDomainServer").SetAsString(domainServer);
  t.FieldByName("KnockServer").SetAsString(server);
  t.FieldByName("KnockDomain").SetAsString(domain);
  t.FieldByName("MonitorRef").SetAsString(ref);
  t.FieldByName("KnockCount").SetAsInteger(count);
  t.Post();
}

// Double knock: whether this failure is recorded as an alert.
bool knockRecords(MonitoringHost& host, const std::string& domainServer, const std::string& server,
                  const std::string& domain, const std::string& ref) {
  if (!host.DoubleKnockEnabled()) return true;
  db::TTable& knock = *host.Tables().DoubleKnock;
  if (!knock.Locate("MonitorRef", ref, db::TLocateOptions{db::TLocateOption::loCaseInsensitive})) {
    knock.Append();
    writeKnockRow(knock, domainServer, server, domain, ref, 1);
    return false;
  }
  const int count = knock.FieldByName("KnockCount").AsInteger() + 1;
  const int threshold = rtl::StrToInt(host.KnockThreshold());
  const bool record = count >= threshold;
  knock.Edit();
  writeKnockRow(knock, domainServer, server, domain, ref, record ? 0 : count);
  return record;
}

}  // namespace

std::string alertStatusText(const std::string& domainServer, const std::string& alertType,
                            const std::string& description) {
  return "System " + domainServer + " has raised an alert! Type : " + alertType +
         "       Description : " + description;
}

void RaiseAlert(MonitoringHost& host, const std::string& serverName, const std::string& domainName,
                const std::string& alertType, const std::string& description,
                const std::string& monitorRef) {
  MonitoringFlags& flags = host.Flags();
  flags.ItemFailed = true;
  flags.NoAlerts = false;
  const std::string domainServer = domainName + serverName;
  if (!knockRecords(host, domainServer, serverName, domainName, monitorRef)) return;

  TForm20& tables = host.Tables();
  db::TTable& alerts = *tables.AlertingServers;
  alerts.Append();
  alerts.FieldByName("ConectDomainServer").SetAsString(domainServer);
  alerts.FieldByName("ConectServer").SetAsString(serverName);
  alerts.FieldByName("ConnectDomain").SetAsString(domainName);
  alerts.FieldByName("Time").SetAsString(rtl::TimeToStr(host.Now()));
  alerts.FieldByName("Date").SetAsString(rtl::DateToStr(host.Now()));
  alerts.FieldByName("AlertType").SetAsString(alertType);
  alerts.FieldByName("Responce").SetAsString(description);
  alerts.FieldByName("Accepted").SetAsString("False");
  alerts.FieldByName("AlertMonitorRef").SetAsString(monitorRef);
  alerts.Post();
  db::TTable& monitors = *tables.AlertingMonitors;
  monitors.Append();
  monitors.FieldByName("monitemref").SetAsString(monitorRef);
  monitors.Post();

  host.SetTrayAlertState();

  const AlertInfo alert{serverName, domainName, alertType, description, monitorRef};
  runNotifications(applyingNotifications(*tables.Notifications, domainServer), alert,
                   host.Actions());

  host.RefreshAlertViews();
  host.SetStatusText(alertStatusText(domainServer, alertType, description));
  host.ShowAlertDetails({domainServer,
                         rtl::DateToStr(host.Now()) + " " + rtl::TimeToStr(host.Now()), alertType,
                         description});
  const rtl::TDateTime now = host.Now();
  host.ShowBalloon(kAlertBalloonTitle,
                   "At " + rtl::TimeToStr(now) + " on the " + rtl::DateToStr(now) + ", system " +
                       serverName + " in domain " + domainName + " raised a " + alertType +
                       " Alert. Description: " + description,
                   winadmin::TBalloonHintIcon::bitError);
}

void RaiseAlert(const std::string& serverName, const std::string& domainName,
                const std::string& alertType, const std::string& description,
                const std::string& monitorRef) {
  RaiseAlert(EngineMonitoringHost(), serverName, domainName, alertType, description, monitorRef);
}

}  // namespace engine
