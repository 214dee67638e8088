#pragma once
// The console's model network with alerts of its own: two systems of
// OFFICE with open and accepted alerts, their items' alert marks, one mark
// missing; and the windows the tests open found among the forms.

#include <string>
#include <vector>

#include "console/alert_details_forms.h"
#include "console/alert_history_form.h"
#include "console/system_alerts_form.h"
#include "platform/vcl/application.h"
#include "tests/console/console_network_fixture.h"

namespace console_testing {

class AlertDialogs : public ConsoleNetwork {
 protected:
  // Item references; the alert references are the rows' own.
  static constexpr const char* kMailService = "31";  // MAILHOST, open, marked
  static constexpr const char* kMailPing = "30";     // MAILHOST, accepted before
  static constexpr const char* kOldDisk = "41";      // OLDBOX, open, marked
  static constexpr const char* kMailDisk = "32";     // MAILHOST, open, mark missing

  void SetUp() override {
    ConsoleNetwork::SetUp();
    engine::Form20->AlertingServers->EmptyTable();
    engine::Form20->AlertingServers->Open();
    alert("\\\\MAILHOST", "11:00:00", "Service", "Service \"SMTPSVC\" is not running", "False",
          kMailService);
    alert("\\\\MAILHOST", "09:00:00", "PING", "Request timed out", "True", kMailPing, false);
    alert("\\\\OLDBOX", "11:05:00", "Disk", "Free space on C: below 10%", "False", kOldDisk);
    alert("\\\\MAILHOST", "11:10:00", "Disk", "Free space on D: below 5%", "False", kMailDisk,
          false);
  }

  void TearDown() override {
    console::Seams.Dialogs.MonitoringItemDetails = nullptr;
    // Windows a test left open go with it.
    ProcessMessages();
    auto leftOver = [] {
      for (int i = 0; i < vcl::Screen->FormCount(); ++i) {
        vcl::TCustomForm* f = vcl::Screen->Forms(i);
        if (dynamic_cast<console::TAlertDetailsForm*>(f) || dynamic_cast<console::TForm26*>(f) ||
            dynamic_cast<console::TForm35*>(f))
          return f;
      }
      return static_cast<vcl::TCustomForm*>(nullptr);
    };
    while (vcl::TCustomForm* f = leftOver()) f->Free();
    ConsoleNetwork::TearDown();
  }

  // An alert of OFFICE's system (and its item's mark).
  static void alert(const std::string& system, const std::string& time, const std::string& type,
                    const std::string& text, const std::string& accepted,
                    const std::string& itemRef, bool withMark = true,
                    const std::string& domain = "OFFICE") {
    addRow(*engine::Form20->AlertingServers,
           {domain + system, system, domain, time, "12/12/2026", type, text, accepted, itemRef});
    if (withMark) addRow(*engine::Form20->AlertingMonitors, {itemRef});
  }

  // Field of every row of table, in table order.
  static std::vector<std::string> column(db::TTable& table, const char* field) {
    std::vector<std::string> values;
    for (table.First(); !table.Eof(); table.Next())
      values.push_back(table.FieldByName(field).AsString());
    return values;
  }
  // "item:Accepted" of every alert.
  static std::vector<std::string> acceptance() {
    std::vector<std::string> out;
    db::TTable& alerts = *engine::Form20->AlertingServers;
    for (alerts.First(); !alerts.Eof(); alerts.Next())
      out.push_back(alerts.FieldByName("AlertMonitorRef").AsString() + ":" +
                    alerts.FieldByName("Accepted").AsString());
    return out;
  }
  static std::vector<std::string> marks() {
    return column(*engine::Form20->AlertingMonitors, "monitemref");
  }

  // The open form of class T, else nullptr.
  template <class T>
  static T* openForm() {
    for (int i = 0; i < vcl::Screen->FormCount(); ++i)
      if (auto* form = dynamic_cast<T*>(vcl::Screen->Forms(i))) return form;
    return nullptr;
  }

  // The console's alert panel as the pass leaves it after an alert.
  void fillAlertPanel() {
    form->label19->SetCaption("\\\\MAILHOST");
    form->label20->SetCaption("12/12/2026 11:00:00");
    form->Label12->SetCaption("Service");
    form->Memo1->SetText("not running");
    form->Panel13->SetColor(vcl::clRed);
    form->Panel14->SetColor(vcl::clRed);
  }
  void expectAlertPanelCleared() {
    for (vcl::TLabel* l : {form->label19, form->label20, form->Label12})
      EXPECT_EQ(l->Caption(), "-") << l->Name();
    EXPECT_EQ(form->Memo1->Text(), "-");
    EXPECT_EQ(form->Panel13->Color(), vcl::clWindow);
    EXPECT_EQ(form->Panel14->Color(), vcl::clWindow);
  }

  // The monitored view, with entry selected, as the console shows it.
  void selectMonitored(const std::string& caption) {
    form->MonitoredSystems1->Click();
    ProcessMessages();
    form->ShowMonitoredSystems();
    select(form->MonitoredServerView, caption);
    form->Domaintxt->SetCaption("OFFICE");
  }
};

}  // namespace console_testing
