// Differential: Python's csv module writes random tables (",", ";", "|" or
// TAB; quoted fields, doubled quotes, empty fields, the three line ends),
// and the grid loads each as exactly the cells csv.reader reads back: with
// the delimiter set, and detected where no candidate character stands
// inside a field of the first two lines (a file of one line is one field
// per line: its second line is empty, so no candidate is counted alike).

#include <gtest/gtest.h>

#include <sstream>

#include "tests/grid/grid_test_support.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace {

using grid_test::GridPtr;
using testing_support::readFile;
using testing_support::TempDir;

constexpr int kTables = 60;

// Writes t<i>.csv and t<i>.cells (each cell in hexadecimal, a space
// between cells, a line per row) for every table.
constexpr const char* kWriter = R"(import csv, random, sys
seed, delimiter, detect = int(sys.argv[1]), sys.argv[2], sys.argv[3] == '1'
rnd = random.Random(seed)
for t in range(int(sys.argv[4])):
    cols = rnd.randint(1, 6)
    rows = []
    for r in range(rnd.randint(2 if detect else 1, 12)):
        safe = detect and r < 2
        chars = 'abxy 01"\'' + ('' if safe else ',;|\t#') + '\u00e9\u20ac'
        rows.append([''.join(rnd.choice(chars) for _ in range(rnd.randint(0, 7)))
                     for _ in range(cols)])
    end = rnd.choice(['\r\n', '\n', '\r'])
    name = 't%d.csv' % t
    with open(name, 'w', newline='', encoding='utf-8') as f:
        csv.writer(f, delimiter=delimiter, lineterminator=end).writerows(rows)
    with open(name, newline='', encoding='utf-8') as f:
        back = list(csv.reader(f, delimiter=delimiter))
    with open('t%d.cells' % t, 'w') as f:
        for row in back:
            f.write(' '.join(cell.encode().hex() or '-' for cell in row) + '\n')
)";

std::vector<std::vector<std::string>> readCells(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string>& row = rows.emplace_back();
    std::istringstream cells(line);
    std::string hex;
    while (cells >> hex) {
      std::string cell;
      for (size_t i = 0; hex != "-" && i + 1 < hex.size(); i += 2)
        cell += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
      row.push_back(cell);
    }
  }
  return rows;
}

void compareTables(char delimiter, bool detect) {
  TempDir dir;
  dir.write("writer.py", kWriter);
  const auto run = testing_support::runProgram(
      {"/bin/sh", "-c",
       "cd '" + dir.str() + "' && /usr/bin/python3 writer.py " + std::to_string(56 + delimiter) +
           " '" + std::string(1, delimiter) + "' " + (detect ? "1 " : "0 ") + std::to_string(kTables)},
      testing_support::environmentWithout({}), std::chrono::seconds(60));
  ASSERT_EQ(run.status, 0) << run.output;
  for (int t = 0; t < kTables; ++t) {
    const std::string name = "t" + std::to_string(t);
    SCOPED_TRACE(name + ":\n" + readFile(dir.path() / (name + ".csv")));
    const auto expected = readCells(readFile(dir.path() / (name + ".cells")));
    GridPtr g;
    g->SetFixedRows(0);
    g->SetFixedCols(0);
    g->Delimiter = detect ? '\0' : delimiter;
    g->LoadFromCSV((dir.path() / (name + ".csv")).string());
    ASSERT_EQ(g->RowCount(), static_cast<int>(expected.size()));
    for (int r = 0; r < g->RowCount(); ++r) {
      const auto& row = expected[static_cast<size_t>(r)];
      for (int c = 0; c < g->ColCount(); ++c) {
        const std::string want = c < static_cast<int>(row.size()) ? row[static_cast<size_t>(c)] : "";
        EXPECT_EQ(g->GetCellEx(c, r), want) << "row " << r << " column " << c;
      }
      EXPECT_GE(g->ColCount(), static_cast<int>(row.size()));
    }
  }
}

TEST(GridCsvPeer, TablesOfPythonsCsvWithTheDelimiterSet) {
  for (char d : {',', ';', '|', '\t'}) {
    SCOPED_TRACE(std::string("delimiter ") + d);
    compareTables(d, false);
  }
}

TEST(GridCsvPeer, TablesOfPythonsCsvWithTheDelimiterDetected) {
  for (char d : {',', ';', '|', '\t'}) {
    SCOPED_TRACE(std::string("delimiter ") + d);
    compareTables(d, true);
  }
}

}  // namespace
