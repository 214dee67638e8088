// SQL building for the table object, and reading a table's fields and
// index from the database.

#include <string>
#include <vector>

#include "platform/db/table_internal.h"
#include "platform/runtime/strings.h"

namespace db::detail {

// The placeholder's number is the list's new size: with two values bound, the third becomes "?3".
// All conditions of one statement must therefore share one binds list.
std::string param(std::vector<Value>& binds, Value v) {
  binds.push_back(std::move(v));
  return "?" + std::to_string(binds.size());
}

std::string column(const TableConfig& c, int field) {
  // field must be a valid index, as findField's -1 would be cast to a huge one.
  return quoteIdentifier(c.fields[static_cast<size_t>(field)].name);
}

std::string stripExtension(const std::string& name) {
  // A name that is just ".db" stays whole; "orders.DB" becomes "orders".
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
  // A filter field that isn't found stays -1 without an error here; filterCondition throws once
  // the condition is needed.
  c.filterField = c.filter ? findField(c, c.filter->field) : -1;
  c.filterKeyField = c.filterKeyName.empty() ? -1 : findField(c, c.filterKeyName);
  if (c.fields.empty()) return;  // never opened: nothing to ask yet
  std::string cols;
  for (size_t i = 0; i < c.fields.size(); ++i)
    cols += (i ? ", " : "") + quoteIdentifier(c.fields[i].name);
  c.selectFrom = "SELECT " + cols + " FROM " + quoteIdentifier(c.sqlName);
  // Field 0, the row reference, closes the key so that rows with equal index values still have a
  // fixed order: an index on fields 2 and 1 gives 2, 1, 0.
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
    // DESC applies to one column only, so each needs its own for the exact reverse of orderAsc.
    c.orderDesc += (i ? ", " : "") + column(c, f) + " DESC";
  }
}

// "field = value": texts exactly (or without regard to case); an integer
// field against the text of a number, or empty against "".
std::string equalsCondition(const TableConfig& c, int field, const std::string& value, bool noCase,
                            std::vector<Value>& binds) {
  std::string col = column(c, field);
  if (c.fields[static_cast<size_t>(field)].type != TFieldType::ftString) {
    // SQL's "= NULL" is never true, hence IS NULL, which binds nothing.
    if (value.empty()) return col + " IS NULL";
    // The column's integer affinity turns the text of a number into the number.
    return col + " = " + param(binds, Value::text(value));
  }
  return col + " = " + param(binds, Value::text(value)) + (noCase ? " COLLATE NOCASE" : "");
}

// Relies on the indexes prepareSql stored; an empty result means nothing is missing.
std::string TableConfig::missingFilterField() const {
  if (filter && filterField < 0) return filter->field;
  if (!filterKeyName.empty() && filterKeyField < 0) return filterKeyName;
  return {};
}

std::string filterCondition(const TableConfig& c, std::vector<Value>& binds) {
  // Must come before equalsCondition, which would index the fields with -1.
  if (std::string missing = c.missingFilterField(); !missing.empty())
    throw EDatabaseError("Field '" + missing + "' not found");
  std::string condition;
  if (c.filter) condition = equalsCondition(c, c.filterField, c.filter->value, false, binds);
  if (!c.filterKeyName.empty()) {
    if (!condition.empty()) condition += " AND ";
    condition += equalsCondition(c, c.filterKeyField, c.filterKeyValue(), false, binds);
  }
  // Empty when no filter is set, so the caller has no condition to add.
  return condition;
}

// Rows after (before, at or after) the place of key in the order.
std::string positionCondition(const TableConfig& c, const Row& key, Rel rel,
                              std::vector<Value>& binds) {
  const auto& k = c.keyFields;
  const char* op = rel == Rel::After ? ">" : rel == Rel::Before ? "<" : ">=";
  if (c.rowValueKeys) {
    // A lone key field is field 0, which prepareSql appends, so key[0] is its value.
    if (k.size() == 1) return column(c, k[0]) + " " + op + " " + param(binds, key[0]);
    std::string left = "(", right = "(";
    for (size_t i = 0; i < k.size(); ++i) {
      left += (i ? ", " : "") + column(c, k[i]);
      // key is a whole row, looked up by field number and not by place in the key.
      right += (i ? ", " : "") + param(binds, key[static_cast<size_t>(k[i])]);
    }
    return left + ") " + op + " " + right + ")";
  }
  // An integer key field may be NULL, which sorts first: spelled out so that
  // NULLs compare as the smallest value rather than as unknown.
  std::string expr;
  // Works from the last key field outwards, wrapping expr each time. For keys 2, 0 and After:
  // first "c0 > ?1", then "c2 beyond ?2, or c2 IS ?2 and c0 > ?1". Values are bound in reverse key
  // order, which the numbered placeholders allow.
  for (size_t n = k.size(); n-- > 0;) {
    std::string col = column(c, k[n]);
    std::string p = param(binds, key[static_cast<size_t>(k[n])]);
    // Only the last field uses op itself, so ">=" lets equality through only when all the fields
    // before it tie.
    if (n == k.size() - 1) {
      expr = col + " " + op + " " + p;
      continue;
    }
    std::string beyond =
        rel == Rel::Before
            ? "(" + p + " IS NOT NULL AND (" + col + " IS NULL OR " + col + " < " + p + "))"
            : "((" + p + " IS NULL AND " + col + " IS NOT NULL) OR " + col + " > " + p + ")";
    // IS, unlike =, also matches NULL with NULL, so ties on an empty field go on to the next one.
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
  // The order by cid makes a field's index its column position, which the check for field 0
  // depends on.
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
    // Indexes are stored under "table.index", such as "orders.bydate".
    st.bind(2, Value::text(c.sqlName + "." + c.indexName));
    if (!st.step())
      throw EDatabaseError("Index \"" + c.indexName + "\" not found on table \"" + c.sqlName +
                           "\"");
    stored = st.columnText(0);
  }
  std::vector<int> fields;
  // seqno keeps the index's own column order, which becomes the sort order. c.fields must already
  // be filled, since fieldIndex throws for a name it lacks.
  auto st = conn.prepare("SELECT name FROM pragma_index_info(?1) ORDER BY seqno");
  st.bind(1, Value::text(stored));
  while (st.step()) fields.push_back(fieldIndex(c, st.columnText(0)));
  return fields;
}

}  // namespace db::detail
