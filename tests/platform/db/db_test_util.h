#pragma once
// A database in a fresh folder with the tables of db_layouts.h, and small
// helpers to fill and walk tables.

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/table.h"
#include "tests/platform/db/db_layouts.h"
#include "tests/platform/db/sqlite_tool.h"
#include "tests/support/temp_dir.h"

namespace db_test {

namespace fs = std::filesystem;
using db::TDatabase;
using db::TFieldType;
using db::TTable;
using db::TTableDef;

// A database object connected to Vantorel.db in a folder of its own, with
// the three tables of db_layouts.h.
class DbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = dir_.path() / "database";
    fs::create_directories(folder_);
    database_.SetDatabaseName(folder_.string() + "\\");
    database_.Open();
    database_.CreateTable(itemsDef());
    database_.CreateTable(alertsDef());
    database_.CreateTable(knockDef());
  }

  // A table object on this database, open.
  void openTable(TTable& t, const std::string& name) {
    t.SetDatabase(&database_);
    t.SetTableName(name);
    t.Open();
  }

  testing_support::TempDir dir_;
  fs::path folder_;
  TDatabase database_;
};

// Appends a row whose fields 1, 2, ... get the texts, by position.
inline void addRow(TTable& t, const std::vector<std::string>& values) {
  t.Append();
  for (size_t i = 0; i < values.size(); ++i)
    t.Fields[static_cast<int>(i) + 1].SetAsString(values[i]);
  t.Post();
}

// One field of every row, from First to Eof.
inline std::vector<std::string> walk(TTable& t, const std::string& field) {
  std::vector<std::string> out;
  for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName(field).AsString());
  return out;
}

inline std::string current(TTable& t, const std::string& field) {
  return t.FieldByName(field).AsString();
}

// A thread that runs the closures it is given, one after another: tests use
// it to drive a second (or third) cursor step by step.
class Worker {
 public:
  Worker() : thread_([this] { loop(); }) {}
  ~Worker() {
    {
      std::lock_guard lock(mu_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

  std::future<void> post(std::function<void()> fn) {
    auto task = std::make_shared<std::packaged_task<void()>>(std::move(fn));
    auto result = task->get_future();
    {
      std::lock_guard lock(mu_);
      queue_.push_back([task] { (*task)(); });
    }
    cv_.notify_all();
    return result;
  }
  // Runs fn on the worker and waits; its exception comes back here.
  void run(std::function<void()> fn) { post(std::move(fn)).get(); }

 private:
  void loop() {
    for (;;) {
      std::function<void()> fn;
      {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [this] { return done_ || !queue_.empty(); });
        if (queue_.empty()) return;
        fn = std::move(queue_.front());
        queue_.pop_front();
      }
      fn();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace db_test
