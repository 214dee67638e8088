#include "net/snmp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/net/net_test_support.h"

namespace {

using net::Snmp;
using net_testing::pumpFor;
using net_testing::pumpUntil;
using net_testing::RawUdp;

// An SNMP component listening on a port of 127.0.0.1 that the system chose.
void listenOnLoopback(Snmp& s) {
  ASSERT_EQ(s.SetLocalHost("127.0.0.1"), 0);
  ASSERT_EQ(s.SetActive(true), 0);
  ASSERT_NE(s.LocalPort(), 0);
}

void aimAt(Snmp& s, const Snmp& target) {
  ASSERT_EQ(s.SetRemoteHost("127.0.0.1"), 0);
  s.SetRemotePort(target.LocalPort());
}

TEST(SnmpTest, ObjectTableRules) {
  Snmp s;
  ASSERT_EQ(s.SetObjCount(5), 0);
  for (int i = 1; i <= 5; ++i) {
    ASSERT_EQ(s.SetObjId(i, "1.3.6.1." + std::to_string(i)), 0);
    ASSERT_EQ(s.SetObjType(i, 2), 0);
    ASSERT_EQ(s.SetObjValue(i, std::to_string(i)), 0);
  }
  ASSERT_EQ(s.SetObjCount(2), 0);
  ASSERT_EQ(s.SetObjCount(5), 0);
  std::string text;
  int type = 0;
  ASSERT_EQ(s.ObjId(2, text), 0);
  EXPECT_EQ(text, "1.3.6.1.2");
  ASSERT_EQ(s.ObjType(3, type), 0);
  EXPECT_EQ(type, 4);
  ASSERT_EQ(s.ObjId(3, text), 0);
  EXPECT_EQ(text, "");

  EXPECT_EQ(s.ObjId(6, text), 280);
  EXPECT_EQ(s.lastErrorText(), "Invalid array index value for ObjId");
  EXPECT_EQ(s.SetObjValue(0, "x"), 301);
  EXPECT_EQ(s.lastErrorText(), "Invalid object index: must be in [1..ObjCount].");
  EXPECT_EQ(s.SetObjCount(257), 302);
  EXPECT_EQ(s.SetTrapAgentAddress("host.example"), 303);
  EXPECT_EQ(s.SetTrapAgentAddress("10.1.2.3"), 0);
  EXPECT_EQ(s.TrapAgentAddress(), "10.1.2.3");

  s.SetCommunity("other");
  s.SetRequestId(41);
  s.SetSNMPVersion(net::snmpverV2c);
  s.SetErrorStatus(3);
  ASSERT_EQ(s.Reset(), 0);
  EXPECT_EQ(s.ObjCount(), 0);
  EXPECT_EQ(s.ErrorStatus(), 0);
  EXPECT_EQ(s.TrapAgentAddress(), "");
  EXPECT_EQ(s.Community(), "other");
  EXPECT_EQ(s.RequestId(), 41);
  EXPECT_EQ(s.SNMPVersion(), net::snmpverV2c);
  EXPECT_FALSE(s.Active());  // a reset sends nothing

  EXPECT_EQ(s.SetAction(8), net::kSnmpBadAction);
  EXPECT_EQ(s.lastErrorText(), "Invalid Action code");
}

TEST(SnmpTest, PortRules) {
  Snmp s;
  EXPECT_EQ(s.SNMPVersion(), net::snmpverV1);
  listenOnLoopback(s);
  EXPECT_EQ(s.LocalHost(), "127.0.0.1");
  EXPECT_EQ(s.SetActive(true), net::kPortAlreadyActive);
  EXPECT_EQ(s.lastErrorText(), "UDPPort is already Active.");
  EXPECT_EQ(s.SetLocalPort(1234), 106);
  EXPECT_EQ(s.SetLocalHost("127.0.0.1"), 107);
  ASSERT_EQ(s.SetActive(false), 0);
  EXPECT_EQ(s.SocketHandle(), -1);

  // With no RemoteHost the send is refused, as Winsock refuses address 0.
  s.SetRemotePort(9);
  s.SetObjCount(1);
  s.SetObjId(1, "1.3.6.1.2.1.1.5.0");
  EXPECT_EQ(s.SendGetRequest(), 10049);
}

TEST(SnmpTest, ShareLocalPortBindsBesideAnotherSocket) {
  RawUdp holder;
  const int one = 1;
  // Linux lets two sockets share a port only when both ask for it.
  RawUdp shared;
  ::close(shared.fd());
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  const int port = ntohs(a.sin_port);

  Snmp plain;
  plain.SetLocalHost("127.0.0.1");
  plain.SetLocalPort(port);
  EXPECT_EQ(plain.SetActive(true), 10048);

  Snmp sharing;
  sharing.SetLocalHost("127.0.0.1");
  sharing.SetLocalPort(port);
  sharing.SetShareLocalPort(true);
  EXPECT_EQ(sharing.SetActive(true), 0);
  EXPECT_EQ(sharing.LocalPort(), port);
  ::close(fd);
  (void)holder;
}

TEST(SnmpTest, ManagerAndAgentTalk) {
  Snmp agent, manager;
  listenOnLoopback(agent);
  agent.SetCommunity("mallow");
  int requests = 0;
  agent.OnGetRequest = [&](int id, const std::string& community, const std::string& source, int port) {
    ++requests;
    EXPECT_EQ(community, "mallow");
    std::string oid;
    agent.ObjId(1, oid);
    EXPECT_EQ(oid, "1.3.6.1.2.1.1.5.0");
    agent.SetObjType(1, 4);
    agent.SetObjValue(1, "agent-name");
    agent.SetRequestId(id);
    agent.SetRemoteHost(source);
    agent.SetRemotePort(port);
    EXPECT_EQ(agent.SendGetResponse(), 0);
    EXPECT_EQ(agent.RequestId(), id + 1);
  };

  aimAt(manager, agent);
  manager.SetRequestId(700);
  std::string answer;
  int answeredId = -1;
  manager.OnGetResponse = [&](int id, const std::string&, uint16_t status, uint16_t, const std::string&, int) {
    answeredId = id;
    EXPECT_EQ(status, 0);
    manager.ObjValue(1, answer);
  };
  std::vector<std::string> sent;
  manager.OnPDUTrace = [&](const std::string& pdu, const std::string& source) {
    if (source.empty()) sent.push_back(pdu);
  };
  manager.SetObjCount(1);
  manager.SetObjId(1, "1.3.6.1.2.1.1.5.0");
  manager.SetObjType(1, 4);
  manager.SetObjValue(1, "ignored for a GET");
  ASSERT_EQ(manager.SendGetRequest(), 0);
  EXPECT_EQ(manager.RequestId(), 701);
  EXPECT_EQ(manager.RemotePort(), agent.LocalPort());
  ASSERT_TRUE(pumpUntil([&] { return answeredId != -1; }));
  EXPECT_EQ(answeredId, 700);
  EXPECT_EQ(answer, "agent-name");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][4], 0);  // version byte: v1

  // A v2c message switches the component to v2c for what it sends next.
  agent.SetSNMPVersion(net::snmpverV2c);
  agent.SetRemoteHost("127.0.0.1");
  agent.SetRemotePort(manager.LocalPort());
  agent.SetObjCount(0);
  ASSERT_EQ(agent.SendInformRequest(), 0);
  bool informed = false;
  manager.OnInformRequest = [&](int, const std::string&, uint16_t, uint16_t, const std::string&, int) {
    informed = true;
  };
  ASSERT_TRUE(pumpUntil([&] { return informed; }));
  EXPECT_EQ(manager.SNMPVersion(), net::snmpverV2c);
  manager.SetObjCount(1);
  manager.SetObjId(1, "1.3.6.1.2.1.1.5.0");
  answeredId = -1;
  ASSERT_EQ(manager.SendGetRequest(), 0);
  EXPECT_EQ(sent.back()[4], 1);
  ASSERT_TRUE(pumpUntil([&] { return answeredId != -1; }));
  EXPECT_EQ(requests, 2);
}

TEST(SnmpTest, TrapsAndTheRequestId) {
  Snmp listener, sender;
  listenOnLoopback(listener);
  aimAt(sender, listener);
  struct Trap {
    std::string community, enterprise, agent;
    int generic, specific;
    uint32_t time;
  };
  std::vector<Trap> traps;
  listener.OnTrap = [&](const std::string& c, const std::string& e, const std::string& a, int g, int sp, uint32_t t,
                        const std::string& source, int) {
    EXPECT_EQ(source, "127.0.0.1");
    traps.push_back({c, e, a, g, sp, t});
  };
  std::vector<int> errors;
  listener.OnError = [&](int code, const std::string& text) {
    errors.push_back(code);
    EXPECT_EQ(text, "SNMP: Error receiving packet.");
  };

  sender.SetRequestId(10);
  sender.SetTrapEnterprise("1.3.6.1.4.1.311");
  ASSERT_EQ(sender.SetTrapAgentAddress("10.9.8.7"), 0);
  sender.SetTrapGenericType(6);
  sender.SetTrapSpecificType(70000);
  sender.SetTrapTimeStamp(3000000000u);
  ASSERT_EQ(sender.SendTrap(), 0);
  EXPECT_EQ(sender.RequestId(), 10);  // a v1 trap takes no request id
  ASSERT_TRUE(pumpUntil([&] { return traps.size() == 1; }));
  EXPECT_EQ(traps[0].enterprise, "1.3.6.1.4.1.311");
  EXPECT_EQ(traps[0].agent, "10.9.8.7");
  EXPECT_EQ(traps[0].generic, 6);
  EXPECT_EQ(traps[0].specific, 70000);
  EXPECT_EQ(traps[0].time, 3000000000u);

  // A v2c trap takes a request id; received, it is an error and no trap.
  sender.SetSNMPVersion(net::snmpverV2c);
  ASSERT_EQ(sender.SendTrap(), 0);
  EXPECT_EQ(sender.RequestId(), 11);
  ASSERT_TRUE(pumpUntil([&] { return !errors.empty(); }));
  EXPECT_EQ(errors[0], net::kSnmpBadPdu);
  EXPECT_EQ(traps.size(), 1u);
  EXPECT_EQ(listener.SNMPVersion(), net::snmpverV2c);
}

TEST(SnmpTest, UnrulyDatagramsLeaveTheListenerActive) {
  Snmp listener;
  listenOnLoopback(listener);
  std::vector<int> errors;
  listener.OnError = [&](int code, const std::string& text) {
    errors.push_back(code);
    EXPECT_EQ(text, code == 10040 ? "Winsock error in recv()" : "SNMP: Error receiving packet.");
  };
  int traces = 0;
  listener.OnPDUTrace = [&](const std::string&, const std::string&) { ++traces; };
  RawUdp peer;
  // One at a time: the 2048-byte receive buffer holds little more than one.
  ASSERT_TRUE(peer.sendTo(listener.LocalPort(), ""));
  pumpFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(listener.Active());
  EXPECT_TRUE(errors.empty());
  ASSERT_TRUE(peer.sendTo(listener.LocalPort(), std::string(3000, '\x30')));
  ASSERT_TRUE(pumpUntil([&] { return errors.size() == 1; }));
  EXPECT_EQ(errors[0], 10040);
  ASSERT_TRUE(peer.sendTo(listener.LocalPort(), std::string("\x30\x03\x02\x01", 4)));
  ASSERT_TRUE(pumpUntil([&] { return errors.size() == 2; }));
  EXPECT_EQ(errors[1], 446);
  EXPECT_TRUE(listener.Active());

  // The listener still hears a good request.
  bool heard = false;
  listener.OnGetRequest = [&](int, const std::string&, const std::string&, int) { heard = true; };
  Snmp manager;
  aimAt(manager, listener);
  manager.SetObjCount(1);
  manager.SetObjId(1, "1.3.6.1");
  ASSERT_EQ(manager.SendGetRequest(), 0);
  ASSERT_TRUE(pumpUntil([&] { return heard; }));
  EXPECT_EQ(traces, 2);  // the bad message and the request; the empty and the cut ones never parsed
}

TEST(SnmpTest, AcceptDataHoldsDatagramsUntilSetAgain) {
  Snmp listener;
  listenOnLoopback(listener);
  int gets = 0;
  listener.OnGetRequest = [&](int, const std::string&, const std::string&, int) {
    ++gets;
    if (gets == 1) listener.SetAcceptData(false);
  };
  Snmp manager;
  aimAt(manager, listener);
  manager.SetObjCount(1);
  manager.SetObjId(1, "1.3.6.1");
  ASSERT_EQ(manager.SendGetRequest(), 0);
  ASSERT_EQ(manager.SendGetRequest(), 0);
  ASSERT_TRUE(pumpUntil([&] { return gets == 1; }));
  pumpFor(std::chrono::milliseconds(100));
  EXPECT_EQ(gets, 1);
  listener.SetAcceptData(true);
  EXPECT_TRUE(pumpUntil([&] { return gets == 2; }));
}

}  // namespace
