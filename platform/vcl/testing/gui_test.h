#pragma once
// The fixture of GUI tests of forms and controls.
//
//   class MyFormTest : public vcl_testing::GuiTest {};
//   TEST_F(MyFormTest, ...) {
//     ExpectMessageBox("Logon passwords do not match.", vcl::mrOk);
//     ExpectModal([](vcl::TCustomForm& f) { ...; f.SetModalResult(vcl::mrOk); });
//     TypeText(*form->Edit4, "80a");
//     RenderToPng(*form, "preferences");
//   }
//
// One QApplication serves the whole test program (offscreen platform, the
// Fusion style); Application->Initialize() has run on the test's thread.
// A message box nobody expected, or a modal form nobody drives, fails the
// test and is answered with its default (or cancelled) instead of blocking;
// so is a file or folder chooser nobody expected (cancelled).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/dialogs.h"
#include "platform/vcl/file_dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/win_control.h"

class QWidget;

namespace vcl_testing {

class GuiTest : public ::testing::Test {
 public:
  static void SetUpTestSuite();

 protected:
  void SetUp() override;
  void TearDown() override;

  // The next box shown must contain textPart in its text; it is answered
  // with answer (mrYes, IDOK...). Boxes are expected in order.
  void ExpectMessageBox(const std::string& textPart, int answer);
  // Every box shown during the test so far.
  std::vector<vcl::TMessageBoxRequest> ShownBoxes() const;

  // The next file chooser (TOpenDialog) or folder chooser (SelectDirectory)
  // shown is answered with path; an empty path cancels it. Choosers are
  // expected in order, each of its kind.
  void ExpectFileDialog(const std::string& path);
  void ExpectFolderDialog(const std::string& path);
  // Every chooser shown during the test so far.
  std::vector<vcl::TFileDialogRequest> ShownFileDialogs() const;

  // The next modal loop runs driver inside it, with the modal form. The
  // driver ends the loop (ModalResult, a button's Click, Close) or leaves
  // that to work it started; a form still open 10 s later is cancelled
  // and fails the test.
  void ExpectModal(std::function<void(vcl::TCustomForm& form)> driver);

  // Focuses control and types text into it key by key, through the
  // control's own key handling (OnKeyPress may swallow a key); a
  // non-ASCII character is one stroke carrying the whole character.
  static void TypeText(vcl::TWinControl& control, std::string_view text);
  // One key stroke to control (VK_TAB, VK_RETURN, VK_ESCAPE...).
  static void PressKey(vcl::TWinControl& control, uint16_t key, vcl::TShiftState shift = {});

  // Mouse input at client coordinates of control, through its widget when
  // it has one (as a user's), else straight to the control: a press and
  // release; a press, moves to (toX, toY) and a release there; a wheel turn
  // of delta (120 a step, positive away from the user).
  static void ClickAt(vcl::TControl& control, int x, int y, vcl::TShiftState shift = {},
                      vcl::TMouseButton button = vcl::TMouseButton::mbLeft);
  static void DragTo(vcl::TControl& control, int fromX, int fromY, int toX, int toY,
                     vcl::TShiftState shift = {});
  static void WheelAt(vcl::TControl& control, int x, int y, int delta, vcl::TShiftState shift = {});
  // The mouse comes over control (over), or leaves it.
  static void Hover(vcl::TControl& control, bool over);
  // A left double click: press, release, the second press (reported as a
  // double click, as the desktop does) and its release.
  static void DblClickAt(vcl::TControl& control, int x, int y, vcl::TShiftState shift = {});
  // The steps of a drag or of a press held for a while: a press, the mouse
  // moved to (x, y) (with the left button held or none), a release.
  static void PressAt(vcl::TControl& control, int x, int y, vcl::TShiftState shift = {},
                      vcl::TMouseButton button = vcl::TMouseButton::mbLeft);
  static void MoveTo(vcl::TControl& control, int x, int y, bool leftHeld = false,
                     vcl::TShiftState shift = {});
  static void ReleaseAt(vcl::TControl& control, int x, int y, vcl::TShiftState shift = {},
                        vcl::TMouseButton button = vcl::TMouseButton::mbLeft);

  static void ProcessMessages();
  // Handles messages until done() holds; false when it did not within a
  // generous bound (a hang guard, not a measure of speed).
  static bool PumpUntil(const std::function<bool()>& done, int64_t limitMs = 10000);

  // Renders a form (or any windowed control) into
  // <build>/test-output/vcl/<name>.png and returns the path.
  static std::filesystem::path RenderToPng(vcl::TWinControl& control, const std::string& name);
  // The same for a Qt window of the platform's own (a chooser).
  static std::filesystem::path RenderToPng(QWidget& widget, const std::string& name);

  // Lines the program log received during the test.
  std::vector<std::string> LogLines() const;

 public:
  struct State;  // the script and what was seen, shared with the hooks

 private:
  std::shared_ptr<State> state_;
};

}  // namespace vcl_testing
