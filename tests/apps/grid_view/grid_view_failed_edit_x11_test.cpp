// A spin editor asked for on a cell of another type ("z" in an integer or
// date column) does not open: the program's error box says why, on top of
// GridView, and once it is answered the grid is as it was, taking the next
// click and key. With the editor always shown a click onto that cell does
// the same, once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/apps/grid_view/grid_view_on_x.h"

namespace {

using namespace std::chrono_literals;
using grid_view_testing::Window;

class GridViewFailedEdits : public grid_view_testing::GridViewProgram {
 protected:
  // GridView's windows other than its form: its boxes.
  std::vector<Window> boxes() const {
    std::vector<Window> found;
    for (Window w : desktop.windows(testing_support::X11Desktop::exactly("GridView")))
      if (w != window) found.push_back(w);
    return found;
  }
  // The one box GridView shows; 0 (and a failure) when none came.
  Window waitBox() {
    for (int i = 0; i < 100 && boxes().empty(); ++i) pause(100ms);
    const std::vector<Window> shown = boxes();
    EXPECT_EQ(shown.size(), 1u) << program->output();
    return shown.empty() ? 0 : shown.front();
  }
};

TEST_F(GridViewFailedEdits, ASpinEditorThatCannotOpenLeavesTheGridAsItWas) {
  struct Case {
    const char* name;
    const char* kind;
    const char* options;
    bool f2;  // the editor asked for by F2, else by the click
    const char* said;
  };
  const std::vector<Case> cases = {
      {"an integer spin, F2", "0=edSpinEdit", "Options=[goEditing]", true,
       "Cell does not contain integer value"},
      {"a date spin, F2", "0=edDateSpinEdit", "Options=[goEditing]", true, "not a valid date"},
      {"an integer spin always shown, a click", "0=edSpinEdit",
       "Options=[goEditing,goAlwaysShowEditor]", false, "Cell does not contain integer value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start("h\th1\n5\ta\nz\tb\n",
          {"--set", "FixedCols=0", "--set", "FixedRows=1", "--set", c.options, "--editor", c.kind});
    click(1, 2);
    click(0, 2);
    if (c.f2) key("F2");
    const Window box = waitBox();
    ASSERT_NE(box, 0u);
    ASSERT_TRUE(desktop.waitOnTop(box));
    EXPECT_NE(program->output().find(c.said), std::string::npos) << program->output();
    key("Return", box);
    ASSERT_TRUE(desktop.waitOnTop(window));
    EXPECT_TRUE(boxes().empty());
    // The grid as it was: a click moves the selection, a key types there.
    click(1, 1);
    EXPECT_TRUE(boxes().empty()) << "the editor was asked for again";
    type("r");
    key("Return");
    const auto d = end();
    ASSERT_EQ(d.cells.size(), 3u);
    EXPECT_EQ(d.cells[1], (std::vector<std::string>{"5", "r"}));
    EXPECT_EQ(d.cells[2], (std::vector<std::string>{"z", "b"}));
  }
}

}  // namespace
