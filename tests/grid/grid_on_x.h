#pragma once
// GridOnForm on a display server of the test's own (Xvfb, Qt's xcb
// platform): xdotool is the user's mouse and keyboard, and the main loop
// runs (PumpUntil) while the events it sent arrive.

#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <string>

#include "tests/grid/grid_form_fixture.h"
#include "tests/peers/xvfb.h"

namespace grid_test {

class GridOnX : public GridOnForm {
 public:
  static void SetUpTestSuite() {
    xvfb = new testing_support::Xvfb();
    // The one application of this program runs on that display.
    if (xvfb->started()) {
      setenv("DISPLAY", xvfb->Display().c_str(), 1);
      setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    GridOnForm::SetUpTestSuite();
  }
  static void TearDownTestSuite() {
    delete xvfb;
    xvfb = nullptr;
  }

 protected:
  static bool exposed(QWidget* w) {
    return w && w->window()->windowHandle() && w->window()->windowHandle()->isExposed();
  }
  // xdotool with these words, then the events they made handled.
  void input(const std::vector<std::string>& words) {
    ASSERT_EQ(xvfb->xdotool(words), 0);
    PumpUntil([] { return false; }, 300);
  }
  // The screen point of a point of the grid's client area.
  std::vector<std::string> at(vcl::TPoint client) const {
    const vcl::TPoint p = g->ClientToScreen(client);
    return {std::to_string(p.X), std::to_string(p.Y)};
  }
  void click(int col, int row, const char* button = "1") {
    std::vector<std::string> w{"mousemove"};
    for (const std::string& s : at(centre(col, row))) w.push_back(s);
    w.insert(w.end(), {"click", button});
    input(w);
  }
  void key(const char* name) { input({"key", name}); }

  static testing_support::Xvfb* xvfb;
};

inline testing_support::Xvfb* GridOnX::xvfb = nullptr;

}  // namespace grid_test
