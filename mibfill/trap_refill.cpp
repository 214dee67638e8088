/*
 * Replaces the built-in rows of the table in one transaction: a first pass deletes them, a second
 * appends the current definitions. The caller supplies an open table that belongs to a database.
 */
#include "mibfill/trap_refill.h"

#include "mibfill/trap_definitions.h"

namespace mibfill {

namespace {

constexpr int kUserAddedField = 5;

}  // namespace

bool isUserAdded(const db::TTable& snmpData) {
  return snmpData.Fields[kUserAddedField].AsString() == "True";
}

RefillResult refillTrapTable(db::TTable& snmpData) {
  db::TDatabase* database = snmpData.Database();
  if (!snmpData.Active() || !database)
    throw db::EDatabaseError("Cannot perform this operation on a closed dataset");
  RefillResult result;
  database->StartTransaction();
  try {
    snmpData.First();
    while (!snmpData.Eof()) {
      if (isUserAdded(snmpData)) {
        ++result.Kept;
        snmpData.Next();
      } else {
        // The cursor moves on to the row that followed.
        snmpData.Delete();
        ++result.Deleted;
      }
    }
    // Appending waits until the scan is over: the new rows leave field 5 empty, so the loop above
    // would delete them.
    for (const TrapDefinition& def : builtInTrapDefinitions()) {
      snmpData.Append();
      snmpData.Fields[1].SetAsString(def.Manu);
      snmpData.Fields[2].SetAsString(def.Enterprise);
      snmpData.Fields[3].SetAsString(def.Trap);
      snmpData.Fields[4].SetAsString(def.Descrp);
      snmpData.Post();
      ++result.Inserted;
    }
    database->Commit();
  } catch (...) {
    // A failure between Append and Post leaves an unposted row, which is dropped before the
    // rollback.
    if (snmpData.State() != db::TDataSetState::dsBrowse) snmpData.Cancel();
    if (database->InTransaction()) database->Rollback();
    throw;
  }
  snmpData.FlushBuffers();
  return result;
}

}  // namespace mibfill
