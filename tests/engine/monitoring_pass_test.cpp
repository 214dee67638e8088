// The monitoring pass over a real database with test check routines: skip
// rules, a failing item in the middle, stop during a pass, the pass texts,
// traps, and the time-out ticker.

#include "engine/monitoring_pass.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <thread>

#include "engine/alert_raising.h"
#include "platform/messages/wait.h"
#include "platform/runtime/convert.h"
#include "tests/engine/monitoring_test_host.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using monitoring_testing::TestHost;
using ::testing::ElementsAre;

class MonitoringPass : public ::testing::Test {
 protected:
  MonitoringPass() {
    std::filesystem::create_directories(dir_.path() / "database");
    host_ = std::make_unique<TestHost>(dir_.str());
    // Every PING item is "checked" by noting its system.
    host_->checks.Register("PING", [this](engine::CheckContext& c) {
      checked_.push_back(c.Item().serverName);
      if (auto it = behaviour_.find(c.Item().serverName); it != behaviour_.end()) it->second(c);
    });
  }
  void knock(const std::string& ref, int count) {
    TestHost::addRow(*host_->module->DoubleKnock, {"x", "x", "x", ref});
    db::TTable& k = *host_->module->DoubleKnock;
    k.Last();
    k.Edit();
    k.FieldByName("KnockCount").SetAsInteger(count);
    k.Post();
  }
  int knockCount(const std::string& ref) {
    db::TTable& k = *host_->module->DoubleKnock;
    EXPECT_TRUE(k.Locate("MonitorRef", ref));
    return k.FieldByName("KnockCount").AsInteger();
  }
  void pass() { engine::RunMonitoringPass(*host_); }

  testing_support::TempDir dir_;
  std::unique_ptr<TestHost> host_;
  std::vector<std::string> checked_;
  std::map<std::string, std::function<void(engine::CheckContext&)>> behaviour_;
};

TEST_F(MonitoringPass, SkipRules) {
  struct Case {
    const char* name;
    std::function<void(TestHost&, const std::string& ref)> setUp;
    bool checked;
  };
  const Case cases[] = {
      {"plain item", [](TestHost&, const std::string&) {}, true},
      {"system alerting",
       [](TestHost& h, const std::string&) {
         TestHost::addRow(*h.module->AlertingServers,
                          {"DOM\\\\A", "\\\\A", "DOM", "t", "d", "PING", "r", "False", "99"});
       },
       false},
      {"system alerting, keep monitoring alerting systems",
       [](TestHost& h, const std::string&) {
         TestHost::addRow(*h.module->AlertingServers,
                          {"DOM\\\\A", "\\\\A", "DOM", "t", "d", "PING", "r", "False", "99"});
         h.monitorAlertingSystems = true;
       },
       true},
      {"dismissed alert",
       [](TestHost& h, const std::string&) {
         TestHost::addRow(*h.module->AlertingServers,
                          {"DOM\\\\A", "\\\\A", "DOM", "t", "d", "PING", "r", "True", "99"});
       },
       true},
      {"maintenance in another case",
       [](TestHost& h, const std::string&) {
         TestHost::addRow(*h.module->MaintenanceMode, {"dom\\\\a", "\\\\a", "dom"});
         h.monitorAlertingSystems = true;
       },
       false},
      {"item alerting",
       [](TestHost& h, const std::string& ref) {
         TestHost::addRow(*h.module->AlertingMonitors, {ref});
       },
       false},
      {"item alerting, keep monitoring alerting items",
       [](TestHost& h, const std::string& ref) {
         TestHost::addRow(*h.module->AlertingMonitors, {ref});
         h.monitorAlertingItems = true;
       },
       true},
      {"monitoring stopped", [](TestHost& h, const std::string&) { h.monitoringOn = false; },
       false},
      {"monitoring stopped, Monitor Now",
       [](TestHost& h, const std::string&) {
         h.monitoringOn = false;
         h.refreshMonitoring = true;
       },
       true},
  };
  for (const Case& c : cases) {
    std::filesystem::create_directories(dir_.path() / c.name / "database");
    TestHost host((dir_.path() / c.name).string());
    int runs = 0;
    host.checks.Register("PING", [&](engine::CheckContext&) { ++runs; });
    const std::string ref = host.addItem("A");
    TestHost::addRow(*host.module->DoubleKnock, {"x", "x", "x", ref});
    c.setUp(host, ref);
    engine::RunMonitoringPass(host);
    EXPECT_EQ(runs, c.checked ? 1 : 0) << c.name;
    // Checked without failing or skipped: the count starts again.
    EXPECT_TRUE(host.module->DoubleKnock->Locate("MonitorRef", ref)) << c.name;
    EXPECT_EQ(host.module->DoubleKnock->FieldByName("KnockCount").AsInteger(), 0) << c.name;
    EXPECT_EQ(host.module->DoubleKnock->FieldByName("KnockServer").AsString(), "\\\\A") << c.name;
    EXPECT_EQ(host.updateWebs, 1) << c.name;
    EXPECT_FALSE(host.currentlyMonitoring) << c.name;
  }
}

// The skip rules see what changes during the pass: the pass's own alert
// skips its system's later items (and only after a recorded alert: a
// failure double knock holds back does not), and a system another thread
// puts in maintenance, or whose alert it dismisses, is skipped or checked
// from the next item on. The pass's alerts reach the alert views once, at
// its end.
TEST_F(MonitoringPass, TheSkipRulesFollowChangesMadeDuringThePass) {
  for (const char* name : {"A", "A", "K", "K", "B", "B", "C", "C"}) host_->addItem(name);
  host_->addItem("D");
  TestHost::addRow(*host_->module->AlertingServers,
                   {"DOM\\\\D", "\\\\D", "DOM", "t", "d", "PING", "r", "False", "99"});
  host_->refreshMonitoring = true;
  behaviour_["\\\\A"] = [this](engine::CheckContext& c) {
    host_->doubleKnock = false;
    c.RaiseAlert("PING", "No reply");
  };
  behaviour_["\\\\K"] = [this](engine::CheckContext& c) {
    host_->doubleKnock = true;  // a first failure: counted, not recorded
    c.RaiseAlert("PING", "No reply");
  };
  auto elsewhere = [](const std::function<void()>& change) { std::thread(change).join(); };
  behaviour_["\\\\B"] = [&](engine::CheckContext&) {
    elsewhere([this] {
      TestHost::addRow(*host_->module->MaintenanceMode, {"DOM\\\\B", "\\\\B", "DOM"});
    });
  };
  behaviour_["\\\\C"] = [&](engine::CheckContext&) {
    if (checked_.size() != 5) return;  // at the first C item
    elsewhere([this] {
      db::TTable& open = *host_->module->AlertingServersFiltered;
      ASSERT_TRUE(open.Locate("ConectDomainServer", "DOM\\\\D"));
      open.Edit();
      open.FieldByName("Accepted").SetAsString("True");
      open.Post();
    });
  };
  pass();
  EXPECT_THAT(checked_, ElementsAre("\\\\A", "\\\\K", "\\\\K", "\\\\B", "\\\\C", "\\\\C", "\\\\D"));
  EXPECT_EQ(host_->alertViewRefreshes, 1);
  EXPECT_EQ(host_->updateWebs, 1);
  EXPECT_EQ(host_->trayAlerts, 1);
}

TEST_F(MonitoringPass, AFailingItemEndsOnlyItself) {
  std::vector<std::string> refs;
  for (const char* name : {"S1", "S2", "S3", "S4", "S5"}) refs.push_back(host_->addItem(name));
  for (const std::string& ref : refs) knock(ref, 1);
  host_->refreshMonitoring = true;
  behaviour_["\\\\S1"] = [](engine::CheckContext& c) { c.RaiseAlert("PING", "No reply"); };
  behaviour_["\\\\S3"] = [](engine::CheckContext& c) {
    c.Ticker().Start(1000);
    throw std::runtime_error("Invalid integer value");
  };
  pass();
  EXPECT_THAT(checked_, ElementsAre("\\\\S1", "\\\\S2", "\\\\S3", "\\\\S4", "\\\\S5"));
  // The failed item and the item that threw keep their counts.
  EXPECT_EQ(knockCount(refs[0]), 1);
  EXPECT_EQ(knockCount(refs[1]), 0);
  EXPECT_EQ(knockCount(refs[2]), 1);
  EXPECT_EQ(knockCount(refs[3]), 0);
  EXPECT_EQ(knockCount(refs[4]), 0);
  // The item whose check threw was not checked: it alerts with the reason,
  // never shows as well.
  ASSERT_EQ(host_->details.size(), 2u);
  EXPECT_EQ(host_->details[1].alertType, "PING");
  EXPECT_EQ(host_->details[1].description, "Invalid integer value");
  EXPECT_EQ(host_->module->AlertingServers->RecordCount(), 2);
  EXPECT_FALSE(host_->Ticker().Enabled());
  EXPECT_FALSE(host_->noAlerts);
  // The end of the walk was reached.
  EXPECT_FALSE(host_->refreshMonitoring);
  EXPECT_EQ(host_->statusTexts.back(), "");
  EXPECT_EQ(host_->statusTexts[0], "Now Checking: DOM\\\\S1 - PING");
  EXPECT_EQ(host_->progressMax, 5);
  EXPECT_EQ(host_->steps, 5);
  EXPECT_EQ(host_->progress, 0);
  EXPECT_FALSE(host_->currentlyMonitoring);
}

// A check that cannot be carried out raises its item's alert: the kind's
// own "unable to" text where it has one, else the error's text; a setting
// that is no number always tells its own text.
TEST_F(MonitoringPass, AnItemThatCannotBeCheckedRaisesItsKindsAlert) {
  struct Case {
    const char* type;
    bool settingError;
    const char* alert;
  };
  const Case cases[] = {
      {"PING", false, "PING: 10051: Network is unreachable"},
      {"TCP/IP", false, "TCP/IP: 10051: Network is unreachable"},
      {"Service", false, "Service: Unable to check status of host"},
      {"Performance", false, "Performance: Unable to check status of host"},
      {"Process", false, "Process Monitor: 10051: Network is unreachable"},
      {"EventLog", false, "Event Log: Unable to check status of host"},
      {"URL", false, "URL: Http://host, 10051: Network is unreachable"},
      {"Disk", false, "Disk Space: Unable to obtain disk space info"},
      {"LogFile", false, "Log File: Unable to open log file host"},
      {"SNMP", false, "SNMP: 10051: Network is unreachable"},
      {"External", false, "External Test: 10051: Network is unreachable"},
      {"Disk", true, "Disk Space: 'ten' is not a valid integer value"},
  };
  host_->refreshMonitoring = true;
  // The items share a system: each is checked although the first alerted.
  host_->monitorAlertingSystems = true;
  const auto fail = [](engine::CheckContext& c) {
    if (c.Item().serverName == "\\\\SETTING")
      throw rtl::EConvertError("'ten' is not a valid integer value");
    throw std::runtime_error("10051: Network is unreachable");
  };
  for (const Case& c : cases) {
    host_->addItem(c.settingError ? "SETTING" : "S", c.type);
    host_->checks.Register(c.type, fail);
  }
  testing_support::LogCapture log;
  pass();
  ASSERT_EQ(host_->details.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(host_->details[i].alertType + ": " + host_->details[i].description, cases[i].alert);
  // Each is logged with its system, item and step too.
  EXPECT_EQ(log.count("the Disk check failed: 10051"), 1) << log.joined();
}

TEST_F(MonitoringPass, StopDuringAPassWalksTheRestUncheckedThenAnnouncesIt) {
  for (const char* name : {"S1", "S2", "S3", "S4", "S5"}) host_->addItem(name);
  behaviour_["\\\\S2"] = [this](engine::CheckContext&) {
    // What stopping monitoring does while the pass runs.
    host_->monitoringOn = false;
    host_->stopRequest = true;
  };
  host_->refreshMonitoring = true;  // even a pass asked for at once stops checking
  pass();
  EXPECT_THAT(checked_, ElementsAre("\\\\S1", "\\\\S2"));
  EXPECT_EQ(host_->steps, 5);
  EXPECT_THAT(host_->balloons,
              ElementsAre(std::pair<std::string, std::string>(
                  "Vantorel - Stop Monitoring", "Vantorel Monitoring Engine Stopped.")));
  EXPECT_FALSE(host_->stopRequest);
  EXPECT_FALSE(host_->currentlyMonitoring);
}

// A stop that comes after the pass claimed CurrentlyMonitoring but before
// its walk (here: while it waits for the tables) is not erased by the start.
TEST_F(MonitoringPass, AStopWhileThePassStartsIsKept) {
  for (const char* name : {"S1", "S2"}) host_->addItem(name);
  host_->tablesLock.lock();
  std::thread passThread([this] { pass(); });
  while (!host_->currentlyMonitoring) std::this_thread::yield();
  host_->monitoringOn = false;
  host_->stopRequest = true;
  host_->tablesLock.unlock();
  passThread.join();
  EXPECT_TRUE(checked_.empty());
  EXPECT_EQ(host_->steps, 2);
  EXPECT_THAT(host_->balloons,
              ElementsAre(std::pair<std::string, std::string>(
                  "Vantorel - Stop Monitoring", "Vantorel Monitoring Engine Stopped.")));
  EXPECT_FALSE(host_->stopRequest);
}

// Once the program is ending the walk ends at the next item and the tables
// are left to the exit: no overview rebuild.
TEST_F(MonitoringPass, ExitEndsTheWalkAtOnce) {
  for (const char* name : {"S1", "S2", "S3"}) host_->addItem(name);
  behaviour_["\\\\S1"] = [this](engine::CheckContext&) {
    host_->exiting = true;
    host_->stopRequest = true;
  };
  pass();
  EXPECT_THAT(checked_, ElementsAre("\\\\S1"));
  EXPECT_EQ(host_->steps, 1);
  EXPECT_EQ(host_->updateWebs, 0);
  EXPECT_FALSE(host_->currentlyMonitoring);

  // A pass that starts (or gets the tables) after exit began walks nothing.
  checked_.clear();
  pass();
  EXPECT_TRUE(checked_.empty());
  EXPECT_EQ(host_->steps, 1);
}

// Items of a type without a routine are not skipped silently: one line per
// type and pass, with the count, and the pass's start and end with theirs.
TEST_F(MonitoringPass, ItemsWithoutARoutineAreLoggedOncePerPass) {
  host_->addItem("S1", "Service");
  host_->addItem("S2", "Service");
  host_->addItem("S3", "Gopher");
  host_->addItem("S4");
  behaviour_["\\\\S4"] = [](engine::CheckContext& c) { c.RaiseAlert("PING", "No reply"); };
  testing_support::LogCapture log;
  pass();
  EXPECT_THAT(checked_, ElementsAre("\\\\S4"));
  EXPECT_EQ(log.count("not checked: no check routine"), 2) << log.joined();
  EXPECT_TRUE(log.contains("2 item(s) of type \"Service\" not checked")) << log.joined();
  EXPECT_TRUE(log.contains("1 item(s) of type \"Gopher\" not checked")) << log.joined();
  EXPECT_TRUE(log.contains("Monitoring pass started: 4 item(s)")) << log.joined();
  EXPECT_TRUE(log.contains("Monitoring pass ended: 4 item(s) walked, 1 checked, 1 alert(s) raised"))
      << log.joined();
}

TEST_F(MonitoringPass, ASecondPassReturnsAtOnce) {
  host_->addItem("S1");
  host_->currentlyMonitoring = true;
  pass();
  EXPECT_TRUE(checked_.empty());
  EXPECT_EQ(host_->updateWebs, 0);
  EXPECT_EQ(host_->lastPass, "");
  EXPECT_TRUE(host_->currentlyMonitoring);
}

TEST_F(MonitoringPass, PassTimesCountersAndTraps) {
  host_->addItem("S1");
  host_->perfMonAvailable = true;
  host_->traps = 3;
  behaviour_["\\\\S1"] = [this](engine::CheckContext&) { host_->traps += 2; };  // arrive now
  pass();
  EXPECT_EQ(host_->lastPass, "Mon,  Dec 14, 2026, 09:05:03");
  EXPECT_EQ(host_->nextPass, "Mon,  Dec 14, 2026, 09:10:03");
  EXPECT_EQ(host_->counterSamples, 2);
  EXPECT_THAT(host_->trapsRemoved, ElementsAre(3u));
  EXPECT_EQ(host_->traps, 2u);

  // Asked for at once: the next pass's time stays.
  host_->nextPass.assign(1, '-');
  host_->refreshMonitoring = true;
  pass();
  EXPECT_EQ(host_->nextPass, "-");
}

TEST_F(MonitoringPass, ADatabaseErrorEndsThePassAndRunsTheEndSteps) {
  host_->addItem("S1");
  host_->refreshMonitoring = true;
  host_->module->CurrentMonitoringItems1->Close();
  pass();
  EXPECT_TRUE(host_->refreshMonitoring);  // the walk's end was not reached
  EXPECT_EQ(host_->statusTexts.back(), "");
  EXPECT_EQ(host_->updateWebs, 1);
  EXPECT_FALSE(host_->currentlyMonitoring);
}

TEST_F(MonitoringPass, TickerCountsAndTimesOut) {
  engine::TimeOutTicker& t = host_->timeOutTicker();
  host_->ticker.SetInterval(3600 * 1000);  // only the ticks this test gives
  t.Start(2);
  EXPECT_TRUE(t.Running());
  t.Tick();
  t.Tick();
  EXPECT_EQ(host_->duration, 2);
  EXPECT_TRUE(t.Running());
  t.Tick();
  EXPECT_EQ(host_->duration, engine::kTimedOutTicks);
  EXPECT_FALSE(t.Running());

  t.Start(5);
  host_->duration = engine::kEmptyAddressTicks;
  t.Tick();
  EXPECT_EQ(host_->duration, engine::kTimedOutTicks);  // special counts exceed any limit

  t.Start(5);
  t.Fail();
  EXPECT_EQ(host_->duration, engine::kTimedOutTicks);
  EXPECT_FALSE(t.Running());

  // A completion from another thread ends the wait with the count so far.
  t.Start(50);
  t.Tick();
  std::thread done([&] { t.Complete(); });
  EXPECT_EQ(t.Wait(25), 1);
  done.join();
}

TEST_F(MonitoringPass, TheRealTickerTimesOutAWait) {
  engine::TimeOutTicker& t = host_->timeOutTicker();
  host_->ticker.SetInterval(1);
  t.Start(3);
  EXPECT_EQ(t.Wait(10), engine::kTimedOutTicks);
}

}  // namespace
