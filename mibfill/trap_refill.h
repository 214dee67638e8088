#pragma once
// The refill of the trap reference table "SNMPData": every row the user did
// not add goes, the built-in definitions come in again.

#include <cstddef>

#include "platform/db/table.h"

namespace mibfill {

struct RefillResult {
  std::size_t Deleted = 0;   // built-in rows removed
  std::size_t Kept = 0;      // rows the user added, left as they were
  std::size_t Inserted = 0;  // built-in rows written
};

// A row added by the user carries exactly "True" in field 5 (UserAdded);
// "true", "True " or an empty or missing value mark a built-in row.
bool isUserAdded(const db::TTable& snmpData);

// Deletes every built-in row of the open table object and appends the
// built-in definitions in their order, leaving field 5 empty, all in one
// transaction of the calling thread: a failure part way raises and leaves
// the table as it was. Then writes the table's buffers to disk.
RefillResult refillTrapTable(db::TTable& snmpData);

}  // namespace mibfill
