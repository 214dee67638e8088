#pragma once
// The table object's insides, shared by its source files (table.cpp,
// table_sql.cpp, table_cursor.cpp, table_edit.cpp); nothing outside the
// table object includes this.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/filter_expression.h"
#include "platform/db/per_thread.h"
#include "platform/db/sqlite_connection.h"
#include "platform/db/table.h"

namespace db::detail {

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
  std::string filterKeyName;  // SetFilterKey's field, "" for none
  std::function<std::string()> filterKeyValue;
  TDataSetNotifyEvent afterInsert, afterEdit, afterPost, afterDelete;
  std::vector<FieldInfo> fields;  // read from the table at Open
  std::vector<int> indexFields;   // the index's fields, ordering the rows before field 0

  // Made by prepareSql() from the above.
  std::string selectFrom;
  std::string orderAsc, orderDesc;
  std::vector<int> keyFields;  // indexFields, then 0
  bool rowValueKeys = true;    // every key field is a text (never NULL) or field 0
  int filterField = -1;
  int filterKeyField = -1;

  bool filtersInSql() const {
    return filtered && (filter.has_value() || !filterKeyName.empty());
  }
  // The field a filter in force names that the table lacks; "" when none.
  std::string missingFilterField() const;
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

enum class Rel { After, Before, AtOrAfter };

inline constexpr const char* kClosed = "Cannot perform this operation on a closed dataset";
inline constexpr const char* kOpen = "Cannot perform this operation on an open dataset";
inline constexpr const char* kEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr const char* kNotEditing = "Dataset not in edit or insert mode";
inline constexpr const char* kDeleted = "Record/Key deleted.";

// A generation no configuration has had yet.
uint64_t newGeneration();

// --- SQL building and the table's layout (table_sql.cpp) ---

// Adds v to binds and returns its placeholder.
std::string param(std::vector<Value>& binds, Value v);
std::string column(const TableConfig& c, int field);
std::string stripExtension(const std::string& name);
// -1 when there is no such field.
int findField(const TableConfig& c, std::string_view name);
// Raises EDatabaseError "Field '<name>' not found".
int fieldIndex(const TableConfig& c, std::string_view name);
void prepareSql(TableConfig& c);
// The field equals one of values, as one list (SQLite refuses a chain of
// more than a thousand equalities); an empty value asks for an empty field.
std::string oneOfCondition(const TableConfig& c, int field, const std::vector<std::string>& values,
                           std::vector<Value>& binds);
std::string equalsCondition(const TableConfig& c, int field, const std::string& value, bool noCase,
                            std::vector<Value>& binds);
std::string filterCondition(const TableConfig& c, std::vector<Value>& binds);
// The whole rows that pass conds and the filter's SQL part, in the table's
// order: the statement prepared and bound (the filter's code part is the
// caller's).
Statement selectRows(Ctx& ctx, std::vector<std::string> conds, std::vector<Value> binds);
std::string positionCondition(const TableConfig& c, const Row& key, Rel rel,
                              std::vector<Value>& binds);
Row blankRow(const TableConfig& c);
std::vector<FieldInfo> readFields(Connection& conn, const std::string& file,
                                  const std::string& table);
std::vector<int> resolveIndex(Connection& conn, const TableConfig& c);

// The work behind TTable's methods, on the calling thread's cursor.
struct TableOps {
  // --- configuration and events (table.cpp) ---
  static std::shared_ptr<const TableConfig> config(const TTable* t);
  static void install(TTable* t, std::shared_ptr<TableConfig> next);
  static Ctx context(const TTable* t);
  static Ctx activeContext(const TTable* t);
  static TDatabase* resolveDatabase(const TableConfig& c);
  static void fire(TTable* t, TDataEvent event);
  static void attach(TTable* t, TDatabase* db);
  static void checkIndex(const TableConfig& c, int index);
  // Configuration changes (below).
  template <class Change>
  static void changeView(TTable* t, Change&& change);
  template <class Change>
  static void changeSetting(TTable* t, Change&& change);
  template <class Change>
  static void changeClosed(TTable* t, Change&& change);

  // --- the cursor (table_cursor.cpp) ---
  static bool accepts(TTable* t, Ctx& ctx, const Row& row);
  // The first row in order (descending: the last) that passes the filter,
  // lies beyond key when one is given, and meets the extra conditions.
  static std::optional<Row> seek(TTable* t, Ctx& ctx, bool descending, const Row* key, Rel rel,
                                 std::vector<std::string> conds = {},
                                 std::vector<Value> binds = {});
  static std::optional<Row> readRow(Ctx& ctx, int64_t id);
  static void setRow(Cursor& cur, Row row, bool bof, bool eof);
  static void setEmpty(Cursor& cur);
  static void moveFirst(TTable* t, Ctx& ctx);
  static void ensurePositioned(TTable* t, Ctx& ctx);
  // After a row has gone or left the filter: the next row that passes, else
  // the last one with Eof set.
  static void landAfter(TTable* t, Ctx& ctx, const Row& key, bool inclusive);
  static Value fieldValue(const TTable* t, int index, TFieldType& type);

  // --- editing (table_edit.cpp) ---
  static bool editing(const Cursor& cur);
  static void cancel(TTable* t, Ctx& ctx);
  static void post(TTable* t, Ctx& ctx);
  // Posts a modified edit buffer, cancels an unmodified one.
  static void checkBrowseMode(TTable* t, Ctx& ctx);
  static void setField(TTable* t, int index, const Value& input);
};

// Installs a copy of the configuration that change has altered. Every
// change of the configuration holds writeMu_, so none is lost in between.
template <class Change>
void TableOps::changeSetting(TTable* t, Change&& change) {
  std::lock_guard write(t->writeMu_);
  auto next = std::make_shared<TableConfig>(*config(t));
  change(*next);
  install(t, std::move(next));
}

// Changes the order or the filter: the calling thread's cursor goes to
// the first row of the new view.
template <class Change>
void TableOps::changeView(TTable* t, Change&& change) {
  std::lock_guard write(t->writeMu_);
  if (config(t)->active) {
    Ctx ctx = context(t);
    checkBrowseMode(t, ctx);
  }
  changeSetting(t, [&](TableConfig& c) {
    change(c);
    prepareSql(c);
    if (c.active && c.filtersInSql() && !c.missingFilterField().empty())
      throw EDatabaseError("Field '" + c.missingFilterField() + "' not found");
  });
  if (config(t)->active) {
    Ctx ctx = context(t);
    moveFirst(t, ctx);
    fire(t, TDataEvent::deDataSetChange);
  }
}

// Settings that name the table itself.
template <class Change>
void TableOps::changeClosed(TTable* t, Change&& change) {
  std::lock_guard write(t->writeMu_);
  if (config(t)->active) throw EDatabaseError(kOpen);
  changeSetting(t, std::forward<Change>(change));
}

}  // namespace db::detail
