// A window that closes while one of its buttons waits for a box: the
// items manager's OK starts its closing (a timer that comes round until
// nothing runs), and Add, clicked right after, asks for a port in a box.
// The closing's timer comes round in the box's loop; the window must not
// be freed under the Add handler, which goes on once the box is answered.
// The same holds for a field's exit check that shows a box as the window
// is closed by the window manager.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "console/items_manager_form.h"
#include "console/items_manager_network.h"
#include "tests/console/console_on_x11.h"

namespace console_testing {
namespace {

class ClosingManagerOnX : public LoopbackSrv1<ItemsManagerOnX11<ItemsManagerProgram>> {
 protected:
  // Whether the X server still holds the window (hidden or not).
  static bool exists(unsigned long window) {
    return TheDesktop().tool({"xwininfo", "-id", std::to_string(window)}).status == 0;
  }
  // The manager on SRV1, opened from the console, its TCP/IP tab chosen
  // and filled; null when it did not get there.
  console::TForm2* openOnTheTcpipTab() {
    console::TForm2* f = OpenSrv1();
    if (!f) return nullptr;
    ShowTab(*f, console::kTcpip);
    return PumpUntil([&] { return f->portlistcombo->Enabled(); }) ? f : nullptr;
  }
  // The closing waits for as long as a wait (a port scan, an address
  // lookup) holds the window. The test holds it the same way while its
  // input starts the closing and opens the box, however late its clicks
  // come on a loaded machine; let go from the box's loop, where the
  // closing's timer then comes round.
  using Hold = std::optional<console::TForm2::WaitHold>;
  static void letGo(X11Input& x, Hold& hold) {
    x.OnMain([&] {
      hold.reset();
      return true;
    });
  }
  // What the input saw while the box was up, once the closing had been let go.
  struct UnderTheBox {
    bool boxCame = false;
    bool hidden = false;  // the closing came round in the box's loop
    bool exists = false;  // and did not free the window under its handler
  };
  static void watchUnderTheBox(X11Input& x, Hold& hold, unsigned long window, UnderTheBox& seen) {
    const auto box = TheDesktop().waitWindow(testing_support::X11Desktop::exactly("Information"),
                                             std::chrono::seconds(10));
    if (box == 0) return;
    seen.boxCame = true;
    letGo(x, hold);
    for (int i = 0; i < 50 && TheDesktop().mapped(window); ++i) x.Pause(100);
    seen.hidden = !TheDesktop().mapped(window);
    x.Pause(300);
    seen.exists = exists(window);
    x.Answer("Information", "Return");
  }
  // The input's steps start the closing of f and open a box from a
  // handler, waiter, with the closing held; let go once the box is up,
  // the closing must hide the window under the box, the window outlive
  // the box, and go once it is answered.
  void closesUnderTheBox(console::TForm2& f, const std::function<void(X11Input&)>& steps,
                         const std::string& waiter) {
    const unsigned long window = f.View()->winId();
    Hold hold(f.HoldWait());
    UnderTheBox seen;
    Input([&](X11Input& x) {
      steps(x);
      if (!x.Failed()) watchUnderTheBox(x, hold, window, seen);
    });
    hold.reset();
    ASSERT_TRUE(seen.boxCame) << "no box from " << waiter;
    EXPECT_TRUE(seen.hidden) << "the closing did not come round while the box was up";
    EXPECT_TRUE(seen.exists) << "the manager was freed while " << waiter << " waited for the box";
    EXPECT_TRUE(PumpUntil([&] { return !exists(window); }, 10000)) << "the closed manager stayed";
    EXPECT_TRUE(PumpUntil([] { return console::Form2 == nullptr; }, 10000));
    EXPECT_EQ(TheDesktop().windows("^Information$").size(), 0u);
  }
};

TEST_F(ClosingManagerOnX, AddClickedAsItClosesAnswersItsBoxThenTheManagerGoes) {
  console::TForm2* opened = openOnTheTcpipTab();
  ASSERT_NE(opened, nullptr);
  console::TForm2& f = *opened;
  const ScreenPoint ok = Center(*f.Button2), add = Center(*f.Button6);
  closesUnderTheBox(
      f,
      [&](X11Input& x) {
        x.Click(ok);
        x.Click(add);  // no port chosen: a box asks for one
      },
      "its Add handler");
}

// The address field's exit check ("Invalid IP Address...") shows its box
// as the window closes: Alt+F4 starts the closing (through the window
// manager), Tab then leaves the field with a malformed address, and the
// closing's timer comes round in the box's loop. The check goes on once
// the box is answered (it puts the focus back in the field), so the
// window must outlive it.
TEST_F(ClosingManagerOnX, AFieldsExitCheckAsItClosesAnswersItsBoxThenTheManagerGoes) {
  console::TForm2* opened = openOnTheTcpipTab();
  ASSERT_NE(opened, nullptr);
  console::TForm2& f = *opened;
  const ScreenPoint field = Center(*f.IPaddtxt);
  closesUnderTheBox(
      f,
      [&](X11Input& x) {
        x.Click(field);
        x.Key("ctrl+a");
        x.Type("10.1");
        x.Key("alt+F4");
        // The close request comes round through the window manager: the
        // Tab waits for it (a box open before it would leave the request
        // to a window the box blocks).
        for (int i = 0; i < 100 && !x.OnMain([&] { return f.Closing(); }); ++i) x.Pause(100);
        x.Key("Tab");
      },
      "its exit check");
}

}  // namespace
}  // namespace console_testing
