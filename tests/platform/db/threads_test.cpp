// One table object used by several threads: each thread has its own cursor
// and edit buffer, and its own connection for transactions.

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>

#include "tests/platform/db/db_test_util.h"

namespace db_test {
namespace {

using db::TDataSetState;
using ::testing::ElementsAre;

class TableThreadsTest : public DbTest {};

TEST_F(TableThreadsTest, ThreadsWalkAndEditWithoutMovingEachOther) {
  TTable items;
  openTable(items, "CurrentMonitoringItems");
  for (const char* t : {"1", "2", "3", "4", "5"}) addRow(items, {"S", "", "", t});
  Worker a, b;
  std::string seen;

  a.run([&] {
    items.First();
    items.Next();
  });
  b.run([&] { items.Last(); });
  a.run([&] {
    seen = current(items, "MonitorType");
    items.Edit();
    items.FieldByName("Def1").SetAsString("by a");
  });
  EXPECT_EQ(seen, "2");
  b.run([&] {
    EXPECT_EQ(items.State(), TDataSetState::dsBrowse);  // a's edit is a's alone
    items.Prior();
    seen = current(items, "MonitorType");
    items.Edit();
    items.FieldByName("Def1").SetAsString("by b");
  });
  EXPECT_EQ(seen, "4");
  a.run([&] {
    EXPECT_EQ(items.FieldByName("Def1").AsString(), "by a");
    items.Post();
    items.Next();
    seen = current(items, "MonitorType");
  });
  EXPECT_EQ(seen, "3");
  b.run([&] {
    EXPECT_EQ(items.State(), TDataSetState::dsEdit);
    items.Post();
    EXPECT_EQ(current(items, "MonitorType"), "4");
    items.Next();
    seen = current(items, "MonitorType");
  });
  EXPECT_EQ(seen, "5");

  // This thread's cursor is where its own last post left it.
  EXPECT_EQ(current(items, "MonitorType"), "5");
  EXPECT_THAT(walk(items, "Def1"), ElementsAre("", "by a", "", "by b", ""));

  // A thread that starts later starts at the beginning too, and a filter
  // switched on by one thread puts only that thread on its first row.
  items.Locate("MonitorType", "3");
  Worker c;
  c.run([&] {
    items.SetFilter("Def1 = ''");
    items.SetFiltered(true);
    seen = current(items, "MonitorType");
  });
  EXPECT_EQ(seen, "1");
  EXPECT_EQ(current(items, "MonitorType"), "3");
  items.Next();
  EXPECT_EQ(current(items, "MonitorType"), "5");  // 4 does not pass
}

TEST_F(TableThreadsTest, ReaderAndWriterThreadsLoseAndTearNoRow) {
  TTable items;
  openTable(items, "CurrentMonitoringItems");
  constexpr int kRows = 300;
  std::atomic<bool> writing{true};
  std::atomic<int> walks{0};
  std::vector<std::string> failures;
  std::mutex failuresMu;
  auto fail = [&](std::string what) {
    std::lock_guard lock(failuresMu);
    if (failures.size() < 10) failures.push_back(std::move(what));
  };

  // Every row carries one token in its five parameters; the writer appends
  // rows and rewrites older ones, always all five fields in one post.
  std::thread writer([&] {
    for (int i = 1; i <= kRows; ++i) {
      items.Append();
      for (const char* f : {"Def1", "Def2", "Def3", "Def4", "Def5"})
        items.FieldByName(f).SetAsString("new" + std::to_string(i));
      items.Post();
      if (i % 3 == 0 && items.Locate("MonitorRef", std::to_string(i / 2))) {
        items.Edit();
        for (const char* f : {"Def1", "Def2", "Def3", "Def4", "Def5"})
          items.FieldByName(f).SetAsString("edit" + std::to_string(i));
        items.Post();
      }
    }
    writing = false;
  });

  auto reader = [&] {
    while (writing || walks < 4) {
      int before = items.RecordCount();
      int64_t expected = 1;
      for (items.First(); !items.Eof(); items.Next()) {
        int64_t ref = items.Fields[0].AsLargeInt();
        if (ref != expected) fail("row " + std::to_string(expected) + " skipped or repeated");
        expected = ref + 1;
        std::string token = items.Fields[5].AsString();
        for (int f = 6; f <= 9; ++f)
          if (items.Fields[f].AsString() != token) fail("row " + std::to_string(ref) + " torn");
      }
      if (expected - 1 < before) fail("walk saw fewer rows than counted before it");
      ++walks;
    }
  };
  std::thread r1(reader), r2(reader);
  writer.join();
  r1.join();
  r2.join();
  EXPECT_THAT(failures, ElementsAre());
  EXPECT_EQ(items.RecordCount(), kRows);
}

TEST_F(TableThreadsTest, TransactionHoldsOnlyItsOwnThreadsWrites) {
  TTable alerts;
  openTable(alerts, "AlertingServers");
  Worker other;

  database_.StartTransaction();
  EXPECT_TRUE(database_.InTransaction());
  addRow(alerts, {"mine"});
  other.run([&] {
    EXPECT_FALSE(database_.InTransaction());
    EXPECT_FALSE(alerts.Locate("ConectDomainServer", "mine"));  // not committed
  });
  // Another thread's write waits for the lock and is not part of this
  // transaction: the rollback leaves it.
  auto write = other.post([&] { addRow(alerts, {"theirs"}); });
  EXPECT_EQ(write.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  database_.Rollback();
  write.get();
  EXPECT_FALSE(database_.InTransaction());
  EXPECT_FALSE(alerts.Locate("ConectDomainServer", "mine"));
  EXPECT_TRUE(alerts.Locate("ConectDomainServer", "theirs"));

  database_.StartTransaction();
  addRow(alerts, {"kept"});
  database_.Commit();
  other.run([&] { EXPECT_TRUE(alerts.Locate("ConectDomainServer", "kept")); });
  EXPECT_THROW(database_.Commit(), db::EDatabaseError);
  EXPECT_THROW(database_.Rollback(), db::EDatabaseError);
}

}  // namespace
}  // namespace db_test
