/*
 * Reads and writes event logs, plays a sound file and lists saved mail for the command-line tool.
 * The two event commands first connect to the target's IPC$ share if a user was given, and only
 * then open the log or resolve the target. Reading decodes raw records from the event log entries,
 * while writing builds a record, appends it to the local store or to a host of the model, and
 * notes it in the journal. Each command checks its word count first and returns an error code,
 * zero for success.
 */
#include "apps/winhost/event_sound_mail_commands.h"

#include <cstring>
#include <ctime>

#include "platform/runtime/strings.h"
#include "platform/winapi/access.h"
#include "platform/winapi/event_log.h"
#include "platform/winapi/event_log_model.h"
#include "platform/winapi/host_model.h"
#include "platform/winapi/journal.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/sound.h"
#include "platform/winapi/system_info.h"
#include "platform/winapi/wide_text.h"
#include "platform/winapi/wnet.h"

namespace winhost {
namespace {

using namespace winapi;

// Brings a target into the form the entries take: "SRV1" becomes "\\SRV1", "\\SRV1" stays as it
// is, and "." becomes empty, meaning this computer.
std::string server(const std::string& target) {
  if (target.empty() || target == "." || target.rfind("\\\\", 0) == 0) return target == "." ? "" : target;
  return "\\\\" + target;
}

// Without given credentials, or for this computer, there is nothing to connect and the result is
// success. A connection that is made stays open for the calls that follow.
DWORD connectToServerAs(const std::string& target, const Credentials& as) {
  if (!as.given || server(target).empty()) return ERROR_SUCCESS;
  std::string remote = server(target) + "\\IPC$";
  NETRESOURCEA r{};
  r.dwType = RESOURCETYPE_ANY;
  r.lpRemoteName = remote.data();
  return WNetAddConnection2A(&r, as.password.c_str(), as.user.c_str(), 0);
}

const char* typeName(WORD type) {
  switch (type) {
    case 1: return "EVT_ERROR";
    case 2: return "EVT_WARNING";
    case 4: return "EVT_INFORMATION";
    case 8: return "EVT_AUDIT_SUCCESS";
    case 16: return "EVT_AUDIT_FAILURE";
    // Type 0 is success and lands here, together with any value not listed above.
    default: return "EVT_SUCCESS";
  }
}

// Leaves out untouched when the name is not in the table.
bool typeWord(const std::string& name, WORD& out) {
  const std::pair<const char*, WORD> types[] = {{"EVT_SUCCESS", 0},      {"EVT_ERROR", 1},
                                                {"EVT_WARNING", 2},      {"EVT_INFORMATION", 4},
                                                {"EVT_AUDIT_SUCCESS", 8}, {"EVT_AUDIT_FAILURE", 16}};
  for (auto [n, w] : types)
    if (rtl::SameText(name, n)) {
      out = w;
      return true;
    }
  return false;
}

std::string utcText(DWORD seconds) {
  std::time_t t = seconds;
  std::tm tm{};
  gmtime_r(&t, &tm);
  // The text takes 20 characters and the closing zero, for any 32-bit number of seconds.
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

}  // namespace

DWORD eventsCommand(const std::vector<std::string>& args, const Credentials& as, std::ostream& out) {
  if (args.size() != 3) return ERROR_INVALID_PARAMETER;
  if (DWORD rc = connectToServerAs(args[1], as)) return rc;
  HANDLE log = OpenEventLogA(server(args[1]).c_str(), args[2].c_str());
  if (!log) return GetLastError();
  std::vector<std::uint8_t> buffer(65536);
  for (;;) {
    DWORD read = 0, needed = 0;
    if (!ReadEventLogA(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, buffer.data(),
                       static_cast<DWORD>(buffer.size()), &read, &needed)) {
      // The code is saved before the log is closed, since closing may change the last error.
      DWORD rc = GetLastError();
      // The next record alone is larger than the buffer. With needed at 70000 the buffer grows to
      // that size, and the same record is asked for again.
      if (rc == ERROR_INSUFFICIENT_BUFFER) {
        buffer.resize(needed);
        continue;
      }
      CloseEventLog(log);
      // Reaching the end of the log is how a complete listing ends, so it counts as success.
      return rc == ERROR_HANDLE_EOF ? ERROR_SUCCESS : rc;
    }
    // One read delivers several records of differing length back to back. After a first record of
    // 120 bytes, the next begins at 120.
    for (DWORD at = 0; at < read;) {
      evt::Record r;
      if (!evt::decodeAnsiRecord(buffer.data() + at, read - at, r)) {
        CloseEventLog(log);
        return ERROR_FILE_CORRUPT;
      }
      DWORD length;
      // A record opens with its own length in four bytes, which leads to the next one. Copying
      // them makes no demand on alignment.
      std::memcpy(&length, buffer.data() + at, 4);
      // The low 16 bits are the event's code and the upper ones hold severity and facility, so
      // 0x40000FA1 prints as 4001.
      out << r.number << " " << utcText(r.timeGenerated) << " " << typeName(r.type) << " " << r.source
          << " " << (r.eventId & 0xFFFF) << ":";
      for (const std::string& s : r.strings) out << " " << s;
      out << "\n";
      at += length;
    }
  }
}

DWORD eventCommand(const std::vector<std::string>& args, const Credentials& as, std::ostream& out) {
  if (args.size() != 7) return ERROR_INVALID_PARAMETER;
  evt::Record r;
  if (!typeWord(args[3], r.type)) return ERROR_INVALID_PARAMETER;
  // All words are checked before the connection is made, so a bad command leaves neither a
  // connection nor a record. stoull throws on text without a number and on overflow.
  try {
    std::size_t used = 0;
    // Base 0 takes decimal and hexadecimal, so 1000 and 0x3E8 are the same id, and a leading 0
    // means octal. The used count catches trailing text: "12ab" uses 2 of 4 characters.
    unsigned long long id = std::stoull(args[5], &used, 0);
    if (used != args[5].size() || id > 0xFFFFFFFFull) return ERROR_INVALID_PARAMETER;
    r.eventId = static_cast<DWORD>(id);
  } catch (const std::exception&) {
    return ERROR_INVALID_PARAMETER;
  }
  if (DWORD rc = connectToServerAs(args[1], as)) return rc;
  r.source = args[4];
  r.strings.push_back(args[6]);
  // The record goes to the log named, whatever log its source is registered under.
  Target target;
  if (DWORD rc = openTarget(server(args[1]), Family::EventLog, Level::User, target)) return rc;
  DWORD rc;
  if (target.local()) {
    r.computer = localComputerName(*target.model);
    rc = eventlog::appendToStore(eventlog::storePath(args[2]), r);
  } else {
    // A host of the model without an event log is answered like a server that cannot be reached.
    if (!target.host->eventLog) return RPC_S_SERVER_UNAVAILABLE;
    rc = eventlog::appendToHost(target.host->name, args[2], r);
  }
  // The journal gets its line only after the append succeeded. Both it and the output take the
  // record's number from r, so they have to follow the append.
  if (rc) return rc;
  std::string identity = target.identity.anonymous ? "(null session)" : target.identity.name;
  Journal::append("event", target.name, identity,
                  args[2] + " #" + std::to_string(r.number) + " " + r.source + " id " +
                      std::to_string(r.eventId) + " type " + std::to_string(r.type) + " | " + args[6]);
  out << args[2] << " #" << r.number << "\n";
  return ERROR_SUCCESS;
}

DWORD playCommand(const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() != 2) return ERROR_INVALID_PARAMETER;
  if (!PlaySoundA(args[1].c_str(), nullptr, SND_FILENAME)) {
    DWORD rc = GetLastError();
    // A failure that left no error code would otherwise be returned as 0, which means success.
    return rc ? rc : ERROR_INVALID_PARAMETER;
  }
  out << "played " << args[1] << "\n";
  return ERROR_SUCCESS;
}

DWORD outboxCommand(const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() != 1) return ERROR_INVALID_PARAMETER;
  ModelPtr model = model::current();
  const Json* raw = model->local.raw;
  // A model without an outbox, or with one of another shape, counts as an empty outbox: nothing is
  // printed and the command succeeds.
  if (!raw || !raw->is_object() || !raw->contains("mapi")) return ERROR_SUCCESS;
  const Json& mapi = (*raw)["mapi"];
  if (!mapi.is_object() || !mapi.contains("outbox") || !mapi["outbox"].is_array()) return ERROR_SUCCESS;
  for (const Json& m : mapi["outbox"]) {
    if (!m.is_object()) continue;
    out << m.value("id", std::string()) << " \"" << m.value("subject", std::string()) << "\" to";
    // Each recipient is shown by address, or by name if the address is absent.
    if (m.contains("recipients") && m["recipients"].is_array())
      for (const Json& r : m["recipients"])
        if (r.is_object()) out << " " << r.value("address", r.value("name", std::string()));
    out << "\n";
  }
  return ERROR_SUCCESS;
}

}  // namespace winhost
