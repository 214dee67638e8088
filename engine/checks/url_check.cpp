// URL: a GET of "http://" + Def1 (redirects followed) whose final page must
// contain Def2, letter case counting. The outcome is judged once the
// request has returned, on the pass's thread: at most one alert per item.

#include <string>

#include "engine/check_dispatch.h"
#include "engine/checks/network_probes.h"
#include "engine/monitoring_host.h"
#include "engine/monitoring_pass.h"
#include "platform/runtime/log.h"

namespace engine {

namespace {

void urlCheck(CheckContext& context) {
  const MonitoringItem& item = context.Item();
  context.Host().SetStatusText(checkStatusText(item.serverDomainName, "URL: http://" + item.def[0]));
  NetworkProbes& probes = context.Probes();
  const NetworkProbes::UrlOutcome outcome =
      probes.FetchUrl("http://" + item.def[0], [&context] { return context.StopRequested(); });
  if (outcome.interrupted) {
    rtl::log::info("URL check of " + item.serverDomainName + ": the request was interrupted");
    return;
  }
  if (outcome.failed) {
    context.RaiseAlert("URL", "Http://" + item.def[0] + ", " + outcome.error);
    return;
  }
  // An empty text is never "contained": such an item always alerts.
  if (item.def[1].empty() || outcome.body.find(item.def[1]) == std::string::npos)
    context.RaiseAlert("URL", "Http://" + item.def[0] + " did not provide correct responce");
}

}  // namespace

ENGINE_REGISTER_CHECK(url, "URL", urlCheck)

}  // namespace engine
