// The engine window's worker threads at their ends: the time-out ticker
// freed with the window while a tick is under way, and an exception that
// escapes a worker's handler in the program.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "kits/thread_component.h"
#include "kits/thread_timer.h"
#include "tests/engine/engine_program_fixture.h"

namespace {

using EngineThreads = engine_testing::EngineProgram;

// The tick under way holds on until the ticker itself is being freed, then
// runs the engine's own handler (the host's tick, which counts into the
// window's fields): the host and the window must still be there. Without
// the ticker ended first, the sanitizers see the host used after it was
// freed.
TEST_F(EngineThreads, FreeingTheEngineEndsATickUnderWayBeforeItsHandlerGoes) {
  kits::TkitThreadTimer& ticker = *engine::Engine->kitThreadTimer1;
  const vcl::TNotifyEvent hostTick = ticker.OnTimer;
  ASSERT_TRUE(hostTick);
  std::atomic<bool> inTick{false}, freeing{false}, tickEnded{false};
  ticker.OnTimer = [&, hostTick](vcl::TObject* sender) {
    if (inTick.exchange(true)) return;
    while (!freeing) std::this_thread::yield();
    // Discarded once the ticker's destruction has begun.
    while (!kits::TkitEventThread::Current()->Terminated()) std::this_thread::yield();
    hostTick(sender);
    tickEnded = true;
  };
  engine::Engine->Duration = 0;
  engine::Engine->TimeOut = 1000;
  ticker.SetInterval(1);
  ticker.SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return inTick.load(); }));

  freeing = true;
  vcl::FreeAndNil(engine::Engine);
  EXPECT_TRUE(tickEnded);
}

// The program shows the report as an error box with the application's
// title; the component's thread goes on (the timer keeps ticking).
TEST_F(EngineThreads, AnExceptionEscapingAWorkersHandlerShowsTheErrorBox) {
  ExpectMessageBox("Thread kitThreadComponent3 raised exception class runtime_error with "
                   "message \"the run failed\".",
                   vcl::IDOK);
  kits::TkitThreadComponent& worker = *engine::Engine->kitThreadComponent3;
  std::atomic<bool> ended{false};
  worker.OnExecute = [](vcl::TObject*) { throw std::runtime_error("the run failed"); };
  worker.OnTerminate = [&](vcl::TObject*) { ended = true; };
  worker.Execute();
  ASSERT_TRUE(PumpUntil([&] { return ended.load(); }));
  ASSERT_EQ(ShownBoxes().size(), 1u);
  const vcl::TMessageBoxRequest box = ShownBoxes()[0];
  EXPECT_EQ(box.Caption, vcl::Application->Title());
  EXPECT_EQ(box.Type, vcl::TMsgDlgType::mtError);
  EXPECT_EQ(box.Buttons, std::vector<int>{vcl::IDOK});
}

}  // namespace
