/*
 * Translates between systemd's words and service values with stateless functions, so they may be
 * called in any order. One pair maps names both ways and gives the trap unit a fixed key name; the
 * others turn state texts into service codes.
 */
#include "platform/winapi/systemd_units.h"

#include "platform/winapi/host_model.h"
#include "platform/winapi/services.h"

namespace winapi::systemd_units {
namespace {

constexpr std::string_view kSuffix = ".service";
constexpr std::string_view kTrapUnit = "snmptrapd.service";
constexpr std::string_view kTrapKey = "SNMPTRAP";

}  // namespace

std::string keyNameOfUnit(std::string_view unit) {
  // The <= also refuses a bare ".service", whose key name would be empty.
  if (unit.size() <= kSuffix.size() || unit.substr(unit.size() - kSuffix.size()) != kSuffix)
    return {};
  // Must come before the plain cut, which would give "snmptrapd".
  if (unit == kTrapUnit) return std::string(kTrapKey);
  return std::string(unit.substr(0, unit.size() - kSuffix.size()));
}

std::string unitOfKeyName(std::string_view keyName) {
  if (upperName(keyName) == kTrapKey) return std::string(kTrapUnit);
  // A full unit name is kept, so "cron" and "cron.service" both give "cron.service".
  if (keyName.size() > kSuffix.size() && keyName.substr(keyName.size() - kSuffix.size()) == kSuffix)
    return std::string(keyName);
  return std::string(keyName) + std::string(kSuffix);
}

DWORD stateOfActiveState(std::string_view s) {
  if (s == "active" || s == "reloading") return SERVICE_RUNNING;
  if (s == "activating") return SERVICE_START_PENDING;
  if (s == "deactivating") return SERVICE_STOP_PENDING;
  return SERVICE_STOPPED;
}

DWORD startOfUnitFileState(std::string_view s) {
  if (s == "enabled" || s == "enabled-runtime") return SERVICE_AUTO_START;
  if (s == "masked" || s == "masked-runtime") return SERVICE_DISABLED;
  return SERVICE_DEMAND_START;
}

DWORD controlsInState(DWORD state) {
  return state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | 4 /* shutdown */ : 0;
}

}  // namespace winapi::systemd_units
