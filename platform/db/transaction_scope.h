#pragma once
// One unit of work on the calling thread's connection: a transaction is
// started unless the thread is inside one already (the work then becomes
// part of that one, which its owner ends). Commit ends the transaction this
// scope started; leaving the scope without Commit (an exception) rolls it
// back, so other threads and programs see the work whole or not at all.
//
//   db::TransactionScope writing(database);
//   ... Insert, Post, Delete ...
//   writing.Commit();

#include <exception>

#include "platform/db/database.h"

namespace db {

class TransactionScope {
 public:
  // Takes the write lock at once (StartTransaction). A null database makes
  // a scope that does nothing.
  explicit TransactionScope(TDatabase* database) : database_(database) {
    if (!database_ || database_->InTransaction()) return;
    database_->StartTransaction();
    owned_ = true;
  }
  ~TransactionScope() {
    if (!owned_) return;
    try {
      database_->Rollback();
    } catch (const std::exception&) {
      // The error that ended the work is the one the caller hears.
    }
  }
  TransactionScope(const TransactionScope&) = delete;
  TransactionScope& operator=(const TransactionScope&) = delete;

  void Commit() {
    if (!owned_) return;
    database_->Commit();  // a failed commit is rolled back when the scope ends
    owned_ = false;
  }

 private:
  TDatabase* database_;
  bool owned_ = false;
};

}  // namespace db
