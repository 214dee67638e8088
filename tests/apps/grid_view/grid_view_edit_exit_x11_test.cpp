// GridView's in-place edits ended by real input other than Enter: a click
// on another cell or the focus leaving keeps what was typed (a line broken
// by Ctrl+Enter too, its row grown for it); an editor always shown opens
// where the user clicks.

#include <string>
#include <vector>

#include "tests/apps/grid_view/grid_view_on_x.h"
#include "tests/peers/peer_process.h"

namespace {

using grid_view_testing::GridViewProgram;

class GridViewEditsOnX : public GridViewProgram {};

// A header row over "x y / z w".
constexpr const char* kEditCells = "h0\th1\nx\ty\nz\tw\n";

TEST_F(GridViewEditsOnX, AnEditLeftWithoutEnterKeepsWhatWasTyped) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> keys;  // after a click on (0, 1); "" types "b", "42" types it
    const char* leave;              // "click" on (1, 2), or a key
    const char* stored;
  };
  const std::vector<Case> cases = {
      {"F2, End, typed, a click elsewhere", {}, {"F2", "End", "b"}, "click", "xb"},
      {"a typed character opened it, a click", {}, {"q"}, "click", "q"},
      {"a numeric cell typed 42, a click", {"--editor", "0=edNumeric"}, {"42"}, "click", "42"},
      {"Tab without goTabs: the focus leaves", {}, {"F2", "End", "b"}, "Tab", "xb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> options{"--set", "FixedCols=0",
                                     "--set", "FixedRows=1",
                                     "--set", "Options=[goEditing,goRangeSelect]"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    start(kEditCells, options);
    click(0, 1);
    for (const std::string& k : c.keys) {
      if (k == "F2" || k == "End")
        key(k);
      else
        type(k);
    }
    if (std::string(c.leave) == "click")
      click(1, 2);
    else
      key(c.leave);
    const auto d = end();
    ASSERT_EQ(d.cells.size(), 3u);
    EXPECT_EQ(d.cells[1], (std::vector<std::string>{c.stored, "y"}));
    // Neither cell took the other's text.
    EXPECT_EQ(d.cells[2], (std::vector<std::string>{"z", "w"}));
  }
}

// Ctrl+Enter breaks the line and, with SizeWhileTyping.Height in a grid of
// multi-line cells, grows the row for it; a click elsewhere keeps both
// lines.
TEST_F(GridViewEditsOnX, CtrlEnterGrowsTheRowOfAMultiLineCell) {
  start(kEditCells, {"--set", "FixedCols=0", "--set", "FixedRows=1", "--set",
                 "Options=[goEditing,goRangeSelect]", "--set", "SizeWhileTyping.Height=True",
                 "--set", "Multilinecells=True"});
  click(0, 1);
  key("F2");
  key("End");
  type("a");
  key("ctrl+Return");
  type("b");
  click(1, 2);
  const auto d = end();
  ASSERT_EQ(d.cells.size(), 3u);
  EXPECT_EQ(d.cells[1][0], "xa\r\nb");
  ASSERT_EQ(d.heights.size(), 3u);
  EXPECT_GT(d.heights[1], d.heights[2]);
}

// With goAlwaysShowEditor the grid shows the current cell's pick list: a
// click moving onto a cell shows it there, and a wheel notch steps it to
// the next item instead of moving the selection.
TEST_F(GridViewEditsOnX, AnEditorAlwaysShownOpensOnTheClickedCell) {
  start("h\nKiwi\nApple\n", {"--set", "FixedCols=0", "--set", "FixedRows=1", "--set",
                             "Options=[goEditing,goAlwaysShowEditor]", "--editor", "0=edComboList",
                             "--items", "0=Apple,Kiwi,Pear"});
  click(0, 2);
  click(0, 1);
  click(0, 1, 5);
  key("Return");
  const auto d = end();
  ASSERT_EQ(d.cells.size(), 3u);
  EXPECT_EQ(d.row, 1);
  EXPECT_EQ(d.cells[1][0], "Pear");
  EXPECT_EQ(d.cells[2][0], "Apple");
}

}  // namespace
