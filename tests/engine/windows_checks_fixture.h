#pragma once
// The real pass with the program's Windows checks over a fresh database and
// a model network: items are added with their Def1..Def5, a pass runs on the
// test's thread, and the alerts it raised are read back as
// "type: description". The counter host is a table of values the test sets.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/check_dispatch.h"
#include "engine/checks/windows_components.h"
#include "engine/monitoring_pass.h"
#include "platform/winapi/wnet.h"
#include "tests/engine/monitoring_test_host.h"
#include "tests/support/temp_dir.h"
#include "tests/support/winhost_model.h"
#include "winadmin/api_binding.h"

namespace monitoring_testing {

class WindowsTestHost : public TestHost {
 public:
  using TestHost::TestHost;
  std::map<std::string, double> counters;
  std::string defaultUser, defaultPassword;
  std::string storedUser;
  std::string DefaultLogonUser() override { return defaultUser; }
  std::string DefaultLogonPassword() override { return defaultPassword; }
  std::string TemporaryDriveLetter() override { return "T"; }
  void StoreLogonDetails(const std::string& user, const std::string&) override {
    storedUser = user;
  }
  bool counterValue(const std::string& path, double& value) override {
    auto it = counters.find(path);
    if (it == counters.end()) return false;
    value = it->second;
    return true;
  }
};

class WindowsCheckFixture {
 public:
  WindowsCheckFixture() {
    winapi::wnet::resetForTests();
    std::filesystem::create_directories(dir_.path() / "database");
    host = std::make_unique<WindowsTestHost>(dir_.str());
    host->monitorAlertingSystems = true;
    host->monitorAlertingItems = true;
    for (const char* type :
         {"Service", "Performance", "Process", "EventLog", "Disk", "LogFile", "External"})
      if (const engine::CheckRoutine* routine = engine::CheckRoutines().Find(type))
        host->checks.Register(type, *routine);
    winadmin::BindAll();
  }
  ~WindowsCheckFixture() {
    winadmin::ReleaseAll();
    winapi::wnet::resetForTests();
  }

  // An item of system <domain>\\<name>; returns its MonitorRef.
  std::string add(const std::string& name, const std::string& type,
                  const std::vector<std::string>& defs, const std::string& domain = "DOM") {
    std::vector<std::string> row{domain + "\\\\" + name, "\\\\" + name, domain, type};
    for (std::size_t i = 0; i < 5; ++i) row.push_back(i < defs.size() ? defs[i] : "-");
    db::TTable& t = *host->module->CurrentMonitoringItems;
    TestHost::addRow(t, row);
    t.Last();
    return t.FieldByName("MonitorRef").AsString();
  }
  // Credentials for one system.
  void connectAs(const std::string& name, const std::string& user, const std::string& password,
                 const std::string& domain = "DOM") {
    TestHost::addRow(*host->module->ConnectAs,
                     {domain + "\\\\" + name, "\\\\" + name, domain, user, password});
  }

  // Runs one pass; returns the alerts it raised, "type: description".
  std::vector<std::string> pass() {
    const std::size_t before = host->details.size();
    engine::RunMonitoringPass(*host);
    std::vector<std::string> alerts;
    for (std::size_t i = before; i < host->details.size(); ++i)
      alerts.push_back(host->details[i].alertType + ": " + host->details[i].description);
    return alerts;
  }

  testing_support::TempDir dir_;
  std::unique_ptr<WindowsTestHost> host;
};

}  // namespace monitoring_testing
