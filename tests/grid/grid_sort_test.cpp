// Sorting the smart grid's rows: the styles of Compare, ties, blanks, the
// index list, node groups, the selection, a handler raising mid-sort, the
// quicksort's depth and large columns of every shape.

#include <gtest/gtest.h>

#include <QLocale>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <stdexcept>

#include "tests/grid/grid_test_support.h"

namespace {

using namespace grid;
using grid_test::column;
using grid_test::GridPtr;
using Texts = std::vector<std::string>;

// The header-click sort is the button-up's; the tests call it directly.
class ClickGrid : public TSmartGrid {
 public:
  // The grid gets no owner, so a test that news a ClickGrid must end with Free().
  ClickGrid() : TSmartGrid(nullptr) {}
  void ClickHeader(int col) { HeaderClickSort(col, 0, col, 0); }
};

// One header row, no fixed column, the columns given top to bottom.
void fill(TSmartGrid& g, const std::vector<Texts>& columns) {
  // The first column sets the row count, so the list must not be empty and later columns must not
  // be longer than the first. A refill resizes the same grid, and its handlers and sort settings
  // stay.
  g.SetColCount(static_cast<int>(columns.size()));
  g.SetRowCount(static_cast<int>(columns[0].size()) + 1);
  g.SetFixedRows(1);
  g.SetFixedCols(0);
  // Data starts in row 1 because row 0 is the header: text r of a column lands in row r + 1.
  for (int c = 0; c < static_cast<int>(columns.size()); ++c)
    for (int r = 0; r < static_cast<int>(columns[c].size()); ++r)
      g.SetCellEx(c, r + 1, columns[c][r]);
}

// Reads through GetCellEx, so a display handler would show in the result. Dropping the first text
// needs the header row to be there.
Texts data(const TSmartGrid& g, int col) {
  Texts all = column(g, col);
  return Texts(all.begin() + 1, all.end());
}

void style(TSmartGrid& g, TSortStyle s, std::string prefix = "", std::string suffix = "") {
  // Captured by value: the handler runs long after this function's arguments are gone, so
  // references would dangle.
  g.OnGetFormat = [=](vcl::TObject*, int, TSortStyle& st, std::string& p, std::string& x) {
    st = s;
    p = prefix;
    x = suffix;
  };
}

TEST(GridSort, CompareByStyle) {
  struct Case {
    TSortStyle style;
    std::string a, b;
    int expected;
  };
  // Expected is the sign for row 1 against row 2. "05/06/07" against "04/06/07" gives 1 both ways:
  // 5 June after 4 June in the EU reading, 6 May after 6 April in the US one. "01-01-25" is 2025
  // and so comes after 1999. The HTML pair compares without its tags, "b" against "ax".
  const Case cases[] = {
      {TSortStyle::ssAlphabetic, "abc", "abd", -1},
      {TSortStyle::ssAlphabetic, "ab", "abc", -1},  // a prefix is smaller
      {TSortStyle::ssAlphabetic, "a", "B", 1},      // bytes: lower case after upper
      {TSortStyle::ssAlphaCase, "B", "a", -1},
      {TSortStyle::ssAlphaNoCase, "a", "B", -1},
      {TSortStyle::ssAlphaNoCase, "abc", "ABC", 0},
      {TSortStyle::ssNumeric, "9", "10", -1},
      {TSortStyle::ssNumeric, "", "-1", 1},    // the empty cell counts 0
      {TSortStyle::ssNumeric, "abc", "5", 0},  // unreadable: equal
      {TSortStyle::ssNumeric, "1e3", "999", 1},
      {TSortStyle::ssDate, "02/01/2020", "01/02/2020", -1},  // day/month/year
      {TSortStyle::ssDate, "junk", "01/01/1900", -1},         // junk counts 0.0
      {TSortStyle::ssShortDateEU, "05/06/07", "04/06/07", 1},
      {TSortStyle::ssShortDateUS, "05/06/07", "04/06/07", 1},
      {TSortStyle::ssShortDateUS, "05/06/07", "05/05/07", 1},
      {TSortStyle::ssShortDateEU, "01.01.1999", "01-01-25", -1},
      {TSortStyle::ssHTML, "<b>b</b>", "<i>a</i>x", 1},
      {TSortStyle::ssCustom, "a", "b", 0},  // no handler
      {TSortStyle::ssRaw, "a", "b", 0},
      {TSortStyle::ssImages, "", "", 0},
  };
  for (const Case& c : cases) {
    // A new grid for every case keeps settings and handlers of one case out of the next.
    GridPtr g;
    fill(*g, {{c.a, c.b}});
    style(*g, c.style);
    EXPECT_EQ(g->Compare(0, 1, 2), c.expected) << c.a << " vs " << c.b << " style "
                                               << static_cast<int>(c.style);
    // Swapped rows must give the opposite sign, or a quicksort could not settle on an order; 0
    // stays 0.
    EXPECT_EQ(g->Compare(0, 2, 1), -c.expected) << c.a << " vs " << c.b;
  }
}

TEST(GridSort, AutomaticStyleFromTheFirstRowOnly) {
  struct Case {
    std::string a, b;
    int expected;
  };
  // No format handler is set, so the grid picks the style itself. As text the first two pairs
  // would give -1: "12" sorts before "9", and "3/4/99" before "4/3/99". A result of 1 therefore
  // proves that numbers and day-first dates were read.
  const Case cases[] = {
      {"12", "9", 1},            // numbers: 9 before 12
      {"3/4/99", "4/3/99", 1},   // a date (day first): 3 April after 4 March
      {"a/b", "12/", 1},         // text
      {"12/", "9/1/99", -1},     // "/" last: text
      {"abc", "12", 1},          // row 1 decides: text
  };
  for (const Case& c : cases) {
    GridPtr g;
    fill(*g, {{c.a, c.b}});
    EXPECT_EQ(g->Compare(0, 1, 2), c.expected) << c.a << " vs " << c.b;
  }
  GridPtr g;
  // Text order would be 10, 100, 2, 9, so the expected result can only come from comparing
  // numbers.
  fill(*g, {{"10", "9", "100", "2"}});
  g->QSort();
  EXPECT_EQ(data(*g, 0), (Texts{"2", "9", "10", "100"}));
  EXPECT_GT(g->Compares, 0);
}

TEST(GridSort, FinancialWithPrefixAndThousands) {
  GridPtr g;
  // With the prefix and the separators gone the values are 1200.50, 950, 12 and 1000000. Byte
  // order would put "$1,000,000" first.
  fill(*g, {{"$1,200.50", "$950", "$12", "$1,000,000"}});
  style(*g, TSortStyle::ssFinancial, "$");
  g->QSort();
  EXPECT_EQ(data(*g, 0), (Texts{"$12", "$950", "$1,200.50", "$1,000,000"}));
  // A suffix goes too; the decimal separator of the runtime is read.
  rtl::TFormatSettings saved = rtl::FormatSettings;
  // With these two separators swapped "1.200,5" reads as 1200.5 and "12,25" as 12.25.
  rtl::FormatSettings.DecimalSeparator = ',';
  rtl::FormatSettings.ThousandSeparator = '.';
  fill(*g, {{"1.200,5 EUR", "950 EUR", "12,25 EUR"}});
  style(*g, TSortStyle::ssFinancial, "", " EUR");
  g->QSort();
  // The settings are global, so they go back before anything else reads them.
  rtl::FormatSettings = saved;
  EXPECT_EQ(data(*g, 0), (Texts{"12,25 EUR", "950 EUR", "1.200,5 EUR"}));
}

TEST(GridSort, LocaleStylesUseTheUsersCollation) {
  // A default-constructed QLocale is the current default, so this keeps what the end of the test
  // puts back. The default holds for the whole process.
  const QLocale saved;
  QLocale::setDefault(QLocale("en_US"));
  GridPtr g;
  fill(*g, {{"B", "\xC3\xA9", "a", "A"}});
  style(*g, TSortStyle::ssAnsiAlphaCase);
  g->QSort();
  EXPECT_EQ(data(*g, 0), (Texts{"a", "A", "B", "\xC3\xA9"}));
  style(*g, TSortStyle::ssAnsiAlphaNoCase);
  // Row numbers refer to the sorted result above: 1 is a, 2 is A, 3 is B, 4 is é.
  EXPECT_EQ(g->Compare(0, 1, 2), 0);  // a and A
  EXPECT_EQ(g->Compare(0, 4, 3), 1);  // é after B
  // The byte order puts é last and A before a.
  style(*g, TSortStyle::ssAlphabetic);
  g->QSort();
  // The first bytes are 0x41, 0x42, 0x61 and 0xC3; é comes last only when bytes compare as
  // unsigned.
  EXPECT_EQ(data(*g, 0), (Texts{"A", "B", "a", "\xC3\xA9"}));
  QLocale::setDefault(saved);
}

TEST(GridSort, BlanksGoToBlankPosWhateverTheDirection) {
  struct Case {
    TSortBlankPosition pos;
    TSortDirection dir;
    Texts expected;
  };
  // Descending reverses the numbers alone; the two blanks stay at the end that BlankPos names.
  const Case cases[] = {
      {TSortBlankPosition::blLast, TSortDirection::sdAscending, {"1", "2", "3", "", ""}},
      {TSortBlankPosition::blLast, TSortDirection::sdDescending, {"3", "2", "1", "", ""}},
      {TSortBlankPosition::blFirst, TSortDirection::sdAscending, {"", "", "1", "2", "3"}},
      {TSortBlankPosition::blFirst, TSortDirection::sdDescending, {"", "", "3", "2", "1"}},
  };
  for (const Case& c : cases) {
    GridPtr g;
    fill(*g, {{"2", "", "3", "1", ""}});
    g->SortSettings()->IgnoreBlanks = true;
    g->SortSettings()->BlankPos = c.pos;
    g->SortSettings()->Direction = c.dir;
    g->QSort();
    EXPECT_EQ(data(*g, 0), c.expected);
  }
  // Without IgnoreBlanks the empty cell is a number 0, also descending.
  GridPtr g;
  fill(*g, {{"2", "", "-3"}});
  g->SortSettings()->Direction = TSortDirection::sdDescending;
  g->QSort();
  EXPECT_EQ(data(*g, 0), (Texts{"2", "", "-3"}));
}

TEST(GridSort, TiesByTheColumnsToTheRight) {
  GridPtr g;
  // Read as rows: (z,b,2), (y,a,2), (x,b,1), (w,a,1). Column 1 puts y and w before z and x, then
  // column 2 puts w before y and x before z.
  fill(*g, {{"z", "y", "x", "w"}, {"b", "a", "b", "a"}, {"2", "2", "1", "1"}});
  g->SortSettings()->Column = 1;
  g->QSort();
  // Column 1, then column 2; column 0 never consulted.
  EXPECT_EQ(data(*g, 0), (Texts{"w", "y", "x", "z"}));
  g->SortSettings()->Full = false;
  g->SortSettings()->Column = 2;
  g->QSort();
  // Without Full the order among equal keys is left open, so only the sort column is checked. Its
  // texts are single digits, so text order equals number order.
  Texts c2 = data(*g, 2);
  EXPECT_TRUE(std::is_sorted(c2.begin(), c2.end()));
  // The last column's ties stay unresolved: equal rows are not swapped.
  g->SortSettings()->Full = true;
  // Column 0 is out of order on purpose: a tie-break that wrapped round to it would swap the rows.
  fill(*g, {{"b", "a"}, {"1", "1"}});
  g->SortSettings()->Column = 1;
  // The counter runs on from the earlier sorts, so the test compares it with its value just before
  // this one.
  const int swaps = g->Swaps;
  g->QSort();
  EXPECT_EQ(data(*g, 0), (Texts{"b", "a"}));
  EXPECT_EQ(g->Swaps, swaps);
}

TEST(GridSort, IndexedSortEachEntryInItsDirection) {
  GridPtr g;
  fill(*g, {{"1", "2", "3", "4"}, {"q", "q", "q", "q"}, {"b", "a", "b", "a"}});
  // The list is still empty here, and an indexed sort without an entry raises.
  EXPECT_THROW(g->QSortIndexed(), ESmartGridError);
  // The flag means ascending. Column 2 ascending gathers rows 2 and 4 (a) before 1 and 3 (b);
  // column 0 descending then orders each pair, giving 4, 2, 3, 1.
  g->SortIndexes()->AddIndex(2, true);
  g->SortIndexes()->AddIndex(0, false);
  g->QSortIndexed();
  EXPECT_EQ(data(*g, 0), (Texts{"4", "2", "3", "1"}));
  EXPECT_EQ(g->SortIndexes()->Count(), 2);
  g->SortSettings()->Full = false;
  g->QSortIndexed();
  Texts c2 = data(*g, 2);
  EXPECT_EQ(c2, (Texts{"a", "a", "b", "b"}));
  // QSort empties the list.
  g->QSort();
  EXPECT_EQ(g->SortIndexes()->Count(), 0);
}

TEST(GridSort, SelectionFollowsTheRowOrStays) {
  for (bool follow : {true, false}) {
    GridPtr g;
    fill(*g, {{"c", "a", "b", "d"}});
    // The selected "c" goes from row 1 to row 3. The selection goes with it, or stays on row 1,
    // which then holds "a".
    g->Navigation()->MoveRowOnSort = follow;
    g->SetRow(1);  // "c"
    g->QSort();
    EXPECT_EQ(data(*g, 0), (Texts{"a", "b", "c", "d"}));
    EXPECT_EQ(g->Row(), follow ? 3 : 1) << follow;
    // Four rows and the header: rows the sort adds for its own use must be gone.
    EXPECT_EQ(g->RowCount(), 5);
  }
}

TEST(GridSort, SingleColumnMovesOnlyTheSortColumn) {
  GridPtr g;
  fill(*g, {{"3", "1", "2"}, {"x", "y", "z"}});
  g->SortSettings()->SingleColumn = true;
  g->QSort();
  EXPECT_EQ(data(*g, 0), (Texts{"1", "2", "3"}));
  // Whole rows moving would have given y, z, x here.
  EXPECT_EQ(data(*g, 1), (Texts{"x", "y", "z"}));
}

void image(TSmartGrid& g, int col, int row, int index) {
  TCellGraphic* graphic = g.CreateCellGraphic(col, row);
  graphic->CellType = TCellType::ctImageList;
  graphic->CellIndex = index;
}

TEST(GridSort, WholeRowsMoveWithHeightsMarksAndObjects) {
  GridPtr g;
  fill(*g, {{"2", "1"}, {"b", "a"}});
  g->MouseActions()->DisjunctRowSelect = true;
  // Row 1 ("2", "b") gets the mark, the height and the image, and all three must turn up in row 2
  // after the sort.
  g->SetRowSelect(1, true);
  g->SetRowHeights(1, 40);
  image(*g, 1, 1, 7);
  g->QSort();
  EXPECT_EQ(data(*g, 1), (Texts{"a", "b"}));
  EXPECT_EQ(g->RowHeights(2), 40);
  EXPECT_TRUE(g->GetRowSelect(2));
  EXPECT_FALSE(g->GetRowSelect(1));
  EXPECT_EQ(g->GetCellImageIdx(1, 2), 7);
  EXPECT_EQ(g->GetCellImageIdx(1, 1), -1);
  // ssImages sorts by the image index.
  image(*g, 0, 1, 9);
  // Column 0 now reads "1", "2", already in text order. Only a comparison of the indexes 9 and 3
  // swaps the rows back.
  image(*g, 0, 2, 3);
  style(*g, TSortStyle::ssImages);
  g->QSort();
  EXPECT_EQ(g->GetCellImageIdx(0, 1), 3);
  EXPECT_EQ(data(*g, 1), (Texts{"b", "a"}));
}

TEST(GridSort, NormalCellsOnlyKeepsColumnZero) {
  GridPtr g;
  fill(*g, {{"r1", "r2", "r3"}, {"3", "1", "2"}});
  // Set after fill, which resets the fixed columns to 0.
  g->SetFixedCols(1);
  g->SortSettings()->NormalCellsOnly = true;
  g->SortSettings()->Column = 1;
  g->QSort();
  EXPECT_EQ(data(*g, 0), (Texts{"r1", "r2", "r3"}));
  EXPECT_EQ(data(*g, 1), (Texts{"1", "2", "3"}));
}

TEST(GridSort, DisplayedTextsAreSorted) {
  GridPtr g;
  fill(*g, {{"1", "2", "3"}});
  g->OnGetDisplText = [](vcl::TObject*, int, int, std::string& value) {
    // 1, 2, 3 are shown as 9, 8, 7, so sorting the shown texts brings the stored "3" to the top.
    // std::stoi throws on an empty text, hence the "0".
    value = std::to_string(10 - std::stoi(value.empty() ? "0" : value));
  };
  g->QSort();
  EXPECT_EQ(g->RawCell(0, 1), "3");
  EXPECT_EQ(g->GetCellEx(0, 1), "7");
}

TEST(GridSort, GroupsOfNodesSortEachOnTheirOwn) {
  GridPtr g;
  fill(*g, {{"", "c", "a", "b", "", "z", "y"}, {"n1", "", "", "", "n2", "", ""}});
  // The nodes in rows 1 and 5 bound two groups, rows 2 to 4 and 6 to 7. Column 1 names the node
  // rows, so a node that moved would show there.
  for (int r : {1, 5}) {
    TCellGraphic* node = g->CreateCellGraphic(0, r);
    node->CellType = TCellType::ctNode;
  }
  g->SortSettings()->Column = 0;
  g->QSortGroup();
  EXPECT_EQ(data(*g, 0), (Texts{"", "a", "b", "c", "", "y", "z"}));
  EXPECT_EQ(data(*g, 1), (Texts{"n1", "", "", "", "n2", "", ""}));
  EXPECT_TRUE(g->IsNode(1));
  EXPECT_TRUE(g->IsNode(5));
}

TEST(GridSort, ShortDateReaders) {
  struct Case {
    std::string text;
    bool eu;
    int y, m, d;  // 0: no date
  };
  // Two-digit years turn at 25: 25 is 2025, 26 is 1926. Four digits are taken as written, so
  // "0099" is the year 99. A day the month lacks, a missing year, a letter or a space as separator
  // gives no date.
  const Case cases[] = {
      {"05/06/07", true, 2007, 6, 5},  {"05/06/07", false, 2007, 5, 6},
      {"05/06/1999", true, 1999, 6, 5}, {"05/06/99", true, 1999, 6, 5},
      {"1.2.25", true, 2025, 2, 1},     {"1-2-26", true, 1926, 2, 1},
      {"01/02/0099", true, 99, 2, 1},   {"31/02/2003", true, 0, 0, 0},
      {"31/12", true, 0, 0, 0},         {"x/1/2000", true, 0, 0, 0},
      {"12 12 2000", true, 0, 0, 0},    {"", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const rtl::TDateTime got = c.eu ? StrToShortDateEU(c.text) : StrToShortdateUS(c.text);
    // The readers report failure as 0.0, which a year of 0 in the table stands for.
    const rtl::TDateTime want = c.y ? rtl::EncodeDate(c.y, c.m, c.d) : 0.0;
    EXPECT_EQ(got, want) << c.text << (c.eu ? " EU" : " US");
  }
}

TEST(GridSort, HeaderClicksSortAscendingThenDescending) {
  // GridPtr creates a plain TSmartGrid, so this grid is made by hand and freed at the end.
  auto* g = new ClickGrid;
  fill(*g, {{"b", "a", "c"}, {"2", "3", "1"}});
  int clicked = -1;
  g->OnClickSort = [&](vcl::TObject*, int col) { clicked = col; };
  g->ClickHeader(1);
  EXPECT_EQ(data(*g, 1), (Texts{"2", "3", "1"}));  // Show is off
  g->SortSettings()->Show = true;
  g->ClickHeader(1);
  EXPECT_EQ(data(*g, 1), (Texts{"1", "2", "3"}));
  EXPECT_EQ(clicked, 1);
  g->ClickHeader(1);
  EXPECT_EQ(data(*g, 1), (Texts{"3", "2", "1"}));
  // Another column starts ascending again, although the last sort was descending.
  g->ClickHeader(0);
  EXPECT_EQ(data(*g, 0), (Texts{"a", "b", "c"}));
  // A refused click must leave the direction alone too; otherwise the next click would sort the
  // wrong way.
  g->OnCanSort = [](vcl::TObject*, int, bool& doSort) { doSort = false; };
  g->ClickHeader(0);
  EXPECT_EQ(data(*g, 0), (Texts{"a", "b", "c"}));
  EXPECT_EQ(g->SortSettings()->Direction, TSortDirection::sdAscending);
  // With IndexShow a click makes the list the one column, again toggles it.
  g->OnCanSort = nullptr;
  g->SortSettings()->IndexShow = true;
  // The sort by column 0 left column 1 as 3, 2, 1, so an ascending result shows that this click
  // did sort.
  g->ClickHeader(1);
  EXPECT_EQ(g->SortIndexes()->Count(), 1);
  EXPECT_EQ(data(*g, 1), (Texts{"1", "2", "3"}));
  g->ClickHeader(1);
  EXPECT_EQ(data(*g, 1), (Texts{"3", "2", "1"}));
  g->Free();
}

// A handler raising mid-sort: the scratch rows, whose slots share the real
// rows' objects, go without freeing them; the counts are as before.
TEST(GridSort, HandlerRaisingMidSortLeavesRowsAndObjectsIntact) {
  GridPtr g;
  const int n = 300;
  Texts values(n);
  // 7919 and 300 share no factor, so the products modulo 300 give every number from 0 to 299 once,
  // scattered: 0, 119, 238, 57 and so on.
  for (int i = 0; i < n; ++i) values[i] = std::to_string((i * 7919) % n);
  fill(*g, {values, Texts(n, "x")});
  int freed = 0;
  // Column 1 owns counted objects; the sort column has properties objects.
  for (int r = 1; r <= n; ++r) {
    grid_test::addOwnedGraphic(*g, 1, r, freed);
    g->GetCellProperties(0, r)->BrushColor = 0x00FF00;
  }
  g->SortSettings()->NormalCellsOnly = true;
  g->SortSettings()->Full = false;  // the handler reads numbers: column 0 only
  int calls = 0;
  style(*g, TSortStyle::ssCustom);
  g->OnCustomCompare = [&](vcl::TObject*, std::string a, std::string b, int& res) {
    // Sorting 300 scattered rows takes some 2,000 compares or more, so the 1000th falls in the
    // middle of the work.
    if (++calls == 1000) throw std::runtime_error("handler failed");
    res = std::stoi(a) < std::stoi(b) ? -1 : (std::stoi(a) > std::stoi(b) ? 1 : 0);
  };
  EXPECT_THROW(g->QSort(), std::runtime_error);
  EXPECT_EQ(g->RowCount(), n + 1);
  EXPECT_EQ(g->NormalRowCount(), n + 1);
  // An update begun by the sort and not ended when the exception passed would leave this above 0.
  EXPECT_EQ(g->UpdateCount(), 0);
  EXPECT_EQ(freed, 0);
  // The interrupted sort may leave any order, so both lists are sorted as text and compared as
  // sets of values: no row lost, none doubled.
  Texts now = data(*g, 0);
  std::sort(now.begin(), now.end());
  std::sort(values.begin(), values.end());
  EXPECT_EQ(now, values);
  for (int r = 1; r <= n; ++r) {
    ASSERT_NE(g->GetCellGraphic(1, r), nullptr) << r;
    ASSERT_TRUE(g->HasCellProperties(0, r)) << r;
  }
  // Sorting again completes, and clearing frees each object once.
  calls = 2000;
  // The counter is already past 1000, so the handler does not raise again.
  g->QSort();
  Texts sorted = data(*g, 0);
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), [](auto& a, auto& b) {
    return std::stoi(a) < std::stoi(b);
  }));
  g->ClearRows(1, n);
  EXPECT_EQ(freed, n);
}

// McIlroy's adversary makes any quicksort quadratic; the stack the
// handler sees must stay shallow (a sort recursing into both parts goes as
// deep as the rows are many).
TEST(GridSort, QuicksortDepthStaysLogarithmicAgainstAnAdversary) {
  GridPtr g;
  const int n = 3000;
  Texts ids(n);
  for (int i = 0; i < n; ++i) ids[i] = std::to_string(i);
  fill(*g, {ids});
  // Values are decided only when the sort asks. A gas item holds n, above every solid value, and
  // freezing gives it the next solid number, above all earlier ones. Answers already given
  // therefore stay true.
  std::vector<int> val(n, n);  // n: still "gas"
  int solid = 0, candidate = 0;
  // The addresses of a local in the handler measure the stack; the start values make the first
  // call set both ends.
  uintptr_t deepest = UINTPTR_MAX, shallowest = 0;
  style(*g, TSortStyle::ssRaw);
  g->OnRawCompare = [&](vcl::TObject*, int, int r1, int r2, int& res) {
    int here = 0;
    const auto at = reinterpret_cast<uintptr_t>(&here);
    deepest = std::min(deepest, at);
    shallowest = std::max(shallowest, at);
    // Rows move during the sort, so the id stored in the cell tells which item a row holds.
    const int x = std::stoi(g->RawCell(0, r1)), y = std::stoi(g->RawCell(0, r2));
    // Of two gas items one must freeze: the candidate if it is x, else y. If the first call
    // compares items 0 and 1500, item 0 gets value 0, item 1500 becomes the candidate, and the
    // result is -1. An item compared over and over, as a pivot is, thus turns out to be among the
    // smallest left.
    if (val[x] == n && val[y] == n) val[x == candidate ? x : y] = solid++;
    if (val[x] == n)
      candidate = x;
    else if (val[y] == n)
      candidate = y;
    res = val[x] < val[y] ? -1 : (val[x] > val[y] ? 1 : 0);
  };
  g->QSort();
  // 64 KB over 3000 rows is under 22 bytes a row, too little for a call frame per row.
  EXPECT_LT(shallowest - deepest, 64u * 1024u);
  for (int r = 2; r <= n; ++r)
    ASSERT_LE(val[std::stoi(g->RawCell(0, r - 1))], val[std::stoi(g->RawCell(0, r))]);
}

TEST(GridSort, LargeColumnsOfEveryShapeSort) {
  const int n = 100000;
  auto number = [](int v) { return std::to_string(v); };
  std::vector<std::pair<std::string, std::vector<int>>> shapes;
  // Sorted, reversed and equal keys are where a naive quicksort turns quadratic: about 5 billion
  // compares for 100,000 rows.
  std::vector<int> sorted(n), reversed(n), equal(n, 5), pipe(n);
  std::iota(sorted.begin(), sorted.end(), 0);
  // Filling from the back puts n - 1 first and 0 last.
  std::iota(reversed.rbegin(), reversed.rend(), 0);
  // Rises from 0 to 50000 at the middle, then falls to 1, so most values occur twice.
  for (int i = 0; i < n; ++i) pipe[i] = i < n / 2 ? i : n - i;
  shapes = {{"sorted", sorted}, {"reversed", reversed}, {"equal", equal}, {"organ pipe", pipe}};
  for (auto& [name, values] : shapes) {
    GridPtr g;
    Texts texts;
    for (int v : values) texts.push_back(number(v));
    fill(*g, {texts});
    g->QSort();
    ASSERT_EQ(g->RowCount(), n + 1) << name;
    for (int r = 2; r <= n; ++r)
      ASSERT_LE(std::stoi(g->RawCell(0, r - 1)), std::stoi(g->RawCell(0, r))) << name << " " << r;
  }
}

TEST(GridSort, RandomTablesGiveAPermutationInCompareLineOrder) {
  // The fixed seed makes a failing round repeat.
  std::mt19937 rng(55);
  for (int round = 0; round < 20; ++round) {
    const int rows = 1 + static_cast<int>(rng() % 200), cols = 1 + static_cast<int>(rng() % 4);
    std::vector<Texts> columns(cols, Texts(rows));
    // A fifth of the cells are blank and the rest hold one of four letters, so ties and blanks are
    // frequent.
    for (auto& c : columns)
      for (auto& t : c) t = rng() % 5 == 0 ? "" : std::string(1, static_cast<char>('a' + rng() % 4));
    GridPtr g;
    fill(*g, columns);
    g->SortSettings()->Column = static_cast<int>(rng() % cols);
    g->SortSettings()->Direction =
        rng() % 2 ? TSortDirection::sdAscending : TSortDirection::sdDescending;
    g->SortSettings()->IgnoreBlanks = rng() % 2;
    g->SortSettings()->Full = rng() % 2;
    // Whole lines are kept, not columns: cells torn from their row would fail the permutation
    // check even if every column kept its texts.
    std::vector<Texts> before;
    for (int r = 1; r <= rows; ++r) {
      Texts line;
      for (int c = 0; c < cols; ++c) line.push_back(g->GetCellEx(c, r));
      before.push_back(line);
    }
    g->QSort();
    std::vector<Texts> after;
    for (int r = 1; r <= rows; ++r) {
      Texts line;
      for (int c = 0; c < cols; ++c) line.push_back(g->GetCellEx(c, r));
      after.push_back(line);
    }
    EXPECT_TRUE(std::is_permutation(before.begin(), before.end(), after.begin(), after.end()));
    // CompareLine returns this value when the upper row belongs below the lower one. Testing for
    // inequality lets ties, which give 0, pass in either direction.
    const int dir = g->SortDir;
    for (int r = 2; r <= rows; ++r)
      ASSERT_NE(g->CompareLine(g->SortSettings()->Column, r - 1, r), dir)
          << "round " << round << " row " << r;
  }
}

}  // namespace
