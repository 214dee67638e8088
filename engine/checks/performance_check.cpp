// Performance: the counter Def3 of object Def1 (instance Def2, "-" for
// none) compared by Def4 (">", "<", "=", "<>") with the threshold Def5. The
// value is the counter host's, sampled at the pass's start.

#include "engine/check_dispatch.h"
#include "engine/checks/windows_components.h"
#include "engine/monitoring_host.h"
#include "engine/monitoring_pass.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/log.h"
#include "winadmin/server_info.h"

namespace engine {

namespace {

std::string counterPath(const MonitoringItem& item) {
  if (item.def[1] == "-") return item.serverName + "\\" + item.def[0] + "\\" + item.def[2];
  return item.serverName + "\\" + item.def[0] + "(" + item.def[1] + ")\\" + item.def[2];
}

void compare(CheckContext& context, double value, double threshold) {
  const MonitoringItem& item = context.Item();
  const std::string& op = item.def[3];
  const std::string subject = item.def[0] + ", " + item.def[1] + ", " + item.def[2];
  const std::string shown = rtl::FloatToStr(value);
  const char* type = "Performance Monitor";
  if (op == ">" && value > threshold)
    context.RaiseAlert(type, subject + " > " + item.def[4] + ".   Monitored Value: " + shown);
  else if (op == "<" && value < threshold)
    context.RaiseAlert(type, subject + " < " + item.def[4] + ".   Monitored Value: " + shown);
  else if (op == "=" && value == threshold)
    context.RaiseAlert(type, subject + " = " + item.def[4] + ".  Monitored Value: " + shown);
  else if (op == "<>" && value != threshold)
    context.RaiseAlert(type, subject + " <> " + item.def[4] + ".   Monitored Value: " + shown);
}

void performanceCheck(CheckContext& context) {
  const MonitoringItem& item = context.Item();
  MonitoringHost& host = context.Host();
  host.SetStatusText(checkStatusText(
      item.serverDomainName, "Performance: " + item.def[0] + ", " + item.def[1] + ", " + item.def[2]));
  WindowsComponents& components = context.Components();
  if (!CheckServerConnected(host, components, item.domainName, item.serverName)) {
    context.RaiseAlert("Performance", "Unable to check status of " + item.def[0]);
    return;
  }
  winadmin::TNTServerInfo& session = *components.NTServerInfo1;
  PointAt(session, item.serverName, item.domainName,
          SetLogonDetails(host, item.serverName, item.domainName));
  if (SessionRefused(session.ConnectIPC())) {
    context.RaiseAlert("Performance Monitor", "Unable to check status of " + item.def[0]);
    return;
  }
  SessionCloser closer(session);
  double value = -1;
  const std::string path = counterPath(item);
  if (!host.counterValue(path, value)) {
    value = -1;
    context.RaiseAlert("Performance", "Unable to Find Monitoring Item " + path + ".");
  }
  // The threshold is read once the counter was looked up: a counter that
  // is missing is told first, whatever the threshold holds.
  compare(context, value, rtl::StrToFloat(item.def[4]));
}

}  // namespace

ENGINE_REGISTER_CHECK(performance, "Performance", performanceCheck)

}  // namespace engine
