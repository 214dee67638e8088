/*
 * Answers what the database knows about systems: their information, monitored items, maintenance,
 * devices and open alerts. Each table is read when first asked for and then served from memory,
 * guarded by its own loaded flag. Without a scope whole tables are read; with one, only the rows
 * that match its keys or names. Bulk loads go through read, while yes-or-no questions about values
 * in the scope go through present, which avoids loading rows.
 */
#include "console/system_tables.h"

#include "engine/database_module.h"
#include "platform/db/table.h"

#include <algorithm>
#include <unordered_set>

namespace console {

std::vector<std::vector<std::string>> TSystemTables::read(db::TTable& table,
                                                          const std::vector<int>& fields,
                                                          bool distinct) {
  if (!scoped_) return distinct ? table.DistinctRows(fields) : table.Rows(fields);
  // The rows by key and by name, each row once, in the order of their
  // references (a look-up still finds a key's first row).
  const std::string keyField = table.FindField("ServerDomainName") ? "ServerDomainName" : "";
  // The name column differs from table to table, and the first one found is used. A table with
  // neither a key nor a name column gives no rows within a scope.
  const std::string nameField = table.FindField("ServerName")       ? "ServerName"
                                : table.FindField("ConectServer")   ? "ConectServer"
                                : table.FindField("DeviceHostName") ? "DeviceHostName"
                                                                    : "";
  // Column 0, the row's reference, is put in front for sorting and for spotting duplicates, and is
  // removed again before the row is returned: fields {1, 2} are fetched as {0, 1, 2}.
  std::vector<int> withRef{0};
  withRef.insert(withRef.end(), fields.begin(), fields.end());
  std::vector<std::vector<std::string>> found;
  if (!keyField.empty() && !scope_.keys.empty())
    found = table.RowsWhere(withRef, keyField, scope_.keys);
  if (!nameField.empty() && !scope_.names.empty())
    for (auto& row : table.RowsWhere(withRef, nameField, scope_.names))
      found.push_back(std::move(row));
  std::vector<std::vector<std::string>> rows;
  std::unordered_set<std::string> refs, combinations;
  // References are texts, so the shorter one comes first and equal lengths compare by character.
  // That puts "9" before "10", as numbers would be.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a[0].size() != b[0].size() ? a[0].size() < b[0].size() : a[0] < b[0];
  });
  for (auto& row : found) {
    // A row that matches by key and by name was fetched twice; the second copy is dropped here.
    if (!refs.insert(row[0]).second) continue;
    row.erase(row.begin());
    if (distinct) {
      std::string combination;
      // The zero character ends each value, so that "ab", "c" and "a", "bc" remain different
      // combinations.
      for (const std::string& v : row) combination += v + '\0';
      if (!combinations.insert(combination).second) continue;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void TSystemTables::loadInfo() {
  if (infoLoaded_) return;
  for (auto& row : read(*module_.SystemInfo, {1, 2, 3, 4, 5, 6}))
    info_.push_back({std::move(row[0]), std::move(row[1]), std::move(row[2]), std::move(row[3]),
                     std::move(row[4]), std::move(row[5])});
  // The first row of a key wins, as a locate finds it.
  for (const Info& info : info_) {
    // The maps point into info_, so they are built only once it is complete: a later push_back
    // could move the elements and leave the pointers dangling. emplace ignores a key that is
    // already there.
    infoByKey_.emplace(info.key, &info);
    infoByName_.emplace(info.name, &info);
  }
  infoLoaded_ = true;
}

const TSystemTables::Info* TSystemTables::infoByKey(const std::string& key) {
  loadInfo();
  auto it = infoByKey_.find(key);
  return it == infoByKey_.end() ? nullptr : it->second;
}

const TSystemTables::Info* TSystemTables::infoByName(const std::string& name) {
  loadInfo();
  auto it = infoByName_.find(name);
  return it == infoByName_.end() ? nullptr : it->second;
}

void TSystemTables::loadItems() {
  if (itemsLoaded_) return;
  // A system has a few items: its rows are read once per system.
  for (auto& row : read(*module_.CurrentMonitoringItems, {1, 2, 3}, true)) {
    // Both sets take copies before the next statement moves the strings out of the row.
    itemKeys_.insert(row[0]);
    itemNames_.insert(row[1]);
    items_.push_back({std::move(row[0]), std::move(row[1]), std::move(row[2])});
  }
  itemsLoaded_ = true;
}

const std::vector<TSystemTables::Item>& TSystemTables::items() {
  loadItems();
  return items_;
}

// False sends the caller to the loaded rows, either because there is no scope or because the value
// lies outside it. The look-up set is built from the scope's list at the first question.
bool TSystemTables::inScope(const std::string& value, bool key) {
  if (!scoped_) return false;
  std::unordered_set<std::string>& set = key ? scopeKeys_ : scopeNames_;
  const std::vector<std::string>& values = key ? scope_.keys : scope_.names;
  if (set.empty() && !values.empty()) set.insert(values.begin(), values.end());
  return set.count(value) > 0;
}

bool TSystemTables::present(Presence& presence, db::TTable& table, std::string_view field, bool key,
                            const std::string& value) {
  // The first question asks the table about all the scope's values at once, so 200 systems cost
  // one query. Afterwards table, field and kind are ignored, so each Presence has to stay with one
  // combination of them.
  if (!presence.asked) {
    presence.values = table.ValuesPresent(field, key ? scope_.keys : scope_.names);
    presence.asked = true;
  }
  return presence.values.count(value) > 0;
}

// Within the scope, whether a system has items is asked of the key or the
// name alone (an index answers): a system's rows are not read for it.
bool TSystemTables::monitoredKey(const std::string& key) {
  // Once the rows are in memory they answer without a query, hence the test of itemsLoaded_ first.
  if (!itemsLoaded_ && inScope(key, true))
    return present(itemKeysPresent_, *module_.CurrentMonitoringItems, "ServerDomainName", true,
                   key);
  loadItems();
  return itemKeys_.count(key) > 0;
}

bool TSystemTables::monitoredName(const std::string& name) {
  if (!itemsLoaded_ && inScope(name, false))
    return present(itemNamesPresent_, *module_.CurrentMonitoringItems, "ServerName", false, name);
  loadItems();
  return itemNames_.count(name) > 0;
}

void TSystemTables::loadMaintenance() {
  if (maintenanceLoaded_) return;
  for (auto& row : read(*module_.MaintenanceMode, {1, 2})) {
    maintenanceKeys_.insert(std::move(row[0]));
    maintenanceNames_.insert(std::move(row[1]));
  }
  maintenanceLoaded_ = true;
}

bool TSystemTables::maintenanceKey(const std::string& key) {
  // Works as monitoredKey does, with a Presence of its own, because the answers belong to a
  // different table.
  if (!maintenanceLoaded_ && inScope(key, true))
    return present(maintenanceKeysPresent_, *module_.MaintenanceMode, "ServerDomainName", true,
                   key);
  loadMaintenance();
  return maintenanceKeys_.count(key) > 0;
}

bool TSystemTables::maintenanceName(const std::string& name) {
  if (!maintenanceLoaded_ && inScope(name, false))
    return present(maintenanceNamesPresent_, *module_.MaintenanceMode, "ServerName", false, name);
  loadMaintenance();
  return maintenanceNames_.count(name) > 0;
}

void TSystemTables::loadDevices() {
  if (devicesLoaded_) return;
  for (auto& row : read(*module_.GenericDevice, {1, 2, 5}))
    devices_.push_back({std::move(row[0]), std::move(row[1]), std::move(row[2])});
  // Built after devices_ is complete, since it holds pointers into it. Of two devices with the
  // same host name the first is found.
  for (const Device& device : devices_) deviceByName_.emplace(device.hostName, &device);
  devicesLoaded_ = true;
}

const std::vector<TSystemTables::Device>& TSystemTables::devices() {
  loadDevices();
  return devices_;
}

const TSystemTables::Device* TSystemTables::device(const std::string& hostName) {
  loadDevices();
  auto it = deviceByName_.find(hostName);
  return it == deviceByName_.end() ? nullptr : it->second;
}

const std::vector<std::string>& TSystemTables::openAlertSystems() {
  if (!alertsLoaded_) {
    for (auto& row : read(*module_.AlertingServersFiltered, {2}))
      openAlerts_.push_back(std::move(row[0]));
    // The flag marks the load, not the list's content, so a table without open alerts is not read
    // again at each call. If read throws, the flag stays unset and the next call tries again.
    alertsLoaded_ = true;
  }
  return openAlerts_;
}

}  // namespace console
