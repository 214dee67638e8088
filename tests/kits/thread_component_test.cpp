/*
 * Runs the thread component on real worker threads, with the test's own thread named as the GUI
 * thread. OnExecute runs on the worker, while synchronized calls, exception reports and
 * OnTerminate are delivered to the GUI thread, which receives them only when it processes
 * messages. Tests therefore use pumpUntil where such a delivery is needed and spinUntil where it
 * is not, or where the call must stay queued. Handlers capture the test's locals by reference, so
 * a worker has to be done with them before its test returns.
 */
#include "kits/thread_component.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/messages/send.h"
#include "platform/messages/wait.h"
#include "platform/runtime/log.h"
#include "platform/vcl/core/component_loader.h"
#include "tests/kits/kits_test_util.h"
#include "tests/support/log_capture.h"

namespace {

using kits::TkitEventThread;
using kits::TkitThreadComponent;
using kits::TThreadPriority;
using namespace std::chrono_literals;
using kits_test::pumpUntil;
using kits_test::spinUntil;

// The log's warnings and errors for the duration of a test.
struct ThreadLog : testing_support::LogCapture {
  // Only warnings and worse are captured, so a test can demand an empty log without tripping over
  // informational lines.
  ThreadLog() : testing_support::LogCapture(rtl::log::Level::Warning) {}
};

class ThreadComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named anew for each test, because one of them deliberately leaves no GUI thread behind.
    msg::setGuiThread();
    kits::setThreadEndWaitLimit(5000);
  }
  void TearDown() override {
    // Reporters set by the tests refer to their locals, so one left in place would outlive what it
    // captures.
    kits::setThreadExceptionReporter({});
    kits::setThreadEndWaitLimit(5000);
  }
};

TEST_F(ThreadComponentTest, RunsOnWorkerSynchronizesAndRaisesOnTerminateOnGuiThread) {
  auto* c = new TkitThreadComponent(nullptr);
  c->SetName("kitThreadComponent1");
  EXPECT_TRUE(c->Suspended());

  const auto mainId = std::this_thread::get_id();
  std::atomic<bool> onWorker{false}, senderIsComponent{false}, syncOnGui{false};
  std::atomic<bool> syncErrorCarried{false}, handlerDone{false};
  std::atomic<int> terminates{0};
  std::atomic<bool> terminateOnGui{false}, terminateSenderIsThread{false};

  c->OnExecute = [&](vcl::TObject* sender) {
    onWorker = std::this_thread::get_id() != mainId;
    senderIsComponent = sender == c;
    // Synchronize returns only after the call has run, so the handler can go on to use its result.
    c->Synchronize([&] { syncOnGui = std::this_thread::get_id() == mainId && msg::isGuiThread(); });
    // An exception raised in the synchronized call comes back to the worker that made it. Caught
    // here, it does not end the handler, which still gets to set the return value.
    try {
      c->Synchronize([] { throw rtl::Exception("raised on the GUI thread"); });
    } catch (const rtl::Exception& e) {
      syncErrorCarried = e.Message() == "raised on the GUI thread";
    }
    c->SetReturnValue(7);
    handlerDone = true;
  };
  c->OnTerminate = [&](vcl::TObject* sender) {
    terminateOnGui = std::this_thread::get_id() == mainId;
    // OnTerminate is sent by the worker's thread object, whereas OnExecute is sent by the
    // component.
    terminateSenderIsThread = sender && sender->Is<TkitEventThread>();
    ++terminates;
  };

  c->Execute();
  EXPECT_FALSE(c->Suspended());
  // The items manager's wait: sleep briefly and process messages until
  // OnTerminate has run.
  ASSERT_TRUE(pumpUntil([&] { return terminates.load() == 1; }));
  EXPECT_TRUE(onWorker);
  EXPECT_TRUE(senderIsComponent);
  EXPECT_TRUE(syncOnGui);
  EXPECT_TRUE(syncErrorCarried);
  EXPECT_TRUE(handlerDone);
  EXPECT_TRUE(terminateOnGui);
  EXPECT_TRUE(terminateSenderIsThread);
  EXPECT_EQ(c->ReturnValue(), 7);
  // Terminated means that a run was told to stop, not that it has ended, so it stays False after a
  // normal end.
  EXPECT_FALSE(c->Terminated());

  // Each Execute is a new run; OnTerminate follows each.
  handlerDone = false;
  c->Execute();
  ASSERT_TRUE(pumpUntil([&] { return terminates.load() == 2; }));
  EXPECT_TRUE(handlerDone);
  c->Free();
}

TEST_F(ThreadComponentTest, WithoutAGuiThreadTheWorkerStandsInForIt) {
  // A GUI thread that has ended leaves none named (a tool without a loop).
  std::thread([] { msg::setGuiThread(); }).join();
  ASSERT_FALSE(msg::guiWindow());

  auto* c = new TkitThreadComponent(nullptr);
  std::atomic<bool> syncRan{false}, terminated{false};
  c->OnExecute = [&](vcl::TObject*) { c->Synchronize([&] { syncRan = true; }); };
  c->OnTerminate = [&](vcl::TObject*) { terminated = true; };
  c->Execute();
  // No message processing is needed here: with no GUI thread named, nothing is queued for this
  // one.
  ASSERT_TRUE(spinUntil([&] { return terminated.load(); }));
  EXPECT_TRUE(syncRan);
  c->Free();
}

TEST_F(ThreadComponentTest, ExceptionInHandlerIsReportedOnGuiThreadAndRunEndsNormally) {
  const auto mainId = std::this_thread::get_id();
  std::mutex mu;
  std::vector<std::string> reports;
  std::atomic<bool> reportOnGui{false};
  kits::setThreadExceptionReporter([&](const std::string& text) {
    reportOnGui = std::this_thread::get_id() == mainId;
    std::lock_guard lock(mu);
    reports.push_back(text);
  });

  struct Case {
    bool withOnException;
  };
  for (Case k : {Case{false}, Case{true}}) {
    SCOPED_TRACE(k.withOnException ? "OnException assigned" : "OnException unassigned");
    // The reporter is shared by both cases, and the second one requires that nothing was reported.
    reports.clear();
    auto* c = new TkitThreadComponent(nullptr);
    c->SetName("kitThreadComponent1");
    std::atomic<int> terminates{0};
    std::atomic<bool> onExceptionRan{false};
    std::string caught;
    c->OnExecute = [](vcl::TObject*) {
      throw rtl::EConvertError("'x' is not a valid integer value");
    };
    c->OnTerminate = [&](vcl::TObject*) { ++terminates; };
    // An assigned OnException takes the place of the reporter; both are called on the GUI thread.
    if (k.withOnException)
      c->OnException = [&](vcl::TObject* sender, const std::exception_ptr& e) {
        // The type behind an exception_ptr can only be found by rethrowing it.
        try {
          std::rethrow_exception(e);
        } catch (const rtl::EConvertError& x) {
          caught = x.Message();
        }
        onExceptionRan = sender == c && std::this_thread::get_id() == mainId;
      };
    c->Execute();
    // The checks below rely on the exception being delivered before OnTerminate, so waiting for
    // the latter is enough.
    ASSERT_TRUE(pumpUntil([&] { return terminates.load() == 1; }));
    if (k.withOnException) {
      EXPECT_TRUE(onExceptionRan);
      EXPECT_EQ(caught, "'x' is not a valid integer value");
      std::lock_guard lock(mu);
      EXPECT_TRUE(reports.empty());
    } else {
      EXPECT_TRUE(reportOnGui);
      std::lock_guard lock(mu);
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0],
                "Thread kitThreadComponent1 raised exception class EConvertError with message "
                "\"'x' is not a valid integer value\".");
    }
    c->Free();
  }
}

TEST_F(ThreadComponentTest, SecondExecuteLetsTheFirstRunEndOnItsOwnWithoutOnTerminate) {
  auto* c = new TkitThreadComponent(nullptr);
  std::atomic<int> run{0};
  std::atomic<bool> firstStarted{false}, firstSawTerminated{false}, firstSyncRan{false};
  std::atomic<bool> firstReported{false};
  // Holding a share keeps the first worker's object alive after the component has let it go, so
  // its state can still be asked for after Free.
  std::shared_ptr<TkitEventThread> firstWorker;
  std::mutex mu;
  std::vector<vcl::TObject*> terminateSenders;
  std::atomic<TkitEventThread*> secondWorker{nullptr};
  kits::setThreadExceptionReporter([&](const std::string&) { firstReported = true; });

  c->OnExecute = [&](vcl::TObject*) {
    // Both runs share this handler; the counter sends the first into the polling loop and lets the
    // second pass straight through.
    if (++run == 1) {
      {
        std::lock_guard lock(mu);
        firstWorker = TkitEventThread::Current()->shared_from_this();
      }
      firstStarted = true;
      // A handler of the new kind: it polls Terminated and returns.
      while (!c->Terminated()) std::this_thread::sleep_for(1ms);
      firstSawTerminated = true;
      // What a let-go run would still hand to the GUI thread is dropped.
      c->Synchronize([&] { firstSyncRan = true; });
      throw rtl::Exception("after termination");
    }
    secondWorker = TkitEventThread::Current();
    // Terminated answers for the run that asks: the first run has seen True by the time it leaves
    // its loop, while the second reads False from the same component.
    EXPECT_FALSE(c->Terminated());
  };
  c->OnTerminate = [&](vcl::TObject* sender) {
    std::lock_guard lock(mu);
    terminateSenders.push_back(sender);
  };

  c->Execute();
  ASSERT_TRUE(spinUntil([&] { return firstStarted.load(); }));
  // This call tells the first run to terminate, which is what releases its loop, and starts the
  // second.
  c->Execute();
  ASSERT_TRUE(pumpUntil([&] {
    std::lock_guard lock(mu);
    // The two runs may end in either order, so the wait covers both: OnTerminate of the second and
    // the end of the first worker.
    return !terminateSenders.empty() && firstWorker->Finished();
  }));
  // Let anything the first run might still have queued come through.
  for (int i = 0; i < 20; ++i) msg::waitStep(5);

  EXPECT_TRUE(firstSawTerminated);
  EXPECT_FALSE(firstSyncRan);
  // The exception thrown by the first run after its termination is dropped, just like its
  // synchronized call.
  EXPECT_FALSE(firstReported);
  c->Free();
  std::lock_guard lock(mu);
  ASSERT_EQ(terminateSenders.size(), 1u);
  EXPECT_EQ(terminateSenders[0], secondWorker.load());
  EXPECT_TRUE(firstWorker->Terminated());
}

TEST_F(ThreadComponentTest, DestroyedOnGuiThreadWhileWorkerWaitsInSynchronize) {
  ThreadLog log;
  auto* c = new TkitThreadComponent(nullptr);
  std::atomic<bool> aboutToSync{false}, syncRan{false}, handlerEnded{false}, sawTerminated{false};
  std::atomic<bool> terminateRan{false};
  c->OnExecute = [&](vcl::TObject*) {
    aboutToSync = true;
    c->Synchronize([&] { syncRan = true; });
    sawTerminated = c->Terminated();
    handlerEnded = true;
  };
  c->OnTerminate = [&](vcl::TObject*) { terminateRan = true; };
  c->Execute();
  // The GUI thread does not pump: the worker's call stays queued.
  ASSERT_TRUE(spinUntil([&] { return aboutToSync.load(); }));
  // The flag is set just before Synchronize is entered, so the worker gets a moment to queue its
  // call and block.
  std::this_thread::sleep_for(20ms);
  // Free waits for the worker while the worker waits for this thread. That can end only because
  // termination drops the queued call and lets Synchronize return without running it.
  c->Free();

  // Destruction waited for the handler, which got out of Synchronize.
  EXPECT_TRUE(handlerEnded);
  EXPECT_TRUE(sawTerminated);
  // Messages are processed now to show that the dropped call is not still waiting to be delivered.
  for (int i = 0; i < 20; ++i) msg::waitStep(5);
  EXPECT_FALSE(syncRan);
  EXPECT_FALSE(terminateRan);
  EXPECT_EQ(log.joined(), "");
}

TEST_F(ThreadComponentTest, DestructionLeavesAStuckHandlerRunningAfterTheWaitLimit) {
  ThreadLog log;
  // A short limit, since the handler below is certain to exceed it and Free would otherwise wait
  // for the full default of the fixture.
  kits::setThreadEndWaitLimit(100);
  auto* c = new TkitThreadComponent(nullptr);
  c->SetName("kitThreadComponent3");
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::shared_ptr<TkitEventThread> worker;
  std::mutex mu;
  std::atomic<bool> started{false}, terminateRan{false};
  c->OnExecute = [&, released](vcl::TObject*) {
    {
      std::lock_guard lock(mu);
      worker = TkitEventThread::Current()->shared_from_this();
    }
    started = true;
    released.wait();  // ignores Terminated, as a program it waits for might
  };
  c->OnTerminate = [&](vcl::TObject*) { terminateRan = true; };
  c->Execute();
  ASSERT_TRUE(spinUntil([&] { return started.load(); }));
  // Free gives up at the limit, logs a warning and returns with the handler still blocked. From
  // here on the component is gone, so the handler must not use c.
  c->Free();
  EXPECT_NE(log.joined().find("Thread kitThreadComponent3: a worker did not end"),
            std::string::npos)
      << log.joined();

  // The worker still refers to locals of this test, so it is released and waited for before they
  // go out of scope.
  release.set_value();
  ASSERT_TRUE(pumpUntil([&] {
    std::lock_guard lock(mu);
    return worker->Finished();
  }));
  EXPECT_TRUE(worker->Terminated());
  for (int i = 0; i < 10; ++i) msg::waitStep(5);
  EXPECT_FALSE(terminateRan);
}

TEST_F(ThreadComponentTest, OnTerminateMayFreeItsOwnComponent) {
  ThreadLog log;
  auto* c = new TkitThreadComponent(nullptr);
  std::atomic<bool> freed{false};
  c->OnExecute = [](vcl::TObject*) {};
  c->OnTerminate = [&](vcl::TObject*) {
    c->Free();
    // Set after Free has returned, so the wait below also covers the destruction.
    freed = true;
  };
  c->Execute();
  ASSERT_TRUE(pumpUntil([&] { return freed.load(); }));
  // No wait for a worker that can only end once this handler returns.
  EXPECT_EQ(log.joined(), "");
}

TEST_F(ThreadComponentTest, LoadingAppliesStoredSuspended) {
  struct Case {
    bool storedSuspended;
    bool runs;
  };
  for (Case k : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(k.storedSuspended ? "stored Suspended True" : "stored Suspended False");
    std::atomic<int> runs{0};
    std::atomic<bool> terminated{false};
    // Declared after runs and terminated, so it is destroyed before them; it owns the component
    // whose handlers refer to both.
    vcl::TComponent form(nullptr);
    TkitThreadComponent* c = nullptr;
    {
      vcl::TComponentLoader loading(form);
      c = new TkitThreadComponent(&form);
      c->SetName("kitThreadComponent1");
      c->OnExecute = [&](vcl::TObject*) { ++runs; };
      c->OnTerminate = [&](vcl::TObject*) { terminated = true; };
      const vcl::TPropInfo* prop = c->ClassType().FindProp("Suspended");
      ASSERT_NE(prop, nullptr);
      // Sets the value through the published property, by its ordinal: 1 is True and 0 is False.
      prop->SetOrd(c, k.storedSuspended ? 1 : 0);
      EXPECT_EQ(c->Suspended(), k.storedSuspended);
      // Finishing the load puts the stored value into effect: with False the handler runs once,
      // with True the component stays suspended.
      loading.Finish();
    }
    EXPECT_EQ(c->Suspended(), !k.runs);
    if (k.runs) {
      ASSERT_TRUE(pumpUntil([&] { return terminated.load(); }));
      EXPECT_EQ(runs, 1);
    } else {
      EXPECT_EQ(runs, 0);
    }
  }
}

TEST_F(ThreadComponentTest, SuspendingARunningWorkerIsRefused) {
  auto* c = new TkitThreadComponent(nullptr);
  std::atomic<bool> started{false};
  c->OnExecute = [&](vcl::TObject*) {
    started = true;
    while (!c->Terminated()) std::this_thread::sleep_for(1ms);
  };
  c->SetSuspended(true);  // not started: nothing to do
  c->Execute();
  ASSERT_TRUE(spinUntil([&] { return started.load(); }));
  // The refusal leaves the worker running; it is Free that sets Terminated and so ends its loop.
  EXPECT_THROW(c->SetSuspended(true), kits::EThread);
  c->Free();
}

int ownNice() {
  errno = 0;
  // On Linux the nice value belongs to each thread, and PRIO_PROCESS with a kernel thread id reads
  // that of the one thread.
  return getpriority(PRIO_PROCESS, static_cast<id_t>(kits::currentKernelThreadId()));
}

TEST_F(ThreadComponentTest, PrioritiesAreAppliedBestEffort) {
  ThreadLog log;
  // The nice value a worker is expected to keep when raising its priority is refused.
  const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  struct Case {
    TThreadPriority priority;
    bool mayBeRefused;  // raising needs privileges
  };
  const Case cases[] = {
      {TThreadPriority::tpIdle, false},        {TThreadPriority::tpLowest, false},
      {TThreadPriority::tpLower, false},       {TThreadPriority::tpNormal, false},
      {TThreadPriority::tpHigher, true},       {TThreadPriority::tpHighest, true},
      {TThreadPriority::tpTimeCritical, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(vcl::EnumInfoOf<TThreadPriority>().NameOf(int(k.priority)));
    auto* c = new TkitThreadComponent(nullptr);
    // Neither start value can be a real result: nice values lie between -20 and 19, and policies
    // are not negative.
    std::atomic<int> nice{1000}, policy{-1};
    std::atomic<bool> done{false};
    c->OnExecute = [&](vcl::TObject*) {
      // Zero stands for the calling thread, so this has to be asked from within the handler.
      policy = sched_getscheduler(0);
      nice = ownNice();
      done = true;
    };
    c->SetPriority(k.priority);
    EXPECT_EQ(c->Priority(), k.priority);
    // A priority that cannot be applied must not keep the run from starting.
    EXPECT_NO_THROW(c->Execute());
    ASSERT_TRUE(spinUntil([&] { return done.load(); }));
    // tpIdle is recognized by its scheduling policy, so its nice value is not checked; the other
    // priorities keep the normal policy and differ in nice.
    if (k.priority == TThreadPriority::tpIdle) {
      EXPECT_EQ(policy, SCHED_IDLE);
    } else {
      EXPECT_EQ(policy, SCHED_OTHER);
      int wanted = kits::threadPriorityNice(k.priority);
      // A refused raise must leave the base value untouched; anything else besides the wanted
      // value fails.
      if (k.mayBeRefused && nice != wanted) {
        EXPECT_EQ(nice, base);
      } else {
        EXPECT_EQ(nice, wanted);
      }
    }
    EXPECT_EQ(c->Priority(), k.priority);  // carried over to the new run
    c->Free();
  }
  // A refusal is logged once at most.
  std::string text = log.joined();
  auto first = text.find("could not be applied");
  // Three of the priorities can be refused in this loop, yet the message may appear only once. If
  // raising is permitted, it need not appear at all.
  if (first != std::string::npos) {
    EXPECT_EQ(text.find("could not be applied", first + 1), std::string::npos);
  }
}

TEST_F(ThreadComponentTest, PriorityChangeReachesARunningWorker) {
  auto* c = new TkitThreadComponent(nullptr);
  std::atomic<bool> started{false};
  std::atomic<int> nice{1000};
  c->OnExecute = [&](vcl::TObject*) {
    started = true;
    const int wanted = kits::threadPriorityNice(TThreadPriority::tpLowest);
    while (!c->Terminated() && ownNice() != wanted) std::this_thread::sleep_for(1ms);
    // Stored only after the polling loop has ended, either because the new priority arrived or
    // because the run was told to terminate. A change that never arrives therefore cannot keep the
    // worker going after Free.
    nice = ownNice();
  };
  c->Execute();
  ASSERT_TRUE(spinUntil([&] { return started.load(); }));
  c->SetPriority(TThreadPriority::tpLowest);
  // 1000 is no possible nice value, so any other number shows that the handler has left its loop.
  ASSERT_TRUE(spinUntil([&] { return nice.load() != 1000; }));
  EXPECT_EQ(nice, kits::threadPriorityNice(TThreadPriority::tpLowest));
  c->Free();
}

}  // namespace
