// What the notification manager costs on a table of 10,000 other rows: the
// load of one system's set (eight rows) and its save (the eight rows
// deleted and eight inserted in one transaction), beside the same work done
// with plain SQL statements through the SQLite library on the same file.
// And its e-mail "Test" to 20 addresses (aiosmtpd; one connection per
// message, as every alert mail), beside Python's smtplib sending the same
// 20 messages over one connection, in the same run.

#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/mail_peers.h"
#include "console/notification_manager_form.h"
#include "console/notification_store.h"
#include "console/preferences_form.h"
#include "mail/smtp_component.h"
#include "platform/runtime/log.h"
#include "engine/schema/database_schema.h"
#include "platform/db/database.h"
#include "platform/db/table.h"

namespace {

// Times three jobs each in two ways: loading a set, saving a set and sending twenty mails. The
// fixtures are function-local statics, so the database and the mail server come up at first use
// and serve the benchmarks that follow. Setup stores the set for kKey beside the filler rows; each
// save then puts eight rows in place of eight, which leaves the table at the same size for
// whatever runs next. The plain SQL pair works through a second connection to the same file while
// the first one stays open.
constexpr int kOtherRows = 10000;

const console::NotificationSetKey kKey = console::NotificationSetKey::System("\\\\PC42", "DOM");

// The set the manager writes for the key: eight action types.
std::vector<engine::NotificationRow> keySet() {
  // These settings must give eight rows: both load benchmarks throw on another count.
  console::NotificationSettings s;
  s.addresses = {"ann@example.test", "bob@example.test"};
  s.subject = "Alert";
  s.body = "At <%AlertTime%> on <%AlertDate%>: <%AlertResult%>";
  s.soundFile = "C:\\alarm.wav";
  s.visual = console::VisualAlert::Alert;
  s.names = {"ADMIN"};
  s.webPage = "status.htm";
  s.logFolder = "C:\\logs";
  s.reboot = true;
  s.service = console::ServiceAction::Restart;
  return console::actionRows(s, kKey);
}

struct Setup {
  Setup() {
    // mkdtemp replaces the six X's in place, so the pattern has to be a writable string.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantorel-bench-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    database.SetDatabaseName(folder + "/");
    database.Open();
    engine::schema::createMissingTables(database);
    notifications.SetDatabase(&database);
    notifications.SetTableName("Notifications");
    notifications.Open();
    // 1,000 other systems with ten rows each.
    database.StartTransaction();
    // Ten rows in a row share a system and run through the types: i = 57 gives \\SRV5 with type
    // index 7, and the last, i = 9999, gives \\SRV999 with index 9. No filler system equals the
    // key's \\PC42, so the set looked for stays at eight rows.
    for (int i = 0; i < kOtherRows; ++i) {
      const std::string system = "\\\\SRV" + std::to_string(i / 10);
      notifications.Append();
      notifications.Fields[1].SetAsString("DOM" + system);
      notifications.Fields[2].SetAsString(system);
      notifications.Fields[3].SetAsString("DOM");
      notifications.Fields[4].SetAsString(engine::kNotificationTypes[i % 10]);
      notifications.Fields[5].SetAsString("value " + std::to_string(i));
      notifications.Post();
    }
    database.Commit();
    // The flag is false here, where the key has no rows yet; BM_SaveSet passes true because this
    // call has stored the set.
    console::saveNotificationSet(database, notifications, kKey, false, keySet());
  }
  // The table closes before its database, and both before their folder goes. The error_code
  // overload reports a failed removal without throwing out of the destructor.
  ~Setup() {
    notifications.Close();
    database.Close();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  std::string folder;
  db::TDatabase database;
  db::TTable notifications;
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_LoadSet(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    // The rows are counted in each pass, so a load that finds the wrong set stops the run instead
    // of giving a time.
    auto rows = console::loadNotificationSet(s.notifications, kKey);
    if (rows.size() != 8) throw std::runtime_error("wrong set");
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_LoadSet)->Unit(benchmark::kMillisecond);

void BM_SaveSet(benchmark::State& state) {
  Setup& s = setup();
  const auto rows = keySet();
  for (auto _ : state) console::saveNotificationSet(s.database, s.notifications, kKey, true, rows);
}
BENCHMARK(BM_SaveSet)->Unit(benchmark::kMillisecond);

// The same two jobs as plain SQL on a connection of its own.
class Sql {
 public:
  Sql() {
    const std::string file = setup().database.FileName();
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      throw std::runtime_error("cannot open " + file);
    // Two connections share the file, so a lock held by the other one is waited for, up to five
    // seconds, before SQLite reports busy.
    sqlite3_busy_timeout(db_, 5000);
  }
  // sqlite3_close refuses while statements are still open, so the benchmarks finalize theirs
  // before this object goes out of scope.
  ~Sql() { sqlite3_close(db_); }
  sqlite3* db() const { return db_; }
  // The caller owns the statement and has to finalize it; SQL that does not compile throws with
  // SQLite's own message.
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db_));
    return st;
  }
  void exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

 private:
  sqlite3* db_ = nullptr;
};

void bindText(sqlite3_stmt* st, int index, const std::string& text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the string may be gone by the time
  // the statement is stepped.
  sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void BM_LoadSetPlainSql(benchmark::State& state) {
  setup();
  Sql sql;
  sqlite3_stmt* st = sql.prepare(
      "SELECT * FROM Notifications WHERE NotServer = ?1 AND NotDomain = ?2 ORDER BY TableRef");
  for (auto _ : state) {
    bindText(st, 1, kKey.system);
    bindText(st, 2, kKey.domain);
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      // Fetching the fourteen columns after column 0 makes the plain load pay for reading the
      // values, not just for finding the rows.
      for (int c = 1; c <= 14; ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
      ++n;
    }
    // A stepped statement takes no new bindings until it is reset, so the next pass depends on
    // this.
    sqlite3_reset(st);
    if (n != 8) throw std::runtime_error("wrong set");
  }
  sqlite3_finalize(st);
}
BENCHMARK(BM_LoadSetPlainSql)->Unit(benchmark::kMillisecond);

void BM_SaveSetPlainSql(benchmark::State& state) {
  setup();
  Sql sql;
  const auto rows = keySet();
  sqlite3_stmt* del = sql.prepare("DELETE FROM Notifications WHERE NotDomainServer = ?1");
  sqlite3_stmt* ins = sql.prepare(
      "INSERT INTO Notifications (NotDomainServer, NotServer, NotDomain, NotType, NotDef1, "
      "NotDef2, NotDef3, NotDef4, NotDef5, NotDef6, NotDef7, NotDef8, NotDef9, NotDef10) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
  for (auto _ : state) {
    // IMMEDIATE takes the write lock here, so any wait for the other connection comes before the
    // delete and not halfway through the transaction.
    sql.exec("BEGIN IMMEDIATE");
    bindText(del, 1, kKey.domainServer());
    sqlite3_step(del);
    sqlite3_reset(del);
    for (const auto& row : rows) {
      bindText(ins, 1, row.domainServer);
      bindText(ins, 2, row.server);
      bindText(ins, 3, row.domain);
      bindText(ins, 4, row.type);
      // def[0] goes to parameter 5 (NotDef1) and def[9] to parameter 14 (NotDef10).
      for (int i = 0; i < 10; ++i) bindText(ins, 5 + i, row.def[static_cast<size_t>(i)]);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sql.exec("COMMIT");
  }
  sqlite3_finalize(del);
  sqlite3_finalize(ins);
}
BENCHMARK(BM_SaveSetPlainSql)->Unit(benchmark::kMillisecond);

constexpr int kTestAddresses = 20;
const std::string kTestBody = "The notification manager's test message.\r\nSecond line.";

bench_mail::SmtpPeer& mailPeer() {
  static bench_mail::SmtpPeer peer;
  return peer;
}

void BM_EmailTestTo20Addresses(benchmark::State& state) {
  rtl::log::setQuiet(true);  // the final box is logged, headless
  // The preferences form is made before the manager and freed after it; FreeAndNil also clears the
  // global pointer.
  console::Form9 = new console::TForm9(nullptr);
  console::Form9->Edit5->SetText("127.0.0.1");
  auto* manager = new console::TForm10(nullptr);
  manager->inetSMTP1->SetMailPort(mailPeer().port());
  for (int i = 0; i < kTestAddresses; ++i)
    manager->ListBox1->Items()->Add("user" + std::to_string(i) + "@example.test");
  manager->Edit1->SetText("Test");
  manager->Memo1->SetText(kTestBody);
  for (auto _ : state) manager->Button2->Click();
  // Read before the manager is freed: a run that fell back to another server is marked as failed,
  // not reported as a time.
  if (manager->MailFallback) state.SkipWithError("the primary server failed");
  manager->Free();
  vcl::FreeAndNil(console::Form9);
}
// Real time, because the wait for the server, a large part of sending, uses no CPU time here.
BENCHMARK(BM_EmailTestTo20Addresses)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SmtplibOneConnection20Messages(benchmark::State& state) {
  for (auto _ : state) {
    const double seconds =
        bench_mail::smtplibOneConnectionSeconds(mailPeer().port(), kTestAddresses, kTestBody);
    if (seconds < 0) {
      state.SkipWithError("smtplib failed");
      return;
    }
    // Only these seconds count, so starting the peer inside the loop, when this benchmark runs
    // alone, is not measured.
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_SmtplibOneConnection20Messages)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
