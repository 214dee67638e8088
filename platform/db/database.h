#pragma once
// The database object: one SQLite file, "Vantorel.db" in the folder that
// DatabaseName names (a Windows-shaped folder such as the installation
// folder followed by "database\"), shared by every table object on it and
// by the other programs of the system.
//
// Configuration (name, connected, busy timeout) is shared by all threads;
// each thread talks to the file through a connection of its own, made on its
// first use and closed when the thread ends, so a transaction holds only the
// writes of the thread that started it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/change_signal.h"
#include "platform/db/errors.h"
#include "platform/vcl/core/component.h"

namespace db {

namespace detail {
class Connection;
template <class T>
class PerThread;
struct ConnectionSlot;
}  // namespace detail

class TTable;

// ftAutoInc is the row reference, field 0 of every table: assigned on insert,
// never reused, never written by callers.
enum class TFieldType { ftUnknown, ftString, ftInteger, ftAutoInc };
VCL_ENUM(TFieldType, "ftUnknown", "ftString", "ftInteger", "ftAutoInc")

struct TFieldDef {
  std::string Name;
  TFieldType DataType = TFieldType::ftString;
};

// A named ordering of a table (or, case-insensitive, a way to locate rows):
// Fields lists field names separated by ";".
struct TIndexDef {
  std::string Name;
  std::string Fields;
  // Texts compared without regard to case: an index for locating rows that
  // way, not an order to select by name.
  bool CaseInsensitive = false;
};

struct TTableDef {
  std::string Name;
  std::vector<TFieldDef> Fields;  // field 0 must be the ftAutoInc reference
  std::vector<TIndexDef> Indexes;
};

inline constexpr std::string_view kDatabaseFileName = "Vantorel.db";

class TDatabase : public vcl::TComponent {
  VCL_CLASS(TDatabase)
 public:
  explicit TDatabase(vcl::TComponent* owner = nullptr);
  ~TDatabase() override;

  // The folder holding the file. Changing it closes the database.
  std::string DatabaseName() const;
  void SetDatabaseName(const std::string& name);
  // The file this object opens: the folder mapped to this computer, plus
  // "Vantorel.db". Raises EDatabaseError when the folder names no local place.
  std::string FileName() const;
  // How long a write waits for another connection's lock, in milliseconds.
  int BusyTimeout() const;
  void SetBusyTimeout(int milliseconds);

  bool Connected() const;
  void SetConnected(bool connected);
  // Opens the file on the calling thread (creating an empty database when
  // the file is missing; the folder must exist). An unwritable folder, a
  // damaged file or a lock held past the busy timeout raises EDatabaseError
  // and leaves the object disconnected.
  void Open();
  // Closes every table object on this database; connections of other
  // threads are closed at their next use or when they end.
  void Close();

  // Transactions of the calling thread's connection.
  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const;

  bool TableExists(std::string_view tableName);
  std::vector<std::string> GetTableNames();
  // Creates the table with its indexes when it does not exist (true), else
  // adds any missing index (false). Field 0 is INTEGER PRIMARY KEY
  // AUTOINCREMENT, integer fields INTEGER, text fields TEXT NOT NULL
  // DEFAULT ''. A definition that breaks these rules raises EDatabaseError.
  bool CreateTable(const TTableDef& def);
  // Writes what has been posted to the database file (a checkpoint).
  // Nothing to do inside a transaction.
  void FlushBuffers();

  TChangeSubscription SubscribeTableChanges(std::string_view tableName, TTableChangeEvent onChange);

  // For the table objects: the calling thread's connection (connecting the
  // database first when needed), and the news that a table was written.
  detail::Connection& connection();
  void tableWritten(detail::Connection& conn, const std::string& tableName);
  void attach(TTable* table);
  void detach(TTable* table);

 protected:
  void Loaded() override;

 private:
  detail::Connection* threadConnection() const;

  mutable std::mutex mu_;
  std::string databaseName_;
  std::string fileName_;  // of the open file
  int busyTimeout_ = 5000;
  bool connected_ = false;
  bool streamedConnected_ = false;
  uint64_t generation_ = 1;
  std::shared_ptr<detail::PerThread<detail::ConnectionSlot>> connections_;

  std::mutex tablesMu_;
  std::vector<TTable*> tables_;
};

// The database object for a DatabaseName: a TDatabase whose folder is the
// same place, else one made for that folder and kept for the life of the
// process (tables opened with only a folder name, as a dialog's own table
// object or a small program does).
TDatabase* findDatabase(const std::string& databaseName);

}  // namespace db
