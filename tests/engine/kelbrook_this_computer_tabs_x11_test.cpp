// The items manager of this computer in the host model an installation
// gets (every facility on this computer's Linux facts, its C: on /), with
// the account the setup asks for in the preferences, opened by a double
// click in the console's network view: the Disk Space tab lists the drive
// and Add makes its item; without a drive Add says so; and the Services
// tab says why it lists nothing when the services come from the model.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/engine/console_windows_on_desktop.h"
#include "tests/support/winhost_model.h"

namespace {

using ::testing::HasSubstr;
using testing_support::X11Desktop;

struct Point {
  int x, y;
};
// The console view's first and third entries, in its client area.
constexpr Point kFirstEntry{250, 110}, kThirdEntry{394, 110};
// In the items manager's client area: the tabs (as the bar first shows),
// the drive list's first row and its Add; the disk dialog's Add.
constexpr Point kServicesTab{217, 23}, kDiskSpaceTab{573, 23}, kFirstDrive{100, 67},
    kAddDrive{586, 251}, kDialogAdd{433, 128};
// The service list below its first row, in the manager's client area.
constexpr int kListLeft = 18, kListTop = 80, kListRight = 536, kListBottom = 262;

class ThisComputerInTheProgram : public testing_support::ConsoleOnDesktop {
 protected:
  void SetUp() override {
    ConsoleOnDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    writePreferencesAccount();
  }
  void TearDown() override {
    ConsoleOnDesktop::TearDown();
    testing_support::WinHostModel::remove();
  }

  // The model beside the program, this computer named so that the view
  // lists it after the model's two servers, its services the model's
  // (none) whether this machine runs systemd or not; then changed.
  void writeModel(const std::function<void(nlohmann::json& local)>& change = {}) {
    const std::filesystem::path shipped =
        std::filesystem::path(program()).parent_path() / "share" / "winhost.json";
    std::ifstream in(shipped);
    ASSERT_TRUE(in) << shipped;
    nlohmann::json model = nlohmann::json::parse(in);
    model["local"]["name"] = "VANTOPC";
    model["local"]["backends"]["services"] = "model";
    if (change) change(model["local"]);
    testing_support::WinHostModel::writeText(model.dump(2));
  }

  // The items manager of this computer, from the provider and the domain.
  X11Desktop::Window openThisComputer() {
    for (int i = 0; i < 2; ++i) {
      if (!desktop.doubleClick(console, kFirstEntry.x, kFirstEntry.y)) return 0;
      std::this_thread::sleep_for(std::chrono::seconds(3));
    }
    if (!desktop.doubleClick(console, kThirdEntry.x, kThirdEntry.y)) return 0;
    return onTop("^OMBRELEC\\\\\\\\VANTOPC$");
  }
  bool click(X11Desktop::Window w, Point p) { return desktop.click(w, p.x, p.y); }
  // Clicks a tab and gives its reading time.
  bool showTab(X11Desktop::Window w, Point tab) {
    if (!click(w, tab)) return false;
    std::this_thread::sleep_for(std::chrono::seconds(3));
    return true;
  }

  // Dark pixels (text) in a rectangle of w's client area, on the screen.
  int inkIn(X11Desktop::Window w, int left, int top, int right, int bottom,
            const std::string& picture) {
    const auto frame = desktop.geometry(w);
    QImage screen;
    if (!frame || !screen.load(QString::fromStdString(desktop.picture(picture)))) return -1;
    int ink = 0;
    for (int y = frame->y + top; y < frame->y + bottom; ++y)
      for (int x = frame->x + left; x < frame->x + right; ++x)
        if (qGray(screen.pixel(x, y)) < 100) ++ink;
    return ink;
  }
  std::string items() {
    return sql(
        "select MonitorType, Def1 from CurrentMonitoringItems where ServerDomainName = "
        "'OMBRELEC\\\\VANTOPC';");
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
  EXPECT_EQ(items(), "Disk|C$\n");
}

TEST_F(ThisComputerInTheProgram, AddWithoutADriveSaysSo) {
  writeModel([](nlohmann::json& local) { local["removed_shares"] = {"C$"}; });
  startWithConsole();
  const X11Desktop::Window manager = openThisComputer();
  ASSERT_NE(manager, 0u) << output();
  ASSERT_TRUE(showTab(manager, kDiskSpaceTab));
  ASSERT_TRUE(click(manager, kAddDrive));
  // The box says "You must select a drive." (on its picture).
  ASSERT_TRUE(answerBox("^Information$", "Return", "this-computer-no-drive"));
  EXPECT_EQ(items(), "");
  EXPECT_THAT(output(), ::testing::Not(HasSubstr("EConvertError")));
}

}  // namespace
