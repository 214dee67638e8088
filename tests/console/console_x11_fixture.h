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
// a form's members; where a click lands is read from the widgets. Every
// click first checks that the window it is meant for is mapped and on top
// (as X11Desktop::click does), and every key that the window meant has the
// keyboard: a click on a covered or hidden window, or keys that would go to
// another window, fail instead of passing by doing nothing, and the
// input's later steps are then left out.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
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
#include "platform/vcl/menus.h"
#include "platform/vcl/page_control.h"
#include "tests/peers/x11_desktop.h"

namespace console_testing {

// A point of the screen and the X window a click there is meant for. A
// point made by hand (window 0) must lie in an open pop-up or in the
// window on top.
struct ScreenPoint : vcl::TPoint {
  ScreenPoint() = default;
  ScreenPoint(int x, int y, unsigned long w = 0) : vcl::TPoint{x, y}, window(w) {}
  ScreenPoint(vcl::TPoint p, unsigned long w = 0) : vcl::TPoint(p), window(w) {}
  unsigned long window = 0;
};

// A caption as a menu or a button shows it: no accelerator marks ("&&" is
// an "&"), no shortcut column.
inline std::string shownCaption(const QString& text) {
  const std::string raw = text.section(QLatin1Char('\t'), 0, 0).toStdString();
  std::string plain;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '&' && i + 1 < raw.size()) ++i;
    plain += raw[i];
  }
  return plain;
}

// The steps of one input, run on the input thread. Once a step fails (a
// click that would not reach its window, a window or menu item that did
// not come), the later steps are left out: they would land elsewhere.
class X11Input {
 public:
  using Window = testing_support::X11Desktop::Window;
  explicit X11Input(const testing_support::X11Desktop& desktop) : desktop_(desktop) {}

  void Click(ScreenPoint at, int button = 1) {
    if (reach(at)) run(at, {"sleep", "0.1", "click", std::to_string(button), "sleep", "0.2"});
  }
  void DoubleClick(ScreenPoint at) {
    if (reach(at))
      run(at, {"sleep", "0.1", "click", "--repeat", "2", "--delay", "80", "1", "sleep", "0.3"});
  }
  // A click on a window that another covers in part (a console under its
  // dialog), at a point nothing covers: the window need not be on top.
  void ClickUncovered(ScreenPoint at) {
    if (failed_) return;
    const auto where = at.window ? desktop_.geometry(at.window) : std::nullopt;
    const auto uncovered = where ? desktop_.uncovered(at.window, at.X - where->x, at.Y - where->y)
                                 : ::testing::AssertionFailure() << "no window for the click";
    if (!uncovered) return fail(uncovered.message());
    keyboard_ = at.window;
    run(at, {"sleep", "0.1", "click", "1", "sleep", "0.2"});
  }
  // The left button pressed at from, moved in steps to to, released there.
  void Drag(ScreenPoint from, vcl::TPoint to) {
    if (!reach(from)) return;
    const vcl::TPoint mid{(from.X + to.X) / 2, (from.Y + to.Y) / 2};
    run(from, {"sleep", "0.1", "mousedown", "1", "sleep", "0.2", "mousemove", "--sync",
               std::to_string(mid.X), std::to_string(mid.Y), "sleep", "0.2", "mousemove",
               "--sync", std::to_string(to.X), std::to_string(to.Y), "sleep", "0.3", "mouseup",
               "1", "sleep", "0.3"});
  }
  // One key or chord in xdotool's names ("Delete", "ctrl+a", "Return"),
  // sent once the window meant has the keyboard: to, else the window the
  // last click reached (a pop-up's owner for a click into the pop-up) or
  // the last one waited for.
  void Key(const std::string& keys, Window to = 0) {
    if (hasKeyboard(to)) run({"key", "--delay", "60", keys, "sleep", "0.2"});
  }
  // xdotool types every word after "type", so nothing may follow the text.
  void Type(const std::string& text, Window to = 0) {
    if (!hasKeyboard(to)) return;
    run({"type", "--delay", "40", "--", text});
    Pause(200);
  }
  // Waits until a window titled exactly title is mapped and gives it the
  // keyboard; false when none came within the bound.
  bool WaitForWindow(const std::string& title) {
    if (failed_) return false;
    const auto id = desktop_.waitWindow(testing_support::X11Desktop::exactly(title),
                                        std::chrono::seconds(10));
    if (id == 0) {
      fail("no window \"" + title + "\" came");
      return false;
    }
    desktop_.tool({"xdotool", "windowactivate", "--sync", std::to_string(id)});
    keyboard_ = id;
    Pause(200);
    return true;
  }
  // A box (a window titled title) answered with a key ("Return", "n").
  void Answer(const std::string& title, const std::string& keys) {
    if (WaitForWindow(title)) Key(keys);
  }
  // The button of the caption clicked in the window of the title (a box).
  void ClickButton(const std::string& title, const std::string& caption) {
    if (!WaitForWindow(title)) return;
    const ScreenPoint button = vcl::RunOnMainThread([&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowTitle().toStdString() != title) continue;
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
          if (b->isVisible() && shownCaption(b->text()) == caption) return pointOf(b, b->rect());
      }
      return ScreenPoint{};
    });
    if (!button.window) return fail("no button \"" + caption + "\" in \"" + title + "\"");
    Click(button);
  }
  // Chooses an item of a form's menu bar: path holds the bar's caption,
  // then the captions down the menus that open.
  void ChooseFromMenuBar(vcl::TMainMenu& menu, const std::vector<std::string>& path) {
    if (failed_ || path.empty()) return;
    const ScreenPoint item = vcl::RunOnMainThread([&] {
      if (QMenuBar* bar = menu.BarView())
        for (QAction* a : bar->actions())
          if (a->isVisible() && shownCaption(a->text()) == path.front())
            return pointOf(bar, bar->actionGeometry(a));
      return ScreenPoint{};
    });
    if (!item.window) return fail("no \"" + path.front() + "\" on the menu bar");
    Click(item);
    for (size_t i = 1; i < path.size(); ++i) ChooseFromPopup(path[i]);
  }
  // Clicks the row of the caption in the pop-up open now (a menu, a
  // submenu, a combo box's list), once it is there and mapped.
  void ChooseFromPopup(const std::string& caption) {
    if (failed_) return;
    ScreenPoint row;
    for (int i = 0; i < 100; ++i) {
      row = vcl::RunOnMainThread([&] { return popupRow(caption); });
      if (row.window && desktop_.mapped(row.window)) break;
      row = {};
      Pause(100);
    }
    if (!row.window) return fail("no pop-up with \"" + caption + "\" opened");
    Click(row);
  }
  void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  // What fn returns when the main thread runs it (inside a modal loop too):
  // where a window that the input opened has its controls.
  template <class F>
  auto OnMain(F&& fn) {
    return vcl::RunOnMainThread(std::forward<F>(fn));
  }
  // Whether a step failed (the later ones were left out).
  bool Failed() const { return failed_; }

  // The middle of rect of widget, on the screen, for its window.
  static ScreenPoint pointOf(QWidget* widget, const QRect& rect) {
    const QPoint p = widget->mapToGlobal(rect.center());
    return {p.x(), p.y(), static_cast<unsigned long>(widget->window()->winId())};
  }

 private:
  // The row of the caption in the open pop-up; none while there is none.
  static ScreenPoint popupRow(const std::string& caption) {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup || !popup->isVisible()) return {};
    if (auto* menu = qobject_cast<QMenu*>(popup)) {
      for (QAction* a : menu->actions())
        if (a->isVisible() && !a->isSeparator() && shownCaption(a->text()) == caption)
          return pointOf(menu, menu->actionGeometry(a));
      return {};
    }
    auto* view = popup->findChild<QAbstractItemView*>();
    if (!view || !view->model()) return {};
    for (int r = 0; r < view->model()->rowCount(); ++r) {
      const QModelIndex index = view->model()->index(r, 0);
      if (index.data().toString().toStdString() != caption) continue;
      view->scrollTo(index);
      return pointOf(view->viewport(), view->visualRect(index));
    }
    return {};
  }
  // Whether a click at at reaches the window it is meant for; a failure
  // (and no more steps) when not. A window reached is the one keys go to
  // next, a pop-up excepted: its owner keeps the keyboard.
  bool reach(const ScreenPoint& at) {
    if (failed_) return false;
    const Window w = at.window ? at.window : desktop_.windowOnTopAt(at.X, at.Y);
    if (!w) {
      fail("(" + std::to_string(at.X) + ", " + std::to_string(at.Y) +
           ") lies in no pop-up and not in the window on top");
      return false;
    }
    const auto where = desktop_.geometry(w);
    const auto reached = where ? desktop_.reachable(w, at.X - where->x, at.Y - where->y)
                               : ::testing::AssertionFailure() << "no window " << w;
    if (!reached) {
      fail(reached.message());
      return false;
    }
    if (!desktop_.popup(w)) keyboard_ = w;
    return true;
  }
  // Whether the window meant for keys (to, else keyboard_) has the
  // keyboard, waited for a while (the window manager may hand it over
  // late); a failure (and no more steps) when not.
  bool hasKeyboard(Window to) {
    if (failed_) return false;
    const Window meant = to ? to : keyboard_;
    if (!meant) {
      fail("keys meant for no window: no click or awaited window came before them");
      return false;
    }
    for (int i = 0; i < 50; ++i) {
      if (desktop_.focusedWindow() == meant) return true;
      Pause(100);
    }
    const Window other = desktop_.focusedWindow();
    fail("the keyboard is with \"" + (other ? desktop_.title(other) : std::string()) +
         "\", not with \"" + desktop_.title(meant) + "\"");
    return false;
  }
  void fail(const std::string& why) {
    ADD_FAILURE() << "input left off: " << why;
    failed_ = true;
  }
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
  bool failed_ = false;
  Window keyboard_ = 0;  // where keys go when no window is named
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

  // Where a click at client point p of control lands on the screen, for
  // the control's window.
  static ScreenPoint At(vcl::TControl& control, int x, int y) {
    return {control.ClientToScreen(vcl::TPoint{x, y}), windowOf(control)};
  }
  static ScreenPoint Center(vcl::TControl& control) {
    return At(control, control.Width() / 2, control.Height() / 2);
  }
  // The middle of line index of a list box, scrolled into view.
  static ScreenPoint RowCenter(vcl::TControl& list, int index) {
    auto* view = dynamic_cast<QListWidget*>(list.View());
    if (!view || index >= view->count()) {
      ADD_FAILURE() << "no line " << index << " in " << list.Name();
      return {};
    }
    view->scrollToItem(view->item(index));
    Base::ProcessMessages();
    return X11Input::pointOf(view->viewport(), view->visualItemRect(view->item(index)));
  }
  // The middle of the tab of sheet, in its page control's tab row.
  static ScreenPoint TabAt(vcl::TTabSheet& sheet) {
    QTabBar* bar = sheet.PageControl() && sheet.PageControl()->View()
                       ? sheet.PageControl()->View()->findChild<QTabBar*>()
                       : nullptr;
    if (!bar || sheet.TabIndex() < 0) {
      ADD_FAILURE() << "no tab for " << sheet.Name();
      return {};
    }
    return X11Input::pointOf(bar, bar->tabRect(sheet.TabIndex()));
  }
  // The X window of control's form.
  static unsigned long windowOf(vcl::TControl& control) {
    QWidget* v = control.View();
    return v ? static_cast<unsigned long>(v->window()->winId()) : 0;
  }

 private:
  static inline testing_support::X11Desktop* desktop_ = nullptr;
};

}  // namespace console_testing
