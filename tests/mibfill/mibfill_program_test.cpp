// The Mibfill program itself, run as Kelbrook runs it: a separate process
// without arguments, against an installation folder named by the registry,
// while this process holds the trap reference table open.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/schema/database_schema.h"
#include "mibfill/trap_definitions.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/registry/tregistry.h"
#include "tests/mibfill/mibfill_test_util.h"
#include "tests/platform/db/sqlite_tool.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using db_test::sqliteTool;
using mibfill_test::sha256Hex;
using ::testing::HasSubstr;

// Starts the real program as a child process against a temporary installation and judges it by
// exit code, output and the rows left in SNMPData. The fixture points the registry at its folder,
// creates the tables and keeps one table object open; tests add rows through it, run the program
// and read the rows back through the same object. The registry value is shared between tests, so
// each sets its own before starting the program. The last test builds its table with plain SQL
// instead of the fixture.
struct ProgramRun {
  int exitCode = -1;
  std::string output;  // standard output and standard error
};

// Runs the program and waits for it; a program still running after a minute
// is killed and reported as such.
ProgramRun runMibfill() {
  testing_support::ProgramRun run = testing_support::runProgram(
      {MIBFILL_PROGRAM}, testing_support::environmentWithout({}), std::chrono::seconds(60));
  return {run.status, run.output};
}

void setInstallPath(const std::string& value) {
  reg::TRegistry registry;
  registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
  // The second argument lets the key be created if it is absent. A failed ASSERT leaves only this
  // helper, not the calling test.
  ASSERT_TRUE(registry.OpenKey("\\Software\\Ombrelec\\Vantorel", true));
  ASSERT_TRUE(registry.WriteString("InstallPath", value));
}

// A row of SNMPData as read back: fields 1 to 5.
using Row = std::vector<std::string>;

class MibfillProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder has to exist before the database is opened, because SQLite creates a missing file
    // but not a missing folder.
    fs::create_directories(install_.path() / "database");
    setInstallPath(install_.str() + "/");
    database_.SetDatabaseName(install_.str() + "/database\\");
    database_.Open();
    engine::schema::createMissingTables(database_);
    // Kelbrook keeps its table object open while Mibfill runs.
    snmp_.SetDatabase(&database_);
    snmp_.SetTableName("SNMPData.DB");
    snmp_.Open();
  }

  // Field 0 is the table's automatic key and is left unset, hence the + 1: row[0] goes to field 1
  // and row[4], the user mark, to field 5.
  void add(const Row& row) {
    snmp_.Append();
    for (size_t i = 0; i < row.size(); ++i)
      snmp_.Fields[static_cast<int>(i) + 1].SetAsString(row[i]);
    snmp_.Post();
  }

  std::vector<Row> rows() {
    std::vector<Row> out;
    for (snmp_.First(); !snmp_.Eof(); snmp_.Next()) {
      Row r;
      for (int f = 1; f <= 5; ++f) r.push_back(snmp_.Fields[f].AsString());
      out.push_back(r);
    }
    return out;
  }

  // Members are destroyed in reverse order, so the table and database objects go before the folder
  // that holds their file.
  testing_support::TempDir install_;
  db::TDatabase database_;
  db::TTable snmp_;
};

TEST_F(MibfillProgram, ReplacesEveryRowTheUserDidNotAddAndKeepsTheirs) {
  const std::vector<Row> user = {
      {"Acme", "1.3.6.1.4.1.99999*", "7", "Our own trap", "True"},
      // The same pattern and number as a built-in row: both stay.
      {"Dell", "1.3.6.1.4.1.674.10892.1*", "1204", "Current sensor failed (ours)", "True"},
  };
  add({"Dell", "1.3.6.1.4.1.674.10892.1*", "1204", "stale built-in row", ""});
  add(user[0]);
  // Only the exact text "True" protects a row. Other case, or a blank on either side, counts as
  // not added by the user, so these six rows must disappear.
  for (const char* notExactlyTrue : {"true", "TRUE", "True ", " True", "False", "yes"})
    add({"Old", "1.3.6.1.4.1.1*", "1", std::string("marked ") + notExactlyTrue, notExactlyTrue});
  add(user[1]);

  // The second run starts from the program's own output, which shows that refilling neither
  // doubles the built-in rows nor loses the user's.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ProgramRun result = runMibfill();
    ASSERT_EQ(result.exitCode, 0) << result.output;

    std::vector<Row> all = rows();
    std::vector<Row> userRows, builtIn;
    for (const Row& r : all) (r[4] == "True" ? userRows : builtIn).push_back(r);
    EXPECT_EQ(userRows, user);
    ASSERT_EQ(builtIn.size(), mibfill::kBuiltInTrapCount);
    std::string joined;
    for (const Row& r : builtIn) {
      EXPECT_EQ(r[4], "");
      if (!joined.empty()) joined += '\n';
      joined += r[0] + "\t" + r[1] + "\t" + r[2] + "\t" + r[3];
    }
    // The digest covers four fields of each built-in row, joined by tabs and LFs, and also the
    // order of the rows. Any change to the built-in definitions needs a new value here.
    EXPECT_EQ(sha256Hex(joined),
              "f602668b366c851204b4d456cc55997c63170a5e848f9909c6fb20555bc8fba2");
  }
  EXPECT_THAT(testing_support::readFile(install_.path() / "log" / "mibfill.log"),
              HasSubstr("Refilled \"SNMPData\""));
}

TEST_F(MibfillProgram, AFailurePartWayLeavesTheTableAsItWasAndEndsTheProgram) {
  add({"Acme", "1.3.6.1.4.1.99999*", "7", "Our own trap", "True"});
  add({"Dell", "1.3.6.1.4.1.674.10892.1*", "1204", "built-in", ""});
  add({"HP", "1.3.6.1.4.1.11.2.23*", "5", "built-in too", ""});
  const std::string file = database_.FileName();
  // The trigger lets inserts through until the table holds 40 rows. With three rows at the start
  // and 308 built-in ones to write, the failure comes after many inserts have succeeded, so the
  // old rows survive only if the whole refill is undone.
  ASSERT_EQ(sqliteTool(file,
                       "CREATE TRIGGER refill_breaks BEFORE INSERT ON SNMPData "
                       "WHEN (SELECT count(*) FROM SNMPData) >= 40 "
                       "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END;"),
            "");
  const std::vector<Row> before = rows();

  ProgramRun result = runMibfill();
  EXPECT_NE(result.exitCode, 0);
  EXPECT_THAT(result.output, HasSubstr("the disk is full"));
  EXPECT_EQ(rows(), before);
}

TEST_F(MibfillProgram, AMissingInstallationFolderEndsWithAMessage) {
  add({"Dell", "1.3.6.1.4.1.674.10892.1*", "1204", "built-in", ""});
  const std::vector<Row> before = rows();
  const std::string gone = install_.str() + "/gone/";
  // Only the registry value moves; the fixture's database stays where it was, so the last check
  // would notice a program that worked on it regardless.
  setInstallPath(gone);

  ProgramRun result = runMibfill();
  EXPECT_NE(result.exitCode, 0);
  EXPECT_THAT(result.output, HasSubstr("The installation folder \"" + gone + "\" does not exist"));
  // The program must report the missing folder, not create it.
  EXPECT_FALSE(fs::exists(gone));
  EXPECT_EQ(rows(), before);
}

// A table made by another tool may hold NULL where ours hold "".
TEST(MibfillForeignTable, ARowWithoutUserAddedIsReplaced) {
  testing_support::TempDir install;
  fs::create_directories(install.path() / "database");
  setInstallPath(install.str() + "/");
  const std::string file = (install.path() / "database" / "Vantorel.db").string();
  // In SQL, comparing NULL with 'True' gives NULL, not true, so a delete with a bare "not equal"
  // condition would leave the first row behind.
  ASSERT_EQ(sqliteTool(file,
                       "CREATE TABLE SNMPData (TableRef INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "Manu TEXT, Enterprise TEXT, Trap TEXT, Descrp TEXT, UserAdded TEXT); "
                       "INSERT INTO SNMPData (Manu, UserAdded) VALUES ('no mark', NULL); "
                       "INSERT INTO SNMPData (Manu, UserAdded) VALUES ('mine', 'True');"),
            "");
  ProgramRun result = runMibfill();
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // 309 is the 308 built-in rows plus the user's one; the 0 and 1 show that the unmarked row went
  // and the marked one stayed.
  EXPECT_EQ(sqliteTool(file,
                       "SELECT count(*), sum(Manu = 'no mark'), sum(Manu = 'mine') "
                       "FROM SNMPData;"),
            "309|0|1\n");
}

}  // namespace
