#pragma once
// The layout of the sixteen tables of the database: every table, its fields
// in position order and its indexes. This is the one place where the layout
// is fixed; the database module creates missing tables from it.

#include <string>
#include <string_view>
#include <vector>

#include "platform/db/database.h"

namespace engine::schema {

// The secondary index of "CurrentMonitoringItems" that the database module
// selects on its main table object: by system key, then check type.
inline constexpr std::string_view kByServerTypeIndex = "ByServerType";

// Every table, in the order of the table layouts: "CurrentMonitoringItems",
// "AlertingServers", "AlertingMonitors", "DoubleKnock", "EventLogChecked",
// "MaintenanceMode", "OverView", "ConnectAs", "SystemInfo", "GenericDevice",
// "Notifications", "MonitoringItemsRepository",
// "MonitoringItemsRepositoryItems", "NotificationItemsRepository",
// "NotificationItemsRepositoryItems", "SNMPData".
const std::vector<db::TTableDef>& tableDefinitions();

// Creates each table that the database lacks, with its indexes, and adds a
// missing index to a table that exists; rows and tables already there are
// left as they are. Returns the names of the tables it created, in the order
// above. Connects the database when needed; a failure raises
// db::EDatabaseError.
std::vector<std::string> createMissingTables(db::TDatabase& database);

}  // namespace engine::schema
