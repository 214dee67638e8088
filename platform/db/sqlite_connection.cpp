#include "platform/db/sqlite_connection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/db/errors.h"
#include "platform/runtime/regular_file.h"
#include "platform/runtime/unique_fd.h"

namespace db::detail {

namespace {

// Why the folder of file cannot take a write, when its file system says:
// read-only, or full. "" when neither.
std::string fileSystemCause(const std::string& file) {
  const std::string::size_type slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash + 1);
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) != 0) return std::string();
  if (fs.f_flag & ST_RDONLY) return std::strerror(EROFS);
  // Blocks kept for root are root's to write; a file system without blocks
  // (/proc) is never full.
  const auto left = ::geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
  if (fs.f_blocks > 0 && left == 0) return std::strerror(ENOSPC);
  return std::string();
}

// SQLite's words for the last failure, with the system's cause where one
// can be found: "disk I/O error" or "unable to open database file" alone
// tells neither a full disk nor a read-only one.
std::string failureText(sqlite3* db, const std::string& file, const char* message = nullptr) {
  std::string text = message ? message : sqlite3_errmsg(db);
  switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
    case SQLITE_READONLY: {
      std::string cause = fileSystemCause(file);
      if (const int err = sqlite3_system_errno(db); cause.empty() && err != 0)
        cause = std::strerror(err);
      if (!cause.empty()) text += " (" + cause + ")";
      break;
    }
    default:
      break;
  }
  return text;
}

// Makes file, mode 0600, when nothing is there; through a link that
// points nowhere yet too, as SQLite follows one.
void makePrivateFile(const std::string& file) {
  rtl::UniqueFd made(::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (made || errno != EEXIST) return;
  struct stat link {};
  struct stat target {};
  if (::lstat(file.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
      ::stat(file.c_str(), &target) != 0 && errno == ENOENT)
    rtl::tryOpenRegularFile(file, O_RDWR | O_CREAT, 0600);
}

std::string fileOf(sqlite3* db) {
  const char* name = sqlite3_db_filename(db, "main");
  return name ? name : "";
}

}  // namespace

std::string quoteIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

Statement::Statement(Connection* owner, std::string sql, StatementPtr stmt)
    : owner_(owner), sql_(std::move(sql)), stmt_(std::move(stmt)) {}

Statement::Statement(Statement&& other) noexcept
    : owner_(other.owner_), sql_(std::move(other.sql_)), stmt_(std::move(other.stmt_)) {}

Statement::~Statement() {
  if (!stmt_) return;
  sqlite3_reset(stmt_.get());
  sqlite3_clear_bindings(stmt_.get());
  owner_->giveBack(std::move(sql_), std::move(stmt_));
}

void Statement::bind(int index, const Value& value) {
  int rc = SQLITE_OK;
  switch (value.kind) {
    case Value::Kind::Null:
      rc = sqlite3_bind_null(stmt_.get(), index);
      break;
    case Value::Kind::Int:
      rc = sqlite3_bind_int64(stmt_.get(), index, value.i);
      break;
    case Value::Kind::Text:
      rc = sqlite3_bind_text64(stmt_.get(), index, value.s.data(), value.s.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
      break;
  }
  if (rc != SQLITE_OK) owner_->fail("Cannot bind a value");
}

void Statement::bindAll(const std::vector<Value>& values) {
  for (size_t i = 0; i < values.size(); ++i) bind(static_cast<int>(i) + 1, values[i]);
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  owner_->fail("Database operation failed");
}

void Statement::run() {
  while (step()) {
  }
}

Value Statement::column(int index) const {
  switch (sqlite3_column_type(stmt_.get(), index)) {
    case SQLITE_NULL:
      return Value{};
    case SQLITE_INTEGER:
      return Value::integer(sqlite3_column_int64(stmt_.get(), index));
    default:
      return Value::text(columnText(index));
  }
}

Row Statement::row(int columns) const {
  Row r;
  r.reserve(columns);
  for (int i = 0; i < columns; ++i) r.push_back(column(i));
  return r;
}

std::string Statement::columnText(int index) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), index));
  if (!text) return {};
  return std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_.get(), index)));
}

std::unique_ptr<Connection> Connection::open(const std::string& file, int busyTimeoutMs) {
  // SQLite counts every allocation under one process-wide lock unless told
  // not to; every thread's reads then queue on it. Only possible before
  // SQLite's first use, so done once, before the first connection.
  static const bool unused = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)unused;
  auto refuse = [&](const std::string& why) -> std::unique_ptr<Connection> {
    throw EDatabaseError("Cannot open the database \"" + file + "\": " + why);
  };
  // SQLite opens its files as they are: a FIFO among them would fail later
  // with a "disk I/O error", or hold a reader up.
  if (!file.empty() && file.front() != ':') {
    if (const std::string kind = rtl::notRegularFile(file); !kind.empty()) return refuse(kind);
    for (const char* suffix : {"-wal", "-shm", "-journal"})
      if (const std::string kind = rtl::notRegularFile(file + suffix); !kind.empty())
        return refuse("its file \"" + file + suffix + "\" is " + kind);
  }
  // A new file is made here, for its owner only: SQLite would make it
  // readable to all, and its journal files take the file's mode from their
  // first byte. A file that exists is never opened here: closing a
  // descriptor of it would drop the locks this process's other connections
  // hold on it.
  if (!file.empty() && file.front() != ':') makePrivateFile(file);
  sqlite3* raw = nullptr;
  int rc =
      sqlite3_open_v2(file.c_str(), &raw,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  SqlitePtr db(raw);  // owns the handle even when the open failed
  if (rc != SQLITE_OK) return refuse(db ? failureText(db.get(), file) : sqlite3_errstr(rc));
  sqlite3_busy_timeout(db.get(), busyTimeoutMs);
  sqlite3_extended_result_codes(db.get(), 1);
  auto conn = std::unique_ptr<Connection>(new Connection(std::move(db)));
  try {
    // Reading the journal mode reads the file header: a damaged file fails
    // here, and switching a new file to WAL needs the write lock, so a lock
    // held past the busy timeout fails here too.
    Statement mode = conn->prepare("PRAGMA journal_mode=WAL");
    std::string result = mode.step() ? mode.columnText(0) : std::string();
    if (result != "wal") return refuse("the database cannot use write-ahead logging");
  } catch (const EDatabaseError&) {
    return refuse(failureText(conn->handle(), file));
  }
  try {
    conn->exec("PRAGMA synchronous=NORMAL");
    Statement probe = conn->prepare("SELECT count(*) FROM sqlite_master");
    probe.step();
  } catch (const EDatabaseError&) {
    return refuse(failureText(conn->handle(), file));
  }
  return conn;
}

Connection::~Connection() {
  cache_.clear();
  if (inTransaction) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

Statement Connection::prepare(const std::string& sql) {
  auto it = cache_.find(sql);
  if (it != cache_.end() && !it->second.empty()) {
    StatementPtr stmt = std::move(it->second.back());
    it->second.pop_back();
    return Statement(this, sql, std::move(stmt));
  }
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v3(db_.get(), sql.c_str(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
  StatementPtr stmt(raw);
  if (rc != SQLITE_OK) fail("Cannot prepare a database statement");
  return Statement(this, sql, std::move(stmt));
}

void Connection::exec(const std::string& sql) {
  char* message = nullptr;
  int rc = sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string text =
        failureText(db_.get(), fileOf(db_.get()), message ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    throw EDatabaseError(text);
  }
}

void Connection::fail(std::string_view what) const {
  throw EDatabaseError(std::string(what) + ": " + failureText(db_.get(), fileOf(db_.get())));
}

void Connection::giveBack(std::string sql, StatementPtr stmt) {
  // Texts made for a list of values (one placeholder per value) differ in
  // each length of the list, and filters hold their values: a long-running
  // program would keep every one ever run. Long texts are prepared afresh
  // (binding their values costs more than preparing them), and the kept
  // ones are bounded.
  if (sql.size() > kLongestKeptStatement) return;
  auto it = cache_.find(sql);
  if (it == cache_.end()) {
    if (cache_.size() >= kMostKeptStatements) cache_.erase(cache_.begin());
    it = cache_.emplace(std::move(sql), std::vector<StatementPtr>{}).first;
  }
  // A statement nested inside another run of the same text (a filter event
  // that locates on its own table) comes back as a second copy; keep a few.
  if (it->second.size() < 4) it->second.push_back(std::move(stmt));
}

}  // namespace db::detail
