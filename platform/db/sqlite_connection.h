#pragma once
// One SQLite connection, used by one thread: the database object keeps one per
// thread, so a transaction holds only the writes of the thread that started
// it. Statements are prepared once and cached; a statement checked out of the
// cache is reset when it goes back, so no read transaction stays open between
// calls and other processes can write.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace db::detail {

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using SqlitePtr = std::unique_ptr<sqlite3, SqliteCloser>;
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// A field value as stored: NULL, an integer or a text.
struct Value {
  enum class Kind : uint8_t { Null, Int, Text };
  Kind kind = Kind::Null;
  int64_t i = 0;
  std::string s;

  static Value text(std::string t) {
    Value v;
    v.kind = Kind::Text;
    v.s = std::move(t);
    return v;
  }
  static Value integer(int64_t n) {
    Value v;
    v.kind = Kind::Int;
    v.i = n;
    return v;
  }
  bool isNull() const { return kind == Kind::Null; }
  bool operator==(const Value&) const = default;
};
using Row = std::vector<Value>;

class Connection;

// A prepared statement lent by the connection's cache. Binding is by
// position from 1; rows are read by column from 0.
class Statement {
 public:
  Statement(Connection* owner, std::string sql, StatementPtr stmt);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& operator=(Statement&&) = delete;

  void bind(int index, const Value& value);
  void bindAll(const std::vector<Value>& values);
  // True while a row is available; raises on error.
  bool step();
  // Runs a statement that returns no rows.
  void run();
  Value column(int index) const;
  Row row(int columns) const;
  int64_t columnInt(int index) const { return sqlite3_column_int64(stmt_.get(), index); }
  std::string columnText(int index) const;
  sqlite3_stmt* handle() const { return stmt_.get(); }

 private:
  Connection* owner_;
  std::string sql_;
  StatementPtr stmt_;
};

class Connection {
 public:
  // Opens (creating when missing) the database file, switches it to WAL and
  // reads its schema, so a damaged file or a lock held past the busy timeout
  // is found here. Raises EDatabaseError naming the file.
  static std::unique_ptr<Connection> open(const std::string& file, int busyTimeoutMs);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* handle() const { return db_.get(); }
  Statement prepare(const std::string& sql);
  void exec(const std::string& sql);
  int64_t changes() const { return sqlite3_changes64(db_.get()); }
  int64_t lastInsertRowid() const { return sqlite3_last_insert_rowid(db_.get()); }
  [[noreturn]] void fail(std::string_view what) const;

  // Explicit transaction of this thread, and the tables it has written
  // (their change signals go out at commit).
  bool inTransaction = false;
  std::vector<std::string> changedInTransaction;

 private:
  friend class Statement;
  explicit Connection(SqlitePtr db) : db_(std::move(db)) {}
  void giveBack(std::string sql, StatementPtr stmt);

  static constexpr size_t kLongestKeptStatement = 2048;
  static constexpr size_t kMostKeptStatements = 1024;

  SqlitePtr db_;  // declared first: closed after every cached statement is finalized
  std::unordered_map<std::string, std::vector<StatementPtr>> cache_;
};

// "name" for SQL, embedded quotes doubled.
std::string quoteIdentifier(std::string_view name);

}  // namespace db::detail
