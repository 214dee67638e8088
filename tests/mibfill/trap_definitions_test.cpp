/*
 * Holds the built-in trap definition table to its known content from three sides: a digest over
 * the joined text of the rows, the order and size of the runs of equal manufacturer and pattern,
 * and the format and uniqueness of the single rows. The digest tells that something changed but
 * not where; the other two tests help to find the place. A deliberate change of a row needs a new
 * digest, and a new count or run where those move too.
 */
#include "mibfill/trap_definitions.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/mibfill/mibfill_test_util.h"

namespace {

using mibfill::builtInTrapDefinitions;
using mibfill_test::sha256Hex;

TEST(TrapDefinitions, RowsAreExactlyTheBuiltInList) {
  auto rows = builtInTrapDefinitions();
  ASSERT_EQ(rows.size(), 308u);
  // Every byte of every text, in order: a lost trailing space or a changed
  // row shows here.
  std::string joined;
  // Tabs and newlines mark the borders, so text that slips from one field into the next changes
  // the digest as well.
  for (const auto& row : rows) {
    if (!joined.empty()) joined += '\n';
    joined.append(row.Manu).append("\t").append(row.Enterprise).append("\t");
    joined.append(row.Trap).append("\t").append(row.Descrp);
  }
  EXPECT_EQ(sha256Hex(joined), "f602668b366c851204b4d456cc55997c63170a5e848f9909c6fb20555bc8fba2");
}

TEST(TrapDefinitions, RowsComeInRunsOfOneManufacturerAndPattern) {
  struct Run {
    std::string Manu;
    std::string Enterprise;
    size_t Count;
  };
  const std::vector<Run> expected = {
      {"Dell", "1.3.6.1.4.1.674.10892.1*", 16}, {"HP", "1.3.6.1.4.1.795.4.1*", 24},
      {"HP", "1.3.6.1.4.1.11.2.23*", 1},        {"HP", "1.3.6.1.4.1.16.1.1.200*", 22},
      {"HP", "1.3.6.1.4.1.11.2.23*", 1},        {"HP", "1.3.6.1.4.1.11.2.23.6*", 8},
      {"HP", "1.3.6.1.4.1.11.2.23*", 155},      {"Compaq", "1.3.6.1.4.1.36.2.15.21*", 9},
      {"IBM", "1.3.6.1.4.1.2.6.71*", 72},
  };
  std::vector<Run> runs;
  for (const auto& row : builtInTrapDefinitions()) {
    // A change of either field opens a run, so equal rows that are not neighbours stay apart:
    // 1.3.6.1.4.1.11.2.23* appears as runs of 1, 1 and 155.
    if (runs.empty() || runs.back().Manu != row.Manu || runs.back().Enterprise != row.Enterprise)
      runs.push_back({std::string(row.Manu), std::string(row.Enterprise), 0});
    ++runs.back().Count;
  }
  ASSERT_EQ(runs.size(), expected.size());
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].Manu, expected[i].Manu) << "run " << i + 1;
    EXPECT_EQ(runs[i].Enterprise, expected[i].Enterprise) << "run " << i + 1;
    EXPECT_EQ(runs[i].Count, expected[i].Count) << "run " << i + 1;
  }
}

TEST(TrapDefinitions, EveryRowIsWellFormedAndUnique) {
  const std::regex pattern(R"([0-9]+(\.[0-9]+)+\*)");
  const std::regex trap(R"([0-9]{1,6})");
  std::set<std::pair<std::string_view, std::string_view>> seen;
  for (const auto& row : builtInTrapDefinitions()) {
    std::string where = std::string(row.Enterprise) + " / " + std::string(row.Trap);
    EXPECT_TRUE(std::regex_match(row.Enterprise.begin(), row.Enterprise.end(), pattern)) << where;
    EXPECT_TRUE(std::regex_match(row.Trap.begin(), row.Trap.end(), trap)) << where;
    EXPECT_FALSE(row.Manu.empty()) << where;
    EXPECT_FALSE(row.Descrp.empty()) << where;
    // Manu is not part of the key, so two manufacturers may not share a pattern and trap number
    // either.
    EXPECT_TRUE(seen.emplace(row.Enterprise, row.Trap).second) << "twice: " << where;
  }
}

}  // namespace
