// EventLog: the records of log Def1 written since the item last looked
// are matched against four filters, "*" for any: Def2 the type text, Def3
// the source, Def4 the event id, Def5 the description (eventPasses, which
// also takes the forms the console writes from a record). Each item keeps its
// own limit (the newest record's time it has seen) in "EventLogChecked",
// under the system key, ";" and its MonitorRef, so two items of one system
// never take each other's records away. An item's first check only notes
// the newest record's time. A log that cannot be read (its store is no
// regular file, or another process keeps it locked) raises "Unable to
// connect to event log" at once, its cause in the program log, and the
// pass goes on.

#include <exception>
#include <limits>

#include "engine/check_dispatch.h"
#include "engine/checks/event_log_reading.h"
#include "engine/checks/windows_components.h"
#include "engine/database_module.h"
#include "engine/monitoring_host.h"
#include "engine/monitoring_pass.h"
#include "platform/db/table.h"
#include "platform/runtime/log.h"
#include "platform/winapi/event_log.h"
#include "winadmin/event_log.h"

namespace engine {

namespace {

// The item's limit as stored; false before its first check.
bool storedLimit(MonitoringHost& host, const MonitoringItem& item, rtl::TDateTime& limit) {
  db::TTable& checked = *host.Tables().EventLogChecked;
  if (!checked.Locate("EvnDomainServer", item.serverDomainName + ";" + item.monitorRef))
    return false;
  if (!rtl::TryStrToDateTime(checked.FieldByName("EvnLastChecked").AsString(), limit)) limit = 0;
  return true;
}

// The item's limit, replaced by newest; false at the item's first check.
bool moveLimit(MonitoringHost& host, const MonitoringItem& item, rtl::TDateTime newest,
               rtl::TDateTime& limit) {
  db::TTable& checked = *host.Tables().EventLogChecked;
  const std::string key = item.serverDomainName + ";" + item.monitorRef;
  const std::string newestText = rtl::DateTimeToStr(newest);
  if (checked.Locate("EvnDomainServer", key)) {
    const std::string stored = checked.FieldByName("EvnLastChecked").AsString();
    if (!rtl::TryStrToDateTime(stored, limit)) limit = 0;
    checked.Edit();
    checked.FieldByName("EvnLastChecked").SetAsString(newestText);
    checked.Post();
    return true;
  }
  checked.Append();
  checked.FieldByName("EvnDomainServer").SetAsString(key);
  checked.FieldByName("EvnServer").SetAsString(item.serverName);
  checked.FieldByName("EvnDomain").SetAsString(item.domainName);
  checked.FieldByName("EvnLastChecked").SetAsString(newestText);
  checked.Post();
  return false;
}

void eventLogCheck(CheckContext& context) {
  const MonitoringItem& item = context.Item();
  MonitoringHost& host = context.Host();
  WindowsComponents& components = context.Components();
  if (!CheckServerConnected(host, components, item.domainName, item.serverName)) {
    host.SetStatusText(checkStatusText(item.serverDomainName, "Event Log: " + item.def[0]));
    context.RaiseAlert("Event Log", "Unable to check status of " + item.def[0]);
    return;
  }
  host.SetStatusText(checkStatusText(item.serverDomainName, "Event Log: " + item.def[0]));
  winadmin::TNTEventLog& session = *components.NTEventLog1;
  PointAt(session, item.serverName, item.domainName,
          SetLogonDetails(host, item.serverName, item.domainName));
  // Messages are formatted only where a description filter compares them,
  // for the records the item has not seen.
  rtl::TDateTime messagesAfter = std::numeric_limits<double>::max();
  if (item.def[4] != "*" && !storedLimit(host, item, messagesAfter))
    messagesAfter = std::numeric_limits<double>::max();
  std::vector<EventRecord> records;
  if (SessionRefused(session.ConnectIPC()) || !ReadEventRecords ||
      !ReadEventRecords(session, item.def[0], messagesAfter, records)) {
    // The alert's text is the same for every cause; the log says which.
    if (const std::string problem = winapi::eventlog::lastStoreProblem(); !problem.empty())
      rtl::log::warning("EventLog check of " + item.serverDomainName + ": the " + item.def[0] +
                        " log cannot be read: " + problem);
    context.RaiseAlert("Event Log", "Unable to connect to event log");
    return;
  }
  // The session is closed however the check ends; a failure in between is
  // the pass's to report as the item's alert.
  SessionCloser closer(session);
  // An empty log has seen nothing yet: every record written later is new.
  const rtl::TDateTime newest = records.empty() ? 0 : records.back().generated;
  rtl::TDateTime limit = 0;
  if (!moveLimit(host, item, newest, limit)) return;
  for (const EventRecord& r : records) {
    if (!(r.generated > limit)) continue;
    if (eventPasses(r, item.def[1], item.def[2], item.def[3], item.def[4]))
      context.RaiseAlert("Event Log", item.def[0] + " Log, " + item.def[1] + ", " + item.def[2] +
                                          ", " + item.def[3]);
  }
}

}  // namespace

ENGINE_REGISTER_CHECK(eventlog, "EventLog", eventLogCheck)

}  // namespace engine
