// The engine window's administration components, and the look for another
// trap receiver's service on this computer.

#include <memory>

#include "engine/engine_seams.h"
#include "engine/engine_window.h"

namespace engine {

void TEngine::CreateAdministrationComponents() {
  NTServerInfo1 = new winadmin::TNTServerInfo(this);
  NTServerInfo1->SetName("NTServerInfo1");
  NTServerInfo3 = new winadmin::TNTServerInfo(this);
  NTServerInfo3->SetName("NTServerInfo3");
  NTService1 = new winadmin::TNTService(this);
  NTService1->SetName("NTService1");
  // The seam looks at Engine when it is called, not when it is filled, so it answers false while
  // there is no engine window.
  Seams.SNMPTrapServiceRunning = [] { return Engine && Engine->SNMPTrapServiceRunning(); };
}

bool TEngine::SNMPTrapServiceRunning() {
  NTService1->SetMachineName("");
  NTService1->SetDomainName("");
  // Windows lists services only for a manager handle with the enumerate right; both rights are set
  // before the manager is made active.
  NTService1->SetManagerAccess({winadmin::TDesiredManagerAccess::M_CONNECT,
                                winadmin::TDesiredManagerAccess::M_ENUMERATE_SERVICE});
  NTService1->SetServiceAccess(1);
  NTService1->SetActiveManager(true);
  // The list is owned here and freed on return; a null list counts as not running.
  std::unique_ptr<winadmin::TEnumList> list(NTService1->GetServiceList(
      {winadmin::TServiceStateItem::STATE_ACTIVE}, {winadmin::TEnumSeviceItem::PROCESS}));
  bool running = list && list->IndexOf("SNMPTRAP") >= 0;
  NTService1->SetActiveManager(false);
  return running;
}

}  // namespace engine
