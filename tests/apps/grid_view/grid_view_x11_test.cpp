// GridView on a desktop of the test's own, driven by xdotool as a user's
// mouse and keyboard: fitting a column by a double click on its header
// border, a wheel notch, middle-button panning ended by a left click, a
// grid set to stretch before it is shown, a column dragged by its header,
// and editing with the keyboard.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QApplication>

#include "apps/grid_view/grid_view_form.h"
#include "apps/grid_view/grid_view_options.h"
#include "platform/vcl/application.h"
#include "platform/vcl/grids.h"
#include "tests/apps/grid_view/grid_view_on_x.h"

namespace {

using grid_view_testing::Dump;

// 200 rows of six columns of 64 pixels and 21 (GridView's grid as made),
// a header row and a fixed column; column 2 has one long text.
class GridViewOnX : public grid_view_testing::GridViewProgram {
 protected:
  static std::string cells() {
    std::string tsv;
    for (int r = 0; r < 200; ++r)
      for (int c = 0; c < 6; ++c)
        tsv += (r == 0             ? "Head" + std::to_string(c)
                : c == 2 && r == 7 ? std::string("a much longer text than the others")
                                   : "r" + std::to_string(r) + "c" + std::to_string(c)) +
               (c == 5 ? "\n" : "\t");
    return tsv;
  }
  // Starts GridView on the cells with these options after its own.
  void start(std::vector<std::string> more = {}) {
    std::vector<std::string> options{"--set",
                                     "Options=[goFixedVertLine,goFixedHorzLine,goVertLine,"
                                     "goHorzLine,goRangeSelect,goColSizing,goColMoving]"};
    options.insert(options.end(), more.begin(), more.end());
    GridViewProgram::start(cells(), options);
  }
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
    ASSERT_TRUE(
        grid_view::LoadTsv(*form->SmartGrid1, dir.write("measured.tsv", cells()).string()).empty());
    form->SmartGrid1->AutoSizeCol(2);
    width = form->SmartGrid1->ColWidths(2);
    form->Free();
  }
  ASSERT_GT(width, kWidth);

  start();
  click(2, 5);
  click(2, 5, 5);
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

// A grid set to stretch before its columns are loaded and it is shown
// fills its width with the last column at once, without a resize: up to
// the window's edge, or to the vertical scroll bar when the rows need one.
TEST_F(GridViewOnX, AGridSetToStretchBeforeItIsShownFillsItsWidth) {
  const struct {
    int rows;
    int bar;  // the vertical scroll bar's width
  } cases[] = {{2, 0}, {40, vcl::GridScrollBarSize}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows");
    std::string tsv;
    for (int r = 0; r < c.rows; ++r) tsv += "a" + std::to_string(r) + "\tb\tc\n";
    GridViewProgram::start(tsv, {"--set", "ColumnSize.Stretch=True"});
    const auto client = desktop.geometry(window);
    ASSERT_TRUE(client);
    if (c.bar) desktop.picture("grid_view_stretched");
    const Dump d = end();
    // The grid fills the window's client area (as far in on the right as
    // on the left); its last grid line lies one pixel inside.
    const int room = client->width - 2 * dx - c.bar;
    EXPECT_EQ(d.widths, (std::vector<int>{kWidth, kWidth, room - 2 * kWidth - 1}));
  }
}

// The grid is made with five columns: loaded with more, the stretched
// width goes to the last of them, and the column that was last when it
// was set to stretch gets its own width back.
TEST_F(GridViewOnX, AStretchedGridGivesTheRoomToItsLastColumnHoweverMany) {
  for (const int cols : {5, 6, 8}) {
    SCOPED_TRACE(std::to_string(cols) + " columns");
    std::string tsv;
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < cols; ++c)
        tsv += (r == 0 ? "c" : "") + std::to_string(c) + (c + 1 == cols ? "\n" : "\t");
    GridViewProgram::start(tsv, {"--set", "ColumnSize.Stretch=True"});
    const auto client = desktop.geometry(window);
    ASSERT_TRUE(client);
    if (cols == 8) desktop.picture("grid_view_stretched_eight");
    const Dump d = end();
    const int room = client->width - 2 * dx;
    std::vector<int> widths(static_cast<size_t>(cols - 1), kWidth);
    widths.push_back(room - (cols - 1) * kWidth - 1);
    EXPECT_EQ(d.widths, widths);
  }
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
  start({"--set", "Options=[goFixedVertLine,goFixedHorzLine,goVertLine,goHorzLine,goEditing]",
         "--set", "ExcelStyleDecimalSeparator=True", "--set", "Navigation.AdvanceOnEnter=True",
         "--editor", "1=edNumeric", "--editor", "2=edFloat", "--editor", "3=edComboList", "--items",
         "3=Apple,Pear,Plum", "--decimal", ","});
  click(1, 3);
  type("a1b2");
  key("Return");
  click(4, 6);
  type("zz");
  key("Escape");
  click(3, 7);
  key("F2");
  click(3, 7, 5);
  key("Return");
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
    click(1, 3);
    type("1");
    key(c.key);
    type("5");
    key("Return");
    const Dump d = end();
    EXPECT_EQ(d.cells.at(3).at(1), c.stored);
  }
}

}  // namespace
