#include "engine/update_web.h"

#include <string>

#include "engine/database_module.h"
#include "engine/engine_window.h"

namespace engine {

void rebuildOverView(TForm20& module) {
  db::TTable& items = *module.CurrentMonitoringItems;
  db::TTable& overview = *module.OverView;
  db::TTable& maintenance = *module.MaintenanceMode;
  db::TTable& openAlerts = *module.AlertingServersFiltered;
  // The pass, the web console's refresh and the console may rebuild at
  // the same moment; without the lock both would add the same new system.
  auto rebuilding = overview.Lock();

  // 1. A row for every system with items.
  for (items.First(); !items.Eof(); items.Next()) {
    const std::string key = items.Fields[1].AsString();
    if (overview.Locate("ServerDomainName", key)) continue;
    overview.Insert();
    overview.Fields[1].SetAsString(key);
    overview.Fields[2].SetAsString(items.Fields[2].AsString());
    overview.Fields[3].SetAsString(items.Fields[3].AsString());
    overview.Post();
    overview.FlushBuffers();
  }

  // 2. None for a system without items.
  overview.First();
  while (!overview.Eof()) {
    if (items.Locate("ServerDomainName", overview.Fields[1].AsString()))
      overview.Next();
    else
      overview.Delete();
  }

  // 3. The status of each.
  for (overview.First(); !overview.Eof(); overview.Next()) {
    openAlerts.Refresh();
    const std::string key = overview.Fields[1].AsString();
    const bool inMaintenance = maintenance.Locate("ServerDomainName", key);
    const bool alerting = openAlerts.Locate("ConectDomainServer", key);
    overview.Edit();
    if (inMaintenance) {
      overview.Fields[4].SetAsString("Maint");
      overview.Fields[5].SetAsString(alerting ? openAlerts.Fields[7].AsString() : "-");
      overview.Fields[6].SetAsString(
          alerting ? openAlerts.Fields[4].AsString() + " " + openAlerts.Fields[5].AsString() : "-");
    } else if (alerting) {
      overview.Fields[4].SetAsString("Alert");
      overview.Fields[5].SetAsString(openAlerts.Fields[7].AsString());
      overview.Fields[6].SetAsString(openAlerts.Fields[4].AsString() + " " +
                                     openAlerts.Fields[5].AsString());
    } else {
      overview.Fields[4].SetAsString("OK");
      overview.Fields[5].SetAsString("-");
      overview.Fields[6].SetAsString("-");
    }
    overview.Post();
    overview.FlushBuffers();
  }
}

void TEngine::updateweb() {
  if (Form20) rebuildOverView(*Form20);
}

}  // namespace engine
