// This computer's real systemd, read only: the services the layer lists are
// the service units systemctl lists, in the same states. Runs only where
// PID 1 is systemd; controls nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/winapi/last_error.h"
#include "platform/winapi/services.h"
#include "platform/winapi/systemd_units.h"
#include "tests/support/winhost_model.h"

namespace {

using namespace winapi;

TEST(SystemdRoot, ListMatchesSystemctl) {
  struct stat st {};
  if (lstat("/run/systemd/system/", &st) != 0) GTEST_SKIP() << "PID 1 is not systemd";
  testing_support::WinHostModel m;
  m.local()["backends"] = {{"*", "model"}, {"services", "linux"}};
  m.write();

  std::map<std::string, DWORD> expected;
  if (FILE* p = popen("systemctl list-units --type=service --all --plain --no-legend", "r")) {
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
      std::istringstream in(line);
      std::string unit, load, active;
      in >> unit;
      if (unit == "\u25cf") in >> unit;  // the mark of a failed or missing unit
      in >> load >> active;
      std::string key = systemd_units::keyNameOfUnit(unit);
      if (!key.empty()) expected[key] = systemd_units::stateOfActiveState(active);
    }
    pclose(p);
  }
  ASSERT_FALSE(expected.empty());

  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
  ASSERT_NE(manager, nullptr) << GetLastError();
  std::map<std::string, DWORD> listed;
  DWORD resume = 0;
  for (;;) {
    std::vector<char> buffer(16384);
    DWORD needed = 0, count = 0;
    auto* e = reinterpret_cast<ENUM_SERVICE_STATUSA*>(buffer.data());
    BOOL ok = EnumServicesStatusA(manager, SERVICE_WIN32, SERVICE_STATE_ALL, e,
                                  static_cast<DWORD>(buffer.size()), &needed, &count, &resume);
    for (DWORD i = 0; i < count; ++i) listed[e[i].lpServiceName] = e[i].ServiceStatus.dwCurrentState;
    if (ok) break;
    ASSERT_EQ(GetLastError(), ERROR_MORE_DATA);
  }
  CloseServiceHandle(manager);
  // Units may change state between the two readings; their names do not.
  std::vector<std::string> a, b;
  for (auto& [k, v] : expected) a.push_back(k);
  for (auto& [k, v] : listed) b.push_back(k);
  EXPECT_EQ(a, b);
  int differing = 0;
  for (auto& [k, v] : expected) differing += listed.count(k) && listed[k] != v;
  EXPECT_LE(differing, 2);
}

}  // namespace
