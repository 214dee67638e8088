// Stored "Notifications" rows on any bytes through the notification
// manager's mapping: the load never fails, and what a save writes maps back
// unchanged (loaded and saved again, the rows are the same).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/notification_rows.h"

namespace {

// One field list per row; "Email|a;b;|subject" style: fields separated by
// '|', rows by '\n'. A first field of one character "0" to "9" or "A" names
// the known type of that index.
std::vector<engine::NotificationRow> rowsOf(const uint8_t* data, size_t size) {
  std::vector<engine::NotificationRow> rows;
  std::vector<std::string> fields(1);
  auto finish = [&] {
    engine::NotificationRow row;
    row.type = fields[0];
    if (row.type.size() == 1 && row.type[0] >= '0' && row.type[0] <= '9')
      row.type = engine::kNotificationTypes[static_cast<size_t>(row.type[0] - '0')];
    else if (row.type == "A")
      row.type = engine::kNotificationTypes[10];
    for (size_t i = 1; i < fields.size() && i <= row.def.size(); ++i) row.def[i - 1] = fields[i];
    rows.push_back(std::move(row));
    fields.assign(1, "");
  };
  for (size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\n')
      finish();
    else if (c == '|')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  finish();
  return rows;
}

std::vector<std::vector<std::string>> flat(const std::vector<engine::NotificationRow>& rows) {
  std::vector<std::vector<std::string>> out;
  for (const auto& row : rows) {
    std::vector<std::string> f{row.domainServer, row.server, row.domain, row.type};
    f.insert(f.end(), row.def.begin(), row.def.end());
    out.push_back(std::move(f));
  }
  return out;
}

console::NotificationSettings load(const std::vector<engine::NotificationRow>& rows) {
  console::NotificationSettings s;
  for (const auto& row : rows) console::applyActionRow(s, row);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto key = console::NotificationSetKey::System("\\\\PC1", "DOM");
  const auto saved = console::actionRows(load(rowsOf(data, size)), key);
  const auto again = console::actionRows(load(saved), key);
  if (flat(saved) != flat(again)) std::abort();
  // In the table's order, one row per type at most.
  size_t next = 0;
  for (const auto& row : saved) {
    while (next < engine::kNotificationTypes.size() && row.type != engine::kNotificationTypes[next])
      ++next;
    if (next == engine::kNotificationTypes.size()) std::abort();
    ++next;
  }
  if (console::templateItems(load(saved)).size() > saved.size()) std::abort();
  return 0;
}
