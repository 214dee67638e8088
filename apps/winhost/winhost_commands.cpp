/*
 * Runs one command line against the modelled network: runCommand picks the handler from the first
 * argument, and each handler writes text to out and returns a Windows error code. For commands
 * aimed at a host, runCommand first opens a connection when credentials were given, so the
 * handler's own calls come after it. The show, journal and host commands work on the shared model
 * document, while account and reg go through the Windows-style lookup and registry calls. Network,
 * admin, event, sound and mail commands are passed on to their own functions.
 */
#include "apps/winhost/winhost_commands.h"
#include "apps/winhost/event_sound_mail_commands.h"

#include "apps/winhost/perf_commands.h"
#include "apps/winhost/admin_commands.h"

#include <cstring>
#include <sstream>

#include "platform/winapi/accounts.h"
#include "platform/winapi/host_model.h"
#include "platform/winapi/journal.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/registry_api.h"
#include "platform/winapi/sid.h"
#include "platform/winapi/system_info.h"
#include "platform/winapi/wnet.h"

namespace winhost {
namespace {

using namespace winapi;

std::string unc(const std::string& target) {
  return target.rfind("\\\\", 0) == 0 ? target : "\\\\" + target;
}

// "HOST" or "\\HOST" to "\\HOST\IPC$"; "\\HOST\SHARE" stays.
std::string remoteName(const std::string& target) {
  std::string u = unc(target);
  // The search starts at 2 to skip the leading pair of backslashes, so one found later means a
  // share was named.
  return u.find('\\', 2) == std::string::npos ? u + "\\IPC$" : u;
}

// Opens a connection without a local device name. The string behind lpRemoteName must be writable
// and outlive the call, hence the local copy.
DWORD connect(const std::string& target, const Credentials& as) {
  std::string remote = remoteName(target);
  NETRESOURCEA resource{};
  resource.dwType = RESOURCETYPE_ANY;
  resource.lpRemoteName = remote.data();
  // Without credentials both pointers are null, not empty strings. Windows tells these apart: null
  // asks for the current user's defaults, while an empty password means no password.
  return WNetAddConnection2A(&resource, as.given ? as.password.c_str() : nullptr,
                             as.given ? as.user.c_str() : nullptr, 0);
}

const char* trustText(Trust t) {
  return t == Trust::Admin ? "admin" : t == Trust::User ? "user" : "none";
}

DWORD show(const std::vector<std::string>& args, std::ostream& out) {
  // Holding m keeps the model alive while h and the loops below refer into it.
  ModelPtr m = model::current();
  if (args.size() >= 2) {
    const Host* h = m->findHost(args[1].rfind("\\\\", 0) == 0 ? args[1].substr(2) : args[1]);
    if (!h) return ERROR_BAD_NETPATH;
    out << "host " << h->name << "\n"
        << "  domain: " << h->domain << "\n"
        << "  reachable: " << (h->reachable ? "yes" : "no") << "\n"
        << "  null session: " << (h->nullSession ? "yes" : "no") << "\n"
        << "  trusts current user: " << trustText(h->trustCurrentUser) << "\n"
        << "  services: server " << (h->server ? "on" : "off") << ", remote registry "
        << (h->remoteRegistry ? "on" : "off") << ", event log " << (h->eventLog ? "on" : "off")
        << ", messenger " << (h->messenger ? "on" : "off") << "\n";
    for (const Account& a : h->accounts)
      out << "  account " << a.name << (a.admin ? " (admin)" : "")
          << (a.sid.empty() ? "" : " " + a.sid) << "\n";
    for (const std::string& s : h->shares) out << "  share " << s << "\n";
    return ERROR_SUCCESS;
  }
  OSVERSIONINFOA v{};
  // GetVersionExA uses this size to tell which structure it was given, so it must be set before
  // the call.
  v.dwOSVersionInfoSize = sizeof v;
  GetVersionExA(&v);
  out << "model " << model::filePath() << "\n"
      << "this computer " << localComputerName() << " (user " << currentUserName()
      << (currentUserIsAdmin() ? ", admin" : "") << ", platform " << v.dwPlatformId << " version "
      << v.dwMajorVersion << "." << v.dwMinorVersion << ")\n";
  for (const Domain& d : m->domains) out << "domain " << d.name << " pdc " << d.pdc << "\n";
  for (const Host& h : m->hosts)
    out << "host " << h.name << (h.domain.empty() ? "" : " (" + h.domain + ")")
        << (h.reachable ? "" : " unreachable") << "\n";
  for (const wnet::Connection& c : wnet::connections())
    out << "connection " << c.remote << (c.local.empty() ? "" : " as " + c.local) << "\n";
  return ERROR_SUCCESS;
}

DWORD journal(const std::vector<std::string>& args, std::ostream& out) {
  bool json = args.size() >= 2 && args[1] == "--json";
  ModelPtr m = model::current();
  if (json) {
    // The JSON form prints the document's member as it stands, and [] when there is none, so the
    // output is still a JSON array. The text form goes through the parsed entries instead.
    auto it = m->doc.find("journal");
    out << (it != m->doc.end() ? it->dump(2) : "[]") << "\n";
    return ERROR_SUCCESS;
  }
  for (const JournalEntry& e : Journal::entries())
    out << e.time << " " << e.pid << " " << e.kind << " " << e.host << " " << e.identity << " "
        << e.details << "\n";
  return ERROR_SUCCESS;
}

// Sets the reachable flag of a host in the model. The name is compared through upperName and may
// carry leading backslashes.
DWORD hostUpDown(const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() != 3 || (args[2] != "up" && args[2] != "down")) return ERROR_INVALID_PARAMETER;
  std::string name = args[1].rfind("\\\\", 0) == 0 ? args[1].substr(2) : args[1];
  bool found = false;
  DWORD rc = model::update([&](Json& doc) {
    auto hosts = doc.find("hosts");
    if (hosts == doc.end() || !hosts->is_array()) return false;
    // The loop does not stop at the first match, so entries sharing the name are all changed;
    // entries without a string name are skipped.
    for (Json& h : *hosts) {
      if (h.is_object() && h.contains("name") && h["name"].is_string() &&
          upperName(h["name"].get<std::string>()) == upperName(name)) {
        h["reachable"] = args[2] == "up";
        found = true;
      }
    }
    return found;
  });
  // Checked before found, because found may already be true when update itself fails.
  if (rc != ERROR_SUCCESS) return rc;
  if (!found) return ERROR_BAD_NETPATH;
  out << name << " is " << args[2] << "\n";
  return ERROR_SUCCESS;
}

// Looks an account up by SID or by name. Both branches leave name, domain, sid and use filled for
// the common output line at the end.
DWORD account(const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() != 3) return ERROR_INVALID_PARAMETER;
  std::string system = args[1];
  const std::string& what = args[2];
  char name[512], domain[512];
  DWORD nameSize = sizeof name, domainSize = sizeof domain;
  SID_NAME_USE use{};
  SidBytes sid;
  // Text that does not parse as a SID, even if it starts with S, is looked up as an account name.
  if (auto parsed = sid::fromText(what);
      parsed && what.size() > 2 && (what[0] == 'S' || what[0] == 's')) {
    sid = *parsed;
    if (!LookupAccountSidA(system.c_str(), sid.data(), name, &nameSize, domain, &domainSize, &use))
      return GetLastError();
  } else {
    std::uint8_t buffer[128];
    DWORD sidSize = sizeof buffer;
    if (!LookupAccountNameA(system.c_str(), what.c_str(), buffer, &sidSize, domain, &domainSize,
                            &use))
      return GetLastError();
    sid.assign(buffer, buffer + sidSize);
    char found[512];
    DWORD foundSize = sizeof found, d2 = sizeof domain;
    // The SID just found is turned back into a name, so the output shows the account as the system
    // spells it, not as it was typed. A fresh d2 is needed because the first lookup has
    // overwritten domainSize.
    if (!LookupAccountSidA(system.c_str(), buffer, found, &foundSize, domain, &d2, &use))
      return GetLastError();
    // On success foundSize leaves out the terminator, so one more byte is copied: for Bob it is 3
    // and 4 bytes move. Both buffers have the same size.
    std::memcpy(name, found, foundSize + 1);
  }
  // An account without a domain prints as the bare name, without a leading backslash.
  std::string full = std::strlen(domain) ? std::string(domain) + "\\" + name : std::string(name);
  out << full << " " << sid::toText(sid) << " " << static_cast<int>(use) << "\n";
  return ERROR_SUCCESS;
}

std::string valueText(DWORD type, const std::string& data) {
  // Registry strings usually carry their terminator in the data, so the text is cut at the first
  // zero byte; if there is none, find gives npos and substr keeps everything.
  if (type == reg::REG_SZ || type == reg::REG_EXPAND_SZ) return data.substr(0, data.find('\0'));
  // A REG_DWORD of any other length falls through to the hex form below, so the copy cannot read
  // past the data.
  if (type == reg::REG_DWORD && data.size() == 4) {
    std::uint32_t n = 0;
    std::memcpy(&n, data.data(), 4);
    return std::to_string(n);
  }
  if (type == reg::REG_MULTI_SZ) {
    std::string out;
    std::size_t start = 0;
    while (start < data.size() && data[start] != '\0') {
      std::size_t end = data.find('\0', start);
      out += (out.empty() ? "" : ", ") + data.substr(start, end - start);
      start = end + 1;
    }
    return out;
  }
  std::ostringstream hex;
  // Taking each byte as unsigned keeps the table index between 0 and 15; byte 0xA7 gives a7, first
  // the high half and then the low.
  for (unsigned char c : data) hex << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
  return "hex:" + hex.str();
}

// Reads below HKEY_LOCAL_MACHINE of the target: one value when a fourth argument names it,
// otherwise the subkeys in brackets followed by the values.
DWORD registry(const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() != 3 && args.size() != 4) return ERROR_INVALID_PARAMETER;
  HKEY root = nullptr;
  if (LONG rc = RegConnectRegistryA(args[1].c_str(), reg::HKEY_LOCAL_MACHINE, &root))
    return static_cast<DWORD>(rc);
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExA(root, args[2].c_str(), 0, reg::KEY_READ, &key);
  // The opened key stays valid without the root handle, so the root is closed before rc is tested,
  // which covers success and failure alike.
  winapi::RegCloseKey(root);
  if (rc) return static_cast<DWORD>(rc);
  // Asks twice: the first call, with no buffer, yields the size, and the second fills a buffer of
  // that size. The last resize trims data to the length actually reported.
  auto read = [&](const char* valueName, std::string& data, DWORD& type) {
    DWORD size = 0;
    LONG r = RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &size);
    if (r) return r;
    data.assign(size, '\0');
    r = RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                         &size);
    data.resize(size);
    return r;
  };
  if (args.size() == 4) {
    std::string data;
    DWORD type = 0;
    rc = read(args[3].c_str(), data, type);
    if (rc == 0) out << valueText(type, data) << "\n";
  } else {
    char name[16384];
    for (DWORD i = 0;; ++i) {
      // The call replaces size with the length of the name it returned, so the full capacity has
      // to be set again on each turn; otherwise a short name would leave too little room for the
      // next.
      DWORD size = sizeof name;
      if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr)) break;
      out << "[" << name << "]\n";
    }
    for (DWORD i = 0;; ++i) {
      DWORD size = sizeof name;
      if (RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr)) break;
      std::string data;
      DWORD type = 0;
      read(name, data, type);
      out << name << " = " << valueText(type, data) << "\n";
    }
  }
  winapi::RegCloseKey(key);
  return static_cast<DWORD>(rc);
}

}  // namespace

// Puts the help text together around adminUsage, which supplies the lines for the admin commands.
// The other lines are kept by hand and must follow the dispatch in runCommand.
std::string usage() {
  return "usage: vantorel-winhost [--model FILE] [--as USER PASSWORD] COMMAND\n"
         "  show [HOST]                  the network, or one host\n"
         "  journal [--json]             what the layer did\n"
         "  host NAME up|down            make a host reachable or not\n"
         "  connect TARGET               open \\\\TARGET\\IPC$ (or the share named)\n"
         "  account TARGET NAME-OR-SID   look an account up on TARGET\n"
         "  reg TARGET PATH [VALUE]      list a key of TARGET's HKEY_LOCAL_MACHINE, or read a "
         "value\n"
         "  perf TARGET [OBJECT]         performance objects of TARGET (. for this computer), or "
         "the instances of one\n"
         "  counter TARGET PATH [VALUE]  a counter's value (PATH Object(Instance)\\Counter), or "
         "set a model counter\n"
         "  shares TARGET                the shares of TARGET\n"
         "  disk TARGET LETTER [--total BYTES] [--free BYTES]\n"
         "                               a drive's size and free space (the options set a\n"
         "                               model host's figures first)\n"
         "  browse [RESOURCE]            the children of a network resource (the top when none)\n"
         "  send TARGET NAME TEXT        a network message from TARGET to NAME\n"
         "  inbox HOST                   the messages HOST received\n" +
         adminUsage() +
         "  events TARGET LOG            a log's records, newest first\n"
         "  event TARGET LOG TYPE SOURCE ID TEXT   append a record (TYPE: EVT_ERROR...)\n"
         "  play FILE                    play a wave file to its end\n"
         "  outbox                       the messages MAPI saved\n";
}

// Order matters here: the argument count is checked, then the connection is made, then the command
// runs, so a refused logon ends the command before its handler starts.
DWORD runCommand(const std::vector<std::string>& args, const Credentials& as, std::ostream& out) {
  if (args.empty()) return ERROR_INVALID_PARAMETER;
  const std::string& command = args[0];
  bool targeted = command == "connect" || command == "account" || command == "reg";
  targeted = targeted || (isAdminCommand(command) && command != "service");
  // The service command counts as targeted when a fourth argument is present and is not state;
  // with state, or with fewer arguments, no connection is made here.
  if (command == "service" && args.size() >= 4 && args[3] != "state") targeted = true;
  // Guards the use of args[1] in the connection step below.
  if (targeted && args.size() < 2) return ERROR_INVALID_PARAMETER;
  // The connect command opens its connection even without credentials; the other targeted commands
  // do so when credentials were given.
  if (targeted && (as.given || command == "connect")) {
    if (DWORD rc = connect(args[1], as)) return rc;
    if (command == "connect") {
      char user[512];
      DWORD size = sizeof user;
      // Asks under the same remote name that connect used, so the user shown belongs to that
      // connection.
      std::string who = WNetGetUserA(remoteName(args[1]).c_str(), user, &size) == 0 ? user : "";
      out << "connected to " << remoteName(args[1])
          << (who.empty() ? " (null session)" : " as " + who) << "\n";
      return ERROR_SUCCESS;
    }
  }
  if (command == "show") return show(args, out);
  if (command == "journal") return journal(args, out);
  if (command == "host") return hostUpDown(args, out);
  if (command == "account") return account(args, out);
  if (command == "reg") return registry(args, out);
  if (command == "perf" || command == "counter") {
    // The dot means this computer and needs no connection. A missing target is left for the
    // command's own argument check.
    if (as.given && args.size() >= 2 && args[1] != ".")
      if (DWORD rc = connect(args[1], as)) return rc;
    return command == "perf" ? perfCommand(args, out) : counterCommand(args, out);
  }
  // The return value says whether the command was one of the network commands, and rc carries its
  // result; when it is false, the search goes on below.
  if (DWORD rc = 0; runNetworkCommand(args, as, out, rc)) return rc;
  if (isAdminCommand(command)) return runAdminCommand(args, out);
  // The event commands receive the credentials themselves, since no connection was opened for them
  // above.
  if (command == "events") return eventsCommand(args, as, out);
  if (command == "event") return eventCommand(args, as, out);
  if (command == "play") return playCommand(args, out);
  if (command == "outbox") return outboxCommand(args, out);
  // An unknown command gives the same code as wrong arguments.
  return ERROR_INVALID_PARAMETER;
}

}  // namespace winhost
