// Kelbrook started on a desktop while another program holds its SNMP trap
// port: the box that says so is shown, stays up while the splash window
// goes, is answered by the mouse, and the program runs on without traps;
// SIGTERM while the box is up ends the program all the same.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/kelbrook_on_desktop.h"

namespace {

using ::testing::HasSubstr;
using testing_support::X11Desktop;

constexpr const char* kBoxTitle = "^Information$";
// Where a message box's single button is, from the box's bottom right
// corner (Qt's Fusion box).
constexpr int kButtonFromRight = 50, kButtonFromBottom = 25;

class TrapPortTaken : public testing_support::KelbrookOnDesktop {
 protected:
  void SetUp() override {
    KelbrookOnDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The port the program is given (tests/support/test_main.cpp), held
    // as another trap receiver holds 162.
    const int port = std::atoi(std::getenv("VANTOREL_SNMP_TRAP_PORT"));
    holder_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(::bind(holder_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  }
  void TearDown() override {
    KelbrookOnDesktop::TearDown();
    if (holder_ >= 0) ::close(holder_);
  }

  // The box, once the splash window has gone from under it (its going used
  // to free the box: a crash).
  X11Desktop::Window waitForTheBox() {
    const X11Desktop::Window box = desktop.waitWindow(kBoxTitle, std::chrono::seconds(40));
    if (!box) return 0;
    EXPECT_TRUE(waitForOutput("Start-up: checking for another SNMP trap receiver")) << output();
    // The splash goes 8 s after the start.
    std::this_thread::sleep_for(std::chrono::seconds(9));
    return box;
  }

  int holder_ = -1;
};

TEST_F(TrapPortTaken, TheBoxIsAnsweredAndTheProgramRunsOnWithoutTraps) {
  ASSERT_TRUE(startKelbrook({}, "Start-up: checking for another SNMP trap receiver"));
  const X11Desktop::Window box = waitForTheBox();
  ASSERT_NE(box, 0u) << output();
  ASSERT_TRUE(kelbrook->running()) << output();
  desktop.picture("trap-port-box");
  ASSERT_TRUE(desktop.waitOnTop(box));
  const auto where = desktop.geometry(box);
  ASSERT_TRUE(where);
  // OK, the box's one button, at its bottom right.
  ASSERT_TRUE(desktop.click(box, where->width - kButtonFromRight, where->height - kButtonFromBottom));
  EXPECT_TRUE(waitForOutput("Start-up complete")) << output();
  EXPECT_TRUE(desktop.waitNoWindow(kBoxTitle));
  EXPECT_THAT(output(), HasSubstr("traps are not monitored"));
  ASSERT_TRUE(kelbrook->running()) << output();
  EXPECT_EQ(terminate(), 0) << output();
  EXPECT_THAT(output(), HasSubstr("Kelbrook ended"));
}

// SIGTERM while the box waits for its answer: the box gives up, the
// start-up stops, and the program ends orderly.
TEST_F(TrapPortTaken, SIGTERMWhileTheBoxIsUpEndsTheProgram) {
  ASSERT_TRUE(startKelbrook({}, "Start-up: checking for another SNMP trap receiver"));
  const X11Desktop::Window box = desktop.waitWindow(kBoxTitle, std::chrono::seconds(40));
  ASSERT_NE(box, 0u) << output();
  EXPECT_EQ(terminate(), 0) << output();
  EXPECT_THAT(output(), HasSubstr("Exit: database closed"));
  EXPECT_THAT(output(), HasSubstr("Kelbrook ended"));
}

}  // namespace
