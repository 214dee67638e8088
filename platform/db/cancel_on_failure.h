#pragma once
// Leaves the calling thread's cursor of a table object browsing when a
// write fails half-way (an Insert or Edit not posted), so the object is
// usable after the transaction around the write has rolled back.
//
//   db::CancelOnFailure cancel(table);
//   db::TransactionScope writing(database);
//   ... Insert, Post, Delete ...
//   writing.Commit();

#include <exception>

#include "platform/db/table.h"

namespace db {

class CancelOnFailure {
 public:
  explicit CancelOnFailure(TTable& table) : table_(table) {}
  ~CancelOnFailure() {
    if (std::uncaught_exceptions() <= depth_) return;
    try {
      table_.Cancel();
    } catch (const std::exception&) {
      // The write's own error is the one reported.
    }
  }
  CancelOnFailure(const CancelOnFailure&) = delete;
  CancelOnFailure& operator=(const CancelOnFailure&) = delete;

 private:
  TTable& table_;
  int depth_ = std::uncaught_exceptions();
};

}  // namespace db
