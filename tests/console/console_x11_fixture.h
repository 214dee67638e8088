#pragma once
// The console's forms on a desktop of the test's own (tests/peers/
// x11_desktop.h: a private X server, a window manager, a tray and a session
// bus), built in this process as the program builds
// them, and driven only by mouse and key events sent through the X server
// (xdotool). Message boxes and modal windows are the real ones: the input
// runs on a thread of its own while this thread handles messages, so a
// box a click opens is answered by the next step of the same input.
//
//   class NotificationsOnX : public console_testing::OnX11<ConsoleProgram> {};
//   TEST_F(NotificationsOnX, ...) {
//     const vcl::TPoint row = RowCenter(*form->ListBox1, 1);
//     Input([&](X11Input& x) { x.Click(row); x.Key("Delete"); });
//   }
//
// The results are read from the database, the hive or the log, never from
// a form's members; where a click lands is read from the widgets.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QListWidget>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/file_dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/main_thread.h"
#include "tests/peers/x11_desktop.h"

namespace console_testing {

// The steps of one input, run on the input thread.
class X11Input {
 public:
  explicit X11Input(const testing_support::X11Desktop& desktop) : desktop_(desktop) {}

  void Click(vcl::TPoint at, int button = 1) {
    run(at, {"sleep", "0.1", "click", std::to_string(button), "sleep", "0.2"});
  }
  void DoubleClick(vcl::TPoint at) {
    run(at, {"sleep", "0.1", "click", "--repeat", "2", "--delay", "80", "1", "sleep", "0.3"});
  }
  // The left button pressed at from, moved in steps to to, released there.
  void Drag(vcl::TPoint from, vcl::TPoint to) {
    const vcl::TPoint mid{(from.X + to.X) / 2, (from.Y + to.Y) / 2};
    run(from, {"sleep", "0.1", "mousedown", "1", "sleep", "0.2", "mousemove", "--sync",
               std::to_string(mid.X), std::to_string(mid.Y), "sleep", "0.2", "mousemove",
               "--sync", std::to_string(to.X), std::to_string(to.Y), "sleep", "0.3", "mouseup",
               "1", "sleep", "0.3"});
  }
  // One key or chord in xdotool's names ("Delete", "ctrl+a", "Return").
  void Key(const std::string& keys) { run({"key", "--delay", "60", keys, "sleep", "0.2"}); }
  // xdotool types every word after "type", so nothing may follow the text.
  void Type(const std::string& text) {
    run({"type", "--delay", "40", "--", text});
    Pause(200);
  }
  // Waits until a window titled exactly title is mapped and gives it the
  // keyboard; false when none came within the bound.
  bool WaitForWindow(const std::string& title) {
    const auto id = desktop_.waitWindow(testing_support::X11Desktop::exactly(title),
                                        std::chrono::seconds(10));
    if (id == 0) {
      ADD_FAILURE() << "no window \"" << title << "\" came";
      return false;
    }
    desktop_.tool({"xdotool", "windowactivate", "--sync", std::to_string(id)});
    Pause(200);
    return true;
  }
  // A box (a window titled title) answered with a key ("Return", "n").
  void Answer(const std::string& title, const std::string& keys) {
    if (WaitForWindow(title)) Key(keys);
  }
  void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  // What fn returns when the main thread runs it (inside a modal loop too):
  // where a window that the input opened has its controls.
  template <class F>
  auto OnMain(F&& fn) {
    return vcl::RunOnMainThread(std::forward<F>(fn));
  }

 private:
  // The pointer put on at, then the words.
  void run(vcl::TPoint at, const std::vector<std::string>& then) {
    std::vector<std::string> words = testing_support::X11Desktop::pointerTo(at.X, at.Y);
    words.insert(words.end(), then.begin(), then.end());
    run(std::move(words));
  }
  void run(std::vector<std::string> words) {
    const std::string first = words.front();
    words.insert(words.begin(), "xdotool");
    if (desktop_.tool(std::move(words)).status != 0) ADD_FAILURE() << "xdotool failed: " << first;
  }
  const testing_support::X11Desktop& desktop_;
};

template <class Base>
class OnX11 : public Base {
 public:
  static void SetUpTestSuite() {
    // The one application of this process runs on that display, with the
    // desktop's bus.
    desktop_ = &testing_support::X11Desktop::forThisProcess();
    Base::SetUpTestSuite();
  }

 protected:
  void SetUp() override {
    Base::SetUp();
    if (!desktop_->hasXServer()) GTEST_SKIP() << desktop_->failure();
    ASSERT_TRUE(desktop_->started()) << desktop_->failure();
    // Boxes and modal windows are shown and answered for real.
    vcl::SetMessageBoxService(nullptr);
    vcl::Application->ModalStartHook = nullptr;
  }

  static testing_support::X11Desktop& TheDesktop() { return *desktop_; }

  // Runs steps on the input thread while this thread handles messages, and
  // returns once they are done and the messages they caused are handled.
  // A window the steps left open with its own loop (a box nobody
  // answered) would keep this thread from ever seeing them done: it is
  // escaped, and the test fails. A main thread that is only slow (a
  // sanitizer build) is not mistaken for one: the loop is asked for.
  static void Input(const std::function<void(X11Input&)>& steps) {
    std::atomic<bool> done{false}, seen{false}, finished{false};
    std::thread input([&] {
      X11Input x(*desktop_);
      steps(x);
      done = true;
      for (int i = 0; i < 40 && !seen; ++i) {
        x.Pause(500);
        if (seen || i < 4) continue;
        const bool modal = x.OnMain([] {
          return vcl::Application->ModalLevel() > 0 || QApplication::activeModalWidget();
        });
        if (!modal || seen) continue;
        ADD_FAILURE() << "a window with a loop of its own was left open; escaped";
        desktop_->key("Escape");
      }
      finished = true;
    });
    Base::PumpUntil([&] { return seen = done.load(); }, 120000);
    // A question to this thread may be on its way: it is answered before
    // the join.
    Base::PumpUntil([&] { return finished.load(); }, 120000);
    input.join();
    Base::PumpUntil([] { return false; }, 200);
  }

  // The window of form, shown: mapped on the display and settled, its
  // controls where the window manager put them.
  static bool Shown(vcl::TCustomForm& form) {
    return Base::PumpUntil(
        [&] {
          QWidget* v = form.View();
          return v && v->windowHandle() && v->windowHandle()->isExposed() &&
                 desktop_->mapped(v->winId());
        },
        10000);
  }

  // Whether the window of form is the top one of the window manager's
  // stacking order (a click on it reaches it).
  static bool OnTop(vcl::TCustomForm& form) {
    QWidget* v = form.View();
    return v && desktop_->topWindow() == static_cast<testing_support::X11Desktop::Window>(v->winId());
  }

  // The whole screen as the X server shows it, into
  // <build>/test-output/x11/<name>.png (for a look at what a test saw).
  static void Shot(const std::string& name) { desktop_->picture(name); }

  // Where a click at client point p of control lands on the screen.
  static vcl::TPoint At(vcl::TControl& control, int x, int y) {
    return control.ClientToScreen(vcl::TPoint{x, y});
  }
  static vcl::TPoint Center(vcl::TControl& control) {
    return At(control, control.Width() / 2, control.Height() / 2);
  }
  // The middle of line index of a list box, scrolled into view.
  static vcl::TPoint RowCenter(vcl::TControl& list, int index) {
    auto* view = dynamic_cast<QListWidget*>(list.View());
    if (!view || index >= view->count()) {
      ADD_FAILURE() << "no line " << index << " in " << list.Name();
      return {};
    }
    view->scrollToItem(view->item(index));
    Base::ProcessMessages();
    const QRect r = view->visualItemRect(view->item(index));
    const QPoint p = view->viewport()->mapToGlobal(r.center());
    return {p.x(), p.y()};
  }

 private:
  static inline testing_support::X11Desktop* desktop_ = nullptr;
};

}  // namespace console_testing
