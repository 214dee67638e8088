// The well-known SNMP ports, as root inside a network namespace of the
// test's own: no system daemon or parallel test holds 161 or 162 there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "net/snmp.h"
#include "tests/net/net_test_support.h"
#include "tests/peers/net_namespace.h"
#include "tests/peers/net_snmp.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using net::TinetSNMP;
using net_test::pumpUntil;

TEST(SnmpPortsRootTest, RequestsGoTo161AndTrapsTo162WhenRemotePortIsZero) {
  // Creating a network namespace and binding ports below 1024 need privileges, so an ordinary run
  // skips the test.
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  testing_support::TempDir dir;
  peers::NetNamespace ns("snmp");
  // Declared after ns, so it is destroyed first and the test leaves the namespace before ns goes
  // away.
  peers::EnterNamespace inside(ns);
  // Started from inside, the peers live in the namespace too.
  auto snmpd = testing_support::startSnmpd(dir.path(), 161);
  auto trapd = testing_support::startSnmptrapd(dir.path(), 162);
  ASSERT_TRUE(snmpd->waitForOutput("NET-SNMP version", 1ms)) << snmpd->output();
  ASSERT_TRUE(trapd->waitForOutput("NET-SNMP version", 1ms)) << trapd->output();

  TinetSNMP s(nullptr);
  s.SetRemoteHost("127.0.0.1");
  ASSERT_EQ(s.RemotePort(), 0);
  std::string name;
  s.OnGetResponse = [&](vcl::TObject*, int, const std::string&, uint16_t, uint16_t,
                        const std::string&, uint16_t sourcePort) {
    // The source port of the answer proves where the request went, since the component was never
    // told a port.
    EXPECT_EQ(sourcePort, 161);
    name = s.ObjValue(1);
  };
  s.SetObjCount(1);
  s.SetObjId(1, "1.3.6.1.2.1.1.5.0");
  s.SendGetRequest();
  // The default port is used for the send without being stored. RemotePort stays 0, which lets the
  // same component use 162 for the trap below.
  EXPECT_EQ(s.RemotePort(), 0);
  ASSERT_TRUE(pumpUntil([&] { return !name.empty(); })) << snmpd->output();
  EXPECT_EQ(name, "vantorel-test");

  s.Reset();
  s.SetTrapEnterprise("1.3.6.1.4.1.8072");
  s.SetTrapGenericType(6);
  s.SetTrapSpecificType(116385);
  s.SendTrap();
  EXPECT_EQ(s.RemotePort(), 0);
  EXPECT_TRUE(trapd->waitForOutput("specific=.116385", 5s)) << trapd->output();

  // A listener on 162, as the engine's trap listener runs.
  trapd.reset();
  TinetSNMP listener(nullptr);
  listener.SetLocalPort(162);
  listener.SetActive(true);
  int specific = 0;
  listener.OnTrap = [&](vcl::TObject*, const std::string&, const std::string&, const std::string&,
                        int, int sp, uint32_t, const std::string&, int) { specific = sp; };
  // No port is given, so snmptrap uses its own default, 162. The specific type differs by one from
  // the trap sent earlier, so the two cannot be confused.
  auto tool = testing_support::startSnmpTool(dir.path(), "snmptrap",
                                             {"-v", "1", "-c", "public", "127.0.0.1",
                                              "1.3.6.1.4.1.8072", "127.0.0.1", "6", "116386", "0"});
  EXPECT_EQ(tool->waitExit(10s, [] { msg::waitStep(5); }), 0) << tool->output();
  EXPECT_TRUE(pumpUntil([&] { return specific != 0; }));
  EXPECT_EQ(specific, 116386);
}

}  // namespace
