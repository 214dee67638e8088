/*
 * Runs the engine's trap listener and the console forms in one process and opens the items
 * manager's SNMP tab with its probe aimed at a chosen port. SetUp writes the model host before it
 * starts the listener, then hooks the listener's trace to count what comes in. openSnmpTab sets
 * the port before it shows the tab, because showing the tab sends the request. TearDown closes the
 * manager while the listener still exists.
 */
#pragma once
// The items manager's SNMP tab on the engine's trap listener: the program
// with the listener on a free port, the console's forms, and SRV1 of DOM at
// 127.0.0.1. answers_ counts the datagrams the listener receives.

#include <gtest/gtest.h>

#include "console/items_manager_form.h"
#include "console/main_window.h"
#include "console/main_window_seams.h"
#include "console/preferences_form.h"
#include "engine/trap_listener_form.h"
#include "net/snmp.h"
#include "tests/engine/trap_listener_fixture.h"

namespace console_testing {

class SnmpTab : public engine_testing::TrapListenerProgram {
 protected:
  void SetUp() override {
    TrapListenerProgram::SetUp();
    console::Form9 = new console::TForm9(vcl::Application);
    console::Form9->CheckBox3->SetChecked(false);
    console::Form1 = new console::TForm1(vcl::Application);
    console::Form1->timer1->SetEnabled(false);
    console::Form1->SetEnabled(true);
    model.addDomain("DOM", "DC1");
    Json& srv = model.addHost("SRV1", "DOM");
    srv["trust_current_user"] = "admin";
    srv["address"] = "127.0.0.1";
    srv["registry"] = {{"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters",
                        {{"Hostname", "srv1"}, {"Domain", ""}}}};
    model.write();
    agentPort_ = testing_support::freeUdpPort();
    startTrapMonitoring();
    ASSERT_NE(engine::Form30, nullptr);
    // The capture copies the handler already in place before the new one replaces it, so the
    // listener's own tracing goes on.
    engine::Form30->inetSNMP1->OnPDUTrace = [this, trace = engine::Form30->inetSNMP1->OnPDUTrace](
                                                vcl::TObject* sender, const std::string& pdu,
                                                const std::string& from) {
      trace(sender, pdu, from);
      // A trace without a source address is passed on but not counted.
      if (!from.empty()) ++answers_;
    };
  }
  void TearDown() override {
    if (console::Form2) {
      console::Form2->Button2->Click();
      PumpUntil([] { return console::Form2 == nullptr; });
    }
    console::Seams = {};
    TrapListenerProgram::TearDown();
  }
  using Json = testing_support::WinHostModel::Json;

  // A test passes agentPort_, or 0 to leave the request on the component's standard port.
  console::TForm2& openSnmpTab(int agentPort) {
    engine::Form30->inetSNMP1->SetRemotePort(static_cast<uint16_t>(agentPort));
    select(console::kEntireNetwork, "\\\\SRV1");
    console::Form1->Domaintxt->SetCaption("DOM");
    engine::Engine->GenericDevice = false;
    console::Form1->SetEnabled(false);
    console::Seams.Dialogs.ItemsManager(false, "\\\\SRV1", "DOM");
    ProcessMessages();
    console::TForm2& f = *console::Form2;
    f.pagecontrol1->SetActivePage(f.Tabs[console::kSnmp].Sheet);
    return f;
  }
  static void select(const char* mode, const std::string& caption) {
    console::TForm1& c = *console::Form1;
    // The mode is set first because ActiveListView picks the list by it.
    c.ActiveView = mode;
    vcl::TListView* view = c.ActiveListView();
    vcl::TListItem* item = view->Items()->Add();
    item->SetCaption(caption);
    view->SetSelected(item);
  }

  int agentPort_ = 0;
  int answers_ = 0;
};

}  // namespace console_testing
