// The filter language, text typing and the small conversions of the grid,
// on literal input; the row filter on a grid.

#include <gtest/gtest.h>

#include "grid/smart_util.h"
#include "platform/runtime/convert.h"
#include "tests/grid/grid_test_support.h"

namespace {

using namespace grid;

// Restores the runtime's number and date settings a test changes.
struct SettingsGuard {
  // Copied when the guard is built, so declare the guard before changing a setting. The destructor
  // also runs when an ASSERT leaves the test early.
  rtl::TFormatSettings saved = rtl::FormatSettings;
  ~SettingsGuard() { rtl::FormatSettings = saved; }
};

TEST(SmartUtil, FilterExpressions) {
  struct Case {
    const char* condition;
    const char* text;
    bool caseSensitive;
    bool expected;
  };
  // Numbers compare by value where both sides are numeric: "7" passes "<10" although '7' sorts
  // after '1'. The operators | and & are taken from left to right without precedence, and ! turns
  // the result of its pattern round.
  const Case cases[] = {
      {">5 & <10", "7", false, true},
      {">5 & <10", "12", false, false},
      {">5", "abc", false, true},  // byte-wise: 'abc' > '5'
      {"a*|b*", "Beta", false, true},
      {"a*|b*", "Beta", true, false},
      {"a|b&c", "a", true, false},  // (a or b) and c
      {"!test*", "mytest", true, true},
      {"!test*", "testing", true, false},
      {"?", "x", true, true},
      {"?", "", true, false},
      {"*", "", true, true},
      {"a**b", "axxb", true, true},
      {"a*c", "abd", true, false},
      {">5 <10", "100", true, true},  // both tests in one term are or-ed
      {"a|", "", true, true},         // an empty term matches the empty text
      {"a|", "b", true, false},
      {"  a  |  b  ", "b", true, true},
      {"<=3", "3", true, true},
      {"<3", "3", true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchStrEx(c.condition, c.text, c.caseSensitive), c.expected)
        << c.condition << " on '" << c.text << "'";
}

TEST(SmartUtil, DatesCompareByTheShortDateFormat) {
  SettingsGuard guard;
  rtl::FormatSettings.ShortDateFormat = "dd/mm/yyyy";
  rtl::FormatSettings.DateSeparator = '/';
  // As text "15..." would sort after "01..." and pass; as dates 15 January lies before 1 February.
  EXPECT_FALSE(MatchStrEx(">=01/02/2003", "15/01/2003", true));
  EXPECT_TRUE(MatchStrEx(">=01/02/2003", "01/03/2003", true));
  rtl::TDateTime d = 0;
  EXPECT_TRUE(IsDate("29/02/2004", d));
  EXPECT_EQ(d, rtl::EncodeDate(2004, 2, 29));
  // In turn: no leap year, a day and a month out of range, a missing part, parts without digits,
  // and no text.
  for (const char* bad : {"29/02/2003", "32/01/2003", "01/13/2003", "1/2", "a/b/c", ""})
    EXPECT_FALSE(IsDate(bad, d)) << bad;
  rtl::FormatSettings.ShortDateFormat = "mm-dd-yyyy";
  rtl::FormatSettings.DateSeparator = '-';
  // The order of the parts follows the format too: here the month comes first.
  EXPECT_TRUE(IsDate("02-29-2004", d));
  EXPECT_EQ(d, rtl::EncodeDate(2004, 2, 29));
}

TEST(SmartUtil, ManyStarsStayFast) {
  // Without memory every star multiplies the work; this would not end.
  const std::string pattern = std::string(40, '*') + "a*b*c*d*e*f*g*h*!zz";
  const std::string text(3000, 'x');
  // Either answer passes; the point of this line is that the calls return at all.
  EXPECT_TRUE(Matches(pattern, text) || !Matches(pattern, text));
  // The text holds no 'y', so the failing search has to try every way of sharing the characters
  // among 60 stars.
  EXPECT_FALSE(Matches(std::string(60, '*') + "y", text));
  EXPECT_TRUE(Matches(std::string(60, '*') + "x", text));
}

// In these cases 0 is a whole number, 1 a number with a decimal part, and 2 anything that does not
// read as a number. One minus may stand at either end, but not two.
TEST(SmartUtil, TypesUnderBothSeparatorSettings) {
  SettingsGuard guard;
  rtl::FormatSettings.ThousandSeparator = '.';
  rtl::FormatSettings.DecimalSeparator = ',';
  EXPECT_EQ(IsType("-1.234,5"), 1);
  EXPECT_EQ(IsType("1.2.345"), 2);  // a thousands group of one
  EXPECT_EQ(IsType(".234"), 2);
  rtl::FormatSettings.ThousandSeparator = ',';
  rtl::FormatSettings.DecimalSeparator = '.';
  // The dot is now the decimal separator, and a number can hold only one.
  EXPECT_EQ(IsType("1.2.3"), 2);
  EXPECT_EQ(IsType("-5"), 0);
  EXPECT_EQ(IsType("5-"), 0);
  EXPECT_EQ(IsType("--5"), 2);
  EXPECT_EQ(IsType("1,234.5"), 1);
  EXPECT_EQ(IsType(""), 2);
  EXPECT_EQ(IsType("12a"), 2);
}

TEST(SmartUtil, TextKindsAndNames) {
  EXPECT_EQ(TextType("=A1+B1", false), TTextType::ttFormula);
  EXPECT_EQ(TextType("{\\rtf1 x}", false), TTextType::ttRTF);
  // The second argument lets HTML be recognised; without it the same text counts as plain.
  EXPECT_EQ(TextType("<B>x</B>", true), TTextType::ttHTML);
  EXPECT_EQ(TextType("<B>x</B>", false), TTextType::ttText);
  EXPECT_EQ(TextType("<b>x", true), TTextType::ttText);  // upper case only
  EXPECT_EQ(TextType("", true), TTextType::ttText);
  TGridCellName cell;
  // The name gives the row first, while X is the column and Y the row. Letter case does not
  // matter, but both parts must be there, numeric and in this order.
  ASSERT_TRUE(NameToCell("r3c2", cell));
  EXPECT_EQ(cell.X, 2);
  EXPECT_EQ(cell.Y, 3);
  EXPECT_FALSE(NameToCell("R3", cell));
  EXPECT_FALSE(NameToCell("RxC2", cell));
  EXPECT_FALSE(NameToCell("C3R2", cell));
  std::string url = "https://example.test/x";
  StripURLProtocol(url);
  EXPECT_EQ(url, "example.test/x");
  url = "mailto:ops@example.test";
  EXPECT_TRUE(IsURL(url));
  StripURLProtocol(url);
  EXPECT_EQ(url, "ops@example.test");
}

TEST(SmartUtil, SmallConversions) {
  EXPECT_EQ(ShiftCase("mcdonald iii"), "McDonald III");
  EXPECT_EQ(ShiftCase("JOHN o'neil-smith"), "John O'Neil-Smith");
  // The input holds a backslash and an n, two characters, and the result a single carriage return,
  // not a line feed.
  EXPECT_EQ(CLFToLF("a\\nb"), "a\rb");
  EXPECT_EQ(DoubleToSingleChar('"', "a\"\"b"), "a\"b");
  std::string t = "a\r\nb";
  // The text is changed in place: CR LF becomes LF and quotes go round it. CSVToLineFeeds restores
  // the line breaks but leaves the quotes, so the pair is no full round trip.
  LineFeedsToCSV(t);
  EXPECT_EQ(t, "\"a\nb\"");
  CSVToLineFeeds(t);
  EXPECT_EQ(t, "\"a\r\nb\"");
  std::string rest = "one\r\ntwo", line;
  // The first line is taken out of rest together with its line break.
  GetNextLine(rest, true, line);
  EXPECT_EQ(line, "one");
  EXPECT_EQ(rest, "two");
  EXPECT_EQ(LinesInText("a\rb\rc", true), 3);
  EXPECT_EQ(LinesInText("a\rb\rc", false), 1);
  // A doubled quote does not count, which leaves the first and the last one.
  EXPECT_EQ(NumSingleChar('"', "a\"b\"\"c\""), 2);
  // Positions count from 1, and letter case is ignored.
  EXPECT_EQ(FIPos("BC", "abcd"), 2);
  SettingsGuard guard;
  rtl::FormatSettings.ThousandSeparator = ',';
  rtl::FormatSettings.DecimalSeparator = '.';
  EXPECT_EQ(RemoveSeps("$1,234.50"), "1234.50");
  EXPECT_EQ(RemoveSeps("(12)"), "-12");
}

TEST(SmartUtil, NextDateOfASeries) {
  using rtl::EncodeDate;
  struct Case {
    int years, months, days;
    double step;
    rtl::TDateTime from, expected;
  };
  // With only years or only months set, the calendar decides and not the step: 15 March 2003 to 15
  // March 2004 is 366 days although the step says 365, and two months from 10 November are 61
  // days, not 59.
  const Case cases[] = {
      {0, 0, 3, 3, EncodeDate(2003, 1, 30), EncodeDate(2003, 2, 2)},
      {1, 0, 0, 365, EncodeDate(2003, 3, 15), EncodeDate(2004, 3, 15)},
      {1, 0, 0, 366, EncodeDate(2004, 2, 29), EncodeDate(2005, 2, 28)},  // no 29 February
      {0, 2, 0, 59, EncodeDate(2003, 11, 10), EncodeDate(2004, 1, 10)},  // a year carried
      {0, -2, 0, -61, EncodeDate(2003, 1, 10), EncodeDate(2002, 11, 10)},
      {0, 1, 0, 31, EncodeDate(2003, 1, 31), EncodeDate(2003, 2, 28)},  // the month's last day
      {0, 1, 1, 32, EncodeDate(2003, 1, 1), EncodeDate(2003, 2, 2)},    // mixed: by the whole step
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(GetNextDate(c.years, c.months, c.days, c.step, c.from), c.expected)
        << c.years << "/" << c.months << "/" << c.days;
  // The time of day goes along.
  EXPECT_DOUBLE_EQ(GetNextDate(0, 1, 0, 31, EncodeDate(2003, 1, 5) + 0.25), EncodeDate(2003, 2, 5) + 0.25);
}

TEST(GridFilter, HidingEveryRowKeepsAnEmptyRowAndRestoresAll) {
  grid_test::GridPtr g;
  g->SetColCount(2);
  g->SetRowCount(4);
  for (int r = 1; r < 4; ++r) g->SetCellEx(1, r, "v" + std::to_string(r));
  g->Filter()->Add() = TFilterData{1, "nothing*", true};
  std::vector<int> progress;
  g->OnFilterProgress = [&](vcl::TObject*, int16_t p) { progress.push_back(p); };
  g->SetFilterActive(true);
  // The header and one blank row: without a match an empty row stands in for the data.
  EXPECT_EQ(g->RowCount(), 2);
  EXPECT_EQ(g->FixedRows(), 1);
  EXPECT_EQ(g->GetCellEx(1, 1), "");
  // One event for each data row, with the rounded percentage done: 1 of 3 is 33, 2 of 3 is 67.
  EXPECT_EQ(progress, (std::vector<int>{33, 67, 100}));
  g->SetFilterActive(false);
  EXPECT_EQ(grid_test::column(*g, 1), (std::vector<std::string>{"", "v1", "v2", "v3"}));
}

TEST(GridFilter, SwitchingOffKeepsTheOneRowThatMatched) {
  grid_test::GridPtr g;
  g->SetColCount(2);
  g->SetRowCount(4);
  g->SetCellEx(1, 1, "keep");
  g->SetCellEx(1, 2, "drop");
  g->SetCellEx(1, 3, "drop");
  g->Filter()->Add() = TFilterData{1, "keep", true};
  g->SetFilterActive(true);
  EXPECT_EQ(grid_test::column(*g, 1), (std::vector<std::string>{"", "keep"}));
  g->SetFilterActive(false);
  // The matching row is a real one: it stays.
  EXPECT_EQ(grid_test::column(*g, 1), (std::vector<std::string>{"", "keep", "drop", "drop"}));
}

TEST(GridFilter, NoDataRowsRaiseNoProgress) {
  grid_test::GridPtr g;
  g->SetRowCount(2);
  g->SetFixedFooters(1);  // a header and a footer, no data row
  int events = 0;
  g->OnFilterProgress = [&](vcl::TObject*, int16_t) { ++events; };
  g->Filter()->Add() = TFilterData{0, "x", true};
  // Two rows less a header and a footer leave none to test, so there is no percentage to report.
  g->ApplyFilter();
  EXPECT_EQ(events, 0);
  EXPECT_EQ(g->RowCount(), 2);
}

}  // namespace
