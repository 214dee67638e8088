// A new web console port given in the running program's preferences by
// the mouse and keys: OK moves the running web console to it, as clearing
// and ticking "Web Server Active" does, so the port the dialog shows is
// the one served; a port it cannot listen on is refused with a message,
// and the web console stays on the port it had. Read by curl.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/registry/tregistry.h"
#include "tests/engine/console_windows_on_desktop.h"
#include "tests/peers/peer_process.h"
#include "tests/peers/silent_listener.h"

namespace {

using ::testing::HasSubstr;
using testing_support::X11Desktop;

using testing_support::Point;
// In the preferences' client area: the "Web Server" tab, the port field and
// OK.
constexpr Point kServerTab{90, 20}, kPortField{150, 95}, kPortOk{305, 359};

constexpr const char* kWelcome = "Welcome to the Vantorel Web Interface";

struct PortCase {
  const char* name;
  bool taken;  // the new port held by another program
};

class NewWebPort : public testing_support::ConsoleOnDesktop,
                   public ::testing::WithParamInterface<PortCase> {
 protected:
  void SetUp() override {
    ConsoleOnDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    reg::TRegistry registry;
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKey(kPreferencesKey, true));
    ASSERT_TRUE(registry.WriteString("Edit4.Text", std::to_string(oldPort)));
    ASSERT_TRUE(registry.WriteString("CheckBox19.Checked", "True"));
  }
  // The next test of this process starts without a web console.
  void TearDown() override {
    ConsoleOnDesktop::TearDown();
    reg::TRegistry registry;
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    registry.DeleteKey(kPreferencesKey);
  }

  // The page at "/" of a port, as curl gets it; empty when nothing answers.
  static std::string page(int port) {
    return testing_support::runProgram({"/usr/bin/curl", "-s", "-m", "10",
                                        "http://127.0.0.1:" + std::to_string(port) + "/"},
                                       testing_support::environmentWithout({}),
                                       std::chrono::seconds(30))
        .output;
  }

  const int oldPort = testing_support::freeUdpPort();
  const int newPort = testing_support::freeUdpPort();
};

TEST_P(NewWebPort, OkMovesTheWebConsoleOrSaysWhyNot) {
  const PortCase& c = GetParam();
  std::unique_ptr<peers::SilentListener> holder;
  if (c.taken)
    holder = std::make_unique<peers::SilentListener>("0.0.0.0", static_cast<uint16_t>(newPort));
  startWithConsole();
  ASSERT_TRUE(waitForOutput("Listening on port " + std::to_string(oldPort))) << output();
  ASSERT_THAT(page(oldPort), HasSubstr(kWelcome));

  ASSERT_TRUE(chooseFromConsoleMenu(console, {"Tools", "Options..."}));
  const X11Desktop::Window preferences = onTop("^Preferences$");
  ASSERT_NE(preferences, 0u);
  ASSERT_TRUE(desktop.click(preferences, kServerTab.x, kServerTab.y));
  ASSERT_TRUE(desktop.click(preferences, kPortField.x, kPortField.y));
  ASSERT_TRUE(desktop.key("ctrl+a"));
  ASSERT_TRUE(desktop.type(std::to_string(newPort)));
  desktop.picture(std::string("web-port-typed-") + c.name);
  ASSERT_TRUE(desktop.click(preferences, kPortOk.x, kPortOk.y));

  if (c.taken) {
    EXPECT_TRUE(answerBox("^Warning$", "Return", "web-port-taken"));
    // The dialog stays, showing the port still served.
    EXPECT_TRUE(desktop.waitOnTop(preferences));
    desktop.picture("web-port-taken-after");
    EXPECT_THAT(page(oldPort), HasSubstr(kWelcome));
    ASSERT_TRUE(desktop.click(preferences, kPortOk.x, kPortOk.y));
    EXPECT_TRUE(desktop.waitNoWindow("^Preferences$"));
    EXPECT_THAT(page(oldPort), HasSubstr(kWelcome));
  } else {
    EXPECT_TRUE(desktop.waitNoWindow("^Preferences$"));
    EXPECT_THAT(page(newPort), HasSubstr(kWelcome));
    EXPECT_EQ(page(oldPort), "");
  }
  EXPECT_EQ(terminate(), 0) << output();
  // What the next start serves.
  EXPECT_EQ(registryValue(kPreferencesKey, "Edit4.Text"),
            std::to_string(c.taken ? oldPort : newPort));
}

const PortCase kPortCases[] = {{"FreePort", false}, {"PortInUse", true}};

void PrintTo(const PortCase& c, std::ostream* out) {
  *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(EachNewPort, NewWebPort, ::testing::ValuesIn(kPortCases),
                         [](const ::testing::TestParamInfo<PortCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
