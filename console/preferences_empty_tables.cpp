// The "Database" page: the connection's status and "Empty Selected Tables".

#include <exception>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "console/preferences_form.h"
#include "engine/database_module.h"
#include "platform/runtime/log.h"

namespace console {

void TForm9::showStatus(const std::string& text) {
  Label49->SetCaption(text);
  Label49->Repaint();
}

void TForm9::TabSheet6Show() {
  bool open = engine::Form20 && engine::Form20->Database1->Connected();
  Label49->SetCaption(open ? "Connected." : "Not Connected.");
}

void TForm9::SpeedButton4Click() {
  // Waiting for a pass services messages, so a second click can arrive.
  if (emptying_) return;
  engine::TForm20* module = engine::Form20;
  if (!module) return;
  if (vcl::MessageDlg(
          "Are you sure you want to Empty the selected tables. All data within the tables will be "
          "lost.",
          vcl::TMsgDlgType::mtWarning, vcl::mbYesNo) != vcl::mrYes)
    return;
  emptying_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{emptying_};

  // The order in which the choices are emptied; a choice may stand for
  // several tables.
  const std::vector<std::pair<vcl::TCheckBox*, std::vector<db::TTable*>>> choices = {
      {CheckBox8, {module->AlertingServers}},
      {CheckBox9, {module->CurrentMonitoringItems}},
      {CheckBox10, {module->ConnectAs}},
      {CheckBox11, {module->MaintenanceMode}},
      {CheckBox15, {module->SNMPData}},
      {CheckBox13, {module->SystemInfo}},
      {CheckBox12, {module->MonitoringItemsRepository, module->MonitoringItemsRepositoryItems}},
      {CheckBox17, {module->NotificationItemsRepository, module->NotificationItemsRepositoryItems}},
      {CheckBox16, {module->Notifications}},
  };

  showStatus("Closing database.");
  // A pass walking the tables finishes its walk first, and none starts
  // until the database is open again.
  PassTablesLock().LockServicing();
  std::unique_lock passes(PassTablesLock(), std::adopt_lock);

  // A step that fails stops the emptying (what follows a failed table is
  // left as it was) but never the reopening: the engine, the console and
  // the web console all need the database open.
  std::string failure;
  try {
    module->Database1->Close();
    showStatus("Database closed. Deleting database.");
    showStatus("Emptying Tables...");
    for (const auto& [box, tables] : choices) {
      if (!box->Checked()) continue;
      for (db::TTable* table : tables) table->EmptyTable();
    }
    showStatus("Tables Emptied.");
  } catch (const std::exception& e) {
    failure = e.what();
    rtl::log::error("Emptying the selected tables failed: " + failure);
  }
  showStatus("Opening database.");
  module->Button1->Click();
  passes.unlock();

  if (!module->Database1->Connected()) {
    // Open-all has said so and ends the program.
    showStatus("Not Connected.");
    return;
  }
  if (failure.empty()) {
    showStatus("Database open. Tables Emptied.");
    return;
  }
  showStatus("Database open. Tables not emptied.");
  vcl::MessageDlg("The selected tables could not all be emptied: " + failure,
                  vcl::TMsgDlgType::mtError, {vcl::TMsgDlgBtn::mbOK});
}

}  // namespace console
