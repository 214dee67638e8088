// The Disk Space tab of a model server, OMBSRV01 of the host model an
// installation gets, with the account its model knows: its drive C cannot
// be read (the model has no figures for it: "error 21: The device is not
// ready.", as the Disk check finds it), its drive D (added for the test)
// can. C shows no figure, an empty bar and the reason, and Add on it says
// why it cannot be monitored and writes nothing; D shows its free share in
// its bar, and Add on it makes its item at that share.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/items_manager_in_the_program.h"

namespace {

using ::testing::HasSubstr;
using testing_support::X11Desktop;

// The drive list's cells in the items manager's client area, inside their
// frames: the bar of "% Space Remaining" and the Volume Name, by row.
constexpr int kBarLeft = 132, kBarRight = 328, kVolumeLeft = 331, kVolumeRight = 488;
constexpr int kFirstRowTop = 60, kRowPitch = 21, kRowInside = 17;

class ModelServerDrives : public testing_support::ItemsManagerInTheProgram {
 protected:
  void SetUp() override {
    ItemsManagerInTheProgram::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    writePreferencesAccount("Administrator", "Demo-Local1");
  }
  static int top(int row) { return kFirstRowTop + row * kRowPitch; }
  // The bar's colour (pure blue) in a row's bar.
  int barFill(X11Desktop::Window w, const QImage& shot, int row) {
    return pixelsIn(w, shot, kBarLeft, top(row), kBarRight, top(row) + kRowInside,
                    [](QRgb p) { return qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60; });
  }
  // Anything drawn in a row's bar (its fill or its figure) and in its
  // Volume Name.
  int barMarks(X11Desktop::Window w, const QImage& shot, int row) {
    return markedIn(w, shot, kBarLeft, top(row), kBarRight, top(row) + kRowInside);
  }
  int volumeMarks(X11Desktop::Window w, const QImage& shot, int row) {
    return markedIn(w, shot, kVolumeLeft, top(row), kVolumeRight, top(row) + kRowInside);
  }
};

TEST_F(ModelServerDrives, AnUnreadableDriveShowsWhyAndGivesNoItemAReadableOneDoes) {
  writeModel([](nlohmann::json& model) {
    for (nlohmann::json& host : model["hosts"])
      if (host["name"] == "OMBSRV01")
        host["disks"] = {{"D", {{"total", 400LL << 30}, {"free", 148LL << 30}, {"volume", "Data"}}}};
  });
  startWithConsole();
  const X11Desktop::Window manager = openSystem(kSecondEntry, "^OMBRELEC\\\\\\\\OMBSRV01$");
  ASSERT_NE(manager, 0u) << output();
  ASSERT_TRUE(showTab(manager, kDiskSpaceTab));
  const QImage shot = screen("model-server-drives");

  // C$ (row 0, selected as the tab opens): nothing in its bar, the reason
  // beside it. D$ (row 1): 37% of its bar filled.
  EXPECT_EQ(barMarks(manager, shot, 0), 0) << "a figure or a fill for the unreadable drive";
  EXPECT_GT(volumeMarks(manager, shot, 0), 0) << "the unreadable drive says nothing";
  const int inside = (kBarRight - kBarLeft) * kRowInside;
  EXPECT_NEAR(barFill(manager, shot, 1), inside * 37 / 100, inside / 50);
  EXPECT_GT(volumeMarks(manager, shot, 1), 0) << "no volume name for D$";
  EXPECT_THAT(output(), HasSubstr("Drive C$ of \\\\OMBSRV01 cannot be read: The device is not "
                                  "ready."));

  // Add on C$: a box says why (on its picture), and no dialog or item.
  ASSERT_TRUE(click(manager, kFirstDrive));
  ASSERT_TRUE(click(manager, kAddDrive));
  ASSERT_TRUE(answerBox("^Information$", "Return", "model-server-unreadable-drive-add"))
      << "a disk dialog instead: " << desktop.windows("^ Disk Space Status$").size();
  EXPECT_TRUE(desktop.windows("^ Disk Space Status$").empty());
  EXPECT_EQ(items("OMBSRV01"), "");

  // Add on D$: the dialog at its share, its item.
  ASSERT_TRUE(click(manager, kSecondDrive));
  ASSERT_TRUE(click(manager, kAddDrive));
  const X11Desktop::Window dialog = onTop("^ Disk Space Status$");
  ASSERT_NE(dialog, 0u) << output();
  ASSERT_TRUE(click(dialog, kDialogAdd));
  ASSERT_TRUE(desktop.waitNoWindow("^ Disk Space Status$"));
  EXPECT_EQ(items("OMBSRV01", "MonitorType, Def1, Def2"), "Disk|D$|37\n");
}

}  // namespace
