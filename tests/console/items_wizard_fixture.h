#pragma once
// The monitoring items wizard in the console as Kelbrook builds it, opened
// as the console opens it, with short time limits, and model hosts whose
// registry gives the names the inspection resolves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/items_wizard_form.h"
#include "tests/console/console_program_fixture.h"
#include "tests/support/winhost_model.h"

namespace console_testing {

using testing_support::WinHostModel;

inline const char* kTcpipKey = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";

// A reachable model host that trusts the current user, whose registry's
// Tcpip parameters hold hostName and no "Domain" (nothing when hostName is
// empty): its lookup never leaves the machine.
inline WinHostModel::Json& tcpipHost(WinHostModel& model, const std::string& name,
                                     const std::string& hostName) {
  WinHostModel::Json& h = model.addHost(name, "DOM");
  h["trust_current_user"] = "admin";
  if (!hostName.empty()) h["registry"] = {{kTcpipKey, {{"Hostname", hostName}}}};
  return h;
}

// A service entry of the model: name, running or stopped.
inline WinHostModel::Json service(const std::string& name, bool running) {
  return {{"name", name}, {"display", name}, {"type", 16}, {"state", running ? 4 : 1}};
}

// A performance object of the model with counters and, when given,
// instances.
inline WinHostModel::Json perfObject(const std::string& name,
                                     const std::vector<std::string>& counters,
                                     const std::vector<std::string>& instances = {}) {
  WinHostModel::Json o = {{"name", name}, {"counters", WinHostModel::Json::array()}};
  for (const std::string& c : counters) o["counters"].push_back({{"name", c}, {"value", 1}});
  if (!instances.empty()) {
    o["instances"] = WinHostModel::Json::array();
    for (const std::string& i : instances) o["instances"].push_back({{"name", i}});
  }
  return o;
}

// An event log of the model with count records.
inline WinHostModel::Json records(int count) {
  WinHostModel::Json list = WinHostModel::Json::array();
  for (int i = 0; i < count; ++i) list.push_back({{"source", "Test"}, {"event_id", 1}});
  return list;
}

class ItemsWizardTest : public ConsoleProgram {
 protected:
  void SetUp() override {
    ConsoleProgram::SetUp();
    console::ItemsWizardLimits& limits = console::itemsWizardLimits();
    limits.pingSettleMs = 0;
    limits.pingTimeoutSeconds = 1;
    limits.portWaitMs = 3000;
    limits.lookupWaitMs = 3000;
  }
  void TearDown() override {
    for (console::TForm36* w : wizards()) w->Free();
    console::ItemsWizardLimits& limits = console::itemsWizardLimits();
    limits.pingSettleMs = 5000;
    limits.pingTimeoutSeconds = 10;
    limits.portWaitMs = 21000;
    limits.lookupWaitMs = 30000;
    ConsoleProgram::TearDown();
  }

  // The wizards that exist (shown or closing), oldest first.
  static std::vector<console::TForm36*> wizards() {
    std::vector<console::TForm36*> found;
    for (int i = 0; i < vcl::Application->ComponentCount(); ++i)
      if (auto* w = dynamic_cast<console::TForm36*>(vcl::Application->Components(i)))
        found.push_back(w);
    return found;
  }

  // The wizard for system (domain "DOM"), opened from the pop-up menu of
  // the Entire Network view.
  console::TForm36& open(const std::string& system) {
    select(console::kEntireNetwork, system);
    console::Form1->Domaintxt->SetCaption("DOM");
    // As the pop-up enables it for a Windows system.
    console::Form1->MonitoringItemsWizard1->SetEnabled(true);
    const size_t before = wizards().size();
    console::Form1->MonitoringItemsWizard1->Click();
    std::vector<console::TForm36*> now = wizards();
    if (now.size() != before + 1) throw std::runtime_error("no wizard opened");
    return *now.back();
  }

  // Start -> Inspect -> the scan, to its end.
  void inspect(console::TForm36& w) {
    if (w.Panel3->Visible()) w.Button1->Click();
    ASSERT_TRUE(w.Panel4->Visible());
    w.Button1->Click();
    // The run's last step enables Next, then Back: both are awaited.
    ASSERT_TRUE(PumpUntil(
        [&] { return !w.Scanning() && w.Button1->Enabled() && w.Button2->Enabled(); }, 60000));
  }

  // The flags that are set, in catalogue order.
  static std::vector<console::WizardFlag> setFlags(const console::TForm36& w) {
    std::vector<console::WizardFlag> set;
    for (const console::CatalogueEntry& e : console::ItemsWizardCatalogue())
      if (w.Flags[e.flag]) set.push_back(e.flag);
    return set;
  }
};

}  // namespace console_testing
