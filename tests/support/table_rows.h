// A row appended to an open table: values fill its fields from the second
// on (the first is the table's own key).
#pragma once

#include <string>
#include <vector>

#include "platform/db/table.h"

namespace testing_support {

inline void addRow(db::TTable& t, const std::vector<std::string>& values) {
  t.Append();
  for (size_t i = 0; i < values.size(); ++i)
    t.Fields[static_cast<int>(i) + 1].SetAsString(values[i]);
  t.Post();
}

}  // namespace testing_support
