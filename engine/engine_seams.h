#pragma once
// What the engine's start-up and the console's preferences call in parts of
// the program that are written elsewhere: the SNMP trap receiver check and
// the trap listener window, and the web console form.
//
// Each call is an empty function until its part fills it, once, at program
// start before the deferred start-up runs; an empty call does nothing and an
// empty question answers false. Read from any thread afterwards.
//
// The scheduler and the monitoring pass have their places on the engine
// window itself (Button2Click, Button3Click, Button4Click, runsweep and
// Timer3Timer in engine_monitoring.cpp), as have the pass's flags.

#include <functional>
#include <string>

namespace engine {

struct EngineSeams {
  // The check for another SNMP trap receiver (CheckSNMPTrapService): sets
  // Engine->SNMPDisabled when a service or a listener holds port 162, and
  // tells the user so.
  std::function<void()> CheckSNMPTrapService;
  // Creates the trap listener window TForm30, which listens on port 162.
  std::function<void()> CreateTrapListener;
  // The answer to the items manager's SNMP test request, for its labels:
  // the responding host, the object identifier of the first binding and
  // the status text ("OK", "ERROR: noSuchName (2)"...).
  std::function<void(const std::string& host, const std::string& oid, const std::string& status)>
      ShowSNMPResponse;

  // The web console form fmHTTPServerMain: whether it exists, creating one
  // (which starts listening) and stopping and freeing it. The preferences
  // form's web server box calls them.
  std::function<bool()> WebConsoleExists;
  std::function<void()> CreateWebConsole;
  std::function<void()> FreeWebConsole;
  // The port the existing web console took at its start (0 when there is
  // none), and whether it listens on it.
  std::function<int()> WebConsolePort;
  std::function<bool()> WebConsoleListening;

  // Whether this computer runs the Windows trap service "SNMPTRAP" (the
  // engine's service component; for CheckSNMPTrapService).
  std::function<bool()> SNMPTrapServiceRunning;
};

extern EngineSeams Seams;

}  // namespace engine
