// The state pictures' rules without any view: role and device pictures by
// state, the alert and maintenance overlays, the pictures of the network's
// own entries, and the role and operating-system texts.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "console/state_icons.h"

namespace {

using namespace console::icons;

// Columns are the picture in normal state, when monitored and under maintenance. BDC and Server
// share all three, so the role can't be told back from the picture.
TEST(StateIcons, RolesPickNormalThenMonitoredThenMaintenance) {
  const struct {
    const char* sysType;
    int normal, monitored, maintenance;
  } roles[] = {
      {"PDC", 4, 10, 22},
      {"BDC", 1, 8, 23},
      {"Server", 1, 8, 23},
      {"Workstation", 2, 9, 21},
  };
  for (const auto& r : roles) {
    SCOPED_TRACE(r.sysType);
    const Role role = roleOf(r.sysType);
    // The last argument is the picture the entry has now. No row holds -7, so a role that wrongly
    // fell back on it would fail here.
    EXPECT_EQ(roleIcon(role, false, false, -7), r.normal);
    EXPECT_EQ(roleIcon(role, true, false, -7), r.monitored);
    // Maintenance wins over monitored: it is assigned last.
    EXPECT_EQ(roleIcon(role, false, true, -7), r.maintenance);
    EXPECT_EQ(roleIcon(role, true, true, -7), r.maintenance);
    EXPECT_EQ(monitoredRoleIcon(role, false, -7), r.monitored);
    EXPECT_EQ(monitoredRoleIcon(role, true, -7), r.maintenance);
    // The alert picture of each group is the one the overlay gives.
    EXPECT_EQ(alertIcon(r.normal), groupOf(role)->alerting);
    // The group is dereferenced unchecked, so groupOf must give one for each of the four roles.
    // For PDC, pictures 4 and 10 both lead to 24.
    EXPECT_EQ(alertIcon(r.monitored), groupOf(role)->alerting);
  }
  // Texts that are no role (a device's category, empty, another case) keep
  // the picture the entry had.
  for (const char* none : {"", "Router", "pdc", "Generic Device"}) {
    EXPECT_EQ(roleOf(none), Role::None) << none;
    // Without a role both flags are ignored and the last argument comes back unchanged.
    EXPECT_EQ(roleIcon(Role::None, true, true, 0), 0);
    EXPECT_EQ(monitoredRoleIcon(Role::None, true, 62), 62);
  }
}

// Nine kinds, 0 to 8, repeat in four bands: normal from 26, monitored from 35, alert from 44,
// maintenance from 53. Testing both end kinds pins each band's limits, e.g. monitored kind 8 is 35
// + 8 = 43.
TEST(StateIcons, DevicesKeepTheirKindAndADamagedKindIsKindZero) {
  for (int kind : {0, 8}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(deviceIcon(kind, false, false), 26 + kind);
    EXPECT_EQ(deviceIcon(kind, true, false), 35 + kind);
    EXPECT_EQ(deviceIcon(kind, false, true), 53 + kind);
    EXPECT_EQ(deviceIcon(kind, true, true), 53 + kind);
    for (int icon : {26 + kind, 35 + kind, 44 + kind, 53 + kind})
      EXPECT_EQ(deviceKindOf(icon), kind) << icon;
  }
  // 25 and 62 lie just outside the bands. They give no kind at all, whereas a damaged stored text
  // below gives kind 0.
  EXPECT_EQ(deviceKindOf(25), std::nullopt);
  EXPECT_EQ(deviceKindOf(62), std::nullopt);
  // A stored image outside 0 to 8 would otherwise reach another group's
  // pictures (9 is the first monitored picture, 18 an alert picture).
  const struct {
    const char* stored;
    int kind;
  } kinds[] = {{"0", 0},  {"8", 8}, {"3", 3}, {"9", 0},  {"18", 0},
               {"-1", 0}, {"", 0},  {"x", 0}, {"3 ", 0}, {"99999999999", 0}};
  // The whole text must be a number in range: "3 " fails for its trailing space, and the last
  // entry is too large for a 32-bit int.
  for (const auto& k : kinds) EXPECT_EQ(deviceKind(k.stored), k.kind) << '"' << k.stored << '"';
  // deviceIcon guards its range too: unchecked, kind 9 would give 26 + 9 = 35, a monitored
  // picture.
  EXPECT_EQ(deviceIcon(9, false, false), 26);
  EXPECT_EQ(deviceIcon(-3, true, false), 35);
}

// Overlays keep a device's kind: 34 is kind 8, so alert gives 44 + 8 = 52 and maintenance 53 + 8 =
// 61. Maintenance replaces an alert picture (24 becomes 22), but an alert never replaces
// maintenance.
TEST(StateIcons, TheOverlaysLeaveMaintenancePicturesAnd62Alone) {
  const struct {
    int icon, alert, maintenance;
  } overlays[] = {
      {0, 25, 21},  {1, 6, 23},   {2, 25, 21},  {3, 3, 3},    {4, 24, 22},  {6, 6, 23},
      {8, 6, 23},   {9, 25, 21},  {10, 24, 22}, {11, 11, 11}, {13, 13, 13}, {14, 14, 14},
      {21, 21, 21}, {22, 22, 22}, {23, 23, 23}, {24, 24, 22}, {25, 25, 21}, {26, 44, 53},
      {34, 52, 61}, {35, 44, 53}, {43, 52, 61}, {44, 44, 53}, {52, 52, 61}, {53, 53, 53},
      {61, 61, 61}, {62, 62, 62},
  };
  for (const auto& o : overlays) {
    SCOPED_TRACE(o.icon);
    EXPECT_EQ(alertIcon(o.icon), o.alert);
    EXPECT_EQ(maintenanceIcon(o.icon), o.maintenance);
  }
  for (int icon : {21, 22, 23}) EXPECT_TRUE(isWindowsMaintenance(icon));
  for (int icon : {53, 0, 62}) EXPECT_FALSE(isWindowsMaintenance(icon));
  for (int icon : {1, 2, 4}) EXPECT_TRUE(isUnmonitoredWindowsSystem(icon));
  for (int icon : {0, 8, 26, 62}) EXPECT_FALSE(isUnmonitoredWindowsSystem(icon));
}

TEST(StateIcons, TheNetworksOwnEntriesByDisplayType) {
  const struct {
    std::uint32_t displayType;
    int icon;
  } types[] = {{0, 14}, {1, 3},  {2, 0},   {3, 0},   {5, 3},
               {6, 13}, {7, 11}, {10, 11}, {11, 12}, {4, 0}};
  // Types 1 and 5 share picture 3, and type 4 gets the same 0 as types 2 and 3.
  for (const auto& t : types) EXPECT_EQ(displayTypeIcon(t.displayType), t.icon) << t.displayType;
  for (int icon : {3, 11, 12, 13}) EXPECT_TRUE(isNetworkContainer(icon));
  for (int icon : {0, 14, 62}) EXPECT_FALSE(isNetworkContainer(icon));
}

// "First" means the order of testing, 0x8, 0x10, 0x8000, then 0x1, not the lowest bit: 0x9003
// holds both 0x8000 and 0x1 and is a Server.
TEST(StateIcons, RoleFromTheFirstTypeBitAndOsFromVersionAndRole) {
  const struct {
    std::uint32_t bits;
    const char* role;
  } roles[] = {
      {0x8, "PDC"},
      {0x10, "BDC"},
      {0x8000, "Server"},
      {0x1, "Workstation"},
      {0x9003, "Server"},
      {0x8019, "PDC"},
      {0x8011, "BDC"},
      {0x1003, "Workstation"},
      {0x20000 | 0x40000, ""},
      {0, ""},
  };
  for (const auto& r : roles) EXPECT_EQ(roleText(r.bits), r.role) << std::hex << r.bits;

  // Among these versions only 5.1 depends on the role, and without one it has no text.
  const struct {
    int major, minor;
    const char* role;
    const char* os;
  } versions[] = {
      {4, 0, "", "Windows NT"},
      {4, 3, "Server", "Windows NT"},
      {5, 0, "Workstation", "Windows 2000"},
      {5, 0, "", "Windows 2000"},
      {5, 1, "Workstation", "Windows XP"},
      {5, 1, "PDC", "Windows .Net"},
      {5, 1, "BDC", "Windows .Net"},
      {5, 1, "Server", "Windows .Net"},
      {5, 1, "", ""},
      {5, 2, "Server", ""},
      {6, 0, "Server", ""},
      {0, 0, "", ""},
  };
  for (const auto& v : versions)
    EXPECT_EQ(osText(v.major, v.minor, v.role), v.os) << v.major << "." << v.minor << " " << v.role;
}

// The four sets the commands on the selected system test, index by index.
TEST(StateIcons, TheCommandSetsOfWindowsAlertDeviceAndMaintenancePictures) {
  const std::set<int> windows{0, 1, 2, 4, 6, 7, 8, 9, 10, 21, 22, 23, 24, 25};
  const std::set<int> alerts{6, 24, 25, 44, 45, 46, 47, 48, 49, 50, 51, 52};
  const std::set<int> maintenance{21, 22, 23, 53, 54, 55, 56, 57, 58, 59, 60, 61};
  // The alert band 44 to 52 is left out: isDeviceIcon refuses those pictures although deviceKindOf
  // still finds their kind.
  std::set<int> devices;
  for (int i = 26; i <= 43; ++i) devices.insert(i);
  for (int i = 53; i <= 61; ++i) devices.insert(i);
  // The range runs past both ends of the pictures, so -1 and 62 to 66 must be in no set. The sets
  // overlap: 24 is both Windows and alert.
  for (int icon = -1; icon <= 66; ++icon) {
    SCOPED_TRACE(icon);
    EXPECT_EQ(isWindowsSystemIcon(icon), windows.count(icon) == 1);
    EXPECT_EQ(isAlertIcon(icon), alerts.count(icon) == 1);
    EXPECT_EQ(isDeviceIcon(icon), devices.count(icon) == 1);
    EXPECT_EQ(isMaintenanceIcon(icon), maintenance.count(icon) == 1);
  }
}

}  // namespace
