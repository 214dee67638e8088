// Writing through the table object: inserting, editing, posting, cancelling
// and deleting rows, and emptying or dropping the whole table.

#include <unordered_map>

#include "platform/db/table_internal.h"
#include "platform/db/transaction_scope.h"
#include "platform/runtime/convert.h"

namespace db {
namespace detail {

// True while the cursor has an edit buffer. The functions here test this before they index
// `buffer` or `modified`, which `cancel` and `post` leave empty.
bool TableOps::editing(const Cursor& cur) {
  return cur.state == TDataSetState::dsEdit || cur.state == TDataSetState::dsInsert;
}

// Drops the buffer without touching `row` or `pos`, so the cursor is back on the row it had before
// the edit or insert began. In browse state it does nothing and fires no event, so callers need
// not check first.
void TableOps::cancel(TTable* t, Ctx& ctx) {
  if (!editing(ctx.cur)) return;
  ctx.cur.state = TDataSetState::dsBrowse;
  ctx.cur.buffer.clear();
  ctx.cur.modified.clear();
  ctx.cur.anyModified = false;
  fire(t, TDataEvent::deStateChange);
}

// Writes the buffer as an INSERT or an UPDATE, then puts the cursor back in browse state on the
// stored row. The cursor is reset only after the write, so a statement that throws leaves the
// state and the buffer as they were and the edit can be corrected or cancelled.
void TableOps::post(TTable* t, Ctx& ctx) {
  // `ctx` shares ownership of the configuration, so `c` stays valid to the end even if an event
  // handler installs another one.
  const TableConfig& c = *ctx.cfg;
  Cursor& cur = ctx.cur;
  Connection& conn = ctx.connection();
  const std::string table = quoteIdentifier(c.sqlName);
  bool wrote = false;
  int64_t id = 0;
  if (cur.state == TDataSetState::dsInsert) {
    std::vector<Value> binds;
    std::string cols, values;
    // Field 0 is the row's reference, which the database assigns, so both branches start at field
    // 1. Fields nobody set are left out of the INSERT and get the column's own default.
    for (size_t i = 1; i < c.fields.size(); ++i) {
      if (!cur.modified[i]) continue;
      cols += (cols.empty() ? "" : ", ") + column(c, static_cast<int>(i));
      values += (values.empty() ? "" : ", ") + param(binds, cur.buffer[i]);
    }
    // With no field set the column list would be empty, and SQLite's grammar has no `INSERT INTO t
    // () VALUES ()`; DEFAULT VALUES is its form for such a row.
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
    // Fields set to the value they had when the edit began are not
    // written: rewriting an unchanged row (the pass resets every double
    // knock it passes) would cost a write transaction and tell every
    // observer of a change that is none.
    bool changed = false;
    // A field beyond the end of `cur.row` has no earlier value to compare with and counts as
    // changed. The UPDATE's loop below applies the same test, so `sets` cannot come out empty.
    for (size_t i = 1; i < c.fields.size() && !changed; ++i)
      changed = cur.modified[i] && (i >= cur.row.size() || !(cur.buffer[i] == cur.row[i]));
    if (changed) {
      std::vector<Value> binds;
      std::string sets;
      for (size_t i = 1; i < c.fields.size(); ++i) {
        if (!cur.modified[i] || (i < cur.row.size() && cur.buffer[i] == cur.row[i])) continue;
        sets += (sets.empty() ? "" : ", ") + column(c, static_cast<int>(i)) + " = " +
                param(binds, cur.buffer[i]);
      }
      // The reference is bound after the new values because its placeholder comes last in the
      // statement: with two changed fields it is the third bind.
      std::string where = column(c, 0) + " = " + param(binds, Value::integer(id));
      Statement st = conn.prepare("UPDATE " + table + " SET " + sets + " WHERE " + where);
      st.bindAll(binds);
      st.run();
      // SQLite counts the rows that matched, even where the values stay equal, so zero means that
      // no row has this reference any more.
      if (conn.changes() == 0) throw EDatabaseError(kDeleted);
      wrote = true;
    } else if (cur.anyModified && !readRow(ctx, id)) {
      // Nothing to write, but a row deleted since the edit began is still
      // an error, as when there is.
      throw EDatabaseError(kDeleted);
    }
  }
  // Copied before the buffer is cleared. It tells `landAfter` where the row would have stood if
  // the read below finds nothing.
  Row key = cur.buffer;
  key[0] = Value::integer(id);
  cur.state = TDataSetState::dsBrowse;
  cur.buffer.clear();
  cur.modified.clear();
  cur.anyModified = false;
  // Read again so that the cursor shows what the database stored, column defaults included. A row
  // that is found may be landed on itself; if it is missing or fails the filter, the cursor goes
  // on to the next one that passes.
  std::optional<Row> stored = readRow(ctx, id);
  landAfter(t, ctx, stored ? *stored : key, stored.has_value());
  fire(t, TDataEvent::deStateChange);
  fire(t, TDataEvent::deScroll);
  // Observers and `afterPost` run last, when the cursor is already in browse state on its new row.
  if (wrote) c.database->tableWritten(conn, c.sqlName);
  if (c.afterPost) c.afterPost(t);
}

// Leaves the cursor in browse state unless `post` throws. An insert with no field set is dropped
// here, whereas calling `Post` on it writes a row of defaults.
void TableOps::checkBrowseMode(TTable* t, Ctx& ctx) {
  if (!editing(ctx.cur)) return;
  if (ctx.cur.anyModified)
    post(t, ctx);
  else
    cancel(t, ctx);
}

// Converts the input to the kind the field holds and puts it in the edit buffer; the database sees
// nothing until `post`. The checks and the conversion come before the buffer is touched, so an
// error there leaves the earlier value in place.
void TableOps::setField(TTable* t, int index, const Value& input) {
  Ctx ctx = activeContext(t);
  const TableConfig& c = *ctx.cfg;
  checkIndex(c, index);
  if (!editing(ctx.cur)) throw EDatabaseError(kNotEditing);
  const FieldInfo& f = c.fields[static_cast<size_t>(index)];
  if (f.type == TFieldType::ftAutoInc)
    throw EDatabaseError("Field '" + f.name + "' cannot be modified");
  Value v;
  if (f.type == TFieldType::ftString) {
    // A text field takes an integer as its digits, 42 becoming "42", and a null as the empty text,
    // so the buffer holds no null for it.
    v = input.kind == Value::Kind::Int    ? Value::text(std::to_string(input.i))
        : input.kind == Value::Kind::Null ? Value::text("")
                                          : input;
  } else if (input.kind == Value::Kind::Text) {
    // Empty text leaves `v` as a default-constructed `Value`, so clearing an integer field does
    // not store 0.
    if (!input.s.empty()) v = Value::integer(rtl::StrToInt64(input.s));
  } else {
    v = input;
  }
  ctx.cur.buffer[static_cast<size_t>(index)] = std::move(v);
  ctx.cur.modified[static_cast<size_t>(index)] = true;
  ctx.cur.anyModified = true;
  fire(t, TDataEvent::deFieldChange);
}

}  // namespace detail

using detail::Ctx;
using detail::Cursor;
using detail::Row;
using detail::TableConfig;
using detail::TableOps;
using detail::Value;

// Starts a blank row in the buffer only. `cur.row` and `cur.pos` stay as they are, which is what
// lets `cancel` return to the former row.
void TTable::Insert() {
  Ctx ctx = TableOps::activeContext(this);
  // Must come before the buffer is replaced, since it posts changes still pending from an earlier
  // edit. If that post fails, no insert begins.
  TableOps::checkBrowseMode(this, ctx);
  Cursor& cur = ctx.cur;
  cur.state = TDataSetState::dsInsert;
  cur.buffer = detail::blankRow(*ctx.cfg);
  // One flag for each field, as `setField` and `post` index `modified` by field number.
  cur.modified.assign(ctx.cfg->fields.size(), false);
  cur.anyModified = false;
  TableOps::fire(this, TDataEvent::deStateChange);
  if (ctx.cfg->afterInsert) ctx.cfg->afterInsert(this);
}

// Same as `Insert`, because a row's place follows from the table's order and not from the call
// that added it.
void TTable::Append() {
  Insert();
}

// Loads the current row into the buffer. During an edit or insert it returns at once, so a second
// call does not lose pending changes.
void TTable::Edit() {
  Ctx ctx = TableOps::activeContext(this);
  Cursor& cur = ctx.cur;
  if (TableOps::editing(cur)) return;
  TableOps::ensurePositioned(this, ctx);
  if (cur.pos != Cursor::Pos::OnRow) throw EDatabaseError(detail::kEmpty);
  // The cursor's copy may be old, so the row is read again by its reference; this also finds out
  // whether it has been deleted.
  std::optional<Row> fresh = TableOps::readRow(ctx, cur.row[0].i);
  if (!fresh) throw EDatabaseError(detail::kDeleted);
  // `post` compares the buffer with `cur.row` to see what changed, so both must start from the
  // same fresh read. The copy has to precede the move on the next line.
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

// Deletes the current row and moves to the next one that passes the filter. During an insert there
// is no stored row yet, so only the buffer is discarded and neither observers nor `afterDelete`
// are called.
void TTable::Delete() {
  Ctx ctx = TableOps::activeContext(this);
  Cursor& cur = ctx.cur;
  if (cur.state == TDataSetState::dsInsert) {
    TableOps::cancel(this, ctx);
    return;
  }
  // Pending changes to the row are dropped, not posted; in browse state this does nothing.
  TableOps::cancel(this, ctx);
  TableOps::ensurePositioned(this, ctx);
  if (cur.pos != Cursor::Pos::OnRow) throw EDatabaseError(detail::kEmpty);
  const TableConfig& c = *ctx.cfg;
  detail::Connection& conn = ctx.connection();
  {
    // The inner block ends the statement's life before the cursor is moved and observers are told.
    auto st = conn.prepare("DELETE FROM " + detail::quoteIdentifier(c.sqlName) + " WHERE " +
                           detail::column(c, 0) + " = ?1");
    st.bind(1, cur.row[0]);
    st.run();
  }
  if (conn.changes() == 0) throw EDatabaseError(detail::kDeleted);
  // A copy, because `landAfter` takes the key by reference while it places the cursor on another
  // row.
  Row key = cur.row;
  TableOps::landAfter(this, ctx, key, false);
  TableOps::fire(this, TDataEvent::deScroll);
  c.database->tableWritten(conn, c.sqlName);
  if (c.afterDelete) c.afterDelete(this);
}

namespace {

// The row that Locate(keyField, key) finds, without moving the cursor.
std::optional<Row> rowOfKey(TTable* t, Ctx& ctx, std::string_view keyField,
                            const std::string& key) {
  std::vector<Value> binds;
  // Both arguments are evaluated before `seek` is called, but `binds` must be filled by
  // `equalsCondition` first, so the condition is built in a statement of its own. No position key
  // is passed, so `Rel::After` has nothing to act on.
  std::vector<std::string> conds{
      detail::equalsCondition(*ctx.cfg, detail::fieldIndex(*ctx.cfg, keyField), key, false, binds)};
  return TableOps::seek(t, ctx, false, nullptr, detail::Rel::After, std::move(conds),
                        std::move(binds));
}

// value as field index stores it; an autoincrement field is refused.
Value storedValue(const TableConfig& c, int index, const std::string& value) {
  // For an integer field "12" becomes the integer 12 and "" a default-constructed `Value`; a text
  // field keeps the string as given.
  const detail::FieldInfo& info = c.fields[static_cast<size_t>(index)];
  if (info.type == TFieldType::ftAutoInc)
    throw EDatabaseError("Field '" + info.name + "' cannot be modified");
  if (info.type == TFieldType::ftInteger)
    return value.empty() ? Value{} : Value::integer(rtl::StrToInt64(value));
  return Value::text(value);
}

}  // namespace

// Writes one field of the first row with this key that passes the filter, bypassing the edit
// buffer: the cursor does not move, a pending edit stays pending and `afterPost` is not called.
// False means that nothing was written, either because no row was found or because it already held
// the value.
bool TTable::SetFieldOfRow(std::string_view keyField, const std::string& key,
                           std::string_view field, const std::string& value) {
  Ctx ctx = TableOps::activeContext(this);
  const TableConfig& c = *ctx.cfg;
  const int index = detail::fieldIndex(c, field);
  // Converted before the row is looked up, so a field that cannot be written raises an error even
  // when no row has the key.
  const Value stored = storedValue(c, index, value);
  std::optional<Row> row = rowOfKey(this, ctx, keyField, key);
  if (!row) return false;
  detail::Connection& conn = ctx.connection();
  {
    // `IS NOT` also compares nulls, where `<>` would yield null and skip a field that is empty.
    // The value is bound once and `?1` is used twice.
    auto st = conn.prepare("UPDATE " + detail::quoteIdentifier(c.sqlName) + " SET " +
                           detail::column(c, index) + " = ?1 WHERE " + detail::column(c, 0) +
                           " = ?2 AND " + detail::column(c, index) + " IS NOT ?1");
    st.bind(1, stored);
    st.bind(2, (*row)[0]);
    st.run();
  }
  if (conn.changes() == 0) return false;
  c.database->tableWritten(conn, c.sqlName);
  return true;
}

// Deletes the first row with this key that passes the filter, without moving the cursor or calling
// `afterDelete`. False if there is none or it went between the lookup and the DELETE.
bool TTable::DeleteRow(std::string_view keyField, const std::string& key) {
  Ctx ctx = TableOps::activeContext(this);
  const TableConfig& c = *ctx.cfg;
  std::optional<Row> row = rowOfKey(this, ctx, keyField, key);
  if (!row) return false;
  detail::Connection& conn = ctx.connection();
  {
    auto st = conn.prepare("DELETE FROM " + detail::quoteIdentifier(c.sqlName) + " WHERE " +
                           detail::column(c, 0) + " = ?1");
    st.bind(1, (*row)[0]);
    st.run();
  }
  if (conn.changes() == 0) return false;
  c.database->tableWritten(conn, c.sqlName);
  return true;
}

namespace {

// The text a key field's value reads as (AsString's).
std::string keyText(const Value& v) {
  switch (v.kind) {
    case Value::Kind::Null:
      return {};
    case Value::Kind::Int:
      return std::to_string(v.i);
    default:
      return v.s;
  }
}

// The rows that DeleteRow or SetFieldOfRow would reach, called for each of
// keys in turn, read in one statement: for a key given n times, its first n
// rows in order that pass the filter.
std::vector<Row> rowsOfKeys(TTable* t, Ctx& ctx, int key, const std::vector<std::string>& keys) {
  const TableConfig& c = *ctx.cfg;
  std::unordered_map<std::string, size_t> wanted;
  // Counts how many rows each key may still claim: for A, B, A it holds A = 2 and B = 1, so of
  // three rows with key A the first two are returned.
  for (const std::string& k : keys) ++wanted[k];
  std::vector<Value> binds;
  std::string any = detail::oneOfCondition(c, key, keys, binds);
  detail::Statement st = detail::selectRows(ctx, {std::move(any)}, std::move(binds));
  const bool inCode = c.filtersInCode();
  const int n = static_cast<int>(c.fields.size());
  std::vector<Row> rows;
  while (st.step()) {
    Row r = st.row(n);
    auto left = wanted.find(keyText(r[static_cast<size_t>(key)]));
    // Tested before the filter event, so the event is not called for rows that would be passed
    // over anyway.
    if (left == wanted.end() || left->second == 0) continue;
    if (inCode && !TableOps::accepts(t, ctx, r)) continue;
    // Counted down only after the row is accepted, so a row the filter event rejects does not use
    // up one of its key's places.
    --left->second;
    rows.push_back(std::move(r));
  }
  return rows;
}

// "a IN (?, ?, ...)" over the rows' references.
std::string refsCondition(const TableConfig& c, const std::vector<Row>& rows,
                          std::vector<Value>& binds) {
  // Both callers return early when there are no rows, so the list has at least one placeholder.
  std::string list;
  for (const Row& r : rows) list += (list.empty() ? "" : ", ") + detail::param(binds, r[0]);
  return detail::column(c, 0) + " IN (" + list + ")";
}

}  // namespace

// Gives one field the same value in the first row of each key and returns the keys of the rows
// written. Keys without a row, or whose row already holds the value, are absent from the result.
std::unordered_set<std::string> TTable::SetFieldOfRows(std::string_view keyField,
                                                       const std::vector<std::string>& keys,
                                                       std::string_view field,
                                                       const std::string& value) {
  Ctx ctx = TableOps::activeContext(this);
  const TableConfig& c = *ctx.cfg;
  const int key = detail::fieldIndex(c, keyField);
  const int index = detail::fieldIndex(c, field);
  const Value stored = storedValue(c, index, value);
  std::unordered_set<std::string> written;
  if (keys.empty()) return written;
  // Each key once: a second call for a key finds its row holding the value.
  std::vector<std::string> once;
  // `written` serves here as the set of keys seen, and is cleared below before it collects the
  // result. Keys A, B, A give `once` = A, B.
  for (const std::string& k : keys)
    if (written.insert(k).second) once.push_back(k);
  written.clear();
  // The rows are read and written in one transaction, so those read as
  // not holding the value are the ones written.
  TransactionScope writing(c.database);
  std::vector<Row> rows;
  for (Row& r : rowsOfKeys(this, ctx, key, once))
    if (!(r[static_cast<size_t>(index)] == stored)) rows.push_back(std::move(r));
  if (rows.empty()) return written;
  // `stored` must be the first bind because the statement names it `?1`; `refsCondition` adds the
  // references after it.
  std::vector<Value> binds{stored};
  detail::Connection& conn = ctx.connection();
  {
    auto st =
        conn.prepare("UPDATE " + detail::quoteIdentifier(c.sqlName) + " SET " +
                     detail::column(c, index) + " = ?1 WHERE " + refsCondition(c, rows, binds));
    st.bindAll(binds);
    st.run();
  }
  // The rows were read before the UPDATE, so the result has the keys the caller passed even when
  // the field written is the key field itself.
  for (const Row& r : rows) written.insert(keyText(r[static_cast<size_t>(key)]));
  c.database->tableWritten(conn, c.sqlName);
  writing.Commit();
  return written;
}

// Repeated keys are kept here, unlike in `SetFieldOfRows`: a key given twice deletes its first two
// rows, as two calls of `DeleteRow` would.
size_t TTable::DeleteRows(std::string_view keyField, const std::vector<std::string>& keys) {
  Ctx ctx = TableOps::activeContext(this);
  const TableConfig& c = *ctx.cfg;
  const int key = detail::fieldIndex(c, keyField);
  if (keys.empty()) return 0;
  std::vector<Row> rows = rowsOfKeys(this, ctx, key, keys);
  if (rows.empty()) return 0;
  std::vector<Value> binds;
  detail::Connection& conn = ctx.connection();
  {
    auto st = conn.prepare("DELETE FROM " + detail::quoteIdentifier(c.sqlName) + " WHERE " +
                           refsCondition(c, rows, binds));
    st.bindAll(binds);
    st.run();
  }
  // The database's count and not `rows.size()`, so rows that went between the read and the DELETE
  // are not counted.
  const size_t deleted = static_cast<size_t>(conn.changes());
  if (deleted) c.database->tableWritten(conn, c.sqlName);
  return deleted;
}

// Deletes every row, whatever filter is set. It works on an open or a closed table, which is why
// the database is resolved from the configuration instead of taken from `c->database`.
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
    // Held across the test and the change, so the table cannot be closed in between.
    // `changeSetting` locks `writeMu_` again on this thread, so the mutex has to be recursive.
    std::lock_guard write(writeMu_);
    if (TableOps::config(this)->active)
      TableOps::changeSetting(this, [](TableConfig& c) { c.generation = detail::newGeneration(); });
  }
  db->tableWritten(conn, c->sqlName);
  TableOps::fire(this, TDataEvent::deDataSetChange);
}

// Drops the table itself, which must be closed first. The existence check gives a missing table
// its own message, apart from a DROP that the database refuses.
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

}  // namespace db
