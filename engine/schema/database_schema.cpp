#include "engine/schema/database_schema.h"

#include <initializer_list>

namespace engine::schema {

namespace {

using db::TFieldType;

// A table whose field 0 is the row reference named ref and whose other
// fields are text, except those named in integers.
db::TTableDef table(const char* name, const char* ref, std::initializer_list<const char*> fields,
                    std::initializer_list<const char*> integers = {},
                    std::vector<db::TIndexDef> indexes = {}) {
  db::TTableDef def{name, {{ref, TFieldType::ftAutoInc}}, std::move(indexes)};
  for (const char* field : fields) {
    TFieldType type = TFieldType::ftString;
    for (const char* integer : integers)
      if (std::string_view(integer) == field) type = TFieldType::ftInteger;
    def.Fields.push_back({field, type});
  }
  return def;
}

std::vector<db::TTableDef> buildDefinitions() {
  return {
      // ByName (here and in SystemInfo): the console redraws a few systems
      // of a large network by their names (the monitored view lists names,
      // whatever the domain).
      table("CurrentMonitoringItems", "MonitorRef",
            {"ServerDomainName", "ServerName", "DomainName", "MonitorType", "Def1", "Def2", "Def3",
             "Def4", "Def5"},
            {},
            {{std::string(kByServerTypeIndex), "ServerDomainName;MonitorType"},
             {"ByName", "ServerName"}}),
      // The indexes below only speed up the locates the pass makes for every
      // item (and the console's by system): without them each is a walk of
      // the whole table, and alerts are never deleted. ByAccepted finds the
      // open alerts (the tray, the overview, the open-alerts views) without
      // reading the accepted ones, however many there are.
      table("AlertingServers", "AlertRef",
            {"ConectDomainServer", "ConectServer", "ConnectDomain", "Time", "Date", "AlertType",
             "Responce", "Accepted", "AlertMonitorRef"},
            {}, {{"BySystem", "ConectDomainServer;Accepted"}, {"ByAccepted", "Accepted"}}),
      table("AlertingMonitors", "TableRef", {"monitemref"}, {}, {{"ByItem", "monitemref"}}),
      table("DoubleKnock", "TableRef",
            {"KnockDomainServer", "KnockServer", "KnockDomain", "MonitorRef", "KnockCount"},
            {"KnockCount"}, {{"ByItem", "MonitorRef", true}}),
      table("EventLogChecked", "TableRef",
            {"EvnDomainServer", "EvnServer", "EvnDomain", "EvnLastChecked"}),
      table("MaintenanceMode", "TableRef", {"ServerDomainName", "ServerName", "MaintDomain"}, {},
            {{"BySystem", "ServerDomainName"}, {"BySystemAnyCase", "ServerDomainName", true}}),
      table("OverView", "TableRef",
            {"ServerDomainName", "OverServer", "OverDomain", "OverStatus", "OverAlert",
             "OverAlertTime"},
            {}, {{"BySystem", "ServerDomainName"}}),
      table("ConnectAs", "TableRef",
            {"ConectDomainServer", "ConnectAsServer", "ConnectAsDomain", "ConnectAsUser",
             "ConnectAsPassword"}),
      table("SystemInfo", "TableRef",
            {"ServerDomainName", "ServerName", "SysDomain", "SysType", "SysOS", "SysComment"}, {},
            {{"BySystem", "ServerDomainName"}, {"ByName", "ServerName"}}),
      table("GenericDevice", "TableRef",
            {"DeviceHostName", "DeviceDomain", "DeviceAddress", "DeviceCategory", "DeviceImage"},
            {"DeviceImage"}),
      table(
          "Notifications", "TableRef",
          {"NotDomainServer", "NotServer", "NotDomain", "NotType", "NotDef1", "NotDef2", "NotDef3",
           "NotDef4", "NotDef5", "NotDef6", "NotDef7", "NotDef8", "NotDef9", "NotDef10"}),
      table("MonitoringItemsRepository", "TableRef", {"MonItemsRepName", "MonItemsRepComment"}),
      table("MonitoringItemsRepositoryItems", "TableRef",
            {"MonRepItemName", "MonRepItemType", "MonRepDef1", "MonRepDef2", "MonRepDef3",
             "MonRepDef4", "MonRepDef5"}),
      table("NotificationItemsRepository", "TableRef", {"NotItemsRepName", "NotItemsRepComment"}),
      table("NotificationItemsRepositoryItems", "TableRef",
            {"NotRepItemName", "NotRepItemType", "NotRepDef1", "NotRepDef2", "NotRepDef3",
             "NotRepDef4", "NotRepDef5", "NotRepDef6", "NotRepDef7", "NotRepDef8", "NotRepDef9",
             "NotRepDef10"}),
      table("SNMPData", "TableRef", {"Manu", "Enterprise", "Trap", "Descrp", "UserAdded"}),
  };
}

}  // namespace

const std::vector<db::TTableDef>& tableDefinitions() {
  static const std::vector<db::TTableDef> definitions = buildDefinitions();
  return definitions;
}

std::vector<std::string> createMissingTables(db::TDatabase& database) {
  std::vector<std::string> created;
  for (const db::TTableDef& def : tableDefinitions())
    if (database.CreateTable(def)) created.push_back(def.Name);
  return created;
}

}  // namespace engine::schema
