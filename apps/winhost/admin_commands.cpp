/*
 * Carries out the administrative commands of the command-line tool: services, server details, time
 * of day and shutdown. runAdminCommand takes the word list, with the command first and its target
 * second, turns a target of "." into an empty one in its own copy, and hands that copy or its
 * target to the function for the command. These functions call the Windows-style entries, write
 * plain text to the stream they are given and return an error code, zero for success. Setting a
 * service's state is the exception: it edits the model document directly and opens no service
 * handle.
 */
#include "apps/winhost/admin_commands.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <sstream>

#include "platform/winapi/host_model.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/netapi.h"
#include "platform/winapi/server_info.h"
#include "platform/winapi/services.h"
#include "platform/winapi/shutdown.h"
#include "platform/winapi/wide_text.h"

namespace winhost {
namespace {

using namespace winapi;

// The index is the service state number itself, 1 for stopped up to 7 for paused. The empty entry
// at 0 keeps the two in step, so the order must not change.
const char* const kStates[] = {"", "stopped", "start-pending", "stop-pending", "running",
                               "continue-pending", "pause-pending", "paused"};

// The range is tested before the array is read: 4 gives "running", while 0 and 8 give "unknown".
std::string stateName(DWORD state) { return state >= 1 && state <= 7 ? kStates[state] : "unknown"; }

// Takes a state's name in either case or its number, so "Paused" and "7" both give 7. Zero means
// the text was not understood, which is free for that use because no state has the number 0.
DWORD stateNumber(const std::string& text) {
  for (DWORD i = 1; i <= 7; ++i)
    if (upperName(text) == upperName(kStates[i])) return i;
  char* end = nullptr;
  unsigned long n = std::strtoul(text.c_str(), &end, 10);
  // The whole text must have been used: "4x" stops at the x and gives 0. Empty text reads as 0 and
  // fails the lower bound.
  return end && *end == '\0' && n >= 1 && n <= 7 ? static_cast<DWORD>(n) : 0;
}

// SC handles closed with the object.
struct Sc {
  // The object owns this handle. Do not copy an Sc, since both copies would close the same handle.
  SC_HANDLE h = nullptr;
  ~Sc() {
    if (h) CloseServiceHandle(h);
  }
};

DWORD services(const std::string& target, std::ostream& out) {
  Sc manager{OpenSCManagerA(target.c_str(), nullptr, SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE)};
  if (!manager.h) return GetLastError();
  // Kept outside the loop because it holds the place where the next call goes on. Set back to 0 in
  // each round, it would list the first entries again.
  DWORD resume = 0;
  for (;;) {
    // The entries' name pointers lead into this buffer, so a round's entries are printed before
    // the buffer goes away.
    std::vector<char> buffer(32768);
    DWORD needed = 0, count = 0;
    auto* e = reinterpret_cast<ENUM_SERVICE_STATUSA*>(buffer.data());
    BOOL ok = EnumServicesStatusA(manager.h, SERVICE_WIN32 | SERVICE_DRIVER, SERVICE_STATE_ALL, e,
                                  static_cast<DWORD>(buffer.size()), &needed, &count, &resume);
    // ERROR_MORE_DATA is no failure here: the buffer holds count whole entries, and the next round
    // fetches the rest.
    if (!ok && GetLastError() != ERROR_MORE_DATA) return GetLastError();
    for (DWORD i = 0; i < count; ++i)
      out << e[i].lpServiceName << "\t" << stateName(e[i].ServiceStatus.dwCurrentState) << "\t"
          << e[i].lpDisplayName << "\n";
    if (ok) return ERROR_SUCCESS;
    // Without this exit the loop would repeat the same fruitless call for ever.
    if (count == 0) return ERROR_INSUFFICIENT_BUFFER;  // one entry larger than the buffer
  }
}

// Sets a service's state in the model (a demonstration's "the service
// stopped by itself").
DWORD setState(const std::string& target, const std::string& name, DWORD state, std::ostream& out) {
  // The model keeps plain names, so "\\SRV1" is looked up as "SRV1".
  std::string host = target.rfind("\\\\", 0) == 0 ? target.substr(2) : target;
  ModelPtr m = model::current();
  bool local = host.empty() || upperName(host) == upperName(m->local.name);
  bool found = false;
  // The result of the lambda says whether the document was changed. The same answer is kept in
  // found, so that after an update without error an absent host, an absent service list and an
  // absent service all end as ERROR_SERVICE_DOES_NOT_EXIST.
  DWORD rc = model::update([&](Json& doc) {
    Json* section = nullptr;
    if (local) {
      section = &doc["local"];
    } else if (doc.contains("hosts") && doc["hosts"].is_array()) {
      // The search does not stop at the first match, so of two hosts with the same name the later
      // one is used.
      for (Json& h : doc["hosts"])
        if (h.is_object() && h.value("name", "") != "" && upperName(h.value("name", "")) == upperName(host))
          section = &h;
    }
    if (!section || !section->contains("services") || !(*section)["services"].is_array()) return false;
    // Every entry with this name gets the new state, not just the first.
    for (Json& s : (*section)["services"])
      if (s.is_object() && upperName(s.value("name", "")) == upperName(name)) {
        s["state"] = state;
        found = true;
      }
    return found;
  });
  if (rc != ERROR_SUCCESS) return rc;
  if (!found) return ERROR_SERVICE_DOES_NOT_EXIST;
  out << name << " is " << stateName(state) << "\n";
  return ERROR_SUCCESS;
}

DWORD service(const std::vector<std::string>& args, std::ostream& out) {
  // The references below bind to words 1 to 3, so the count has to be checked before them.
  if (args.size() < 4) return ERROR_INVALID_PARAMETER;
  const std::string &target = args[1], &name = args[2], &verb = args[3];
  if (verb == "state") {
    // A missing or surplus state word gives 0, the same value as a state that is not understood,
    // and one test refuses them all.
    DWORD state = args.size() == 5 ? stateNumber(args[4]) : 0;
    if (state == 0) return ERROR_INVALID_PARAMETER;
    return setState(target, name, state, out);
  }
  // The verb is checked before any handle is opened, so a mistyped command never reaches the
  // target.
  if (args.size() != 4 || (verb != "start" && verb != "stop")) return ERROR_INVALID_PARAMETER;
  Sc manager{OpenSCManagerA(target.c_str(), nullptr, SC_MANAGER_CONNECT)};
  if (!manager.h) return GetLastError();
  // Asks just for the right the verb needs, plus the query right for the status read at the end.
  // Being declared after manager, s is closed before it.
  Sc s{OpenServiceA(manager.h, name.c_str(), verb == "start" ? SERVICE_START | SERVICE_QUERY_STATUS
                                                             : SERVICE_STOP | SERVICE_QUERY_STATUS)};
  if (!s.h) return GetLastError();
  SERVICE_STATUS status{};
  if (verb == "start" ? !StartServiceA(s.h, 0, nullptr) : !ControlService(s.h, SERVICE_CONTROL_STOP, &status))
    return GetLastError();
  // Starting a service hands back no status, so it is asked for here. Nothing waits for the
  // service to settle, and the line printed can therefore say start-pending or stop-pending.
  QueryServiceStatus(s.h, &status);
  out << name << " is " << stateName(status.dwCurrentState) << "\n";
  return ERROR_SUCCESS;
}

std::string text(LPWSTR w) { return fromWide(wideView(w)); }

DWORD serverInfo(const std::string& target, std::ostream& out) {
  std::u16string server = toWide(target);
  LPBYTE b = nullptr;
  // Only this first query decides the command's result. The two further down add lines when they
  // succeed and are passed over when they fail.
  if (DWORD rc = NetServerGetInfo(server.data(), 101, &b)) return rc;
  auto* r = reinterpret_cast<SERVER_INFO_101*>(b);
  // The low four bits of the major field hold the version and the upper ones hold flags, so 0x15
  // prints as 5. The stream is set back to decimal after the type, or later numbers would come out
  // in hexadecimal.
  out << "name " << text(r->sv101_name) << "\nplatform " << r->sv101_platform_id << "\nversion "
      << (r->sv101_version_major & 0x0F) << "." << r->sv101_version_minor << "\ntype 0x" << std::hex
      << r->sv101_type << std::dec << "\ncomment " << text(r->sv101_comment) << "\n";
  // The strings have been written out by now, and b is about to be used again for the next query's
  // buffer.
  NetApiBufferFree(b);
  if (NetServerGetInfo(server.data(), 102, &b) == 0) {
    auto* r2 = reinterpret_cast<SERVER_INFO_102*>(b);
    out << "users allowed " << r2->sv102_users << "\ndisconnect time " << r2->sv102_disc
        << "\nhidden " << (r2->sv102_hidden ? "yes" : "no") << "\nuser path " << text(r2->sv102_userpath)
        << "\n";
    NetApiBufferFree(b);
  }
  if (NetWkstaGetInfo(server.data(), 102, &b) == 0) {
    auto* w = reinterpret_cast<WKSTA_INFO_102*>(b);
    out << "domain " << text(w->wki102_langroup) << "\nlogged-on users " << w->wki102_logged_on_users << "\n";
    NetApiBufferFree(b);
  }
  return ERROR_SUCCESS;
}

DWORD tod(const std::string& target, std::ostream& out) {
  std::u16string server = toWide(target);
  LPBYTE b = nullptr;
  if (DWORD rc = NetRemoteTOD(server.c_str(), &b)) return rc;
  // The structure holds plain numbers only, so a copy lets the buffer be freed before the
  // printing.
  TIME_OF_DAY_INFO t = *reinterpret_cast<TIME_OF_DAY_INFO*>(b);
  NetApiBufferFree(b);
  // The width holds for one item only and is repeated for each field, so month 3 prints as 03. The
  // uptime comes in milliseconds: 90500 prints as 90 s.
  out << std::setfill('0') << t.tod_year << "-" << std::setw(2) << t.tod_month << "-" << std::setw(2)
      << t.tod_day << " " << std::setw(2) << t.tod_hours << ":" << std::setw(2) << t.tod_mins << ":"
      << std::setw(2) << t.tod_secs << " UTC, zone " << t.tod_timezone << " minutes west, seconds "
      << t.tod_elapsedt << ", up " << t.tod_msecs / 1000 << " s\n";
  return ERROR_SUCCESS;
}

DWORD shutdownCommand(const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() < 2) return ERROR_INVALID_PARAMETER;
  std::string target = args[1], message;
  bool reboot = false, force = false, abort = false;
  DWORD timeout = 0;
  // All options are read before anything is asked of the target, so one bad word means that no
  // request is sent.
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--reboot") {
      reboot = true;
    } else if (args[i] == "--force") {
      force = true;
    } else if (args[i] == "--abort") {
      abort = true;
    } else if (args[i] == "--message" && i + 1 < args.size()) {
      // The next word is taken as it is, even if it looks like an option: "--message --force"
      // sends the text "--force" and forces nothing. As the last word, "--message" has no value
      // and is refused.
      message = args[++i];
    } else if (args[i] == "--timeout" && i + 1 < args.size()) {
      char* end = nullptr;
      unsigned long n = std::strtoul(args[++i].c_str(), &end, 10);
      // The range is checked before the value is narrowed to 32 bits; 4294967296 would otherwise
      // become a timeout of 0.
      if (!end || *end != '\0' || n > 0xFFFFFFFFul) return ERROR_INVALID_PARAMETER;
      timeout = static_cast<DWORD>(n);
    } else {
      return ERROR_INVALID_PARAMETER;
    }
  }
  // The entries take a writable pointer, with null for this computer.
  char* machine = target.empty() ? nullptr : target.data();
  // Abort wins over the other options: given with --reboot or --timeout, it cancels and requests
  // nothing new.
  if (abort) {
    if (!AbortSystemShutdownA(machine)) return GetLastError();
    out << "shutdown aborted\n";
    return ERROR_SUCCESS;
  }
  if (!InitiateSystemShutdownA(machine, message.empty() ? nullptr : message.data(), timeout,
                               force ? TRUE : FALSE, reboot ? TRUE : FALSE))
    return GetLastError();
  out << (reboot ? "reboot" : "shutdown") << " requested, in " << timeout << " s\n";
  return ERROR_SUCCESS;
}

// "." (or nothing) is this computer, as in the tool's other commands.
std::string machine(const std::string& target) { return target == "." ? std::string() : target; }

}  // namespace

// Keep these names in step with the tests in runAdminCommand. A name listed only here would end
// there as ERROR_INVALID_PARAMETER.
bool isAdminCommand(const std::string& c) {
  return c == "services" || c == "service" || c == "serverinfo" || c == "tod" || c == "shutdown";
}

DWORD runAdminCommand(const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() < 2) return ERROR_INVALID_PARAMETER;
  const std::string& c = args[0];
  std::vector<std::string> a = args;
  a[1] = machine(a[1]);
  // Commands with a fixed number of words are checked here; service and shutdown vary in length
  // and check their own.
  if (c == "services") return a.size() == 2 ? services(a[1], out) : ERROR_INVALID_PARAMETER;
  if (c == "service") return service(a, out);
  if (c == "serverinfo") return a.size() == 2 ? serverInfo(a[1], out) : ERROR_INVALID_PARAMETER;
  if (c == "tod") return a.size() == 2 ? tod(a[1], out) : ERROR_INVALID_PARAMETER;
  if (c == "shutdown") return shutdownCommand(a, out);
  return ERROR_INVALID_PARAMETER;
}

std::string adminUsage() {
  return "  services TARGET              list TARGET's services with their states (. for this\n"
         "                               computer)\n"
         "  service TARGET NAME start|stop|state STATE\n"
         "                               start or stop a service; state sets it in the model\n"
         "  serverinfo TARGET            server and workstation information (. for this computer)\n"
         "  tod TARGET                   TARGET's time of day\n"
         "  shutdown TARGET [--reboot] [--force] [--abort] [--message TEXT] [--timeout SECONDS]\n"
         "                               ask TARGET to shut down (this computer: only with\n"
         "                               local.allow_shutdown), or abort it\n";
}

}  // namespace winhost
