#pragma once
// The notification actions of an alert: one routine per action type behind
// one signature, found in one table by the row's type. The walk of the
// "Notifications" rows lives here; the actions are registered by their own
// files.

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace db {
class TTable;
}

namespace engine {

class ActionContext;

// The alert an action reports.
struct AlertInfo {
  std::string server;  // "\\NAME"
  std::string domain;
  std::string alertType;
  std::string description;
  std::string monitorRef;
};

// One "Notifications" row: the system key it applies to ("Default" for
// every system), its type and its ten settings.
struct NotificationRow {
  std::string domainServer;
  std::string server;
  std::string domain;
  std::string type;
  std::array<std::string, 10> def;
};

// Carries out one row. A failure raises: the walk logs it and goes on.
using NotificationAction =
    std::function<void(const NotificationRow& row, const AlertInfo& alert, ActionContext& context)>;

// The action types, in the order a row's type is tested.
inline constexpr std::array<const char*, 11> kNotificationTypes = {
    "Email",    "MAPI",    "Visual", "WAV",     "NetMessage", "WEBPage",
    "EventLog", "LogFile", "Reboot", "Service", "Run"};

class NotificationTable {
 public:
  // Replaces the routine of a type; a type not in kNotificationTypes is
  // refused with std::invalid_argument.
  void Register(const std::string& type, NotificationAction action);
  // The routine of a type, or nullptr (a type of no action does nothing).
  const NotificationAction* Find(const std::string& type) const;

 private:
  std::map<std::string, NotificationAction> actions_;
};

// The program's table: on first use it holds the routine of every action
// file (registerBuiltInActions).
NotificationTable& NotificationActions();

// Registers the routine of every engine/actions/<kind>_action.cpp. The build
// lists those files (engine/CMakeLists.txt) and calls each file's
// registration, which the file writes beside its code, in namespace engine:
//   void emailAction(const NotificationRow& row, const AlertInfo& alert,
//                    ActionContext& context) { ... }
//   ENGINE_REGISTER_ACTION(email, "Email", emailAction)
// <kind> is the file name without "_action.cpp".
void registerBuiltInActions(NotificationTable& table);

#define ENGINE_REGISTER_ACTION(kind, type, action)                 \
  void registerAction_##kind(::engine::NotificationTable& table) { \
    table.Register(type, action);                                  \
  }

// The rows of `notifications` whose field (by name) holds one of the
// values exactly, in table order, read by field position (1
// NotDomainServer, 2 NotServer, 3 NotDomain, 4 NotType, 5-14 NotDef1-10) in
// one statement: one committed state of the table.
std::vector<NotificationRow> notificationRows(db::TTable& notifications, std::string_view field,
                                              const std::vector<std::string>& values);
// Every row, alike.
std::vector<NotificationRow> notificationRows(db::TTable& notifications);

// The rows of `notifications` that apply to the system key (exactly, or
// "Default"), in table order, as one committed state of the table.
std::vector<NotificationRow> applyingNotifications(db::TTable& notifications,
                                                   const std::string& domainServer);

// Carries out each row's action, one after another, on the calling thread,
// inside one walk (ActionWalk: the components the actions make are freed
// when it returns). Each action carried out gets one log line (type,
// system, target); a failing one is logged with its reason and the walk
// goes on with the next row. Returns how many ran without failing.
int runNotifications(const std::vector<NotificationRow>& rows, const AlertInfo& alert,
                     const NotificationTable& actions, ActionContext& context);

}  // namespace engine
