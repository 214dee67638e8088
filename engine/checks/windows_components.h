#pragma once
// The administration components the Windows checks use, and the two engine
// operations they share with the console: picking the credentials for a
// system (SetLogonDetails) and testing that it answers
// (CheckServerConnected).
//
// A component is used on the thread that made it, never marshalled: the
// pass makes its own set on its thread at its first Windows check and frees
// it at its end; the engine window's set serves callers on the main thread.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/date_time.h"
#include "platform/vcl/core/string_list.h"

namespace winadmin {
class TNTPersistent;
class TNTServerInfo;
class TNTService;
class TNTEventLog;
class TNTShare;
class TDiskInfo;
class TConsoleCommand;
}  // namespace winadmin

namespace engine {

class MonitoringHost;

struct LogonDetails {
  std::string user;
  std::string password;
};

class WindowsComponents {
 public:
  WindowsComponents();
  ~WindowsComponents();
  WindowsComponents(const WindowsComponents&) = delete;
  WindowsComponents& operator=(const WindowsComponents&) = delete;

  // The Performance check's session and the reachability test's.
  std::unique_ptr<winadmin::TNTServerInfo> NTServerInfo1;
  std::unique_ptr<winadmin::TNTServerInfo> NTServerInfo3;
  std::unique_ptr<winadmin::TNTService> NTService1;
  // The EventLog check's session and reader (ReadEventRecords,
  // event_log_reading.h).
  std::unique_ptr<winadmin::TNTEventLog> NTEventLog1;
  std::unique_ptr<winadmin::TNTShare> NTShare1;
  std::unique_ptr<winadmin::TDiskInfo> DiskInfo1;
  std::unique_ptr<winadmin::TConsoleCommand> ConsoleCommand1;
  // Cleared by a LogFile check, which searches its file in chunks instead.
  vcl::TStringList Memo1;
};

// Points a component at a system ("\\NAME") and domain with credentials.
void PointAt(winadmin::TNTPersistent& component, const std::string& server,
             const std::string& domain, const LogonDetails& logon);

// Closes a component's administrative session however a check ends; a
// failure to close is logged.
class SessionCloser {
 public:
  explicit SessionCloser(winadmin::TNTPersistent& component) : component_(component) {}
  ~SessionCloser();
  SessionCloser(const SessionCloser&) = delete;
  SessionCloser& operator=(const SessionCloser&) = delete;

 private:
  winadmin::TNTPersistent& component_;
};

// An administrative session's result: 0 opened, -1 none needed (no
// credentials, or this computer: the current identity goes on), anything
// else refused.
inline bool SessionRefused(int connectResult) {
  return connectResult != 0 && connectResult != -1;
}

// The credentials for a system: its "ConnectAs" row (ConectDomainServer
// equal to domain + server, exactly), else the preferences' default
// account. Stored through the host too, but callers use what is returned,
// so two threads never pick up each other's.
LogonDetails SetLogonDetails(MonitoringHost& host, const std::string& server,
                             const std::string& domain);

// True when the system answers: a session (or none needed) and a time of
// day that is not the zero date. Uses the caller's set.
bool CheckServerConnected(MonitoringHost& host, WindowsComponents& components,
                          const std::string& domain, const std::string& server);

// The remote time of day through the server-information component pointed
// at a system; false when it could not be read. Tests replace it to put a
// fault between the reachability test and a check's own session.
extern std::function<bool(winadmin::TNTServerInfo& info, rtl::TDateTime& timeOfDay)>
    RemoteTimeOfDay;

// What the pass keeps for its Windows checks: its component set, made at
// first use on the pass's thread, and the service list of the last system
// a Service item read.
struct WindowsPassState {
  std::unique_ptr<WindowsComponents> components;
  bool serviceListKept = false;
  std::string keptServiceSystem;
  // Service name and whether it runs.
  std::vector<std::pair<std::string, bool>> keptServices;
};

// For tests: the service lists the Service check has read.
extern std::atomic<int> serviceListReads;
// The External check's time limit in seconds (tests shorten it).
extern std::atomic<int> externalTestSeconds;
// The LogFile check reads its file in chunks of this many bytes (tests make
// them small).
inline constexpr std::size_t kLogFileChunkBytes = 1 << 20;
extern std::atomic<std::size_t> logFileChunkBytes;

}  // namespace engine
