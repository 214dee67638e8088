#pragma once
// GridView run on a desktop of the test's own (tests/peers/x11_desktop.h:
// a private X server with a window manager, a tray and a session bus) with
// cells from a TSV text, driven by xdotool as a user's mouse and keyboard;
// what its dump says at the end. Every click first checks that GridView's
// window is mapped and on top, every key that it has the focus.
//
// VANTOREL_GRID_VIEW_UNDER_TEST names another build's GridView to run (an
// older one, to see a test fail on it); by default the one built beside
// the tests runs.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/grid_view/grid_text.h"
#include "tests/peers/peer_process.h"
#include "tests/peers/x11_desktop.h"
#include "tests/support/temp_dir.h"

namespace grid_view_testing {

using namespace std::chrono_literals;
using Window = testing_support::X11Desktop::Window;

struct Dump {
  int col = -1, row = -1;
  std::vector<int> widths, heights;
  std::vector<std::vector<std::string>> cells;
};

inline Dump readDump(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Dump d;
  std::string line, word;
  std::getline(in, line);  // counts
  std::getline(in, line);
  std::istringstream(line) >> word >> d.col >> d.row;
  std::getline(in, line);
  std::istringstream widths(line);
  widths >> word;
  for (int w; widths >> w;) d.widths.push_back(w);
  std::getline(in, line);
  std::istringstream heights(line);
  heights >> word;
  for (int h; heights >> h;) d.heights.push_back(h);
  while (std::getline(in, line)) {
    const grid_view::TsvRows fields = grid_view::SplitTsv(line + "\n");
    std::vector<std::string>& row = d.cells.emplace_back();
    for (const std::string& field : fields.at(0)) row.push_back(grid_view::UnescapeCell(field));
  }
  return d;
}

// The GridView to run.
inline std::string gridViewProgram() {
  const char* other = std::getenv("VANTOREL_GRID_VIEW_UNDER_TEST");
  return other && *other ? other : GRID_VIEW_PROGRAM;
}

// Cells of 64 x 21 pixels (GridView's grid as made) from the grid's origin
// GridView reports.
class GridViewProgram : public ::testing::Test {
 protected:
  static constexpr int kWidth = 64, kHeight = 21;

  void SetUp() override {
    if (!desktop.hasXServer()) GTEST_SKIP() << desktop.failure();
    ASSERT_TRUE(desktop.started()) << desktop.failure();
  }
  std::vector<std::string> env() const { return desktop.environment(); }

  // GridView with these cells and options, shown and on top (a GridView
  // started before is stopped first).
  void start(const std::string& tsv, std::vector<std::string> options) {
    program.reset();
    std::ofstream(dir.str() + "/cells.tsv", std::ios::binary | std::ios::trunc) << tsv;
    std::vector<std::string> all{gridViewProgram(), "--tsv", dir.str() + "/cells.tsv", "--dump",
                                 dir.str() + "/dump.txt"};
    all.insert(all.begin() + 1, options.begin(), options.end());
    program = desktop.start(all, dir.str() + "/out.txt");
    ASSERT_TRUE(program->waitForOutput("ready ", 20s)) << program->output();
    std::string word;
    std::istringstream(program->output().substr(program->output().find("ready "))) >> word >> ox >>
        oy;
    window = desktop.waitWindow(testing_support::X11Desktop::exactly("GridView"));
    ASSERT_NE(window, 0u) << "no window \"GridView\"\n" << program->output();
    ASSERT_TRUE(desktop.waitOnTop(window));
    // Where the grid lies in the window's client area.
    const auto client = desktop.geometry(window);
    ASSERT_TRUE(client);
    dx = ox - client->x;
    dy = oy - client->y;
    ASSERT_TRUE(dx >= 0 && dy >= 0 && dx < 16 && dy < 16)
        << "the grid at (" << ox << ", " << oy << ") lies outside GridView's client area at ("
        << client->x << ", " << client->y << ")";
  }

  // The screen point of a cell's centre, moved by (ddx, ddy).
  std::string sx(int col, int ddx = 0) const {
    return std::to_string(ox + col * kWidth + kWidth / 2 + ddx);
  }
  std::string sy(int row, int ddy = 0) const {
    return std::to_string(oy + row * kHeight + kHeight / 2 + ddy);
  }

  static void pause(std::chrono::milliseconds d = 300ms) { std::this_thread::sleep_for(d); }

  // A click (button 1 left, 2 middle, 3 right, 4 and 5 a wheel notch) on a
  // cell's centre moved by (ddx, ddy), GridView's window on top.
  void click(int col, int row, int button = 1, int ddx = 0, int ddy = 0) {
    ASSERT_TRUE(desktop.click(window, dx + col * kWidth + kWidth / 2 + ddx,
                              dy + row * kHeight + kHeight / 2 + ddy, button));
    pause();
  }
  // xdotool with these words (screen coordinates: sx, sy), GridView's
  // window on top: presses held, drags, several clicks in one go.
  void mouse(const std::vector<std::string>& words) {
    ASSERT_TRUE(desktop.waitOnTop(window));
    std::vector<std::string> all{"xdotool"};
    all.insert(all.end(), words.begin(), words.end());
    const testing_support::ProgramRun run = desktop.tool(all);
    ASSERT_EQ(run.status, 0) << run.output;
  }

  // Keys (xdotool's names) and text, sent once target (by default
  // GridView's window) has the keyboard.
  void key(const std::string& keys, Window target = 0) {
    ASSERT_TRUE(hasFocus(target ? target : window));
    ASSERT_TRUE(desktop.key(keys));
    pause();
  }
  void type(const std::string& text) {
    ASSERT_TRUE(hasFocus(window));
    ASSERT_TRUE(desktop.type(text));
    pause();
  }
  ::testing::AssertionResult hasFocus(Window target) const {
    for (int i = 0; i < 50; ++i) {
      if (desktop.focusedWindow() == target) return ::testing::AssertionSuccess();
      pause(100ms);
    }
    const Window other = desktop.focusedWindow();
    return ::testing::AssertionFailure()
           << "the keyboard is with \"" << (other ? desktop.title(other) : "") << "\", not with \""
           << desktop.title(target) << "\"";
  }

  // GridView ended by SIGTERM: its dump.
  Dump end() {
    EXPECT_EQ(program->terminate(10s), 0) << program->output();
    return readDump(dir.str() + "/dump.txt");
  }

  testing_support::X11Desktop desktop;
  testing_support::TempDir dir;
  std::unique_ptr<testing_support::PeerProcess> program;
  Window window = 0;
  int ox = 0, oy = 0;  // the grid's origin on the screen
  int dx = 0, dy = 0;  // and in the window's client area
};

}  // namespace grid_view_testing
