#include "engine/update_web.h"

#include <exception>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/database_module.h"
#include "engine/engine_window.h"
#include "platform/db/transaction_scope.h"

namespace engine {

namespace {

struct Status {
  std::string status, alert, time;
  bool operator==(const Status&) const = default;
};

void writeStatus(db::TTable& overview, const Status& s) {
  overview.Fields[overview_field::kStatus].SetAsString(s.status);
  overview.Fields[overview_field::kAlert].SetAsString(s.alert);
  overview.Fields[overview_field::kTime].SetAsString(s.time);
}

// A system's status from its open alerts (fields 1, 4, 5, 7 of the open
// alerts' view, in its order) and the maintenance table's keys.
class Statuses {
 public:
  Statuses(std::vector<std::vector<std::string>> openAlerts,
           std::vector<std::vector<std::string>> maintenanceKeys) {
    // The first open alert of each system, as a locate in the view finds it.
    for (auto& alert : openAlerts) {
      if (alerting_.count(alert[0])) continue;
      alerting_.emplace(alert[0], Status{"", std::move(alert[3]), alert[1] + " " + alert[2]});
    }
    for (auto& row : maintenanceKeys) inMaintenance_.insert(std::move(row[0]));
  }
  Status of(const std::string& key) const {
    auto alert = alerting_.find(key);
    const bool isAlerting = alert != alerting_.end();
    if (inMaintenance_.count(key))
      return isAlerting ? Status{"Maint", alert->second.alert, alert->second.time}
                        : Status{"Maint", "-", "-"};
    if (isAlerting) return Status{"Alert", alert->second.alert, alert->second.time};
    return Status{"OK", "-", "-"};
  }

 private:
  std::unordered_map<std::string, Status> alerting_;
  std::unordered_set<std::string> inMaintenance_;
};

// Writes the statuses that changed, each row found by its reference.
void writeStatuses(db::TTable& overview,
                   const std::vector<std::pair<const std::string*, Status>>& updates) {
  const std::string refField = overview.Fields[overview_field::kRef].FieldName();
  for (const auto& [ref, status] : updates) {
    if (!overview.Locate(refField, *ref)) continue;
    overview.Edit();
    writeStatus(overview, status);
    overview.Post();
  }
}

}  // namespace

// Every table is read once, whole, and the rows are matched in memory: the
// cost grows with the number of items, not with items times systems. Only
// rows whose text changes are written, in one transaction, and a rebuild
// that changes nothing writes nothing; the result is the same as adding,
// deleting and rewriting row by row in table order.
void rebuildOverView(TForm20& module) {
  db::TTable& items = *module.CurrentMonitoringItems;
  db::TTable& overview = *module.OverView;
  db::TTable& maintenance = *module.MaintenanceMode;
  db::TTable& openAlerts = *module.AlertingServersFiltered;
  // The pass, the web console's refresh and the console may rebuild at
  // the same moment; without the lock both would add the same new system.
  auto rebuilding = overview.Lock();

  const int maintenanceKey = maintenance.FieldByName("ServerDomainName").Index();
  const Statuses statuses(openAlerts.Rows({1, 4, 5, 7}), maintenance.Rows({maintenanceKey}));

  // Each system once, however many items it has.
  const std::vector<std::vector<std::string>> systems = items.DistinctRows({1, 2, 3});
  std::unordered_set<std::string> withItems;
  for (const auto& item : systems) withItems.insert(item[0]);
  const std::vector<std::vector<std::string>> rows =
      overview.Rows({overview_field::kRef, overview_field::kKey, overview_field::kStatus,
                     overview_field::kAlert, overview_field::kTime});

  // What changes: new systems (in the order the items name them), systems
  // gone, and statuses that differ.
  struct Insert {
    const std::vector<std::string>* item;
    Status status;
  };
  std::vector<Insert> inserts;
  std::unordered_set<std::string> listed;
  for (const auto& row : rows) listed.insert(row[1]);
  for (const auto& item : systems)
    if (listed.insert(item[0]).second) inserts.push_back({&item, statuses.of(item[0])});
  std::vector<const std::string*> deletes;
  std::vector<std::pair<const std::string*, Status>> updates;
  for (const auto& row : rows) {
    if (!withItems.count(row[1])) {
      deletes.push_back(&row[0]);
      continue;
    }
    Status status = statuses.of(row[1]);
    if (!(status == Status{row[2], row[3], row[4]}))
      updates.emplace_back(&row[0], std::move(status));
  }
  if (inserts.empty() && deletes.empty() && updates.empty()) return;

  const std::string refField = overview.Fields[overview_field::kRef].FieldName();
  // One transaction (unless the caller has one open already), so readers
  // see the overview before or after the rebuild, never half of it.
  db::TransactionScope writing(overview.Database());
  // 1. A row for every system with items.
  for (const Insert& insert : inserts) {
    const std::vector<std::string>& item = *insert.item;
    overview.Insert();
    overview.Fields[overview_field::kKey].SetAsString(item[0]);
    overview.Fields[overview_field::kServer].SetAsString(item[1]);
    overview.Fields[overview_field::kDomain].SetAsString(item[2]);
    writeStatus(overview, insert.status);
    overview.Post();
  }
  // 2. None for a system without items.
  for (const std::string* ref : deletes)
    if (overview.Locate(refField, *ref)) overview.Delete();
  // 3. The status of each.
  writeStatuses(overview, updates);
  writing.Commit();
  overview.FlushBuffers();
}

void refreshOverViewStatus(TForm20& module, const std::vector<std::string>& keys) {
  if (keys.empty()) return;
  db::TTable& overview = *module.OverView;
  db::TTable& maintenance = *module.MaintenanceMode;
  db::TTable& openAlerts = *module.AlertingServersFiltered;
  auto rebuilding = overview.Lock();
  // Only these systems' rows are read, each table through its index on
  // the system.
  const std::string keyField = overview.Fields[overview_field::kKey].FieldName();
  const int maintenanceKey = maintenance.FieldByName("ServerDomainName").Index();
  const Statuses statuses(openAlerts.RowsWhere({1, 4, 5, 7}, "ConectDomainServer", keys),
                          maintenance.RowsWhere({maintenanceKey}, "ServerDomainName", keys));
  const std::vector<std::vector<std::string>> rows =
      overview.RowsWhere({overview_field::kRef, overview_field::kKey, overview_field::kStatus,
                          overview_field::kAlert, overview_field::kTime},
                         keyField, keys);
  std::vector<std::pair<const std::string*, Status>> updates;
  for (const auto& row : rows) {
    Status status = statuses.of(row[1]);
    if (!(status == Status{row[2], row[3], row[4]}))
      updates.emplace_back(&row[0], std::move(status));
  }
  if (updates.empty()) return;
  db::TransactionScope writing(overview.Database());
  writeStatuses(overview, updates);
  writing.Commit();
  overview.FlushBuffers();
}

void TEngine::updateweb() {
  if (Form20) rebuildOverView(*Form20);
}

}  // namespace engine
