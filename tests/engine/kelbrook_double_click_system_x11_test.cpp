// The network view's double click in the real program: after one server
// refused the logon and its box was answered, a double click on another
// server opens the items manager on that server, the one clicked. The
// servers are the host model's (domain OFFICE: BAD refuses the console's
// account, SRV takes it), never this machine.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/engine/console_windows_on_desktop.h"
#include "tests/support/refused_logon_network.h"

namespace {

using testing_support::X11Desktop;

using testing_support::Point;
// The first entry of the console's view and the one beside it, in its
// client area.
constexpr Point kFirstSystem{250, 110}, kSecondSystem{322, 110};
// The refusal box's OK, in its client area.
constexpr Point kBoxOk{449, 64};

class DoubleClickInTheProgram : public testing_support::ConsoleOnDesktop {
 protected:
  void SetUp() override {
    ConsoleOnDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    testing_support::WinHostModel model;
    testing_support::addRefusedLogonNetwork(model);
    model.write();
    writePreferencesAccount();
  }
  void TearDown() override {
    ConsoleOnDesktop::TearDown();
    testing_support::WinHostModel::remove();
  }
};

TEST_F(DoubleClickInTheProgram, TheManagerOpensOnTheServerClickedAfterARefusedOne) {
  startWithConsole();
  // Into the provider, then OFFICE: \\BAD, then \\SRV.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(browseInto(kFirstSystem.x, kFirstSystem.y));
  desktop.picture("double-click-servers");
  ASSERT_TRUE(desktop.doubleClick(console, kFirstSystem.x, kFirstSystem.y));
  // The box's OK, clicked.
  const X11Desktop::Window box = onTop("^Error$");
  ASSERT_NE(box, 0u);
  desktop.picture("double-click-refused");
  ASSERT_TRUE(desktop.click(box, kBoxOk.x, kBoxOk.y));
  ASSERT_TRUE(desktop.waitNoWindow("^Error$"));
  ASSERT_TRUE(desktop.waitOnTop(console));
  ASSERT_TRUE(desktop.doubleClick(console, kSecondSystem.x, kSecondSystem.y));
  const X11Desktop::Window manager =
      desktop.waitWindow("^OFFICE\\\\\\\\(SRV|BAD)$", std::chrono::seconds(30));
  desktop.picture("double-click-manager");
  ASSERT_NE(manager, 0u) << output();
  // Titled with its system, domain and name.
  EXPECT_EQ(desktop.title(manager), "OFFICE\\\\SRV");
}

}  // namespace
