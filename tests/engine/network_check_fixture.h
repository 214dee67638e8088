#pragma once
// The real pass with the program's network checks over a fresh database:
// items are added with their Def1..Def5, a pass runs on the test's thread,
// and the alerts it raised are read back as "type: description".

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/check_dispatch.h"
#include "engine/monitoring_pass.h"
#include "tests/engine/monitoring_test_host.h"
#include "tests/support/temp_dir.h"

namespace monitoring_testing {

class NetworkCheckFixture {
 public:
  NetworkCheckFixture() {
    std::filesystem::create_directories(dir_.path() / "database");
    host = std::make_unique<TestHost>(dir_.str());
    // Each pass checks every item, whatever the last one raised.
    host->monitorAlertingSystems = true;
    host->monitorAlertingItems = true;
    for (const char* type : {"PING", "TCP/IP", "URL", "SNMP"})
      if (const engine::CheckRoutine* routine = engine::CheckRoutines().Find(type))
        host->checks.Register(type, *routine);
  }

  // An item of system DOM\\<name>; returns its MonitorRef.
  std::string add(const std::string& name, const std::string& type,
                  const std::vector<std::string>& defs) {
    std::vector<std::string> row{"DOM\\\\" + name, "\\\\" + name, "DOM", type};
    for (std::size_t i = 0; i < 5; ++i) row.push_back(i < defs.size() ? defs[i] : "-");
    db::TTable& t = *host->module->CurrentMonitoringItems;
    TestHost::addRow(t, row);
    t.Last();
    return t.FieldByName("MonitorRef").AsString();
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
  std::unique_ptr<TestHost> host;
};

}  // namespace monitoring_testing
