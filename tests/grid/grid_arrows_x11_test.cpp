// The drag marks on a real display server (the test's own Xvfb, Qt's xcb
// platform, xdotool's mouse): an arrow window is only its arrow for the
// mouse too, so a press beside it reaches the grid under it.

#include <gtest/gtest.h>

#include <string>

#include "tests/grid/grid_on_x.h"

namespace {

using grid_test::GridOnX;

TEST_F(GridOnX, APressBesideAnArrowReachesTheGridBelow) {
  ASSERT_TRUE(xvfb->started()) << "Xvfb did not start";
  ASSERT_TRUE(PumpUntil([&] { return exposed(g->View()); }));
  grid::TArrowWindow* arrow = g->ArwD;
  const vcl::TRect cell = g->CellRect(3, 5);
  const vcl::TPoint at = g->ClientToScreen({cell.Left + 10, cell.Top + 4});
  arrow->SetBounds(at.X, at.Y, arrow->Width(), arrow->Height());
  arrow->Show();
  ASSERT_TRUE(PumpUntil([&] { return exposed(arrow->View()); }));
  ProcessMessages();

  // The arrow's square corner lies outside its shape: the grid gets it.
  ASSERT_EQ(xvfb->xdotool({"mousemove", std::to_string(at.X), std::to_string(at.Y), "click", "1"}),
            0);
  EXPECT_TRUE(PumpUntil([&] { return g->Col() == 3 && g->Row() == 5; }, 5000));

  // On the arrow itself the press stays with the arrow (the grid's
  // button-up hid the arrows: shown again, as the next drag does).
  g->SetCol(1);
  g->SetRow(1);
  arrow->Show();
  ASSERT_TRUE(PumpUntil([&] { return exposed(arrow->View()); }));
  ProcessMessages();
  ASSERT_EQ(xvfb->xdotool({"mousemove", std::to_string(at.X + 4), std::to_string(at.Y + 2), "click",
                           "1", "sleep", "0.2"}),
            0);
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(g->Row(), 1);
  arrow->Hide();
}

}  // namespace
