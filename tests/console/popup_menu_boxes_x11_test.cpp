// The console's pop-up menu items that ask before they act, chosen by the
// mouse on the real program and answered Yes and No by the mouse: the box
// runs its loop while the menu's handler is still on the stack, which once
// freed the menu under it. What was removed is read from the database.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/kelbrook_on_desktop.h"

namespace {

using testing_support::X11Desktop;

// The views' pop-up menu and its submenus, top to bottom.
const std::vector<std::string> kViewMenu = {"All Tasks", "Find...", "-", "View", "-", "Refresh"};
const std::vector<std::string> kAllTasks = {"System Tasks", "Generic Device Tasks"};
const std::vector<std::string> kSystemTasks = {
    "Connect As...",   "Maintenance Mode",   "Alert History...",
    "Monitoring Items Wizard...", "Update System Info", "-",
    "Remove All Monitoring Items", "Remove All Notification Items", "-",
    "Monitoring Manager...",       "Notification Manager..."};
const std::vector<std::string> kDeviceTasks = {"Add Generic Device", "Delete Generic Device"};

const std::vector<std::string> kRepositoryMenu = {"View", "-", "Delete", "Properties"};

// The first entry of the monitored systems' view and of the repository's
// monitoring templates, in the console's client area (large icons).
constexpr int kFirstEntryX = 247, kFirstEntryY = 114;
constexpr int kFirstTemplateX = 629, kFirstTemplateY = 118;
// The buttons of a Yes/No box, from its bottom right corner.
constexpr int kYesFromRight = 138, kNoFromRight = 52, kButtonsFromBottom = 24;

struct BoxCase {
  const char* name;
  const char* rows;      // SQL that makes the entry and what the item removes
  std::vector<std::string> path;  // down the pop-up menu
  const char* count;     // SQL counting what the item removes
  bool yes;
  int left;              // the count afterwards
};

void PrintTo(const BoxCase& c, std::ostream* os) {
  *os << c.name;
}

class ConsoleBoxes : public testing_support::KelbrookOnDesktop {
 protected:
  // Runs the program on a database holding rows, shows the monitored
  // systems, and chooses path from the pop-up menu of the first entry; the
  // box that asks, on top.
  X11Desktop::Window openBox(const std::string& rows, const std::vector<std::string>& path) {
    // A first run makes the database; the rows go in while the program is
    // not running.
    EXPECT_TRUE(startKelbrook());
    EXPECT_EQ(terminate(), 0) << output();
    EXPECT_EQ(sql(rows), "");
    if (!startKelbrook()) return 0;
    const X11Desktop::Window console = openConsole();
    if (!console) return 0;
    const bool repository = path.size() == 1;
    std::vector<std::vector<std::string>> menus = {kRepositoryMenu};
    int x = kFirstTemplateX, y = kFirstTemplateY;
    if (repository) {
      if (!chooseFromConsoleMenu(console, {"View", "Customise", "Respository"})) return 0;
    } else {
      if (!chooseFromConsoleMenu(console, {"View", "Network View", "Monitored Systems"})) return 0;
      menus = {kViewMenu, kAllTasks, path[1] == "System Tasks" ? kSystemTasks : kDeviceTasks};
      x = kFirstEntryX;
      y = kFirstEntryY;
    }
    // A click selects the entry, the right click opens the menu on it.
    EXPECT_TRUE(desktop.click(console, x, y));
    EXPECT_TRUE(desktop.rightClick(console, x, y));
    EXPECT_TRUE(chooseFromOpenMenu(menus, path));
    const X11Desktop::Window box = desktop.waitWindow(kBoxTitles);
    EXPECT_NE(box, 0u) << output();
    if (box) {
      EXPECT_TRUE(desktop.waitOnTop(box));
    }
    return box;
  }

  // Clicks Yes or No.
  void answer(X11Desktop::Window box, bool yes) {
    const auto where = desktop.geometry(box);
    ASSERT_TRUE(where);
    ASSERT_TRUE(desktop.click(box, where->width - (yes ? kYesFromRight : kNoFromRight),
                              where->height - kButtonsFromBottom));
    ASSERT_TRUE(desktop.waitNoWindow(kBoxTitles));
  }

  static constexpr const char* kBoxTitles = "^(Warning|Confirm)$";
};

class PopupMenuBoxes : public ConsoleBoxes, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(PopupMenuBoxes, TheItemAsksAndDoesWhatTheAnswerSays) {
  const BoxCase& c = GetParam();
  const X11Desktop::Window box = openBox(c.rows, c.path);
  ASSERT_NE(box, 0u);
  desktop.picture(c.name);
  answer(box, c.yes);
  // The program runs on, and ends orderly.
  EXPECT_EQ(terminate(), 0) << output();
  EXPECT_EQ(sql(c.count), std::to_string(c.left) + "\n");
}

constexpr const char* kDevice =
    "INSERT INTO GenericDevice (DeviceHostName, DeviceDomain, DeviceAddress, DeviceCategory, "
    "DeviceImage) VALUES ('PRINTER1', 'OFFICE', '10.0.0.9', 'Printer', 0);";
constexpr const char* kServer =
    "INSERT INTO SystemInfo (ServerDomainName, ServerName, SysDomain, SysType, SysOS) VALUES "
    "('OFFICE\\SERVER1', 'SERVER1', 'OFFICE', 'Server', 'Windows Server');"
    "INSERT INTO CurrentMonitoringItems (ServerDomainName, ServerName, DomainName, MonitorType, "
    "Def1, Def2) VALUES ('OFFICE\\SERVER1', 'SERVER1', 'OFFICE', 'PING', '10.0.0.1', '500');"
    "INSERT INTO Notifications (NotDomainServer, NotServer, NotDomain, NotType, NotDef1) VALUES "
    "('OFFICE\\SERVER1', 'SERVER1', 'OFFICE', 'EMAIL', 'ops@example.test');";
constexpr const char* kTemplate =
    "INSERT INTO MonitoringItemsRepository (MonItemsRepName, MonItemsRepComment) VALUES "
    "('Web servers', 'the web farm');";
constexpr const char* kDevices = "SELECT count(*) FROM GenericDevice;";
constexpr const char* kTemplates = "SELECT count(*) FROM MonitoringItemsRepository;";
constexpr const char* kItems = "SELECT count(*) FROM CurrentMonitoringItems;";
constexpr const char* kNotifications = "SELECT count(*) FROM Notifications;";

const std::vector<std::string> kDeleteDevice = {"All Tasks", "Generic Device Tasks",
                                                "Delete Generic Device"};
const std::vector<std::string> kRemoveItems = {"All Tasks", "System Tasks",
                                               "Remove All Monitoring Items"};
const std::vector<std::string> kRemoveNotifications = {"All Tasks", "System Tasks",
                                                       "Remove All Notification Items"};

INSTANTIATE_TEST_SUITE_P(
    Console, PopupMenuBoxes,
    ::testing::Values(
        BoxCase{"DeleteGenericDeviceYes", kDevice, kDeleteDevice, kDevices, true, 0},
        BoxCase{"DeleteGenericDeviceNo", kDevice, kDeleteDevice, kDevices, false, 1},
        BoxCase{"RemoveAllMonitoringItemsYes", kServer, kRemoveItems, kItems, true, 0},
        BoxCase{"RemoveAllMonitoringItemsNo", kServer, kRemoveItems, kItems, false, 1},
        BoxCase{"RemoveAllNotificationItemsYes", kServer, kRemoveNotifications,
                kNotifications, true, 0},
        BoxCase{"RemoveAllNotificationItemsNo", kServer, kRemoveNotifications,
                kNotifications, false, 1},
        BoxCase{"RepositoryDeleteYes", kTemplate, {"Delete"}, kTemplates, true, 0},
        BoxCase{"RepositoryDeleteNo", kTemplate, {"Delete"}, kTemplates, false, 1}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// A box shows its text as it stands: a name with markup in it (a device's
// name is whatever the user typed) is neither hidden nor drawn as a
// picture. Read as rich text, the tags would vanish and the box would be
// as narrow as for a short name.
TEST_F(ConsoleBoxes, ABoxShowsMarkupInANameAsPlainText) {
  const std::string name = "<b>P</b><img src=x><i>markup</i><b></b><i></i><b></b><i></i>";
  const X11Desktop::Window box = openBox(
      "INSERT INTO GenericDevice (DeviceHostName, DeviceDomain, DeviceAddress, DeviceCategory, "
      "DeviceImage) VALUES ('" + name + "', 'OFFICE', '10.0.0.9', 'Printer', 0);",
      kDeleteDevice);
  ASSERT_NE(box, 0u);
  desktop.picture("markup-as-text");
  const auto where = desktop.geometry(box);
  ASSERT_TRUE(where);
  // Read as rich text, "Are you sure you wish to delete Pmarkup?" fits a
  // box as narrow as the one for "PRINTER1" (332 pixels); as plain text the
  // name's 60 characters widen it to the width where the text wraps.
  EXPECT_GT(where->width, 420) << "the box is " << where->width << " pixels wide";
  answer(box, false);
  EXPECT_EQ(terminate(), 0) << output();
  EXPECT_EQ(sql("SELECT count(*) FROM GenericDevice;"), "1\n");
}

}  // namespace
