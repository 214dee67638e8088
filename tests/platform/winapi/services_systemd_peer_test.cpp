// This computer's services as systemd units, through the real bus library
// against python-dbusmock's systemd template on a private bus. The unit
// names exist nowhere else.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/winapi/last_error.h"
#include "platform/winapi/services.h"
#include "tests/peers/systemd_bus.h"
#include "tests/support/winhost_model.h"

namespace {

using testing_support::WinHostModel;
using namespace winapi;

// Runs the Win32 service calls against systemd units created on a private bus, so that names,
// states and errors can be compared with fixed values. SetUp writes the model, which picks systemd
// for services, then adds the units and opens the manager handle that the helpers and both tests
// use. One test reads the unit list and start types. The other sends controls before and after the
// model allows them, and checks both the state on the bus and the journal.
class SystemdServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The named entry overrides the "*" default, so services alone go to systemd.
    m.local()["backends"] = {{"*", "model"}, {"services", "systemd"}};
    m.write();
    // Each row gives unit name, description, active state and unit file state. The rows cover five
    // active states, an empty description, an empty file state, a socket that must stay out of the
    // service list, and a unit that is listed under a Windows name of its own.
    bus.addUnits({{"vtl-alpha-7f3.service", "Alpha of the test", "active", "enabled"},
                  {"vtl-beta-7f3.service", "Beta of the test", "inactive", "masked"},
                  {"vtl-gamma-7f3.service", "", "failed", "static"},
                  {"vtl-delta-7f3.service", "Delta", "activating", ""},
                  {"vtl-eps-7f3.service", "Eps", "deactivating", "disabled"},
                  {"vtl-sock-7f3.socket", "Not a service", "active", "enabled"},
                  {"snmptrapd.service", "Trap daemon", "active", "enabled"}});
    manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE);
    ASSERT_NE(manager, nullptr) << GetLastError();
  }
  void TearDown() override { CloseServiceHandle(manager); }

  // Lists the services of one state class in a single call. The buffer is meant to hold the whole
  // list: a partial answer makes the call return FALSE and fails the expectation. The result is
  // keyed by service name, so tests do not depend on the order of enumeration.
  std::map<std::string, ENUM_SERVICE_STATUSA> listed(DWORD state) {
    std::vector<char> buffer(65536);
    DWORD needed = 0, count = 0, resume = 0;
    auto* e = reinterpret_cast<ENUM_SERVICE_STATUSA*>(buffer.data());
    EXPECT_TRUE(EnumServicesStatusA(manager, SERVICE_WIN32, state, e,
                                    static_cast<DWORD>(buffer.size()), &needed, &count, &resume))
        << GetLastError();
    std::map<std::string, ENUM_SERVICE_STATUSA> out;
    for (DWORD i = 0; i < count; ++i) out[e[i].lpServiceName] = e[i];
    return out;
  }
  // Opens its own handle for each query, so the answer does not depend on the handle a test is
  // controlling. Failure gives 0, which equals no Win32 state, since those start at
  // SERVICE_STOPPED (1); a missing service therefore cannot pass a state comparison.
  DWORD stateOf(const char* name) {
    SC_HANDLE s = OpenServiceA(manager, name, SERVICE_QUERY_STATUS);
    SERVICE_STATUS st{};
    if (!s || !QueryServiceStatus(s, &st)) return 0;
    CloseServiceHandle(s);
    return st.dwCurrentState;
  }

  WinHostModel m;
  peers::SystemdBus bus;
  SC_HANDLE manager = nullptr;
};

TEST_F(SystemdServicesTest, ListsUnitsAsServices) {
  auto all = listed(SERVICE_STATE_ALL);
  std::map<std::string, std::pair<DWORD, std::string>> got;
  for (auto& [name, e] : all) got[name] = {e.ServiceStatus.dwCurrentState, e.lpDisplayName};
  // Six of the seven units appear, without their ".service" suffix; the socket does not. Both
  // "inactive" and "failed" count as stopped, and the two transitional states become the pending
  // ones.
  std::map<std::string, std::pair<DWORD, std::string>> want{
      {"vtl-alpha-7f3", {SERVICE_RUNNING, "Alpha of the test"}},
      {"vtl-beta-7f3", {SERVICE_STOPPED, "Beta of the test"}},
      {"vtl-gamma-7f3", {SERVICE_STOPPED, "vtl-gamma-7f3"}},  // no description: the key name
      {"vtl-delta-7f3", {SERVICE_START_PENDING, "Delta"}},
      {"vtl-eps-7f3", {SERVICE_STOP_PENDING, "Eps"}},
      {"SNMPTRAP", {SERVICE_RUNNING, "Trap daemon"}}};
  EXPECT_EQ(got, want);
  auto active = listed(SERVICE_ACTIVE);
  // SERVICE_ACTIVE means anything not stopped, so the pending units count too: alpha, delta, eps
  // and SNMPTRAP. Beta and gamma are left out.
  EXPECT_EQ(active.size(), 4u);
  EXPECT_TRUE(active.count("SNMPTRAP"));

  // Start types from UnitFileState; a unit without one is started on demand.
  std::map<std::string, DWORD> starts;
  // The last name is in lower case although the list shows SNMPTRAP: opening a service ignores
  // case.
  for (const char* name : {"vtl-alpha-7f3", "vtl-beta-7f3", "vtl-delta-7f3", "snmptrap"}) {
    SC_HANDLE s = OpenServiceA(manager, name, SERVICE_QUERY_CONFIG);
    ASSERT_NE(s, nullptr) << name;
    std::vector<char> buf(4096);
    DWORD needed = 0;
    auto* c = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buf.data());
    ASSERT_TRUE(QueryServiceConfigA(s, c, static_cast<DWORD>(buf.size()), &needed));
    starts[name] = c->dwStartType;
    CloseServiceHandle(s);
  }
  // "enabled" gives automatic start and "masked" gives disabled; delta, with an empty file state,
  // gives demand start.
  EXPECT_EQ(starts, (std::map<std::string, DWORD>{{"vtl-alpha-7f3", SERVICE_AUTO_START},
                                                  {"vtl-beta-7f3", SERVICE_DISABLED},
                                                  {"vtl-delta-7f3", SERVICE_DEMAND_START},
                                                  {"snmptrap", SERVICE_AUTO_START}}));
  EXPECT_EQ(OpenServiceA(manager, "vtl-nowhere-7f3", SERVICE_QUERY_STATUS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
}

TEST_F(SystemdServicesTest, StartAndStopOnlyWhenAllowed) {
  SC_HANDLE s = OpenServiceA(manager, "vtl-alpha-7f3", SERVICE_ALL_ACCESS);
  ASSERT_NE(s, nullptr);
  SERVICE_STATUS st{};
  // Without allow_service_control the call still reports success, but the unit keeps running and
  // the journal entry says "not run".
  EXPECT_TRUE(ControlService(s, SERVICE_CONTROL_STOP, &st));  // journaled only
  EXPECT_EQ(stateOf("vtl-alpha-7f3"), SERVICE_RUNNING);
  // Ends the test here if nothing was journaled, because the next check takes the last entry.
  ASSERT_FALSE(WinHostModel::journal().empty());
  EXPECT_NE(WinHostModel::journal().back()["details"].get<std::string>().find("not run"),
            std::string::npos);
  // A configuration change is refused outright, unlike the stop above, yet the attempt is
  // journaled.
  EXPECT_FALSE(ChangeServiceConfigA(s, SERVICE_NO_CHANGE, SERVICE_DISABLED, SERVICE_NO_CHANGE,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(WinHostModel::journal().back()["kind"], "service-config");

  // The handle opened before this write is used again below, so the permission has to be looked up
  // at the time of the call and not when the service is opened.
  m.local()["allow_service_control"] = true;
  m.write();
  EXPECT_TRUE(ControlService(s, SERVICE_CONTROL_STOP, &st));
  EXPECT_EQ(stateOf("vtl-alpha-7f3"), SERVICE_STOPPED);
  // The unit is already stopped now, so a second stop must fail instead of counting as done.
  EXPECT_FALSE(ControlService(s, SERVICE_CONTROL_STOP, &st));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);
  EXPECT_TRUE(StartServiceA(s, 0, nullptr));
  EXPECT_EQ(stateOf("vtl-alpha-7f3"), SERVICE_RUNNING);
  EXPECT_FALSE(StartServiceA(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_ALREADY_RUNNING);
  // The service is running again at this point, so the refusal concerns the pause control itself
  // and not the state.
  EXPECT_FALSE(ControlService(s, SERVICE_CONTROL_PAUSE, &st));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
  CloseServiceHandle(s);

  // The handle carries the start right, so the failure comes from the unit being masked.
  SC_HANDLE masked = OpenServiceA(manager, "vtl-beta-7f3", SERVICE_START);
  EXPECT_FALSE(StartServiceA(masked, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DISABLED);
  CloseServiceHandle(masked);
  std::vector<std::string> kinds;
  for (const auto& e : WinHostModel::journal()) kinds.push_back(e["kind"]);
  // These are the six calls made since the second write, failed ones included: two stops, two
  // starts, the pause and the start of the masked unit. The entries from before that write are no
  // longer in the journal.
  EXPECT_EQ(kinds, (std::vector<std::string>{"service-control", "service-control", "service-start",
                                             "service-start", "service-control", "service-start"}));
}

}  // namespace
