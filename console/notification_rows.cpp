/*
 * Converts notification settings to table rows and back. actionRows goes through the settings in a
 * fixed order and emits a row for each action that is set; applyActionRow takes one row at a time
 * and changes settings the caller keeps between calls. The two share an unwritten layout, the
 * meaning of each def slot per type, so a slot changed in one must change in the other.
 * templateItems reuses actionRows and keeps only type and parameters.
 */
#include "console/notification_rows.h"

#include <iterator>

#include "engine/actions/recipient_list.h"

namespace console {

using engine::NotificationRow;

bool NotificationSetKey::loads(const NotificationRow& row) const {
  // The default set is matched by server alone; a system's set needs the domain too, as two
  // domains may use the same system name.
  if (isDefault) return row.server == "Default";
  return row.server == system && row.domain == domain;
}

// The entries "a" and "b" give "a;b;", and an empty list gives an empty string.
std::string joinedList(const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& entry : entries) text += entry + ";";
  return text;
}

namespace {

// Loop is stored as "Cont", the word applyActionRow looks for.
const char* playModeText(PlayMode mode) {
  switch (mode) {
    case PlayMode::Play:
      return "Play";
    case PlayMode::Loop:
      return "Cont";
    default:
      return "Once";
  }
}

// None becomes an empty string, which applyActionRow reads back as None, so a set with neither
// format ticked survives a save and load.
const char* formatText(MailFormat format) {
  switch (format) {
    case MailFormat::Plain:
      return "Plain";
    case MailFormat::Html:
      return "HTML";
    default:
      return "";
  }
}

// Index 2 gives "EVT_ERROR"; -1, for no selection, gives an empty string instead of reading
// outside the array.
std::string eventTypeCode(int index) {
  return index >= 0 && index < static_cast<int>(std::size(kEventTypeCodes))
             ? kEventTypeCodes[index]
             : "";
}

// Adds to what the list already holds, so the addresses of two mail rows end up in one list.
void append(std::vector<std::string>& list, const std::string& stored) {
  for (std::string& entry : engine::recipientList(stored)) list.push_back(std::move(entry));
}

}  // namespace

std::vector<NotificationRow> actionRows(const NotificationSettings& s,
                                        const NotificationSetKey& key) {
  std::vector<NotificationRow> rows;
  // The reference points into the last element of rows and is good only until the next add, which
  // may move the elements. Fill one row completely before starting another.
  auto add = [&](const char* type) -> std::array<std::string, 10>& {
    NotificationRow& row = rows.emplace_back();
    row.domainServer = key.domainServer();
    row.server = key.server();
    row.domain = key.rowDomain();
    row.type = type;
    return row.def;
  };
  auto mail = [&](const char* type) {
    auto& d = add(type);
    d[0] = joinedList(s.addresses);
    d[1] = s.subject;
    d[2] = s.sender;
    d[3] = formatText(s.format);
    d[9] = s.body;
  };

  // The address list decides whether mail is written and mapi decides the type, so a set has at
  // most one of the two rows.
  if (!s.addresses.empty() && !s.mapi) mail("Email");
  if (!s.addresses.empty() && s.mapi) mail("MAPI");
  // The file name decides, not playSound: ticking the speaker clears playSound, yet the row must
  // still be written to carry "System".
  if (!s.soundFile.empty()) {
    auto& d = add("WAV");
    d[0] = s.soundFile;
    d[1] = playModeText(s.playMode);
    d[2] = s.repeatCount;
    if (s.speaker) d[3] = "System";
  }
  if (s.visual != VisualAlert::None)
    add("Visual")[0] = s.visual == VisualAlert::Alert ? "Alert" : "Warning";
  if (!s.names.empty()) {
    auto& d = add("NetMessage");
    d[0] = joinedList(s.names);
    d[1] = s.messageText;
  }
  // The FTP fields are written even with "NoFTP", so they are kept while the upload is switched
  // off.
  if (!s.webPage.empty()) {
    auto& d = add("WEBPage");
    d[0] = s.webPage;
    d[1] = s.dynamicPage ? "Dynamic" : "Static";
    d[2] = s.ftp ? "FTP" : "NoFTP";
    d[3] = s.ftpServer;
    d[4] = s.ftpDirectory;
    d[5] = s.ftpFileName;
    d[6] = s.ftpUser;
    d[7] = s.ftpPassword;
    d[8] = s.ftpPassword2;
  }
  if (s.eventLog) {
    auto& d = add("EventLog");
    d[1] = eventTypeCode(s.eventType);
    d[3] = s.eventId;
    d[9] = s.eventText;
  }
  if (!s.logFolder.empty()) {
    auto& d = add("LogFile");
    d[0] = s.logFolder;
    d[9] = s.logText;
  }
  // force is stored only as part of this row; without reboot it is not written.
  if (s.reboot) {
    auto& d = add("Reboot");
    d[0] = "Reboot";
    d[1] = s.force ? "Force" : "NoForce";
  }
  if (s.service != ServiceAction::None)
    add("Service")[0] = s.service == ServiceAction::Stop ? "Stop" : "Restart";
  if (s.run) {
    auto& d = add("Run");
    d[0] = s.program;
    d[1] = s.parameters;
  }
  return rows;
}

// Meant to start from default settings: dynamicPage, ftp and force are only switched on here, so a
// "Static" row does not undo an earlier "Dynamic" one.
void applyActionRow(NotificationSettings& s, const NotificationRow& row) {
  const auto& d = row.def;
  const std::string& type = row.type;
  if (type == "Email" || type == "MAPI") {
    // Ticking "MAPI" empties the sender before the row's own is written.
    s.mapi = type == "MAPI";
    append(s.addresses, d[0]);
    s.subject = d[1];
    s.sender = d[2];
    s.format = d[3] == "Plain"  ? MailFormat::Plain
               : d[3] == "HTML" ? MailFormat::Html
                                : MailFormat::None;
    s.body = d[9];
  } else if (type == "WAV") {
    s.playSound = true;
    s.soundFile = d[0];
    // A word that matches none of the three leaves the play mode as it was, unlike the mail
    // format, where an unknown word means None.
    if (d[1] == "Once") s.playMode = PlayMode::Once;
    if (d[1] == "Play") s.playMode = PlayMode::Play;
    if (d[1] == "Cont") s.playMode = PlayMode::Loop;
    s.repeatCount = d[2];
    // Ticking the speaker unticks "Play Sound File"; the file name stays.
    if (d[3] == "System") {
      s.speaker = true;
      s.playSound = false;
    }
  } else if (type == "Visual") {
    if (d[0] == "Alert") s.visual = VisualAlert::Alert;
    if (d[0] == "Warning") s.visual = VisualAlert::Warning;
  } else if (type == "NetMessage") {
    append(s.names, d[0]);
    s.messageText = d[1];
    s.sendMessage = true;
  } else if (type == "WEBPage") {
    s.webPage = d[0];
    if (d[1] == "Dynamic") s.dynamicPage = true;
    if (d[2] == "FTP") s.ftp = true;
    s.ftpServer = d[3];
    s.ftpDirectory = d[4];
    s.ftpFileName = d[5];
    s.ftpUser = d[6];
    s.ftpPassword = d[7];
    s.ftpPassword2 = d[8];
  } else if (type == "EventLog") {
    // "EVT_ERROR" sets index 2; an empty or unknown code matches nothing and leaves the index
    // alone, -1 in fresh settings.
    for (int i = 0; i < static_cast<int>(std::size(kEventTypeCodes)); ++i)
      if (d[1] == kEventTypeCodes[i]) s.eventType = i;
    s.eventId = d[3];
    s.eventText = d[9];
    // The page is hidden, so nobody could tick its box: ticked here, a
    // loaded event-log action is written back by the next save instead of
    // being dropped.
    s.eventLog = true;
  } else if (type == "LogFile") {
    s.logFolder = d[0];
    s.logText = d[9];
  } else if (type == "Reboot") {
    if (d[0] == "Reboot") s.reboot = true;
    if (d[1] == "Force") s.force = true;
  } else if (type == "Service") {
    if (d[0] == "Stop") s.service = ServiceAction::Stop;
    if (d[0] == "Restart") s.service = ServiceAction::Restart;
  } else if (type == "Run") {
    s.run = true;
    s.program = d[0];
    s.parameters = d[1];
  }
}

// The key passed to actionRows is arbitrary, since its fields are dropped here. A MAPI set with a
// program to run gives one item, of type "Email".
std::vector<TemplateItem> templateItems(const NotificationSettings& settings) {
  std::vector<TemplateItem> items;
  for (NotificationRow& row : actionRows(settings, NotificationSetKey::Default())) {
    if (row.type == "Run") continue;
    items.push_back({row.type == "MAPI" ? "Email" : row.type, std::move(row.def)});
  }
  return items;
}

}  // namespace console
