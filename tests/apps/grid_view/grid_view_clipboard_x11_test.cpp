// GridView's clipboard against another program (xclip): what Ctrl+C
// offers other programs (CRLF lines, rich text for one rich cell), and
// what Ctrl+V takes from them (LF-only lines fill rows, rich text lands in
// the cell whole, columns it adds take a stretched grid's room); the cells
// and widths read from GridView's dump.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/apps/grid_view/grid_view_on_x.h"

namespace {

using namespace std::chrono_literals;
using grid_view_testing::GridViewProgram;

// A fixed row and column around four cells r1c1 .. r2c2.
constexpr const char* kCells = "h\th1\th2\nv1\tr1c1\tr1c2\nv2\tr2c1\tr2c2\n";

class GridViewClipboard : public GridViewProgram {
 protected:
  // What the clipboard's owner gives for target.
  std::string read(const char* target) {
    return desktop.tool({"/usr/bin/xclip", "-o", "-selection", "clipboard", "-t", target}).output;
  }
  // Data offered as target by xclip, the owner until another program takes
  // the clipboard, once it can be read back.
  void offer(const char* target, const std::string& data) {
    owner.reset();
    const std::string file = dir.write("offered", data).string();
    owner = desktop.start(
        {"/usr/bin/xclip", "-quiet", "-selection", "clipboard", "-t", target, file},
        dir.str() + "/xclip.txt");
    for (int i = 0; i < 100; ++i) {
      if (read(target) == data) return;
      pause(100ms);
    }
    FAIL() << "xclip does not offer " << target;
  }
  static std::vector<std::string> options(std::vector<std::string> more) {
    std::vector<std::string> all{"--set", "Navigation.AllowClipboardShortCuts=True", "--set",
                                 "Navigation.AllowClipboardAlways=True"};
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }

  std::unique_ptr<testing_support::PeerProcess> owner;
};

TEST_F(GridViewClipboard, CopiedCellsReachOtherProgramsAsCrLfText) {
  start(kCells, options({"--set", "Options=[goRowSelect,goRangeSelect]"}));
  click(2, 2);
  key("ctrl+a");
  key("ctrl+c");
  EXPECT_EQ(read("text/plain"), "r1c1\tr1c2\r\nr2c1\tr2c2\r\n");
  EXPECT_EQ(read("TARGETS").find("text/rtf"), std::string::npos) << read("TARGETS");
  end();

  // One rich cell offers its rich text too, and its plain text.
  start("h\th1\nv1\t{\\rtf1 {\\b bold}}\n",
        options({"--set", "Options=[goRangeSelect]", "--set", "Navigation.AllowRTFClipboard=True"}));
  click(1, 1);
  key("ctrl+c");
  EXPECT_NE(read("TARGETS").find("text/rtf"), std::string::npos) << read("TARGETS");
  EXPECT_EQ(read("text/rtf"), "{\\rtf1 {\\b bold}}");
  EXPECT_EQ(read("text/plain"), "bold");
  end();
}

TEST_F(GridViewClipboard, PastedTextOfOtherProgramsFillsRows) {
  start(kCells, options({"--set", "Options=[goRangeSelect]"}));
  offer("UTF8_STRING", "x\ty\nz\tw\n");
  click(1, 1);
  key("ctrl+v");
  const auto d = end();
  const std::vector<std::vector<std::string>> cells = {
      {"h", "h1", "h2"}, {"v1", "x", "y"}, {"v2", "z", "w"}};
  EXPECT_EQ(d.cells, cells);
}

// A stretched grid on the screen that a paste gives more columns: the
// last of them takes the room, the one that was last goes back to its own
// width. A paste that adds no column changes no width.
TEST_F(GridViewClipboard, ColumnsPastedIntoAStretchedGridTakeTheStretch) {
  const struct {
    const char* offered;
    int cols;
  } cases[] = {{"x", 5}, {"x\ty\tz", 6}, {"x\ty\tz\tu\tv", 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offered);
    start("h0\th1\th2\th3\th4\nv\t1\t2\t3\t4\n",
          options({"--set", "Options=[goFixedVertLine,goFixedHorzLine,goVertLine,goHorzLine,goRangeSelect]",
                   "--set", "ColumnSize.Stretch=True"}));
    offer("UTF8_STRING", c.offered);
    click(3, 1);
    key("ctrl+v");
    const auto client = desktop.geometry(window);
    ASSERT_TRUE(client);
    if (c.cols == 6) desktop.picture("grid_view_stretched_pasted");
    const auto d = end();
    const int room = client->width - 2 * dx;
    std::vector<int> widths(static_cast<size_t>(c.cols - 1), kWidth);
    widths.push_back(room - (c.cols - 1) * kWidth - 1);
    EXPECT_EQ(d.widths, widths);
    ASSERT_EQ(d.cells.size(), 2u);
    EXPECT_EQ(d.cells[1][3], "x");
  }
}

TEST_F(GridViewClipboard, PastedRichTextLandsInTheCell) {
  const std::string rtf = "{\\rtf1\\ansi {\\b bold} caf\\'e9}";
  start(kCells,
        options({"--set", "Options=[goRangeSelect]", "--set", "Navigation.AllowRTFClipboard=True"}));
  offer("text/rtf", rtf);
  click(2, 2);
  key("ctrl+v");
  const auto d = end();
  ASSERT_EQ(d.cells.size(), 3u);
  EXPECT_EQ(d.cells[2][2], rtf);
  EXPECT_EQ(d.cells[2][1], "r2c1");
  EXPECT_EQ(d.cells[1][1], "r1c1");
}

}  // namespace
