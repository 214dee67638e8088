#pragma once
// The table object: one table of the database, walked, searched and written
// row by row through a cursor.
//
// Threads. The object's configuration (database, table name, index, filter,
// events, open or closed) is shared by every thread. The cursor (current
// row, Bof/Eof, edit state and edit buffer) is kept per thread: each thread
// that uses the object gets its own, standing at the beginning of the table,
// and loses it when it ends. So the pass thread, the web console's threads
// and the GUI thread can walk and write one object without moving each
// other's rows. Events and the filter event run on the calling thread.
//
// Cursor. A cursor remembers its row and its place in the order, not a
// result set: every move asks the database for the next row after that place
// that passes the filter, so rows that other threads or processes insert or
// delete between calls are seen, and no statement or read transaction stays
// open between calls. Field values are those read when the cursor reached
// the row (Refresh reads them again); Edit reads the row afresh.
//
// Order: by field 0 (the row reference), or by the fields of the index that
// IndexName selects and then field 0.
//
// Opening a table object (Open, Close, EmptyTable) puts every thread's cursor
// back at the beginning and drops unposted edits. Changing the index or the
// filter puts the calling thread's cursor on the first row; other threads'
// cursors go on from their row in the new order.

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/db/change_signal.h"
#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/vcl/core/component.h"
#include "platform/vcl/core/sets.h"

namespace db {

namespace detail {
struct TableConfig;
struct Cursor;
struct TableOps;
template <class T>
class PerThread;
}  // namespace detail

class TTable;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
VCL_ENUM(TDataSetState, "dsInactive", "dsBrowse", "dsEdit", "dsInsert")

enum class TLocateOption { loCaseInsensitive };
VCL_ENUM(TLocateOption, "loCaseInsensitive")
using TLocateOptions = vcl::TSet<TLocateOption>;

// A field of the calling thread's current row (or edit buffer): a handle
// naming the table and the field's position, cheap to copy.
//
// Text fields read as their text; integer fields as their number, "" when
// empty. AsInteger of a text field converts it and raises rtl::EConvertError
// "'<text>' is not a valid integer value" when it holds no whole number; an
// empty integer field reads 0. Setters need the Edit or Insert state; a text
// for an integer field is converted ("" empties it); field 0 cannot be set.
class TField {
 public:
  TField(TTable* table, int index) : table_(table), index_(index) {}

  TTable* DataSet() const { return table_; }
  int Index() const { return index_; }
  std::string FieldName() const;
  TFieldType DataType() const;

  std::string AsString() const;
  void SetAsString(std::string_view value) const;
  int32_t AsInteger() const;
  void SetAsInteger(int64_t value) const;
  int64_t AsLargeInt() const;
  bool IsNull() const;
  void Clear() const;

 private:
  TTable* table_;
  int index_;
};

// Fields by position: table.Fields[4].AsString().
class TFields {
 public:
  explicit TFields(TTable* table) : table_(table) {}
  TField operator[](int index) const { return TField(table_, index); }
  int Count() const;

 private:
  TTable* table_;
};

// The values of a Locate: one text, or one per key field.
class TLocateValues {
 public:
  TLocateValues(const char* value) : values_{value} {}
  TLocateValues(std::string value) : values_{std::move(value)} {}
  TLocateValues(std::string_view value) : values_{std::string(value)} {}
  TLocateValues(std::initializer_list<std::string> values) : values_(values) {}
  TLocateValues(std::vector<std::string> values) : values_(std::move(values)) {}
  const std::vector<std::string>& values() const { return values_; }

 private:
  std::vector<std::string> values_;
};

using TDataSetNotifyEvent = std::function<void(TTable* dataSet)>;
// Sets accept to false to hide the row; reads the row through the fields.
using TFilterRecordEvent = std::function<void(TTable* dataSet, bool& accept)>;

// What the data-aware controls hear, on the thread that caused it:
// deDataSetChange when the object is opened, closed, emptied, refreshed or
// re-ordered or re-filtered; deScroll when the thread's cursor reaches
// another row; deStateChange when its edit state changes; deFieldChange when
// a field of its edit buffer is set.
enum class TDataEvent { deDataSetChange, deScroll, deStateChange, deFieldChange };
using TDataEventHandler = std::function<void(TTable* dataSet, TDataEvent event)>;

class TTable : public vcl::TComponent {
  VCL_CLASS(TTable)
 public:
  explicit TTable(vcl::TComponent* owner = nullptr);
  ~TTable() override;

  // --- configuration, shared by all threads ---
  // The database folder; the table uses the database object on that folder
  // (findDatabase) unless Database is set. Not while open.
  std::string DatabaseName() const;
  void SetDatabaseName(const std::string& name);
  TDatabase* Database() const;
  void SetDatabase(TDatabase* database);
  // The table's name; a ".DB" ending is ignored. Not while open.
  std::string TableName() const;
  void SetTableName(const std::string& name);
  // "" orders by field 0; a name selects an index made by CreateTable.
  std::string IndexName() const;
  void SetIndexName(const std::string& name);
  // "Field = 'text'" (quotes in the text doubled), compared exactly; in
  // force while Filtered, together with OnFilterRecord.
  std::string Filter() const;
  void SetFilter(const std::string& filter);
  bool Filtered() const;
  void SetFiltered(bool filtered);
  TFilterRecordEvent OnFilterRecord() const;
  void SetOnFilterRecord(TFilterRecordEvent handler);
  // A further condition of the filter, in force while Filtered: the rows
  // whose field equals the text value returns, asked again at every read.
  // Unlike OnFilterRecord, which sees every row, it lets the database pick
  // the rows (through an index on the field). "" as field removes it; a
  // missing field raises EDatabaseError while the object is open.
  std::string FilterKeyField() const;
  void SetFilterKey(const std::string& field, std::function<std::string()> value);
  TDataSetNotifyEvent AfterInsert() const;
  void SetAfterInsert(TDataSetNotifyEvent handler);
  TDataSetNotifyEvent AfterEdit() const;
  void SetAfterEdit(TDataSetNotifyEvent handler);
  TDataSetNotifyEvent AfterPost() const;
  void SetAfterPost(TDataSetNotifyEvent handler);
  TDataSetNotifyEvent AfterDelete() const;
  void SetAfterDelete(TDataSetNotifyEvent handler);

  bool Active() const;
  void SetActive(bool active);
  // Connects the database when needed; a missing table, index or filter
  // field raises EDatabaseError and leaves the object closed.
  void Open();
  void Close();
  bool Exists();

  // --- the calling thread's cursor ---
  TDataSetState State() const;
  bool Modified() const;
  void First();
  void Next();
  void Prior();
  void Last();
  // True on a closed object, so that a walk over it ends.
  bool Eof();
  bool Bof();
  // The first row, in order and passing the filter, whose key fields
  // ("A" or "A;B", names without regard to case) equal the values; exact
  // unless loCaseInsensitive. False, and the cursor unchanged, when none.
  bool Locate(std::string_view keyFields, const TLocateValues& keyValues,
              TLocateOptions options = {});
  // Rows passing the filter.
  int RecordCount();
  bool IsEmpty();
  // Insert and Append start a new row in the edit buffer (where it lands
  // depends on the order only); Edit reads the current row afresh into it.
  // Moving the cursor while editing posts a modified buffer and cancels an
  // unmodified one.
  void Insert();
  void Append();
  void Edit();
  // Writes the buffer; the cursor then stands on the row, or, when the row
  // does not pass the filter, on the next row that does (on the last one,
  // with Eof set, when none follows).
  void Post();
  void Cancel();
  // Deletes the current row; the cursor then stands on the following row
  // (on the last one, with Eof set, when none follows).
  void Delete();
  // Writes one row without the cursor, for a walk over many: the first row,
  // in order and passing the filter, whose key field holds key (the row
  // Locate finds). SetFieldOfRow sets one field as Edit, a set and Post
  // would (false, nothing written, when the row holds value already);
  // DeleteRow deletes the row. False when no row passes. The calling
  // thread's cursor stays, and neither the data-aware controls nor the
  // After handlers hear of each row: the table's change signal goes out
  // (once per transaction).
  bool SetFieldOfRow(std::string_view keyField, const std::string& key, std::string_view field,
                     const std::string& value);
  bool DeleteRow(std::string_view keyField, const std::string& key);
  // As SetFieldOfRow and DeleteRow called for each of keys in turn, in one
  // statement each however many keys there are (keys as Rows reads the
  // field): the keys whose row was written, the number of rows deleted.
  std::unordered_set<std::string> SetFieldOfRows(std::string_view keyField,
                                                 const std::vector<std::string>& keys,
                                                 std::string_view field, const std::string& value);
  size_t DeleteRows(std::string_view keyField, const std::vector<std::string>& keys);
  // Reads the current row again; when it has gone or left the filter, the
  // cursor moves on as after Delete.
  void Refresh();

  // The fields at the given positions of every row passing the filter, in
  // order, as AsString reads them. One statement reads them all, so they
  // are one consistent view of the table, at the cost of one Locate rather
  // than one per row. The calling thread's cursor does not move.
  std::vector<std::vector<std::string>> Rows(const std::vector<int>& fields);
  // As Rows, each combination of the fields' values once, where its first
  // row stands: a table of many rows to few systems costs few strings.
  std::vector<std::vector<std::string>> DistinctRows(const std::vector<int>& fields);
  // As Rows, of the rows whose key field equals one of the values (texts
  // exactly; an integer field as equalsCondition reads the text): the
  // database picks them, so a few rows of a large table cost a few rows.
  std::vector<std::vector<std::string>> RowsWhere(const std::vector<int>& fields,
                                                  std::string_view keyField,
                                                  const std::vector<std::string>& values);
  // Whether a row passing the filter holds, in the text field, a text whose
  // first byte is none of firstBytes (an empty text counts: it has none).
  // Asked as ranges of the field, so an index on it spares the rows that
  // do begin with one of them.
  bool HasRowNotStartingWith(std::string_view field, std::string_view firstBytes);
  // Which of values the key field of some row passing the filter holds
  // (compared as RowsWhere does): asked of the key field alone, so an index
  // on it answers without reading the rows.
  std::unordered_set<std::string> ValuesPresent(std::string_view keyField,
                                                const std::vector<std::string>& values);

  // --- fields ---
  TFields Fields{this};
  int FieldCount() const;
  // Raises EDatabaseError "Field '<name>' not found".
  TField FieldByName(std::string_view name) const;
  std::optional<TField> FindField(std::string_view name) const;
  std::vector<std::string> FieldNames() const;
  std::vector<TFieldDef> FieldDefs() const;

  // --- the whole table ---
  // Deletes every row (references are not reused).
  void EmptyTable();
  // Drops the table; not while open.
  void DeleteTable();
  void FlushBuffers();

  // A lock of this object for a routine that rebuilds the table and must
  // not run twice at once; nothing else takes it.
  [[nodiscard]] std::unique_lock<std::recursive_mutex> Lock();

  // Hears every change of this table (by its name, through any object).
  TChangeSubscription SubscribeChanges(TTableChangeEvent onChange);

  // The data-aware controls' hook; returns an id for the removal.
  int AddDataEventHandler(TDataEventHandler handler);
  void RemoveDataEventHandler(int id);

  // For TDatabase: the database object is being freed.
  void databaseDestroyed(TDatabase* database);

 protected:
  void Loaded() override;

 private:
  friend class TField;
  friend class TFields;
  friend struct detail::TableOps;

  mutable std::mutex mu_;         // guards config_
  std::recursive_mutex writeMu_;  // one configuration change at a time
  std::shared_ptr<const detail::TableConfig> config_;
  std::shared_ptr<detail::PerThread<detail::Cursor>> cursors_;
  TDatabase* attached_ = nullptr;  // the database object that knows this table (under writeMu_)
  bool streamedActive_ = false;
  std::recursive_mutex rebuildLock_;

  std::mutex handlersMu_;
  std::vector<std::pair<int, std::shared_ptr<TDataEventHandler>>> handlers_;
  std::atomic<int> handlerCount_{0};
  int nextHandlerId_ = 1;
};

}  // namespace db
