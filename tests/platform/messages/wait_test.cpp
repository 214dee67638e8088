// The wait step, the message loop and quitting.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "tests/platform/messages/test_threads.h"

using namespace msg;
using messages_test::LoopThread;
using messages_test::pumpUntil;

namespace {

// Longer than any test may take: a wait step that sleeps this long instead of
// waking shows up as a test timeout.
constexpr std::int64_t kForever = 600000;

}  // namespace

TEST(Wait, StepDispatchesAtMostOneMessage) {
  std::vector<WPARAM> seen;
  Window w([&](HWND, UINT, WPARAM wp, LPARAM) -> LRESULT {
    seen.push_back(wp);
    return 0;
  });
  // The values match the step count: after step i exactly i messages have been seen.
  for (WPARAM i = 1; i <= 3; ++i) PostMessage(w.handle(), WM_USER, i, 0);
  for (WPARAM i = 1; i <= 3; ++i) {
    WaitStepResult r = waitStep(kForever);  // never sleeps while messages wait
    EXPECT_TRUE(r.dispatched);
    EXPECT_EQ(r.message, WM_USER);
    EXPECT_EQ(r.hwnd, w.handle());
    EXPECT_EQ(seen.size(), i);
  }
  EXPECT_FALSE(waitStep(0).dispatched);
}

TEST(Wait, StepWakesWhenAFlagIsSet) {
  WaitFlag flag;
  // The 20 ms delay lets the loop below fall asleep first, so the set has to wake a sleeping step.
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    flag.set();
  });
  while (!flag.isSet()) waitStep(kForever);
  setter.join();

  // Set between two steps, after the loop looked at it: the next step must
  // not go to sleep.
  WaitFlag late;
  waitStep(0);
  // The join means the set is complete before the next step begins. Nothing comes later to wake
  // that step, so it must notice the earlier set or sleep for 600 seconds.
  std::thread([&] { late.set(); }).join();
  waitStep(kForever);
  EXPECT_TRUE(late.isSet());
}

TEST(Wait, StepWakesForAMessageFromAnotherThread) {
  int handled = 0;
  Window w([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return ++handled; });
  // The window belongs to the test's thread, so only a wait step there can raise handled. The post
  // has to wake it.
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PostMessage(w.handle(), WM_USER, 0, 0);
  });
  while (handled == 0) waitStep(kForever);
  poster.join();
}

TEST(Wait, StepRunsCallsSentToTheWaitingThread) {
  Window w([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  WaitFlag done;
  std::thread::id ranOn;
  std::thread caller([&] {
    // The caller blocks here until a wait step on the test's thread runs the lambda, and sets done
    // only once the result is back. Both threads would hang if steps ran posted messages alone.
    ranOn = runOnThreadOf(w.handle(), [] { return std::this_thread::get_id(); });
    done.set();
  });
  while (!done.isSet()) waitStep(kForever);
  caller.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(Wait, StepNeverTouchesAnotherThreadsQueue) {
  std::atomic<int> handledOnWorker{0};
  std::atomic<bool> wrongThread{false};
  std::promise<void> release;
  std::promise<HWND> created;
  std::thread worker([&] {
    auto me = std::this_thread::get_id();
    Window w([&, me](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
      if (std::this_thread::get_id() != me) wrongThread = true;
      if (m == WM_USER) ++handledOnWorker;
      return 0;
    });
    created.set_value(w.handle());
    // Holds the worker away from its queue, so the message posted to it stays pending while the
    // test's thread takes its steps.
    release.get_future().wait();
    while (waitStep(0).dispatched) {
    }
  });
  HWND hwnd = created.get_future().get();
  PostMessage(hwnd, WM_USER, 0, 0);
  // Each of these steps could wrongly pick up the worker's message, and must report that it
  // dispatched nothing.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(waitStep(1).dispatched);
  EXPECT_EQ(handledOnWorker, 0);
  release.set_value();
  worker.join();
  EXPECT_EQ(handledOnWorker, 1);
  EXPECT_FALSE(wrongThread);
}

TEST(Wait, QuitDuringANestedWaitIsSeenByTheOuterLoop) {
  std::vector<UINT> seen;
  bool nestedSawQuit = false;
  Window w([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    seen.push_back(m);
    if (m == WM_USER) {
      PostQuitMessage(3);
      // A blocking operation's wait loop: runs what is queued, stops at quit.
      for (int i = 0; i < 1000 && !nestedSawQuit; ++i) nestedSawQuit = waitStep(10).quit;
    }
    return 0;
  });
  PostMessage(w.handle(), WM_USER, 0, 0);
  PostMessage(w.handle(), WM_USER + 1, 0, 0);
  EXPECT_EQ(runMessageLoop(), 3);
  EXPECT_TRUE(nestedSawQuit);
  EXPECT_EQ(seen, (std::vector<UINT>{WM_USER, WM_USER + 1}));
  EXPECT_FALSE(waitStep(0).quit);  // the outer loop took it
}

TEST(Wait, QuitComesAfterQueuedMessages) {
  std::vector<UINT> seen;
  Window w([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    seen.push_back(m);
    return 0;
  });
  // The quit is posted first, yet the loop handles the message before it returns 1.
  PostQuitMessage(1);
  PostMessage(w.handle(), WM_USER, 0, 0);
  EXPECT_EQ(runMessageLoop(), 1);
  EXPECT_EQ(seen, std::vector<UINT>{WM_USER});
}
