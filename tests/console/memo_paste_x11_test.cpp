// A paste into a memo (the notification manager's message) while no
// program holds the clipboard or the selection: nothing goes in, and the
// window goes on taking keys. The paste is the user's own: Ctrl+V, or the
// middle button, through the X server.

#include <gmock/gmock.h>

#include <QClipboard>
#include <QGuiApplication>

#include "tests/console/console_on_x11.h"
#include "tests/console/notification_manager_fixture.h"

namespace console_testing {
namespace {

using ::testing::ElementsAre;

struct PasteCase {
  const char* name;
  // The paste, given the memo's middle.
  std::function<void(X11Input&, ScreenPoint)> paste;
};

class MemoPasteOnX : public ConsoleOnX11<NotificationManagerTest>,
                     public ::testing::WithParamInterface<PasteCase> {
 protected:
  void SetUp() override {
    ConsoleOnX11<NotificationManagerTest>::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    console::Form9->CheckBox4->SetChecked(false);  // no repository question
  }
};

TEST_P(MemoPasteOnX, NothingOfferedPastesNothing) {
  store(defaultRow("Email", {"ann@example.test;", "Disk "}));
  console::TForm10* opened = OpenDefaultNotifications();
  ASSERT_NE(opened, nullptr);
  console::TForm10& f = *opened;
  QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
  QGuiApplication::clipboard()->clear(QClipboard::Selection);
  ProcessMessages();

  const ScreenPoint memo = Center(*f.Memo1);
  Input([&](X11Input& x) {
    x.Click(memo);
    GetParam().paste(x, memo);
    x.Type("full");
  });
  const ScreenPoint ok = Center(*f.OK);
  Input([&](X11Input& x) { x.Click(ok); });
  EXPECT_THAT(stored(), ElementsAre(defaultRow("Email", {"ann@example.test;", "Disk ", "", "", "",
                                                         "", "", "", "", "full"})));
}

const PasteCase kPastes[] = {
    {"CtrlV", [](X11Input& x, ScreenPoint) { x.Key("ctrl+v"); }},
    {"MiddleButton", [](X11Input& x, ScreenPoint memo) { x.Click(memo, 2); }},
};

INSTANTIATE_TEST_SUITE_P(EachPaste, MemoPasteOnX, ::testing::ValuesIn(kPastes),
                         [](const ::testing::TestParamInfo<PasteCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace console_testing
