// The file and folder choosers: TOpenDialog and SelectDirectory through the
// scripted service, the folder made only after the prompt said Yes, the
// built-in service cancelling where nobody can answer, the filters as Qt
// reads them, and the folder chooser's window.

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "platform/vcl/file_dialogs.h"
#include "platform/vcl/file_dialogs_view.h"
#include "platform/vcl/testing/gui_test.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs the choosers against answers queued beforehand with ExpectFileDialog and ExpectMessageBox,
// then checks the return value, the path the caller ends up with and, for folders, the disk. The
// answers must be queued before the call, since Execute and SelectDirectory return only once
// answered. ShownFileDialogs gives back the requests the service received, in order. Folders are
// made under dir_, so each test works in a directory of its own.
class FileDialogs : public vcl_testing::GuiTest {
 protected:
  testing_support::TempDir dir_;
};

TEST_F(FileDialogs, OpenDialogTakesTheChosenFileAndKeepsItsOwnWhenCancelled) {
  vcl::TOpenDialog dialog(nullptr);
  dialog.SetFilter("Wave files (*.wav)|*.wav|All files (*.*)|*.*");
  dialog.SetFileName("/old/alarm.wav");
  ExpectFileDialog("/sounds/siren.wav");
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), "/sounds/siren.wav");
  // An empty answer stands for Cancel: Execute returns false and FileName keeps the siren.wav
  // chosen before.
  ExpectFileDialog("");
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), "/sounds/siren.wav");

  const auto shown = ShownFileDialogs();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Kind, vcl::TFileDialogKind::OpenFile);
  EXPECT_EQ(shown[0].Filter, "Wave files (*.wav)|*.wav|All files (*.*)|*.*");
  EXPECT_EQ(shown[0].FileName, "/old/alarm.wav");
  // The second request starts from the first one's result, which shows that the chosen name was
  // stored in the dialog.
  EXPECT_EQ(shown[1].FileName, "/sounds/siren.wav");
}

TEST_F(FileDialogs, AFileChooserAskedForByAWorkerIsAnsweredOnTheMainThread) {
  ExpectFileDialog("/bin/true");
  vcl::TOpenDialog dialog(nullptr);
  bool chosen = false;
  std::thread worker([&] { chosen = dialog.Execute(); });
  // The worker waits in a call the main thread runs in its loop.
  ASSERT_TRUE(PumpUntil([&] { return ShownFileDialogs().size() == 1; }));
  // Joining before the pump would deadlock: the worker waits for the main thread, which would be
  // waiting for the worker. The join also makes the plain bool chosen readable here.
  worker.join();
  EXPECT_TRUE(chosen);
  EXPECT_EQ(dialog.FileName(), "/bin/true");
}

TEST_F(FileDialogs, AFolderThatDoesNotExistIsMadeOnlyWhenThePromptSaysYes) {
  using enum vcl::TSelectDirOpt;
  const vcl::TSelectDirOpts all{sdAllowCreate, sdPerformCreate, sdPrompt};
  struct Case {
    const char* name;
    vcl::TSelectDirOpts options;
    int answer;  // to the prompt; mrNone: no prompt expected
    // Part of the error box's text; nullptr when no error is expected.
    const char* errorPart;
    bool chosen;
    bool made;
  };
  // With all options the answer decides; without sdPrompt the folder is made unasked; with no
  // options a missing folder is reported and refused.
  for (const Case& c : {Case{"yes", all, vcl::mrYes, nullptr, true, true},
                        Case{"no", all, vcl::mrNo, nullptr, false, false},
                        Case{"unasked", {sdAllowCreate, sdPerformCreate}, vcl::mrNone, nullptr, true, true},
                        Case{"refused", {}, vcl::mrNone, "does not exist.", false, false}}) {
    SCOPED_TRACE(c.name);
    // Each case has its own parent, which is missing too, so "yes" has to create both yes and
    // yes/logs.
    const fs::path missing = dir_.path() / c.name / "logs";
    if (c.answer != vcl::mrNone) ExpectMessageBox("does not exist. Do you want to create it?", c.answer);
    if (c.errorPart) ExpectMessageBox(c.errorPart, vcl::mrOk);
    ExpectFolderDialog(missing.string());
    std::string folder = "/start";
    EXPECT_EQ(vcl::SelectDirectory(folder, c.options), c.chosen);
    // A refusal must leave the caller's variable alone, hence a start value that no case could
    // choose.
    EXPECT_EQ(folder, c.chosen ? missing.string() : "/start");
    EXPECT_EQ(fs::is_directory(missing), c.made);
  }
  // An existing folder is taken as it is, without a question.
  ExpectFolderDialog(dir_.str());
  std::string folder;
  EXPECT_TRUE(vcl::SelectDirectory(folder, all));
  EXPECT_EQ(folder, dir_.str());
  EXPECT_EQ(ShownFileDialogs().back().Kind, vcl::TFileDialogKind::SelectFolder);
}

TEST_F(FileDialogs, AFolderThatCannotBeMadeIsReportedAndNotChosen) {
  // A regular file in the parent's place makes creating plain/sub fail even after the prompt was
  // answered Yes.
  const fs::path file = dir_.path() / "plain";
  std::ofstream(file) << "x";
  ExpectMessageBox("Do you want to create it?", vcl::mrYes);
  ExpectMessageBox("Unable to create the folder", vcl::mrOk);
  ExpectFolderDialog((file / "sub").string());
  std::string folder = "/start";
  using enum vcl::TSelectDirOpt;
  EXPECT_FALSE(vcl::SelectDirectory(folder, {sdAllowCreate, sdPerformCreate, sdPrompt}));
  EXPECT_EQ(folder, "/start");
}

TEST_F(FileDialogs, WithNobodyToAnswerTheBuiltInChooserCancelsAndSaysSo) {
  // Null puts the built-in service in place and hands back the scripted one, which is set again
  // below, before the results are checked.
  auto scripted = vcl::SetFileDialogService(nullptr);
  vcl::TOpenDialog dialog(nullptr);
  dialog.SetFileName("/old.wav");
  EXPECT_FALSE(dialog.Execute());
  std::string folder = "/start";
  EXPECT_FALSE(vcl::SelectDirectory(folder, {}));
  vcl::SetFileDialogService(scripted);
  EXPECT_EQ(dialog.FileName(), "/old.wav");
  EXPECT_EQ(folder, "/start");
  int cancelled = 0;
  for (const std::string& line : LogLines())
    if (line.find("[cancelled: no desktop]") != std::string::npos) ++cancelled;
  // One line for the file chooser and one for the folder chooser.
  EXPECT_EQ(cancelled, 2);
}

TEST(FileDialogFilters, PairedFiltersBecomeQtNameFilters) {
  // A description that already shows its pattern is taken as it stands, without a second pair of
  // parentheses.
  EXPECT_EQ(vcl::QtNameFilters("Wave files (*.wav)|*.wav|All files (*.*)|*.*"),
            QStringList({"Wave files (*.wav)", "All files (*.*)"}));
  // A bare description gets its patterns appended, with the semicolons turned into spaces:
  // "*.html;*.htm" becomes "(*.html *.htm)".
  EXPECT_EQ(vcl::QtNameFilters("HTML|*.html;*.htm|Text|*.txt"),
            QStringList({"HTML (*.html *.htm)", "Text (*.txt)"}));
  EXPECT_TRUE(vcl::QtNameFilters("").isEmpty());
  // Without a "|" there is no description and pattern pair, so nothing is listed.
  EXPECT_TRUE(vcl::QtNameFilters("no pattern").isEmpty());
}

TEST_F(FileDialogs, TheFolderChooserOffersATypedPathAndBrowsing) {
  vcl::TFileDialogRequest request;
  request.Kind = vcl::TFileDialogKind::SelectFolder;
  request.FileName = "/var/log/vantorel";
  // Made without a parent, so the test owns the dialog and deletes it.
  std::unique_ptr<QDialog> dialog(vcl::NewFolderChooser(request, nullptr));
  EXPECT_EQ(dialog->windowTitle(), "Select Directory");
  EXPECT_EQ(dialog->findChild<QLineEdit*>("folder")->text(), "/var/log/vantorel");
  // The dialog is never shown here, so it is sized to its contents before it is rendered.
  dialog->adjustSize();
  EXPECT_TRUE(fs::exists(RenderToPng(*dialog, "folder-chooser")));
}

}  // namespace
