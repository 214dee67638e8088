#pragma once
// The engine's forms as Kelbrook builds them, with the trap receiver check
// and the trap listener on a UDP port that was free a moment ago
// ($VANTOREL_SNMP_TRAP_PORT), this computer's services from the host
// model, and net-snmp's snmptrap to send real traps.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/monitoring_host.h"
#include "engine/trap_listener_form.h"
#include "engine/trap_monitor_form.h"
#include "engine/trap_receiver_check.h"
#include "tests/engine/engine_program_fixture.h"
#include "tests/peers/net_snmp.h"
#include "tests/peers/peer_process.h"
#include "tests/support/winhost_model.h"
#include "winadmin/api_binding.h"

namespace engine_testing {

class TrapListenerProgram : public EngineProgram {
 protected:
  void SetUp() override {
    if (const char* before = std::getenv("VANTOREL_SNMP_TRAP_PORT")) portBefore_ = before;
    port = testing_support::freeUdpPort();
    ::setenv("VANTOREL_SNMP_TRAP_PORT", std::to_string(port).c_str(), 1);
    // This computer's services are the model's: none runs "SNMPTRAP".
    model.local()["services"] = nlohmann::json::array();
    model.write();
    winadmin::BindAll();
    EngineProgram::SetUp();
    engine::Form20->Button1->Click();
  }
  void TearDown() override {
    vcl::FreeAndNil(engine::Form28);
    vcl::FreeAndNil(engine::Form30);
    engine::PassSeams = {};
    EngineProgram::TearDown();
    winadmin::ReleaseAll();
    if (portBefore_.empty())
      ::unsetenv("VANTOREL_SNMP_TRAP_PORT");
    else
      ::setenv("VANTOREL_SNMP_TRAP_PORT", portBefore_.c_str(), 1);
  }

  // The start-up's two steps: the check, then the listener unless another
  // receiver was found.
  void startTrapMonitoring() {
    engine::Seams.CheckSNMPTrapService();
    if (!engine::Engine->SNMPDisabled) engine::Seams.CreateTrapListener();
  }

  // Sends one trap with snmptrap and waits for it to go, handling this
  // thread's messages meanwhile. version "1": enterprise, generic 6 and
  // the specific number; "2c": a v2c trap with the trap OID `enterprise`.
  void sendTrap(const std::string& community, const std::string& enterprise,
                const std::string& specific, const std::string& version = "1", int toPort = 0) {
    const std::string target = "udp:127.0.0.1:" + std::to_string(toPort ? toPort : port);
    std::vector<std::string> args{"-v", version, "-c", community, target};
    if (version == "1")
      args.insert(args.end(), {enterprise, "127.0.0.1", "6", specific, ""});
    else
      args.insert(args.end(), {"", enterprise});
    auto tool = testing_support::startSnmpTool(folder_.path(), "snmptrap", args);
    ASSERT_EQ(tool->waitExit(std::chrono::seconds(10), [] { ProcessMessages(); }), 0)
        << tool->output();
  }

  // A datagram of these bytes to the listener, from 127.0.0.1 or another
  // loopback address.
  void sendDatagram(const std::string& bytes, const char* from = "127.0.0.1") {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &a.sin_addr);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(s);
  }

  std::size_t trapCount() { return engine::PassSeams.TrapCount(); }
  std::vector<engine::TrapRow> traps() { return engine::PassSeams.OldestTraps(100000); }
  bool waitForTraps(std::size_t n) {
    return PumpUntil([&] { return trapCount() >= n; });
  }

  int port = 0;
  std::string portBefore_;
  testing_support::WinHostModel model;
  testing_support::TempDir folder_;
};

}  // namespace engine_testing
