// The New Generic Device wizard on a real desktop, opened from the
// console's Wizards menu and walked from its first page to Finish by the
// mouse and by the keys; the device is read back from the database.

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/console_windows_on_desktop.h"

namespace {

using testing_support::X11Desktop;

using testing_support::Point;

// The wizard's controls, in its client area.
constexpr Point kWizardNext{386, 278}, kDomain{293, 106}, kHost{293, 106}, kAddress{248, 106},
    kCategory{268, 82};
// The middle of the display image in column, row (two rows of five; the
// images are numbered down the columns).
Point image(int column, int row) {
  return {146 + 8 + 14 + 2 + 64 * column + 32, 8 + 8 + 44 + 2 + 64 * row + 32};
}

class GenericDeviceWizardByHand : public testing_support::ConsoleOnDesktop {
 protected:
  X11Desktop::Window open() {
    if (!chooseFromConsoleMenu(console, {"Wizards", "Generic Device..."})) return 0;
    return onTop("^New Gerneric Device$");
  }
  std::string device(const std::string& host) {
    return sql("select DeviceHostName, DeviceDomain, DeviceAddress, DeviceCategory, DeviceImage "
               "from GenericDevice where DeviceHostName = '" + host + "';");
  }
};

TEST_F(GenericDeviceWizardByHand, FirstPageToFinishByTheMouse) {
  startWithConsole();
  const X11Desktop::Window w = open();
  ASSERT_NE(w, 0u);
  int step = 1;
  auto next = [&] {
    desktop.picture("generic-device-wizard-" + std::to_string(step++));
    return desktop.click(w, kWizardNext.x, kWizardNext.y);
  };
  ASSERT_TRUE(next());
  const std::pair<Point, const char*> fields[] = {
      {kDomain, "LAB"}, {kHost, "gw1"}, {kAddress, "10.1.2.3"}, {kCategory, "Router"}};
  for (const auto& [field, text] : fields) {
    ASSERT_TRUE(desktop.click(w, field.x, field.y));
    ASSERT_TRUE(desktop.key("ctrl+a"));
    ASSERT_TRUE(desktop.type(text));
    ASSERT_TRUE(next());
  }
  ASSERT_TRUE(desktop.click(w, image(3, 0).x, image(3, 0).y));
  ASSERT_TRUE(next());
  ASSERT_TRUE(next());  // Finish
  ASSERT_TRUE(desktop.waitNoWindow("^New Gerneric Device$"));
  EXPECT_EQ(device("gw1"), "gw1|LAB|10.1.2.3|Router|6\n");
}

// Each page's field has the focus as the page shows: Return goes on.
TEST_F(GenericDeviceWizardByHand, FirstPageToFinishByTheKeys) {
  startWithConsole();
  ASSERT_NE(open(), 0u);
  ASSERT_TRUE(desktop.key("Return"));
  for (const char* text : {"LAB", "sw2", "10.9.8.7", "Switch"}) {
    ASSERT_TRUE(desktop.type(text));
    ASSERT_TRUE(desktop.key("Return"));
  }
  // The first image, then one column on: the third (down the columns).
  ASSERT_TRUE(desktop.key("Home Right"));
  desktop.picture("generic-device-wizard-keys-image");
  ASSERT_TRUE(desktop.key("Return"));
  ASSERT_TRUE(desktop.key("Return"));  // Finish
  ASSERT_TRUE(desktop.waitNoWindow("^New Gerneric Device$"));
  EXPECT_EQ(device("sw2"), "sw2|LAB|10.9.8.7|Switch|2\n");
}

}  // namespace
