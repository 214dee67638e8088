// TPerformanceData over model hosts and this computer: names, instances with
// parents, FindObject, snapshots, and the raising failures.
#include <gtest/gtest.h>

#include "tests/platform/winapi/winapi_test_util.h"
#include "winadmin/api_binding.h"
#include "winadmin/performance_data.h"

namespace {

using namespace winadmin;
using testing_support::WinHostModel;

// Provides a remote model host with a small fixed set of objects, and this computer with figures
// from the running system, so exact indexes are checked only on the former.
class PerformanceData : public ::testing::Test {
 protected:
  void SetUp() override {
    auto m = winapi_test::corpNetwork();
    m.local()["backends"]["performance"] = "linux";
    winapi::Json& srv = m.host("SRV");
    srv["trust_current_user"] = "user";
    // Process has two instances and System none. The one Thread instance names instance 1 of
    // Process as its parent, which the composed instance name depends on.
    srv["performance"] = {
        {"objects",
         {{{"name", "Process"},
           {"counters", {{{"name", "% Processor Time"}}, {{"name", "Thread Count"}}}},
           {"instances", {{{"name", "w3wp"}}, {{"name", "inetinfo"}}}}},
          {{"name", "Thread"},
           {"counters", {{{"name", "ID Thread"}}}},
           {"instances", {{{"name", "0"}, {"parent", "Process"}, {"parent_instance", 1}}}}},
          {{"name", "System"}, {"counters", {{{"name", "Processor Queue Length"}}}}}}}};
    m.write();
    BindAll();
  }
  void TearDown() override { ReleaseAll(); }
};

TEST_F(PerformanceData, ModelHostStructureAndFindObject) {
  // The machine name must work both with and without the leading backslashes.
  for (const char* machine : {"SRV", "\\\\SRV"}) {
    TPerformanceData pd(nullptr);
    pd.SetRemoteMachine(machine);
    ASSERT_EQ(pd.GetObjectCount(), 3) << machine;
    EXPECT_EQ(pd.GetObjectName(0), "Process");
    EXPECT_EQ(pd.GetObjectCounterCount(0), 2);
    EXPECT_EQ(pd.GetObjectCounterName(0, 1), "Thread Count");
    // A counter index past the end gives an empty name, while an object index past the end raises
    // ERangeError, as checked below.
    EXPECT_EQ(pd.GetObjectCounterName(0, 2), "");
    EXPECT_EQ(pd.GetObjectInstanceCount(0), 2);
    // An object without instances gives -1, which differs from 0, an object that could have some
    // but has none now.
    EXPECT_EQ(pd.GetObjectInstanceCount(2), -1);
    // The parent's name is put in front: instance 1 of Process is inetinfo, hence inetinfo==>0.
    EXPECT_EQ(pd.GetObjectInstanceName(1, 0), "inetinfo==>0");
    EXPECT_THROW(pd.GetObjectName(3), ERangeError);

    int o, i, c;
    // Case is ignored, and a path of two parts means object and counter, so the instance index is
    // -1 even on success.
    EXPECT_TRUE(pd.FindObject("system\\processor queue length", o, i, c));
    EXPECT_EQ(o, 2);
    EXPECT_EQ(i, -1);
    EXPECT_EQ(c, 0);
    // A failed search still fills in what it found: object and counter are 0 and only the instance
    // is -1, so callers must check the result and not just one index.
    EXPECT_FALSE(pd.FindObject("Process\\nothing\\% Processor Time", o, i, c));
    EXPECT_EQ(o, 0);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(i, -1);
    EXPECT_TRUE(pd.FindObject("Thread\\inetinfo==>0\\ID Thread", o, i, c));
    EXPECT_FALSE(pd.FindObject("MSExchangeMTA\\Work Queue Length", o, i, c));
    EXPECT_EQ(o, -1);
  }
}

TEST_F(PerformanceData, FailuresRaiseAndTheNextQueryTriesAgain) {
  TPerformanceData pd(nullptr);
  pd.SetRemoteMachine("DOWN");
  EXPECT_THROW(pd.GetObjectCount(), EOSError);
  // Changing the name drops the failed attempt, and the same component can then query another
  // host.
  pd.SetRemoteMachine("\\NOSUCH");  // one backslash: passed on as it is
  try {
    pd.GetObjectCount();
    FAIL();
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, winapi::ERROR_INVALID_NAME);
  }
  pd.SetRemoteMachine("SRV");
  EXPECT_EQ(pd.GetObjectCount(), 3);
}

TEST_F(PerformanceData, ThisComputerHasItsProcessorTotal) {
  TPerformanceData pd(nullptr);
  int o, i, c;
  EXPECT_TRUE(pd.FindObject("Processor\\_Total\\% Processor Time", o, i, c));
  EXPECT_TRUE(pd.FindObject("processor\\_total\\% processor time", o, i, c));
  EXPECT_GE(i, 0);
  EXPECT_TRUE(pd.FindObject("System\\Processor Queue Length", o, i, c));
  EXPECT_EQ(i, -1);
  // Process instances are the process names.
  ASSERT_TRUE(pd.FindObject("Process", o, i, c));
  bool total = false;
  // The name is searched for because the position of _Total among the running processes is not
  // fixed.
  for (int j = 0; j < pd.GetObjectInstanceCount(o); ++j) total = total || pd.GetObjectInstanceName(o, j) == "_Total";
  EXPECT_TRUE(total);
}

}  // namespace
