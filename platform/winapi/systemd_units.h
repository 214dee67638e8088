#pragma once
// How systemd's units read as services: key names, states and start types.
//   key name: the unit name without ".service"; snmptrapd.service is
//     "SNMPTRAP", the trap service's name on Windows;
//   ActiveState: active and reloading -> RUNNING, activating -> START_PENDING,
//     deactivating -> STOP_PENDING, anything else (inactive, failed, unknown)
//     -> STOPPED;
//   UnitFileState: enabled, enabled-runtime -> AUTO_START; masked,
//     masked-runtime -> DISABLED; anything else -> DEMAND_START.

#include <string>
#include <string_view>

#include "platform/winapi/types.h"

namespace winapi::systemd_units {

// "" for a unit that is not a service.
std::string keyNameOfUnit(std::string_view unit);
// The unit a key name names (any letter case for "SNMPTRAP").
std::string unitOfKeyName(std::string_view keyName);
DWORD stateOfActiveState(std::string_view activeState);
DWORD startOfUnitFileState(std::string_view unitFileState);
// Controls a unit accepts in a state: stop and shutdown while it runs.
DWORD controlsInState(DWORD state);

}  // namespace winapi::systemd_units
