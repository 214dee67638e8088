/*
 * Maps what is known about a system to the picture number that shows its state, and back. A role
 * text becomes a Role, then a RoleGroup from which roleIcon picks; a device kind is an offset into
 * a state's block of pictures. alertIcon and maintenanceIcon move an existing picture to another
 * state, and the predicates read the state back. Nothing here keeps state of its own.
 */
#include "console/state_icons.h"

#include <charconv>

namespace console::icons {

// The match is exact, case included. A BDC shares the Server pictures, and unknown text ends as
// None, for which groupOf returns nullptr.
Role roleOf(std::string_view sysType) {
  if (sysType == "PDC") return Role::Pdc;
  if (sysType == "BDC" || sysType == "Server") return Role::Server;
  if (sysType == "Workstation") return Role::Workstation;
  return Role::None;
}

const RoleGroup* groupOf(Role role) {
  switch (role) {
    case Role::Pdc:
      return &kPdcGroup;
    case Role::Server:
      return &kServerGroup;
    case Role::Workstation:
      return &kWorkstationGroup;
    case Role::None:
      break;
  }
  return nullptr;
}

// Maintenance outranks monitored. Without a role the caller's own number comes back, so an unknown
// system can keep the picture it shows.
int roleIcon(Role role, bool monitored, bool inMaintenance, int unchanged) {
  const RoleGroup* group = groupOf(role);
  if (!group) return unchanged;
  if (inMaintenance) return group->maintenance;
  return monitored ? group->monitored : group->normal;
}

int monitoredRoleIcon(Role role, bool inMaintenance, int unchanged) {
  return roleIcon(role, true, inMaintenance, unchanged);
}

// The whole text must be a decimal number in range: "2x", " 2" and "" all fall back to kind 0.
int deviceKind(std::string_view deviceImage) {
  int kind = 0;
  const char* end = deviceImage.data() + deviceImage.size();
  auto [at, error] = std::from_chars(deviceImage.data(), end, kind);
  if (error != std::errc() || at != end || kind < 0 || kind >= kDeviceKinds) return 0;
  return kind;
}

int deviceIcon(int kind, bool monitored, bool inMaintenance) {
  if (kind < 0 || kind >= kDeviceKinds) kind = 0;
  if (inMaintenance) return kDeviceMaintenance + kind;
  return (monitored ? kDeviceMonitored : kDeviceNormal) + kind;
}

// The state blocks lie one after another, each kDeviceKinds long, so the remainder drops the
// state: kDeviceNormal + kDeviceKinds + 1 gives 1. A new block must keep this spacing.
std::optional<int> deviceKindOf(int icon) {
  if (icon < kDeviceNormal || icon >= kDeviceMaintenance + kDeviceKinds) return std::nullopt;
  return (icon - kDeviceNormal) % kDeviceKinds;
}

int displayTypeIcon(std::uint32_t displayType) {
  switch (displayType) {
    case 0:  // generic
      return kGenericResource;
    case 1:  // domain
    case 5:  // group
      return kDomain;
    case 6:  // network
      return kNetwork;
    case 7:   // root
    case 10:  // tree
      return kNetworkRoot;
    case 11:  // NDS container
      return kNdsContainer;
    default:
      return kUnreachable;
  }
}

bool isNetworkContainer(int icon) {
  return icon == kDomain || icon == kNetworkRoot || icon == kNdsContainer || icon == kNetwork;
}

// Alert and maintenance pictures come back unchanged: they have no case, and the device range
// stops before kDeviceAlert. Applying it twice therefore changes nothing more.
int alertIcon(int icon) {
  switch (icon) {
    case kServer:
    case kServerMonitored:
      return kServerAlert;
    case kPdc:
    case kPdcMonitored:
      return kPdcAlert;
    case kUnreachable:
    case kWorkstation:
    case kWorkstationMonitored:
      return kWorkstationAlert;
    default:
      break;
  }
  if (icon >= kDeviceNormal && icon < kDeviceAlert) return kDeviceAlert + *deviceKindOf(icon);
  return icon;
}

// Unlike alertIcon this also converts alert pictures, so maintenance replaces a shown alert.
int maintenanceIcon(int icon) {
  switch (icon) {
    case kServer:
    case kServerMonitored:
    case kServerAlert:
      return kServerMaintenance;
    case kUnreachable:
    case kWorkstation:
    case kWorkstationMonitored:
    case kWorkstationAlert:
      return kWorkstationMaintenance;
    case kPdc:
    case kPdcMonitored:
    case kPdcAlert:
      return kPdcMaintenance;
    default:
      break;
  }
  if (icon >= kDeviceNormal && icon < kDeviceMaintenance)
    return kDeviceMaintenance + *deviceKindOf(icon);
  return icon;
}

bool isWindowsMaintenance(int icon) {
  return icon == kWorkstationMaintenance || icon == kPdcMaintenance || icon == kServerMaintenance;
}

bool isWindowsSystemIcon(int icon) {
  switch (icon) {
    case kUnreachable:
    case kServer:
    case kWorkstation:
    case kPdc:
    case kServerAlert:
    case 7:
    case kServerMonitored:
    case kWorkstationMonitored:
    case kPdcMonitored:
      return true;
    default:
      return icon >= kWorkstationMaintenance && icon <= kWorkstationAlert;
  }
}

bool isAlertIcon(int icon) {
  return icon == kServerAlert || icon == kPdcAlert || icon == kWorkstationAlert ||
         (icon >= kDeviceAlert && icon < kDeviceAlert + kDeviceKinds);
}

bool isDeviceIcon(int icon) {
  return deviceKindOf(icon).has_value() && !isAlertIcon(icon);
}

bool isMaintenanceIcon(int icon) {
  return isWindowsMaintenance(icon) ||
         (icon >= kDeviceMaintenance && icon < kDeviceMaintenance + kDeviceKinds);
}

bool isUnmonitoredWindowsSystem(int icon) {
  return icon == kServer || icon == kWorkstation || icon == kPdc;
}

// Several bits can be set at once, so the order of the tests decides: 0x9 holds both 0x8 and 0x1
// and gives "PDC", not "Workstation".
std::string roleText(std::uint32_t serverType) {
  if (serverType & 0x8) return "PDC";
  if (serverType & 0x10) return "BDC";
  if (serverType & 0x8000) return "Server";
  if (serverType & 0x1) return "Workstation";
  return "";
}

// Version 5.1 alone is ambiguous, so the role settles it; with an unknown role, as with an
// unlisted version, the result is empty.
std::string osText(int major, int minor, std::string_view role) {
  if (major == 4) return "Windows NT";
  if (major == 5 && minor == 0) return "Windows 2000";
  if (major == 5 && minor == 1) {
    if (role == "Workstation") return "Windows XP";
    if (role == "PDC" || role == "BDC" || role == "Server") return "Windows .Net";
  }
  return "";
}

}  // namespace console::icons
