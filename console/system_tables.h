#pragma once
// What the system views read of the database, each table read once, whole
// (db::TTable::Rows), at its first use during one refresh, and matched in
// memory: a refresh costs one statement per table, not a few locates per
// entry. A look-up answers as the table's Locate would: the first row in
// table order, texts compared exactly.

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace db {
class TTable;
}
namespace engine {
class TForm20;
}

namespace console {

class TSystemTables {
 public:
  // A row of "SystemInfo".
  struct Info {
    std::string key, name, domain, type, os, comment;
  };
  // The system of a row of "CurrentMonitoringItems".
  struct Item {
    std::string key, name, domain;
  };
  // A row of "GenericDevice".
  struct Device {
    std::string hostName, domain, image;
  };

  explicit TSystemTables(engine::TForm20& module) : module_(module) {}
  // Only what concerns the systems named (ServerName, ConectServer) or
  // keyed (ServerDomainName) here is read: a look-up of any other system
  // answers as if it had no rows. For a refresh of a few systems of a large
  // network.
  struct Scope {
    std::vector<std::string> names, keys;
  };
  TSystemTables(engine::TForm20& module, Scope scope)
      : module_(module), scope_(std::move(scope)), scoped_(true) {}

  // "SystemInfo" by ServerDomainName, and by ServerName.
  const Info* infoByKey(const std::string& key);
  const Info* infoByName(const std::string& name);
  // "CurrentMonitoringItems", each system (key, name, domain) once, where
  // its first row stands in table order; whether a
  // ServerDomainName or a ServerName has items.
  const std::vector<Item>& items();
  bool monitoredKey(const std::string& key);
  bool monitoredName(const std::string& name);
  // "MaintenanceMode" by ServerDomainName and by ServerName.
  bool maintenanceKey(const std::string& key);
  bool maintenanceName(const std::string& name);
  // "GenericDevice", in table order, and by DeviceHostName.
  const std::vector<Device>& devices();
  const Device* device(const std::string& hostName);
  // The ConectServer of every open alert ("AlertingServersFiltered").
  const std::vector<std::string>& openAlertSystems();

 private:
  void loadInfo();
  void loadItems();
  void loadMaintenance();
  void loadDevices();

  // Whether value is one of the scope's keys (else names).
  bool inScope(const std::string& value, bool key);
  // Which of the scope's keys (or names) table's field holds, asked once.
  struct Presence {
    bool asked = false;
    std::unordered_set<std::string> values;
  };
  bool present(Presence& presence, db::TTable& table, std::string_view field, bool key,
               const std::string& value);

  // The rows of table, whole or within the scope.
  std::vector<std::vector<std::string>> read(db::TTable& table, const std::vector<int>& fields,
                                             bool distinct = false);

  engine::TForm20& module_;
  Scope scope_;
  bool scoped_ = false;
  bool infoLoaded_ = false, itemsLoaded_ = false, maintenanceLoaded_ = false,
       devicesLoaded_ = false, alertsLoaded_ = false;
  std::vector<Info> info_;
  std::unordered_map<std::string, const Info*> infoByKey_, infoByName_;
  std::vector<Item> items_;
  std::unordered_set<std::string> itemKeys_, itemNames_;
  std::unordered_set<std::string> maintenanceKeys_, maintenanceNames_;
  std::vector<Device> devices_;
  std::unordered_map<std::string, const Device*> deviceByName_;
  std::vector<std::string> openAlerts_;
  std::unordered_set<std::string> scopeKeys_, scopeNames_;
  Presence itemKeysPresent_, itemNamesPresent_, maintenanceKeysPresent_, maintenanceNamesPresent_;
};

}  // namespace console
