/*
 * Maps a database name to one SQLite file and gives threads their own connections to it. Open()
 * raises a generation number and records the file; connection() compares the calling thread's slot
 * with that number and opens afresh when it is stale, so Close() need not touch other threads'
 * connections. Writes report through tableWritten(), which signals at once or saves the table name
 * until Commit(). mu_ guards the state of the database, tablesMu_ the attached tables, and the
 * session lock the process-wide list that findDatabase() searches.
 */
#include "platform/db/database.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/db/filter_expression.h"
#include "platform/db/per_thread.h"
#include "platform/db/sqlite_connection.h"
#include "platform/db/table.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/strings.h"

namespace db {
namespace detail {

struct ConnectionSlot {
  std::unique_ptr<Connection> conn;
  uint64_t generation = 0;
  int busyTimeout = 0;
};

}  // namespace detail

namespace {

using detail::Connection;
using detail::quoteIdentifier;

// The folder a database name stands for, as an absolute path without a
// trailing separator: two names that reach the same place match.
std::string folderOf(const std::string& databaseName) {
  std::string folder;
  // Mapping errors become EDatabaseError, the type findDatabase() catches when it skips an
  // unusable candidate.
  try {
    folder = rtl::mapWindowsPath(databaseName);
  } catch (const rtl::Exception& e) {
    throw EDatabaseError("The database folder \"" + databaseName +
                         "\" cannot be used: " + e.Message());
  }
  // Normalising is textual: /data/x/../mail/ becomes /data/mail, and symbolic links are not
  // followed.
  std::string s = std::filesystem::absolute(folder).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string fileOf(const std::string& databaseName) {
  std::string folder = folderOf(databaseName);
  return folder + (folder == "/" ? "" : "/") + std::string(kDatabaseFileName);
}

// Every database object of the process, so that a table with only a folder
// name finds the one on that folder.
struct Session {
  std::mutex mu;
  std::vector<TDatabase*> all;
  std::set<TDatabase*> made;  // made by findDatabase, never freed
};

Session& session() {
  static auto* s = new Session;  // outlives every static database object
  return *s;
}

}  // namespace

const vcl::TClassInfo& TDatabase::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TDatabase>("TDatabase", &vcl::TComponent::StaticClass())
          .Property("DatabaseName", &TDatabase::DatabaseName, &TDatabase::SetDatabaseName)
          .Property("BusyTimeout", &TDatabase::BusyTimeout, &TDatabase::SetBusyTimeout)
          .Property("Connected", &TDatabase::Connected, &TDatabase::SetConnected)
          .Build();
  return info;
}

TDatabase::TDatabase(vcl::TComponent* owner)
    : vcl::TComponent(owner),
      connections_(std::make_shared<detail::PerThread<detail::ConnectionSlot>>()) {
  Session& s = session();
  std::lock_guard lock(s.mu);
  s.all.push_back(this);
}

TDatabase::~TDatabase() {
  std::vector<TTable*> tables;
  {
    std::lock_guard lock(tablesMu_);
    tables.swap(tables_);
  }
  // Called with tablesMu_ released, so a table may detach from inside the call without locking the
  // same mutex twice.
  for (TTable* t : tables) t->databaseDestroyed(this);
  Session& s = session();
  std::lock_guard lock(s.mu);
  std::erase(s.all, this);
}

std::string TDatabase::DatabaseName() const {
  std::lock_guard lock(mu_);
  return databaseName_;
}

void TDatabase::SetDatabaseName(const std::string& name) {
  if (Connected()) Close();
  std::lock_guard lock(mu_);
  databaseName_ = name;
}

std::string TDatabase::FileName() const {
  std::string name;
  {
    std::lock_guard lock(mu_);
    // While connected the file fixed by Open() is returned; otherwise it is worked out from the
    // name, which can throw for an unusable folder.
    if (connected_) return fileName_;
    name = databaseName_;
  }
  return fileOf(name);
}

int TDatabase::BusyTimeout() const {
  std::lock_guard lock(mu_);
  return busyTimeout_;
}

void TDatabase::SetBusyTimeout(int milliseconds) {
  std::lock_guard lock(mu_);
  busyTimeout_ = milliseconds < 0 ? 0 : milliseconds;  // each connection takes it at its next use
}

bool TDatabase::Connected() const {
  std::lock_guard lock(mu_);
  return connected_;
}

void TDatabase::SetConnected(bool connected) {
  if (IsLoading()) {
    // During loading the wish is only noted; Loaded() opens once the other properties, such as the
    // folder and timeout, have been read.
    streamedConnected_ = connected;
    return;
  }
  if (connected)
    Open();
  else
    Close();
}

void TDatabase::Loaded() {
  vcl::TComponent::Loaded();
  if (streamedConnected_) Open();
}

void TDatabase::Open() {
  std::string name;
  {
    std::lock_guard lock(mu_);
    if (connected_) return;
    name = databaseName_;
  }
  std::string file = fileOf(name);
  uint64_t generation;
  int timeout;
  {
    std::lock_guard lock(mu_);
    if (connected_) return;
    fileName_ = file;
    generation = ++generation_;
    timeout = busyTimeout_;
    // Set before the file is opened, so a second thread's Open() returns at once and its
    // connection() uses the same generation.
    connected_ = true;
  }
  try {
    auto& slot = connections_->get([] { return std::make_unique<detail::ConnectionSlot>(); });
    slot.conn.reset();
    slot.conn = Connection::open(file, timeout);
    slot.generation = generation;
    slot.busyTimeout = timeout;
  } catch (...) {
    std::lock_guard lock(mu_);
    // Undone only if nobody has closed or reopened the database meanwhile. The extra step of the
    // generation makes connections that other threads opened under it stale.
    if (generation_ == generation) {
      connected_ = false;
      ++generation_;
    }
    throw;
  }
}

void TDatabase::Close() {
  std::vector<TTable*> tables;
  {
    std::lock_guard lock(tablesMu_);
    tables = tables_;
  }
  for (TTable* t : tables) t->Close();
  {
    std::lock_guard lock(mu_);
    if (!connected_) return;
    connected_ = false;
    // Other threads' connections become stale by this step and are replaced when those threads
    // next call connection().
    ++generation_;
  }
  connections_->dropMine();
}

Connection& TDatabase::connection() {
  std::string file;
  uint64_t generation;
  int timeout;
  {
    std::unique_lock lock(mu_);
    if (!connected_) {
      // Open() takes mu_ itself, so the lock is given up around it; the second test catches a
      // Close() that slips in between.
      lock.unlock();
      Open();
      lock.lock();
      if (!connected_) throw EDatabaseError("The database \"" + databaseName_ + "\" is closed");
    }
    file = fileName_;
    generation = generation_;
    timeout = busyTimeout_;
  }
  auto& slot = connections_->get([] { return std::make_unique<detail::ConnectionSlot>(); });
  if (!slot.conn || slot.generation != generation) {
    // The database was closed (and maybe opened again) since this thread
    // last used it; a transaction left open on the old connection ends.
    slot.conn.reset();
    slot.conn = Connection::open(file, timeout);
    slot.generation = generation;
    slot.busyTimeout = timeout;
  } else if (slot.busyTimeout != timeout) {
    sqlite3_busy_timeout(slot.conn->handle(), timeout);
    slot.busyTimeout = timeout;
  }
  return *slot.conn;
}

// Looks without opening, unlike connection(): a missing or stale connection gives null, so
// Commit(), Rollback() and InTransaction() find no transaction after a Close().
Connection* TDatabase::threadConnection() const {
  detail::ConnectionSlot* slot = connections_->find();
  if (!slot || !slot->conn) return nullptr;
  std::lock_guard lock(mu_);
  return connected_ && slot->generation == generation_ ? slot->conn.get() : nullptr;
}

void TDatabase::StartTransaction() {
  Connection& conn = connection();
  if (conn.inTransaction) throw EDatabaseError("A transaction is already active on this thread");
  try {
    // IMMEDIATE claims SQLite's write lock now, so a conflict with another writer shows here and
    // not at the first write.
    conn.exec("BEGIN IMMEDIATE");
  } catch (const EDatabaseError& e) {
    throw EDatabaseError("Cannot start a transaction: " + e.Message());
  }
  conn.inTransaction = true;
  conn.changedInTransaction.clear();
}

void TDatabase::Commit() {
  Connection* conn = threadConnection();
  if (!conn || !conn->inTransaction)
    throw EDatabaseError("No transaction is active on this thread");
  try {
    // If this fails the flag and the list stay as they are, so the caller can try again or roll
    // back.
    conn->exec("COMMIT");
  } catch (const EDatabaseError& e) {
    throw EDatabaseError("Cannot commit the transaction: " + e.Message());
  }
  conn->inTransaction = false;
  std::vector<std::string> changed;
  // The list is emptied and the flag cleared before observers run, since an observer may write or
  // begin a transaction on this same connection.
  changed.swap(conn->changedInTransaction);
  std::string file = FileName();
  for (const auto& table : changed) detail::signalTableChanged(file, table);
}

void TDatabase::Rollback() {
  Connection* conn = threadConnection();
  if (!conn || !conn->inTransaction)
    throw EDatabaseError("No transaction is active on this thread");
  conn->inTransaction = false;
  conn->changedInTransaction.clear();
  // SQLite may already have rolled back after a failed statement; the end
  // state is the same.
  sqlite3_exec(conn->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

bool TDatabase::InTransaction() const {
  Connection* conn = threadConnection();
  return conn && conn->inTransaction;
}

void TDatabase::tableWritten(Connection& conn, const std::string& tableName) {
  if (conn.inTransaction) {
    // One signal per table and transaction, in the first spelling: writes to Orders and then
    // ORDERS signal Orders once.
    for (const auto& t : conn.changedInTransaction)
      if (rtl::SameText(t, tableName)) return;
    conn.changedInTransaction.push_back(tableName);
    return;
  }
  detail::signalTableChanged(FileName(), tableName);
}

bool TDatabase::TableExists(std::string_view tableName) {
  Connection& conn = connection();
  auto st =
      conn.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
  st.bind(1, detail::Value::text(std::string(tableName)));
  return st.step();
}

std::vector<std::string> TDatabase::GetTableNames() {
  Connection& conn = connection();
  // The escaped underscore is literal. Unescaped it would match any character and also hide a
  // table named sqlites.
  auto st = conn.prepare(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
      "ESCAPE '\\' ORDER BY name");
  std::vector<std::string> names;
  while (st.step()) names.push_back(st.columnText(0));
  return names;
}

bool TDatabase::CreateTable(const TTableDef& def) {
  // Always throws; the bool return type only lets the checks below write return bad(...).
  auto bad = [&](const std::string& why) -> bool {
    throw EDatabaseError("Table definition \"" + def.Name + "\": " + why);
  };
  if (def.Name.empty()) return bad("the table has no name");
  if (def.Fields.empty() || def.Fields[0].DataType != TFieldType::ftAutoInc)
    return bad("field 0 must be the row reference (ftAutoInc)");
  // The checks and SQL texts come before the first database call, so a bad definition changes
  // nothing.
  std::string columns;
  for (size_t i = 0; i < def.Fields.size(); ++i) {
    const TFieldDef& f = def.Fields[i];
    if (f.Name.empty()) return bad("field " + std::to_string(i) + " has no name");
    for (size_t j = 0; j < i; ++j)
      if (rtl::SameText(def.Fields[j].Name, f.Name)) return bad("field \"" + f.Name + "\" twice");
    if (i > 0 && f.DataType == TFieldType::ftAutoInc)
      return bad("only field 0 can be the row reference");
    if (i > 0) columns += ", ";
    columns += quoteIdentifier(f.Name);
    switch (f.DataType) {
      case TFieldType::ftAutoInc:
        // AUTOINCREMENT keeps SQLite from giving a deleted row's number to a new row.
        columns += " INTEGER PRIMARY KEY AUTOINCREMENT";
        break;
      case TFieldType::ftInteger:
        columns += " INTEGER";
        break;
      case TFieldType::ftString:
        columns += " TEXT NOT NULL DEFAULT ''";
        break;
      case TFieldType::ftUnknown:
        return bad("field \"" + f.Name + "\" has no type");
    }
  }
  std::vector<std::string> indexes;
  for (const TIndexDef& idx : def.Indexes) {
    if (idx.Name.empty()) return bad("an index has no name");
    std::string cols;
    for (const auto& name : detail::splitFieldList(idx.Fields)) {
      bool known = false;
      for (const auto& f : def.Fields) known = known || rtl::SameText(f.Name, name);
      if (!known) return bad("index \"" + idx.Name + "\" names no field \"" + name + "\"");
      cols += (cols.empty() ? "" : ", ") + quoteIdentifier(name) +
              (idx.CaseInsensitive ? " COLLATE NOCASE" : "");
    }
    if (cols.empty()) return bad("index \"" + idx.Name + "\" has no fields");
    // SQLite index names are unique per database, not per table, hence the prefix: index ByDate of
    // Orders is named Orders.ByDate.
    indexes.push_back("CREATE INDEX IF NOT EXISTS " + quoteIdentifier(def.Name + "." + idx.Name) +
                      " ON " + quoteIdentifier(def.Name) + " (" + cols + ")");
  }

  Connection& conn = connection();
  bool created = !TableExists(def.Name);
  // A savepoint nests in a transaction the caller has open, where BEGIN would fail; outside one it
  // acts as a transaction itself.
  conn.exec("SAVEPOINT create_table");
  try {
    // An existing table keeps its columns as they are; only missing indexes are added to it.
    if (created) conn.exec("CREATE TABLE " + quoteIdentifier(def.Name) + " (" + columns + ")");
    for (const auto& sql : indexes) conn.exec(sql);
    conn.exec("RELEASE create_table");
  } catch (const EDatabaseError& e) {
    // ROLLBACK TO undoes the work but keeps the savepoint open, so RELEASE must follow. The plain
    // call ignores its own result, leaving the first error to be reported.
    sqlite3_exec(conn.handle(), "ROLLBACK TO create_table; RELEASE create_table", nullptr, nullptr,
                 nullptr);
    throw EDatabaseError("Cannot create the table \"" + def.Name + "\": " + e.Message());
  }
  if (created) tableWritten(conn, def.Name);
  return created;
}

void TDatabase::FlushBuffers() {
  Connection& conn = connection();
  // SQLite refuses a checkpoint from a connection with a write transaction open. PASSIVE copies
  // what it can without waiting for readers or writers.
  if (conn.inTransaction) return;
  conn.exec("PRAGMA wal_checkpoint(PASSIVE)");
}

TChangeSubscription TDatabase::SubscribeTableChanges(std::string_view tableName,
                                                     TTableChangeEvent onChange) {
  // The file is taken now: a later change of DatabaseName does not move the subscription.
  return subscribeTableChanges(FileName(), tableName, std::move(onChange));
}

void TDatabase::attach(TTable* table) {
  std::lock_guard lock(tablesMu_);
  if (std::find(tables_.begin(), tables_.end(), table) == tables_.end()) tables_.push_back(table);
}

void TDatabase::detach(TTable* table) {
  std::lock_guard lock(tablesMu_);
  std::erase(tables_, table);
}

TDatabase* findDatabase(const std::string& databaseName) {
  const std::string folder = folderOf(databaseName);
  Session& s = session();
  auto search = [&](bool made) -> TDatabase* {
    std::vector<TDatabase*> candidates;
    {
      std::lock_guard lock(s.mu);
      for (TDatabase* d : s.all)
        if (s.made.contains(d) == made) candidates.push_back(d);
    }
    for (TDatabase* d : candidates) {
      try {
        if (folderOf(d->DatabaseName()) == folder) return d;
      } catch (const EDatabaseError&) {
        // A database object on a folder that names no place matches nothing.
      }
    }
    return nullptr;
  };
  // Objects created elsewhere win over those made here, so a made one serves only while no other
  // is on the folder.
  if (TDatabase* d = search(false)) return d;
  if (TDatabase* d = search(true)) return d;
  // The constructor locks the session itself, so the lock below is taken only afterwards.
  auto* made = new TDatabase(nullptr);
  made->SetDatabaseName(databaseName);
  std::lock_guard lock(s.mu);
  s.made.insert(made);
  return made;
}

}  // namespace db
