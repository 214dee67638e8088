// RaiseAlert over a real database: double knock, the rows it records, the
// console texts and balloon, and the notification rows it carries out.

#include "engine/alert_raising.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "platform/runtime/exceptions.h"
#include "tests/engine/monitoring_test_host.h"
#include "tests/support/temp_dir.h"

namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// Runs RaiseAlert against a database in a temporary folder and checks the rows, console texts,
// balloons and actions that result. GoogleTest builds the fixture anew for each test, so what one
// test records never reaches the next. A test first puts its settings or notification rows on the
// host, then calls raise() once per failure, then reads the tables back. The failing tests close
// one table to break a write halfway and look for what remains.
class AlertRaising : public ::testing::Test {
 protected:
  AlertRaising() {
    std::filesystem::create_directories(dir_.path() / "database");
    host_ = std::make_unique<monitoring_testing::TestHost>(dir_.str());
  }
  // System, domain and alert type are fixed, so calls differ only in the item's reference and the
  // description. Calls with the same ref count as repeated failures of one item.
  void raise(const std::string& ref = "7", const std::string& desc = "No reply") {
    engine::RaiseAlert(*host_, "\\\\WEB1", "DOM", "PING", desc, ref);
  }
  int rows(db::TTable* t) { return t->RecordCount(); }
  // Locate moves the table's cursor to the item's row and the count is read from there. The cursor
  // stays on that row, so a caller can go on reading its other fields. A missing row fails the
  // test but does not stop it, since an ASSERT cannot be used in a function that returns a value.
  int knockCount(const std::string& ref) {
    db::TTable& k = *host_->module->DoubleKnock;
    EXPECT_TRUE(k.Locate("MonitorRef", ref));
    return k.FieldByName("KnockCount").AsInteger();
  }

  // Declared before host_ and so destroyed after it: the folder outlives the host that works in
  // it.
  testing_support::TempDir dir_;
  std::unique_ptr<monitoring_testing::TestHost> host_;
};

TEST_F(AlertRaising, DoubleKnockRecordsEverySecondFailure) {
  host_->doubleKnock = true;
  host_->knockThreshold = "2";
  struct Step {
    int count;
    int alerts;
  };
  // First failure: a row with count 1, nothing recorded; second: recorded,
  // count back to 0; third: count 1 again, nothing new recorded.
  const Step steps[] = {{1, 0}, {0, 1}, {1, 1}};
  for (const Step& s : steps) {
    // Both flags are set to the opposite of what is expected, so the call itself has to set them,
    // also when the failure is only counted.
    host_->itemFailed = false;
    host_->noAlerts = true;
    raise();
    EXPECT_TRUE(host_->itemFailed);
    EXPECT_FALSE(host_->noAlerts);
    // The row is kept when the count goes back to 0; a later failure counts on in the same row.
    EXPECT_EQ(rows(host_->module->DoubleKnock), 1);
    EXPECT_EQ(knockCount("7"), s.count);
    EXPECT_EQ(rows(host_->module->AlertingServers), s.alerts);
    EXPECT_EQ(rows(host_->module->AlertingMonitors), s.alerts);
    EXPECT_EQ(host_->balloons.size(), static_cast<std::size_t>(s.alerts));
  }
  db::TTable& k = *host_->module->DoubleKnock;
  EXPECT_EQ(k.FieldByName("KnockDomainServer").AsString(), "DOM\\\\WEB1");
  EXPECT_EQ(k.FieldByName("KnockServer").AsString(), "\\\\WEB1");
  EXPECT_EQ(k.FieldByName("KnockDomain").AsString(), "DOM");
}

TEST_F(AlertRaising, NonNumericThresholdIsAConversionErrorAndRecordsNothing) {
  host_->doubleKnock = true;
  host_->knockThreshold = "two";
  raise();  // inserts the count row
  // The first call did not need the threshold, as it only inserted the row with count 1. The
  // second finds that row, has to compare and so converts "two"; the count stays at 1.
  EXPECT_THROW(raise(), rtl::EConvertError);
  EXPECT_EQ(knockCount("7"), 1);
  EXPECT_EQ(rows(host_->module->AlertingServers), 0);
}

// A threshold past the 32-bit range is no conversion error: it is taken as
// the largest count, so the failures are counted and none is recorded.
TEST_F(AlertRaising, AThresholdPastThe32BitRangeSaturates) {
  EXPECT_EQ(engine::knockThreshold("99999999999"), 2147483647);
  // Blanks around the number are accepted, and 30 digits, too many even for 64 bits, still give
  // the largest count.
  EXPECT_EQ(engine::knockThreshold(" 123456789012345678901234567890 "), 2147483647);
  EXPECT_EQ(engine::knockThreshold("-99999999999"), -2147483647 - 1);
  EXPECT_EQ(engine::knockThreshold("3"), 3);
  // Saturation does not hide bad text: "9999999999x" is past the range too, but its trailing
  // letter makes it a conversion error.
  for (const char* bad : {"", "-", "12x", "9999999999x"})
    EXPECT_THROW(engine::knockThreshold(bad), rtl::EConvertError) << bad;

  host_->doubleKnock = true;
  // This is 2 to the power of 32, whose low 32 bits are all 0. A conversion that merely cut the
  // number down would give a threshold of 0, which the first failures would already reach.
  host_->knockThreshold = "4294967296";
  for (int i = 0; i < 3; ++i) raise();
  EXPECT_EQ(knockCount("7"), 3);
  EXPECT_EQ(rows(host_->module->AlertingServers), 0);
}

// The alert's row and its item's mark are one write: when the second cannot
// be written, the first is not left behind.
TEST_F(AlertRaising, TheTwoRowsAreWrittenTogetherOrNotAtAll) {
  // The closed table makes the write of the item's mark fail while the alert's own table is still
  // open.
  host_->module->AlertingMonitors->Close();
  EXPECT_ANY_THROW(raise());
  EXPECT_EQ(rows(host_->module->AlertingServers), 0);
  EXPECT_TRUE(host_->balloons.empty());
  // A transaction left open here would take later writes into it, so the failure has to end it as
  // well.
  EXPECT_FALSE(host_->module->Database1->InTransaction());
}

// With double knock, the knock that reaches the threshold is part of the
// same write: when the alert cannot be recorded the count stays, and the
// next failure records it.
TEST_F(AlertRaising, TheKnockIsResetOnlyWithTheAlertItRecords) {
  host_->doubleKnock = true;
  host_->knockThreshold = "2";
  raise();
  ASSERT_EQ(knockCount("7"), 1);
  host_->module->AlertingMonitors->Close();
  // This failure would bring the count to 2 and reset it to 0. Since the alert cannot be recorded,
  // the count is back at 1 afterwards, and the next raise() reaches 2 again.
  EXPECT_ANY_THROW(raise());
  EXPECT_EQ(knockCount("7"), 1);
  EXPECT_EQ(rows(host_->module->AlertingServers), 0);
  host_->module->AlertingMonitors->Open();
  raise();
  EXPECT_EQ(knockCount("7"), 0);
  EXPECT_EQ(rows(host_->module->AlertingServers), 1);
  EXPECT_EQ(rows(host_->module->AlertingMonitors), 1);
}

TEST_F(AlertRaising, RecordsTheAlertAndShowsIt) {
  raise("7", "Request timed out");
  raise("7", "Request timed out");  // without double knock every call records
  EXPECT_EQ(rows(host_->module->DoubleKnock), 0);
  db::TTable& a = *host_->module->AlertingServers;
  ASSERT_EQ(a.RecordCount(), 2);
  a.First();
  // The expected texts are made from the host's clock, so the result does not depend on when the
  // test runs.
  const rtl::TDateTime now = host_->now;
  EXPECT_EQ(a.FieldByName("ConectDomainServer").AsString(), "DOM\\\\WEB1");
  EXPECT_EQ(a.FieldByName("ConectServer").AsString(), "\\\\WEB1");
  EXPECT_EQ(a.FieldByName("ConnectDomain").AsString(), "DOM");
  EXPECT_EQ(a.FieldByName("Time").AsString(), rtl::TimeToStr(now));
  EXPECT_EQ(a.FieldByName("Date").AsString(), rtl::DateToStr(now));
  EXPECT_EQ(a.FieldByName("AlertType").AsString(), "PING");
  EXPECT_EQ(a.FieldByName("Responce").AsString(), "Request timed out");
  EXPECT_EQ(a.FieldByName("Accepted").AsString(), "False");
  EXPECT_EQ(a.FieldByName("AlertMonitorRef").AsString(), "7");
  db::TTable& m = *host_->module->AlertingMonitors;
  m.First();
  EXPECT_EQ(m.FieldByName("monitemref").AsString(), "7");

  EXPECT_EQ(host_->statusTexts.back(),
            "System DOM\\\\WEB1 has raised an alert! Type : PING       Description : Request "
            "timed out");
  ASSERT_EQ(host_->details.size(), 2u);
  EXPECT_EQ(host_->details[0].system, "DOM\\\\WEB1");
  EXPECT_EQ(host_->details[0].when, rtl::DateToStr(now) + " " + rtl::TimeToStr(now));
  EXPECT_EQ(host_->details[0].alertType, "PING");
  EXPECT_EQ(host_->details[0].description, "Request timed out");
  EXPECT_EQ(host_->trayAlerts, 2);
  EXPECT_EQ(host_->alertViewRefreshes, 2);
  EXPECT_THAT(
      host_->balloons[0],
      Pair("Vantorel - Alert", "At " + rtl::TimeToStr(now) + " on the " + rtl::DateToStr(now) +
                                   ", system \\\\WEB1 in domain DOM raised a PING Alert. "
                                   "Description: Request timed out"));
}

TEST_F(AlertRaising, CarriesOutTheSystemsAndDefaultRowsInTableOrderPastAFailure) {
  db::TTable& n = *host_->module->Notifications;
  using monitoring_testing::TestHost;
  // The first column names the system or "Default", the fourth the action type, and the fifth
  // arrives in the action as def[0], which tells the rows apart in ran.
  TestHost::addRow(n, {"Default", "", "", "Email", "first"});
  TestHost::addRow(n, {"DOM\\\\WEB2", "", "", "Email", "other system"});
  // Differs from the raised system only in case and is not carried out: the match is
  // case-sensitive.
  TestHost::addRow(n, {"dom\\\\web1", "", "", "Email", "other case"});
  TestHost::addRow(n, {"DOM\\\\WEB1", "", "", "LogFile", "second"});
  // No action is registered for this type when the alert is raised; the row is passed over and the
  // one after it still runs.
  TestHost::addRow(n, {"DOM\\\\WEB1", "", "", "Pager", "no such type"});
  TestHost::addRow(n, {"Default", "", "", "Email", "third"});
  std::vector<std::string> ran;
  // Stays at -1 if the "first" action never runs, which no row count could be mistaken for.
  int alertRowsSeen = -1;
  host_->actions.Register("Email",
                          [&](const engine::NotificationRow& row, const engine::AlertInfo& alert,
                              engine::ActionContext&) {
                            ran.push_back(row.def[0]);
                            EXPECT_EQ(alert.description, "No reply");
                            if (row.def[0] == "first") {
                              alertRowsSeen = host_->module->AlertingServers->RecordCount();
                              throw std::runtime_error("mail server refused");
                            }
                          });
  host_->actions.Register("LogFile",
                          [&](const engine::NotificationRow& row, const engine::AlertInfo&,
                              engine::ActionContext&) { ran.push_back(row.def[0]); });
  raise();
  EXPECT_THAT(ran, ElementsAre("first", "second", "third"));
  EXPECT_EQ(alertRowsSeen, 1);            // recorded before any action ran
  EXPECT_EQ(host_->balloons.size(), 1u);  // the failure cancelled nothing after it
  // "Pager" has not been registered before, so it is the empty action that is refused, not a
  // repeated name.
  EXPECT_THROW(host_->actions.Register("Pager", {}), std::invalid_argument);
}

}  // namespace
