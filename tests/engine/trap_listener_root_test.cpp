// The trap listener on the standard port 162, inside a network namespace
// of the test's own: with no port variable it receives there, and
// snmptrapd holding 162 gives the box.

#include <gtest/gtest.h>

#include <memory>

#include "tests/engine/trap_listener_fixture.h"
#include "tests/peers/net_namespace.h"

namespace {

class TrapListenerOn162 : public engine_testing::TrapListenerProgram {
 protected:
  TrapListenerOn162()
      : net_("tl"), inside_(std::make_unique<peers::EnterNamespace>(net_)) {}
  ~TrapListenerOn162() override { inside_.reset(); }
  void SetUp() override {
    TrapListenerProgram::SetUp();
    ::unsetenv("VANTOREL_SNMP_TRAP_PORT");
    port = 162;
  }

  peers::NetNamespace net_;
  std::unique_ptr<peers::EnterNamespace> inside_;
};

TEST_F(TrapListenerOn162, ReceivesOnTheStandardPort) {
  startTrapMonitoring();
  ASSERT_NE(engine::Form30, nullptr);
  EXPECT_EQ(engine::Form30->inetSNMP1->LocalPort(), 162);
  sendTrap("public", "1.3.6.1.4.1.311.1", "6");
  ASSERT_TRUE(waitForTraps(1));
  EXPECT_EQ(traps()[0].enterprise, "1.3.6.1.4.1.311.1");
  EXPECT_TRUE(ShownBoxes().empty());
}

TEST_F(TrapListenerOn162, SnmptrapdOnTheStandardPortGivesTheBox) {
  auto peer = testing_support::startSnmptrapd(folder_.path(), 162);
  ExpectMessageBox("there is an SMNP monitoring service already running on this system", vcl::mrOk);
  startTrapMonitoring();
  EXPECT_TRUE(engine::Engine->SNMPDisabled);
  EXPECT_EQ(engine::Form30, nullptr);
}

}  // namespace
