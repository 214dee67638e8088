#pragma once
// The filter texts that callers write on a table: one comparison of a field
// with a quoted text, "ConectDomainServer = 'WORKGROUP\\PC1'", quotes inside
// the text doubled.

#include <string>
#include <string_view>
#include <vector>

namespace db::detail {

struct FilterComparison {
  std::string field;
  std::string value;
};

// Raises EDatabaseError naming the text when it is not of that form.
FilterComparison parseFilter(std::string_view text);

// "ServerDomainName;MonitorType" -> its names, blanks around each dropped.
std::vector<std::string> splitFieldList(std::string_view list);

}  // namespace db::detail
