// The look for another trap receiver's Windows service on this computer,
// through the engine's service component, on the model's local services.
#include "tests/engine/engine_program_fixture.h"
#include "tests/support/winhost_model.h"
#include "winadmin/api_binding.h"

namespace {

using testing_support::WinHostModel;

// The program binds the administration functions at its start.
class TrapServiceCheck : public engine_testing::EngineProgram {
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

TEST_F(TrapServiceCheck, FindsARunningSnmptrapService) {
  struct Case {
    nlohmann::json services;
    bool running;
  };
  const Case cases[] = {
      {{{{"name", "SNMPTRAP"}, {"state", 4}}}, true},
      {{{{"name", "snmptrap"}, {"state", 4}}}, true},  // letter case ignored
      {{{{"name", "SNMPTRAP"}, {"state", 1}}}, false},
      {{{{"name", "SNMPTRAP"}, {"state", 4}, {"type", 1}}}, false},  // a driver is no process
      {nlohmann::json::array(), false},
  };
  for (const Case& c : cases) {
    WinHostModel m;
    m.local()["services"] = c.services;
    m.write();
    ASSERT_TRUE(engine::Seams.SNMPTrapServiceRunning);
    EXPECT_EQ(engine::Seams.SNMPTrapServiceRunning(), c.running) << c.services.dump();
    EXPECT_FALSE(engine::Engine->NTService1->ActiveManager());
  }
}

}  // namespace
