// The service component on model hosts: listing, opening, controls,
// configuration writes, the database lock and their journal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/winapi/wnet.h"
#include "tests/support/winhost_model.h"
#include "winadmin/api_binding.h"
#include "winadmin/nt_exception.h"
#include "winadmin/nt_service.h"

namespace {

using testing_support::WinHostModel;
using namespace winadmin;
using Json = nlohmann::json;

// Builds one service entry for a model host. The extra fields are copied last, so they add to the
// defaults or replace them, as the long display names of the 300-service test do. States follow
// the Windows codes, 1 stopped and 4 running, and types are 1 for a kernel driver, 16 for an own
// process and 32 for a shared one.
Json svc(const std::string& name, int state, int type = 16, Json extra = Json::object()) {
  Json s{{"name", name}, {"display", name + " display"}, {"state", state}, {"type", type}};
  for (auto& [k, v] : extra.items()) s[k] = v;
  return s;
}

// Gives each test three hosts: one open to the current user as administrator, one at user level
// and one that does not answer. The component reports failures through the error hook, so tests
// compare the collected codes instead of catching exceptions.
class NTServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winapi::wnet::resetForTests();
    auto& h = m.addHost("SRV1");
    h["trust_current_user"] = "admin";
    // The entries are chosen for their refusals: Browser depends on Lanman, so Lanman cannot be
    // stopped while Browser runs, and Off has start type 4, disabled. Disk is a running driver,
    // which a process-only listing must leave out.
    h["services"] = Json::array(
        {svc("SNMPTRAP", 4), svc("Spooler", 1, 16, {{"path", "C:\\spool.exe"}, {"tag", 7}}),
         svc("Lanman", 4, 32), svc("Browser", 4, 32, {{"dependencies", {"Lanman"}}}),
         svc("Disk", 4, 1), svc("Off", 1, 16, {{"start", 4}})});
    auto& u = m.addHost("SRVUSER");
    u["trust_current_user"] = "user";
    u["services"] = Json::array({svc("W3SVC", 4)});
    auto& down = m.addHost("DOWN");
    down["reachable"] = false;
    // Changes to m are only in memory until they are written, so a test that edits a host must
    // write again before it uses the component.
    m.write();
    BindAll();
    // The hook captures this fixture, so TearDown has to put the previous one back before the
    // fixture is destroyed.
    previous = setErrorHook([this](const std::string&, int code) { errors.push_back(code); });
  }
  void TearDown() override {
    setErrorHook(previous);
    ReleaseAll();
  }
  // Reads the stored document again instead of m, since the component's changes are made there. An
  // unknown host or service gives -1, which differs from every state code, and an entry without a
  // state counts as stopped.
  int stateOf(const std::string& host, const std::string& name) {
    Json doc = WinHostModel::read();
    for (const Json& h : doc["hosts"])
      if (h["name"] == host)
        for (const Json& s : h["services"])
          if (s["name"] == name) return s.value("state", 1);
    return -1;
  }
  std::vector<std::string> journalKinds() {
    std::vector<std::string> out;
    for (const Json& e : WinHostModel::journal()) out.push_back(e["kind"].get<std::string>());
    return out;
  }

  WinHostModel m;
  // Codes in the order reported, so a test can check the sequence as well as the codes.
  std::vector<int> errors;
  TErrorHook previous;
};

TEST(NTServiceConversions, PlatformValues) {
  EXPECT_EQ(DWORDToCurrentState(4), TCurrentState::RUNNING);
  EXPECT_EQ(DWORDToCurrentState(1), TCurrentState::STOPPED);
  // Valid states run from 1 to 7. The values just outside, 0 and 8, fall back to STOPPED, and the
  // two lines below check the same kind of fallback for start and error types.
  EXPECT_EQ(DWORDToCurrentState(0), TCurrentState::STOPPED);
  EXPECT_EQ(DWORDToCurrentState(8), TCurrentState::STOPPED);
  EXPECT_EQ(DWORDToStartType(9), TStartType::DISABLED);
  EXPECT_EQ(DWORDToErrorType(7), TErrorType::ERROR_NORMAL);
  // The set becomes a sum of bits: 16 for the own process plus 256 for the interactive flag is
  // 272.
  EXPECT_EQ(ServiceTypeToDWORD({TServiceType::WIN32_OWN_PROCESS, TServiceType::INTERACTIVE_PROCESS}),
            272u);
  // The reverse direction: 0x130 splits into 0x100, 0x20 and 0x10, one set member for each bit.
  EXPECT_EQ(DWORDToServiceType(0x130), (TServiceTypes{TServiceType::WIN32_OWN_PROCESS,
                                                      TServiceType::WIN32_SHARE_PROCESS,
                                                      TServiceType::INTERACTIVE_PROCESS}));
  // Eight bits are set but only three become members; bits without a matching member are dropped.
  EXPECT_EQ(DWORDToControlsAccepted(0xFF).size(), 3u);
  // Connect is 1 and lock is 8, hence 9.
  EXPECT_EQ(ManagerAccessToDWORD({TDesiredManagerAccess::M_CONNECT, TDesiredManagerAccess::M_LOCK}),
            9u);
  EXPECT_EQ(ControlCodeToDWORD(TControlCode::CONTROL_STOP), 1u);
  EXPECT_EQ(ControlCodeToDWORD(TControlCode::CONTROL_SHUTDOWN), 5u);
}

TEST_F(NTServiceTest, ListsByStateAndKind) {
  TNTService s(nullptr);
  s.SetMachineName("\\\\SRV1");
  // The caller owns the returned list, so each one goes into a unique_ptr. Four of the six
  // services run, but Disk is a driver, which leaves three, and they come sorted by name, not in
  // the order of SetUp.
  std::unique_ptr<TEnumList> active(
      s.GetServiceList({TServiceStateItem::STATE_ACTIVE}, {TEnumSeviceItem::PROCESS}));
  std::vector<std::string> names;
  for (int i = 0; i < active->Count(); ++i) names.push_back(active->Items(i)->ServiceName());
  EXPECT_EQ(names, (std::vector<std::string>{"Browser", "Lanman", "SNMPTRAP"}));
  // The lookup ignores case.
  EXPECT_EQ(active->IndexOf("snmptrap"), 2);
  EXPECT_EQ(active->Items(2)->CurrentState(), TCurrentState::RUNNING);
  EXPECT_EQ(active->Items(2)->DisplayedName(), "SNMPTRAP display");
  EXPECT_TRUE(s.ActiveManager());  // left open for the caller

  std::unique_ptr<TEnumList> all(s.GetServiceList(
      {TServiceStateItem::STATE_ACTIVE, TServiceStateItem::STATE_INACTIVE},
      {TEnumSeviceItem::PROCESS, TEnumSeviceItem::DRIVER}));
  EXPECT_EQ(all->Count(), 6);
  EXPECT_TRUE(errors.empty());

  // With no kind selected the request is refused as an invalid parameter, 87. The caller still
  // gets a list, so it can read Count without a null check.
  std::unique_ptr<TEnumList> none(s.GetServiceList({TServiceStateItem::STATE_ACTIVE}, {}));
  ASSERT_NE(none, nullptr);  // an empty list, never none
  EXPECT_EQ(none->Count(), 0);
  EXPECT_EQ(errors, std::vector<int>{87});
}

TEST_F(NTServiceTest, ListFollowsTheEnumerationPastOneBuffer) {
  Json& h = m.host("SRV1");
  h["services"] = Json::array();
  for (int i = 0; i < 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "svc%03d", i);
    // Each entry needs 7 bytes for the name and 107 for the display name, terminators included.
    // The strings alone come to 300 * 114 = 34,200 bytes, past 32,768, so one call cannot return
    // them all.
    h["services"].push_back(svc(name, 4, 16, {{"display", std::string(100, 'd') + name}}));
  }
  m.write();
  TNTService s(nullptr);
  s.SetMachineName("\\\\SRV1");
  std::unique_ptr<TEnumList> list(
      s.GetServiceList({TServiceStateItem::STATE_ACTIVE}, {TEnumSeviceItem::PROCESS}));
  ASSERT_EQ(list->Count(), 300);  // about 50 KB: more than one 32 KB call
  // The right count together with the right last name shows that the continued call neither
  // repeats nor skips entries.
  EXPECT_EQ(list->Items(299)->ServiceName(), "svc299");
  EXPECT_TRUE(errors.empty());
}

TEST_F(NTServiceTest, OpensReadsAndControls) {
  TNTService s(nullptr);
  s.SetMachineName("\\\\SRV1");
  s.SetServiceName("Spooler");
  EXPECT_EQ(s.ObjectName(), "\\\\SRV1\\Spooler");
  s.SetActiveService(true);
  ASSERT_TRUE(s.ActiveService());
  EXPECT_EQ(s.DisplayName(), "Spooler display");
  EXPECT_EQ(s.BinaryPathName(), "C:\\spool.exe");
  EXPECT_EQ(s.StartType(), TStartType::DEMAND_START);
  EXPECT_EQ(s.ErrorControl(), TErrorType::ERROR_NORMAL);
  // A successful start closes the service handle, so the state is checked in the model and the
  // service is opened again before the next control.
  s.Startservice(nullptr);
  EXPECT_FALSE(s.ActiveService());  // closed after a successful start
  EXPECT_EQ(stateOf("SRV1", "Spooler"), 4);
  s.SetActiveService(true);
  s.ControlService(TControlCode::CONTROL_STOP);
  EXPECT_EQ(stateOf("SRV1", "Spooler"), 1);
  s.ControlService(TControlCode::CONTROL_STOP);  // not running
  s.Startservice(nullptr);
  // The start above closed the handle again, yet this call still reaches the host and gets its
  // answer, so Startservice does not rely on the caller having opened the service.
  s.Startservice(nullptr);  // running already
  EXPECT_EQ(errors, (std::vector<int>{1062, 1056}));
  // Refused requests are journaled too: the five entries are the start, the two stops and the two
  // later starts, though only three of them changed a state.
  EXPECT_EQ(journalKinds(), (std::vector<std::string>{"service-start", "service-control",
                                                      "service-control", "service-start",
                                                      "service-start"}));
}

TEST_F(NTServiceTest, RefusedControls) {
  TNTService s(nullptr);
  s.SetMachineName("\\\\SRV1");
  s.SetServiceName("Lanman");
  s.SetActiveService(true);
  // Refused with 1051 because a dependent service is still running; the state stays 4.
  s.ControlService(TControlCode::CONTROL_STOP);  // Browser depends on it
  EXPECT_EQ(stateOf("SRV1", "Lanman"), 4);
  s.SetActiveService(false);
  s.SetServiceName("Off");
  // The start type is disabled, which gives 1058 and not a state error.
  s.Startservice(nullptr);
  EXPECT_EQ(errors, (std::vector<int>{1051, 1058}));
}

TEST_F(NTServiceTest, UnopenedServiceChangesNothing) {
  TNTService s(nullptr);
  s.SetMachineName("\\\\SRV1");
  s.SetServiceName("NoSuchService");
  s.SetActiveService(true);
  EXPECT_FALSE(s.ActiveService());
  EXPECT_EQ(s.DisplayName(), "");
  s.ControlService(TControlCode::CONTROL_STOP);
  // Only the first and last codes are fixed: 1060 for the unknown service and 6 for a control
  // without a valid handle. The number of reports between them is left open.
  ASSERT_GE(errors.size(), 2u);
  EXPECT_EQ(errors.front(), 1060);
  EXPECT_EQ(errors.back(), 6);
  // An empty journal shows that the control never reached a host.
  EXPECT_TRUE(WinHostModel::journal().empty());
}

TEST_F(NTServiceTest, UserLevelListsButCannotStop) {
  TNTService s(nullptr);
  s.SetMachineName("\\\\SRVUSER");
  std::unique_ptr<TEnumList> list(
      s.GetServiceList({TServiceStateItem::STATE_ACTIVE}, {TEnumSeviceItem::PROCESS}));
  EXPECT_EQ(list->Count(), 1);
  s.SetServiceName("W3SVC");
  s.SetActiveService(true);
  // Listing needs fewer rights than stopping, so the same identity that read the list gets 5,
  // access denied, here.
  s.ControlService(TControlCode::CONTROL_STOP);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front(), 5);
  EXPECT_EQ(stateOf("SRVUSER", "W3SVC"), 4);
}

TEST_F(NTServiceTest, UnreachableHostLeavesManagerClosed) {
  TNTService s(nullptr);
  s.SetMachineName("\\\\DOWN");
  // The failed open reports 1722, RPC server unavailable, and the property reads back false
  // instead of keeping the value that was set.
  s.SetActiveManager(true);
  EXPECT_FALSE(s.ActiveManager());
  EXPECT_EQ(errors, std::vector<int>{1722});
}

TEST_F(NTServiceTest, LockingTwiceGives1055) {
  TNTService a(nullptr), b(nullptr);
  for (TNTService* s : {&a, &b}) {
    s->SetMachineName("\\\\SRV1");
    // The lock right has to be requested before the manager is opened, because access is granted
    // at opening time.
    s->SetManagerAccess({TDesiredManagerAccess::M_CONNECT, TDesiredManagerAccess::M_LOCK});
    s->SetActiveManager(true);
  }
  a.SetDBLocked(true);
  EXPECT_TRUE(a.DBLocked());
  // The database has one lock for the whole host, so the second component gets 1055 and its own
  // property stays false until the first one unlocks.
  b.SetDBLocked(true);
  EXPECT_FALSE(b.DBLocked());
  EXPECT_EQ(errors, std::vector<int>{1055});
  a.SetDBLocked(false);
  b.SetDBLocked(true);
  EXPECT_TRUE(b.DBLocked());
  // The refused attempt of b is the second entry, so the journal has three locks for two that
  // succeeded.
  EXPECT_EQ(journalKinds(), (std::vector<std::string>{"service-lock", "service-lock",
                                                      "service-unlock", "service-lock"}));
}

TEST_F(NTServiceTest, ConfigurationWritesKeepThePasswordUnlessSet) {
  TNTService s(nullptr);
  s.SetMachineName("\\\\SRV1");
  s.SetServiceName("Spooler");
  s.SetActiveService(true);
  // Each setter writes to the host at once, which is why two assignments give two journal entries.
  // The first must not mention a password, as that would overwrite the stored one.
  s.SetDisplayName("Print queue");
  s.SetPassword("secret");
  std::vector<Json> j = WinHostModel::journal();
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0]["details"].get<std::string>().find("password"), std::string::npos);
  EXPECT_NE(j[1]["details"].get<std::string>().find("password"), std::string::npos);
  EXPECT_EQ(WinHostModel::text().find("secret"), std::string::npos);  // never stored
  // Closing and opening again makes the values below come from the host and not from what the
  // setters kept.
  s.SetActiveService(false);
  s.SetActiveService(true);
  EXPECT_EQ(s.DisplayName(), "Print queue");
  EXPECT_EQ(s.BinaryPathName(), "C:\\spool.exe");
  EXPECT_EQ(s.TagId(), 7u);  // no load-order group: the tag is left as it was
}

TEST_F(NTServiceTest, ParametersWhileOpenAndNameLimits) {
  TNTService s(nullptr);
  s.SetMachineName("\\\\SRV1");
  s.SetActiveManager(true);
  // The manager is already open, so the new access set cannot apply to the handle in use; that is
  // reported with the component's own code, -1.
  s.SetManagerAccess({TDesiredManagerAccess::M_CONNECT, TDesiredManagerAccess::M_LOCK});
  EXPECT_EQ(errors, std::vector<int>{-1});
  EXPECT_EQ(s.ManagerAccess().size(), 2u);  // stored all the same
  errors.clear();
  // Windows limits service names to 256 characters. At 300 the open and the display name query
  // each report 123, and the query returns an empty string.
  s.SetServiceName(std::string(300, 'x'));
  s.SetActiveService(true);
  EXPECT_FALSE(s.ActiveService());
  EXPECT_EQ(s.GetServiceDisplayName(std::string(300, 'x')), "");
  EXPECT_EQ(errors, (std::vector<int>{123, 123}));
  // The refused name leaves no trace: a valid query on the same component still works.
  EXPECT_EQ(s.GetServiceDisplayName("Lanman"), "Lanman display");
}

}  // namespace
