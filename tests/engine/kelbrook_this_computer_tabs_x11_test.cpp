// The items manager of this computer in the host model an installation
// gets (every facility on this computer's Linux facts, its C: on /), with
// the account the setup asks for in the preferences, opened by a double
// click in the console's network view: the Disk Space tab lists the drive
// and Add makes its item; without a drive Add says so; and the Services
// tab says why it lists nothing when the services come from the model.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/items_manager_in_the_program.h"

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

}  // namespace
