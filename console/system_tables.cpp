#include "console/system_tables.h"

#include "engine/database_module.h"
#include "platform/db/table.h"

namespace console {

void TSystemTables::loadInfo() {
  if (infoLoaded_) return;
  for (auto& row : module_.SystemInfo->Rows({1, 2, 3, 4, 5, 6}))
    info_.push_back({std::move(row[0]), std::move(row[1]), std::move(row[2]), std::move(row[3]),
                     std::move(row[4]), std::move(row[5])});
  // The first row of a key wins, as a locate finds it.
  for (const Info& info : info_) {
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
  for (auto& row : module_.CurrentMonitoringItems->Rows({1, 2, 3})) {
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

bool TSystemTables::monitoredKey(const std::string& key) {
  loadItems();
  return itemKeys_.count(key) > 0;
}

bool TSystemTables::monitoredName(const std::string& name) {
  loadItems();
  return itemNames_.count(name) > 0;
}

void TSystemTables::loadMaintenance() {
  if (maintenanceLoaded_) return;
  for (auto& row : module_.MaintenanceMode->Rows({1, 2})) {
    maintenanceKeys_.insert(std::move(row[0]));
    maintenanceNames_.insert(std::move(row[1]));
  }
  maintenanceLoaded_ = true;
}

bool TSystemTables::maintenanceKey(const std::string& key) {
  loadMaintenance();
  return maintenanceKeys_.count(key) > 0;
}

bool TSystemTables::maintenanceName(const std::string& name) {
  loadMaintenance();
  return maintenanceNames_.count(name) > 0;
}

void TSystemTables::loadDevices() {
  if (devicesLoaded_) return;
  for (auto& row : module_.GenericDevice->Rows({1, 2, 5}))
    devices_.push_back({std::move(row[0]), std::move(row[1]), std::move(row[2])});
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
    for (auto& row : module_.AlertingServersFiltered->Rows({2}))
      openAlerts_.push_back(std::move(row[0]));
    alertsLoaded_ = true;
  }
  return openAlerts_;
}

}  // namespace console
