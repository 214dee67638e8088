#pragma once
// The monitoring items wizard in the program as Kelbrook builds it (engine
// window, database module, preferences form, console main window), opened
// as the console opens it, with short time limits, and model hosts whose
// registry gives the names the inspection resolves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/items_wizard_form.h"
#include "console/main_window.h"
#include "console/preferences_form.h"
#include "tests/engine/engine_program_fixture.h"
#include "tests/support/winhost_model.h"
#include "winadmin/api_binding.h"

namespace console_testing {

using testing_support::WinHostModel;

inline const char* kTcpipKey = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";

// A reachable model host that trusts the current user, with the names of
// its registry's Tcpip parameters (none when hostName is empty).
inline WinHostModel::Json& tcpipHost(WinHostModel& model, const std::string& name,
                                     const std::string& hostName, const std::string& domain = "") {
  WinHostModel::Json& h = model.addHost(name, "DOM");
  h["trust_current_user"] = "admin";
  if (!hostName.empty()) {
    WinHostModel::Json values = {{"Hostname", hostName}};
    if (!domain.empty()) values["Domain"] = domain;
    h["registry"] = {{kTcpipKey, values}};
  }
  return h;
}

// A service entry of the model: name, running or stopped.
inline WinHostModel::Json service(const std::string& name, bool running) {
  return {{"name", name}, {"display", name}, {"type", 16}, {"state", running ? 4 : 1}};
}

// A performance object of the model with counters and, when given,
// instances.
inline WinHostModel::Json perfObject(const std::string& name, const std::vector<std::string>& counters,
                                     const std::vector<std::string>& instances = {}) {
  WinHostModel::Json o = {{"name", name}, {"counters", WinHostModel::Json::array()}};
  for (const std::string& c : counters) o["counters"].push_back({{"name", c}, {"value", 1}});
  if (!instances.empty()) {
    o["instances"] = WinHostModel::Json::array();
    for (const std::string& i : instances) o["instances"].push_back({{"name", i}});
  }
  return o;
}

// count records for an event log of the model.
inline WinHostModel::Json records(int count) {
  WinHostModel::Json list = WinHostModel::Json::array();
  for (int i = 0; i < count; ++i) list.push_back({{"source", "Test"}, {"event_id", 1}});
  return list;
}

class ItemsWizardTest : public engine_testing::EngineProgram {
 protected:
  void SetUp() override {
    EngineProgram::SetUp();
    winadmin::BindAll();  // as the program does at its start
    engine::Form20->Button1->Click();
    console::Form9 = new console::TForm9(vcl::Application);
    console::Form1 = new console::TForm1(vcl::Application);
    console::Form1->timer1->SetEnabled(false);
    console::Form1->SetEnabled(true);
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
    console::Seams = {};
    EngineProgram::TearDown();
  }

  // The wizards that exist (shown or closing), oldest first.
  static std::vector<console::TForm36*> wizards() {
    std::vector<console::TForm36*> found;
    for (int i = 0; i < vcl::Application->ComponentCount(); ++i)
      if (auto* w = dynamic_cast<console::TForm36*>(vcl::Application->Components(i)))
        found.push_back(w);
    return found;
  }

  // Selects an entry of the caption in the view of mode (making it), with
  // the first detail given.
  static vcl::TListItem* select(const char* mode, const std::string& caption,
                                const std::string& firstDetail = "") {
    console::TForm1& c = *console::Form1;
    c.ActiveView = mode;
    vcl::TListView* view = c.ActiveListView();
    vcl::TListItem* item = view->FindCaption(0, caption, false, true, false);
    if (!item) {
      item = view->Items()->Add();
      item->SetCaption(caption);
      if (!firstDetail.empty()) item->SubItems()->Add(firstDetail);
    }
    view->SetSelected(item);
    return item;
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
    ASSERT_TRUE(PumpUntil([&] { return !w.Scanning() && w.Button1->Enabled(); }, 60000));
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
