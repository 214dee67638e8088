// Window timers.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "platform/messages/timers.h"
#include "tests/platform/messages/test_threads.h"

using namespace msg;
using messages_test::pumpFor;
using messages_test::pumpUntil;

namespace {

// Checks that window timers tick by identifier, give one message when late, are replaced when set
// again and end with their window. The window procedure logs every message in order and counts
// WM_TIMER by its wParam, the timer's identifier. Tests set timers and then run wait steps on the
// thread that owns the window, so the records need no lock. They are declared before the window
// because its procedure writes to them: they are built first and destroyed last.
struct TimerWindow {
  std::map<UINT_PTR, int> ticks;
  std::vector<UINT> order;
  Window window{[this](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
    order.push_back(m);
    if (m == WM_TIMER) ++ticks[w];
    return 0;
  }};
  HWND hwnd() const { return window.handle(); }
};

}  // namespace

TEST(Timers, FireByIdentifierUntilKilled) {
  TimerWindow t;
  ASSERT_TRUE(SetTimer(t.hwnd(), 1, 10));
  ASSERT_TRUE(SetTimer(t.hwnd(), 2, 25));
  ASSERT_TRUE(pumpUntil([&] { return t.ticks[1] >= 3 && t.ticks[2] >= 1; }));

  EXPECT_TRUE(KillTimer(t.hwnd(), 1));
  EXPECT_FALSE(KillTimer(t.hwnd(), 1));
  int killedTicks = t.ticks[1];
  int otherTicks = t.ticks[2];
  // Two more ticks of the 25 ms timer take about 50 ms, time enough for some five ticks of the 10
  // ms timer had it survived.
  ASSERT_TRUE(pumpUntil([&] { return t.ticks[2] >= otherTicks + 2; }));
  EXPECT_EQ(t.ticks[1], killedTicks);
  EXPECT_EQ(t.ticks.size(), 2u);
}

TEST(Timers, ALateTimerGivesOneMessageAfterThePostedOnes) {
  TimerWindow t;
  ASSERT_TRUE(SetTimer(t.hwnd(), 7, 10));
  // Ten intervals pass without the thread looking at its queue.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  PostMessage(t.hwnd(), WM_USER, 0, 0);
  PostMessage(t.hwnd(), WM_USER + 1, 0, 0);
  while (waitStep(0).dispatched) {
  }
  EXPECT_EQ(t.order, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_TIMER}));
  EXPECT_EQ(t.ticks[7], 1);
}

TEST(Timers, SettingAgainRestartsAndDestroyingTheWindowEndsThem) {
  auto t = std::make_unique<TimerWindow>();
  HWND hwnd = t->hwnd();
  ASSERT_TRUE(SetTimer(hwnd, 1, 10));
  ASSERT_TRUE(SetTimer(hwnd, 1, 60000));  // same identifier: replaced, not added
  // The first 10 ms setting would tick about five times in this span, the 60 second one not at
  // all.
  pumpFor(50);
  EXPECT_EQ(t->ticks[1], 0);

  ASSERT_TRUE(SetTimer(hwnd, 2, 10));
  t->window.reset();
  // Three intervals pass, so a timer that outlived its window would be due by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(waitStep(0).dispatched);
  EXPECT_FALSE(SetTimer(hwnd, 3, 10));
  EXPECT_FALSE(KillTimer(hwnd, 2));
}

TEST(Timers, ATimerSetFromAnotherThreadTicksOnTheOwner) {
  TimerWindow t;
  // The setting thread has ended before the first wait, so the ticks cannot depend on it.
  std::thread([&] { ASSERT_TRUE(SetTimer(t.hwnd(), 9, 10)); }).join();
  ASSERT_TRUE(pumpUntil([&] { return t.ticks[9] >= 2; }));
}
