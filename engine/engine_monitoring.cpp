// Monitoring on and off, as far as the tray and the status overview show
// it. The scheduler's tick, the pass and its thread build on these places:
// start and stop (Button3Click, Button2Click), one pass (Button4Click, run
// on the pass thread), runsweep and the scheduler tick (Timer3Timer).

#include "engine/engine_window.h"

namespace engine {

void TEngine::Button3Click() {
  RefreshMonitoring = false;
  if (Timer3->Enabled()) return;
  Timer3->SetEnabled(true);
  RefreshTrayIcon();
}

void TEngine::Button2Click() {
  Timer3->SetInterval(2000);
  Timer3->SetEnabled(false);
  RefreshTrayIcon();
}

void TEngine::Button4Click() {}

void TEngine::runsweep() {}

void TEngine::Timer3Timer() {}

}  // namespace engine
