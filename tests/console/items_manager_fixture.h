#pragma once
// The items manager in the program as Kelbrook builds it, on a model
// network: the Windows server SRV1 of domain DOM (primary controller DC1)
// and whatever a test adds. The manager is opened as the console's command
// does: the console disabled, the engine's device flag set, then the seam.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/counter_host_form.h"
#include "console/items_manager_form.h"
#include "console/items_manager_network.h"
#include "console/main_window.h"
#include "console/main_window_seams.h"
#include "console/preferences_form.h"
#include "engine/engine_window.h"
#include "tests/console/console_program_fixture.h"
#include "tests/support/winhost_model.h"

namespace console_testing {

class ItemsManagerProgram : public ConsoleProgram {
 protected:
  using Json = testing_support::WinHostModel::Json;

  void SetUp() override {
    ConsoleProgram::SetUp();
    model.addDomain("DOM", "DC1");
    Json& srv = model.addHost("SRV1", "DOM");
    srv["trust_current_user"] = "admin";
    srv["server_info"] = {{"major", 5}, {"minor", 0}, {"type", 0x9003}, {"comment", "File server"}};
    srv["time"] = {{"utc", 1700000000}, {"zone", -60}};
    model.write();
    console::Form9->CheckBox3->SetChecked(false);  // no repository question
  }
  void TearDown() override {
    closeManager();
    ConsoleProgram::TearDown();
  }

  // The manager for a Windows system selected in the network view.
  console::TForm2& openSystem(const std::string& caption = "\\\\SRV1",
                              const std::string& domain = "DOM") {
    select(console::kEntireNetwork, caption);
    console::Form1->Domaintxt->SetCaption(domain);
    return open(false, caption, domain);
  }
  console::TForm2& open(bool device, const std::string& caption, const std::string& domain) {
    engine::Engine->GenericDevice = device;
    console::Form1->SetEnabled(false);
    console::Seams.Dialogs.ItemsManager(device, caption, domain);
    ProcessMessages();
    EXPECT_NE(console::Form2, nullptr);
    return *console::Form2;
  }
  // OK, then the close timer until the window has gone.
  void closeManager() {
    if (!console::Form2) return;
    console::Form2->Button2->Click();
    PumpUntil([] { return console::Form2 == nullptr; });
  }

  static std::vector<std::string> journal(const std::string& kind) {
    std::vector<std::string> out;
    for (const Json& e : testing_support::WinHostModel::journal())
      if (e["kind"] == kind) out.push_back(e["details"].get<std::string>());
    return out;
  }
  // An item of the table: its fields from ServerDomainName on.
  static void addItem(const std::vector<std::string>& fields) {
    db::TTable& items = *engine::Form20->CurrentMonitoringItems;
    items.Append();
    for (size_t i = 0; i < fields.size(); ++i)
      items.Fields[static_cast<int>(i) + 1].SetAsString(fields[i]);
    items.Post();
  }

  testing_support::WinHostModel model;
};

// SRV1 answering on this computer's loopback, with the names its TCP/IP
// tab reads, and the tab's port probes cut short so that it fills quickly.
template <class Base>
class LoopbackSrv1 : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    auto& srv = this->model.host("SRV1");
    srv["address"] = "127.0.0.1";
    srv["registry"] = {{"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters",
                        {{"Hostname", "srv1"}, {"Domain", "dom.test"}}}};
    this->model.write();
    console::networkTabLimits().portProbeMs = 500;
  }
  void TearDown() override {
    Base::TearDown();
    console::networkTabLimits().portProbeMs = 21000;
  }
};

}  // namespace console_testing
