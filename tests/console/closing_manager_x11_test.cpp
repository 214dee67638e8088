// A window that closes while one of its buttons waits for a box: the
// items manager's OK starts its closing (a timer that comes round until
// nothing runs), and Add, clicked right after, asks for a port in a box.
// The closing's timer comes round in the box's loop; the window must not
// be freed under the Add handler, which goes on once the box is answered.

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
};

TEST_F(ClosingManagerOnX, AddClickedAsItClosesAnswersItsBoxThenTheManagerGoes) {
  // On a loaded machine the closing's timer may come before the second
  // click, so that no box comes: that try shows nothing, and another is made.
  bool boxCame = false, whileTheBoxWasUp = false;
  for (int attempt = 0; attempt < 4 && !boxCame; ++attempt) {
    console::TForm2& f = openSystem();
    ASSERT_TRUE(Shown(f));
    f.pagecontrol1->SetActivePage(f.Tabs[console::kTcpip].Sheet);
    ASSERT_TRUE(PumpUntil([&] { return f.portlistcombo->Enabled(); }));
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

}  // namespace
}  // namespace console_testing
