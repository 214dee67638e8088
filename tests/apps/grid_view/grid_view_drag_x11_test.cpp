// Drags between GridView and a GTK 3 window (tests/peers/gtk_drag_window.py)
// on a display server of the test's own (Xvfb), with xdotool as the user's
// mouse: a CSV file's file: URI dropped on the grid loads it (two URIs
// change nothing), and cells dragged out of the grid reach GTK as text,
// moved (the cells emptied) or, with Ctrl held, copied.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/grid_view/grid_text.h"
#include "tests/peers/peer_process.h"
#include "tests/peers/xvfb.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 64, kHeight = 21;

// The cells of a dump (its rows after the four lines of counts and sizes).
std::vector<std::vector<std::string>> dumpedCells(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::vector<std::string>> cells;
  std::string line;
  for (int i = 0; i < 4; ++i) std::getline(in, line);
  while (std::getline(in, line)) {
    const grid_view::TsvRows fields = grid_view::SplitTsv(line + "\n");
    std::vector<std::string>& row = cells.emplace_back();
    for (const std::string& field : fields.at(0)) row.push_back(grid_view::UnescapeCell(field));
  }
  return cells;
}

class GridViewDrags : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.started()) << "Xvfb did not start";
    std::ofstream(dir.str() + "/cells.tsv") << "H0\tH1\tH2\na\tb\tc\nd\te\tf\n";
  }
  std::vector<std::string> env() const { return x.ProgramEnvironment(); }
  // GridView with its grid taking drops and giving drags; its origin.
  void startGrid() {
    grid = std::make_unique<testing_support::PeerProcess>(
        std::vector<std::string>{GRID_VIEW_PROGRAM, "--set", "FixedCols=0", "--set",
                                 "DragDropSettings.OleDropTarget=True", "--set",
                                 "DragDropSettings.OleDropSource=True", "--tsv",
                                 dir.str() + "/cells.tsv", "--dump", dir.str() + "/dump.txt"},
        dir.str() + "/grid.txt", env());
    ASSERT_TRUE(grid->waitForOutput("ready ", 20s)) << grid->output();
    std::istringstream(grid->output().substr(grid->output().find("ready "))) >> word >> gx >> gy;
  }
  // The GTK window in this mode; the middle of it.
  void startGtk(std::vector<std::string> args) {
    args.insert(args.begin(), {"/usr/bin/python3",
                               (testing_support::sourceRoot() / "tests/peers/gtk_drag_window.py")
                                   .string()});
    gtk = std::make_unique<testing_support::PeerProcess>(args, dir.str() + "/gtk.txt", env());
    ASSERT_TRUE(gtk->waitForOutput("ready ", 20s)) << gtk->output();
    std::istringstream(gtk->output().substr(gtk->output().find("ready "))) >> word >> tx >> ty;
  }
  std::string cx(int col) const { return std::to_string(gx + col * kWidth + kWidth / 2); }
  std::string cy(int row) const { return std::to_string(gy + row * kHeight + kHeight / 2); }
  // The mouse pressed at (fx, fy), moved in steps to (toX, toY), released.
  void drag(int fx, int fy, int toX, int toY, bool ctrl = false) {
    std::vector<std::string> w{"mousemove", std::to_string(fx), std::to_string(fy), "mousedown",
                               "1"};
    for (int i = 1; i <= 3; ++i)
      w.insert(w.end(), {"mousemove", std::to_string(fx + 6 * i), std::to_string(fy + 2 * i),
                         "sleep", "0.1"});
    if (ctrl) w.insert(w.end(), {"keydown", "ctrl", "sleep", "0.1"});
    for (int i = 1; i <= 8; ++i)
      w.insert(w.end(), {"mousemove", std::to_string(fx + (toX - fx) * i / 8),
                         std::to_string(fy + (toY - fy) * i / 8), "sleep", "0.1"});
    w.insert(w.end(), {"mousemove", std::to_string(toX + 2), std::to_string(toY), "sleep", "0.3",
                       "mouseup", "1", "sleep", "0.5"});
    if (ctrl) w.insert(w.end(), {"keyup", "ctrl"});
    ASSERT_EQ(x.xdotool(w), 0);
  }
  std::vector<std::vector<std::string>> endGrid() {
    EXPECT_EQ(grid->terminate(10s), 0) << grid->output();
    return dumpedCells(dir.str() + "/dump.txt");
  }

  testing_support::Xvfb x;
  testing_support::TempDir dir;
  std::unique_ptr<testing_support::PeerProcess> grid, gtk;
  std::string word;
  int gx = 0, gy = 0, tx = 0, ty = 0;
};

TEST_F(GridViewDrags, ACsvFileDroppedFromGtkLoadsTwoDoNothing) {
  const std::string csv = dir.write("trap list.csv", "x;y;z\n1;2;3\n").string();
  std::string uri = "file://";
  for (char c : csv) uri += c == ' ' ? std::string("%20") : std::string(1, c);
  struct Case {
    const char* name;
    std::vector<std::string> uris;
    std::vector<std::vector<std::string>> cells;
  };
  const std::vector<Case> cases = {
      {"two files", {uri, uri}, {{"H0", "H1", "H2"}, {"a", "b", "c"}, {"d", "e", "f"}}},
      // From (0, 0): SaveFixedCells.
      {"one file", {uri}, {{"x", "y", "z"}, {"1", "2", "3"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startGrid();
    std::vector<std::string> args{"source"};
    args.insert(args.end(), c.uris.begin(), c.uris.end());
    startGtk(args);
    drag(tx, ty, gx + kWidth + kWidth / 2, gy + 2 * kHeight + kHeight / 2);
    gtk->stop();
    EXPECT_EQ(endGrid(), c.cells) << grid->output();
  }
}

TEST_F(GridViewDrags, CellsDraggedToGtkAsLinesOfFields) {
  struct Case {
    const char* name;
    bool ctrl;
    std::string said;
    std::vector<std::string> row1;
  };
  const std::vector<Case> cases = {
      {"moved", false, "dropped move b'a\\tb\\r\\n'", {"", "", "c"}},
      {"copied with Ctrl", true, "dropped copy b'a\\tb\\r\\n'", {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startGrid();
    startGtk({"target"});
    // "a" to "b" selects both (the current cell is "b"); pressed on them
    // again they go.
    ASSERT_EQ(x.xdotool({"mousemove", cx(0), cy(1), "mousedown", "1", "mousemove", cx(1), cy(1),
                         "sleep", "0.1", "mouseup", "1", "sleep", "0.2"}),
              0);
    drag(std::stoi(cx(0)), std::stoi(cy(1)), tx, ty, c.ctrl);
    EXPECT_TRUE(gtk->waitForOutput("dropped ", 10s)) << gtk->output();
    const std::string out = gtk->output();
    EXPECT_NE(out.find(c.said + "\n"), std::string::npos) << out;
    const auto cells = endGrid();
    ASSERT_GE(cells.size(), 2u);
    EXPECT_EQ(cells[1], c.row1);
    gtk->stop();
  }
}

}  // namespace
