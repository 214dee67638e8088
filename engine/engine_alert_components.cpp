// The engine window's components for the "EventLog", "WAV", "LogFile" and
// "MAPI" actions.
#include "engine/engine_window.h"

namespace engine {

void TEngine::createAlertComponents() {
  NTEventLog1 = new winadmin::TNTEventLog(this);
  NTEventLog1->SetName("NTEventLog1");
  NTEventLog1->SetSourceName("Vantorel");
  PlayerWave1 = new winadmin::TPlayerWave(this);
  PlayerWave1->SetName("PlayerWave1");
  cwLogText1 = new winadmin::TcwLogText(this);
  cwLogText1->SetName("cwLogText1");
  Email1 = new winadmin::TEmail(this);
  Email1->SetName("Email1");
}

}  // namespace engine
