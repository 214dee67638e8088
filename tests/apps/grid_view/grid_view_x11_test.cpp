// GridView on a display server of the test's own (Xvfb) with Qt's xcb
// platform, driven by xdotool as a user's mouse: fitting a column by a
// double click on its header border, a wheel notch, middle-button panning
// ended by a left click, and a column dragged by its header.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>

#include "apps/grid_view/grid_view_form.h"
#include "apps/grid_view/grid_view_options.h"
#include "platform/vcl/application.h"
#include "tests/apps/grid_view/grid_view_on_x.h"
#include "tests/peers/peer_process.h"
#include "tests/peers/xvfb.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

using grid_view_testing::Dump;
using grid_view_testing::readDump;

// 200 rows of six columns of 64 pixels and 21 (GridView's grid as made),
// a header row and a fixed column; column 2 has one long text.
class GridViewOnX : public ::testing::Test {
 protected:
  static constexpr int kWidth = 64, kHeight = 21;

  void SetUp() override {
    ASSERT_TRUE(x.started()) << "Xvfb did not start";
    std::ofstream out(dir.str() + "/cells.tsv");
    for (int r = 0; r < 200; ++r)
      for (int c = 0; c < 6; ++c)
        out << (r == 0             ? "Head" + std::to_string(c)
                : c == 2 && r == 7 ? std::string("a much longer text than the others")
                                   : "r" + std::to_string(r) + "c" + std::to_string(c))
            << (c == 5 ? "\n" : "\t");
  }
  std::vector<std::string> args(std::vector<std::string> more) {
    std::vector<std::string> all{GRID_VIEW_PROGRAM,
                                 "--tsv",
                                 dir.str() + "/cells.tsv",
                                 "--set",
                                 "Options=[goFixedVertLine,goFixedHorzLine,goVertLine,goHorzLine,"
                                 "goRangeSelect,goColSizing,goColMoving]",
                                 "--dump",
                                 dir.str() + "/dump.txt"};
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }
  std::vector<std::string> env() const { return x.ProgramEnvironment(); }
  // Starts GridView on the display and waits for "ready X Y".
  void start(std::vector<std::string> more = {}) {
    program = std::make_unique<testing_support::PeerProcess>(args(std::move(more)),
                                                             dir.str() + "/out.txt", env());
    ASSERT_TRUE(program->waitForOutput("ready ", 20s)) << program->output();
    std::istringstream(program->output().substr(program->output().find("ready "))) >> word >> ox >>
        oy;
  }
  // The screen point of a cell's centre (no lines between the cells).
  std::string sx(int col, int dx = 0) const {
    return std::to_string(ox + col * kWidth + kWidth / 2 + dx);
  }
  std::string sy(int row, int dy = 0) const {
    return std::to_string(oy + row * kHeight + kHeight / 2 + dy);
  }
  void mouse(const std::vector<std::string>& words) { ASSERT_EQ(x.xdotool(words), 0); }
  Dump end() {
    EXPECT_EQ(program->terminate(10s), 0) << program->output();
    return readDump(dir.str() + "/dump.txt");
  }

  testing_support::Xvfb x;
  testing_support::TempDir dir;
  std::unique_ptr<testing_support::PeerProcess> program;
  std::string word;
  int ox = 0, oy = 0;
};

TEST_F(GridViewOnX, FittingAColumnAndAWheelNotch) {
  // The width that fits column 2, as a grid here measures it: the program
  // draws with the same fonts, sized in pixels.
  int width = 0;
  {
    int argc = 1;
    char name[] = "measure";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    grid_view::TGridViewForm* form = nullptr;
    vcl::Application->Initialize();
    form = new grid_view::TGridViewForm(nullptr);
    ASSERT_TRUE(grid_view::LoadTsv(*form->SmartGrid1, dir.str() + "/cells.tsv").empty());
    form->SmartGrid1->AutoSizeCol(2);
    width = form->SmartGrid1->ColWidths(2);
    form->Free();
  }
  ASSERT_GT(width, kWidth);

  start();
  mouse({"mousemove", sx(2), sy(5), "click", "1", "sleep", "0.2", "click", "5", "sleep", "0.2"});
  // The border between headers 2 and 3 (x = the first pixel of column 3).
  mouse({"mousemove", std::to_string(ox + 3 * kWidth), sy(0), "click", "--repeat", "2", "--delay",
         "60", "1", "sleep", "0.3"});
  const Dump d = end();
  EXPECT_EQ(d.col, 2);
  EXPECT_EQ(d.row, 9);  // three lines a notch and the standard one
  EXPECT_EQ(d.widths, (std::vector<int>{kWidth, kWidth, width, kWidth, kWidth, kWidth}));
}

TEST_F(GridViewOnX, MiddleButtonPanningEndsWithALeftClick) {
  start();
  // Held 20 pixels below its press the selection moves down; a left click
  // (on the fixed column: it selects nothing) ends that, so the mouse
  // above the origin afterwards moves nothing. The hold lasts a second: a
  // program slowed down (a sanitizer, a busy machine) may take the move
  // and the click from one queue with no step of the pan timer between.
  mouse({"mousemove", sx(2), sy(5),       "click", "1",       "sleep",   "0.1",
         "mousedown", "2",   "mousemove", sx(2),   sy(5, 20), "sleep",   "1",
         "mousemove", sx(0), sy(5, 20),   "click", "1",       "mouseup", "2",
         "mousemove", sx(2), sy(5, -40),  "sleep", "0.5"});
  const Dump d = end();
  EXPECT_EQ(d.col, 2);
  EXPECT_GT(d.row, 5);
}

TEST_F(GridViewOnX, AColumnDraggedByItsHeaderMoves) {
  start();
  mouse({"mousemove", sx(1), sy(0), "mousedown", "1", "mousemove", sx(3), sy(0), "mousemove", sx(4),
         sy(0), "mouseup", "1", "sleep", "0.2"});
  const Dump d = end();
  ASSERT_GE(d.cells.size(), 8u);
  EXPECT_EQ(d.cells[0],
            (std::vector<std::string>{"Head0", "Head2", "Head3", "Head4", "Head1", "Head5"}));
  EXPECT_EQ(d.cells[7][4], "r7c1");
  EXPECT_EQ(d.cells[7][1], "a much longer text than the others");
}

}  // namespace

namespace {

// Editing with the real keyboard: an integer column keeps the digits of
// "a1b2", Enter stores and moves on, Escape restores, and a wheel notch on
// a pick list selects the next item.
TEST_F(GridViewOnX, EditingWithTheKeyboard) {
  start({"--set",
         "Options=[goFixedVertLine,goFixedHorzLine,goVertLine,goHorzLine,goEditing]",
         "--set", "ExcelStyleDecimalSeparator=True", "--set", "Navigation.AdvanceOnEnter=True",
         "--editor", "1=edNumeric", "--editor", "2=edFloat", "--editor", "3=edComboList",
         "--items", "3=Apple,Pear,Plum", "--decimal", ","});
  auto keys = [&](const std::vector<std::string>& words) { ASSERT_EQ(x.xdotool(words), 0); };
  mouse({"mousemove", sx(1), sy(3), "click", "1", "sleep", "0.3"});
  keys({"type", "--delay", "80", "a1b2"});
  keys({"sleep", "0.2", "key", "Return", "sleep", "0.3"});
  mouse({"mousemove", sx(4), sy(6), "click", "1", "sleep", "0.3"});
  // "type" takes every word after it as text.
  keys({"type", "--delay", "80", "zz"});
  keys({"sleep", "0.1", "key", "Escape", "sleep", "0.3"});
  mouse({"mousemove", sx(3), sy(7), "click", "1", "sleep", "0.3"});
  keys({"key", "F2", "sleep", "0.3"});
  mouse({"mousemove", sx(3), sy(7), "click", "5", "sleep", "0.3"});
  keys({"key", "Return", "sleep", "0.3"});
  const Dump d = end();
  EXPECT_EQ(d.cells.at(3).at(1), "12");
  EXPECT_EQ(d.cells.at(3).at(2), "r3c2");  // Enter moved on without touching it
  EXPECT_EQ(d.cells.at(6).at(4), "r6c4");
  EXPECT_EQ(d.cells.at(7).at(3), "Pear");
}

// The keypad's decimal key types the runtime's decimal separator (",")
// into a decimal column when ExcelStyleDecimalSeparator is set; the main
// keyboard's "." types ".".
TEST_F(GridViewOnX, KeypadDecimalKeyTypesTheDecimalSeparator) {
  const struct {
    const char* key;
    const char* stored;
  } cases[] = {{"KP_Decimal", "1,5"}, {"period", "1.5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    start({"--set", "Options=[goFixedVertLine,goFixedHorzLine,goVertLine,goHorzLine,goEditing]",
           "--set", "ExcelStyleDecimalSeparator=True", "--editor", "1=edFloat", "--decimal", ","});
    mouse({"mousemove", sx(1), sy(3), "click", "1", "sleep", "0.3"});
    // "type" takes every word after it as text: one call per step.
    ASSERT_EQ(x.xdotool({"type", "1"}), 0);
    ASSERT_EQ(x.xdotool({"key", c.key}), 0);
    ASSERT_EQ(x.xdotool({"type", "5"}), 0);
    ASSERT_EQ(x.xdotool({"sleep", "0.2", "key", "Return", "sleep", "0.3"}), 0);
    const Dump d = end();
    EXPECT_EQ(d.cells.at(3).at(1), c.stored);
  }
}

}  // namespace
