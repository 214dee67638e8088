/*
 * Checks the creation of the database's tables and indexes against a real SQLite file, seen from
 * two sides. Tables are made through a db::TDatabase, and the file is then read by the separate
 * sqlite3 program, so the engine's own database layer does not vouch for itself. A hand-written
 * list of tables and fields is the yardstick for names, order, types and keys. Each test works on
 * a database in a temporary folder of its own. Rows written by a test are flushed before the tool
 * reads them, and the database is closed before the tool changes the file.
 */
#include "engine/schema/database_schema.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/db/table.h"
#include "tests/support/temp_dir.h"

// POSIX leaves this declaration to the program; it passes the test's own environment on to
// sqlite3.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The layouts as the rest of the system relies on them: table name, then its
// fields in position order; ":int" marks an integer field.
struct ExpectedTable {
  const char* name;
  // Separated by single spaces. The first name is the table's integer primary key and needs no
  // mark; the others are TEXT unless marked.
  const char* fields;
};

// The order counts: it is compared entry by entry with tableDefinitions() and with the list
// createMissingTables() returns. Spellings are compared exactly, so an odd one here must match the
// schema's.
const ExpectedTable kExpected[] = {
    {"CurrentMonitoringItems",
     "MonitorRef ServerDomainName ServerName DomainName MonitorType Def1 Def2 Def3 Def4 Def5"},
    {"AlertingServers",
     "AlertRef ConectDomainServer ConectServer ConnectDomain Time Date AlertType Responce Accepted "
     "AlertMonitorRef"},
    {"AlertingMonitors", "TableRef monitemref"},
    {"DoubleKnock", "TableRef KnockDomainServer KnockServer KnockDomain MonitorRef KnockCount:int"},
    {"EventLogChecked", "TableRef EvnDomainServer EvnServer EvnDomain EvnLastChecked"},
    {"MaintenanceMode", "TableRef ServerDomainName ServerName MaintDomain"},
    {"OverView",
     "TableRef ServerDomainName OverServer OverDomain OverStatus OverAlert OverAlertTime"},
    {"ConnectAs",
     "TableRef ConectDomainServer ConnectAsServer ConnectAsDomain ConnectAsUser ConnectAsPassword"},
    {"SystemInfo", "TableRef ServerDomainName ServerName SysDomain SysType SysOS SysComment"},
    {"GenericDevice",
     "TableRef DeviceHostName DeviceDomain DeviceAddress DeviceCategory DeviceImage:int"},
    {"Notifications",
     "TableRef NotDomainServer NotServer NotDomain NotType NotDef1 NotDef2 NotDef3 NotDef4 NotDef5 "
     "NotDef6 NotDef7 NotDef8 NotDef9 NotDef10"},
    {"MonitoringItemsRepository", "TableRef MonItemsRepName MonItemsRepComment"},
    {"MonitoringItemsRepositoryItems",
     "TableRef MonRepItemName MonRepItemType MonRepDef1 MonRepDef2 MonRepDef3 MonRepDef4 "
     "MonRepDef5"},
    {"NotificationItemsRepository", "TableRef NotItemsRepName NotItemsRepComment"},
    {"NotificationItemsRepositoryItems",
     "TableRef NotRepItemName NotRepItemType NotRepDef1 NotRepDef2 NotRepDef3 NotRepDef4 "
     "NotRepDef5 NotRepDef6 NotRepDef7 NotRepDef8 NotRepDef9 NotRepDef10"},
    {"SNMPData", "TableRef Manu Enterprise Trap Descrp UserAdded"},
};

// An empty part in the middle is kept, but a separator at the end adds none:
// "0|TableRef|INTEGER|0||1" gives six parts, and output ending in a newline gives no empty last
// row.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

// Runs the sqlite3 command-line tool on the file: its standard output, and a
// test failure when it does not end with status 0.
std::string sqliteTool(const fs::path& file, const std::string& sql) {
  int out[2];
  if (pipe(out) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The order matters: the write end must become standard output before the child closes its
  // original descriptors. Standard error is not redirected, so the tool's messages are not part of
  // the returned text.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  std::string fileName = file.string();
  std::vector<char*> argv{const_cast<char*>("sqlite3"),
                          const_cast<char*>("-batch"),
                          const_cast<char*>("-separator"),
                          const_cast<char*>("|"),
                          fileName.data(),
                          const_cast<char*>(sql.c_str()),
                          nullptr};
  pid_t pid = 0;
  // The spawn call returns the error number itself instead of setting errno, and looks for sqlite3
  // on the PATH.
  int rc = posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write end, or the read loop below would never see the end of the
  // output.
  close(out[1]);
  std::string output;
  if (rc == 0) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) output.append(buffer, n);
  }
  close(out[0]);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start sqlite3: " << rc;
    return {};
  }
  int status = 0;
  // Waiting comes after the pipe is drained; a child with more output than the pipe holds would
  // otherwise block and never end.
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sql << "\n" << output;
  return output;
}

class SchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_.path() / "database");
    // The database name is a folder with a closing backslash, in the Windows manner; the tests
    // find the SQLite file inside that folder.
    database_.SetDatabaseName((dir_.path() / "database").string() + "\\");
    file_ = dir_.path() / "database" / "Vantorel.db";
  }

  // Members are destroyed in reverse order, so the database object goes before the temporary
  // folder it works in.
  testing_support::TempDir dir_;
  db::TDatabase database_;
  fs::path file_;
};

TEST_F(SchemaTest, DefinitionsListEveryTableInOrder) {
  const auto& defs = engine::schema::tableDefinitions();
  // Stops here on a different count, since the loop indexes both lists together.
  ASSERT_EQ(defs.size(), std::size(kExpected));
  for (size_t i = 0; i < defs.size(); ++i) EXPECT_EQ(defs[i].Name, kExpected[i].name);
}

TEST_F(SchemaTest, FreshDatabaseGetsEveryTableWithItsFields) {
  std::vector<std::string> created = engine::schema::createMissingTables(database_);
  std::vector<std::string> allNames;
  for (const auto& t : kExpected) allNames.push_back(t.name);
  EXPECT_EQ(created, allNames);

  // SQLite's own tables, such as the sqlite_sequence that AUTOINCREMENT brings, are left out.
  // ORDER BY name compares bytes, as std::sort does on the expected names.
  std::string listed =
      sqliteTool(file_,
                 "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                 "ORDER BY name;");
  std::vector<std::string> sorted = allNames;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(split(listed, '\n'), sorted);

  for (const ExpectedTable& table : kExpected) {
    SCOPED_TRACE(table.name);
    // cid|name|type|notnull|dflt_value|pk
    std::vector<std::string> rows =
        split(sqliteTool(file_, std::string("PRAGMA table_info('") + table.name + "');"), '\n');
    std::vector<std::string> fields = split(table.fields, ' ');
    ASSERT_EQ(rows.size(), fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      std::vector<std::string> cols = split(rows[i], '|');
      ASSERT_EQ(cols.size(), 6u) << rows[i];
      std::string name = fields[i];
      std::string type = "TEXT";
      std::string pk = "0";
      // Field 0 is the key. For a marked field the four characters of ":int" are cut off:
      // "KnockCount:int" must be a column KnockCount of type INTEGER with pk 0.
      if (i == 0) {
        type = "INTEGER";
        pk = "1";
      } else if (name.ends_with(":int")) {
        name.resize(name.size() - 4);
        type = "INTEGER";
      }
      EXPECT_EQ(cols[0], std::to_string(i));
      EXPECT_EQ(cols[1], name);  // exact, case included
      EXPECT_EQ(cols[2], type) << name;
      EXPECT_EQ(cols[5], pk) << name;
    }
    // References are never reused: field 0 counts up past deleted rows.
    std::string sql = sqliteTool(
        file_, std::string("SELECT sql FROM sqlite_master WHERE name = '") + table.name + "';");
    EXPECT_NE(sql.find("AUTOINCREMENT"), std::string::npos) << sql;
  }

  // Each row is the place in the index, the column's position in the table, and its name. The
  // server comes first and the monitor type second, so the index also serves a search by server
  // alone.
  EXPECT_EQ(sqliteTool(file_, "PRAGMA index_info('CurrentMonitoringItems.ByServerType');"),
            "0|1|ServerDomainName\n1|4|MonitorType\n");
  // Beside it, the indexes that keep the pass's per-item locates and the
  // reads of the open alerts from walking whole tables (the double-knock one
  // compares as its locate does), and the three the console's redraw of a
  // few systems reads by.
  EXPECT_EQ(sqliteTool(file_,
                       "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql NOT NULL;"),
            "11\n");
  EXPECT_EQ(sqliteTool(file_, "PRAGMA index_info('CurrentMonitoringItems.ByName');"),
            "0|2|ServerName\n");
  EXPECT_EQ(sqliteTool(file_, "PRAGMA index_info('AlertingServers.ByAccepted');"),
            "0|8|Accepted\n");
  EXPECT_NE(sqliteTool(file_, "SELECT sql FROM sqlite_master WHERE name = 'DoubleKnock.ByItem';")
                .find("\"MonitorRef\" COLLATE NOCASE"),
            std::string::npos);

  // The index is usable by name through a table object.
  db::TTable items;
  items.SetDatabase(&database_);
  items.SetTableName("CurrentMonitoringItems.DB");
  items.SetIndexName(std::string(engine::schema::kByServerTypeIndex));
  EXPECT_NO_THROW(items.Open());
}

TEST_F(SchemaTest, CreatingAgainChangesNothingAndRestoresOnlyWhatIsMissing) {
  engine::schema::createMissingTables(database_);
  db::TTable snmp;
  snmp.SetDatabase(&database_);
  snmp.SetTableName("SNMPData");
  snmp.Open();
  snmp.Append();
  // Fields 1 and 5 are Manu and UserAdded; field 0, the key, is left for the database to number.
  snmp.Fields[1].SetAsString("Vendor");
  snmp.Fields[5].SetAsString("True");
  snmp.Post();
  snmp.Close();
  // The dump is taken by another process, which sees only what has reached the file.
  database_.FlushBuffers();
  const std::string dump = sqliteTool(file_, ".dump");

  // An empty list means no table was missing, and the equal dump shows that neither schema nor
  // rows changed.
  EXPECT_TRUE(engine::schema::createMissingTables(database_).empty());
  EXPECT_EQ(sqliteTool(file_, ".dump"), dump);

  // A table and the index dropped behind the database's back come back
  // empty; the others keep their rows.
  database_.Close();
  // The index name contains a dot, so it needs quotes; without them SQLite would read it as an
  // index in a schema called CurrentMonitoringItems.
  sqliteTool(file_, "DROP TABLE OverView; DROP INDEX \"CurrentMonitoringItems.ByServerType\";");
  // The result names tables only: the index is restored too, as checked at the end, but is not
  // listed.
  EXPECT_EQ(engine::schema::createMissingTables(database_), std::vector<std::string>{"OverView"});
  database_.Close();
  EXPECT_EQ(sqliteTool(file_, "SELECT count(*) FROM OverView;"), "0\n");
  EXPECT_EQ(sqliteTool(file_, "SELECT Manu, UserAdded FROM SNMPData;"), "Vendor|True\n");
  EXPECT_NE(sqliteTool(file_, "PRAGMA index_list('CurrentMonitoringItems');").find("ByServerType"),
            std::string::npos);
}

}  // namespace
