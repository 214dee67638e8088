// The counter source: paths, refusals, and values from the last samples
// (instantaneous, rates over at least 200 ms, shares of time, fractions).
#include <gtest/gtest.h>

#include "platform/winapi/counter_query.h"
#include "tests/platform/winapi/winapi_test_util.h"

namespace {

using namespace winapi;
using namespace winapi::perf;
using namespace std::chrono_literals;

// Checks how counter paths are split and how a query turns samples into values. Most query tests
// drive a CounterQuery through a Fixture, whose clock, wait and sample source are functions of the
// test, so elapsed time and raw figures are exact and nothing really sleeps. Adding a counter
// checks its path against a sample of the machine and keeps that sample as the first one; each
// collect then takes another, and value() reads the result. The last two tests use a model host
// and this computer's real processor figures instead.
TEST(CounterPath, InstancesMayHoldParentheses) {
  struct Case {
    const char* text;
    const char* machine;
    const char* object;
    const char* instance;
    const char* counter;
  } cases[] = {
      {"\\\\SRV\\Processor(_Total)\\% Processor Time", "SRV", "Processor", "_Total", "% Processor Time"},
      {"\\\\SRV\\System\\Processor Queue Length", "SRV", "System", "", "Processor Queue Length"},
      {"\\Process((sd-pam))\\Thread Count", "", "Process", "(sd-pam)", "Thread Count"},
      {"\\Process(a) b (c)\\Thread Count", "", "Process", "a) b (c", "Thread Count"},
  };
  // The instance runs to the last closing parenthesis before the counter, not the first:
  // Process(a) b (c) has the instance "a) b (c".
  for (const Case& c : cases) {
    auto p = parseCounterPath(c.text);
    ASSERT_TRUE(p) << c.text;
    EXPECT_EQ(p->machine, c.machine);
    EXPECT_EQ(p->object, c.object);
    EXPECT_EQ(p->instance, c.instance);
    EXPECT_EQ(p->counter, c.counter);
  }
  // Refused in turn: nothing at all, a machine alone, an empty machine name, no leading backslash,
  // an empty counter, an unclosed parenthesis and an empty instance.
  for (const char* bad : {"", "\\\\SRV", "\\\\\\System\\Threads", "System\\Threads", "\\System\\",
                          "\\Process(x\\Thread Count", "\\Process()\\Thread Count"})
    EXPECT_FALSE(parseCounterPath(bad)) << bad;
}

// A machine whose samples the test writes, on a clock the test moves.
struct Fixture {
  std::chrono::steady_clock::time_point now{};
  std::vector<std::chrono::milliseconds> waits;
  std::int64_t busy = 0, idle = 0, count = 0;
  // The three functions hold this Fixture's address, so it must not be copied or moved while the
  // query is in use.
  CounterQuery query{[this] { return now; },
                     [this](std::chrono::milliseconds d) {
                       waits.push_back(d);
                       // Moving the clock takes the place of sleeping, so a sample taken after the
                       // wait carries the later time.
                       now += d;
                     },
                     [this](const std::string& machine, Sample& s) -> DWORD {
                       // The source gets the machine with its leading backslashes, unlike the name
                       // parseCounterPath returns.
                       if (machine == "\\\\GONE") return ERROR_BAD_NETPATH;
                       s = Sample{};
                       // Nanoseconds divided by 100 give the 100 ns units that idle is counted in
                       // too: 50 ms is 500,000.
                       s.time100ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         now.time_since_epoch()).count() / 100;
                       Object cpu;
                       cpu.name = "Processor";
                       cpu.counters = {{"% Processor Time", "", kTimer100nsInv},
                                       {"Interrupts/sec", "", kBulkCount}};
                       // Values stand in the order of the object's counters: idle feeds the
                       // processor time, count the interrupts.
                       cpu.instances = {{"_Total", "", 0, {idle, count}}};
                       Object disk;
                       disk.name = "LogicalDisk";
                       // The fraction is followed directly by its base; 25 of 200 makes the 12.5
                       // percent expected later.
                       disk.counters = {{"% Free Space", "", kLargeRawFraction},
                                        {"% Free Space Base", "", kLargeRawBase}};
                       disk.instances = {{"C:", "", 0, {25, 200}}};
                       Object sys;
                       sys.name = "System";
                       sys.hasInstances = false;
                       sys.counters = {{"Threads", "", kLargeRawCount}};
                       // An object without instances keeps its values itself. The field called
                       // busy is what the Threads counter reads.
                       sys.values = {busy};
                       s.objects = {cpu, disk, sys};
                       return ERROR_SUCCESS;
                     }};
};

TEST(CounterQuery, RefusesEachUnknownPartWithItsOwnCode) {
  Fixture f;
  int id = 0;
  EXPECT_EQ(f.query.add("\\\\GONE\\System\\Threads", id), kNoMachine);
  EXPECT_EQ(f.query.add("\\\\SRV\\Nothing\\Threads", id), kNoObject);
  EXPECT_EQ(f.query.add("\\\\SRV\\System\\Nothing", id), kNoCounter);
  EXPECT_EQ(f.query.add("\\\\SRV\\Processor(7)\\% Processor Time", id), kNoInstance);
  EXPECT_EQ(f.query.add("\\\\SRV\\System(x)\\Threads", id), kNoInstance);
  EXPECT_EQ(f.query.add("SRV\\System\\Threads", id), kBadCounterPath);
  // A refused add leaves nothing behind in the query.
  EXPECT_EQ(f.query.count(), 0u);
  // Names match in any case, but the path is given back as it was written.
  ASSERT_EQ(f.query.add("\\\\srv\\system\\threads", id), ERROR_SUCCESS);
  EXPECT_EQ(f.query.path(id), "\\\\srv\\system\\threads");
  // An instance that may come later is taken, and reads nothing until it
  // does; an object without instances still refuses one.
  ASSERT_EQ(f.query.add("\\\\SRV\\Processor(7)\\% Processor Time", id, true), ERROR_SUCCESS);
  ASSERT_EQ(f.query.collect(), ERROR_SUCCESS);
  EXPECT_EQ(f.query.value(id), std::nullopt);
  EXPECT_EQ(f.query.add("\\\\SRV\\System(x)\\Threads", id, true), kNoInstance);
}

TEST(CounterQuery, RatesSpanAtLeast200MillisecondsEvenWhenCollectedBackToBack) {
  Fixture f;
  int cpu = 0, irq = 0, threads = 0, freeSpace = 0;
  ASSERT_EQ(f.query.add("\\\\SRV\\Processor(_Total)\\% Processor Time", cpu), ERROR_SUCCESS);
  ASSERT_EQ(f.query.add("\\\\SRV\\Processor(_Total)\\Interrupts/sec", irq), ERROR_SUCCESS);
  ASSERT_EQ(f.query.add("\\\\SRV\\System\\Threads", threads), ERROR_SUCCESS);
  ASSERT_EQ(f.query.add("\\\\SRV\\LogicalDisk(C:)\\% Free Space", freeSpace), ERROR_SUCCESS);
  // An id that no add handed out reads as no value.
  EXPECT_FALSE(f.query.value(99));

  // A pass: two collects at once. The second has nothing 200 ms old, so it
  // waits out the rest of the span after the sample add() took.
  f.now += 50ms;
  f.idle += 250'000;   // 25 ms idle of 50 ms
  f.count += 100;
  ASSERT_EQ(f.query.collect(), ERROR_SUCCESS);
  ASSERT_EQ(f.waits.size(), 1u);
  // The sample from add() is 50 ms old, so 200 - 50 = 150 ms are missing.
  EXPECT_EQ(f.waits[0], 150ms);
  f.busy = 33;
  f.idle += 750'000;   // 75 ms more idle over the 150 ms waited
  f.count += 100;
  ASSERT_EQ(f.query.collect(), ERROR_SUCCESS);
  EXPECT_EQ(f.waits.size(), 1u);  // the first sample is 200 ms old now
  // The timer is inverse: 1,000,000 idle units of the 2,000,000 elapsed leave 100 - 50 = 50
  // percent busy.
  EXPECT_NEAR(*f.query.value(cpu), 50.0, 1e-9);    // 100 ms idle of 200
  EXPECT_NEAR(*f.query.value(irq), 1000.0, 1e-9);  // 200 in 0.2 s
  EXPECT_EQ(*f.query.value(threads), 33.0);
  EXPECT_NEAR(*f.query.value(freeSpace), 12.5, 1e-9);

  // The next pass, a second later: its two back-to-back samples both read
  // against the last pass's, never against each other.
  f.now += 1000ms;
  // The count goes from 200 to 3200 in one second, hence 3000 a second. Idle does not move, so the
  // processor reads as fully busy.
  f.count += 3000;
  f.query.collect();
  f.query.collect();
  EXPECT_EQ(f.waits.size(), 1u);
  EXPECT_NEAR(*f.query.value(irq), 3000.0, 1e-9);
  EXPECT_NEAR(*f.query.value(cpu), 100.0, 1e-9);
}

TEST(CounterQuery, ModelHostValuesAndAnUnreachableHost) {
  auto m = winapi_test::corpNetwork();
  Json& srv = m.host("SRV");
  srv["trust_current_user"] = "user";
  // Two w3wp processes give the instances w3wp and w3wp#1, so w3wp#2 is refused. The values of Len
  // are handed out one per sample.
  srv["performance"] = {{"processes", {{"w3wp", 2}}},
                        {"objects",
                         {{{"name", "Q"},
                           {"help", "CounterQuery.ModelHost"},
                           {"counters", {{{"name", "Len"}, {"values", {1, 2, 3}}}}}}}}};
  m.write();
  // The wait does nothing, so the test does not pause between samples.
  CounterQuery q({}, [](std::chrono::milliseconds) {});
  int len = 0, w = 0, id = 0;
  ASSERT_EQ(q.add("\\\\SRV\\Q\\Len", len), ERROR_SUCCESS);
  ASSERT_EQ(q.add("\\\\SRV\\Process(w3wp#1)\\Thread Count", w), ERROR_SUCCESS);
  EXPECT_EQ(q.add("\\\\SRV\\Process(w3wp#2)\\Thread Count", id), kNoInstance);
  EXPECT_EQ(q.add("\\\\DOWN\\Q\\Len", id), kNoMachine);
  ASSERT_EQ(q.collect(), ERROR_SUCCESS);
  // The later adds for SRV used the sample already taken; a new one for each would have moved Len
  // past 2.
  EXPECT_EQ(*q.value(len), 2.0);  // the add's sample was the first
  EXPECT_EQ(*q.value(w), 1.0);
  ASSERT_EQ(q.collect(), ERROR_SUCCESS);
  EXPECT_EQ(*q.value(len), 3.0);
}

TEST(CounterQuery, ThisComputersProcessorTimeIsAShare) {
  testing_support::WinHostModel m;
  m.local()["backends"]["performance"] = "linux";
  m.write();
  CounterQuery q;
  int id = 0;
  // A path without a machine means this computer.
  ASSERT_EQ(q.add("\\Processor(_Total)\\% Processor Time", id), ERROR_SUCCESS);
  // A share of time needs two samples some way apart, so these calls may really wait. The load is
  // not known beforehand, and only the range can be checked.
  q.collect();
  q.collect();
  auto v = q.value(id);
  ASSERT_TRUE(v);
  EXPECT_GE(*v, 0.0);
  EXPECT_LE(*v, 100.0);
}

}  // namespace
