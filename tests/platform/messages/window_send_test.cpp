// Hidden windows, posting and sent calls between threads.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/messages/exception_hook.h"
#include "tests/platform/messages/test_threads.h"

using namespace msg;
using messages_test::LoopThread;
using messages_test::pumpUntil;

// Checks how windows are reached from other threads: posting queues work for the owner, while
// sending waits for the owner and brings back its result or exception. LoopThread supplies a
// worker whose window is served by a message loop; where the window belongs to the test's own
// thread, calls run directly or the test takes wait steps itself. The remaining tests cover the
// ends of these paths: windows destroyed, threads ended, exceptions escaping from posted work, and
// messages addressed to a thread without a window.
TEST(Window, PostedMessagesRunInOrderOnTheOwnerThread) {
  std::mutex mu;
  std::vector<WPARAM> seen;
  std::vector<std::thread::id> threads;
  LoopThread worker([&](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
    if (m == WM_USER) {
      std::lock_guard lock(mu);
      seen.push_back(w);
      threads.push_back(std::this_thread::get_id());
    }
    return 0;
  });
  for (WPARAM i = 0; i < 200; ++i) ASSERT_TRUE(PostMessage(worker.hwnd(), WM_USER, i, 0));
  std::promise<void> drained;
  // This call is queued behind the 200 messages, so once it runs they have all been handled and
  // nothing needs to be timed.
  ASSERT_TRUE(postToThreadOf(worker.hwnd(), [&] { drained.set_value(); }));
  drained.get_future().get();

  std::lock_guard lock(mu);
  ASSERT_EQ(seen.size(), 200u);
  for (WPARAM i = 0; i < 200; ++i) EXPECT_EQ(seen[i], i);
  for (auto id : threads) EXPECT_EQ(id, worker.id());
}

TEST(Window, SendMessageRunsOnTheOwnerAndReturnsItsResult) {
  LoopThread worker([](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    return m == WM_USER ? static_cast<LRESULT>(w) * 10 + l : 0;
  });
  // 4 * 10 + 2 gives 42, so both parameters and the result crossed the threads intact.
  EXPECT_EQ(SendMessage(worker.hwnd(), WM_USER, 4, 2), 42);
  EXPECT_EQ(runOnThreadOf(worker.hwnd(), [] { return std::this_thread::get_id(); }), worker.id());
  EXPECT_EQ(runOnThreadOf(worker.hwnd(), [] { return std::string("text"); }), "text");
}

TEST(Window, SendMessageCarriesTheExceptionBack) {
  LoopThread worker([](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_USER) throw rtl::EConvertError("'x' is not a valid integer value");
    if (m == WM_USER + 1) throw std::out_of_range("index");
    return 0;
  });
  try {
    SendMessage(worker.hwnd(), WM_USER, 0, 0);
    FAIL() << "no exception";
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(e.Message(), "'x' is not a valid integer value");
  }
  EXPECT_THROW(SendMessage(worker.hwnd(), WM_USER + 1, 0, 0), std::out_of_range);
  EXPECT_THROW(runOnThreadOf(worker.hwnd(), []() -> int { throw rtl::Exception("boom"); }),
               rtl::Exception);
  // The worker carries on.
  EXPECT_EQ(runOnThreadOf(worker.hwnd(), [] { return 1; }), 1);
}

TEST(Window, SendMessageToOwnWindowCallsDirectly) {
  int calls = 0;
  Window w([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return ++calls; });
  // No loop runs on this thread, so a queued call would never be served. The 1 comes from the
  // procedure running inside SendMessage.
  EXPECT_EQ(SendMessage(w.handle(), WM_USER, 0, 0), 1);
  EXPECT_THROW(runOnThreadOf(w.handle(), []() -> int { throw std::logic_error("direct"); }),
               std::logic_error);
}

TEST(Window, ThreadsSendingToEachOtherAtOnceDoNotDeadlock) {
  // The identifiers are filled in after both workers exist, since each procedure needs the other's
  // window. They are atomic because the worker threads read them, and declared first so that they
  // outlive the workers.
  std::atomic<std::uint64_t> aId{0}, bId{0};
  auto proc = [](std::atomic<std::uint64_t>& other) {
    return [&other](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
      // WM_USER to a makes a send WM_USER + 1 to b, which answers 41, and adding 1 gives the 42
      // checked below. The direction is reversed for b.
      if (m == WM_USER) return SendMessage(HWND{other.load()}, WM_USER + 1, 0, 0) + 1;
      if (m == WM_USER + 1) return 41;
      return 0;
    };
  };
  LoopThread a(proc(bId));
  LoopThread b(proc(aId));
  aId = a.hwnd().id;
  bId = b.hwnd().id;

  // Each call blocks a thread in SendMessage to the other one while that one
  // is blocked sending back.
  auto hammer = [](HWND target) {
    for (int i = 0; i < 300; ++i) ASSERT_EQ(SendMessage(target, WM_USER, 0, 0), 42);
  };
  // The two threads start both chains at once, so a and b can each be waiting for the other. That
  // ends only if a thread blocked in SendMessage still serves calls sent to it.
  std::thread x(hammer, a.hwnd());
  std::thread y(hammer, b.hwnd());
  x.join();
  y.join();
}

TEST(Window, CallsToAWindowWhoseThreadEndedFailInsteadOfHanging) {
  HWND orphan;
  // The window is created without a Window object and never destroyed explicitly, so it is the end
  // of its thread that makes the handle invalid.
  std::thread([&] { orphan = createHiddenWindow(&DefWindowProc); }).join();
  EXPECT_FALSE(IsWindow(orphan));
  EXPECT_FALSE(PostMessage(orphan, WM_USER, 0, 0));
  // SendMessage reports a dead target by returning 0, while runOnThreadOf throws.
  EXPECT_EQ(SendMessage(orphan, WM_USER, 0, 0), 0);
  EXPECT_THROW(runOnThreadOf(orphan, [] {}), EMessageError);

  // A call already queued when the thread ends is failed, not left waiting.
  std::promise<HWND> created;
  std::promise<void> sent;
  std::thread owner([&] {
    Window w(&DefWindowProc);
    created.set_value(w.handle());
    sent.get_future().wait();
    // The owner never looks at its queue. The pause gives the caller time to queue its call before
    // the window and the thread go away.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
  HWND target = created.get_future().get();
  std::thread caller([&] {
    sent.set_value();
    EXPECT_THROW(runOnThreadOf(target, [] {}), EMessageError);
  });
  caller.join();
  owner.join();
}

TEST(Window, DestroyWindowSendsDestroyAndDropsPendingMessages) {
  std::vector<UINT> seen;
  HWND hwnd = createHiddenWindow([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    seen.push_back(m);
    return DefWindowProc(h, m, w, l);
  });
  PostMessage(hwnd, WM_USER, 0, 0);
  PostMessage(hwnd, WM_USER + 1, 0, 0);
  // The value marks the posted call: it would show up in seen if the call outlived the window.
  postToThreadOf(hwnd, [&] { seen.push_back(0xdead); });
  ASSERT_TRUE(DestroyWindow(hwnd));
  EXPECT_EQ(seen, std::vector<UINT>{WM_DESTROY});
  EXPECT_FALSE(waitStep(0).dispatched);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(PostMessage(hwnd, WM_USER, 0, 0));
  EXPECT_FALSE(DestroyWindow(hwnd));

  // WM_CLOSE through the default procedure destroys the window.
  seen.clear();
  Window closing([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    seen.push_back(m);
    return DefWindowProc(h, m, w, l);
  });
  PostMessage(closing.handle(), WM_CLOSE, 0, 0);
  // A single step is enough: the default procedure destroys the window while WM_CLOSE is being
  // handled, so WM_DESTROY is recorded before the step returns.
  EXPECT_EQ(waitStep(0).message, WM_CLOSE);
  EXPECT_EQ(seen, (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
  EXPECT_FALSE(IsWindow(closing.handle()));
}

TEST(Window, DestroyWindowFromAnotherThreadRunsOnTheOwner) {
  std::atomic<bool> destroyedOnOwner{false};
  std::thread::id ownerId;
  LoopThread worker([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_DESTROY) destroyedOnOwner = std::this_thread::get_id() == ownerId;
    return 0;
  });
  ownerId = worker.id();
  // Creating the window inside a call on the worker makes the worker its owner, although the
  // test's thread holds the handle.
  HWND child = runOnThreadOf(worker.hwnd(), [&] {
    return createHiddenWindow([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
      if (m == WM_DESTROY) destroyedOnOwner = std::this_thread::get_id() == ownerId;
      return 0;
    });
  });
  EXPECT_TRUE(DestroyWindow(child));
  // The flag can be checked at once because DestroyWindow returns only after the owner has handled
  // WM_DESTROY.
  EXPECT_TRUE(destroyedOnOwner);
  EXPECT_FALSE(IsWindow(child));
}

TEST(Window, RunOnGuiThreadReachesTheNamedThread) {
  // No thread has been named yet, so there is nowhere to run the call.
  EXPECT_THROW(runOnGuiThread([] {}), EMessageError);
  {
    std::atomic<bool> named{false};
    LoopThread gui([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    runOnThreadOf(gui.hwnd(), [&] {
      // This names the thread it runs on, which is why it is called on the worker and why the
      // test's own thread is not the GUI thread below.
      setGuiThread();
      named = isGuiThread();
    });
    EXPECT_TRUE(named);
    EXPECT_FALSE(isGuiThread());
    EXPECT_EQ(runOnGuiThread([] { return std::this_thread::get_id(); }), gui.id());
    std::promise<bool> ran;
    EXPECT_TRUE(postToGuiThread([&] { ran.set_value(isGuiThread()); }));
    EXPECT_TRUE(ran.get_future().get());
  }
  // The GUI thread has ended: callers get an error, not a hang.
  EXPECT_FALSE(guiWindow());
  EXPECT_THROW(runOnGuiThread([] {}), EMessageError);
}

TEST(Window, ExceptionsEscapingHandlersGoToTheExceptionHandler) {
  std::vector<std::string> reports;
  setExceptionHandler([&](const std::exception& e, const char* where) {
    reports.push_back(std::string(where) + ": " + e.what());
  });
  int handled = 0;
  Window w([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_USER) throw rtl::Exception("from the procedure");
    if (m == WM_USER + 1) ++handled;
    return 0;
  });
  PostMessage(w.handle(), WM_USER, 0, 0);
  // An int has no what(), so the report carries a fixed text instead. The message posted next
  // shows that the queue goes on after both throws.
  postToThreadOf(w.handle(), [] { throw 42; });
  PostMessage(w.handle(), WM_USER + 1, 0, 0);
  pumpUntil([&] { return handled == 1; });
  // The handler refers to the local reports, so it is removed before the first assertion that can
  // leave the test.
  setExceptionHandler({});

  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], "window procedure: from the procedure");
  EXPECT_EQ(reports[1], "posted call: exception of unknown type");
}

TEST(Window, ThreadMessagesReachTheThreadLoop) {
  std::promise<std::uint64_t> id;
  std::promise<MSG> got;
  std::thread t([&] {
    // The thread has no window, so its identifier is the only address the test can post to. The
    // post may come before GetMessage is reached and must then wait in the queue.
    id.set_value(currentThreadId());
    MSG m;
    GetMessage(m);
    got.set_value(m);
  });
  EXPECT_TRUE(PostThreadMessage(id.get_future().get(), WM_USER + 7, 3, 4));
  MSG m = got.get_future().get();
  t.join();
  // A message posted to a thread carries no window handle.
  EXPECT_FALSE(m.hwnd);
  EXPECT_EQ(m.message, WM_USER + 7);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_EQ(m.lParam, 4);
}
