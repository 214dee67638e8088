// The items manager of this computer in the host model an installation
// gets (every facility on this computer's Linux facts, its C: on /), with
// the account the setup asks for in the preferences, opened by a double
// click in the console's network view: the Disk Space tab lists the drive
// and Add makes its item; without a drive Add says so; the Services tab
// says why it lists nothing when the services come from the model; and the
// Event Log tab says why a log whose store cannot be read is not shown.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/engine/items_manager_in_the_program.h"
#include "tests/support/fifo.h"
#include "tests/support/held_lock.h"

namespace {

using ::testing::HasSubstr;
using testing_support::X11Desktop;

// The service list below its first row, in the manager's client area.
constexpr int kListLeft = 18, kListTop = 80, kListRight = 536, kListBottom = 262;

class ThisComputerInTheProgram : public testing_support::ItemsManagerInTheProgram {
 protected:
  void SetUp() override {
    ItemsManagerInTheProgram::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    writePreferencesAccount();
  }
  X11Desktop::Window openThisComputer() {
    return openSystem(kThirdEntry, "^OMBRELEC\\\\\\\\VANTOPC$");
  }
};

TEST_F(ThisComputerInTheProgram, ItsDriveIsListedAndAddedAndNoServicesAreExplained) {
  writeModel();
  startWithConsole();
  const X11Desktop::Window manager = openThisComputer();
  ASSERT_NE(manager, 0u) << output();

  ASSERT_TRUE(showTab(manager, kServicesTab));
  EXPECT_GT(inkIn(manager, kListLeft, kListTop, kListRight, kListBottom, "this-computer-services"),
            0)
      << "the empty service list says nothing";
  EXPECT_THAT(output(), HasSubstr("Without systemd, this computer's services come from its host "
                                  "model, which lists none."));

  ASSERT_TRUE(showTab(manager, kDiskSpaceTab));
  desktop.picture("this-computer-disk-space");
  ASSERT_TRUE(click(manager, kFirstDrive));
  ASSERT_TRUE(click(manager, kAddDrive));
  const X11Desktop::Window dialog = onTop("^ Disk Space Status$");
  ASSERT_NE(dialog, 0u) << "no drive to add\n" << output();
  desktop.picture("this-computer-disk-dialog");
  ASSERT_TRUE(click(dialog, kDialogAdd));
  ASSERT_TRUE(desktop.waitNoWindow("^ Disk Space Status$"));
  EXPECT_EQ(items("VANTOPC"), "Disk|C$\n");
}

TEST_F(ThisComputerInTheProgram, AddWithoutADriveSaysSo) {
  writeModel([](nlohmann::json& model) { model["local"]["removed_shares"] = {"C$"}; });
  startWithConsole();
  const X11Desktop::Window manager = openThisComputer();
  ASSERT_NE(manager, 0u) << output();
  ASSERT_TRUE(showTab(manager, kDiskSpaceTab));
  ASSERT_TRUE(click(manager, kAddDrive));
  // The box says "You must select a drive." (on its picture).
  ASSERT_TRUE(answerBox("^Information$", "Return", "this-computer-no-drive"));
  EXPECT_EQ(items("VANTOPC"), "");
  EXPECT_THAT(output(), ::testing::Not(HasSubstr("EConvertError")));
}

// This computer's System log in a store that is a FIFO, its Application
// log in one another process keeps locked: choosing either log in the
// Event Log tab, by the mouse and keys, answers at once (the lock after
// its bound) with an error box naming the store and why, never a frozen
// window or a log shown as empty; the program log says the same, and
// SIGTERM then ends the program in order.
TEST_F(ThisComputerInTheProgram, AnEventLogThatCannotBeReadIsSaidAtOnce) {
  writeModel();
  const std::filesystem::path stores =
      std::filesystem::path(testing_support::WinHostModel::path()).parent_path() / "eventlog";
  std::filesystem::create_directories(stores);
  const std::string system = (stores / "System.evt").string();
  const std::string application = (stores / "Application.evt").string();
  // Let go only long after the window would have been given up on.
  testing_support::Fifo fifo(system, std::chrono::seconds(120));
  testing_support::HeldLock locked(application, std::chrono::seconds(120));
  startWithConsole();
  const X11Desktop::Window manager = openThisComputer();
  ASSERT_NE(manager, 0u) << output();
  ASSERT_TRUE(showTab(manager, kEventLogTab));
  desktop.picture("this-computer-event-log");

  struct Case {
    const char* keys;  // in the open list of logs
    std::string store, cause;
  };
  const Case cases[] = {
      {"End Return", system, "a FIFO, not a regular file"},
      {"Home Return", application,
       "locked by process " + std::to_string(::getpid()) + " for more than 2 seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.store);
    ASSERT_TRUE(click(manager, kEventLogCombo));
    ASSERT_NE(desktop.waitPopupMenu(), 0u) << "the list of logs did not open";
    const auto chosen = std::chrono::steady_clock::now();
    ASSERT_TRUE(desktop.key(c.keys));
    const X11Desktop::Window box = desktop.waitWindow("^Error$", std::chrono::seconds(10));
    ASSERT_NE(box, 0u) << "no box said why the log cannot be read\n" << output();
    RecordProperty(std::filesystem::path(c.store).stem().string() + "-answered-ms",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - chosen)
                                        .count()));
    ASSERT_TRUE(
        answerBox("^Error$", "Return",
                  "this-computer-event-log-" + std::filesystem::path(c.store).stem().string()));
    EXPECT_THAT(output(),
                HasSubstr("log of \\\\VANTOPC cannot be read: \"" + c.store + "\": " + c.cause));
  }
  EXPECT_EQ(terminate(), 0) << output();
  EXPECT_THAT(output(), HasSubstr("Kelbrook ended"));
  EXPECT_THAT(output(), ::testing::Not(HasSubstr("did not end the program in time")));
}

}  // namespace
