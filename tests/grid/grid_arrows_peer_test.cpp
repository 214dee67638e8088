// The drag marks against a real X server (a desktop of the test's own, Qt's
// xcb platform, xdotool's mouse): an arrow window is only its arrow for the
// mouse too, so a press beside it reaches the grid under it.
//
// No input reaches that state: the arrows are shown only while a header
// is dragged, and the button held then sends every press to the grid
// anyway. So the test places an arrow in code and asks the X server where
// presses beside and on it go; it is a test of the server's shapes, not of
// a user's input (hence not labelled x11).

#include <gtest/gtest.h>

#include <string>

#include "tests/grid/grid_on_x.h"

namespace {

using grid_test::GridOnX;

class ArrowsOnX : public GridOnX {
 protected:
  // A press at a point of the screen, whatever window lies there.
  void pressAt(vcl::TPoint p) {
    ASSERT_EQ(desktop()
                  .tool({"xdotool", "mousemove", "--sync", std::to_string(p.X), std::to_string(p.Y),
                         "click", "1", "sleep", "0.2"})
                  .status,
              0);
    settle();
  }
  // The arrow shown with its top-left at p.
  void showArrow(grid::TArrowWindow* arrow, vcl::TPoint p) {
    arrow->SetBounds(p.X, p.Y, arrow->Width(), arrow->Height());
    arrow->Show();
    ASSERT_TRUE(PumpUntil([&] { return exposed(arrow->View()); }));
    ProcessMessages();
  }
};

TEST_F(ArrowsOnX, APressBesideAnArrowReachesTheGridBelow) {
  grid::TArrowWindow* arrow = g->ArwD;
  const vcl::TRect cell = g->CellRect(3, 5);
  const vcl::TPoint at = g->ClientToScreen({cell.Left + 10, cell.Top + 4});
  showArrow(arrow, at);

  // The arrow's square corner lies outside its shape: the grid gets it.
  pressAt(at);
  EXPECT_TRUE(PumpUntil([&] { return g->Col() == 3 && g->Row() == 5; }, 5000));

  // On the arrow itself the press stays with the arrow (the grid's
  // button-up hid the arrows: shown again, as the next drag does).
  g->SetCol(1);
  g->SetRow(1);
  showArrow(arrow, at);
  pressAt({at.X + 4, at.Y + 2});
  EXPECT_EQ(g->Row(), 1);
  arrow->Hide();
}

}  // namespace
