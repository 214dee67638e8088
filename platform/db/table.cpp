#include "platform/db/table.h"

#include <algorithm>
#include <limits>

#include "platform/db/filter_expression.h"
#include "platform/db/per_thread.h"
#include "platform/db/sqlite_connection.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/strings.h"

namespace db {
namespace detail {

struct FieldInfo {
  std::string name;
  TFieldType type = TFieldType::ftString;
};

struct TableConfig {
  uint64_t generation = 0;  // a new one whenever every cursor must start again
  bool active = false;
  std::string databaseName;
  TDatabase* explicitDatabase = nullptr;
  TDatabase* database = nullptr;  // the one in use while active
  std::string tableName;          // as given
  std::string sqlName;            // without ".DB"
  std::string indexName;
  std::string filterText;
  std::optional<FilterComparison> filter;
  bool filtered = false;
  TFilterRecordEvent onFilterRecord;
  TDataSetNotifyEvent afterInsert, afterEdit, afterPost, afterDelete;
  std::vector<FieldInfo> fields;  // read from the table at Open
  std::vector<int> indexFields;   // the index's fields, ordering the rows before field 0

  // Made by prepareSql() from the above.
  std::string selectFrom;
  std::string orderAsc, orderDesc;
  std::vector<int> keyFields;  // indexFields, then 0
  bool rowValueKeys = true;    // every key field is a text (never NULL) or field 0
  int filterField = -1;

  bool filtersInSql() const { return filtered && filter.has_value(); }
  bool filtersInCode() const { return filtered && static_cast<bool>(onFilterRecord); }
};

struct Cursor {
  enum class Pos { Fresh, OnRow, Empty };
  uint64_t generation = 0;
  Pos pos = Pos::Fresh;  // Fresh: at the beginning, placed on the first row at first use
  bool bof = false;
  bool eof = false;
  Row row;  // the current row as read
  TDataSetState state = TDataSetState::dsBrowse;
  Row buffer;  // the edit buffer in dsEdit and dsInsert
  std::vector<bool> modified;
  bool anyModified = false;
  const Row* presenting = nullptr;  // the row a filter event is looking at
};

struct Ctx {
  std::shared_ptr<const TableConfig> cfg;
  Cursor& cur;
  Connection* conn = nullptr;

  Connection& connection() {
    if (!conn) conn = &cfg->database->connection();
    return *conn;
  }
};

namespace {

enum class Rel { After, Before, AtOrAfter };

std::atomic<uint64_t> lastGeneration{0};
uint64_t newGeneration() {
  return ++lastGeneration;
}

const char* kClosed = "Cannot perform this operation on a closed dataset";
const char* kOpen = "Cannot perform this operation on an open dataset";
const char* kEmpty = "Cannot perform this operation on an empty dataset";
const char* kNotEditing = "Dataset not in edit or insert mode";
const char* kDeleted = "Record/Key deleted.";

std::string param(std::vector<Value>& binds, Value v) {
  binds.push_back(std::move(v));
  return "?" + std::to_string(binds.size());
}

std::string column(const TableConfig& c, int field) {
  return quoteIdentifier(c.fields[static_cast<size_t>(field)].name);
}

std::string stripExtension(const std::string& name) {
  if (name.size() > 3 && rtl::SameText(std::string_view(name).substr(name.size() - 3), ".db"))
    return name.substr(0, name.size() - 3);
  return name;
}

int findField(const TableConfig& c, std::string_view name) {
  for (size_t i = 0; i < c.fields.size(); ++i)
    if (rtl::SameText(c.fields[i].name, name)) return static_cast<int>(i);
  return -1;
}

int fieldIndex(const TableConfig& c, std::string_view name) {
  int i = findField(c, name);
  if (i < 0) throw EDatabaseError("Field '" + std::string(name) + "' not found");
  return i;
}

void prepareSql(TableConfig& c) {
  c.filterField = c.filter ? findField(c, c.filter->field) : -1;
  if (c.fields.empty()) return;  // never opened: nothing to ask yet
  std::string cols;
  for (size_t i = 0; i < c.fields.size(); ++i)
    cols += (i ? ", " : "") + quoteIdentifier(c.fields[i].name);
  c.selectFrom = "SELECT " + cols + " FROM " + quoteIdentifier(c.sqlName);
  c.keyFields = c.indexFields;
  c.keyFields.push_back(0);
  c.rowValueKeys = true;
  c.orderAsc = " ORDER BY ";
  c.orderDesc = " ORDER BY ";
  for (size_t i = 0; i < c.keyFields.size(); ++i) {
    int f = c.keyFields[i];
    if (f != 0 && c.fields[static_cast<size_t>(f)].type != TFieldType::ftString)
      c.rowValueKeys = false;
    c.orderAsc += (i ? ", " : "") + column(c, f);
    c.orderDesc += (i ? ", " : "") + column(c, f) + " DESC";
  }
}

// "field = value": texts exactly (or without regard to case); an integer
// field against the text of a number, or empty against "".
std::string equalsCondition(const TableConfig& c, int field, const std::string& value, bool noCase,
                            std::vector<Value>& binds) {
  std::string col = column(c, field);
  if (c.fields[static_cast<size_t>(field)].type != TFieldType::ftString) {
    if (value.empty()) return col + " IS NULL";
    // The column's integer affinity turns the text of a number into the number.
    return col + " = " + param(binds, Value::text(value));
  }
  return col + " = " + param(binds, Value::text(value)) + (noCase ? " COLLATE NOCASE" : "");
}

std::string filterCondition(const TableConfig& c, std::vector<Value>& binds) {
  if (c.filterField < 0) throw EDatabaseError("Field '" + c.filter->field + "' not found");
  return equalsCondition(c, c.filterField, c.filter->value, false, binds);
}

// Rows after (before, at or after) the place of key in the order.
std::string positionCondition(const TableConfig& c, const Row& key, Rel rel,
                              std::vector<Value>& binds) {
  const auto& k = c.keyFields;
  const char* op = rel == Rel::After ? ">" : rel == Rel::Before ? "<" : ">=";
  if (c.rowValueKeys) {
    if (k.size() == 1) return column(c, k[0]) + " " + op + " " + param(binds, key[0]);
    std::string left = "(", right = "(";
    for (size_t i = 0; i < k.size(); ++i) {
      left += (i ? ", " : "") + column(c, k[i]);
      right += (i ? ", " : "") + param(binds, key[static_cast<size_t>(k[i])]);
    }
    return left + ") " + op + " " + right + ")";
  }
  // An integer key field may be NULL, which sorts first: spelled out so that
  // NULLs compare as the smallest value rather than as unknown.
  std::string expr;
  for (size_t n = k.size(); n-- > 0;) {
    std::string col = column(c, k[n]);
    std::string p = param(binds, key[static_cast<size_t>(k[n])]);
    if (n == k.size() - 1) {
      expr = col + " " + op + " " + p;
      continue;
    }
    std::string beyond =
        rel == Rel::Before
            ? "(" + p + " IS NOT NULL AND (" + col + " IS NULL OR " + col + " < " + p + "))"
            : "((" + p + " IS NULL AND " + col + " IS NOT NULL) OR " + col + " > " + p + ")";
    expr = "(" + beyond + " OR (" + col + " IS " + p + " AND " + expr + "))";
  }
  return expr;
}

Row blankRow(const TableConfig& c) {
  Row r;
  for (const auto& f : c.fields)
    r.push_back(f.type == TFieldType::ftString ? Value::text("") : Value{});
  return r;
}

std::vector<FieldInfo> readFields(Connection& conn, const std::string& file,
                                  const std::string& table) {
  std::vector<FieldInfo> fields;
  auto st = conn.prepare("SELECT name, type, pk FROM pragma_table_info(?1) ORDER BY cid");
  st.bind(1, Value::text(table));
  while (st.step()) {
    FieldInfo f;
    f.name = st.columnText(0);
    std::string type = rtl::UpperCase(st.columnText(1));
    if (type.find("INT") != std::string::npos)
      f.type =
          fields.empty() && st.columnInt(2) == 1 ? TFieldType::ftAutoInc : TFieldType::ftInteger;
    fields.push_back(std::move(f));
  }
  if (fields.empty())
    throw EDatabaseError("Table \"" + table + "\" does not exist in \"" + file + "\"");
  if (fields[0].type != TFieldType::ftAutoInc)
    throw EDatabaseError("Table \"" + table + "\" has no row reference as its field 0");
  return fields;
}

std::vector<int> resolveIndex(Connection& conn, const TableConfig& c) {
  if (c.indexName.empty()) return {};
  std::string stored;
  {
    auto st = conn.prepare(
        "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 COLLATE NOCASE "
        "AND name = ?2 COLLATE NOCASE");
    st.bind(1, Value::text(c.sqlName));
    st.bind(2, Value::text(c.sqlName + "." + c.indexName));
    if (!st.step())
      throw EDatabaseError("Index \"" + c.indexName + "\" not found on table \"" + c.sqlName +
                           "\"");
    stored = st.columnText(0);
  }
  std::vector<int> fields;
  auto st = conn.prepare("SELECT name FROM pragma_index_info(?1) ORDER BY seqno");
  st.bind(1, Value::text(stored));
  while (st.step()) fields.push_back(fieldIndex(c, st.columnText(0)));
  return fields;
}

}  // namespace

// The work behind TTable's methods, on the calling thread's cursor.
struct TableOps {
  static std::shared_ptr<const TableConfig> config(const TTable* t) {
    std::lock_guard lock(t->mu_);
    return t->config_;
  }

  static void install(TTable* t, std::shared_ptr<TableConfig> next) {
    prepareSql(*next);
    std::lock_guard lock(t->mu_);
    t->config_ = std::move(next);
  }

  static Ctx context(const TTable* t) {
    std::shared_ptr<const TableConfig> cfg = config(t);
    Cursor& cur = t->cursors_->get([] { return std::make_unique<Cursor>(); });
    if (cur.generation != cfg->generation) {
      cur = Cursor{};
      cur.generation = cfg->generation;
    }
    return Ctx{std::move(cfg), cur};
  }

  static Ctx activeContext(const TTable* t) {
    Ctx ctx = context(t);
    if (!ctx.cfg->active) throw EDatabaseError(kClosed);
    return ctx;
  }

  static TDatabase* resolveDatabase(const TableConfig& c) {
    if (c.active && c.database) return c.database;
    if (c.explicitDatabase) return c.explicitDatabase;
    return findDatabase(c.databaseName);
  }

  static void fire(TTable* t, TDataEvent event) {
    if (t->handlerCount_.load() == 0) return;
    std::vector<std::shared_ptr<TDataEventHandler>> handlers;
    {
      std::lock_guard lock(t->handlersMu_);
      for (auto& h : t->handlers_) handlers.push_back(h.second);
    }
    for (auto& h : handlers) (*h)(t, event);
  }

  static bool accepts(TTable* t, Ctx& ctx, const Row& row) {
    struct Restore {
      Cursor& cur;
      const Row* saved;
      ~Restore() { cur.presenting = saved; }
    } restore{ctx.cur, ctx.cur.presenting};
    ctx.cur.presenting = &row;
    bool accept = true;
    ctx.cfg->onFilterRecord(t, accept);
    return accept;
  }

  // The first row in order (descending: the last) that passes the filter,
  // lies beyond key when one is given, and meets the extra conditions.
  static std::optional<Row> seek(TTable* t, Ctx& ctx, bool descending, const Row* key, Rel rel,
                                 std::vector<std::string> conds = {},
                                 std::vector<Value> binds = {}) {
    const TableConfig& c = *ctx.cfg;
    if (c.filtersInSql()) conds.push_back(filterCondition(c, binds));
    if (key) conds.push_back(positionCondition(c, *key, rel, binds));
    std::string sql = c.selectFrom;
    for (size_t i = 0; i < conds.size(); ++i) sql += (i ? " AND " : " WHERE ") + conds[i];
    sql += descending ? c.orderDesc : c.orderAsc;
    const bool inCode = c.filtersInCode();
    if (!inCode) sql += " LIMIT 1";
    Statement st = ctx.connection().prepare(sql);
    st.bindAll(binds);
    const int n = static_cast<int>(c.fields.size());
    while (st.step()) {
      Row r = st.row(n);
      if (!inCode || accepts(t, ctx, r)) return r;
    }
    return std::nullopt;
  }

  static std::optional<Row> readRow(Ctx& ctx, int64_t id) {
    const TableConfig& c = *ctx.cfg;
    Statement st = ctx.connection().prepare(c.selectFrom + " WHERE " + column(c, 0) + " = ?1");
    st.bind(1, Value::integer(id));
    if (!st.step()) return std::nullopt;
    return st.row(static_cast<int>(c.fields.size()));
  }

  static void setRow(Cursor& cur, Row row, bool bof, bool eof) {
    cur.pos = Cursor::Pos::OnRow;
    cur.row = std::move(row);
    cur.bof = bof;
    cur.eof = eof;
  }

  static void setEmpty(Cursor& cur) {
    cur.pos = Cursor::Pos::Empty;
    cur.row.clear();
    cur.bof = cur.eof = true;
  }

  static void moveFirst(TTable* t, Ctx& ctx) {
    if (auto r = seek(t, ctx, false, nullptr, Rel::After))
      setRow(ctx.cur, std::move(*r), true, false);
    else
      setEmpty(ctx.cur);
  }

  static void ensurePositioned(TTable* t, Ctx& ctx) {
    if (ctx.cur.pos == Cursor::Pos::Fresh) moveFirst(t, ctx);
  }

  // After a row has gone or left the filter: the next row that passes, else
  // the last one with Eof set.
  static void landAfter(TTable* t, Ctx& ctx, const Row& key, bool inclusive) {
    if (auto r = seek(t, ctx, false, &key, inclusive ? Rel::AtOrAfter : Rel::After)) {
      setRow(ctx.cur, std::move(*r), false, false);
      return;
    }
    if (auto last = seek(t, ctx, true, nullptr, Rel::After))
      setRow(ctx.cur, std::move(*last), false, true);
    else
      setEmpty(ctx.cur);
  }

  static bool editing(const Cursor& cur) {
    return cur.state == TDataSetState::dsEdit || cur.state == TDataSetState::dsInsert;
  }

  static void cancel(TTable* t, Ctx& ctx) {
    if (!editing(ctx.cur)) return;
    ctx.cur.state = TDataSetState::dsBrowse;
    ctx.cur.buffer.clear();
    ctx.cur.modified.clear();
    ctx.cur.anyModified = false;
    fire(t, TDataEvent::deStateChange);
  }

  static void post(TTable* t, Ctx& ctx) {
    const TableConfig& c = *ctx.cfg;
    Cursor& cur = ctx.cur;
    Connection& conn = ctx.connection();
    const std::string table = quoteIdentifier(c.sqlName);
    bool wrote = false;
    int64_t id = 0;
    if (cur.state == TDataSetState::dsInsert) {
      std::vector<Value> binds;
      std::string cols, values;
      for (size_t i = 1; i < c.fields.size(); ++i) {
        if (!cur.modified[i]) continue;
        cols += (cols.empty() ? "" : ", ") + column(c, static_cast<int>(i));
        values += (values.empty() ? "" : ", ") + param(binds, cur.buffer[i]);
      }
      std::string sql = cols.empty()
                            ? "INSERT INTO " + table + " DEFAULT VALUES"
                            : "INSERT INTO " + table + " (" + cols + ") VALUES (" + values + ")";
      Statement st = conn.prepare(sql);
      st.bindAll(binds);
      st.run();
      id = conn.lastInsertRowid();
      wrote = true;
    } else {
      id = cur.buffer[0].i;
      if (cur.anyModified) {
        std::vector<Value> binds;
        std::string sets;
        for (size_t i = 1; i < c.fields.size(); ++i) {
          if (!cur.modified[i]) continue;
          sets += (sets.empty() ? "" : ", ") + column(c, static_cast<int>(i)) + " = " +
                  param(binds, cur.buffer[i]);
        }
        std::string where = column(c, 0) + " = " + param(binds, Value::integer(id));
        Statement st = conn.prepare("UPDATE " + table + " SET " + sets + " WHERE " + where);
        st.bindAll(binds);
        st.run();
        if (conn.changes() == 0) throw EDatabaseError(kDeleted);
        wrote = true;
      }
    }
    Row key = cur.buffer;
    key[0] = Value::integer(id);
    cur.state = TDataSetState::dsBrowse;
    cur.buffer.clear();
    cur.modified.clear();
    cur.anyModified = false;
    std::optional<Row> stored = readRow(ctx, id);
    landAfter(t, ctx, stored ? *stored : key, stored.has_value());
    fire(t, TDataEvent::deStateChange);
    fire(t, TDataEvent::deScroll);
    if (wrote) c.database->tableWritten(conn, c.sqlName);
    if (c.afterPost) c.afterPost(t);
  }

  static void checkBrowseMode(TTable* t, Ctx& ctx) {
    if (!editing(ctx.cur)) return;
    if (ctx.cur.anyModified)
      post(t, ctx);
    else
      cancel(t, ctx);
  }

  // Changes the order or the filter: the calling thread's cursor goes to
  // the first row of the new view.
  template <class Change>
  static void changeView(TTable* t, Change&& change) {
    std::lock_guard write(t->writeMu_);
    auto old = config(t);
    if (old->active) {
      Ctx ctx = context(t);
      checkBrowseMode(t, ctx);
    }
    auto next = std::make_shared<TableConfig>(*old);
    change(*next);
    prepareSql(*next);
    if (next->active && next->filtersInSql() && next->filterField < 0)
      throw EDatabaseError("Field '" + next->filter->field + "' not found");
    install(t, next);
    if (next->active) {
      Ctx ctx = context(t);
      moveFirst(t, ctx);
      fire(t, TDataEvent::deDataSetChange);
    }
  }

  template <class Change>
  static void changeSetting(TTable* t, Change&& change) {
    std::lock_guard write(t->writeMu_);
    auto next = std::make_shared<TableConfig>(*config(t));
    change(*next);
    install(t, next);
  }

  // Settings that name the table itself.
  template <class Change>
  static void changeClosed(TTable* t, Change&& change) {
    std::lock_guard write(t->writeMu_);
    auto old = config(t);
    if (old->active) throw EDatabaseError(kOpen);
    auto next = std::make_shared<TableConfig>(*old);
    change(*next);
    install(t, next);
  }

  static void attach(TTable* t, TDatabase* db) {
    if (t->attached_ == db) return;
    if (t->attached_) t->attached_->detach(t);
    if (db) db->attach(t);
    t->attached_ = db;
  }

  static Value fieldValue(const TTable* t, int index, TFieldType& type) {
    Ctx ctx = activeContext(t);
    const TableConfig& c = *ctx.cfg;
    checkIndex(c, index);
    type = c.fields[static_cast<size_t>(index)].type;
    const Row* r = ctx.cur.presenting;
    if (!r) {
      if (editing(ctx.cur)) {
        r = &ctx.cur.buffer;
      } else {
        ensurePositioned(const_cast<TTable*>(t), ctx);
        r = ctx.cur.pos == Cursor::Pos::OnRow ? &ctx.cur.row : nullptr;
      }
    }
    return r ? (*r)[static_cast<size_t>(index)] : Value{};
  }

  static void setField(TTable* t, int index, const Value& input) {
    Ctx ctx = activeContext(t);
    const TableConfig& c = *ctx.cfg;
    checkIndex(c, index);
    if (!editing(ctx.cur)) throw EDatabaseError(kNotEditing);
    const FieldInfo& f = c.fields[static_cast<size_t>(index)];
    if (f.type == TFieldType::ftAutoInc)
      throw EDatabaseError("Field '" + f.name + "' cannot be modified");
    Value v;
    if (f.type == TFieldType::ftString) {
      v = input.kind == Value::Kind::Int    ? Value::text(std::to_string(input.i))
          : input.kind == Value::Kind::Null ? Value::text("")
                                            : input;
    } else if (input.kind == Value::Kind::Text) {
      if (!input.s.empty()) v = Value::integer(rtl::StrToInt64(input.s));
    } else {
      v = input;
    }
    ctx.cur.buffer[static_cast<size_t>(index)] = std::move(v);
    ctx.cur.modified[static_cast<size_t>(index)] = true;
    ctx.cur.anyModified = true;
    fire(t, TDataEvent::deFieldChange);
  }

  static void checkIndex(const TableConfig& c, int index) {
    if (index < 0 || static_cast<size_t>(index) >= c.fields.size())
      throw EDatabaseError("List index out of bounds (" + std::to_string(index) + ")");
  }
};

}  // namespace detail

using detail::Ctx;
using detail::Cursor;
using detail::Rel;
using detail::Row;
using detail::TableConfig;
using detail::TableOps;
using detail::Value;

// ---------------------------------------------------------------- TTable

const vcl::TClassInfo& TTable::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TTable>("TTable", &vcl::TComponent::StaticClass())
          .Property("DatabaseName", &TTable::DatabaseName, &TTable::SetDatabaseName)
          .Property("TableName", &TTable::TableName, &TTable::SetTableName)
          .Property("IndexName", &TTable::IndexName, &TTable::SetIndexName)
          .Property("Filter", &TTable::Filter, &TTable::SetFilter)
          .Property("Filtered", &TTable::Filtered, &TTable::SetFiltered)
          .Property("Active", &TTable::Active, &TTable::SetActive)
          .Build();
  return info;
}

TTable::TTable(vcl::TComponent* owner)
    : vcl::TComponent(owner),
      config_(std::make_shared<TableConfig>()),
      cursors_(std::make_shared<detail::PerThread<Cursor>>()) {}

TTable::~TTable() {
  std::lock_guard write(writeMu_);
  if (attached_) attached_->detach(this);
  attached_ = nullptr;
}

std::string TTable::DatabaseName() const {
  return TableOps::config(this)->databaseName;
}
void TTable::SetDatabaseName(const std::string& name) {
  TableOps::changeClosed(this, [&](TableConfig& c) { c.databaseName = name; });
}

TDatabase* TTable::Database() const {
  auto c = TableOps::config(this);
  return c->active ? c->database : c->explicitDatabase;
}

void TTable::SetDatabase(TDatabase* database) {
  std::lock_guard write(writeMu_);
  TableOps::changeClosed(this, [&](TableConfig& c) { c.explicitDatabase = database; });
  TableOps::attach(this, database);
}

std::string TTable::TableName() const {
  return TableOps::config(this)->tableName;
}
void TTable::SetTableName(const std::string& name) {
  TableOps::changeClosed(this, [&](TableConfig& c) {
    c.tableName = name;
    c.sqlName = detail::stripExtension(name);
  });
}

std::string TTable::IndexName() const {
  return TableOps::config(this)->indexName;
}
void TTable::SetIndexName(const std::string& name) {
  TableOps::changeView(this, [&](TableConfig& c) {
    c.indexName = name;
    if (c.active) c.indexFields = detail::resolveIndex(c.database->connection(), c);
  });
}

std::string TTable::Filter() const {
  return TableOps::config(this)->filterText;
}
void TTable::SetFilter(const std::string& filter) {
  std::optional<detail::FilterComparison> parsed;
  if (!rtl::Trim(filter).empty()) parsed = detail::parseFilter(filter);
  TableOps::changeView(this, [&](TableConfig& c) {
    c.filterText = filter;
    c.filter = parsed;
  });
}

bool TTable::Filtered() const {
  return TableOps::config(this)->filtered;
}
void TTable::SetFiltered(bool filtered) {
  TableOps::changeView(this, [&](TableConfig& c) { c.filtered = filtered; });
}

TFilterRecordEvent TTable::OnFilterRecord() const {
  return TableOps::config(this)->onFilterRecord;
}
void TTable::SetOnFilterRecord(TFilterRecordEvent handler) {
  TableOps::changeView(this, [&](TableConfig& c) { c.onFilterRecord = std::move(handler); });
}

TDataSetNotifyEvent TTable::AfterInsert() const {
  return TableOps::config(this)->afterInsert;
}
void TTable::SetAfterInsert(TDataSetNotifyEvent handler) {
  TableOps::changeSetting(this, [&](TableConfig& c) { c.afterInsert = std::move(handler); });
}
TDataSetNotifyEvent TTable::AfterEdit() const {
  return TableOps::config(this)->afterEdit;
}
void TTable::SetAfterEdit(TDataSetNotifyEvent handler) {
  TableOps::changeSetting(this, [&](TableConfig& c) { c.afterEdit = std::move(handler); });
}
TDataSetNotifyEvent TTable::AfterPost() const {
  return TableOps::config(this)->afterPost;
}
void TTable::SetAfterPost(TDataSetNotifyEvent handler) {
  TableOps::changeSetting(this, [&](TableConfig& c) { c.afterPost = std::move(handler); });
}
TDataSetNotifyEvent TTable::AfterDelete() const {
  return TableOps::config(this)->afterDelete;
}
void TTable::SetAfterDelete(TDataSetNotifyEvent handler) {
  TableOps::changeSetting(this, [&](TableConfig& c) { c.afterDelete = std::move(handler); });
}

bool TTable::Active() const {
  return TableOps::config(this)->active;
}

void TTable::SetActive(bool active) {
  if (IsLoading()) {
    streamedActive_ = active;
    return;
  }
  if (active)
    Open();
  else
    Close();
}

void TTable::Loaded() {
  vcl::TComponent::Loaded();
  if (streamedActive_) Open();
}

void TTable::Open() {
  std::lock_guard write(writeMu_);
  auto old = TableOps::config(this);
  if (old->active) return;
  if (old->sqlName.empty()) throw EDatabaseError("No table name is set");
  TDatabase* db = TableOps::resolveDatabase(*old);
  detail::Connection& conn = db->connection();
  auto next = std::make_shared<TableConfig>(*old);
  next->database = db;
  next->fields = detail::readFields(conn, db->FileName(), next->sqlName);
  next->indexFields = detail::resolveIndex(conn, *next);
  detail::prepareSql(*next);
  if (next->filtersInSql() && next->filterField < 0)
    throw EDatabaseError("Field '" + next->filter->field + "' not found");
  next->active = true;
  next->generation = detail::newGeneration();
  TableOps::attach(this, db);
  TableOps::install(this, next);
  TableOps::fire(this, TDataEvent::deDataSetChange);
}

void TTable::Close() {
  {
    std::lock_guard write(writeMu_);
    auto old = TableOps::config(this);
    if (!old->active) return;
    auto next = std::make_shared<TableConfig>(*old);
    next->active = false;
    next->generation = detail::newGeneration();
    TableOps::install(this, next);
  }
  TableOps::fire(this, TDataEvent::deDataSetChange);
}

void TTable::databaseDestroyed(TDatabase* database) {
  std::lock_guard write(writeMu_);
  auto next = std::make_shared<TableConfig>(*TableOps::config(this));
  if (next->database == database) {
    next->active = false;
    next->database = nullptr;
    next->generation = detail::newGeneration();
  }
  if (next->explicitDatabase == database) next->explicitDatabase = nullptr;
  TableOps::install(this, next);
  if (attached_ == database) attached_ = nullptr;
}

bool TTable::Exists() {
  auto c = TableOps::config(this);
  if (c->sqlName.empty()) return false;
  return TableOps::resolveDatabase(*c)->TableExists(c->sqlName);
}

TDataSetState TTable::State() const {
  auto c = TableOps::config(this);
  if (!c->active) return TDataSetState::dsInactive;
  Cursor* cur = cursors_->find();
  if (!cur || cur->generation != c->generation) return TDataSetState::dsBrowse;
  return cur->state;
}

bool TTable::Modified() const {
  auto c = TableOps::config(this);
  Cursor* cur = cursors_->find();
  return c->active && cur && cur->generation == c->generation && cur->anyModified;
}

void TTable::First() {
  Ctx ctx = TableOps::activeContext(this);
  TableOps::checkBrowseMode(this, ctx);
  TableOps::moveFirst(this, ctx);
  TableOps::fire(this, TDataEvent::deScroll);
}

void TTable::Last() {
  Ctx ctx = TableOps::activeContext(this);
  TableOps::checkBrowseMode(this, ctx);
  if (auto r = TableOps::seek(this, ctx, true, nullptr, Rel::After))
    TableOps::setRow(ctx.cur, std::move(*r), false, true);
  else
    TableOps::setEmpty(ctx.cur);
  TableOps::fire(this, TDataEvent::deScroll);
}

void TTable::Next() {
  Ctx ctx = TableOps::activeContext(this);
  TableOps::checkBrowseMode(this, ctx);
  TableOps::ensurePositioned(this, ctx);
  Cursor& cur = ctx.cur;
  if (cur.pos != Cursor::Pos::OnRow) {
    cur.eof = true;
    return;
  }
  if (auto r = TableOps::seek(this, ctx, false, &cur.row, Rel::After)) {
    TableOps::setRow(cur, std::move(*r), false, false);
    TableOps::fire(this, TDataEvent::deScroll);
  } else {
    cur.eof = true;
  }
}

void TTable::Prior() {
  Ctx ctx = TableOps::activeContext(this);
  TableOps::checkBrowseMode(this, ctx);
  TableOps::ensurePositioned(this, ctx);
  Cursor& cur = ctx.cur;
  if (cur.pos != Cursor::Pos::OnRow) {
    cur.bof = true;
    return;
  }
  if (auto r = TableOps::seek(this, ctx, true, &cur.row, Rel::Before)) {
    TableOps::setRow(cur, std::move(*r), false, false);
    TableOps::fire(this, TDataEvent::deScroll);
  } else {
    cur.bof = true;
  }
}

bool TTable::Eof() {
  Ctx ctx = TableOps::context(this);
  if (!ctx.cfg->active) return true;
  if (ctx.cur.presenting) return false;
  TableOps::ensurePositioned(this, ctx);
  return ctx.cur.eof;
}

bool TTable::Bof() {
  Ctx ctx = TableOps::context(this);
  if (!ctx.cfg->active) return true;
  if (ctx.cur.presenting) return false;
  TableOps::ensurePositioned(this, ctx);
  return ctx.cur.bof;
}

bool TTable::Locate(std::string_view keyFields, const TLocateValues& keyValues,
                    TLocateOptions options) {
  Ctx ctx = TableOps::activeContext(this);
  TableOps::checkBrowseMode(this, ctx);
  const TableConfig& c = *ctx.cfg;
  std::vector<std::string> names = detail::splitFieldList(keyFields);
  const auto& values = keyValues.values();
  if (names.size() != values.size())
    throw EDatabaseError("Locate on \"" + std::string(keyFields) + "\" needs " +
                         std::to_string(names.size()) + " values, not " +
                         std::to_string(values.size()));
  const bool noCase = options.Contains(TLocateOption::loCaseInsensitive);
  std::vector<std::string> conds;
  std::vector<Value> binds;
  for (size_t i = 0; i < names.size(); ++i)
    conds.push_back(
        detail::equalsCondition(c, detail::fieldIndex(c, names[i]), values[i], noCase, binds));
  auto r =
      TableOps::seek(this, ctx, false, nullptr, Rel::After, std::move(conds), std::move(binds));
  if (!r) return false;
  TableOps::setRow(ctx.cur, std::move(*r), false, false);
  TableOps::fire(this, TDataEvent::deScroll);
  return true;
}

int TTable::RecordCount() {
  Ctx ctx = TableOps::activeContext(this);
  const TableConfig& c = *ctx.cfg;
  std::vector<Value> binds;
  std::string where = c.filtersInSql() ? " WHERE " + detail::filterCondition(c, binds) : "";
  if (!c.filtersInCode()) {
    auto st = ctx.connection().prepare("SELECT count(*) FROM " +
                                       detail::quoteIdentifier(c.sqlName) + where);
    st.bindAll(binds);
    return st.step() ? static_cast<int>(st.columnInt(0)) : 0;
  }
  auto st = ctx.connection().prepare(c.selectFrom + where + c.orderAsc);
  st.bindAll(binds);
  int count = 0;
  while (st.step())
    if (TableOps::accepts(this, ctx, st.row(static_cast<int>(c.fields.size())))) ++count;
  return count;
}

bool TTable::IsEmpty() {
  Ctx ctx = TableOps::activeContext(this);
  return !TableOps::seek(this, ctx, false, nullptr, Rel::After).has_value();
}

void TTable::Insert() {
  Ctx ctx = TableOps::activeContext(this);
  TableOps::checkBrowseMode(this, ctx);
  Cursor& cur = ctx.cur;
  cur.state = TDataSetState::dsInsert;
  cur.buffer = detail::blankRow(*ctx.cfg);
  cur.modified.assign(ctx.cfg->fields.size(), false);
  cur.anyModified = false;
  TableOps::fire(this, TDataEvent::deStateChange);
  if (ctx.cfg->afterInsert) ctx.cfg->afterInsert(this);
}

void TTable::Append() {
  Insert();
}

void TTable::Edit() {
  Ctx ctx = TableOps::activeContext(this);
  Cursor& cur = ctx.cur;
  if (TableOps::editing(cur)) return;
  TableOps::ensurePositioned(this, ctx);
  if (cur.pos != Cursor::Pos::OnRow) throw EDatabaseError(detail::kEmpty);
  std::optional<Row> fresh = TableOps::readRow(ctx, cur.row[0].i);
  if (!fresh) throw EDatabaseError(detail::kDeleted);
  cur.row = *fresh;
  cur.buffer = std::move(*fresh);
  cur.modified.assign(ctx.cfg->fields.size(), false);
  cur.anyModified = false;
  cur.state = TDataSetState::dsEdit;
  TableOps::fire(this, TDataEvent::deStateChange);
  if (ctx.cfg->afterEdit) ctx.cfg->afterEdit(this);
}

void TTable::Post() {
  Ctx ctx = TableOps::activeContext(this);
  if (!TableOps::editing(ctx.cur)) throw EDatabaseError(detail::kNotEditing);
  TableOps::post(this, ctx);
}

void TTable::Cancel() {
  Ctx ctx = TableOps::activeContext(this);
  TableOps::cancel(this, ctx);
}

void TTable::Delete() {
  Ctx ctx = TableOps::activeContext(this);
  Cursor& cur = ctx.cur;
  if (cur.state == TDataSetState::dsInsert) {
    TableOps::cancel(this, ctx);
    return;
  }
  TableOps::cancel(this, ctx);
  TableOps::ensurePositioned(this, ctx);
  if (cur.pos != Cursor::Pos::OnRow) throw EDatabaseError(detail::kEmpty);
  const TableConfig& c = *ctx.cfg;
  detail::Connection& conn = ctx.connection();
  {
    auto st = conn.prepare("DELETE FROM " + detail::quoteIdentifier(c.sqlName) + " WHERE " +
                           detail::column(c, 0) + " = ?1");
    st.bind(1, cur.row[0]);
    st.run();
  }
  if (conn.changes() == 0) throw EDatabaseError(detail::kDeleted);
  Row key = cur.row;
  TableOps::landAfter(this, ctx, key, false);
  TableOps::fire(this, TDataEvent::deScroll);
  c.database->tableWritten(conn, c.sqlName);
  if (c.afterDelete) c.afterDelete(this);
}

void TTable::Refresh() {
  Ctx ctx = TableOps::activeContext(this);
  TableOps::checkBrowseMode(this, ctx);
  Cursor& cur = ctx.cur;
  if (cur.pos == Cursor::Pos::Empty) {
    TableOps::moveFirst(this, ctx);
  } else if (cur.pos == Cursor::Pos::OnRow) {
    std::vector<Value> binds;
    std::vector<std::string> conds{detail::column(*ctx.cfg, 0) + " = " +
                                   detail::param(binds, cur.row[0])};
    if (auto r = TableOps::seek(this, ctx, false, nullptr, Rel::After, std::move(conds),
                                std::move(binds))) {
      cur.row = std::move(*r);
    } else {
      Row key = cur.row;
      TableOps::landAfter(this, ctx, key, false);
    }
  }
  TableOps::fire(this, TDataEvent::deDataSetChange);
}

int TTable::FieldCount() const {
  return static_cast<int>(TableOps::config(this)->fields.size());
}

TField TTable::FieldByName(std::string_view name) const {
  return TField(const_cast<TTable*>(this), detail::fieldIndex(*TableOps::config(this), name));
}

std::optional<TField> TTable::FindField(std::string_view name) const {
  int i = detail::findField(*TableOps::config(this), name);
  if (i < 0) return std::nullopt;
  return TField(const_cast<TTable*>(this), i);
}

std::vector<std::string> TTable::FieldNames() const {
  std::vector<std::string> names;
  for (const auto& f : TableOps::config(this)->fields) names.push_back(f.name);
  return names;
}

std::vector<TFieldDef> TTable::FieldDefs() const {
  std::vector<TFieldDef> defs;
  for (const auto& f : TableOps::config(this)->fields) defs.push_back({f.name, f.type});
  return defs;
}

void TTable::EmptyTable() {
  auto c = TableOps::config(this);
  if (c->sqlName.empty()) throw EDatabaseError("No table name is set");
  TDatabase* db = TableOps::resolveDatabase(*c);
  detail::Connection& conn = db->connection();
  try {
    conn.exec("DELETE FROM " + detail::quoteIdentifier(c->sqlName));
  } catch (const EDatabaseError& e) {
    throw EDatabaseError("Cannot empty the table \"" + c->sqlName + "\": " + e.Message());
  }
  {
    std::lock_guard write(writeMu_);
    auto now = TableOps::config(this);
    if (now->active) {
      auto next = std::make_shared<TableConfig>(*now);
      next->generation = detail::newGeneration();
      TableOps::install(this, next);
    }
  }
  db->tableWritten(conn, c->sqlName);
  TableOps::fire(this, TDataEvent::deDataSetChange);
}

void TTable::DeleteTable() {
  auto c = TableOps::config(this);
  if (c->active) throw EDatabaseError(detail::kOpen);
  if (c->sqlName.empty()) throw EDatabaseError("No table name is set");
  TDatabase* db = TableOps::resolveDatabase(*c);
  if (!db->TableExists(c->sqlName))
    throw EDatabaseError("Table \"" + c->sqlName + "\" does not exist in \"" + db->FileName() +
                         "\"");
  detail::Connection& conn = db->connection();
  try {
    conn.exec("DROP TABLE " + detail::quoteIdentifier(c->sqlName));
  } catch (const EDatabaseError& e) {
    throw EDatabaseError("Cannot delete the table \"" + c->sqlName + "\": " + e.Message());
  }
  db->tableWritten(conn, c->sqlName);
}

void TTable::FlushBuffers() {
  auto c = TableOps::config(this);
  TableOps::resolveDatabase(*c)->FlushBuffers();
}

std::unique_lock<std::recursive_mutex> TTable::Lock() {
  return std::unique_lock<std::recursive_mutex>(rebuildLock_);
}

TChangeSubscription TTable::SubscribeChanges(TTableChangeEvent onChange) {
  auto c = TableOps::config(this);
  if (c->sqlName.empty()) throw EDatabaseError("No table name is set");
  return subscribeTableChanges(TableOps::resolveDatabase(*c)->FileName(), c->sqlName,
                               std::move(onChange));
}

int TTable::AddDataEventHandler(TDataEventHandler handler) {
  std::lock_guard lock(handlersMu_);
  int id = nextHandlerId_++;
  handlers_.emplace_back(id, std::make_shared<TDataEventHandler>(std::move(handler)));
  handlerCount_.store(static_cast<int>(handlers_.size()));
  return id;
}

void TTable::RemoveDataEventHandler(int id) {
  std::lock_guard lock(handlersMu_);
  std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
  handlerCount_.store(static_cast<int>(handlers_.size()));
}

// ---------------------------------------------------------------- TField

std::string TField::FieldName() const {
  auto c = TableOps::config(table_);
  TableOps::checkIndex(*c, index_);
  return c->fields[static_cast<size_t>(index_)].name;
}

TFieldType TField::DataType() const {
  auto c = TableOps::config(table_);
  TableOps::checkIndex(*c, index_);
  return c->fields[static_cast<size_t>(index_)].type;
}

std::string TField::AsString() const {
  TFieldType type;
  Value v = TableOps::fieldValue(table_, index_, type);
  switch (v.kind) {
    case Value::Kind::Null:
      return {};
    case Value::Kind::Int:
      return std::to_string(v.i);
    case Value::Kind::Text:
      break;
  }
  return v.s;
}

int64_t TField::AsLargeInt() const {
  TFieldType type;
  Value v = TableOps::fieldValue(table_, index_, type);
  switch (v.kind) {
    case Value::Kind::Null:
      return 0;
    case Value::Kind::Int:
      return v.i;
    case Value::Kind::Text:
      break;
  }
  return rtl::StrToInt64(v.s);
}

int32_t TField::AsInteger() const {
  TFieldType type;
  Value v = TableOps::fieldValue(table_, index_, type);
  switch (v.kind) {
    case Value::Kind::Null:
      return 0;
    case Value::Kind::Int:
      if (v.i < std::numeric_limits<int32_t>::min() || v.i > std::numeric_limits<int32_t>::max())
        throw rtl::EConvertError("'" + std::to_string(v.i) + "' is not a valid integer value");
      return static_cast<int32_t>(v.i);
    case Value::Kind::Text:
      break;
  }
  return rtl::StrToInt(v.s);
}

bool TField::IsNull() const {
  TFieldType type;
  Value v = TableOps::fieldValue(table_, index_, type);
  return v.kind == Value::Kind::Null || (v.kind == Value::Kind::Text && v.s.empty());
}

void TField::SetAsString(std::string_view value) const {
  TableOps::setField(table_, index_, Value::text(std::string(value)));
}

void TField::SetAsInteger(int64_t value) const {
  TableOps::setField(table_, index_, Value::integer(value));
}

void TField::Clear() const {
  TableOps::setField(table_, index_, Value{});
}

int TFields::Count() const {
  return table_->FieldCount();
}

}  // namespace db
