// The database file: failures to open it (a FIFO or a folder in its place
// among them), and other processes writing it while table objects are open
// here.

#include <gmock/gmock.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/sqlite_connection.h"
#include "tests/platform/db/db_test_util.h"
#include "tests/support/fifo.h"

namespace db_test {
namespace {

using db::EDatabaseError;
using ::testing::HasSubstr;

class DatabaseTest : public DbTest {};

// A list of values makes its own text for each length of the list, and a
// filter holds its values: what a connection keeps prepared must not grow
// with every text ever run.
TEST_F(DatabaseTest, ThePreparedStatementsKeptStayBounded) {
  testing_support::TempDir dir;
  auto conn = db::detail::Connection::open((dir.path() / "kept.db").string(), 1000);
  auto prepared = [&] {
    int n = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(conn->handle(), nullptr); s;
         s = sqlite3_next_stmt(conn->handle(), s))
      ++n;
    return n;
  };
  // SELECT <tag> WHERE '7' IN (?, ...): one row when run.
  auto run = [&](int tag, int values) {
    std::string sql = "SELECT " + std::to_string(tag) + " WHERE '7' IN (?";
    for (int i = 1; i < values; ++i) sql += ", ?";
    sql += ")";
    db::detail::Statement statement = conn->prepare(sql);
    statement.bindAll(std::vector<db::detail::Value>(static_cast<size_t>(values),
                                                     db::detail::Value::text("7")));
    return statement.step();
  };
  for (int tag = 1; tag <= 3000; ++tag) ASSERT_TRUE(run(tag, 1)) << tag;
  for (int values = 2; values <= 800; values += 3) ASSERT_TRUE(run(0, values)) << values;
  EXPECT_LE(prepared(), 1024);
  // Those let go are prepared again when run again.
  for (int values : {1, 2, 299, 800}) EXPECT_TRUE(run(1, values)) << values;
}

TEST_F(DatabaseTest, OpenFailuresRaiseAClearError) {
  testing_support::TempDir dir;
  dir.write("plain", "not a folder");
  dir.write("damaged/Vantorel.db", std::string(8192, 'x'));
  fs::create_directories(dir.path() / "locked");

  // A database file that another connection holds locked (no WAL yet, so
  // switching it to WAL needs the lock).
  std::string lockedFile = (dir.path() / "locked" / "Vantorel.db").string();
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(lockedFile.c_str(), &raw), SQLITE_OK);
  std::unique_ptr<sqlite3, db::detail::SqliteCloser> holder(raw);
  ASSERT_EQ(
      sqlite3_exec(holder.get(), "CREATE TABLE t(x); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1);",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);

  // Files that are no regular files: SQLite would open them as they are
  // and fail later on, with no word of why (a FIFO: "disk I/O error").
  fs::create_directories(dir.path() / "fifo");
  testing_support::Fifo fifo((dir.path() / "fifo" / "Vantorel.db").string(),
                             std::chrono::seconds(30));
  fs::create_directories(dir.path() / "folder" / "Vantorel.db");
  dir.write("wal/Vantorel.db", "");
  testing_support::Fifo wal((dir.path() / "wal" / "Vantorel.db-wal").string(),
                            std::chrono::seconds(30));

  struct Case {
    std::string folder;
    std::string why;
  };
  const Case cases[] = {
      {(dir.path() / "plain" / "database").string() + "/", "unable to open database file"},
      {"/proc/", "unable to open database file"},  // a folder no one can write, root included
      {(dir.path() / "damaged").string() + "\\", "file is not a database"},
      {(dir.path() / "locked").string() + "\\", "database is locked"},
      {(dir.path() / "fifo").string() + "/", "a FIFO, not a regular file"},
      {(dir.path() / "folder").string() + "/", "a folder, not a regular file"},
      {(dir.path() / "wal").string() + "/",
       "its file \"" + wal.path() + "\" is a FIFO, not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    TDatabase database;
    database.SetDatabaseName(c.folder);
    database.SetBusyTimeout(50);
    try {
      database.Open();
      ADD_FAILURE() << "opened";
    } catch (const EDatabaseError& e) {
      EXPECT_THAT(e.Message(), HasSubstr("Cannot open the database \"" + database.FileName()));
      EXPECT_THAT(e.Message(), HasSubstr(c.why));
    }
    EXPECT_FALSE(database.Connected());

    // A table on it fails the same way.
    TTable table;
    table.SetDatabase(&database);
    table.SetTableName("AlertingServers");
    EXPECT_THROW(table.Open(), EDatabaseError);
    EXPECT_FALSE(table.Active());
  }
}

TEST_F(DatabaseTest, AnotherProcessWritesWhileTablesAreOpen) {
  TTable alerts;
  openTable(alerts, "AlertingServers");
  addRow(alerts, {"D\\\\A", "\\\\A", "D", "", "", "", "", "False"});
  addRow(alerts, {"D\\\\B", "\\\\B", "D", "", "", "", "", "False"});
  alerts.First();  // a cursor in the middle of a walk holds nothing open
  const std::string file = database_.FileName();

  int status = -1;
  std::string out = sqliteTool(
      file,
      "INSERT INTO AlertingServers (ConectDomainServer, Accepted) VALUES ('D\\\\C', 'False');\n"
      "UPDATE AlertingServers SET Accepted = 'True' WHERE AlertRef = 2;\n"
      "SELECT ConectDomainServer FROM AlertingServers WHERE AlertRef = 1;",
      &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "D\\\\A\n");
  // No read transaction is left open: a checkpoint can take the whole log.
  EXPECT_EQ(sqliteTool(file, "PRAGMA wal_checkpoint(TRUNCATE);").substr(0, 2), "0|");

  alerts.Next();
  EXPECT_EQ(current(alerts, "Accepted"), "True");
  alerts.Next();
  EXPECT_EQ(current(alerts, "ConectDomainServer"), "D\\\\C");
  EXPECT_EQ(current(alerts, "ConnectDomain"), "");  // the column's default
  alerts.Next();
  EXPECT_TRUE(alerts.Eof());

  // The other way round: what is posted here is there for the other process.
  addRow(alerts, {"D\\\\E"});
  alerts.FlushBuffers();
  EXPECT_EQ(sqliteTool(file, "SELECT count(*) FROM AlertingServers;"), "4\n");
}

TEST_F(DatabaseTest, TablesWithOnlyAFolderNameShareOneDatabaseObject) {
  // A folder that no database object of the program names, as a small
  // program's table or a dialog's own table object would open.
  fs::path other = dir_.path() / "Other";
  fs::create_directories(other);
  TDatabase* made = db::findDatabase(other.string() + "/");
  made->CreateTable(knockDef());
  TTable first, second;
  first.SetDatabaseName(other.string() + "/");
  second.SetDatabaseName((dir_.path() / "other").string() + "\\");  // the same folder, as typed
  for (TTable* t : {&first, &second}) {
    t->SetTableName("DoubleKnock.DB");
    t->Open();
  }
  EXPECT_EQ(first.Database(), made);
  EXPECT_EQ(second.Database(), made);
  addRow(first, {"A"});
  EXPECT_EQ(second.RecordCount(), 1);
  EXPECT_EQ(fs::path(made->FileName()), other / "Vantorel.db");
}

}  // namespace
}  // namespace db_test
