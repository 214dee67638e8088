#pragma once
// The checks of a monitoring item: one routine per check type behind one
// signature, found in one table by the item's type. A routine checks and
// reports each failure through its context's RaiseAlert (any number of
// times); what it throws is caught by the pass, logged with the system, the
// item and the step, and raises the item's alert (checkFailureAlert), so no
// item is ever passed over as if it were well.

#include <array>
#include <atomic>
#include <functional>
#include <cstddef>
#include <map>
#include <memory>
#include <string>

namespace engine {

class MonitoringHost;
class NetworkProbes;
class PassLookups;
class TimeOutTicker;
class WindowsComponents;
struct WindowsPassState;

// One row of "CurrentMonitoringItems", read by the pass.
struct MonitoringItem {
  std::string monitorRef;
  std::string serverDomainName;  // the system key: domain+server
  std::string serverName;        // "\\NAME"
  std::string domainName;
  std::string monitorType;
  std::array<std::string, 5> def;  // Def1..Def5, the check's settings
};

// What one pass keeps for its checks. Freed on the pass's thread at its end.
struct PassState {
  PassState();
  ~PassState();
  // The traps listed when the pass started: the only ones its SNMP checks
  // match, and the ones it removes at its end.
  std::size_t trapsAtPassStart = 0;
  // Made on the pass's thread at its first network check.
  std::unique_ptr<NetworkProbes> probes;
  // Made empty with the pass; its components at the first Windows check.
  std::unique_ptr<WindowsPassState> windows;
  // What the pass looks up for every item, made when the walk begins; the
  // pass's alerts are noted in it as they are recorded.
  std::unique_ptr<PassLookups> lookups;
};

// What a check routine is given.
class CheckContext {
 public:
  // alertsRaised, when given, counts the alerts this context records; pass,
  // when given, is the running pass's state (else the context keeps its own).
  CheckContext(MonitoringHost& host, const MonitoringItem& item, TimeOutTicker& ticker,
               std::atomic<int>* alertsRaised = nullptr, PassState* pass = nullptr);
  ~CheckContext();
  MonitoringHost& Host() const { return host_; }
  const MonitoringItem& Item() const { return item_; }
  TimeOutTicker& Ticker() const { return ticker_; }
  std::size_t TrapsAtPassStart() const { return pass_->trapsAtPassStart; }
  // The pass's probe set, made on the calling thread at first use.
  NetworkProbes& Probes() const;
  // The pass's state for the Windows checks, and its component set, made
  // on the calling thread at first use.
  WindowsPassState& Windows() const;
  WindowsComponents& Components() const;
  // The pass is to end (monitoring stopped or the program ending): a
  // routine waiting for something gives up.
  bool StopRequested() const;
  // RaiseAlert for this item.
  void RaiseAlert(const std::string& alertType, const std::string& description) const;

 private:
  MonitoringHost& host_;
  const MonitoringItem& item_;
  TimeOutTicker& ticker_;
  std::atomic<int>* alertsRaised_;
  std::unique_ptr<PassState> ownPass_;
  PassState* pass_;
};

using CheckRoutine = std::function<void(CheckContext& context)>;

// The alert of an item whose check could not be carried out (a component
// raised, a setting is no number): the kind's own "unable to" text where it
// has one, else the error's text. A setting that is no number always gives
// the error's text: the kind's text would hide the cause.
struct CheckFailure {
  std::string alertType;
  std::string description;
};
CheckFailure checkFailureAlert(const MonitoringItem& item, const std::string& error,
                               bool settingError);

// The check types, in the order the pass tests an item's type.
inline constexpr std::array<const char*, 11> kCheckTypes = {
    "PING", "TCP/IP", "Service", "Performance", "Process", "EventLog",
    "URL",  "Disk",   "LogFile", "SNMP",        "External"};

class CheckTable {
 public:
  // Replaces the routine of a type; a type not in kCheckTypes is refused
  // with std::invalid_argument.
  void Register(const std::string& type, CheckRoutine routine);
  // The routine of a type, or nullptr (nothing to run).
  const CheckRoutine* Find(const std::string& type) const;

 private:
  std::map<std::string, CheckRoutine> routines_;
};

// The program's table: on first use it holds the routine of every check file
// (registerBuiltInChecks).
CheckTable& CheckRoutines();

// Registers the routine of every engine/checks/<kind>_check.cpp. The build
// lists those files (engine/CMakeLists.txt) and calls each file's
// registration, which the file writes beside its code, in namespace engine:
//   void pingCheck(CheckContext& context) { ... }
//   ENGINE_REGISTER_CHECK(ping, "PING", pingCheck)
// <kind> is the file name without "_check.cpp". A file without its
// registration fails the link, so a check is never left out unnoticed.
void registerBuiltInChecks(CheckTable& table);

#define ENGINE_REGISTER_CHECK(kind, type, routine)         \
  void registerCheck_##kind(::engine::CheckTable& table) { \
    table.Register(type, routine);                         \
  }

}  // namespace engine
