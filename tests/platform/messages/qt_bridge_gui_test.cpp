// The GUI thread's queue inside Qt's event loop.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/messages/async_select.h"
#include "platform/messages/exception_hook.h"
#include "platform/messages/qt_bridge.h"
#include "platform/messages/timers.h"
#include "tests/platform/messages/test_threads.h"

using namespace msg;

namespace {

// Runs the message layer's GUI-thread queue under Qt's event loops and checks that posted
// messages, timers, socket notices, calls from workers, exceptions and quitting come through. The
// fixture makes sure an application object exists and attaches the thread that runs the tests. A
// test then creates a window on that thread, causes messages and usually blocks in runQtLoop()
// until a handler calls quitLoop(). The loop's exit code carries the verdict: 0 from quitLoop()
// gives true, 1 from the safety timer gives false.
class QtBridge : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Qt allows one application object per process, so an existing one is reused when the suite is
    // set up again.
    if (!QCoreApplication::instance()) {
      // QCoreApplication keeps referring to argc and argv after its constructor returns, so they
      // need static storage.
      static int argc = 1;
      static char name[] = "messages_gui_tests";
      static char* argv[] = {name, nullptr};
      new QCoreApplication(argc, argv);
    }
    qt::attachGuiThread();
  }

  // Runs a nested Qt loop until quitLoop() or a generous safety limit.
  bool runQtLoop() {
    // The timer has loop_ as its context object, so a timeout still pending when the fixture goes
    // is dropped instead of reaching a dead loop.
    QTimer::singleShot(10000, &loop_, [this] { loop_.exit(1); });
    return loop_.exec() == 0;
  }
  void quitLoop() { loop_.exit(0); }

  QEventLoop loop_;
};

}  // namespace

TEST_F(QtBridge, MessagesFromWorkersAreDispatchedByQtsLoop) {
  std::vector<WPARAM> seen;
  bool onGuiThread = true;
  Window w([&](HWND, UINT m, WPARAM wp, LPARAM) -> LRESULT {
    if (m != WM_USER) return 0;
    // The && makes a single message on a wrong thread stick as false to the end.
    onGuiThread = onGuiThread && isGuiThread();
    seen.push_back(wp);
    if (seen.size() == 500) quitLoop();
    return 0;
  });
  std::thread worker([&] {
    for (WPARAM i = 0; i < 500; ++i) PostMessage(w.handle(), WM_USER, i, 0);
  });
  ASSERT_TRUE(runQtLoop());
  worker.join();
  ASSERT_EQ(seen.size(), 500u);
  for (WPARAM i = 0; i < 500; ++i) EXPECT_EQ(seen[i], i);
  EXPECT_TRUE(onGuiThread);
}

TEST_F(QtBridge, TimersAndSocketsKeepRunningInANestedQtLoop) {
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  int ticks = 0;
  std::string data;
  Window w([&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    // On the third tick the timer is killed before the data is sent, so ticks stays at 3 while the
    // loop goes on to wait for the socket.
    if (m == WM_TIMER && ++ticks == 3) {
      KillTimer(h, wp);
      ::send(sv[1], "ping", 4, MSG_NOSIGNAL);
    } else if (m == WM_USER + 101 && WSAGETSELECTEVENT(lp) == FD_READ) {
      char buf[16];
      std::int64_t n = sock::recv(static_cast<SOCKET>(wp), buf, sizeof buf);
      // Appending allows the four bytes to come in several pieces, such as "pi" then "ng". The
      // loop ends once the whole word is there.
      if (n > 0) data.append(buf, static_cast<std::size_t>(n));
      if (data == "ping") quitLoop();
    }
    return 0;
  });
  ASSERT_EQ(asyncSelect(sv[0], w.handle(), WM_USER + 101, FD_READ), 0);
  ASSERT_TRUE(SetTimer(w.handle(), 1, 10));
  ASSERT_TRUE(runQtLoop());
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(data, "ping");
  sock::closesocket(sv[0]);
  ::close(sv[1]);
}

// A notice found while a wait step sleeps is left queued when the step
// ends: Qt's loop must still be woken for it.
TEST_F(QtBridge, ASocketNoticeFoundWhileAWaitStepSleepsReachesQtsLoop) {
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  int reads = 0;
  Window w([&](HWND, UINT m, WPARAM, LPARAM lp) -> LRESULT {
    if (m == WM_USER + 101 && WSAGETSELECTEVENT(lp) == FD_READ) {
      ++reads;
      quitLoop();
    }
    return 0;
  });
  ASSERT_EQ(asyncSelect(sv[0], w.handle(), WM_USER + 101, FD_READ), 0);
  std::atomic<bool> sent{false};
  // With 100 ms before the send and steps of 20 ms, about five steps sleep first. Once sent is
  // true the stepping stops, so the notice may be handled in a step or still be queued.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::send(sv[1], "x", 1, MSG_NOSIGNAL);
    sent = true;
  });
  // The data comes, as a rule, while a step sleeps.
  while (!sent) waitStep(20);
  writer.join();
  // If a step already ran the handler, quitLoop() had no running loop to end, and starting one now
  // would wait out the full 10 seconds.
  if (reads == 0) {
    ASSERT_TRUE(runQtLoop());
  }
  EXPECT_EQ(reads, 1);
  sock::closesocket(sv[0]);
  ::close(sv[1]);
}

// Slow handlers hold Qt's loop a short turn at a time: an event a handler
// posts to Qt runs before the messages queued after that handler, not once
// the whole batch is through.
TEST_F(QtBridge, SlowHandlersLetQtsOwnEventsInBetween) {
  // The -1 stays if Qt never runs the posted event, which fails the lower bound below.
  int handled = 0, handledWhenQtRan = -1;
  Window w([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m != WM_USER) return 0;
    // Only the first handler posts to Qt. The queued connection keeps the lambda from running
    // inside the handler, so it records how many handlers had run when Qt got its turn.
    if (handled++ == 0)
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [&] { handledWhenQtRan = handled; },
          Qt::QueuedConnection);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    if (handled == 10) quitLoop();
    return 0;
  });
  for (int i = 0; i < 10; ++i) PostMessage(w.handle(), WM_USER, 0, 0);
  ASSERT_TRUE(runQtLoop());
  EXPECT_EQ(handled, 10);
  // 1 means Qt ran straight after the first handler, 2 that one more 30 ms handler fitted in the
  // same turn. A batch run to its end would give 10.
  EXPECT_GE(handledWhenQtRan, 1);
  EXPECT_LE(handledWhenQtRan, 2);
}

// No Qt loop is started here: the timer can tick only because the wait steps inside pumpUntil let
// Qt's events run.
TEST_F(QtBridge, AWaitLoopOnTheGuiThreadKeepsQtTimersFiring) {
  int qtTicks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++qtTicks; });
  timer.start(5);
  EXPECT_TRUE(messages_test::pumpUntil([&] { return qtTicks >= 3; }));
}

TEST_F(QtBridge, WorkersReachTheGuiThreadWhileQtsLoopRuns) {
  std::atomic<bool> ranOnGui{false};
  std::thread worker([&] {
    // This blocks the worker until the GUI thread has run the lambda, so the result is stored
    // before the quit is posted.
    ranOnGui = runOnGuiThread([] { return isGuiThread(); });
    postToGuiThread([this] { quitLoop(); });
  });
  ASSERT_TRUE(runQtLoop());
  worker.join();
  EXPECT_TRUE(ranOnGui);
}

TEST_F(QtBridge, HandlerExceptionsStopAtTheExceptionHandler) {
  std::vector<std::string> reports;
  setExceptionHandler([&](const std::exception& e, const char*) { reports.push_back(e.what()); });
  Window w([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_USER) throw rtl::Exception("handler failed");
    if (m == WM_USER + 1) quitLoop();
    return 0;
  });
  PostMessage(w.handle(), WM_USER, 0, 0);
  PostMessage(w.handle(), WM_USER + 1, 0, 0);
  // The outcome is kept instead of asserted at once, so that the handler, which refers to the
  // local reports, is removed on failure too. The second message ends the loop only if dispatching
  // goes on after the throw.
  bool finished = runQtLoop();
  setExceptionHandler({});
  EXPECT_TRUE(finished);
  EXPECT_EQ(reports, std::vector<std::string>{"handler failed"});
}

TEST_F(QtBridge, PostQuitMessageEndsQtsLoopAfterTheNestedWait) {
  bool nestedSawQuit = false;
  Window w([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_USER) {
      PostQuitMessage(5);
      // The nested wait sees the quit without using it up, so Qt's loop can still end with code 5.
      // The count bounds the wait to about 10 seconds.
      for (int i = 0; i < 1000 && !nestedSawQuit; ++i) nestedSawQuit = waitStep(10).quit;
    }
    return 0;
  });
  PostMessage(w.handle(), WM_USER, 0, 0);
  QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
  // The application's own loop runs here instead of loop_, as the quit code is expected as its
  // result. The safety timer would give 1.
  EXPECT_EQ(QCoreApplication::exec(), 5);
  EXPECT_TRUE(nestedSawQuit);
  MSG m;
  ASSERT_TRUE(PeekMessage(m));  // still queued for a loop of ours
  EXPECT_EQ(m.message, WM_QUIT);
}
