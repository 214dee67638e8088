/*
 * Builds each table definition afresh on every call, with the auto-increment row reference as
 * field 0, which CreateTable insists on, and the data fields after it in a fixed order.
 */
#pragma once
// The table layouts the database tests and benchmarks use: the program's
// monitoring items, alerts and double-knock tables.

#include "platform/db/database.h"

namespace db_test {

inline db::TTableDef itemsDef() {
  // The index names two fields that only the loop below adds; CreateTable refuses an index on a
  // field the definition lacks.
  db::TTableDef d{"CurrentMonitoringItems",
                  {{"MonitorRef", db::TFieldType::ftAutoInc}},
                  {{"ByServerType", "ServerDomainName;MonitorType"}}};
  for (const char* f : {"ServerDomainName", "ServerName", "DomainName", "MonitorType", "Def1",
                        "Def2", "Def3", "Def4", "Def5"})
    d.Fields.push_back({f, db::TFieldType::ftString});
  return d;
}

inline db::TTableDef alertsDef() {
  db::TTableDef d{"AlertingServers", {{"AlertRef", db::TFieldType::ftAutoInc}}, {}};
  // Order matters: tests fill rows by position from field 1 and reach Accepted as field 8.
  for (const char* f : {"ConectDomainServer", "ConectServer", "ConnectDomain", "Time", "Date",
                        "AlertType", "Responce", "Accepted", "AlertMonitorRef"})
    d.Fields.push_back({f, db::TFieldType::ftString});
  return d;
}

inline db::TTableDef knockDef() {
  // KnockCount, field 5, is the one integer data field, so setting it to a non-numeric text
  // throws.
  return {"DoubleKnock",
          {{"TableRef", db::TFieldType::ftAutoInc},
           {"KnockDomainServer", db::TFieldType::ftString},
           {"KnockServer", db::TFieldType::ftString},
           {"KnockDomain", db::TFieldType::ftString},
           {"MonitorRef", db::TFieldType::ftString},
           {"KnockCount", db::TFieldType::ftInteger}},
          {}};
}

}  // namespace db_test
