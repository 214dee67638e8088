// GridView without a display: the option table, settings by path, the
// tab-separated cells, the dump and its escaping, and the refusals.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/grid_view/grid_text.h"
#include "apps/grid_view/grid_view_options.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::runProgram;

// Runs the built program as a child process with the display variables taken out of its
// environment, and judges it by exit status, output and the dump it writes. Input files and the
// dump share one temporary directory, which each test gets anew with its fixture, so dump() has to
// follow a run that was told to write dump.txt there. The splitting and escaping of cells are
// tested apart from this, by direct calls.
class GridViewProgram : public ::testing::Test {
 protected:
  std::string file(const std::string& name, const std::string& text) {
    return dir.write(name, text).string();
  }
  testing_support::ProgramRun run(std::vector<std::string> args) {
    // The list is taken by value, so putting the program's path in front leaves the caller's
    // arguments as they were; the tables below still name a case by args[0].
    args.insert(args.begin(), GRID_VIEW_PROGRAM);
    return runProgram(args, testing_support::environmentWithout({"DISPLAY=", "WAYLAND_DISPLAY="}),
                      std::chrono::seconds(30));
  }
  std::string dump() { return testing_support::readFile(dir.path() / "dump.txt"); }
  testing_support::TempDir dir;
};

TEST_F(GridViewProgram, SettingsCellsAndTheDump) {
  // The second line has four fields and so sets the column count; the shorter rows are filled up
  // with empty cells, "r2" being dumped with three tabs after it. The lone carriage return belongs
  // to its cell and comes out as a backslash and an r.
  const std::string tsv = file("cells.tsv", "H0\tH1\tH2\nr1\ta\\b\tc\r\tlast\nr2\n");
  const auto r = run({"--set", "Options=[goColSizing,goRangeSelect]", "--set",
                      "MouseActions.RowSelect=True", "--set", "DefaultColWidth=80", "--set",
                      "FixedRows=2", "--tsv", tsv, "--exit", "--dump", dir.str() + "/dump.txt"});
  ASSERT_EQ(r.status, 0) << r.output;
  // With two fixed rows and one fixed column, the current cell is the first one outside them:
  // column 1, row 2.
  EXPECT_EQ(dump(),
            "rows 3 cols 4 fixed 2 1\n"
            "current 1 2\n"
            "widths 80 80 80 80\n"
            "heights 21 21 21\n"
            "H0\tH1\tH2\t\n"
            "r1\ta\\\\b\tc\\r\tlast\n"
            "r2\t\t\t\n");
}

TEST_F(GridViewProgram, DelimitedFilesAndSpreadsheets) {
  // The quotes keep the delimiter inside the second field, so the line gives "a" and "b|c". The
  // tab expected after "2" below also shows that the carriage return did not stay in the cell.
  const std::string csv = file("t.csv", "a|\"b|c\"\r\n1|2\r\n");
  const auto r = run({"--set", "FixedRows=0", "--set", "FixedCols=0", "--delimiter", "|", "--csv",
                      csv, "--exit", "--dump", dir.str() + "/dump.txt"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(dump().find("a\tb|c\t"), std::string::npos) << dump();
  EXPECT_NE(dump().find("1\t2\t"), std::string::npos) << dump();
  const struct {
    std::vector<std::string> args;
    std::string message;
  } failures[] = {
      {{"--xls", "book.xls", "--exit"}, "Excel OLE server not found"},
      {{"--csv", dir.str() + "/missing.csv", "--exit"}, "Cannot open file " + dir.str() + "/missing.csv"},
      {{"--delimiter", "ab"}, "--delimiter takes one character or TAB"},
  };
  for (const auto& f : failures) {
    const auto failed = run(f.args);
    EXPECT_EQ(failed.status, 2) << f.args[0];
    EXPECT_NE(failed.output.find(f.message), std::string::npos) << failed.output;
  }
}

TEST_F(GridViewProgram, Refusals) {
  // 2000 tabs separate 2001 empty fields, the count the refusal has to name.
  const std::string wide = file("wide.tsv", std::string(2000, '\t') + "\n");
  const struct {
    std::vector<std::string> args;
    // A TSV file that cannot be read gives 1, the other refusals here 2. /dev/zero opens but never
    // ends, so the program must give up on it by itself.
    int status;
    std::string message;
  } cases[] = {
      {{"--bogus"}, 2, "unknown option \"--bogus\""},
      {{"--tsv"}, 2, "--tsv needs FILE"},
      {{"--set", "=1"}, 2, "--set takes PATH=VALUE"},
      {{"--set", "MouseActions.Nothing=True", "--exit"}, 2, "no published property"},
      {{"--set", "MouseActions.RowSelect=Perhaps", "--exit"}, 2, "cannot take \"Perhaps\""},
      {{"--set", "DefaultColWidth=wide", "--exit"}, 2, "cannot take \"wide\""},
      {{"--tsv", dir.str() + "/missing.tsv", "--exit"}, 1, "cannot read"},
      {{"--tsv", "/dev/zero", "--exit"}, 1, "cannot read"},
      {{"--tsv", wide, "--exit"}, 2, "2001 columns"},
      {{"--editor", "1=edBogus"}, 2, "no editor kind \"edBogus\""},
      {{"--editor", "x=edNumeric"}, 2, "--editor takes COL=KIND"},
      {{"--items", "=a,b"}, 2, "--items takes COL=a,b,c"},
      {{"--decimal", ",,"}, 2, "--decimal takes one character"},
  };
  for (const auto& c : cases) {
    const auto r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
  const auto help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  // Walks the program's own option table, so an option added there is checked against the help
  // text without a change here.
  for (const auto& row : grid_view::OptionTable())
    EXPECT_NE(help.output.find(std::string(row.name)), std::string::npos) << row.name;
}

TEST(GridViewText, TabSeparatedLinesAndEscapedCells) {
  using grid_view::TsvRows;
  // An empty line is a row of one empty field, a trailing tab adds an empty last field, and the
  // final line feed starts no further row. Only the line feed ends a line: a carriage return
  // before it stays in the field.
  const struct {
    std::string text;
    TsvRows rows;
  } cases[] = {
      {"", {}},
      {"a", {{"a"}}},
      {"a\tb\n", {{"a", "b"}}},
      {"a\n\nb\t\n", {{"a"}, {""}, {"b", ""}}},
      {"x\r\ny", {{"x\r"}, {"y"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(grid_view::SplitTsv(c.text), c.rows) << c.text;
  // "\\t" is a backslash and a letter t; it comes back as those two characters, not as a tab, only
  // if the backslash itself is escaped.
  for (const std::string cell : {"", "plain", "a\\b", "\t\r\n", "\\t", "end\\"}) {
    const std::string escaped = grid_view::EscapeCell(cell);
    EXPECT_EQ(escaped.find_first_of("\t\r\n"), std::string::npos);
    EXPECT_EQ(grid_view::UnescapeCell(escaped), cell);
  }
  EXPECT_EQ(grid_view::EscapeCell("a\\b\tc\r\n"), "a\\\\b\\tc\\r\\n");
}

}  // namespace
