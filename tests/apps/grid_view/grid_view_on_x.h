#pragma once
// GridView run on a display server of the test's own (Xvfb, Qt's xcb
// platform) with cells from a TSV text, driven by xdotool as a user's
// mouse and keyboard; what its dump says at the end.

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

namespace grid_view_testing {

using namespace std::chrono_literals;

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

// Cells of 64 x 21 pixels (GridView's grid as made) from the client
// origin GridView reports.
class GridViewProgram : public ::testing::Test {
 protected:
  static constexpr int kWidth = 64, kHeight = 21;

  void SetUp() override { ASSERT_TRUE(x.started()) << "Xvfb did not start"; }
  std::vector<std::string> env() const { return {"DISPLAY=" + x.Display(), "QT_QPA_PLATFORM=xcb"}; }
  // GridView with these cells and options, shown; waits for "ready X Y".
  void start(const std::string& tsv, std::vector<std::string> options) {
    std::ofstream(dir.str() + "/cells.tsv", std::ios::binary | std::ios::trunc) << tsv;
    std::vector<std::string> all{GRID_VIEW_PROGRAM, "--tsv", dir.str() + "/cells.tsv", "--dump",
                                 dir.str() + "/dump.txt"};
    all.insert(all.begin() + 1, options.begin(), options.end());
    program = std::make_unique<testing_support::PeerProcess>(all, dir.str() + "/out.txt", env());
    ASSERT_TRUE(program->waitForOutput("ready ", 20s)) << program->output();
    std::string word;
    std::istringstream(program->output().substr(program->output().find("ready "))) >> word >> ox >>
        oy;
  }
  // The screen point of a cell's centre.
  std::string sx(int col, int dx = 0) const {
    return std::to_string(ox + col * kWidth + kWidth / 2 + dx);
  }
  std::string sy(int row, int dy = 0) const {
    return std::to_string(oy + row * kHeight + kHeight / 2 + dy);
  }
  // xdotool with these words ("type" takes every word after it as text).
  void input(const std::vector<std::string>& words) { ASSERT_EQ(x.xdotool(words), 0); }
  void click(int col, int row, const char* button = "1") {
    input({"mousemove", sx(col), sy(row), "click", button, "sleep", "0.3"});
  }
  void key(const char* name) { input({"key", name, "sleep", "0.3"}); }
  void type(const std::string& text) {
    input({"type", "--delay", "80", text});
    input({"sleep", "0.3"});
  }
  Dump end() {
    EXPECT_EQ(program->terminate(10s), 0) << program->output();
    return readDump(dir.str() + "/dump.txt");
  }

  testing_support::Xvfb x;
  testing_support::TempDir dir;
  std::unique_ptr<testing_support::PeerProcess> program;
  int ox = 0, oy = 0;
};

}  // namespace grid_view_testing
