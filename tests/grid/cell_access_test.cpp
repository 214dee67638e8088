// Cells read and written as numbers and dates, the save range, merged
// columns, scrolling a cell into view and the Enter key's advance.

#include <gtest/gtest.h>

#include "platform/runtime/convert.h"
#include "platform/runtime/date_time.h"
#include "tests/grid/grid_test_support.h"

namespace {

using namespace grid;
using grid_test::GridPtr;

// Runs f and gives back the message of the ESmartGridError it throws, or an empty string when it
// returns normally. Other exception types are not caught, so they still end the calling test as a
// failure.
std::string raised(const std::function<void()>& f) {
  try {
    f();
  } catch (const ESmartGridError& e) {
    return e.Message();
  }
  return "";
}

TEST(CellAccess, IntsAndFloatsReadTextsAndRaiseTheGridsMessages) {
  GridPtr g;
  g->SetColCount(2);
  g->SetRowCount(2);
  struct Case {
    const char* text;
    int value;
    const char* error;
  };
  // An empty error text marks a case that must convert, a filled one a case that must raise, and
  // the loop branches on that first character. An empty cell counts as 0, while trailing letters
  // as in "12a" are refused rather than cut off at 12.
  for (const Case& c : {Case{"", 0, ""}, Case{"42", 42, ""}, Case{"-7", -7, ""},
                        Case{"12a", 0, "Cell does not contain integer value"}}) {
    g->SetCellEx(1, 1, c.text);
    if (*c.error)
      EXPECT_EQ(raised([&] { (void)g->Ints(1, 1); }), c.error) << c.text;
    else
      EXPECT_EQ(g->Ints(1, 1), c.value) << c.text;
  }
  g->SetInts(1, 1, -15);
  EXPECT_EQ(g->GetCellEx(1, 1), "-15");

  // These settings are global to the runtime, so they are set here to make the separators in the
  // table below independent of the machine's locale.
  rtl::FormatSettings.ThousandSeparator = ',';
  rtl::FormatSettings.DecimalSeparator = '.';
  struct FloatCase {
    const char* text;
    double value;
  };
  // Parentheses mean a negative amount and the thousand separator is skipped, so "(1,234.50)"
  // gives -1234.5. A leading currency sign and space are passed over too.
  for (const FloatCase& c : {FloatCase{"(1,234.50)", -1234.5}, FloatCase{"", 0},
                             FloatCase{"$ 12.25", 12.25}, FloatCase{"-3", -3}}) {
    g->SetCellEx(0, 1, c.text);
    EXPECT_DOUBLE_EQ(g->Floats(0, 1), c.value) << c.text;
  }
  g->SetCellEx(0, 1, "1.2.3");
  EXPECT_EQ(raised([&] { (void)g->Floats(0, 1); }), "Cell does not contain a float value");
  g->SetFloats(0, 1, 2.5);
  // Writing a float goes through the grid's FloatFormat, "%.2f" by default, so 2.5 is stored with
  // two decimals.
  EXPECT_EQ(g->GetCellEx(0, 1), "2.50");
}

TEST(CellAccess, DatesGoThroughTheShortDateFormat) {
  GridPtr g;
  g->SetRowCount(2);
  // A leap day without a time part, so the date survives the trip through the short date text
  // exactly.
  const rtl::TDateTime d = rtl::EncodeDate(2024, 2, 29);
  g->SetDates(1, 1, d);
  EXPECT_EQ(g->GetCellEx(1, 1), rtl::DateToStr(d));
  EXPECT_DOUBLE_EQ(g->Dates(1, 1), d);
  g->SetCellEx(1, 1, "not a date");
  // The failure comes from the runtime's date conversion and not from the grid, so it has its own
  // exception type, which raised() would not catch.
  EXPECT_THROW((void)g->Dates(1, 1), rtl::EConvertError);
}

TEST(CellAccess, SaveRangeAndRowMarksFromTheSelection) {
  GridPtr g;
  g->SetColCount(6);
  g->SetRowCount(8);
  g->SetFixedRightCols(1);
  g->SetFixedFooters(2);
  // With fixed cells included the range is the whole grid: columns 0..5 of 6 and rows 0..7 of 8.
  EXPECT_EQ((std::vector<int>{g->SaveStartCol(), g->SaveStartRow(), g->SaveEndCol(),
                              g->SaveEndRow()}),
            (std::vector<int>{0, 0, 5, 7}));
  g->SaveFixedCells = false;
  // Now the fixed cells drop out on all four sides. One fixed column on the left and one on the
  // right leave 1..4, and one fixed row with two footers leaves 1..5 (8 - 1 - 2 = 5).
  EXPECT_EQ((std::vector<int>{g->SaveStartCol(), g->SaveStartRow(), g->SaveEndCol(),
                              g->SaveEndRow()}),
            (std::vector<int>{1, 1, 4, 5}));

  g->SetRowSelect(1, true);
  // The rectangle is left, top, right, bottom, so rows 3 and 4 are selected. Row 1, marked
  // beforehand, shows whether the argument of SelectToRowSelect clears older marks: false adds to
  // them, true replaces them.
  g->SetSelection(vcl::TGridRect{1, 3, 2, 4});
  g->SelectToRowSelect(false);
  EXPECT_TRUE(g->GetRowSelect(1));  // kept
  EXPECT_TRUE(g->GetRowSelect(3) && g->GetRowSelect(4));
  g->SelectToRowSelect(true);
  EXPECT_FALSE(g->GetRowSelect(1));
  EXPECT_TRUE(g->GetRowSelect(3) && g->GetRowSelect(4));
  // Rows run from 0 to 7 here, so 8 is the first index refused.
  EXPECT_EQ(raised([&] { (void)g->GetRowSelect(8); }), "Invalid Row accessed");
}

TEST(CellAccess, MergedColumnsMergeRunsOfEqualTexts) {
  GridPtr g;
  g->SetColCount(3);
  g->SetRowCount(5);
  for (int r = 1; r < 5; ++r) g->SetCellEx(1, r, r < 4 ? "same" : "other");
  g->MergedColumns()->Add(1);
  // The span counts the cells beyond the first one: rows 1 to 3 hold "same", which gives 2. Taking
  // the column off the list brings it back to 0.
  EXPECT_EQ(g->CellSpan(1, 1).Row, 2);
  g->MergedColumns()->Delete(0);
  EXPECT_EQ(g->CellSpan(1, 1).Row, 0);
}

TEST(CellAccess, ScrollInViewCentresOnlyAnAxisOutOfView) {
  GridPtr g;
  g->SetColCount(5);
  g->SetRowCount(100);
  g->SetBounds(0, 0, 400, 200);
  // All five columns fit in the 400 pixels, so only the row axis can need scrolling. The starting
  // corner is kept to show that a cell already in view moves neither axis.
  const int left = g->LeftCol(), top = g->TopRow();
  g->ScrollInView(2, 3);
  EXPECT_EQ(g->LeftCol(), left);
  EXPECT_EQ(g->TopRow(), top);
  g->ScrollInView(2, 60);
  EXPECT_EQ(g->Row(), 60);
  // Half the visible rows go above the target, which puts row 60 in the middle. The column was in
  // view, so LeftCol must stay as it was.
  EXPECT_EQ(g->TopRow(), 60 - g->VisibleRowCount() / 2);
  EXPECT_EQ(g->LeftCol(), left);
  g->ScrollInView(5, 200);  // beyond the counts: ignored
  EXPECT_EQ(g->Row(), 60);
}

// A 3 x 3 grid with one fixed row and column: normal cells (1..2, 1..2).
struct AdvanceGrid {
  GridPtr g;
  AdvanceGrid() {
    g->SetColCount(3);
    g->SetRowCount(3);
    // Editing has to be on, since without goEditing no cell is editable and the advance would find
    // no target.
    g->SetOptions(g->Options().Include(vcl::TGridOption::goEditing));
    g->Navigation()->AdvanceOnEnter = true;
  }
};

TEST(CellAccess, AdvanceEditWalksWrapsAndInserts) {
  AdvanceGrid a;
  auto& g = a.g;
  struct Step {
    int col, row;
    TAdvanceDirection dir;
    bool forward;
    int toCol, toRow;
  };
  using D = TAdvanceDirection;
  // Each step gives a start cell and the cell expected after it. Left to right, (2,1) runs off the
  // row and goes on at (1,2). Top to bottom, (1,2) runs off the column and goes on at (2,1).
  // Backwards from the first cell (1,1) the walk wraps to the last, (2,2).
  for (const Step& s : {Step{1, 1, D::adLeftRight, true, 2, 1}, Step{2, 1, D::adLeftRight, true, 1, 2},
                        Step{2, 2, D::adLeftRight, true, 1, 1},  // wraps without AdvanceInsert
                        Step{1, 1, D::adLeftRight, false, 2, 2}, Step{1, 1, D::adTopBottom, true, 1, 2},
                        Step{1, 2, D::adTopBottom, true, 2, 1}, Step{2, 2, D::adTopBottom, true, 1, 1},
                        Step{2, 1, D::adTopBottom, false, 1, 2}}) {
    g->Navigation()->AdvanceDirection = s.dir;
    g->SetCol(s.col);
    g->SetRow(s.row);
    g->AdvanceEdit(s.col, s.row, false, false, s.forward);
    EXPECT_EQ(std::make_pair(g->Col(), g->Row()), std::make_pair(s.toCol, s.toRow))
        << s.col << "," << s.row << " forward " << s.forward;
  }

  // Read-only cells are passed over; a refused change keeps the start.
  g->Navigation()->AdvanceDirection = D::adLeftRight;
  // Column 2 is refused, so the walk from (1,1) skips (2,1) and lands on (1,2).
  g->OnCanEditCell = [](vcl::TObject*, int, int col, bool& can) { can = col != 2; };
  g->SetCol(1);
  g->SetRow(1);
  g->AdvanceEdit(1, 1, false, false, true);
  EXPECT_EQ(std::make_pair(g->Col(), g->Row()), std::make_pair(1, 2));
  g->OnCanEditCell = nullptr;
  g->OnCellChanging = [](vcl::TObject*, int, int, int, int, bool& allow) { allow = false; };
  g->AdvanceEdit(1, 2, false, false, true);
  EXPECT_EQ(std::make_pair(g->Col(), g->Row()), std::make_pair(1, 2));
  g->OnCellChanging = nullptr;

  // With AdvanceInsert the last cell adds a row and says which.
  g->Navigation()->AdvanceInsert = true;
  // Starts at -1, which is no row index, so a handler that is not called shows up. The event
  // passes the index of the new row: three rows become four, and the new one is row 3.
  int added = -1;
  g->OnAutoAddRow = [&](vcl::TObject*, int row) { added = row; };
  g->SetCol(2);
  g->SetRow(2);
  g->AdvanceEdit(2, 2, false, false, true);
  EXPECT_EQ(g->RowCount(), 4);
  EXPECT_EQ(added, 3);
  EXPECT_EQ(std::make_pair(g->Col(), g->Row()), std::make_pair(1, 3));

  // Without AdvanceOnEnter or force nothing moves.
  g->Navigation()->AdvanceOnEnter = false;
  // A forward step from (1,3) would reach column 2, so an unchanged column proves that nothing
  // moved.
  g->AdvanceEdit(1, 3, false, false, true);
  EXPECT_EQ(g->Col(), 1);
}

TEST(CellAccess, AdvanceEditEndsWhenNoCellIsEditable) {
  // With no editable cell the search has nothing to stop at, so it must give up by itself instead
  // of circling or adding rows forever. Even with AdvanceInsert at most one row may be added to
  // the three, hence the limit of 4.
  for (bool insert : {false, true}) {
    AdvanceGrid a;
    auto& g = a.g;
    g->Navigation()->AdvanceInsert = insert;
    g->OnCanEditCell = [](vcl::TObject*, int, int, bool& can) { can = false; };
    g->SetCol(2);
    g->SetRow(1);
    for (bool forward : {true, false}) g->AdvanceEdit(2, 1, false, true, forward);
    EXPECT_EQ(std::make_pair(g->Col(), g->Row()), std::make_pair(2, 1));
    EXPECT_LE(g->RowCount(), 4);
  }
}

// Press hands a character straight to KeyPress, so the key handling can be tested without a shown
// window or keyboard focus.
struct KeyGrid : TSmartGrid {
  KeyGrid() : TSmartGrid(nullptr) {}
  void Press(char ch) { KeyPress(ch); }
};

TEST(CellAccess, EscapeRestoresTheEditAndKeysDriveTheGoto) {
  auto* g = new KeyGrid;
  // The grid has no owner to free it, so this guard does it on every way out of the test.
  struct Free {
    KeyGrid* g;
    ~Free() { g->Free(); }
  } free{g};
  g->SetRowCount(10);
  g->SetOptions(g->Options().Include(vcl::TGridOption::goEditing));
  int restored = 0;
  g->RestoreEdit = [&] { ++restored; };
  g->Press('\x1b');
  EXPECT_EQ(restored, 1);

  g->SetOptions(g->Options().Exclude(vcl::TGridOption::goEditing));
  g->Navigation()->AutoGotoWhenSorted = true;
  g->Navigation()->AutoGotoIncremental = true;
  std::vector<std::string> asked;
  // Stands in for the search: it records each text asked for and answers with a row, or -1 for not
  // found.
  g->SearchGoto = [&](const std::string& text) {
    asked.push_back(text);
    return text == "AB" ? 7 : -1;
  };
  // Typed letters are upper-cased and added to the search text, and backspace takes the last one
  // off and searches again. The texts are thus A, AB, ABX and AB once more, the last of which
  // finds row 7.
  for (char ch : {'a', 'b', 'x', '\b'}) g->Press(ch);
  EXPECT_EQ(asked, (std::vector<std::string>{"A", "AB", "ABX", "AB"}));
  EXPECT_EQ(g->Row(), 7);
  g->Press('\x1b');
  EXPECT_EQ(restored, 1);  // Esc without editing does nothing
}

}  // namespace
