#include "console/items_manager_rows.h"

#include "platform/db/table.h"

namespace console {

std::array<std::string, 5> paddedDefs(const std::string& monitorType,
                                      const std::vector<std::string>& defs) {
  const std::string unused = monitorType == "PING" ? "" : "-";
  std::array<std::string, 5> out;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = i < defs.size() ? defs[i] : unused;
  return out;
}

void writeItemRow(db::TTable& table, const ItemRow& row, bool append) {
  const std::array<std::string, 5> defs = paddedDefs(row.monitorType, row.defs);
  if (append)
    table.Append();
  else
    table.Insert();
  try {
    // Field 0, the item's reference, is the table's to assign.
    table.Fields[1].SetAsString(row.domain + row.system);
    table.Fields[2].SetAsString(row.system);
    table.Fields[3].SetAsString(row.domain);
    table.Fields[4].SetAsString(row.monitorType);
    for (int i = 0; i < 5; ++i) table.Fields[5 + i].SetAsString(defs[static_cast<std::size_t>(i)]);
    table.Post();
  } catch (...) {
    // Left in insert state, the next Insert would post this half row.
    table.Cancel();
    throw;
  }
}

}  // namespace console
