#pragma once
// GridOnForm on a desktop of the test's own (tests/peers/x11_desktop.h: a
// private X server with a window manager, a tray and a session bus; Qt's
// xcb platform): xdotool is the user's mouse and keyboard, every click
// first checks that the form's window is mapped and on top, every key that
// it has the focus, and the main loop runs (PumpUntil) while the events
// sent arrive.

#include <QWidget>
#include <QWindow>
#include <string>
#include <vector>

#include "tests/grid/grid_form_fixture.h"
#include "tests/peers/x11_desktop.h"

namespace grid_test {

class GridOnX : public GridOnForm {
 public:
  static void SetUpTestSuite() {
    desktop_ = &testing_support::X11Desktop::forThisProcess();
    GridOnForm::SetUpTestSuite();
  }

 protected:
  using Window = testing_support::X11Desktop::Window;

  void SetUp() override {
    GridOnForm::SetUp();
    if (!desktop_->hasXServer()) GTEST_SKIP() << desktop_->failure();
    ASSERT_TRUE(desktop_->started()) << desktop_->failure();
    ASSERT_TRUE(PumpUntil([&] { return exposed(g->View()) && desktop_->mapped(window()); }));
    ASSERT_TRUE(desktop_->waitOnTop(window()));
  }

  static testing_support::X11Desktop& desktop() { return *desktop_; }
  static bool exposed(QWidget* w) {
    return w && w->window()->windowHandle() && w->window()->windowHandle()->isExposed();
  }
  // The form's window.
  Window window() const { return static_cast<Window>(form->View()->winId()); }
  // The events input made handled.
  static void settle() {
    PumpUntil([] { return false; }, 300);
  }

  // A click (1 left, 2 middle, 3 right) at a point of the grid's client
  // area, the form on top.
  void clickAt(vcl::TPoint client, int button = 1) {
    const vcl::TPoint p = g->ClientToScreen(client);
    const auto r = desktop_->geometry(window());
    ASSERT_TRUE(r);
    ASSERT_TRUE(desktop_->click(window(), p.X - r->x, p.Y - r->y, button));
    settle();
  }
  void click(int col, int row, int button = 1) { clickAt(centre(col, row), button); }
  // Keys (xdotool's names: "F2", "ctrl+v"), the form having the keyboard.
  void key(const std::string& keys) {
    ASSERT_TRUE(hasFocus());
    ASSERT_TRUE(desktop_->key(keys));
    settle();
  }
  // The events run meanwhile: the window manager may ask the program to
  // take the keyboard itself.
  ::testing::AssertionResult hasFocus() const {
    for (int i = 0; i < 50; ++i) {
      if (desktop_->focusedWindow() == window()) return ::testing::AssertionSuccess();
      PumpUntil([] { return false; }, 100);
    }
    const Window other = desktop_->focusedWindow();
    return ::testing::AssertionFailure()
           << "the keyboard is with \"" << (other ? desktop_->title(other) : "")
           << "\", not with the form";
  }

 private:
  static inline testing_support::X11Desktop* desktop_ = nullptr;
};

}  // namespace grid_test
