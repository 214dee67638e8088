// The look for another trap receiver's service when this computer's
// services are systemd's: snmptrapd.service on python-dbusmock's systemd.
#include "tests/engine/engine_program_fixture.h"
#include "tests/peers/systemd_bus.h"
#include "tests/support/winhost_model.h"
#include "winadmin/api_binding.h"

namespace {

using testing_support::WinHostModel;

// The program binds the administration functions at its start.
class TrapServiceOnSystemd : public engine_testing::EngineProgram {
 protected:
  void SetUp() override {
    EngineProgram::SetUp();
    winadmin::BindAll();
  }
  void TearDown() override {
    winadmin::ReleaseAll();
    EngineProgram::TearDown();
  }
};

TEST_F(TrapServiceOnSystemd, SnmptrapdUnitIsTheTrapService) {
  for (const char* state : {"active", "inactive"}) {
    WinHostModel m;
    m.local()["backends"] = {{"*", "model"}, {"services", "systemd"}};
    m.write();
    peers::SystemdBus bus;
    bus.addUnits({{"snmptrapd.service", "Simple Network Management Protocol (SNMP) Trap Daemon.",
                   state, "enabled"},
                  {"vtl-other-7f3.service", "Other", "active", "enabled"}});
    EXPECT_EQ(engine::Seams.SNMPTrapServiceRunning(), std::string(state) == "active") << state;
  }
}

}  // namespace
