#include "engine/alert_raising.h"

#include <cstdint>
#include <limits>

#include "engine/database_module.h"
#include "engine/monitoring_host.h"
#include "engine/notification_dispatch.h"
#include "platform/db/table.h"
#include "platform/db/transaction_scope.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/strings.h"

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
  const int threshold = knockThreshold(host.KnockThreshold());
  const bool record = count >= threshold;
  knock.Edit();
  writeKnockRow(knock, domainServer, server, domain, ref, record ? 0 : count);
  return record;
}

// The alert's two rows.
void recordAlert(TForm20& tables, const std::string& domainServer, const std::string& serverName,
                 const std::string& domainName, const std::string& alertType,
                 const std::string& description, const std::string& monitorRef,
                 rtl::TDateTime now) {
  db::TTable& alerts = *tables.AlertingServers;
  alerts.Append();
  alerts.FieldByName("ConectDomainServer").SetAsString(domainServer);
  alerts.FieldByName("ConectServer").SetAsString(serverName);
  alerts.FieldByName("ConnectDomain").SetAsString(domainName);
  alerts.FieldByName("Time").SetAsString(rtl::TimeToStr(now));
  alerts.FieldByName("Date").SetAsString(rtl::DateToStr(now));
  alerts.FieldByName("AlertType").SetAsString(alertType);
  alerts.FieldByName("Responce").SetAsString(description);
  alerts.FieldByName("Accepted").SetAsString("False");
  alerts.FieldByName("AlertMonitorRef").SetAsString(monitorRef);
  alerts.Post();
  db::TTable& monitors = *tables.AlertingMonitors;
  monitors.Append();
  monitors.FieldByName("monitemref").SetAsString(monitorRef);
  monitors.Post();
}

// The knock count and the alert's rows are written as one: a knock that
// reaches its threshold is reset only together with the alert it records,
// so a failure (or a crash) between them neither loses the alert nor
// counts the knock twice. A caller already inside a transaction of this
// thread makes it part of that one.
template <class Writes>
bool writeAsOne(db::TDatabase* database, Writes writes) {
  db::TransactionScope writing(database);
  const bool recorded = writes();
  writing.Commit();
  return recorded;
}

}  // namespace

int knockThreshold(const std::string& text) {
  try {
    return rtl::StrToInt(text);
  } catch (const rtl::EConvertError&) {
    // A whole number past the 32-bit range is taken as the nearest end of
    // it, as the interval settings are: such a threshold is never reached.
    const std::string t = rtl::Trim(text);
    std::size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
    if (i == t.size()) throw;
    for (std::size_t j = i; j < t.size(); ++j)
      if (t[j] < '0' || t[j] > '9') throw;
    return t[0] == '-' ? std::numeric_limits<std::int32_t>::min()
                       : std::numeric_limits<std::int32_t>::max();
  }
}

std::string alertStatusText(const std::string& domainServer, const std::string& alertType,
                            const std::string& description) {
  return "System " + domainServer + " has raised an alert! Type : " + alertType +
         "       Description : " + description;
}

bool RaiseAlert(MonitoringHost& host, const std::string& serverName, const std::string& domainName,
                const std::string& alertType, const std::string& description,
                const std::string& monitorRef) {
  MonitoringFlags& flags = host.Flags();
  flags.ItemFailed = true;
  flags.NoAlerts = false;
  const std::string domainServer = domainName + serverName;
  TForm20& tables = host.Tables();
  // One moment for the whole alert: its row, the labels and the balloon
  // agree, also across midnight.
  rtl::TDateTime now{};
  const bool recorded = writeAsOne(tables.Database1, [&] {
    if (!knockRecords(host, domainServer, serverName, domainName, monitorRef)) return false;
    now = host.Now();
    recordAlert(tables, domainServer, serverName, domainName, alertType, description, monitorRef,
                now);
    return true;
  });
  if (!recorded) return false;
  const std::string time = rtl::TimeToStr(now);
  const std::string date = rtl::DateToStr(now);

  host.SetTrayAlertState();
  // The overview and the console's alert views read every open alert: in a
  // pass they catch up once, at its end (however many alerts it raised), so
  // an alert costs the same with a long history as with none; an alert
  // raised outside a pass brings them up to date at once.
  const bool inPass = flags.CurrentlyMonitoring.load();
  if (!inPass) host.UpdateWeb();

  const AlertInfo alert{serverName, domainName, alertType, description, monitorRef};
  runNotifications(applyingNotifications(*tables.Notifications, domainServer), alert,
                   host.Actions(), host.ActionContext());

  if (!inPass) host.RefreshAlertViews();
  host.SetStatusText(alertStatusText(domainServer, alertType, description));
  host.ShowAlertDetails({domainServer, date + " " + time, alertType, description});
  host.ShowBalloon(kAlertBalloonTitle,
                   "At " + time + " on the " + date + ", system " + serverName + " in domain " +
                       domainName + " raised a " + alertType +
                       " Alert. Description: " + description,
                   winadmin::TBalloonHintIcon::bitError);
  return true;
}

bool RaiseAlert(const std::string& serverName, const std::string& domainName,
                const std::string& alertType, const std::string& description,
                const std::string& monitorRef) {
  return RaiseAlert(EngineMonitoringHost(), serverName, domainName, alertType, description,
                    monitorRef);
}

}  // namespace engine
