#pragma once
// Only one program can receive the traps sent to this computer. Before the
// trap listener is made, the start-up looks for another receiver (a running
// "SNMPTRAP" service, or a program accepting connections on the trap port)
// and, when it finds one, leaves trap monitoring off for the whole run.

#include <cstdint>

namespace engine {

// The box shown when another receiver holds the trap port.
inline constexpr const char* kOtherTrapReceiverText =
    "Vantorel has detected that the there is an SMNP monitoring service already running on this "
    "system.\rIn order to use the SNMP monitoring functionality of Vantorel you must stop the "
    "other application or service which is using port 162. SNMP monitoring functionality within "
    "Vantorel will be disabled until the service is stopped and Vantorel restarted.";

// The UDP port traps are received on, and the one the check probes:
// $VANTOREL_SNMP_TRAP_PORT when it holds a port number (tests and demos
// use a free high port), else 162.
std::uint16_t TrapPort();

// Sets Engine->SNMPDisabled when another receiver was found, and then tells
// the user. Main thread; it handles messages while it waits (at most about
// 300 ms). An error of the connection attempt is raised after the flag and
// the box.
void CheckSNMPTrapService();

// The part of the check that asks the service manager of this computer
// whether "SNMPTRAP" is among its active service processes; false when
// the manager cannot be asked.
bool SNMPTrapServiceActive();

}  // namespace engine
