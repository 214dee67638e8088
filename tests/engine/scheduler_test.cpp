// The scheduler's interval choice by weekday and band, the interval texts,
// the pass thread's priority.

#include "engine/scheduler.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <future>
#include <stdexcept>

#include "engine/monitor_thread.h"

namespace {

using engine::ScheduleChoice;
using kits::TThreadPriority;

// A TDateTime counts days, with the time of day as the fraction, so adding the two parts gives one
// moment: noon adds 0.5. The milliseconds matter for the cases that fall between two whole
// seconds.
rtl::TDateTime at(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  return rtl::EncodeDate(y, mo, d) + rtl::EncodeTime(h, mi, s, ms);
}

TEST(Scheduler, ChoosesTheSettingByWeekdayAndBand) {
  // 12/12/2026 is a Saturday, 14/12/2026 a Monday.
  ASSERT_EQ(rtl::DayOfWeek(at(2026, 12, 12, 12, 0, 0)), 7);
  ASSERT_EQ(rtl::DayOfWeek(at(2026, 12, 14, 12, 0, 0)), 2);
  // Slots 0 to 2 are the weekday bands starting at 00:00, 08:00 and 18:00, and slots 3 to 5 the
  // same bands at the weekend. All six texts differ, so a wrong slot shows in intervalMs as well
  // as in setting.
  const engine::IntervalTexts texts = {"11", "1", "13", "21", "5", "23"};
  struct Case {
    const char* name;
    rtl::TDateTime when;
    ScheduleChoice::Action action;
    int setting;
    int intervalMs;
  };
  // A band ends on its last whole second, not at the start of the next one. 07:59:59 is still slot
  // 0, 08:00:00 is slot 1, and 07:59:59.500 belongs to neither, which gives NoBand with setting -1
  // and interval 0.
  const Case cases[] = {
      {"Saturday noon", at(2026, 12, 12, 12, 0, 0), ScheduleChoice::RunPass, 4, 5 * 60000},
      {"Sunday night", at(2026, 12, 13, 3, 0, 0), ScheduleChoice::RunPass, 3, 21 * 60000},
      {"Monday noon", at(2026, 12, 14, 12, 0, 0), ScheduleChoice::RunPass, 1, 60000},
      {"midnight", at(2026, 12, 14, 0, 0, 0), ScheduleChoice::RunPass, 0, 11 * 60000},
      {"07:59:59", at(2026, 12, 14, 7, 59, 59), ScheduleChoice::RunPass, 0, 11 * 60000},
      {"between bands", at(2026, 12, 14, 7, 59, 59, 500), ScheduleChoice::NoBand, -1, 0},
      {"08:00:00", at(2026, 12, 14, 8, 0, 0), ScheduleChoice::RunPass, 1, 60000},
      {"17:59:59", at(2026, 12, 14, 17, 59, 59), ScheduleChoice::RunPass, 1, 60000},
      {"18:00:00", at(2026, 12, 14, 18, 0, 0), ScheduleChoice::RunPass, 2, 13 * 60000},
      {"23:59:59", at(2026, 12, 14, 23, 59, 59), ScheduleChoice::RunPass, 2, 13 * 60000},
      {"Saturday 23:59:59", at(2026, 12, 12, 23, 59, 59), ScheduleChoice::RunPass, 5, 23 * 60000},
      {"after 23:59:59", at(2026, 12, 14, 23, 59, 59, 999), ScheduleChoice::NoBand, -1, 0},
  };
  for (const Case& c : cases) {
    const ScheduleChoice choice = engine::chooseInterval(texts, c.when);
    EXPECT_EQ(choice.action, c.action) << c.name;
    EXPECT_EQ(choice.setting, c.setting) << c.name;
    EXPECT_EQ(choice.intervalMs, c.intervalMs) << c.name;
  }
}

TEST(Scheduler, ReadsTheIntervalText) {
  struct Case {
    const char* text;
    ScheduleChoice::Action action;
    int intervalMs;
  };
  // The largest interval is 35791 minutes because the result is an int of milliseconds: 35791 *
  // 60000 = 2147460000 fits below 2147483647, while 35792 * 60000 = 2147520000 does not. Larger
  // numbers are held at that limit, even those too long for an integer type; signs, fractions and
  // words are refused.
  const Case cases[] = {
      {"0", ScheduleChoice::Suspend, engine::kSuspendedIntervalMs},
      {"00", ScheduleChoice::Suspend, engine::kSuspendedIntervalMs},
      {"7", ScheduleChoice::RunPass, 7 * 60000},
      {" 3 ", ScheduleChoice::RunPass, 3 * 60000},
      {"35791", ScheduleChoice::RunPass, 35791 * 60000},
      {"35792", ScheduleChoice::RunPass, 35791 * 60000},
      {"99999999999999999999", ScheduleChoice::RunPass, 35791 * 60000},
      {"-1", ScheduleChoice::BadInterval, 0},
      {"+1", ScheduleChoice::BadInterval, 0},
      {"1.5", ScheduleChoice::BadInterval, 0},
      {"", ScheduleChoice::BadInterval, 0},
      {"five", ScheduleChoice::BadInterval, 0},
  };
  for (const Case& c : cases) {
    // Monday noon reads slot 1, so the text under test goes there. The setting stays 1 even for a
    // suspended or bad interval, unlike NoBand, which reports -1.
    engine::IntervalTexts texts = {"1", c.text, "1", "1", "1", "1"};
    const ScheduleChoice choice = engine::chooseInterval(texts, at(2026, 12, 14, 12, 0, 0));
    EXPECT_EQ(choice.action, c.action) << '"' << c.text << '"';
    EXPECT_EQ(choice.intervalMs, c.intervalMs) << '"' << c.text << '"';
    EXPECT_EQ(choice.setting, 1);
  }
}

TEST(Scheduler, PriorityFromTheButtons) {
  EXPECT_EQ(engine::passPriority(true, false, false, false), TThreadPriority::tpIdle);
  EXPECT_EQ(engine::passPriority(false, true, false, false), TThreadPriority::tpLower);
  EXPECT_EQ(engine::passPriority(false, false, true, false), TThreadPriority::tpNormal);
  EXPECT_EQ(engine::passPriority(false, false, false, true), TThreadPriority::tpHigher);
  // With no button chosen the priority falls back to normal.
  EXPECT_EQ(engine::passPriority(false, false, false, false), TThreadPriority::tpNormal);
}

TEST(Scheduler, MonitorThreadRunsItsBodyAtItsPriority) {
  std::promise<int> policy;
  // On Linux, sched_getscheduler(0) and getpriority(PRIO_PROCESS, 0) answer for the calling
  // thread, so the body itself has to ask and hand the value back through the promise.
  engine::MonitorThread::Start(TThreadPriority::tpIdle,
                               [&] { policy.set_value(sched_getscheduler(0)); });
  EXPECT_EQ(policy.get_future().get(), SCHED_IDLE);

  const int mainNice = getpriority(PRIO_PROCESS, 0);
  std::promise<int> nice;
  engine::MonitorThread::Start(TThreadPriority::tpLower,
                               [&] { nice.set_value(getpriority(PRIO_PROCESS, 0)); });
  // Lower means 5 added to the nice value the test runs with, capped at 19: 0 gives 5, 17 gives
  // 19.
  EXPECT_EQ(nice.get_future().get(), std::min(mainNice + 5, 19));

  // A body that throws ends its thread, not the program.
  std::promise<void> after;
  engine::MonitorThread::Start(TThreadPriority::tpNormal, [] { throw std::runtime_error("x"); });
  // This second body can report back only if the exception before it did not end the process.
  engine::MonitorThread::Start(TThreadPriority::tpNormal, [&] { after.set_value(); });
  after.get_future().get();
  // No thread outlives the test (nor the state that counts them).
  EXPECT_TRUE(engine::MonitorThread::WaitAllEnded(10000));
}

}  // namespace
