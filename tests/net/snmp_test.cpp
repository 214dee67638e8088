// TinetSNMP on loopback ports: the object table, the port rules, and two
// components talking to each other as manager and agent.
#include "net/snmp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/net/net_test_support.h"

namespace {

using net::TinetSNMP;
using net::TinetsnmpActions;
using net::TinetsnmpSNMPVersions;
using net_test::pumpFor;
using net_test::pumpUntil;
using net_test::raised;
using net_test::RawUdp;

// Listening on a port of 127.0.0.1 that the system chose.
void listenOnLoopback(TinetSNMP& s) {
  s.SetLocalHost("127.0.0.1");
  s.SetActive(true);
  // A fatal assertion in a helper returns from the helper and not from the test. The test is still
  // marked as failed, but its remaining lines run.
  ASSERT_NE(s.LocalPort(), 0);
}

// The target must already be listening, because its port is not known until the system has chosen
// one.
void aimAt(TinetSNMP& s, const TinetSNMP& target) {
  s.SetRemoteHost("127.0.0.1");
  s.SetRemotePort(target.LocalPort());
}

TEST(SnmpTest, DefaultsAndNumbers) {
  TinetSNMP s(nullptr);
  EXPECT_EQ(s.Community(), "mallow");
  EXPECT_EQ(s.SNMPVersion(), TinetsnmpSNMPVersions::snmpverV1);
  EXPECT_EQ(s.RemotePort(), 0);
  EXPECT_EQ(s.RequestId(), 0);
  EXPECT_TRUE(s.WinsockLoaded());
  EXPECT_EQ(s.InBufferSize(), 2048);
  EXPECT_FALSE(s.Active());
  // snmpverDefault is not kept as a value of its own; it reads back as v1.
  s.SetSNMPVersion(TinetsnmpSNMPVersions::snmpverDefault);
  EXPECT_EQ(s.SNMPVersion(), TinetsnmpSNMPVersions::snmpverV1);
}

TEST(SnmpTest, ObjectTableRules) {
  TinetSNMP s(nullptr);
  s.SetObjCount(5);
  for (int i = 1; i <= 5; ++i) {
    s.SetObjId(i, "1.3.6.1." + std::to_string(i));
    s.SetObjType(i, 2);
    s.SetObjValue(i, std::to_string(i));
  }
  // Shrinking keeps the first entries and clears the rest.
  s.SetObjCount(2);
  s.SetObjCount(5);
  EXPECT_EQ(s.ObjId(2), "1.3.6.1.2");
  EXPECT_EQ(s.ObjValue(2), "2");
  EXPECT_EQ(s.ObjType(3), 4);
  EXPECT_EQ(s.ObjId(3), "");

  // Reading and writing out of range raise different errors, 280 naming the property and 301
  // giving the valid range. Index 0 is out of range too, as entries start at 1.
  const auto badRead = raised([&] { s.ObjId(6); });
  EXPECT_EQ(badRead.code, 280);
  EXPECT_EQ(badRead.message, "280: Invalid array index value for ObjId");
  const auto badWrite = raised([&] { s.SetObjValue(0, "x"); });
  EXPECT_EQ(badWrite.code, 301);
  EXPECT_EQ(badWrite.message, "301: Invalid object index: must be in [1..ObjCount].");
  // The table holds at most 256 entries, the same limit the parser applies to the bindings of a
  // received message.
  EXPECT_EQ(raised([&] { s.SetObjCount(257); }).message,
            "302: Value exceeds maximum number of objects allowed.");
  // Setting a host name raises the error and does not resolve the name.
  EXPECT_EQ(raised([&] { s.SetTrapAgentAddress("host.example"); }).message,
            "303: Value must be an IP address.");
  s.SetTrapAgentAddress("10.1.2.3");
  EXPECT_EQ(s.TrapAgentAddress(), "10.1.2.3");

  // Reset clears the table and the PDU fields, and sends nothing.
  s.SetCommunity("other");
  s.SetRequestId(41);
  s.SetSNMPVersion(TinetsnmpSNMPVersions::snmpverV2c);
  s.SetErrorStatus(3);
  s.SetTrapSpecificType(9);
  // Settings that describe the session (community, request id and version) outlive Reset, while
  // the contents of a single message do not.
  s.Reset();
  EXPECT_EQ(s.ObjCount(), 0);
  EXPECT_EQ(s.ErrorStatus(), 0);
  EXPECT_EQ(s.TrapSpecificType(), 0);
  EXPECT_EQ(s.TrapAgentAddress(), "");
  EXPECT_EQ(s.Community(), "other");
  EXPECT_EQ(s.RequestId(), 41);
  EXPECT_EQ(s.SNMPVersion(), TinetsnmpSNMPVersions::snmpverV2c);
  EXPECT_FALSE(s.Active());

  EXPECT_EQ(raised([&] { s.SetAction(static_cast<TinetsnmpActions>(8)); }).message,
            "304: Invalid Action code");
}

TEST(SnmpTest, PortRules) {
  TinetSNMP s(nullptr);
  bool ready = false;
  s.OnReadyToSend = [&](vcl::TObject*) { ready = true; };
  listenOnLoopback(s);
  EXPECT_TRUE(pumpUntil([&] { return ready; }));
  EXPECT_EQ(s.LocalHost(), "127.0.0.1");
  // Activating twice is an error and not a silent no-op, and the local address is fixed while the
  // port is open.
  EXPECT_EQ(raised([&] { s.SetActive(true); }).message, "104: UDPPort is already Active.");
  EXPECT_EQ(raised([&] { s.SetLocalPort(1234); }).code, 106);
  EXPECT_EQ(raised([&] { s.SetLocalHost("127.0.0.1"); }).code, 107);
  s.SetActive(false);
  EXPECT_EQ(s.SocketHandle(), -1);

  // With no RemoteHost the send is refused, as Winsock refuses address 0.
  s.SetRemotePort(9);
  s.SetObjCount(1);
  s.SetObjId(1, "1.3.6.1.2.1.1.5.0");
  const auto refused = raised([&] { s.SendGetRequest(); });
  EXPECT_EQ(refused.code, 10049);
  EXPECT_EQ(refused.message, "10049: ");  // a method keeps no text for a Winsock code
  // A codec failure has the packet text.
  s.SetRemoteHost("127.0.0.1");
  // The host is now valid, so the failure comes from encoding. A 300-digit number fits no OID
  // part, and 300 fits no one-byte tag. SET is used because a GET would replace the type with 5
  // before building.
  s.SetObjId(1, "1.3.6.1." + std::string(300, '1'));
  s.SetObjType(1, 300);
  EXPECT_EQ(raised([&] { s.SendSetRequest(); }).message, "445: Error building SNMP packet.");
}

TEST(SnmpTest, ShareLocalPortBindsBesideAnotherSocket) {
  // UDP sockets can share a port only when each of them allows address reuse. The holder allows
  // it, so the outcome depends on the component's own setting.
  RawUdp holder(/*reuseAddress=*/true);
  TinetSNMP plain(nullptr);
  plain.SetLocalHost("127.0.0.1");
  plain.SetLocalPort(holder.port());
  EXPECT_EQ(raised([&] { plain.SetActive(true); }).code, 10048);

  TinetSNMP sharing(nullptr);
  sharing.SetLocalHost("127.0.0.1");
  sharing.SetLocalPort(holder.port());
  sharing.SetShareLocalPort(true);
  sharing.SetActive(true);
  EXPECT_EQ(sharing.LocalPort(), holder.port());
}

TEST(SnmpTest, ManagerAndAgentTalk) {
  TinetSNMP agent(nullptr), manager(nullptr);
  listenOnLoopback(agent);
  int requests = 0;
  agent.OnGetRequest = [&](vcl::TObject* sender, int id, const std::string& community,
                           const std::string& source, uint16_t port) {
    EXPECT_EQ(sender, &agent);
    ++requests;
    EXPECT_EQ(community, "mallow");
    EXPECT_EQ(agent.ObjId(1), "1.3.6.1.2.1.1.5.0");
    // The request's name is still in the table, so the handler fills in a type and a value and
    // sends the same entry back.
    agent.SetObjType(1, 4);
    agent.SetObjValue(1, "agent-name");
    // The response must carry the asker's id. Sending then advances the property, which is why it
    // reads id + 1 afterwards.
    agent.SetRequestId(id);
    agent.SetRemoteHost(source);
    agent.SetRemotePort(port);
    agent.SendGetResponse();
    EXPECT_EQ(agent.RequestId(), id + 1);
  };

  aimAt(manager, agent);
  manager.SetRequestId(700);
  std::string answer;
  int answeredId = -1;
  manager.OnGetResponse = [&](vcl::TObject*, int id, const std::string&, uint16_t status, uint16_t,
                              const std::string&, uint16_t) {
    answeredId = id;
    EXPECT_EQ(status, 0);
    answer = manager.ObjValue(1);
  };
  std::vector<std::string> sent;
  manager.OnPDUTrace = [&](vcl::TObject*, const std::string& pdu, const std::string& source) {
    // The trace event fires for traffic in both directions; an empty source marks a message this
    // component sent.
    if (source.empty()) sent.push_back(pdu);
  };
  manager.SetObjCount(1);
  manager.SetObjId(1, "1.3.6.1.2.1.1.5.0");
  // A type and a value are set on purpose: SendGetRequest has to replace them with a null, which
  // the type of 5 below confirms.
  manager.SetObjType(1, 4);
  manager.SetObjValue(1, "ignored for a GET");
  manager.SendGetRequest();
  EXPECT_EQ(manager.RequestId(), 701);
  EXPECT_EQ(manager.ObjType(1), 5);
  ASSERT_TRUE(pumpUntil([&] { return answeredId != -1; }));
  // The answer carries 700, the id in force when the request was sent, although the manager's own
  // property already reads 701.
  EXPECT_EQ(answeredId, 700);
  EXPECT_EQ(answer, "agent-name");
  ASSERT_EQ(sent.size(), 1u);
  // Index 4 follows the sequence tag, its one-byte length, the integer tag and the integer's
  // length, as in 30 26 02 01 00.
  EXPECT_EQ(sent[0][4], 0);  // version byte: v1

  // A v2c message switches the component to v2c for what it sends next.
  agent.SetSNMPVersion(TinetsnmpSNMPVersions::snmpverV2c);
  agent.SetRemoteHost("127.0.0.1");
  // The manager never set a local port; sending its request opened one, and the inform goes there.
  agent.SetRemotePort(manager.LocalPort());
  agent.SetObjCount(0);
  agent.SendInformRequest();
  bool informed = false;
  manager.OnInformRequest = [&](vcl::TObject*, int, const std::string&, uint16_t, uint16_t,
                                const std::string&, uint16_t) { informed = true; };
  ASSERT_TRUE(pumpUntil([&] { return informed; }));
  EXPECT_EQ(manager.SNMPVersion(), TinetsnmpSNMPVersions::snmpverV2c);
  manager.SetObjCount(1);
  manager.SetObjId(1, "1.3.6.1.2.1.1.5.0");
  // Set back to -1 so that the wait below cannot be satisfied by the first answer.
  answeredId = -1;
  manager.SendGetRequest();
  // The manager never called SetSNMPVersion. Receiving the inform changed its version, and this
  // GET goes out as v2c.
  EXPECT_EQ(sent.back()[4], 1);
  ASSERT_TRUE(pumpUntil([&] { return answeredId != -1; }));
  EXPECT_EQ(requests, 2);
}

TEST(SnmpTest, TrapsAndTheRequestId) {
  TinetSNMP listener(nullptr), sender(nullptr);
  listenOnLoopback(listener);
  aimAt(sender, listener);
  struct Trap {
    std::string community, enterprise, agent;
    int generic, specific;
    uint32_t time;
  };
  std::vector<Trap> traps;
  listener.OnTrap = [&](vcl::TObject*, const std::string& c, const std::string& e,
                        const std::string& a, int g, int sp, uint32_t t, const std::string& source,
                        int) {
    EXPECT_EQ(source, "127.0.0.1");
    traps.push_back({c, e, a, g, sp, t});
  };
  std::vector<int> errors;
  listener.OnError = [&](vcl::TObject*, int code, const std::string& text) {
    errors.push_back(code);
    EXPECT_EQ(text, "SNMP: Error receiving packet.");
  };

  sender.SetRequestId(10);
  sender.SetTrapEnterprise("1.3.6.1.4.1.311");
  sender.SetTrapAgentAddress("10.9.8.7");
  // 70000 needs more than 16 bits and the time below more than 31, so narrowing either on the way
  // would show.
  sender.SetTrapGenericType(6);
  sender.SetTrapSpecificType(70000);
  sender.SetTrapTimeStamp(3000000000u);
  sender.SendTrap();
  EXPECT_EQ(sender.RequestId(), 10);  // a v1 trap takes no request id
  ASSERT_TRUE(pumpUntil([&] { return traps.size() == 1; }));
  EXPECT_EQ(traps[0].community, "mallow");
  EXPECT_EQ(traps[0].enterprise, "1.3.6.1.4.1.311");
  EXPECT_EQ(traps[0].agent, "10.9.8.7");
  EXPECT_EQ(traps[0].generic, 6);
  EXPECT_EQ(traps[0].specific, 70000);
  EXPECT_EQ(traps[0].time, 3000000000u);

  // A v2c trap takes a request id; received, it is an error and no trap.
  sender.SetSNMPVersion(TinetsnmpSNMPVersions::snmpverV2c);
  sender.SendTrap();
  EXPECT_EQ(sender.RequestId(), 11);
  ASSERT_TRUE(pumpUntil([&] { return !errors.empty(); }));
  EXPECT_EQ(errors[0], net::kSnmpBadPdu);
  EXPECT_EQ(traps.size(), 1u);
  // The version is taken over even though the PDU was refused, because the parser reads it before
  // it reaches the PDU.
  EXPECT_EQ(listener.SNMPVersion(), TinetsnmpSNMPVersions::snmpverV2c);
}

TEST(SnmpTest, UnrulyDatagramsLeaveTheListenerActive) {
  TinetSNMP listener(nullptr);
  listenOnLoopback(listener);
  std::vector<int> errors;
  listener.OnError = [&](vcl::TObject*, int code, const std::string& text) {
    errors.push_back(code);
    EXPECT_EQ(text, code == 10040 ? "Winsock error in recv()" : "SNMP: Error receiving packet.");
  };
  int traces = 0;
  listener.OnPDUTrace = [&](vcl::TObject*, const std::string&, const std::string&) { ++traces; };
  RawUdp peer;
  // One at a time: the 2048-byte receive buffer holds little more than one.
  ASSERT_TRUE(peer.sendTo(listener.LocalPort(), ""));
  // Nothing is expected to happen, so there is no condition to wait for, just a fixed time in
  // which an error could have appeared.
  pumpFor(50);
  EXPECT_TRUE(listener.Active());
  EXPECT_TRUE(errors.empty());
  // 3000 bytes exceed the 2048-byte InBufferSize, so the read reports 10040 and the datagram is
  // not parsed.
  ASSERT_TRUE(peer.sendTo(listener.LocalPort(), std::string(3000, '\x30')));
  ASSERT_TRUE(pumpUntil([&] { return errors.size() == 1; }));
  EXPECT_EQ(errors[0], 10040);
  // The header promises three content bytes and two follow, so the message reaches the parser and
  // fails there.
  ASSERT_TRUE(peer.sendTo(listener.LocalPort(), std::string("\x30\x03\x02\x01", 4)));
  ASSERT_TRUE(pumpUntil([&] { return errors.size() == 2; }));
  EXPECT_EQ(errors[1], 446);
  EXPECT_TRUE(listener.Active());

  // The listener still hears a good request.
  bool heard = false;
  listener.OnGetRequest = [&](vcl::TObject*, int, const std::string&, const std::string&,
                              uint16_t) { heard = true; };
  TinetSNMP manager(nullptr);
  aimAt(manager, listener);
  manager.SetObjCount(1);
  manager.SetObjId(1, "1.3.6.1");
  manager.SendGetRequest();
  ASSERT_TRUE(pumpUntil([&] { return heard; }));
  // A message is traced before it is parsed, so the malformed one counts. The empty and the
  // oversized datagrams never get that far.
  EXPECT_EQ(traces, 2);  // the malformed message and the request
}

TEST(SnmpTest, AcceptDataHoldsDatagramsUntilSetAgain) {
  TinetSNMP listener(nullptr);
  listenOnLoopback(listener);
  int gets = 0;
  listener.OnGetRequest = [&](vcl::TObject*, int, const std::string&, const std::string&,
                              uint16_t) {
    // Switched off inside the first event, when the second datagram is already waiting, so the
    // change has to take effect between two reads of one batch.
    if (++gets == 1) listener.SetAcceptData(false);
  };
  TinetSNMP manager(nullptr);
  aimAt(manager, listener);
  manager.SetObjCount(1);
  manager.SetObjId(1, "1.3.6.1");
  // Both requests are sent before any messages are pumped, so both are queued when the first
  // handler runs.
  manager.SendGetRequest();
  manager.SendGetRequest();
  ASSERT_TRUE(pumpUntil([&] { return gets == 1; }));
  pumpFor(100);
  EXPECT_EQ(gets, 1);
  // Turning the property on must itself start the reading again, as no new datagram arrives to
  // trigger it. The held request is delivered late, not lost.
  listener.SetAcceptData(true);
  EXPECT_TRUE(pumpUntil([&] { return gets == 2; }));
}

TEST(SnmpTest, DeactivationInsideAnEventWaitsForTheReadLoop) {
  TinetSNMP listener(nullptr);
  listenOnLoopback(listener);
  TinetSNMP manager(nullptr);
  aimAt(manager, listener);
  int gets = 0;
  bool activeInside = true;
  listener.OnGetRequest = [&](vcl::TObject*, int, const std::string&, const std::string&,
                              uint16_t) {
    // Only the first event asks for deactivation; the second just counts.
    if (++gets == 1) {
      listener.SetActive(false);
      activeInside = listener.Active();
    }
  };
  manager.SetObjCount(1);
  manager.SetObjId(1, "1.3.6.1");
  manager.SendGetRequest();
  // Queued before the listener runs, so this request is already there when the first handler asks
  // for the port to close.
  manager.SendGetRequest();
  ASSERT_TRUE(pumpUntil([&] { return !listener.Active(); }));
  EXPECT_TRUE(activeInside);  // closed only once the handler returned
  EXPECT_EQ(gets, 2);         // what was queued is still reported
}

}  // namespace
