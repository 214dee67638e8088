// Delimited files loaded into the grid: where the cells land, the
// detection, the progress, the errors, and the files closed on every way.

#include <dirent.h>
#include <gtest/gtest.h>

#include "platform/vcl/application.h"
#include "tests/grid/grid_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace grid;
using grid_test::GridPtr;
using testing_support::TempDir;
using Row = std::vector<std::string>;

// Writes small delimited files into a temporary directory, loads them into a grid and compares
// cells, counts and messages with literals. rowOf reads a row back as wide as the grid is, so a
// surplus or lacking column shows as a mismatch too, and messageOf turns a thrown error into its
// text. No grid is shared between tests, but the global Screen is, so the test that changes its
// cursor resets it.
Row rowOf(const TSmartGrid& g, int row) {
  Row out;
  for (int c = 0; c < g.ColCount(); ++c) out.push_back(g.GetCellEx(c, row));
  return out;
}

// No fixed cells, one cell: the counts are the file's.
void plain(TSmartGrid& g) {
  g.SetFixedRows(0);
  g.SetFixedCols(0);
  g.SetColCount(1);
  g.SetRowCount(1);
}

// Counts the entries of /proc/self/fd, which include ".", ".." and the descriptor opendir itself
// holds, so only the difference between two calls means anything.
int openFiles() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

// Only rtl::Exception is caught; another type passes through and fails the test. A call that
// returns gives "no error", so a missing throw shows as a wrong message.
std::string messageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const rtl::Exception& e) {
    return e.Message();
  }
  return "no error";
}

// A comma beats a semicolon when both lines hold both, as in a,b;c over 1,2;3. A single line shows
// no delimiter, so a,b stays one cell. Semicolons inside quotes belong to the cell, and a doubled
// quote there reads as one.
TEST(GridCsv, TheDelimiterOfTheFirstTwoLines) {
  TempDir dir;
  const struct {
    const char* content;
    std::vector<Row> rows;
  } cases[] = {
      {"a;b;c\n1;2;3\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
      {"a,b;c\n1,2;3\n", {{"a", "b;c"}, {"1", "2;3"}}},
      {"a,b\n", {{"a,b"}}},
      {"\"x;y\";b\n\"1;2\";\"say \"\"hi\"\"\"\n", {{"x;y", "b"}, {"1;2", "say \"hi\""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    GridPtr g;
    plain(*g);
    g->LoadFromCSV(dir.write("t.csv", c.content).string());
    ASSERT_EQ(g->RowCount(), static_cast<int>(c.rows.size()));
    for (size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(rowOf(*g, static_cast<int>(r)), c.rows[r]);
    EXPECT_EQ(g->Delimiter, '\0');
  }
}

TEST(GridCsv, LineEndsMarkAndAnsiLinesInOneFile) {
  TempDir dir;
  GridPtr g;
  plain(*g);
  g->Delimiter = ';';
  // The leading mark is dropped, and CR LF, a lone CR and LF each end a line. Encoding is judged
  // line by line: \xE9 before a semicolon is not valid UTF-8, so that line is converted, while the
  // third is valid already and kept.
  g->LoadFromCSV(dir.write("t.csv", "\xEF\xBB\xBFx;y\r\ncaf\xE9;1\rz;\xC3\xA9\n").string());
  ASSERT_EQ(g->RowCount(), 3);
  EXPECT_EQ(rowOf(*g, 0), (Row{"x", "y"}));
  EXPECT_EQ(rowOf(*g, 1), (Row{"caf\xC3\xA9", "1"}));
  EXPECT_EQ(rowOf(*g, 2), (Row{"z", "\xC3\xA9"}));
  EXPECT_EQ(g->Delimiter, ';');
  // With OemConvert a line that is not UTF-8 is code page 437.
  g->OemConvert = true;
  g->LoadFromCSV(dir.write("t.csv", "caf\x82;1\n").string());
  EXPECT_EQ(g->GetCellEx(0, 0), "caf\xC3\xA9");
}

TEST(GridCsv, FixedCellsJavaCsvAndInsert) {
  TempDir dir;
  GridPtr g;
  g->SetColCount(2);
  g->SetRowCount(3);
  g->SetFixedRows(1);
  g->SetFixedCols(1);
  g->SaveFixedCells = false;
  g->JavaCSV = true;
  // Without saved fixed cells the file starts at (1, 1): two lines after one fixed row make 3
  // rows, three fields after one fixed column make 4 columns. JavaCSV turns the ~ into a line
  // break inside the cell.
  g->LoadFromCSV(dir.write("t.csv", "one~two,b,c\n1,2,3\n").string());
  EXPECT_EQ(g->GetCellEx(1, 1), "one\r\ntwo");
  EXPECT_EQ(g->GetCellEx(3, 2), "3");
  EXPECT_EQ(g->ColCount(), 4);
  EXPECT_EQ(g->RowCount(), 3);
  // Inserting puts the lines after the rows there are (one line: no
  // delimiter shows, so it is set).
  g->Delimiter = ',';
  g->InputFromCSV(dir.write("more.csv", "x,y\n").string(), true);
  EXPECT_EQ(g->RowCount(), 4);
  EXPECT_EQ(g->GetCellEx(1, 3), "x");
  EXPECT_EQ(g->GetCellEx(1, 1), "one\r\ntwo");
}

TEST(GridCsv, EmptyFileKeepsOneDataRow) {
  TempDir dir;
  for (bool saveFixed : {false, true}) {
    GridPtr g;
    g->SetRowCount(5);
    g->SetFixedRows(1);
    g->SaveFixedCells = saveFixed;
    // No line is read, yet the count goes from 5 to one fixed row plus one data row, with either
    // setting of SaveFixedCells.
    g->LoadFromCSV(dir.write("empty.csv", "").string());
    EXPECT_EQ(g->RowCount(), 2);
    EXPECT_EQ(g->FixedRows(), 1);
  }
}

TEST(GridCsv, ProgressInWholePercents) {
  TempDir dir;
  GridPtr g;
  std::vector<int> seen;
  g->OnFileProgress = [&](vcl::TObject*, int16_t p) { seen.push_back(p); };
  g->LoadFromCSV(dir.write("four.csv", "a\nb\nc\nd\n").string());
  EXPECT_EQ(seen, (std::vector<int>{25, 50, 75, 100}));
  seen.clear();
  std::string many;
  for (int i = 0; i < 300; ++i) many += std::to_string(i) + "\n";
  g->LoadFromCSV(dir.write("many.csv", many).string());
  // 300 lines give 100 calls: the handler runs when the whole percent changes, not for each line.
  ASSERT_EQ(seen.size(), 100u);
  for (int p = 1; p <= 100; ++p) EXPECT_EQ(seen[static_cast<size_t>(p - 1)], p);
}

TEST(GridCsv, FailuresNameTheFileAndCloseIt) {
  TempDir dir;
  GridPtr g;
  const int before = openFiles();
  const std::string missing = (dir.path() / "missing.csv").string();
  EXPECT_EQ(messageOf([&] { g->LoadFromCSV(missing); }), "Cannot open file " + missing);
  EXPECT_EQ(messageOf([&] { g->LoadFromCSV(dir.str()); }), "Cannot open file " + dir.str());
  // A handler that fails halfway: the error reaches the caller, the file
  // is closed and the update bracket too.
  g->OnFileProgress = [](vcl::TObject*, int16_t p) {
    if (p >= 50) throw rtl::Exception("stopped");
  };
  EXPECT_EQ(messageOf([&] { g->LoadFromCSV(dir.write("t.csv", "a\nb\nc\nd\n").string()); }),
            "stopped");
  EXPECT_EQ(g->UpdateCount(), 0);
  EXPECT_EQ(openFiles(), before);
}

TEST(GridCsv, NamesAreWindowsShaped) {
  TempDir dir;
  dir.write("Data/Table.CSV", "a;b\n1;2\n");
  GridPtr g;
  g->LoadFromCSV(dir.str() + "\\data\\table.csv");
  EXPECT_EQ(g->GetCellEx(1, 0), "b");
}

TEST(GridCsv, SpreadsheetsNeedAnAutomationServer) {
  GridPtr g;
  // A cursor other than the default, so that a load ending on crDefault instead of the previous
  // cursor is noticed.
  vcl::Screen->SetCursor(vcl::crHandPoint);
  EXPECT_EQ(messageOf([&] { g->LoadFromXLS("book.xls"); }), "Excel OLE server not found");
  EXPECT_EQ(messageOf([&] { g->LoadXLS("book.xls", "Sheet1"); }), "Excel OLE server not found");
  EXPECT_EQ(vcl::Screen->Cursor(), vcl::crHandPoint);
  vcl::Screen->SetCursor(vcl::crDefault);
}

}  // namespace
