// The flash clock on an injected clock (bit entries, once-a-second and
// interval entries, the counter's wrap), registration, the kit's thread
// (Synchronize and WaitFor on the main thread) and the timer component,
// including a tick handed over while its timer is being destroyed.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "kits/instrument_flash.h"
#include "kits/instrument_led.h"
#include "platform/messages/send.h"
#include "platform/messages/wait.h"
#include "tests/kits/kits_test_util.h"

namespace {

using kits::FlashStep;
using namespace std::chrono_literals;

// An LED that records the ticks the clock gives it.
struct Probe : kits::TIvLED {
  using kits::TIvLED::TIvLED;
  std::vector<int64_t> ticks;
  void FlashTick(uint32_t, int64_t value) override { ticks.push_back(value); }
};

class FlashClock : public ::testing::Test {
 protected:
  void SetUp() override {
    // The real clock's worker hands its ticks to this thread, which does
    // not pump here: only the steps the tests take run.
    msg::setGuiThread();
    realClock = kits::FlashClock();
    kits::FlashClock().TickCount = [this] { return tick; };
    kits::FlashClock().Now = [this] { return now; };
    probe = new Probe(nullptr);
  }
  // The clock is the process's: a step its worker hands over after this
  // test (to whatever pumps next) must not reach this fixture's time.
  void TearDown() override {
    probe->Free();
    kits::DestroyTimer();
    kits::FlashClock() = realClock;
  }
  static void steps(int n) {
    for (int i = 0; i < n; ++i) FlashStep();
  }

  uint64_t tick = (uint64_t{1} << 32) + 1000;  // past the 32-bit range
  rtl::TDateTime now = rtl::Now() + 1000;
  Probe* probe = nullptr;
  kits::TIvFlashClock realClock;
};

TEST_F(FlashClock, A1HzLedGetsATickEvery32StepsAlternately) {
  kits::SetFlashCounter(0);
  probe->SetFlashing(true);
  probe->SetChecked(true);
  ASSERT_EQ(kits::FlashList().size(), 1u);
  EXPECT_EQ(kits::FlashList()[0].IntervalTime, 5u);
  steps(31);
  EXPECT_TRUE(probe->ticks.empty());
  steps(1);
  EXPECT_EQ(probe->ticks, std::vector<int64_t>{1});
  steps(31);
  EXPECT_EQ(probe->ticks.size(), 1u);
  steps(1);
  steps(32);
  EXPECT_EQ(probe->ticks, (std::vector<int64_t>{1, 0, 1}));
}

TEST_F(FlashClock, OneEntryPerControlAndRemovingNothingChangesNothing) {
  kits::AddControl(probe, 5);
  kits::AddControl(probe, 3);
  ASSERT_EQ(kits::FlashList().size(), 1u);
  EXPECT_EQ(kits::FlashList()[0].IntervalTime, 3u);
  auto* other = new Probe(nullptr);
  kits::DelControl(other);
  EXPECT_EQ(kits::FlashList().size(), 1u);
  kits::AddControl(nullptr, 4);
  EXPECT_EQ(kits::FlashList().size(), 1u);
  other->Free();
  kits::DelControlNo(7);  // beyond the list
  kits::DelControlNo(0);
  EXPECT_TRUE(kits::FlashList().empty());
  EXPECT_NE(kits::FlashTimer(), nullptr);  // made by the first registration
}

TEST_F(FlashClock, TheCounterWrapsToZeroAndBitsGoOnToggling) {
  kits::AddControl(probe, 2);  // ff8Hz: bit 2
  kits::SetFlashCounter(0xFFFFFFF0u);
  steps(15);
  EXPECT_EQ(kits::FlashCounter(), 0xFFFFFFFFu);
  steps(1);
  EXPECT_EQ(kits::FlashCounter(), 0u);
  steps(4);
  // Bit 2 rose at ...F4 and ...FC, fell at ...F8 and at the wrap, rose at 4.
  EXPECT_EQ(probe->ticks, (std::vector<int64_t>{1, 0, 1, 0, 1}));
}

TEST_F(FlashClock, IntervalEntriesMakeUpLatenessUpToASecond) {
  kits::AddControl(probe, 250);
  EXPECT_EQ(kits::FlashList()[0].NextPulseTime, tick + 250);
  const uint64_t start = tick;
  const struct {
    uint64_t at;
    std::vector<int64_t> ticks;  // all so far
    uint64_t next;
  } cases[] = {
      {start + 100, {}, start + 250},            // not due, and no 32-bit wrap mistaken
      {start + 280, {30}, start + 500},          // 30 ms late: next in 220 ms
      {start + 500, {30, 0}, start + 750},       // on time
      {start + 2250, {30, 0, 0}, start + 2500},  // 1500 ms late: a full interval
  };
  for (const auto& c : cases) {
    tick = c.at;
    FlashStep();
    EXPECT_EQ(probe->ticks, c.ticks) << c.at - start;
    EXPECT_EQ(kits::FlashList()[0].NextPulseTime, c.next) << c.at - start;
  }
}

TEST_F(FlashClock, OnceASecondEntries) {
  kits::AddControl(probe, 32);
  FlashStep();  // sets the next second from the injected date (or fires)
  probe->ticks.clear();
  const double second = 1.0 / 86400;
  const rtl::TDateTime start = now;
  const std::pair<double, size_t> cases[] = {{0.5, 0}, {1.0, 1}, {1.5, 1}, {2.2, 2}, {2.4, 2}};
  for (const auto& [at, count] : cases) {
    now = start + at * second;
    FlashStep();
    EXPECT_EQ(probe->ticks.size(), count) << at;
  }
  EXPECT_EQ(probe->ticks, (std::vector<int64_t>{0, 0}));
}

TEST_F(FlashClock, AFailingEntryLeavesTheOthersServed) {
  struct Failing : kits::TIvLED {
    using kits::TIvLED::TIvLED;
    void FlashTick(uint32_t, int64_t) override { throw std::runtime_error("broken"); }
  };
  auto* failing = new Failing(nullptr);
  kits::AddControl(failing, 2);
  kits::AddControl(probe, 2);
  kits::SetFlashCounter(3);
  EXPECT_NO_THROW(FlashStep());
  EXPECT_EQ(probe->ticks, std::vector<int64_t>{1});
  failing->Free();
}

// ---- the kit's thread ------------------------------------------------------------------

struct Marker {
  Marker() { made = this; }
  static inline const Marker* made = nullptr;
};

struct Worker : kits::TIvThread {
  std::atomic<bool> ranOnMain{false};
  std::atomic<bool> sameObject{false};
  std::thread::id main;
  explicit Worker(std::thread::id mainThread) : kits::TIvThread(true), main(mainThread) { Start(); }
  ~Worker() override { WaitFor(); }
  void Execute() override {
    try {
      Synchronize([this] {
        ranOnMain = std::this_thread::get_id() == main;
        throw Marker();
      });
    } catch (const Marker& m) {
      sameObject = &m == Marker::made;
    }
    SetReturnValue(7);
  }
};

TEST_F(FlashClock, SynchronizeRaisesTheSameObjectOnTheWorkerAndWaitForKeepsTheLoopGoing) {
  Worker w(std::this_thread::get_id());
  EXPECT_TRUE(w.Suspended());
  w.Resume();
  // The worker waits in Synchronize for this thread, which waits for it.
  EXPECT_EQ(w.WaitFor(), 7);
  EXPECT_TRUE(w.ranOnMain);
  EXPECT_TRUE(w.sameObject);
  EXPECT_TRUE(w.Finished());
}

// ---- the timer component ----------------------------------------------------------------

TEST_F(FlashClock, TheTimerTicksOnTheMainThreadOnlyWhileEnabledAndListenedTo) {
  auto* timer = new kits::TIvFlash(nullptr);
  EXPECT_EQ(timer->Interval(), 16);
  std::atomic<int> ticks{0};
  const auto main = std::this_thread::get_id();
  std::atomic<bool> onMain{true};
  timer->SetInterval(2);
  timer->SetOnTimer([&](vcl::TObject*) {
    onMain = onMain && std::this_thread::get_id() == main;
    ++ticks;
  });
  ASSERT_TRUE(kits_test::pumpUntil([&] { return ticks.load() >= 3; }));
  EXPECT_TRUE(onMain);
  timer->SetEnabled(false);
  const int stopped = ticks.load();
  for (auto end = std::chrono::steady_clock::now() + 100ms; std::chrono::steady_clock::now() < end;)
    msg::waitStep(5);
  EXPECT_EQ(ticks.load(), stopped);
  timer->Free();
}

TEST_F(FlashClock, ATickHandedOverWhileTheTimerIsDestroyedNeverReachesIt) {
  struct Counting : kits::TIvFlash {
    using kits::TIvFlash::TIvFlash;
    std::atomic<int>* calls = nullptr;
    void Timer() override {
      ++*calls;
      kits::TIvFlash::Timer();
    }
  };
  std::atomic<int> calls{0};
  auto* timer = new Counting(nullptr);
  timer->calls = &calls;
  timer->SetInterval(1);
  timer->SetOnTimer([](vcl::TObject*) {});
  // Without pumping, the worker's next tick is soon waiting for this thread.
  std::this_thread::sleep_for(50ms);
  timer->Free();
  for (auto end = std::chrono::steady_clock::now() + 100ms; std::chrono::steady_clock::now() < end;)
    msg::waitStep(5);
  EXPECT_EQ(calls.load(), 0);
}

}  // namespace
