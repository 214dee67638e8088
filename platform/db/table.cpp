// The table object: its configuration, opening and closing, fields and
// event handlers. The cursor is in table_cursor.cpp, writing in
// table_edit.cpp, the SQL in table_sql.cpp.

#include "platform/db/table.h"

#include <algorithm>
#include <limits>
#include <type_traits>

#include "platform/db/table_internal.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/strings.h"

namespace db {
namespace detail {

namespace {
// The last generation number handed out, shared by every table object in the process.
std::atomic<uint64_t> lastGeneration{0};
}  // namespace

// The atomic increment gives concurrent callers different numbers. A cursor that still carries an
// older number is recognised as outdated by context().
uint64_t newGeneration() {
  return ++lastGeneration;
}

// The mutex is held just long enough to copy the shared pointer. The snapshot stays alive and
// unchanged for its holder while another thread installs a successor, so a routine should take one
// snapshot and keep to it; two calls may return different configurations.
std::shared_ptr<const TableConfig> TableOps::config(const TTable* t) {
  std::lock_guard lock(t->mu_);
  return t->config_;
}

// The SQL is prepared before the lock is taken, so readers do not wait for it and an exception
// there leaves the old configuration in place.
void TableOps::install(TTable* t, std::shared_ptr<TableConfig> next) {
  prepareSql(*next);
  std::lock_guard lock(t->mu_);
  t->config_ = std::move(next);
}

// Pairs a configuration snapshot with the calling thread's cursor. Opening or closing does not
// touch other threads' cursors: with a cursor at generation 5 and a table since closed (6) and
// reopened (7), the thread's next call lands here, sees 5 against 7 and starts over with a new
// cursor, losing its position and edit buffer.
Ctx TableOps::context(const TTable* t) {
  std::shared_ptr<const TableConfig> cfg = config(t);
  Cursor& cur = t->cursors_->get([] { return std::make_unique<Cursor>(); });
  if (cur.generation != cfg->generation) {
    cur = Cursor{};
    cur.generation = cfg->generation;
  }
  return Ctx{std::move(cfg), cur};
}

// Entry point for operations that need an open table; it raises on a closed one before any cursor
// work is done.
Ctx TableOps::activeContext(const TTable* t) {
  Ctx ctx = context(t);
  if (!ctx.cfg->active) throw EDatabaseError(kClosed);
  return ctx;
}

// While open, the database the table was opened on wins, so later calls stay with the same one.
// Otherwise an explicitly set database comes before the lookup by folder name.
TDatabase* TableOps::resolveDatabase(const TableConfig& c) {
  if (c.active && c.database) return c.database;
  if (c.explicitDatabase) return c.explicitDatabase;
  return findDatabase(c.databaseName);
}

// The count is read without the lock, so a table nobody listens to pays one atomic load per event.
// Handlers are copied under the lock and called after it is released, which lets a handler add or
// remove handlers without blocking on handlersMu_. The shared pointers keep a copied handler alive
// even if it is removed meanwhile.
void TableOps::fire(TTable* t, TDataEvent event) {
  if (t->handlerCount_.load() == 0) return;
  std::vector<std::shared_ptr<TDataEventHandler>> handlers;
  {
    std::lock_guard lock(t->handlersMu_);
    for (auto& h : t->handlers_) handlers.push_back(h.second);
  }
  for (auto& h : handlers) (*h)(t, event);
}

// Keeps the table registered with at most one database object: it leaves the old one before
// joining the new. Null only detaches. The caller holds writeMu_, which guards attached_.
void TableOps::attach(TTable* t, TDatabase* db) {
  if (t->attached_ == db) return;
  if (t->attached_) t->attached_->detach(t);
  if (db) db->attach(t);
  t->attached_ = db;
}

// The negative test must precede the cast, which would turn -1 into a huge unsigned number. With
// three fields, 0 to 2 pass and 3 raises.
void TableOps::checkIndex(const TableConfig& c, int index) {
  if (index < 0 || static_cast<size_t>(index) >= c.fields.size())
    throw EDatabaseError("List index out of bounds (" + std::to_string(index) + ")");
}

namespace {

// A change that sets one member of the configuration.
template <class T>
auto setTo(T TableConfig::*member, std::type_identity_t<T> value) {
  // The closure owns the value and moves it into the configuration, so it is good for one
  // application; a second would store whatever the move left behind.
  return
      [member, value = std::move(value)](TableConfig& c) mutable { c.*member = std::move(value); };
}

}  // namespace

}  // namespace detail

using detail::Ctx;
using detail::Cursor;
using detail::TableConfig;
using detail::TableOps;
using detail::Value;

// ---------------------------------------------------------------- TTable

const vcl::TClassInfo& TTable::StaticClass() {
  // Built on the first call; the language makes this initialization happen once even when threads
  // race for it.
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

// An empty configuration is installed from the start, so config() has one to return before any
// property is set.
TTable::TTable(vcl::TComponent* owner)
    : vcl::TComponent(owner),
      config_(std::make_shared<TableConfig>()),
      cursors_(std::make_shared<detail::PerThread<Cursor>>()) {}

// Leaves the database object's registration, so that it does not keep a pointer to a destroyed
// table.
TTable::~TTable() {
  std::lock_guard write(writeMu_);
  if (attached_) attached_->detach(this);
  attached_ = nullptr;
}

std::string TTable::DatabaseName() const {
  return TableOps::config(this)->databaseName;
}
void TTable::SetDatabaseName(const std::string& name) {
  TableOps::changeClosed(this, detail::setTo(&TableConfig::databaseName, name));
}

// An open table reports the database it uses, even one found by folder name. A closed table
// reports only the one set explicitly, which may be null.
TDatabase* TTable::Database() const {
  auto c = TableOps::config(this);
  return c->active ? c->database : c->explicitDatabase;
}

// The lock spans both steps, so the configuration and the attachment change together. The
// configuration goes first: if that change is refused, the attachment is still the old one.
void TTable::SetDatabase(TDatabase* database) {
  std::lock_guard write(writeMu_);
  TableOps::changeClosed(this, detail::setTo(&TableConfig::explicitDatabase, database));
  TableOps::attach(this, database);
}

std::string TTable::TableName() const {
  return TableOps::config(this)->tableName;
}
// Both names are set in one change, so no snapshot pairs a new tableName with an old sqlName.
// "ORDERS.DB" is kept as given in the first, while the second is the name used in SQL.
void TTable::SetTableName(const std::string& name) {
  TableOps::changeClosed(this, [&](TableConfig& c) {
    c.tableName = name;
    c.sqlName = detail::stripExtension(name);
  });
}

std::string TTable::IndexName() const {
  return TableOps::config(this)->indexName;
}
// Resolving an index needs the connection, so a closed table only stores the name and Open
// resolves it; an unknown index is then reported there.
void TTable::SetIndexName(const std::string& name) {
  TableOps::changeView(this, [&](TableConfig& c) {
    c.indexName = name;
    if (c.active) c.indexFields = detail::resolveIndex(c.database->connection(), c);
  });
}

std::string TTable::Filter() const {
  return TableOps::config(this)->filterText;
}
// Parsing comes before the change, so an exception from it leaves the configuration alone. A blank
// text yields no comparison, though filterText still returns it as it was given.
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
  TableOps::changeView(this, detail::setTo(&TableConfig::filtered, filtered));
}

TFilterRecordEvent TTable::OnFilterRecord() const {
  return TableOps::config(this)->onFilterRecord;
}
void TTable::SetOnFilterRecord(TFilterRecordEvent handler) {
  TableOps::changeView(this, detail::setTo(&TableConfig::onFilterRecord, std::move(handler)));
}

std::string TTable::FilterKeyField() const {
  return TableOps::config(this)->filterKeyName;
}
void TTable::SetFilterKey(const std::string& field, std::function<std::string()> value) {
  TableOps::changeView(this, [&](TableConfig& c) {
    // The field name and the function are kept both or neither: a null function clears the name,
    // and an empty name drops the function. The name must be settled first, because the next line
    // tests it.
    c.filterKeyName = value ? field : std::string();
    c.filterKeyValue = c.filterKeyName.empty() ? nullptr : std::move(value);
  });
}

TDataSetNotifyEvent TTable::AfterInsert() const {
  return TableOps::config(this)->afterInsert;
}
// The After events use changeSetting rather than changeView, since a handler affects neither which
// rows are seen nor their order.
void TTable::SetAfterInsert(TDataSetNotifyEvent handler) {
  TableOps::changeSetting(this, detail::setTo(&TableConfig::afterInsert, std::move(handler)));
}
TDataSetNotifyEvent TTable::AfterEdit() const {
  return TableOps::config(this)->afterEdit;
}
void TTable::SetAfterEdit(TDataSetNotifyEvent handler) {
  TableOps::changeSetting(this, detail::setTo(&TableConfig::afterEdit, std::move(handler)));
}
TDataSetNotifyEvent TTable::AfterPost() const {
  return TableOps::config(this)->afterPost;
}
void TTable::SetAfterPost(TDataSetNotifyEvent handler) {
  TableOps::changeSetting(this, detail::setTo(&TableConfig::afterPost, std::move(handler)));
}
TDataSetNotifyEvent TTable::AfterDelete() const {
  return TableOps::config(this)->afterDelete;
}
void TTable::SetAfterDelete(TDataSetNotifyEvent handler) {
  TableOps::changeSetting(this, detail::setTo(&TableConfig::afterDelete, std::move(handler)));
}

bool TTable::Active() const {
  return TableOps::config(this)->active;
}

// During loading the other properties may not have been set yet, so the wish is only recorded and
// Loaded acts on it.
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

// The new configuration is built on a private copy and installed last, so a missing table, index
// or filter field raises while the object is still closed. Opening an open table does nothing and
// fires no event.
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
  // install prepares the SQL again; doing it here too lets a failure surface before the table is
  // attached.
  detail::prepareSql(*next);
  // Checked only when the filter is part of the SQL, so a filter not in force does not prevent
  // opening.
  if (next->filtersInSql() && !next->missingFilterField().empty())
    throw EDatabaseError("Field '" + next->missingFilterField() + "' not found");
  next->active = true;
  next->generation = detail::newGeneration();
  // Attached before the active configuration becomes visible, so an open table is one its database
  // object knows and can notify through databaseDestroyed.
  TableOps::attach(this, db);
  TableOps::install(this, next);
  // writeMu_ is still held here; as it is recursive, a handler on this thread can change or close
  // the table.
  TableOps::fire(this, TDataEvent::deDataSetChange);
}

void TTable::Close() {
  {
    // The inner block releases the lock before the event is fired. A second Close returns without
    // an event.
    std::lock_guard write(writeMu_);
    if (!TableOps::config(this)->active) return;
    // Only the flag and the generation change; the attachment stays, so the database object can
    // still report its destruction.
    TableOps::changeSetting(this, [](TableConfig& c) {
      c.active = false;
      c.generation = detail::newGeneration();
    });
  }
  TableOps::fire(this, TDataEvent::deDataSetChange);
}

void TTable::databaseDestroyed(TDatabase* database) {
  std::lock_guard write(writeMu_);
  TableOps::changeSetting(this, [&](TableConfig& c) {
    // This can also match a closed table, since closing does not clear the pointer. The explicit
    // database is tested separately because a table that was never opened may hold only that one.
    if (c.database == database) {
      c.active = false;
      c.database = nullptr;
      c.generation = detail::newGeneration();
    }
    if (c.explicitDatabase == database) c.explicitDatabase = nullptr;
  });
  // Only the pointer is dropped, with no detach call, because the database object is itself going
  // away.
  if (attached_ == database) attached_ = nullptr;
}

// Needs no open table. Without a name it answers false, where Open would raise.
bool TTable::Exists() {
  auto c = TableOps::config(this);
  if (c->sqlName.empty()) return false;
  return TableOps::resolveDatabase(*c)->TableExists(c->sqlName);
}

int TTable::FieldCount() const {
  return static_cast<int>(TableOps::config(this)->fields.size());
}

// The cast is needed because a field handle can also write. The handle stores a position, not a
// name, so after reopening on another table it means whatever field stands there.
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

void TTable::FlushBuffers() {
  auto c = TableOps::config(this);
  TableOps::resolveDatabase(*c)->FlushBuffers();
}

std::unique_lock<std::recursive_mutex> TTable::Lock() {
  return std::unique_lock<std::recursive_mutex>(rebuildLock_);
}

// The subscription is tied to the file and table name as they are now; renaming this object later
// does not move it.
TChangeSubscription TTable::SubscribeChanges(TTableChangeEvent onChange) {
  auto c = TableOps::config(this);
  if (c->sqlName.empty()) throw EDatabaseError("No table name is set");
  return subscribeTableChanges(TableOps::resolveDatabase(*c)->FileName(), c->sqlName,
                               std::move(onChange));
}

// Ids count up from 1 and are not reused after a removal. The count is stored under the same lock
// as the list, so the two agree once it is released.
int TTable::AddDataEventHandler(TDataEventHandler handler) {
  std::lock_guard lock(handlersMu_);
  int id = nextHandlerId_++;
  handlers_.emplace_back(id, std::make_shared<TDataEventHandler>(std::move(handler)));
  handlerCount_.store(static_cast<int>(handlers_.size()));
  return id;
}

// An unknown id removes nothing. An event that had already copied its handlers may still call the
// removed one after this returns.
void TTable::RemoveDataEventHandler(int id) {
  std::lock_guard lock(handlersMu_);
  std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
  handlerCount_.store(static_cast<int>(handlers_.size()));
}

// ---------------------------------------------------------------- TField

std::string TField::FieldName() const {
  // Needs only the configuration, not a row. The index is checked here because creating a handle
  // does not check it.
  auto c = TableOps::config(table_);
  TableOps::checkIndex(*c, index_);
  return c->fields[static_cast<size_t>(index_)].name;
}

TFieldType TField::DataType() const {
  auto c = TableOps::config(table_);
  TableOps::checkIndex(*c, index_);
  return c->fields[static_cast<size_t>(index_)].type;
}

// NULL and an empty text both read as "", so the two cannot be told apart here.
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

// Only NULL reads as 0; a text, even an empty one, goes through the conversion.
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
      // The range is checked before narrowing: 2147483648 raises instead of turning into a
      // negative number.
      if (v.i < std::numeric_limits<int32_t>::min() || v.i > std::numeric_limits<int32_t>::max())
        throw rtl::EConvertError("'" + std::to_string(v.i) + "' is not a valid integer value");
      return static_cast<int32_t>(v.i);
    case Value::Kind::Text:
      break;
  }
  return rtl::StrToInt(v.s);
}

// An empty text counts as null too, matching what AsString shows.
bool TField::IsNull() const {
  TFieldType type;
  Value v = TableOps::fieldValue(table_, index_, type);
  return v.kind == Value::Kind::Null || (v.kind == Value::Kind::Text && v.s.empty());
}

void TField::SetAsString(std::string_view value) const {
  TableOps::setField(table_, index_, Value::text(std::string(value)));
}

// Takes 64 bits, so a value beyond 32 bits can be set; AsLargeInt reads it back, while AsInteger
// raises.
void TField::SetAsInteger(int64_t value) const {
  TableOps::setField(table_, index_, Value::integer(value));
}

// A default Value is of kind Null, so this stores NULL rather than 0 or "".
void TField::Clear() const {
  TableOps::setField(table_, index_, Value{});
}

int TFields::Count() const {
  return table_->FieldCount();
}

}  // namespace db
