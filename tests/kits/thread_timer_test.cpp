#include "kits/thread_timer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/messages/send.h"
#include "platform/messages/wait.h"
#include "platform/vcl/core/component_loader.h"
#include "tests/kits/kits_test_util.h"

namespace {

using kits::TkitThreadTimer;
using kits::TThreadPriority;
using namespace std::chrono_literals;
using kits_test::pumpUntil;
using kits_test::spinUntil;

// A quiet spell in which a timer that should be still would tick many times.
void quietSpell() {
  std::this_thread::sleep_for(150ms);
}

class ThreadTimerTest : public ::testing::Test {
 protected:
  void SetUp() override { msg::setGuiThread(); }
  void TearDown() override { kits::setThreadExceptionReporter({}); }
};

TEST_F(ThreadTimerTest, DefaultsAndPublishedProperties) {
  TkitThreadTimer timer(nullptr);
  EXPECT_EQ(timer.Interval(), 1000u);
  EXPECT_FALSE(timer.Enabled());
  EXPECT_EQ(timer.Priority(), TThreadPriority::tpNormal);
  EXPECT_FALSE(timer.Synchronized());
  for (const char* name : {"About", "Interval", "Priority", "Synchronized", "Enabled"})
    EXPECT_NE(timer.ClassType().FindProp(name), nullptr) << name;
  EXPECT_EQ(timer.ClassType().FindProp("Suspended"), nullptr);
}

TEST_F(ThreadTimerTest, TicksOnItsOwnThreadAndAHandlerMayDisableItsTimer) {
  auto* t = new TkitThreadTimer(nullptr);
  const auto mainId = std::this_thread::get_id();
  std::atomic<int> ticks{0};
  std::atomic<bool> onWorker{true}, senderIsTimer{true};
  t->SetInterval(5);
  t->OnTimer = [&](vcl::TObject* sender) {
    onWorker = onWorker && std::this_thread::get_id() != mainId;
    senderIsTimer = senderIsTimer && sender == t;
    int n = ++ticks;
    if (n == 3 || n == 4) t->SetEnabled(false);  // the handler's last statement
  };
  t->SetEnabled(true);
  // The count moves before the handler's last statement disables the timer.
  ASSERT_TRUE(spinUntil([&] { return ticks.load() == 3 && !t->Enabled(); }));
  quietSpell();
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(onWorker);
  EXPECT_TRUE(senderIsTimer);

  t->SetEnabled(true);
  ASSERT_TRUE(spinUntil([&] { return ticks.load() == 4 && !t->Enabled(); }));
  t->Free();
}

TEST_F(ThreadTimerTest, DisablingFromAnotherThreadMidTickStopsFurtherTicks) {
  auto* t = new TkitThreadTimer(nullptr);
  std::atomic<int> ticks{0}, lateTicks{0};
  std::atomic<bool> inTick{false}, disabledReturned{false};
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  t->SetInterval(0);
  t->OnTimer = [&, released](vcl::TObject*) {
    if (disabledReturned) ++lateTicks;
    if (++ticks == 5) {
      inTick = true;
      released.wait();
    }
  };
  t->SetEnabled(true);
  ASSERT_TRUE(spinUntil([&] { return inTick.load(); }));

  // Returns at once although a tick is under way, and reads False at once.
  std::thread other([&] {
    t->SetEnabled(false);
    t->SetEnabled(false);  // twice is once
    disabledReturned = true;
  });
  other.join();
  EXPECT_FALSE(t->Enabled());
  release.set_value();
  quietSpell();
  EXPECT_EQ(lateTicks, 0);
  EXPECT_EQ(ticks, 5);

  // One enabling call after any number of disabling calls resumes.
  disabledReturned = false;
  t->SetEnabled(false);
  t->SetEnabled(true);
  EXPECT_TRUE(t->Enabled());
  ASSERT_TRUE(spinUntil([&] { return ticks.load() >= 50; }));
  t->Free();
}

// Back to back ticks switched off again and again: the worker is nearly
// always between deciding a tick and calling its handler when the
// disabling call comes. A tick decided just before the call may still be
// entering its handler when the call returns (its handler cannot tell it
// from one decided after); none is decided after it, so at most that one
// follows, and then the timer is still.
TEST_F(ThreadTimerTest, NoTickStartsAfterADisablingCallHasReturned) {
  auto* t = new TkitThreadTimer(nullptr);
  std::atomic<int> ticks{0};
  t->SetInterval(0);
  t->OnTimer = [&](vcl::TObject*) { ++ticks; };
  int atDisable = 0;
  for (int round = 0; round < 2000; ++round) {
    t->SetEnabled(true);
    const int before = ticks.load();
    const auto bound = std::chrono::steady_clock::now() + 20s;
    while (ticks.load() == before && std::chrono::steady_clock::now() < bound)
      std::this_thread::yield();
    ASSERT_NE(ticks.load(), before);
    t->SetEnabled(false);
    atDisable = ticks.load();
    // Room for late ticks to show.
    for (int i = 0; i < 20; ++i) std::this_thread::yield();
    ASSERT_LE(ticks.load() - atDisable, 1) << "round " << round;
  }
  quietSpell();
  EXPECT_LE(ticks.load() - atDisable, 1);
  t->Free();
}

TEST_F(ThreadTimerTest, IntervalChangeRestartsTheWaitWithoutATick) {
  auto* t = new TkitThreadTimer(nullptr);
  std::atomic<int> ticks{0};
  t->OnTimer = [&](vcl::TObject*) { ++ticks; };
  t->SetInterval(60000);
  t->SetEnabled(true);
  std::this_thread::sleep_for(20ms);  // let the worker settle into its wait

  std::thread other([&] { t->SetInterval(50000); });
  other.join();
  t->SetInterval(50000);  // the current value: nothing happens
  EXPECT_TRUE(t->Enabled());
  EXPECT_EQ(t->Interval(), 50000u);
  quietSpell();
  EXPECT_EQ(ticks, 0);

  // Interval 0: back to back.
  t->SetInterval(0);
  ASSERT_TRUE(spinUntil([&] { return ticks.load() >= 1000; }));
  EXPECT_TRUE(t->Enabled());

  // A change while disabled leaves it disabled.
  t->SetEnabled(false);
  t->SetInterval(10);
  EXPECT_FALSE(t->Enabled());
  t->Free();
}

TEST_F(ThreadTimerTest, EnableAndDisableFromSeveralThreadsStaysConsistent) {
  auto* t = new TkitThreadTimer(nullptr);
  std::atomic<int> ticks{0};
  t->SetInterval(1);
  t->OnTimer = [&](vcl::TObject*) { ++ticks; };

  std::vector<std::thread> threads;
  for (int n = 0; n < 6; ++n)
    threads.emplace_back([t, n] {
      std::mt19937 random(static_cast<unsigned>(n));
      for (int i = 0; i < 3000; ++i) {
        bool value = random() % 2 == 0;
        t->SetEnabled(value);
        (void)t->Enabled();
        if (i % 500 == 0) t->SetInterval(static_cast<uint32_t>(random() % 3));
      }
    });
  for (auto& th : threads) th.join();

  t->SetInterval(1);
  t->SetEnabled(false);
  EXPECT_FALSE(t->Enabled());
  const int atDisable = ticks.load();
  quietSpell();
  EXPECT_LE(ticks.load(), atDisable);

  t->SetEnabled(true);
  EXPECT_TRUE(t->Enabled());
  const int atEnable = ticks.load();
  ASSERT_TRUE(spinUntil([&] { return ticks.load() >= atEnable + 5; }));
  t->Free();
}

TEST_F(ThreadTimerTest, StoredEnabledStartsTickingOnceLoaded) {
  std::atomic<int> ticks{0};
  std::atomic<int> nice{1000};
  vcl::TComponent form(nullptr);  // freed first: it ends the timer
  TkitThreadTimer* clock = nullptr;
  {
    vcl::TComponentLoader loading(form);
    clock = new TkitThreadTimer(&form);
    clock->SetName("kitThreadTimer1");
    clock->OnTimer = [&](vcl::TObject*) {
      errno = 0;
      nice = getpriority(PRIO_PROCESS, static_cast<id_t>(kits::currentKernelThreadId()));
      ++ticks;
    };
    const vcl::TPropInfo* enabled = clock->ClassType().FindProp("Enabled");
    const vcl::TPropInfo* priority = clock->ClassType().FindProp("Priority");
    enabled->SetOrd(clock, 1);
    priority->SetOrd(clock, int(TThreadPriority::tpHigher));
    clock->SetInterval(10);
    EXPECT_TRUE(clock->Enabled());
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ticks, 0);  // nothing ticks before the form is loaded
    loading.Finish();
  }
  ASSERT_TRUE(spinUntil([&] { return ticks.load() >= 2; }));
  // Raising the priority is best effort.
  const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  if (nice != kits::threadPriorityNice(TThreadPriority::tpHigher)) {
    EXPECT_EQ(nice, base);
  }
}

TEST_F(ThreadTimerTest, ExceptionInATickIsReportedAndTheTimerKeepsTicking) {
  std::mutex mu;
  std::vector<std::string> reports;
  kits::setThreadExceptionReporter([&](const std::string& text) {
    std::lock_guard lock(mu);
    reports.push_back(text);
  });
  auto* t = new TkitThreadTimer(nullptr);
  t->SetName("kitThreadTimer1");
  std::atomic<int> ticks{0};
  t->SetInterval(1);
  t->OnTimer = [&](vcl::TObject*) {
    if (++ticks == 1) throw std::runtime_error("tick failed");
  };
  t->SetEnabled(true);
  // The report waits for the GUI thread.
  ASSERT_TRUE(pumpUntil([&] { return ticks.load() >= 3; }));
  {
    std::lock_guard lock(mu);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0],
              "Thread kitThreadTimer1 raised exception class runtime_error with message \"tick "
              "failed\".");
  }
  t->Free();
}

TEST_F(ThreadTimerTest, DestroyedOnGuiThreadWhileATickWaitsInSynchronize) {
  auto* t = new TkitThreadTimer(nullptr);
  std::atomic<bool> aboutToSync{false}, syncRan{false}, tickEnded{false};
  std::atomic<int> ticks{0};
  t->SetInterval(0);
  t->OnTimer = [&](vcl::TObject*) {
    ++ticks;
    aboutToSync = true;
    t->Synchronize([&] { syncRan = true; });
    tickEnded = true;
  };
  t->SetEnabled(true);
  ASSERT_TRUE(spinUntil([&] { return aboutToSync.load(); }));
  std::this_thread::sleep_for(20ms);
  t->Free();
  EXPECT_TRUE(tickEnded);
  EXPECT_EQ(ticks, 1);
  for (int i = 0; i < 20; ++i) msg::waitStep(5);
  EXPECT_FALSE(syncRan);
}

TEST_F(ThreadTimerTest, SynchronizedTimerTicksOnTheGuiThread) {
  auto* t = new TkitThreadTimer(nullptr);
  const auto mainId = std::this_thread::get_id();
  std::atomic<int> ticks{0};
  std::atomic<bool> onGui{true};
  t->SetInterval(1);
  t->SetSynchronized(true);
  t->OnTimer = [&](vcl::TObject*) {
    onGui = onGui && std::this_thread::get_id() == mainId;
    ++ticks;
  };
  t->SetEnabled(true);
  ASSERT_TRUE(pumpUntil([&] { return ticks.load() >= 3; }));
  EXPECT_TRUE(onGui);
  t->Free();
}

}  // namespace
