#pragma once
// The one way the items manager and its add dialogs write a monitoring item:
// a new row of "CurrentMonitoringItems" with the system key, the system,
// the domain, the type and five parameters, posted at once. Adding the same
// item twice gives two rows.
//
// Parameters by type (what each means to the pass is the check's own):
//   "PING"        address, maximum response time        (the rest empty)
//   "TCP/IP"      address, host name, port
//   "SNMP"        agent address, enterprise OID, trap number, description
//   "URL"         address without "http://", "https://", "ftp://"; search text
//   "Service"     display name, internal name, "Started" / "Not Started"
//   "Performance" object, instance ("-" for none), counter, "<" ">" "=" "<>", value
//   "Process"     process name, "Less Than" / "More Than", count
//   "EventLog"    log, type or "*", source or "*", event id or "*", text or "*"
//   "Disk"        share "C$".."Z$", threshold percent of free space
//   "LogFile"     file path, search text
//   "External"    command line, seconds to terminate, text that raises the alert
// Parameters a type does not use are "-"; the ping item alone leaves them
// empty.

#include <array>
#include <string>
#include <vector>

namespace db {
class TTable;
}

namespace console {

struct ItemRow {
  std::string domain;  // Label23
  std::string system;  // Label24
  std::string monitorType;
  std::vector<std::string> defs;  // the parameters the type uses, in order
};

// Def1 to Def5 of a row: defs, then "-" (for "PING": "") up to five.
// More than five parameters are a caller's fault: the extra ones are dropped.
std::array<std::string, 5> paddedDefs(const std::string& monitorType,
                                      const std::vector<std::string>& defs);

// Inserts (append: appends) and posts the row on table, which must be open.
// When anything fails, the new row is cancelled before the exception goes
// on, so the table object is left browsing and the next insert starts clean.
void writeItemRow(db::TTable& table, const ItemRow& row, bool append = false);

}  // namespace console
