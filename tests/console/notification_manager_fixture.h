#pragma once
// The notification manager in the program as Kelbrook builds it: the engine
// window, the database module on a fresh database, the preferences form and
// the console main window, so the manager is opened as the console opens it
// and its rows are read back from the database module's "Notifications".

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "console/auto_fields_form.h"
#include "console/email_address_form.h"
#include "console/main_window.h"
#include "console/notification_manager_form.h"
#include "console/notification_repository_form.h"
#include "console/preferences_form.h"
#include "console/server_name_form.h"
#include "engine/notification_dispatch.h"
#include "tests/console/console_program_fixture.h"
#include "tests/console/notification_settings_print.h"
#include "winadmin/api_binding.h"

namespace console_testing {

using Fields = std::vector<std::string>;

// A row as its fourteen fields, key first.
inline Fields flat(const engine::NotificationRow& row) {
  Fields f{row.domainServer, row.server, row.domain, row.type};
  f.insert(f.end(), row.def.begin(), row.def.end());
  return f;
}

// A row of the "Default" set: its type and its first parameters (the rest
// empty).
inline Fields defaultRow(const std::string& type, const std::vector<std::string>& defs) {
  Fields f{"Default", "Default", "Default", type};
  f.insert(f.end(), defs.begin(), defs.end());
  f.resize(14);
  return f;
}

class NotificationManagerTest : public ConsoleProgram {
 protected:
  void TearDown() override {
    closeManager();
    ConsoleProgram::TearDown();
  }

  // "Default Notifications..." in the console's Tools menu.
  console::TForm10& openDefault() {
    console::Form1->DefaultNotifications1->Click();
    EXPECT_NE(console::Form10, nullptr);
    return *console::Form10;
  }
  // The manager for the selected entry of a view, opened as the console's
  // command does: the flag off, the console disabled, then the seam.
  console::TForm10& openSelected() {
    console::Form1->DefaultNotification = false;
    console::Form1->SetEnabled(false);
    console::Seams.Dialogs.NotificationManager();
    EXPECT_NE(console::Form10, nullptr);
    return *console::Form10;
  }
  // The entry dialogs of a type the manager has open, newest last.
  template <class T>
  static std::vector<T*> open(console::TForm10& manager) {
    std::vector<T*> found;
    for (int i = 0; i < manager.ComponentCount(); ++i)
      if (auto* form = dynamic_cast<T*>(manager.Components(i)); form && form->Visible())
        found.push_back(form);
    return found;
  }
  template <class T>
  static T& newest(console::TForm10& manager) {
    std::vector<T*> forms = open<T>(manager);
    if (forms.empty()) throw std::runtime_error("no entry dialog open");
    return *forms.back();
  }

  // OK, answering the repository question (asked for a new set while the
  // preference is on) with No.
  void save(console::TForm10& form) {
    if (form.OK->Caption() == "OK" && console::Form9->CheckBox4->Checked())
      ExpectMessageBox("Notification Items Repository", vcl::mrNo);
    form.OK->Click();
    ProcessMessages();
  }
  void closeManager() {
    if (console::Form10) console::Form10->Close();
    ProcessMessages();
  }

  static std::vector<Fields> stored() {
    std::vector<Fields> rows;
    for (const auto& row : engine::notificationRows(*engine::Form20->Notifications))
      rows.push_back(flat(row));
    return rows;
  }
  // A monitoring item: its fields from ServerDomainName on.
  static void addItem(const Fields& fields) {
    db::TTable& items = *engine::Form20->CurrentMonitoringItems;
    items.Append();
    for (size_t i = 0; i < fields.size(); ++i)
      items.Fields[static_cast<int>(i) + 1].SetAsString(fields[i]);
    items.Post();
  }
  static void store(const Fields& fields) {
    db::TTable& t = *engine::Form20->Notifications;
    t.Append();
    for (int i = 0; i < 14; ++i) t.Fields[i + 1].SetAsString(fields[static_cast<size_t>(i)]);
    t.Post();
  }
};

}  // namespace console_testing
