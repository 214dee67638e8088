#pragma once
// The state pictures of the two system views as numbers: which index an
// entry shows for what it is (role, device kind, network container) and its
// state (not monitored, monitored, alerting, in maintenance, unreachable,
// without system information), and the role and operating-system texts the
// views read from "SystemInfo". Pure functions, no controls: the views
// (system_views.cpp) and whatever else asks what an entry's picture means
// use these names instead of bare numbers.
//
// The same index selects the 32x32 picture of ImageList1 and the 16x16 one
// of ImageList2 (main_window_images.cpp draws them).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace console::icons {

// ---- the indices ------------------------------------------------------------------------
// Unreachable, or a monitored system without a "SystemInfo" row.
inline constexpr int kUnreachable = 0;
inline constexpr int kServer = 1;  // server or BDC, not monitored
inline constexpr int kWorkstation = 2;
inline constexpr int kDomain = 3;  // domain or group
inline constexpr int kPdc = 4;
inline constexpr int kServerAlert = 6;
inline constexpr int kServerMonitored = 8;
inline constexpr int kWorkstationMonitored = 9;
inline constexpr int kPdcMonitored = 10;
inline constexpr int kNetworkRoot = 11;  // root or tree
inline constexpr int kNdsContainer = 12;
inline constexpr int kNetwork = 13;  // a provider
inline constexpr int kGenericResource = 14;
inline constexpr int kWorkstationMaintenance = 21;
inline constexpr int kPdcMaintenance = 22;
inline constexpr int kServerMaintenance = 23;
inline constexpr int kPdcAlert = 24;
// A workstation with an open alert, and any system shown unreachable (0)
// that has one.
inline constexpr int kWorkstationAlert = 25;
// The four groups of a generic device of kind k (0 to 8): base + k.
inline constexpr int kDeviceNormal = 26;
inline constexpr int kDeviceMonitored = 35;
inline constexpr int kDeviceAlert = 44;
inline constexpr int kDeviceMaintenance = 53;
inline constexpr int kDeviceKinds = 9;
// A system of which nothing is known yet (no "SystemInfo" row).
inline constexpr int kNoSystemInfo = 62;
// The repository panel's templates and the wizard's tool button.
inline constexpr int kMonitoringTemplate = 63;
inline constexpr int kNotificationTemplate = 64;
inline constexpr int kItemsWizard = 65;

// ---- roles ------------------------------------------------------------------------------
// Server and BDC share their pictures.
enum class Role { None, Pdc, Server, Workstation };

// A role's four pictures, in the order normal, monitored, alerting,
// maintenance.
struct RoleGroup {
  int normal, monitored, alerting, maintenance;
};
inline constexpr RoleGroup kServerGroup{kServer, kServerMonitored, kServerAlert,
                                        kServerMaintenance};
inline constexpr RoleGroup kWorkstationGroup{kWorkstation, kWorkstationMonitored, kWorkstationAlert,
                                             kWorkstationMaintenance};
inline constexpr RoleGroup kPdcGroup{kPdc, kPdcMonitored, kPdcAlert, kPdcMaintenance};

// The role of a "SysType" text: "PDC", "BDC" or "Server", "Workstation";
// anything else (a device category, empty) has none.
Role roleOf(std::string_view sysType);
// A role's group; nullptr for Role::None.
const RoleGroup* groupOf(Role role);

// A system's picture by its role: normal, then monitored, then in
// maintenance (the later state wins). Without a role: unchanged.
int roleIcon(Role role, bool monitored, bool inMaintenance, int unchanged);
// The monitored view lists only monitored systems: monitored unless in
// maintenance. Without a role: unchanged.
int monitoredRoleIcon(Role role, bool inMaintenance, int unchanged);

// ---- generic devices ---------------------------------------------------------------------
// The kind of a stored "DeviceImage": 0 to 8; anything else (a damaged row,
// empty, not a number) is kind 0, so it never picks another group's picture.
int deviceKind(std::string_view deviceImage);
// A device's picture: normal, then monitored, then in maintenance.
int deviceIcon(int kind, bool monitored, bool inMaintenance);
// The kind of a device picture (26 to 61); none for any other index.
std::optional<int> deviceKindOf(int icon);

// ---- the network's own entries -------------------------------------------------------------
// A browsed resource's picture by its display type (domain 1 and group 5:
// 3, generic 0: 14, network 6: 13, root 7 and tree 10: 11, NDS container
// 11: 12); any other type (a server is pictured by its role) keeps 0.
int displayTypeIcon(std::uint32_t displayType);
// Domains, groups, roots, trees, NDS containers and providers: entries the
// network view's refresh leaves alone.
bool isNetworkContainer(int icon);

// ---- overlays ----------------------------------------------------------------------------
// An entry of a system with an open alert: 1 or 8 -> 6; 4 or 10 -> 24; 0, 2
// or 9 -> 25; device 26+k or 35+k -> 44+k. Maintenance pictures, 62 and
// every other index stay.
int alertIcon(int icon);
// An entry of a system in maintenance: server pictures {1, 8, 6} -> 23,
// workstation {2, 9, 25} -> 21, PDC {4, 10, 24} -> 22, device {26+k, 35+k,
// 44+k} -> 53+k, unreachable 0 -> 21. Every other index stays.
int maintenanceIcon(int icon);
// Maintenance pictures, which the maintenance pass does not look at again.
bool isWindowsMaintenance(int icon);
// A Windows system that is no longer monitored (the monitored view drops
// it): 1, 2 or 4.
bool isUnmonitoredWindowsSystem(int icon);

// ---- what the commands on the selected system ask of a picture ------------------------------
// W: a Windows system (normal, monitored, alerting, in maintenance):
// 0, 1, 2, 4, 6-10, 21-25.
bool isWindowsSystemIcon(int icon);
// A: an open alert: 6, 24, 25 and the device alert pictures 44-52.
bool isAlertIcon(int icon);
// D: a generic device that is not alerting: 26-43 and 53-61.
bool isDeviceIcon(int icon);
// M: in maintenance: 21-23 and 53-61.
bool isMaintenanceIcon(int icon);

// ---- the role and operating-system texts ------------------------------------------------------
// "SysType" from the server type bits, first match: 0x8 "PDC", 0x10 "BDC",
// 0x8000 "Server", 0x1 "Workstation"; else empty.
std::string roleText(std::uint32_t serverType);
// "SysOS" from the version and role: 4.x "Windows NT", 5.0 "Windows 2000",
// 5.1 "Windows XP" for a workstation and "Windows .Net" for a PDC, BDC or
// server; any other version, or 5.1 without a role, empty.
std::string osText(int major, int minor, std::string_view role);
// "SysOS" of a generic device's "SystemInfo" row.
inline constexpr const char* kGenericDeviceOs = "Generic Device";

}  // namespace console::icons
