// Exit: the tray's "Exit Vantorel", the console's Exit and the termination
// signals all come here, and the closing window does the rest.

#include "console/preferences_form.h"
#include "engine/checks/network_probes.h"
#include "engine/closing_form.h"
#include "engine/engine_window.h"
#include "platform/messages/clock.h"
#include "platform/messages/wait.h"
#include "platform/runtime/log.h"
#include "platform/vcl/application.h"
#include "platform/vcl/exit_signals.h"
#include "platform/vcl/main_thread.h"

namespace engine {

void TEngine::Exit() {
  {
    std::lock_guard lock(exitMutex_);
    if (exiting_.exchange(true)) return;
    rtl::log::info("Exit requested");
  }
  vcl::TExitSignals::ExitBegun();
  Form33 = new TForm33(vcl::Application);
}

void TEngine::RequestExit() {
  exitRequested_.store(true);
  // Every box and modal window gives up; the exit runs once their loops
  // have returned, from the outermost loop, never inside a handler that
  // the closing would pull the ground from under.
  vcl::Application->EndModalLoops();
  std::weak_ptr<char> alive = LifeToken();
  vcl::PostToMainLoop([this, alive] {
    if (alive.expired()) return;
    vcl::Application->QueueOutsideModalLoops([this, alive] {
      if (!alive.expired()) Exit();
    });
  });
}

bool TEngine::UnlessExiting(const std::function<void()>& fn) {
  std::lock_guard lock(exitMutex_);
  if (exiting_) return false;
  fn();
  return true;
}

bool TEngine::StopPassBeforeExit(std::int64_t timeoutMs) {
  // Nothing new may start: not the start-up, not the next pass.
  Timer1->SetEnabled(false);
  Timer3->SetEnabled(false);
  if (CurrentlyMonitoring) {
    rtl::log::info("Exit: waiting for the monitoring pass to stop");
    StopRequest = true;
    NetworkProbes::InterruptUrlRequests();
  }
  // The pass holds the tables' lock while it walks them; once it is ours no
  // pass can be under them. The wait handles messages, as the pass may
  // need the main thread (a visual alert) before it can end.
  console::TTablesLock& tables = console::PassTablesLock();
  const std::int64_t deadline = msg::tickCount64() + timeoutMs;
  for (;;) {
    if (!CurrentlyMonitoring && tables.try_lock()) {
      tablesHeld_ = true;
      return true;
    }
    if (msg::tickCount64() >= deadline) return false;
    msg::waitStep(25);
  }
}

void TEngine::ReleaseTablesAfterExit() {
  if (!tablesHeld_) return;
  tablesHeld_ = false;
  console::PassTablesLock().unlock();
}

}  // namespace engine
