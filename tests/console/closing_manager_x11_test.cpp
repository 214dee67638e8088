// A window that closes while one of its buttons waits for a box: the
// items manager's OK starts its closing (a timer that comes round until
// nothing runs), and Add, clicked right after, asks for a port in a box.
// The closing's timer comes round in the box's loop; the window must not
// be freed under the Add handler, which goes on once the box is answered.
// The same holds for a field's exit check that shows a box as the window
// is closed by the window manager.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "console/items_manager_form.h"
#include "console/items_manager_network.h"
#include "tests/console/console_x11_fixture.h"
#include "tests/console/items_manager_fixture.h"

namespace console_testing {
namespace {

class ClosingManagerOnX : public LoopbackSrv1<OnX11<ItemsManagerProgram>> {
 protected:
  // Whether the X server still holds the window (hidden or not).
  static bool exists(unsigned long window) {
    return TheDesktop().tool({"xwininfo", "-id", std::to_string(window)}).status == 0;
  }
  // The manager on SRV1, shown with its TCP/IP tab filled; null when it
  // did not get there.
  console::TForm2* openOnTheTcpipTab() {
    console::TForm2& f = openSystem();
    if (!Shown(f)) return nullptr;
    f.pagecontrol1->SetActivePage(f.Tabs[console::kTcpip].Sheet);
    return PumpUntil([&] { return f.portlistcombo->Enabled(); }) ? &f : nullptr;
  }
};

TEST_F(ClosingManagerOnX, AddClickedAsItClosesAnswersItsBoxThenTheManagerGoes) {
  // On a loaded machine the closing's timer may come before the second
  // click, so that no box comes: that try shows nothing, and another is made.
  bool boxCame = false, whileTheBoxWasUp = false;
  for (int attempt = 0; attempt < 4 && !boxCame; ++attempt) {
    console::TForm2* opened = openOnTheTcpipTab();
    ASSERT_NE(opened, nullptr);
    console::TForm2& f = *opened;
    const unsigned long window = f.View()->winId();
    const vcl::TPoint ok = Center(*f.Button2), add = Center(*f.Button6);

    Input([&](X11Input& x) {
      // Both clicks in one go: the second should come before the closing's timer.
      TheDesktop().tool({"xdotool", "mousemove", std::to_string(ok.X), std::to_string(ok.Y),
                         "click", "1", "mousemove", std::to_string(add.X), std::to_string(add.Y),
                         "click", "1"});
      const auto box = TheDesktop().waitWindow(testing_support::X11Desktop::exactly("Information"),
                                               std::chrono::seconds(5));
      if (box == 0) return;
      boxCame = true;
      TheDesktop().tool({"xdotool", "windowactivate", "--sync", std::to_string(box)});
      // The closing's timer comes round meanwhile, inside the box's loop.
      x.Pause(800);
      whileTheBoxWasUp = exists(window);
      x.Key("Return");
    });
    EXPECT_TRUE(PumpUntil([&] { return !exists(window); }, 10000)) << "the closed manager stayed";
    ASSERT_TRUE(PumpUntil([] { return console::Form2 == nullptr; }, 10000));
  }
  ASSERT_TRUE(boxCame) << "the closing came before the second click in every try";
  EXPECT_TRUE(whileTheBoxWasUp) << "the manager was freed while its Add handler waited for the box";
  EXPECT_EQ(TheDesktop().windows("^Information$").size(), 0u);
}

// The address field's exit check ("Invalid IP Address...") shows its box
// as the window closes: Alt+F4 starts the closing, Tab leaves the field
// with a malformed address, and the closing's timer comes round in
// the box's loop. The check goes on once the box is answered (it puts the
// focus back in the field), so the window must outlive it.
TEST_F(ClosingManagerOnX, AFieldsExitCheckAsItClosesAnswersItsBoxThenTheManagerGoes) {
  // The close request (Alt+F4) reaches the program through the window
  // manager, the Tab straight from the X server: when the Tab comes first,
  // the box opens before the closing, and the window may outlive the
  // answered box. That try shows nothing: the manager is closed by its
  // close box and another is made.
  bool closedUnderTheBox = false, whileTheBoxWasUp = false;
  for (int attempt = 0; attempt < 4 && !closedUnderTheBox; ++attempt) {
    console::TForm2* opened = openOnTheTcpipTab();
    ASSERT_NE(opened, nullptr);
    console::TForm2& f = *opened;
    const unsigned long window = f.View()->winId();
    const vcl::TPoint field = Center(*f.IPaddtxt);
    const auto frame = TheDesktop().geometry(window);
    ASSERT_TRUE(frame);
    // The close box, at the right end of the title bar above the client area.
    const int closeX = frame->x + frame->width - 10, closeY = frame->y - 10;

    bool boxCame = false;
    Input([&](X11Input& x) {
      x.Click(field);
      x.Key("ctrl+a");
      x.Type("10.1");
      TheDesktop().tool({"xdotool", "key", "alt+F4", "sleep", "0.03", "key", "Tab"});
      const auto box = TheDesktop().waitWindow(testing_support::X11Desktop::exactly("Information"),
                                               std::chrono::seconds(5));
      if (box == 0) return;
      boxCame = true;
      TheDesktop().tool({"xdotool", "windowactivate", "--sync", std::to_string(box)});
      // The closing's timer comes round meanwhile, inside the box's loop.
      x.Pause(800);
      whileTheBoxWasUp = exists(window);
      x.Key("Return");
    });
    ASSERT_TRUE(boxCame) << "no box for the malformed address";
    // Closed under the box: the window goes with no more input.
    closedUnderTheBox = PumpUntil([&] { return !exists(window); }, 3000);
    if (!closedUnderTheBox) {
      whileTheBoxWasUp = false;
      Input([&](X11Input& x) {
        x.Click(field);
        x.Key("ctrl+a");
        x.Type("127.0.0.1");
        x.Click({closeX, closeY});
      });
      ASSERT_TRUE(PumpUntil([&] { return !exists(window); }, 10000)) << "the manager stayed";
    }
    ASSERT_TRUE(PumpUntil([] { return console::Form2 == nullptr; }, 10000));
  }
  ASSERT_TRUE(closedUnderTheBox) << "the box came before the closing in every try";
  EXPECT_TRUE(whileTheBoxWasUp) << "the manager was freed while its exit check waited for the box";
  EXPECT_EQ(TheDesktop().windows("^Information$").size(), 0u);
}

}  // namespace
}  // namespace console_testing
