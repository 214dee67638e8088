/*
 * Turns rows of the "Notifications" table into actions carried out for an alert. The row readers
 * fetch strings by field position and move them into NotificationRow values; runNotifications then
 * looks up each row's type in a NotificationTable and calls the routine found there.
 * NotificationActions keeps one shared table, but the walk takes its table as an argument, so it
 * works with whichever one the caller passes.
 */
#include "engine/notification_dispatch.h"

#include "engine/actions/action_context.h"

#include <algorithm>
#include <stdexcept>

#include "platform/db/table.h"
#include "platform/runtime/log.h"

namespace engine {

void NotificationTable::Register(const std::string& type, NotificationAction action) {
  if (std::find(kNotificationTypes.begin(), kNotificationTypes.end(), type) ==
      kNotificationTypes.end())
    throw std::invalid_argument("not a notification type: " + type);
  actions_[type] = std::move(action);
}

const NotificationAction* NotificationTable::Find(const std::string& type) const {
  auto it = actions_.find(type);
  // A type registered with an empty function counts as having no routine, so a caller can invoke
  // whatever non-null result it gets.
  return it == actions_.end() || !it->second ? nullptr : &it->second;
}

NotificationTable& NotificationActions() {
  // The static is filled once, on the first call, even if several threads arrive together; later
  // calls return the same table.
  static NotificationTable table = [] {
    NotificationTable filled;
    registerBuiltInActions(filled);
    return filled;
  }();
  return table;
}

namespace {

// The fields of a row in "Notifications", by position.
std::vector<int> notificationFields() {
  std::vector<int> fields;
  for (int i = 1; i <= 14; ++i) fields.push_back(i);
  return fields;
}

// Needs all 14 strings in the order notificationFields asks for them, and leaves them moved from.
NotificationRow notificationRow(std::vector<std::string>&& fields) {
  NotificationRow row;
  row.domainServer = std::move(fields[0]);
  row.server = std::move(fields[1]);
  row.domain = std::move(fields[2]);
  row.type = std::move(fields[3]);
  // Vector indexes start at 0 and field positions at 1: def[0] comes from fields[4], which is
  // position 5, and def[9] from fields[13], position 14.
  for (std::size_t i = 0; i < row.def.size(); ++i) row.def[i] = std::move(fields[4 + i]);
  return row;
}

}  // namespace

std::vector<NotificationRow> notificationRows(db::TTable& notifications, std::string_view field,
                                              const std::vector<std::string>& values) {
  std::vector<NotificationRow> rows;
  for (std::vector<std::string>& fields :
       notifications.RowsWhere(notificationFields(), field, values))
    rows.push_back(notificationRow(std::move(fields)));
  return rows;
}

std::vector<NotificationRow> notificationRows(db::TTable& notifications) {
  std::vector<NotificationRow> rows;
  for (std::vector<std::string>& fields : notifications.Rows(notificationFields()))
    rows.push_back(notificationRow(std::move(fields)));
  return rows;
}

std::vector<NotificationRow> applyingNotifications(db::TTable& notifications,
                                                   const std::string& domainServer) {
  // The rows are read before any action runs, so an action that uses the
  // table cannot move the walk; and they are read in one statement, so a
  // set that the notification manager replaces meanwhile is found whole,
  // old or new.
  return notificationRows(notifications, "NotDomainServer", {domainServer, "Default"});
}

int runNotifications(const std::vector<NotificationRow>& rows, const AlertInfo& alert,
                     const NotificationTable& actions, ActionContext& context) {
  ActionWalk walk;
  int done = 0;
  for (const NotificationRow& row : rows) {
    const NotificationAction* action = actions.Find(row.type);
    if (!action) continue;
    // Cleared for each row, so a log line cannot name the target an earlier row's action had set.
    ActionContext::SetTarget("");
    const std::string what = "Notification " + row.type + " for " + row.domainServer +
                             " (alert of " + alert.domain + alert.server + ", item " +
                             alert.monitorRef + ")";
    // Called only after the action has returned or thrown, so it picks up a target set during the
    // action.
    const auto target = [] {
      const std::string t = ActionContext::Target();
      return t.empty() ? std::string() : " to " + t;
    };
    try {
      (*action)(row, alert, context);
      // Reached only when the action did not throw, so failed rows and rows without a routine stay
      // out of the count.
      ++done;
      rtl::log::info(what + " carried out" + target());
    } catch (const std::exception& e) {
      rtl::log::error(what + " failed" + target() + ": " + e.what());
    } catch (...) {
      rtl::log::error(what + " failed" + target() + " with an unknown exception");
    }
  }
  return done;
}

}  // namespace engine
