#pragma once
// One SNMPv1 trap datagram as an agent sends it (enterprise
// 1.3.6.1.4.1.11.2.23, generic 6, one binding), built with the project's own
// codec, for tests and benchmarks that send bursts faster than snmptrap
// starts.

#include <arpa/inet.h>
#include <netinet/in.h>

#include <string>

#include "net/snmp_message.h"

namespace peers {

inline std::string v1TrapDatagram(int specific, const std::string& community = "public") {
  net::SnmpMessage m;
  m.version = 0;
  m.community = community;
  m.pduTag = net::kPduTrapV1;
  m.enterprise = "1.3.6.1.4.1.11.2.23";
  m.agentAddress = htonl(INADDR_LOOPBACK);
  m.genericType = 6;
  m.specificType = specific;
  m.timeStamp = 12345;
  m.objects.push_back({"1.3.6.1.2.1.1.5.0", 4, "agent"});
  std::string bytes;
  net::BuildSnmpMessage(m, bytes);
  return bytes;
}

}  // namespace peers
