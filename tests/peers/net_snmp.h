#pragma once
// net-snmp as a test peer: snmpd and snmptrapd on loopback ports of the
// test's choosing, each with its own configuration file and persistent
// folder inside the test's folder (parallel instances must never share
// /var/lib/snmp), and the command-line tools with MIBs off and numeric
// OIDs.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/peers/peer_process.h"

namespace testing_support {

inline std::vector<std::string> netSnmpEnv(const std::filesystem::path& folder) {
  return {"SNMP_PERSISTENT_DIR=" + folder.string(), "MIBS=", "MIBDIRS=" + folder.string()};
}

// snmpd answering community "mallow" (read-write) and "public" (read-only)
// on 127.0.0.1:port.
inline std::unique_ptr<PeerProcess> startSnmpd(const std::filesystem::path& folder, int port) {
  const auto conf = folder / "snmpd.conf";
  std::ofstream(conf) << "rwcommunity mallow 127.0.0.1\n"
                         "rocommunity public 127.0.0.1\n"
                         "sysName vantorel-test\n"
                         "sysLocation Lab\n";
  auto p = std::make_unique<PeerProcess>(
      std::vector<std::string>{"/usr/sbin/snmpd", "-f", "-Lo", "-C", "-c", conf.string(), "-M",
                               folder.string(), "udp:127.0.0.1:" + std::to_string(port)},
      (folder / "snmpd.log").string(), netSnmpEnv(folder));
  p->waitForOutput("NET-SNMP version", std::chrono::seconds(10));
  return p;
}

// snmptrapd printing one line per trap or inform:
//   TRAP <kind and community> enterprise=<oid> agent=<addr> generic=<n>
//   specific=<n> uptime=<ticks> vars=<bindings>
inline std::unique_ptr<PeerProcess> startSnmptrapd(const std::filesystem::path& folder, int port) {
  const auto conf = folder / "snmptrapd.conf";
  std::ofstream(conf) << "\n";
  auto p = std::make_unique<PeerProcess>(
      std::vector<std::string>{
          "/usr/sbin/snmptrapd", "-f", "-Lo", "-C", "-c", conf.string(),
          "--disableAuthorization=yes", "-m", "", "-M", folder.string(), "-On", "-F",
          "TRAP %P enterprise=%N agent=%A generic=%w specific=%q uptime=%T vars=%v\n",
          "udp:127.0.0.1:" + std::to_string(port)},
      (folder / "snmptrapd.log").string(), netSnmpEnv(folder));
  p->waitForOutput("NET-SNMP version", std::chrono::seconds(10));
  return p;
}

// A net-snmp tool (snmpget, snmpset, snmptrap...) with MIBs off and numeric
// OIDs, the arguments after them.
inline std::unique_ptr<PeerProcess> startSnmpTool(const std::filesystem::path& folder,
                                                  const std::string& tool,
                                                  const std::vector<std::string>& args) {
  std::vector<std::string> words{"/usr/bin/" + tool, "-m", "", "-M", folder.string(), "-On"};
  words.insert(words.end(), args.begin(), args.end());
  static int serial = 0;
  return std::make_unique<PeerProcess>(
      words, (folder / (tool + std::to_string(++serial) + ".out")).string(), netSnmpEnv(folder));
}

}  // namespace testing_support
