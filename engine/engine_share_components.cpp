// The engine window's share, disk and network message components.
#include "engine/engine_window.h"

namespace engine {

void TEngine::createShareComponents() {
  NTShare1 = new winadmin::TNTShare(this);
  NTShare1->SetName("NTShare1");
  DiskInfo1 = new winadmin::TDiskInfo(this);
  DiskInfo1->SetName("DiskInfo1");
  NTMessage1 = new winadmin::TNTMessage(this);
  NTMessage1->SetName("NTMessage1");
}

}  // namespace engine
