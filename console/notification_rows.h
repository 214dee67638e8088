#pragma once
// The one mapping between the notification manager's pages and the rows of
// "Notifications", both ways, as plain values: the dialog reads its controls
// into NotificationSettings, the save turns them into rows, and the load
// applies stored rows to them before they go back onto the controls. The
// notification repository dialog takes its template items from the same
// settings. Nothing here touches a form or the database.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/notification_dispatch.h"

namespace console {

// The set of actions being edited: one system's, or the "Default" set that
// applies to every system.
struct NotificationSetKey {
  bool isDefault = true;
  std::string system;  // the selected entry's caption ("\\NAME")
  std::string domain;

  static NotificationSetKey Default() { return {}; }
  static NotificationSetKey System(std::string system, std::string domain) {
    return {false, std::move(system), std::move(domain)};
  }
  // The three key fields a written row carries.
  std::string domainServer() const { return isDefault ? "Default" : domain + system; }
  std::string server() const { return isDefault ? "Default" : system; }
  std::string rowDomain() const { return isDefault ? "Default" : domain; }
  // Whether a stored row is loaded into the set (the load compares server
  // and domain; the save's deletion compares the system key instead).
  bool loads(const engine::NotificationRow& row) const;
};

enum class MailFormat { None, Plain, Html };
enum class PlayMode { Once, Play, Loop };
enum class VisualAlert { None, Alert, Warning };
enum class ServiceAction { None, Stop, Restart };

// The event types of the event-log page's list, by item index.
inline constexpr const char* kEventTypeCaptions[] = {"Audit Failure", "Audit Success", "Error",
                                                     "Information", "Warning"};
inline constexpr const char* kEventTypeCodes[] = {"EVT_AUDIT_FAILURE", "EVT_AUDIT_SUCCESS",
                                                  "EVT_ERROR", "EVT_INFORMATION", "EVT_WARNING"};

// What the action table reads of the dialog, control by control, with the
// values of the dialog's design.
struct NotificationSettings {
  // "Email"
  std::vector<std::string> addresses;  // ListBox1
  bool mapi = false;                   // RadioButton9 ticked (else RadioButton8, SMTP)
  std::string subject;                 // Edit1
  std::string sender = "Vantorel";     // Edit2
  MailFormat format = MailFormat::Plain;  // RadioButton1 / RadioButton2 (a load may tick neither)
  std::string body;                    // Memo1
  // "Network Message"
  bool sendMessage = false;        // CheckBox9
  std::vector<std::string> names;  // ListBox2
  std::string messageText;         // Edit14
  // "Audio"
  bool playSound = false;             // CheckBox10
  std::string soundFile;              // Edit3
  PlayMode playMode = PlayMode::Once;  // RadioButton3 / RadioButton4 / RadioButton5
  std::string repeatCount = "2";      // MaskEdit1
  bool speaker = false;               // CheckBox1
  // "Visual"
  VisualAlert visual = VisualAlert::None;  // RadioButton14 / RadioButton6 / RadioButton7
  // "Web"
  std::string webPage;       // Edit5
  bool dynamicPage = false;  // CheckBox3
  bool ftp = false;          // CheckBox2 (else RadioButton17)
  std::string ftpServer;     // Edit6
  std::string ftpDirectory;  // Edit10
  std::string ftpFileName;   // Edit11
  std::string ftpUser;       // Edit7
  std::string ftpPassword;   // Edit8
  std::string ftpPassword2;  // Edit9
  // "Event Log"
  bool eventLog = false;  // CheckBox6
  int eventType = -1;     // ComboBoxEx1's item index, -1 for none
  std::string eventId;    // Edit12
  std::string eventText;  // memo3
  // "Log File"
  std::string logFolder;  // Edit13
  std::string logText;    // Memo2
  // "Other"
  bool reboot = false;                          // CheckBox4
  bool force = false;                           // CheckBox5
  ServiceAction service = ServiceAction::None;  // RadioButton15 / RadioButton11 / RadioButton13
  // "External"
  bool run = false;        // CheckBox8
  std::string program;     // Edit15
  std::string parameters;  // Edit16

  bool operator==(const NotificationSettings&) const = default;
};

// A stored list: every entry followed by ";".
std::string joinedList(const std::vector<std::string>& entries);

// The rows a save writes for the key, in the table's type order: "Email",
// "MAPI", "WAV", "Visual", "NetMessage", "WEBPage", "EventLog", "LogFile",
// "Reboot", "Service", "Run"; each only when its condition holds.
std::vector<engine::NotificationRow> actionRows(const NotificationSettings& settings,
                                                const NotificationSetKey& key);

// Applies one loaded row as the dialog's load does, the box clicks'
// side effects included: list entries are appended, single fields taken
// from the later row; a row of another type changes nothing.
void applyActionRow(NotificationSettings& settings, const engine::NotificationRow& row);

// One template item: its type and the ten parameters (NotRepDef1 to
// NotRepDef10).
struct TemplateItem {
  std::string type;
  std::array<std::string, 10> def;
  bool operator==(const TemplateItem&) const = default;
};

// The items a notification template keeps of the settings: the action
// rows' parameters, with a MAPI set stored as "Email" and no "Run".
std::vector<TemplateItem> templateItems(const NotificationSettings& settings);

}  // namespace console
