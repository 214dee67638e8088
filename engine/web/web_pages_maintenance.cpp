// Switching a system's maintenance mode from the web console: the pass
// skips systems in maintenance, so the switch adds or removes the system's
// "MaintenanceMode" row and brings the console and the overview up to date.
// A key that no monitoring item and no known system has adds nothing.

#include <mutex>
#include <string>

#include "engine/database_module.h"
#include "engine/web/web_console_form.h"

namespace engine {

namespace {

// Two requests switching at once would both find no row and both add one.
std::mutex maintenanceSwitching;

}  // namespace

void TfmHTTPServerMain::SwitchMaintenanceMode(TWebPage& HTML, const std::string& key) {
  if (Form20) {
    std::lock_guard lock(maintenanceSwitching);
    db::TTable& maintenance = *Form20->MaintenanceMode;
    if (maintenance.Locate("ServerDomainName", key)) {
      maintenance.Delete();
    } else if (Form20->CurrentMonitoringItems->Locate("ServerDomainName", key) ||
               Form20->SystemInfo->Locate("ServerDomainName", key)) {
      // Only a system the program knows: any query text would otherwise
      // add a row for no system at all.
      const auto [domain, server] = splitSystemKey(key);
      maintenance.Insert();
      maintenance.FieldByName("ServerDomainName").SetAsString(key);
      maintenance.FieldByName("ServerName").SetAsString(server);
      maintenance.FieldByName("MaintDomain").SetAsString(domain);
      maintenance.Post();
    }
  }
  web_effects::refreshConsoleViews();
  web_effects::resetConsoleAlertPanel();
  web_effects::updateWeb();
  CreateServerDetailPage(HTML, key);
}

}  // namespace engine
