// The trap listener on the standard port 162, inside a network namespace
// of the test's own: with no port variable it receives there, snmptrapd
// holding 162 gives the box, and without the right to the port trap
// monitoring goes off with a box that says how to grant it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <memory>

#include "tests/engine/trap_listener_fixture.h"
#include "tests/peers/net_namespace.h"

namespace {

class TrapListenerOn162 : public engine_testing::TrapListenerProgram {
 protected:
  TrapListenerOn162() : net_("tl"), inside_(std::make_unique<peers::EnterNamespace>(net_)) {}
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

// Takes the right to bind low ports from the calling thread (capabilities
// are per thread), and gives it back when the object goes.
class WithoutBindRight {
 public:
  WithoutBindRight() {
    ::syscall(SYS_capget, &header_, data_);
    __user_cap_data_struct reduced[2] = {data_[0], data_[1]};
    reduced[0].effective &= ~(1u << CAP_NET_BIND_SERVICE);
    ok_ = ::syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~WithoutBindRight() { ::syscall(SYS_capset, &header_, data_); }
  bool ok() const { return ok_; }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data_[2]{};
  bool ok_ = false;
};

TEST_F(TrapListenerOn162, WithoutTheRightToThePortTrapsAreOffAndTheBoxSaysWhy) {
  WithoutBindRight without;
  ASSERT_TRUE(without.ok());
  ExpectMessageBox("setcap cap_net_raw,cap_net_bind_service=ep", vcl::mrOk);
  startTrapMonitoring();
  EXPECT_TRUE(engine::Engine->SNMPDisabled);
  EXPECT_EQ(engine::Form30, nullptr);
  EXPECT_THAT(LogTexts(), ::testing::Contains(::testing::HasSubstr(
                              "SNMP trap listener: cannot listen on UDP port 162 (10013")));
}

}  // namespace
