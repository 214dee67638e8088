// The table object's cursor: moving it, finding rows, counting them and
// reading the current row's fields.

#include <algorithm>
#include <unordered_set>

#include "platform/db/table_internal.h"

namespace db {
namespace detail {

// Runs the filter event on a candidate row without moving the cursor: while presenting points at
// the row, fieldValue reads from it, so the handler's field reads see the candidate. The handler
// is called unchecked, so callers first make sure that filtersInCode() holds. A handler that
// leaves accept alone keeps the row.
bool TableOps::accepts(TTable* t, Ctx& ctx, const Row& row) {
  // Restoring in a destructor covers a handler that raises; otherwise presenting would point at a
  // row that no longer exists. The previous pointer is put back rather than null, so nested filter
  // calls work.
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

// The search behind most cursor moves: the first row, in the chosen direction, that meets the
// caller's conditions, the filter and the position relative to key. Without a key, rel is ignored
// and the search starts at that end of the order. The cursor is not changed; callers place it from
// the result.
std::optional<Row> TableOps::seek(TTable* t, Ctx& ctx, bool descending, const Row* key, Rel rel,
                                  std::vector<std::string> conds, std::vector<Value> binds) {
  const TableConfig& c = *ctx.cfg;
  // Each condition appends its values to binds as its text is built, so conditions and values must
  // be extended together and no value inserted in between.
  if (c.filtersInSql()) conds.push_back(filterCondition(c, binds));
  if (key) conds.push_back(positionCondition(c, *key, rel, binds));
  std::string sql = c.selectFrom;
  // The parts are joined with AND, so a condition containing OR has to bring its own parentheses.
  for (size_t i = 0; i < conds.size(); ++i) sql += (i ? " AND " : " WHERE ") + conds[i];
  sql += descending ? c.orderDesc : c.orderAsc;
  const bool inCode = c.filtersInCode();
  // With a filter in code the first row from SQL may be refused, so the limit is left out: if the
  // handler refuses rows 1 and 2, the loop goes on to row 3.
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

// Finds a row by its reference alone. The filter is not applied, so a row that has left the filter
// is still found; an empty result means that it is gone.
std::optional<Row> TableOps::readRow(Ctx& ctx, int64_t id) {
  const TableConfig& c = *ctx.cfg;
  Statement st = ctx.connection().prepare(c.selectFrom + " WHERE " + column(c, 0) + " = ?1");
  st.bind(1, Value::integer(id));
  if (!st.step()) return std::nullopt;
  return st.row(static_cast<int>(c.fields.size()));
}

// The flags come from the caller because they tell how the row was reached, not where it lies:
// First passes bof, Last passes eof, and a plain step passes neither.
void TableOps::setRow(Cursor& cur, Row row, bool bof, bool eof) {
  cur.pos = Cursor::Pos::OnRow;
  cur.row = std::move(row);
  cur.bof = bof;
  cur.eof = eof;
}

// Both flags are set so that a walk in either direction ends at once. Empty differs from Fresh:
// ensurePositioned does not search again, so rows added later are found by First, Last, Locate or
// Refresh, not by Next.
void TableOps::setEmpty(Cursor& cur) {
  cur.pos = Cursor::Pos::Empty;
  cur.row.clear();
  cur.bof = cur.eof = true;
}

void TableOps::moveFirst(TTable* t, Ctx& ctx) {
  if (auto r = seek(t, ctx, false, nullptr, Rel::After))
    setRow(ctx.cur, std::move(*r), true, false);
  else
    setEmpty(ctx.cur);
}

// A new or reset cursor runs no query until something needs its row; only then is it put on the
// first one.
void TableOps::ensurePositioned(TTable* t, Ctx& ctx) {
  if (ctx.cur.pos == Cursor::Pos::Fresh) moveFirst(t, ctx);
}

// Places the cursor after its row was removed or may have left the filter. Inclusive also accepts
// a row at key itself. Ordered by field 0 with rows 10, 20 and 30, landing after 20 exclusively
// gives 30; landing after a deleted 30 finds nothing, so the cursor goes to 20 with eof set. With
// no rows left it becomes empty.
void TableOps::landAfter(TTable* t, Ctx& ctx, const Row& key, bool inclusive) {
  if (auto r = seek(t, ctx, false, &key, inclusive ? Rel::AtOrAfter : Rel::After)) {
    setRow(ctx.cur, std::move(*r), false, false);
    return;
  }
  if (auto last = seek(t, ctx, true, nullptr, Rel::After))
    setRow(ctx.cur, std::move(*last), false, true);
  else
    setEmpty(ctx.cur);
}

Value TableOps::fieldValue(const TTable* t, int index, TFieldType& type) {
  Ctx ctx = activeContext(t);
  const TableConfig& c = *ctx.cfg;
  checkIndex(c, index);
  type = c.fields[static_cast<size_t>(index)].type;
  // The sources are tried in a fixed order: the row being shown to the filter event, then the edit
  // buffer, then the current row. An empty table gives NULL instead of raising.
  const Row* r = ctx.cur.presenting;
  if (!r) {
    if (editing(ctx.cur)) {
      r = &ctx.cur.buffer;
    } else {
      // Reading a field can be the first use of this thread's cursor, so a const read may run a
      // query and the filter event.
      ensurePositioned(const_cast<TTable*>(t), ctx);
      r = ctx.cur.pos == Cursor::Pos::OnRow ? &ctx.cur.row : nullptr;
    }
  }
  return r ? (*r)[static_cast<size_t>(index)] : Value{};
}

}  // namespace detail

using detail::Ctx;
using detail::Cursor;
using detail::Rel;
using detail::Row;
using detail::TableConfig;
using detail::TableOps;
using detail::Value;

// Uses find() rather than get(), so asking for the state creates no cursor. A missing cursor, or
// one from an earlier generation, counts as browsing, because the next operation would start a new
// one.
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
  // An edit left in a cursor from before a close or reopen does not count, as that buffer is
  // dropped at the next use.
  return c->active && cur && cur->generation == c->generation && cur->anyModified;
}

// The event is fired even when the cursor was already on the first row or the table is empty.
void TTable::First() {
  Ctx ctx = TableOps::activeContext(this);
  TableOps::checkBrowseMode(this, ctx);
  TableOps::moveFirst(this, ctx);
  TableOps::fire(this, TDataEvent::deScroll);
}

// Searches from the far end in descending order. Eof is set immediately, unlike when Next reaches
// the same row, so a loop that tests Eof first does not visit it.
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
  // A fresh cursor is first put on the first row, so Next on an unused one goes to the second.
  TableOps::ensurePositioned(this, ctx);
  Cursor& cur = ctx.cur;
  if (cur.pos != Cursor::Pos::OnRow) {
    cur.eof = true;
    return;
  }
  // The current row serves as a place in the order and need not exist any more: its stored values
  // are compared, so a row deleted elsewhere does not stop the walk.
  if (auto r = TableOps::seek(this, ctx, false, &cur.row, Rel::After)) {
    TableOps::setRow(cur, std::move(*r), false, false);
    TableOps::fire(this, TDataEvent::deScroll);
  } else {
    // The cursor stays on the last row and only the flag changes. With rows 1 and 2, Next from 1
    // reaches 2 with Eof false, and a further Next stays on 2 with Eof true; a loop therefore
    // visits the last row once.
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
  // Descending order is essential: among the rows before the current one it yields the nearest,
  // where ascending order would yield the first of the table.
  if (auto r = TableOps::seek(this, ctx, true, &cur.row, Rel::Before)) {
    TableOps::setRow(cur, std::move(*r), false, false);
    TableOps::fire(this, TDataEvent::deScroll);
  } else {
    cur.bof = true;
  }
}

bool TTable::Eof() {
  // context() is used rather than activeContext(), which would raise on a closed object instead of
  // ending the loop.
  Ctx ctx = TableOps::context(this);
  if (!ctx.cfg->active) return true;
  // Inside the filter event a row is being shown, so neither end is reported. Positioning here
  // would start a search that calls the filter event again.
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
  // A pending edit is settled before the search, so it may be posted even when nothing is found
  // afterwards.
  TableOps::checkBrowseMode(this, ctx);
  const TableConfig& c = *ctx.cfg;
  std::vector<std::string> names = detail::splitFieldList(keyFields);
  const auto& values = keyValues.values();
  // Names and values are paired by position, so "A;B" needs exactly two values.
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
  // No key is passed, so the search starts at the beginning of the order, not at the current row;
  // repeating the same Locate finds the same first match.
  auto r =
      TableOps::seek(this, ctx, false, nullptr, Rel::After, std::move(conds), std::move(binds));
  if (!r) return false;
  TableOps::setRow(ctx.cur, std::move(*r), false, false);
  TableOps::fire(this, TDataEvent::deScroll);
  return true;
}

// Counts stored rows, so an unposted insert is not included, and the cursor does not move. Without
// a filter in code the database does the counting; otherwise each candidate row is read and shown
// to the handler.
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

namespace {

// The fields at the given positions of the rows the conditions (and the
// filter) let through, in order, as AsString reads them.
std::vector<std::vector<std::string>> readRows(TTable* t, detail::Ctx& ctx,
                                               const std::vector<int>& fields,
                                               std::vector<std::string> conds,
                                               std::vector<detail::Value> binds,
                                               bool distinct = false) {
  using detail::TableOps;
  const detail::TableConfig& c = *ctx.cfg;
  // Checked before reading, so a wrong position raises even when no row would match.
  for (int field : fields) TableOps::checkIndex(c, field);
  auto st = detail::selectRows(ctx, std::move(conds), std::move(binds));
  const bool inCode = c.filtersInCode();
  const int n = static_cast<int>(c.fields.size());
  std::vector<std::vector<std::string>> rows;
  auto text = [&](int field) -> std::string {
    switch (sqlite3_column_type(st.handle(), field)) {
      case SQLITE_NULL:
        return {};
      case SQLITE_INTEGER:
        return std::to_string(st.columnInt(field));
      default:
        return st.columnText(field);
    }
  };
  // A combination already given is known by its values joined with a NUL
  // (texts here hold none); its row costs no strings of its own.
  std::unordered_set<std::string> seen;
  std::string combination;
  while (st.step()) {
    // The handler may read any field, so it gets the whole row, not only the requested ones. This
    // comes before the distinct test, so a refused row does not mark its combination as given.
    if (inCode && !TableOps::accepts(t, ctx, st.row(n))) continue;
    if (distinct) {
      combination.clear();
      for (int field : fields) {
        // The separator after each value keeps combinations apart: "ab","c" and "a","bc" would
        // otherwise both be "abc". NULL and an empty text both add nothing but the separator,
        // which agrees with both being returned as "".
        if (sqlite3_column_type(st.handle(), field) == SQLITE_INTEGER) {
          combination += std::to_string(st.columnInt(field));
        } else if (const unsigned char* value = sqlite3_column_text(st.handle(), field)) {
          combination.append(reinterpret_cast<const char*>(value),
                             static_cast<size_t>(sqlite3_column_bytes(st.handle(), field)));
        }
        combination += '\0';
      }
      if (!seen.insert(combination).second) continue;
    }
    std::vector<std::string>& out = rows.emplace_back();
    out.reserve(fields.size());
    for (int field : fields) out.push_back(text(field));
  }
  return rows;
}

}  // namespace

// Pending edits are neither posted nor included here, since the rows come from the database and
// not from the edit buffer.
std::vector<std::vector<std::string>> TTable::Rows(const std::vector<int>& fields) {
  Ctx ctx = TableOps::activeContext(this);
  return readRows(this, ctx, fields, {}, {});
}

std::vector<std::vector<std::string>> TTable::DistinctRows(const std::vector<int>& fields) {
  Ctx ctx = TableOps::activeContext(this);
  return readRows(this, ctx, fields, {}, {}, true);
}

namespace detail {

// Returns the statement bound but not yet stepped. Only the SQL part of the filter is applied;
// when filtersInCode() holds, the caller must pass each row to accepts.
Statement selectRows(Ctx& ctx, std::vector<std::string> conds, std::vector<Value> binds) {
  const TableConfig& c = *ctx.cfg;
  if (c.filtersInSql()) conds.push_back(filterCondition(c, binds));
  std::string sql = c.selectFrom;
  for (size_t i = 0; i < conds.size(); ++i) sql += (i ? " AND " : " WHERE ") + conds[i];
  Statement st = ctx.connection().prepare(sql + c.orderAsc);
  st.bindAll(binds);
  return st;
}

// The condition "the key field equals one of values", as RowsWhere reads
// it: one list rather than a chain of equalities, which SQLite refuses
// past a thousand values. An integer field's column turns the texts of
// numbers into numbers; an empty value asks for an empty field.
std::string oneOfCondition(const TableConfig& c, int key, const std::vector<std::string>& values,
                           std::vector<Value>& binds) {
  // Expects at least one value: an empty list would produce "()", which is not valid SQL, so both
  // callers return before that.
  const bool text = c.fields[static_cast<size_t>(key)].type == TFieldType::ftString;
  std::string list;
  bool empty = false;
  for (const std::string& value : values) {
    // For an integer field, "7", "" and "9" give a list of two parameters plus an IS NULL test,
    // because NULL never matches inside IN. In a text field "" stays in the list and matches empty
    // texts, not NULL.
    if (!text && value.empty()) {
      empty = true;
      continue;
    }
    list += (list.empty() ? "" : ", ") + detail::param(binds, detail::Value::text(value));
  }
  const std::string col = detail::column(c, key);
  std::string any = list.empty() ? "" : col + " IN (" + list + ")";
  if (empty) any += (any.empty() ? "" : " OR ") + col + " IS NULL";
  // The parentheses keep the OR together when the condition is joined to others with AND.
  return "(" + any + ")";
}

}  // namespace detail

std::vector<std::vector<std::string>> TTable::RowsWhere(const std::vector<int>& fields,
                                                        std::string_view keyField,
                                                        const std::vector<std::string>& values) {
  Ctx ctx = TableOps::activeContext(this);
  // With nothing to look for no query is run, but the positions and the key name are still
  // checked, so a wrong name raises whatever the list holds.
  if (values.empty()) {
    for (int field : fields) TableOps::checkIndex(*ctx.cfg, field);
    detail::fieldIndex(*ctx.cfg, keyField);
    return {};
  }
  const int key = detail::fieldIndex(*ctx.cfg, keyField);
  std::vector<detail::Value> binds;
  std::string any = detail::oneOfCondition(*ctx.cfg, key, values, binds);
  return readRows(this, ctx, fields, {std::move(any)}, std::move(binds));
}

std::unordered_set<std::string> TTable::ValuesPresent(std::string_view keyField,
                                                      const std::vector<std::string>& values) {
  Ctx ctx = TableOps::activeContext(this);
  const TableConfig& c = *ctx.cfg;
  const int key = detail::fieldIndex(c, keyField);
  std::unordered_set<std::string> present;
  if (values.empty()) return present;
  std::vector<detail::Value> binds;
  std::string any = detail::oneOfCondition(c, key, values, binds);
  // Numbers come back in their stored form, not as the caller wrote them: a request for "07" that
  // matches 7 puts "7" in the result.
  if (c.filtersInCode() || c.fields[static_cast<size_t>(key)].type != TFieldType::ftString) {
    // The filter sees whole rows; a number is read back as AsString has it.
    for (auto& row : readRows(this, ctx, {key}, {std::move(any)}, std::move(binds), true))
      present.insert(std::move(row[0]));
    return present;
  }
  // The key field alone: an index on it answers without the rows.
  if (c.filtersInSql()) any += " AND " + detail::filterCondition(c, binds);
  const std::string col = detail::column(c, key);
  auto st = ctx.connection().prepare("SELECT DISTINCT " + col + " FROM " +
                                     detail::quoteIdentifier(c.sqlName) + " WHERE " + any);
  st.bindAll(binds);
  while (st.step()) present.insert(st.columnText(0));
  return present;
}

bool TTable::HasRowNotStartingWith(std::string_view field, std::string_view firstBytes) {
  Ctx ctx = TableOps::activeContext(this);
  const TableConfig& c = *ctx.cfg;
  const int index = detail::fieldIndex(c, field);
  if (c.fields[static_cast<size_t>(index)].type != TFieldType::ftString)
    throw EDatabaseError("Field '" + std::string(field) + "' is not a text field");
  // Unsigned bytes make values from 128 up sort above the ASCII ones, as in a bytewise text
  // comparison; a signed char would put them first.
  std::vector<unsigned char> bytes(firstBytes.begin(), firstBytes.end());
  std::sort(bytes.begin(), bytes.end());
  bytes.erase(std::unique(bytes.begin(), bytes.end()), bytes.end());
  // The texts between the given first bytes, compared byte by byte: below
  // the first, from each one's successor up to the next, from the last
  // one's successor on.
  const std::string col = detail::column(c, index);
  std::vector<Value> binds;
  std::string ranges;
  auto range = [&](int from, int to) {  // [from, to) as first bytes; -1: open end
    std::string term;
    // A lower bound of 0 is left out, so the lowest range also takes in the empty text, which
    // sorts before all others.
    if (from > 0)
      term =
          col + " >= " + detail::param(binds, Value::text(std::string(1, static_cast<char>(from))));
    if (to >= 0 && to <= 255) {
      if (!term.empty()) term += " AND ";
      term +=
          col + " < " + detail::param(binds, Value::text(std::string(1, static_cast<char>(to))));
    }
    // Reached when no first bytes are given: both ends are open and the condition holds for each
    // row, so the question becomes whether any row passes the filter.
    if (term.empty()) term = "1";
    ranges += (ranges.empty() ? "(" : " OR (") + term + ")";
  };
  // For "AC" the bytes are 65 and 67, giving texts below "A", from "B" up to "C", and from "D" on.
  // Adjacent bytes such as "AB" leave no gap and add no range between them. An int is needed
  // because the successor of 255 is 256, which then suppresses the last range.
  int from = 0;
  for (unsigned char b : bytes) {
    if (b > from) range(from, b);
    from = b + 1;
  }
  if (from <= 255) range(from, -1);
  if (ranges.empty()) return false;  // every first byte is given
  // The outer parentheses make the filter condition below apply to all the ranges, not only to the
  // last.
  std::string where = " WHERE (" + ranges + ")";
  if (c.filtersInSql()) where += " AND " + detail::filterCondition(c, binds);
  if (!c.filtersInCode()) {
    auto st = ctx.connection().prepare("SELECT 1 FROM " + detail::quoteIdentifier(c.sqlName) +
                                       where + " LIMIT 1");
    st.bindAll(binds);
    return st.step();
  }
  auto st = ctx.connection().prepare(c.selectFrom + where + c.orderAsc);
  st.bindAll(binds);
  while (st.step())
    if (TableOps::accepts(this, ctx, st.row(static_cast<int>(c.fields.size())))) return true;
  return false;
}

// Asks for one passing row instead of counting, and leaves the cursor where it is. Rows hidden by
// the filter do not count.
bool TTable::IsEmpty() {
  Ctx ctx = TableOps::activeContext(this);
  return !TableOps::seek(this, ctx, false, nullptr, Rel::After).has_value();
}

void TTable::Refresh() {
  Ctx ctx = TableOps::activeContext(this);
  TableOps::checkBrowseMode(this, ctx);
  Cursor& cur = ctx.cur;
  // An empty cursor looks again from the start, since rows may have arrived. A fresh one is left
  // alone, as its first use reads current data anyway.
  if (cur.pos == Cursor::Pos::Empty) {
    TableOps::moveFirst(this, ctx);
  } else if (cur.pos == Cursor::Pos::OnRow) {
    std::vector<Value> binds;
    std::vector<std::string> conds{detail::column(*ctx.cfg, 0) + " = " +
                                   detail::param(binds, cur.row[0])};
    // The search combines the reference with the filter, so a row that still exists but no longer
    // passes is treated like a deleted one.
    if (auto r = TableOps::seek(this, ctx, false, nullptr, Rel::After, std::move(conds),
                                std::move(binds))) {
      // Only the values are replaced; bof and eof stay. If an index field has changed, later moves
      // continue from the row's new place in the order.
      cur.row = std::move(*r);
    } else {
      // The old values mark where the row used to stand, so the cursor goes on to the row that
      // followed that place.
      Row key = cur.row;
      TableOps::landAfter(this, ctx, key, false);
    }
  }
  TableOps::fire(this, TDataEvent::deDataSetChange);
}

}  // namespace db
