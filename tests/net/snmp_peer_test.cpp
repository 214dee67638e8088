// The SNMP component against net-snmp on loopback ports: as a manager
// against snmpd, as a trap sender to snmptrapd, and as an agent and trap
// listener for net-snmp's command-line tools.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "net/snmp.h"
#include "tests/net/loopback.h"
#include "tests/peers/net_snmp.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using net::TinetSNMP;
using net::TinetsnmpActions;
using net_test::pumpUntil;
using testing_support::freeUdpPort;
using testing_support::startSnmpTool;

// Runs this process's message loop while a child process is awaited, so that a component here can
// receive and answer in the meantime.
const auto pump = [] { msg::waitStep(5); };

// The defaults mean that no response came: errorStatus starts at -1 because 0 is the success
// status.
struct Reply {
  bool done = false;
  int errorStatus = -1;
  std::vector<std::pair<std::string, std::string>> values;
};

// Sends with the action and waits for the response.
Reply request(TinetSNMP& s, TinetsnmpActions action) {
  Reply reply;
  // The response arrives in the component's own object table, which is numbered from 1. The pairs
  // are copied out inside the event, so the caller can refill the table for its next request.
  s.OnGetResponse = [&](vcl::TObject*, int, const std::string&, uint16_t status, uint16_t,
                        const std::string&, uint16_t) {
    reply.done = true;
    reply.errorStatus = status;
    for (int i = 1; i <= s.ObjCount(); ++i) reply.values.emplace_back(s.ObjId(i), s.ObjValue(i));
  };
  s.SetAction(action);
  // The result of the wait is not checked here. After a timeout done is still false and values is
  // empty, which is what the callers assert on.
  pumpUntil([&] { return reply.done; });
  return reply;
}

void setObjects(TinetSNMP& s, const std::vector<std::pair<std::string, std::string>>& oids,
                int type = 5) {
  // The count goes first, because an entry can be set only when its index is within 1..ObjCount.
  // One type serves the whole list, and a caller that needs mixed types changes them afterwards.
  s.SetObjCount(static_cast<int>(oids.size()));
  for (size_t i = 0; i < oids.size(); ++i) {
    s.SetObjId(static_cast<int>(i) + 1, oids[i].first);
    s.SetObjType(static_cast<int>(i) + 1, type);
    s.SetObjValue(static_cast<int>(i) + 1, oids[i].second);
  }
}

TEST(SnmpPeerTest, ManagerAgainstSnmpd) {
  testing_support::TempDir dir;
  const int port = freeUdpPort();
  auto snmpd = testing_support::startSnmpd(dir.path(), port);
  ASSERT_TRUE(snmpd->waitForOutput("NET-SNMP version", 1ms)) << snmpd->output();

  TinetSNMP s(nullptr);
  s.SetRemoteHost("127.0.0.1");
  s.SetRemotePort(port);
  // The community is left at its default, so the requests below depend on snmpd accepting this
  // name.
  EXPECT_EQ(s.Community(), "mallow");

  setObjects(s, {{"1.3.6.1.2.1.1.5.0", ""}});
  Reply get = request(s, TinetsnmpActions::snmpSendGetRequest);
  ASSERT_TRUE(get.done) << snmpd->output();
  EXPECT_EQ(get.errorStatus, 0);
  ASSERT_EQ(get.values.size(), 1u);
  EXPECT_EQ(get.values[0].second, "vantorel-test");

  // Neither name has an instance number, so GETNEXT has to move each one on to its .0 object.
  // Asking for 5 before 3 also shows that the answers keep the order of the request and are not
  // sorted.
  setObjects(s, {{"1.3.6.1.2.1.1.5", ""}, {"1.3.6.1.2.1.1.3", ""}}, 5);
  Reply next = request(s, TinetsnmpActions::snmpSendGetNextRequest);
  ASSERT_EQ(next.values.size(), 2u);
  EXPECT_EQ(next.values[0].first, "1.3.6.1.2.1.1.5.0");
  EXPECT_EQ(next.values[1].first, "1.3.6.1.2.1.1.3.0");
  // The entry was sent with type 5; the response has overwritten it with the type snmpd returned.
  EXPECT_EQ(s.ObjType(2), 67);  // TimeTicks, shown as decimal text
  EXPECT_FALSE(next.values[1].second.empty());

  setObjects(s, {{"1.3.6.1.2.1.1.4.0", "ops@example.org"}}, 4);
  Reply set = request(s, TinetsnmpActions::snmpSendSetRequest);
  ASSERT_TRUE(set.done);
  EXPECT_EQ(set.errorStatus, 0);
  // The value is emptied before reading back, so the text compared below comes from snmpd and not
  // from what the SET left in the table.
  setObjects(s, {{"1.3.6.1.2.1.1.4.0", ""}});
  Reply back = request(s, TinetsnmpActions::snmpSendGetRequest);
  ASSERT_EQ(back.values.size(), 1u);
  EXPECT_EQ(back.values[0].second, "ops@example.org");

  // An OID snmpd does not have: v1 answers noSuchName (2).
  setObjects(s, {{"1.3.6.1.2.1.1.99.0", ""}});
  Reply missing = request(s, TinetsnmpActions::snmpSendGetRequest);
  EXPECT_EQ(missing.errorStatus, 2);
}

TEST(SnmpPeerTest, TrapsAndInformsReachSnmptrapd) {
  testing_support::TempDir dir;
  const int port = freeUdpPort();
  auto trapd = testing_support::startSnmptrapd(dir.path(), port);

  TinetSNMP s(nullptr);
  s.SetRemoteHost("127.0.0.1");
  s.SetRemotePort(port);
  s.SetCommunity("public");
  s.SetTrapEnterprise("1.3.6.1.4.1.8072");
  s.SetTrapAgentAddress("10.1.2.3");
  s.SetTrapGenericType(6);
  // 116385 does not fit in 16 bits, and the time-stamp below does not fit in a signed 32-bit
  // integer. Both must reach snmptrapd unchanged.
  s.SetTrapSpecificType(116385);
  s.SetTrapTimeStamp(3000000000u);
  setObjects(s, {{"1.3.6.1.2.1.1.5.0", "host-a"}}, 4);
  s.SendTrap();
  ASSERT_TRUE(trapd->waitForOutput("vars=.1.3.6.1.2.1.1.5.0 = STRING: \"host-a\"", 5s))
      << trapd->output();
  const std::string v1 = trapd->output();
  EXPECT_NE(
      v1.find("SNMP v1, community public enterprise=.1.3.6.1.4.1.8072 agent=10.1.2.3 generic=6 "
              "specific=.116385 uptime=3000000000"),
      std::string::npos)
      << v1;

  s.SetSNMPVersion(net::TinetsnmpSNMPVersions::snmpverV2c);
  // Reset empties the table and the trap fields but keeps the community and the version, so
  // "public" and v2c still hold for the next trap.
  s.Reset();
  // A v2c trap has no enterprise or time-stamp fields. Its first two bindings, sysUpTime.0 and
  // snmpTrapOID.0, carry that information, and their types differ, so they are set one by one
  // below.
  setObjects(s, {{"1.3.6.1.2.1.1.3.0", "1234"}, {"1.3.6.1.6.3.1.1.4.1.0", "1.3.6.1.6.3.1.1.5.1"}});
  s.SetObjType(1, 67);
  s.SetObjType(2, 6);
  s.SendTrap();
  ASSERT_TRUE(trapd->waitForOutput("TRAP2, SNMP v2c, community public", 5s)) << trapd->output();
  EXPECT_NE(trapd->output().find("Timeticks: (1234)"), std::string::npos) << trapd->output();

  // An inform is answered with a response carrying its request id.
  const int id = s.RequestId();
  int answered = -1;
  s.OnGetResponse = [&](vcl::TObject*, int requestId, const std::string&, uint16_t, uint16_t,
                        const std::string&, uint16_t) { answered = requestId; };
  s.SendInformRequest();
  ASSERT_TRUE(pumpUntil([&] { return answered != -1; }));
  EXPECT_EQ(answered, id);
  EXPECT_TRUE(trapd->waitForOutput("INFORM, SNMP v2c, community public", 5s)) << trapd->output();
}

// A small agent on the component: a sorted table of objects answering
// GET, GETNEXT, GETBULK and SET.
class TestAgent {
 public:
  // No local port is set, so the system picks one and port() reports it. The handlers hold a
  // pointer to this object, so an agent must stay where it was constructed.
  TestAgent() {
    objects_[key("1.3.6.1.2.1.1.1.0")] = {4, "Vantorel test agent"};
    objects_[key("1.3.6.1.2.1.1.3.0")] = {67, "4000000000"};
    objects_[key("1.3.6.1.2.1.1.5.0")] = {4, "agent-host"};
    objects_[key("1.3.6.1.2.1.2.1.0")] = {2, "-3"};
    objects_[key("1.3.6.1.2.1.4.20.1.1.127.0.0.1")] = {64, "127.0.0.1"};
    s.SetLocalHost("127.0.0.1");
    s.SetActive(true);
    s.OnGetRequest = [this](vcl::TObject*, int id, const std::string&, const std::string& src,
                            uint16_t port) {
      // GET needs an exact match, so it looks names up with find.
      answer(id, src, port, [this](const Oid& o) { return objects_.find(o); });
    };
    s.OnGetNextRequest = [this](vcl::TObject*, int id, const std::string&, const std::string& src,
                                uint16_t port) {
      // upper_bound returns the first object strictly after the name, whether or not the name
      // itself exists. Asked for 1.3.6.1.2.1.2 it gives 1.3.6.1.2.1.2.1.0, since a prefix sorts
      // before the longer names under it.
      answer(id, src, port, [this](const Oid& o) { return objects_.upper_bound(o); });
    };
    s.OnSetRequest = [this](vcl::TObject*, int id, const std::string&, const std::string& src,
                            uint16_t port) {
      // SET stores every binding with the type it came with and creates names that were absent.
      // The lookup for the answer then finds each of them, so a SET is answered with status 0.
      for (int i = 1; i <= s.ObjCount(); ++i)
        objects_[key(s.ObjId(i))] = {s.ObjType(i), s.ObjValue(i)};
      answer(id, src, port, [this](const Oid& o) { return objects_.find(o); });
    };
    s.OnGetBulkRequest = [this](vcl::TObject*, int id, const std::string&, uint16_t nonRepeaters,
                                uint16_t maxRepetitions, const std::string& src, uint16_t port) {
      std::vector<std::string> asked;
      for (int i = 1; i <= s.ObjCount(); ++i) asked.push_back(s.ObjId(i));
      std::vector<std::pair<std::string, Value>> out;
      for (size_t i = 0; i < asked.size(); ++i) {
        Oid at = key(asked[i]);
        // The first nonRepeaters names are advanced once and the others up to maxRepetitions
        // times. With 1 and 3, two names give at most 1 + 3 = 4 bindings.
        const int times = i < nonRepeaters ? 1 : maxRepetitions;
        for (int r = 0; r < times; ++r) {
          auto it = objects_.upper_bound(at);
          // Past the last object the name gets one end marker under the last OID reached, and its
          // remaining repetitions are skipped.
          if (it == objects_.end()) {
            out.push_back({text(at), {0x82, ""}});  // endOfMibView
            break;
          }
          out.push_back({text(it->first), it->second});
          // The next repetition continues from the object just returned; without this step every
          // repetition would give the same one.
          at = it->first;
        }
      }
      send(id, src, port, out);
    };
  }

  TinetSNMP s{nullptr};
  int port() const { return s.LocalPort(); }

 private:
  using Oid = std::vector<uint32_t>;
  struct Value {
    int type;
    std::string value;
  };
  // Numbers compare by value inside a vector, so 1.3.10 sorts after 1.3.9, where the text would
  // sort before it. Empty parts are skipped, so a leading dot makes no difference, and a part that
  // does not start with a number makes stoul throw.
  static Oid key(const std::string& text) {
    Oid out;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, '.'))
      if (!part.empty()) out.push_back(static_cast<uint32_t>(std::stoul(part)));
    return out;
  }
  // The inverse of key(), written without a leading dot.
  static std::string text(const Oid& oid) {
    std::string out;
    for (uint32_t n : oid) out += (out.empty() ? "" : ".") + std::to_string(n);
    return out;
  }
  // Shared by GET, GETNEXT and SET, which differ in the lookup they pass as find. A name with no
  // match is returned as asked with a null value, and the index of the first such name is reported
  // with status 2. If the second and fourth of four names are missing, the error index is 2.
  template <typename Find>
  void answer(int id, const std::string& src, int port, Find find) {
    // Collected apart from the component's table, because send() overwrites the entries this loop
    // is still reading.
    std::vector<std::pair<std::string, Value>> out;
    int errorIndex = 0;
    for (int i = 1; i <= s.ObjCount(); ++i) {
      const std::string oid = s.ObjId(i);
      auto it = find(key(oid));
      if (it == objects_.end()) {
        out.push_back({oid, {5, ""}});
        if (errorIndex == 0) errorIndex = i;
      } else {
        out.push_back({text(it->first), it->second});
      }
    }
    // Bindings are numbered from 1, so an errorIndex of 0 can stand for no error.
    s.SetErrorStatus(errorIndex ? 2 : 0);
    s.SetErrorIndex(errorIndex);
    send(id, src, port, out);
  }
  // Loads the answer into the same component that received the request, then points it at the
  // asker. The count must be set before the entries.
  void send(int id, const std::string& src, int port,
            const std::vector<std::pair<std::string, Value>>& out) {
    s.SetObjCount(static_cast<int>(out.size()));
    for (size_t i = 0; i < out.size(); ++i) {
      const int n = static_cast<int>(i) + 1;
      s.SetObjId(n, out[i].first);
      s.SetObjType(n, out[i].second.type);
      s.SetObjValue(n, out[i].second.value);
    }
    // A response is matched by the asker's id, so the id has to be put in before each send, which
    // then advances it.
    s.SetRequestId(id);
    s.SetRemoteHost(src);
    s.SetRemotePort(static_cast<uint16_t>(port));
    s.SendGetResponse();
    // The bulk handler calls send() without setting the error fields, so a status left from an
    // earlier GET must not stay behind.
    s.SetErrorStatus(0);
    s.SetErrorIndex(0);
  }
  // Kept in OID order, which the upper_bound lookups for GETNEXT and GETBULK depend on.
  std::map<Oid, Value> objects_;
};

TEST(SnmpPeerTest, NetSnmpToolsAgainstOurAgent) {
  testing_support::TempDir dir;
  TestAgent agent;
  const std::string target = "127.0.0.1:" + std::to_string(agent.port());
  auto run = [&](const std::string& tool, std::vector<std::string> args) {
    auto p = startSnmpTool(dir.path(), tool, args);
    // The agent lives in this process and answers only while messages are pumped. A plain blocking
    // wait would leave the tool waiting for a reply that could not be sent.
    const int status = p->waitExit(10s, pump);
    EXPECT_EQ(status, 0) << tool << ": " << p->output();
    return p->output();
  };

  const std::string get = run("snmpget", {"-v1", "-c", "mallow", target, "1.3.6.1.2.1.1.5.0",
                                          "1.3.6.1.2.1.1.3.0", "1.3.6.1.2.1.2.1.0"});
  EXPECT_NE(get.find(".1.3.6.1.2.1.1.5.0 = STRING: \"agent-host\""), std::string::npos) << get;
  EXPECT_NE(get.find(".1.3.6.1.2.1.1.3.0 = Timeticks: (4000000000)"), std::string::npos) << get;
  EXPECT_NE(get.find(".1.3.6.1.2.1.2.1.0 = INTEGER: -3"), std::string::npos) << get;

  const std::string next = run("snmpgetnext", {"-v2c", "-c", "mallow", target, "1.3.6.1.2.1.2"});
  EXPECT_NE(next.find(".1.3.6.1.2.1.2.1.0 = INTEGER: -3"), std::string::npos) << next;

  const std::string set =
      run("snmpset", {"-v1", "-c", "mallow", target, "1.3.6.1.2.1.1.5.0", "s", "renamed"});
  EXPECT_NE(set.find("STRING: \"renamed\""), std::string::npos) << set;
  // A separate GET shows that the agent stored the new value and did not merely echo it in the SET
  // answer.
  const std::string again = run("snmpget", {"-v1", "-c", "mallow", target, "1.3.6.1.2.1.1.5.0"});
  EXPECT_NE(again.find("\"renamed\""), std::string::npos) << again;

  // One non-repeater and three repetitions. The first name moves from 1.1.0 to 1.3.0; the second
  // starts before the group and yields 1.1.0, 1.3.0 and 1.5.0. A fourth step would reach 2.1.0, so
  // its absence shows that the limit was kept.
  const std::string bulk = run("snmpbulkget", {"-v2c", "-c", "mallow", "-Cn1", "-Cr3", target,
                                               "1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1"});
  EXPECT_NE(bulk.find(".1.3.6.1.2.1.1.3.0 = Timeticks"), std::string::npos) << bulk;
  EXPECT_NE(bulk.find(".1.3.6.1.2.1.1.1.0 = STRING: \"Vantorel test agent\""), std::string::npos)
      << bulk;
  EXPECT_NE(bulk.find(".1.3.6.1.2.1.1.5.0 = STRING: \"renamed\""), std::string::npos) << bulk;
  EXPECT_EQ(bulk.find(".1.3.6.1.2.1.2.1.0"), std::string::npos) << bulk;  // past three repetitions
}

TEST(SnmpPeerTest, SnmptrapReachesTheListener) {
  testing_support::TempDir dir;
  TinetSNMP listener(nullptr);
  listener.SetLocalHost("127.0.0.1");
  listener.SetActive(true);
  const std::string target = "127.0.0.1:" + std::to_string(listener.LocalPort());
  struct Trap {
    std::string community, enterprise, agent;
    int generic = 0, specific = 0;
    uint32_t time = 0;
    std::string value;
  };
  std::vector<Trap> traps;
  listener.OnTrap = [&](vcl::TObject*, const std::string& c, const std::string& e,
                        const std::string& a, int g, int sp, uint32_t t, const std::string&, int) {
    // The binding is read inside the event, while the listener's table holds this trap.
    traps.push_back({c, e, a, g, sp, t, listener.ObjValue(1)});
  };
  std::vector<int> errors;
  listener.OnError = [&](vcl::TObject*, int code, const std::string&) { errors.push_back(code); };

  auto v1 = startSnmpTool(dir.path(), "snmptrap",
                          {"-v", "1", "-c", "public", target, "1.3.6.1.4.1.8072", "10.1.2.3", "6",
                           "116385", "3000000000", "1.3.6.1.2.1.1.5.0", "s", "host-b"});
  EXPECT_EQ(v1->waitExit(10s, pump), 0) << v1->output();
  // The tool may exit before its datagram has been read here, so its exit status alone does not
  // show that the trap arrived.
  ASSERT_TRUE(pumpUntil([&] { return traps.size() == 1; }));
  EXPECT_EQ(traps[0].community, "public");
  EXPECT_EQ(traps[0].enterprise, "1.3.6.1.4.1.8072");
  EXPECT_EQ(traps[0].agent, "10.1.2.3");
  EXPECT_EQ(traps[0].generic, 6);
  EXPECT_EQ(traps[0].specific, 116385);
  EXPECT_EQ(traps[0].time, 3000000000u);
  EXPECT_EQ(traps[0].value, "host-b");

  auto v2 = startSnmpTool(dir.path(), "snmptrap",
                          {"-v", "2c", "-c", "public", target, "", "1.3.6.1.6.3.1.1.5.1"});
  EXPECT_EQ(v2->waitExit(10s, pump), 0) << v2->output();
  // The v2c trap is reported through OnError with the parser's code for a refused PDU, and OnTrap
  // does not fire, so the trap count stays at one.
  ASSERT_TRUE(pumpUntil([&] { return !errors.empty(); }));
  EXPECT_EQ(errors[0], net::kSnmpBadPdu);
  EXPECT_EQ(traps.size(), 1u);
}

}  // namespace
