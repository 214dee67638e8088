// A press inside a memo's selection starts a new selection, as in any
// edit field: the selected text is never dragged away (the notification
// manager's message, by the mouse through the X server).

#include <gmock/gmock.h>

#include <QPlainTextEdit>
#include <QTextCursor>
#include <string>

#include "tests/console/console_on_x11.h"
#include "tests/console/notification_manager_fixture.h"

namespace console_testing {
namespace {

using ::testing::AnyOf;
using ::testing::ElementsAre;

class MemoDragOnX : public ConsoleOnX11<NotificationManagerTest> {
 protected:
  void SetUp() override {
    ConsoleOnX11<NotificationManagerTest>::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    console::Form9->CheckBox4->SetChecked(false);  // no repository question
  }
  // Where the memo draws the character at position, on the screen.
  static ScreenPoint CharacterAt(vcl::TMemo& memo, int position) {
    return vcl::RunOnMainThread([&] {
      auto* edit = static_cast<QPlainTextEdit*>(memo.View());
      QTextCursor at(edit->document());
      at.setPosition(position);
      return X11Input::pointOf(edit->viewport(),
                               QRect(edit->cursorRect(at).center() + QPoint(3, 0), QSize(1, 1)));
    });
  }
  // The text selected now, as another program pastes it (the X primary
  // selection). Read from the input's thread: the memo answers from this
  // one.
  static std::string Selected() {
    return TheDesktop().tool({"/usr/bin/xclip", "-o", "-selection", "primary"}).output;
  }
};

TEST_F(MemoDragOnX, APressInsideTheSelectionSelectsAndMovesNoText) {
  store(defaultRow("Email", {"ann@example.test;", "Disk "}));
  console::TForm10* opened = OpenDefaultNotifications();
  ASSERT_NE(opened, nullptr);
  console::TForm10& f = *opened;

  const ScreenPoint memo = Center(*f.Memo1);
  Input([&](X11Input& x) {
    x.Click(memo);
    x.Type("one two three");
  });
  std::string before, after;
  Input([&](X11Input& x) {
    x.DoubleClick(CharacterAt(*f.Memo1, 1));  // "one"
    before = Selected();
  });
  // A press inside no selection would select without any drag to refuse.
  ASSERT_EQ(before, "one");
  Input([&](X11Input& x) {
    x.Pause(600);  // not a third click
    x.Drag(CharacterAt(*f.Memo1, 1), CharacterAt(*f.Memo1, 10));
    after = Selected();
  });
  // From the press to the release; each lies inside a character, which
  // the memo rounds to either of its edges.
  EXPECT_THAT(after, AnyOf("ne two th", "ne two thr", "e two th", "e two thr"));
  const ScreenPoint ok = Center(*f.OK);
  Input([&](X11Input& x) { x.Click(ok); });
  EXPECT_THAT(stored(), ElementsAre(defaultRow("Email", {"ann@example.test;", "Disk ", "", "", "",
                                                         "", "", "", "", "one two three"})));
}

}  // namespace
}  // namespace console_testing
