// Process: Def1 is the process name as the performance system names its
// instances, Def2 "Less Than" or "More Than", Def3 the number of instances.
// The k-th further instance of a name is "name#k", so the check looks for
// the one instance whose presence or absence decides.

#include "engine/check_dispatch.h"
#include "engine/monitoring_host.h"
#include "engine/monitoring_pass.h"
#include "platform/runtime/convert.h"

namespace engine {

namespace {

void processCheck(CheckContext& context) {
  const MonitoringItem& item = context.Item();
  MonitoringHost& host = context.Host();
  host.SetStatusText(checkStatusText(item.serverDomainName, "Processes: " + item.def[0]));
  const std::int32_t count = rtl::StrToInt(item.def[2]);
  const bool lessThan = item.def[1] == "Less Than";
  std::string instance = item.def[0];
  if (lessThan && count > 1) instance += "#" + std::to_string(count - 1);
  if (!lessThan && count > 0) instance += "#" + std::to_string(count);
  double value = -1;
  if (!host.counterValue(item.serverName + "\\Process(" + instance + ")\\Thread Count", value))
    value = -1;
  if (lessThan && !(value >= 1))
    context.RaiseAlert("Process Monitor",
                       "Less than " + item.def[2] + " instances of " + item.def[0] + " running");
  else if (item.def[1] == "More Than" && value > 0)
    context.RaiseAlert("Process Monitor",
                       "More than " + item.def[2] + " instances of " + item.def[0] + " running");
}

}  // namespace

ENGINE_REGISTER_CHECK(process, "Process", processCheck)

}  // namespace engine
