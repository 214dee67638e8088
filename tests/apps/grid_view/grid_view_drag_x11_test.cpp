// Drags between GridView and a GTK 3 window (tests/peers/gtk_drag_window.py)
// on a desktop of the test's own, with xdotool as the user's mouse (the
// window a drag starts from on top): a CSV file's file: URI dropped on the
// grid loads it and GTK hears copy (two URIs change nothing), cells
// dragged out of the grid reach GTK as text, moved (the cells emptied) or,
// with Ctrl held, copied, a column's header dragged out floats at the
// mouse, text GTK lets be copied only is dropped as a copy, cells moved
// within the grid are lost nowhere (also where only some of them fit),
// GTK hears copy for text the grid took in part, and move only for text
// it took whole.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/apps/grid_view/grid_view_on_x.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using grid_view_testing::Window;

class GridViewDrags : public grid_view_testing::GridViewProgram {
 protected:
  // GridView with its grid taking drops and giving drags.
  void startGrid(std::vector<std::string> more = {}) {
    std::vector<std::string> options{"--set", "FixedCols=0",
                                     "--set", "DragDropSettings.OleDropTarget=True",
                                     "--set", "DragDropSettings.OleDropSource=True"};
    options.insert(options.end(), more.begin(), more.end());
    start("H0\tH1\tH2\na\tb\tc\nd\te\tf\n", options);
  }
  // GridView with a header row over these cells, moving them within its
  // grid by range.
  void startMoving(const std::string& tsv, std::vector<std::string> more) {
    std::vector<std::string> options{"--set", "FixedCols=0",
                                     "--set", "FixedRows=1",
                                     "--set", "DragDropSettings.OleDropSource=True",
                                     "--set", "DragDropSettings.OleDropTarget=True",
                                     "--set", "Options=[goRangeSelect]"};
    options.insert(options.end(), more.begin(), more.end());
    start(tsv, options);
  }
  // The GTK window in this mode, on top; (tx, ty) the middle of it.
  void startGtk(std::vector<std::string> args) {
    args.insert(args.begin(),
                {"/usr/bin/python3",
                 (testing_support::sourceRoot() / "tests/peers/gtk_drag_window.py").string()});
    gtk = desktop.start(args, dir.str() + "/gtk.txt");
    ASSERT_TRUE(gtk->waitForOutput("ready ", 20s)) << gtk->output();
    gtkWindow = desktop.waitWindow(testing_support::X11Desktop::exactly("drag peer"));
    ASSERT_NE(gtkWindow, 0u) << gtk->output();
    ASSERT_TRUE(desktop.waitOnTop(gtkWindow));
    const auto r = desktop.geometry(gtkWindow);
    ASSERT_TRUE(r);
    tx = r->x + r->width / 2;
    ty = r->y + r->height / 2;
  }
  std::string cx(int col) const { return sx(col); }
  std::string cy(int row) const { return sy(row); }
  // The window a drag starts from brought to the top, as a user's Alt+Tab
  // would, when another one is there.
  void raise(Window w) {
    if (desktop.topWindow() != w)
      desktop.tool({"xdotool", "windowactivate", "--sync", std::to_string(w)});
    ASSERT_TRUE(desktop.waitOnTop(w));
  }
  // The mouse pressed at (fx, fy) on the window from, moved in steps to
  // (toX, toY), released.
  void drag(Window from, int fx, int fy, int toX, int toY, bool ctrl = false) {
    raise(from);
    std::vector<std::string> w{"xdotool",          "mousemove", std::to_string(fx),
                               std::to_string(fy), "mousedown", "1"};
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
    ASSERT_EQ(desktop.tool(w).status, 0);
  }
  std::vector<std::vector<std::string>> endGrid() { return end().cells; }

  std::unique_ptr<testing_support::PeerProcess> gtk;
  Window gtkWindow = 0;
  int tx = 0, ty = 0;
};

TEST_F(GridViewDrags, ACsvFileDroppedFromGtkLoadsTwoDoNothing) {
  const std::string csv = dir.write("trap list.csv", "x;y;z\n1;2;3\n").string();
  std::string uri = "file://";
  for (char c : csv) uri += c == ' ' ? std::string("%20") : std::string(1, c);
  // The grid only reads a file: GTK hears copy, never move (a file
  // manager would delete the file), and none when nothing was loaded.
  struct Case {
    const char* name;
    std::vector<std::string> uris;
    std::vector<std::vector<std::string>> cells;
    const char* ended;
  };
  const std::vector<Case> cases = {
      {"two files", {uri, uri}, {{"H0", "H1", "H2"}, {"a", "b", "c"}, {"d", "e", "f"}}, "none"},
      // From (0, 0): SaveFixedCells.
      {"one file", {uri}, {{"x", "y", "z"}, {"1", "2", "3"}}, "copy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startGrid();
    std::vector<std::string> args{"source"};
    args.insert(args.end(), c.uris.begin(), c.uris.end());
    startGtk(args);
    drag(gtkWindow, tx, ty, ox + kWidth + kWidth / 2, oy + 2 * kHeight + kHeight / 2);
    EXPECT_TRUE(gtk->waitForOutput("ended ", 10s)) << gtk->output();
    EXPECT_NE(gtk->output().find("ended " + std::string(c.ended) + "\n"), std::string::npos)
        << gtk->output();
    gtk->stop();
    EXPECT_EQ(endGrid(), c.cells) << program->output();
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
    raise(window);
    mouse({"mousemove", cx(0), cy(1), "mousedown", "1", "mousemove", cx(1), cy(1), "sleep", "0.1",
           "mouseup", "1", "sleep", "0.2"});
    drag(window, std::stoi(cx(0)), std::stoi(cy(1)), tx, ty, c.ctrl);
    EXPECT_TRUE(gtk->waitForOutput("dropped ", 10s)) << gtk->output();
    const std::string out = gtk->output();
    EXPECT_NE(out.find(c.said + "\n"), std::string::npos) << out;
    const auto cells = endGrid();
    ASSERT_GE(cells.size(), 2u);
    EXPECT_EQ(cells[1], c.row1);
    gtk->stop();
  }
}

// A column taken by its header out of the grid (to another program) has
// its floating header at the mouse: its left at the mouse, its bottom too.
TEST_F(GridViewDrags, TheHeaderOfAColumnDraggedOutFollowsTheMouse) {
  startGrid();
  const int fx = ox + kWidth + kWidth / 2, fy = oy + kHeight / 2;
  const int toX = 820, toY = 640;  // beside GridView's window
  // A few pixels first: the drag starts from the header cell.
  std::vector<std::string> w{
      "mousemove", std::to_string(fx),      std::to_string(fy),     "mousedown", "1",
      "mousemove", std::to_string(fx + 6),  std::to_string(fy + 2), "sleep",     "0.1",
      "mousemove", std::to_string(fx + 12), std::to_string(fy + 4), "sleep",     "0.1"};
  for (int i = 1; i <= 10; ++i)
    w.insert(w.end(), {"mousemove", std::to_string(fx + (toX - fx) * i / 10),
                       std::to_string(fy + (toY - fy) * i / 10), "sleep", "0.1"});
  w.insert(w.end(), {"sleep", "0.3"});
  mouse(w);
  // GridView's windows on the screen, the one of a header's size among them.
  const auto found = desktop.tool({"xdotool", "search", "--onlyvisible", "--class", "GridView"});
  std::istringstream ids(found.output);
  std::string header;
  for (std::string id; ids >> id;) {
    const auto g = desktop.tool({"xdotool", "getwindowgeometry", "--shell", id});
    if (g.output.find("WIDTH=64\n") != std::string::npos &&
        g.output.find("HEIGHT=21\n") != std::string::npos)
      header = g.output;
  }
  ASSERT_EQ(desktop.tool({"xdotool", "mouseup", "1", "sleep", "0.3"}).status, 0);
  endGrid();
  ASSERT_FALSE(header.empty()) << found.output;
  EXPECT_NE(header.find("X=" + std::to_string(toX) + "\n"), std::string::npos) << header;
  EXPECT_NE(header.find("Y=" + std::to_string(toY - kHeight) + "\n"), std::string::npos) << header;
}

// A program that lets its text be copied only gets a copy as the answer
// (a move would be its to carry out), and the text lands in the cell.
TEST_F(GridViewDrags, TextFromAProgramThatOnlyCopiesIsCopied) {
  // Dropped text is pasted as the clipboard's is.
  startGrid({"--set", "Navigation.AllowClipboardAlways=True"});
  startGtk({"copytext", "given"});
  drag(gtkWindow, tx, ty, ox + kWidth + kWidth / 2, oy + 2 * kHeight + kHeight / 2);
  EXPECT_TRUE(gtk->waitForOutput("ended ", 10s)) << gtk->output();
  EXPECT_NE(gtk->output().find("ended copy\n"), std::string::npos) << gtk->output();
  const auto cells = endGrid();
  gtk->stop();
  ASSERT_GE(cells.size(), 3u);
  EXPECT_EQ(cells[2][1], "given");
}

// Cells moved within the grid: the selection (0, 1)-(1, 1) dragged
// without Ctrl. They go only where the drop took them: cells that take no
// text (not editable) leave them where they were, and a drop over some of
// themselves keeps what it wrote there.
TEST_F(GridViewDrags, AMoveWithinTheGridLosesNoCells) {
  struct Case {
    const char* name;
    bool takes;
    int toCol, toRow;
    std::vector<std::vector<std::string>> cells;
  };
  const std::vector<Case> cases = {
      {"onto cells that take nothing", false, 0, 3,
       {{"H0", "H1", "H2"}, {"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}}},
      {"onto cells that take it", true, 0, 3,
       {{"H0", "H1", "H2"}, {"", "", "c"}, {"d", "e", "f"}, {"a", "b", "i"}}},
      {"over itself, a cell to the right", true, 1, 1,
       {{"H0", "H1", "H2"}, {"", "a", "b"}, {"d", "e", "f"}, {"g", "h", "i"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Dropped text is written as a paste is: into editable cells, or any
    // with AllowClipboardAlways (goEditing would start an edit, not a drag).
    std::vector<std::string> options;
    if (c.takes) options = {"--set", "Navigation.AllowClipboardAlways=True"};
    startMoving("H0\tH1\tH2\na\tb\tc\nd\te\tf\ng\th\ti\n", options);
    mouse({"mousemove", sx(0), sy(1), "mousedown", "1", "mousemove", sx(1), sy(1), "sleep", "0.1",
           "mouseup", "1", "sleep", "0.2"});
    drag(window, std::stoi(sx(0)), std::stoi(sy(1)), std::stoi(sx(c.toCol)),
         std::stoi(sy(c.toRow)));
    EXPECT_EQ(endGrid(), c.cells) << program->output();
  }
}

// Cells moved within the grid where only some of them fit, the grid not
// growing: a move empties only the cells whose text was written; the
// others keep theirs, and are not written over. With the grid growing
// (the default) all go.
TEST_F(GridViewDrags, AMoveTheGridTakesInPartLeavesTheRestWhereItWas) {
  struct Case {
    const char* name;
    const char* growth;  // the setting turned off, or none
    int fromCol, fromRow, toCol, toRow;  // the second cell selected; the drop
    std::vector<std::vector<std::string>> cells;
  };
  // (1, 1)-(2, 1) dropped on (2, 3), or (0, 1)-(0, 2) on (1, 3).
  const std::vector<Case> cases = {
      {"a row's cells past the last column", "Navigation.AllowClipboardColGrow=False", 2, 1, 2, 3,
       {{"h0", "h1", "h2"}, {"a0", "", "a2"}, {"b0", "b1", "b2"}, {"c0", "c1", "a1"}}},
      {"a row's cells, the grid growing", nullptr, 2, 1, 2, 3,
       {{"h0", "h1", "h2", ""},
        {"a0", "", "", ""},
        {"b0", "b1", "b2", ""},
        {"c0", "c1", "a1", "a2"}}},
      // a1 would go over a2, which finds no column: nothing is dropped.
      {"a row's cells over themselves past the last column",
       "Navigation.AllowClipboardColGrow=False", 2, 1, 2, 1,
       {{"h0", "h1", "h2"}, {"a0", "a1", "a2"}, {"b0", "b1", "b2"}, {"c0", "c1", "c2"}}},
      {"a column's cells past the last row", "Navigation.AllowClipboardRowGrow=False", 0, 2, 1, 3,
       {{"h0", "h1", "h2"}, {"", "a1", "a2"}, {"b0", "b1", "b2"}, {"c0", "a0", "c2"}}},
      {"a column's cells, the grid growing", nullptr, 0, 2, 1, 3,
       {{"h0", "h1", "h2"}, {"", "a1", "a2"}, {"", "b1", "b2"}, {"c0", "a0", "c2"},
        {"", "b0", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> options{"--set", "Navigation.AllowClipboardAlways=True"};
    if (c.growth) options.insert(options.end(), {"--set", c.growth});
    startMoving("h0\th1\th2\na0\ta1\ta2\nb0\tb1\tb2\nc0\tc1\tc2\n", options);
    // A click on the first cell, a Shift+click on the second.
    const int firstCol = c.fromCol == 0 ? 0 : 1;
    mouse({"mousemove", sx(firstCol), sy(1), "click", "1", "sleep", "0.2", "mousemove",
           sx(c.fromCol), sy(c.fromRow), "keydown", "shift", "click", "1", "keyup", "shift",
           "sleep", "0.2"});
    drag(window, std::stoi(sx(firstCol)), std::stoi(sy(1)), std::stoi(sx(c.toCol)),
         std::stoi(sy(c.toRow)));
    EXPECT_EQ(endGrid(), c.cells) << program->output();
  }
}

// Text of another program that the grid can write only in part (the
// grid not growing) is answered "copy": the sender keeps its text, as a
// sender removes what it moved. Written whole, it is a move.
TEST_F(GridViewDrags, AnotherProgramsTextTakenInPartIsCopied) {
  struct Case {
    const char* name;
    const char* growth;  // the setting turned off, or none
    std::string text;
    const char* ended;
    std::vector<std::vector<std::string>> cells;
  };
  const std::vector<Case> cases = {
      {"fields past the last column", "Navigation.AllowClipboardColGrow=False", "X1\tX2", "copy",
       {{"H0", "H1", "H2"}, {"a", "b", "c"}, {"d", "e", "X1"}}},
      {"lines past the last row", "Navigation.AllowClipboardRowGrow=False", "X1\nX2", "copy",
       {{"H0", "H1", "H2"}, {"a", "b", "c"}, {"d", "e", "X1"}}},
      {"fields, the grid growing", nullptr, "X1\tX2", "move",
       {{"H0", "H1", "H2", ""}, {"a", "b", "c", ""}, {"d", "e", "X1", "X2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> options{"--set", "Navigation.AllowClipboardAlways=True"};
    if (c.growth) options.insert(options.end(), {"--set", c.growth});
    startGrid(options);
    startGtk({"text", c.text});
    drag(gtkWindow, tx, ty, std::stoi(cx(2)), std::stoi(cy(2)));
    EXPECT_TRUE(gtk->waitForOutput("ended ", 10s)) << gtk->output();
    EXPECT_NE(gtk->output().find("ended " + std::string(c.ended) + "\n"), std::string::npos)
        << gtk->output();
    gtk->stop();
    EXPECT_EQ(endGrid(), c.cells) << program->output();
  }
}

// Another program offering its text to be copied or moved hears "move"
// only when the grid took the text: otherwise none, so it keeps the text.
TEST_F(GridViewDrags, AnotherProgramHearsMoveOnlyForWhatTheGridTook) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* ended;
    std::string cell;  // (1, 2)
  };
  const std::vector<Case> cases = {
      {"cells that take no text", {}, "none", "e"},
      {"cells that take it", {"--set", "Navigation.AllowClipboardAlways=True"}, "move", "given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startGrid(c.options);
    startGtk({"text", "given"});
    drag(gtkWindow, tx, ty, ox + kWidth + kWidth / 2, oy + 2 * kHeight + kHeight / 2);
    EXPECT_TRUE(gtk->waitForOutput("ended ", 10s)) << gtk->output();
    EXPECT_NE(gtk->output().find("ended " + std::string(c.ended) + "\n"), std::string::npos)
        << gtk->output();
    gtk->stop();
    const auto cells = endGrid();
    ASSERT_GE(cells.size(), 3u);
    EXPECT_EQ(cells[2][1], c.cell);
  }
}

}  // namespace
