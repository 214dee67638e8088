#pragma once
// The repository panel over the model network (console_network_fixture.h)
// with two stored templates:
//
//   "Web servers" (monitoring): PING, TCP/IP port 80, Service W3SVC,
//     External (never copied), SNMP
//   "Mail alerts" (notification): Email twice, WAV, MAPI (never copied)
//
// ALPHA's registry names it "localhost" (no domain), which this machine's
// hosts file resolves, and lets the current user read it. Drops go through
// vcl::DragAndDrop from the panel's list onto a view's entry.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/resolving_window.h"
#include "platform/vcl/drag.h"
#include "tests/console/console_network_fixture.h"

namespace console_testing {

inline const char* kTcpipParameters = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";

class TemplateDrop : public ConsoleNetwork {
 protected:
  using Rows = std::vector<std::vector<std::string>>;

  void SetUp() override {
    ConsoleNetwork::SetUp();
    setTcpipNames("ALPHA", "localhost", "");
    model.write();
    engine::TForm20& m = *engine::Form20;
    addRow(*m.MonitoringItemsRepository, {"Web servers", "IIS boxes"});
    for (const std::vector<std::string>& row : std::vector<std::vector<std::string>>{
             {"Web servers", "PING", "Variable", "500", "-", "-", "-"},
             {"Web servers", "TCP/IP", "Variable", "Variable", "80", "-", "-"},
             {"Web servers", "Service", "W3SVC", "World Wide Web Publishing", "Running", "-", "-"},
             {"Web servers", "External", "check.sh", "0", "-", "-", "-"},
             {"Web servers", "SNMP", "Variable", "public", "1.3.6.1.2.1.1.3.0", "100", "-"},
             {"Other", "PING", "Variable", "900", "-", "-", "-"}})
      addRow(*m.MonitoringItemsRepositoryItems, row);
    addRow(*m.NotificationItemsRepository, {"Mail alerts", "to the admins"});
    for (const std::vector<std::string>& row : std::vector<std::vector<std::string>>{
             {"Mail alerts", "Email", "first@x", "s1", "Plain", "b1", "", "", "", "", "", "f1"},
             {"Mail alerts", "Email", "second@x", "s2", "HTML", "b2", "5", "6", "7", "8", "9",
              "f2"},
             {"Mail alerts", "WAV", "ding.wav", "3", "True", "x", "", "", "", "", "", ""},
             {"Mail alerts", "MAPI", "m@x", "", "", "", "", "", "", "", "", ""}})
      addRow(*m.NotificationItemsRepositoryItems, row);
    form->LoadRepository();
    // Every lookup's end, counted.
    net::TinetIPInfo& lookup = *form->inetIPInfo1;
    auto complete = lookup.OnRequestComplete;
    lookup.OnRequestComplete = [this, complete](vcl::TObject* s, int id, int status,
                                                const std::string& text) {
      ++lookups;
      complete(s, id, status, text);
    };
    auto error = lookup.OnError;
    lookup.OnError = [this, error](vcl::TObject* s, int code, const std::string& text) {
      ++lookups;
      error(s, code, text);
    };
  }
  void TearDown() override {
    console::Seams.Dialogs = {};
    if (console::Form34) console::Form34->Free();
    ConsoleNetwork::TearDown();
  }

  void setTcpipNames(const std::string& host, const std::string& hostName,
                     const std::string& domain) {
    Json& h = model.host(host);
    h["trust_current_user"] = "user";
    h["registry"] = {{kTcpipParameters, {{"Hostname", hostName}, {"Domain", domain}}}};
  }

  // Drags the template named from its list onto the entry of view; true
  // when the view took the drop.
  bool drop(vcl::TListView* list, const std::string& name, vcl::TListView* view,
            const std::string& caption) {
    select(list, name);
    vcl::TListItem* target = entry(view, caption);
    if (!target) {
      ADD_FAILURE() << "no entry " << caption;
      return false;
    }
    const vcl::TRect r = target->DisplayRect();
    const bool taken =
        vcl::DragAndDrop(*list, *view, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    ProcessMessages();
    return taken;
  }
  void showMonitored() {
    form->MonitoredSystems1->Click();
    ProcessMessages();
    form->RefreshServerView();
    ProcessMessages();
  }

  // The items of a system key: "type|def1|...|def5".
  static std::vector<std::string> itemsOf(const std::string& key) {
    std::vector<std::string> out;
    for (const auto& row :
         engine::Form20->CurrentMonitoringItems->Rows({1, 2, 3, 4, 5, 6, 7, 8, 9}))
      if (row[0] == key)
        out.push_back(row[3] + "|" + row[4] + "|" + row[5] + "|" + row[6] + "|" + row[7] + "|" +
                      row[8]);
    return out;
  }

  int lookups = 0;
};

}  // namespace console_testing
