/*
 * Puts one row of the monitoring items table into a dialog and opens only some of its fields for
 * change. The constructor ties table, data source and edits together; FormCreate opens the table,
 * finds the row through the alert's reference and unlocks the details its type uses. From then on
 * the edits work on the table's current record, and the buttons decide whether it is posted,
 * dropped or deleted. They leave through Close, which brings FormClose to close the table and have
 * the form freed.
 */
#include "console/item_details_form.h"

#include <exception>

#include "console/form_parts.h"
#include "console/main_window_seams.h"
#include "engine/database_module.h"
#include "engine/engine_window.h"
#include "platform/db/table.h"
#include "platform/runtime/log.h"
#include "platform/vcl/data/data_source.h"
#include "platform/vcl/data/db_edits.h"

namespace console {

// The result counts from Detail 1 on: "TCP/IP" gives 3, so Detail 1 to 3 open and 4 and 5 stay
// locked. Names must match exactly, case included; "ping" gives 0.
int editableDetails(const std::string& monitorType) {
  for (const char* type : {"PING", "URL", "Disk", "LogFile"})
    if (monitorType == type) return 2;
  for (const char* type : {"TCP/IP", "Service", "Process", "SNMP", "External"})
    if (monitorType == type) return 3;
  for (const char* type : {"Performance", "EventLog"})
    if (monitorType == type) return 5;
  return 0;
}

TForm11::TForm11(vcl::TComponent* owner, db::TTable* alerts)
    : vcl::TForm(owner), alerts_(alerts) {
  vcl::TFormLoader loading(*this);
  SetName("");
  SetCaption("Monitoring Item Details ");
  SetBorderStyle(vcl::TFormBorderStyle::bsDialog);
  SetPosition(vcl::TPosition::poScreenCenter);
  SetClientWidth(400);
  SetClientHeight(292);
  OnCreate = [this](vcl::TObject*) { FormCreate(); };
  OnClose = [this](vcl::TObject*, vcl::TCloseAction& action) { FormClose(action); };

  MonitoringItem = new db::TTable(this);
  MonitoringItem->SetName("MonitoringItem");
  MonitoringItem->SetTableName("CurrentMonitoringItems.DB");
  // Entering edit mode counts as a change for the engine, as every write.
  auto touched = [](db::TTable*) { engine::bMonItemsChanged = true; };
  MonitoringItem->SetAfterEdit(touched);
  MonitoringItem->SetAfterInsert(touched);
  MonitoringItem->SetAfterPost(touched);
  MonitoringItem->SetAfterDelete(touched);
  DataSource1 = new vcl::TDataSource(this);
  DataSource1->SetName("DataSource1");
  DataSource1->SetDataSet(MonitoringItem);

  GroupBox1 = parts::group(this, "GroupBox1", this, 8, 8, 384, 244, " Monitoring Item Details ");
  const struct {
    const char* caption;
    const char* field;
    vcl::TDBEdit** edit;
  } fields[] = {{"System Name:", "ServerName", &DBEdit1},  {"Domain Name:", "DomainName", &DBEdit2},
                {"Monitoring Type:", "MonitorType", &DBEdit3}, {"Detail 1:", "Def1", &DBEdit4},
                {"Detail 2:", "Def2", &DBEdit5},            {"Detail 3:", "Def3", &DBEdit6},
                {"Detail 4:", "Def4", &DBEdit7},            {"Detail 5:", "Def5", &DBEdit8}};
  for (int i = 0; i < 8; ++i) {
    const std::string n = std::to_string(i + 1);
    // Rows stand 27 apart: the last, i = 7, starts at 22 + 189 = 211 and ends at 232, inside the
    // group's height of 244.
    const int top = 22 + 27 * i;
    parts::label(this, ("Label" + n).c_str(), GroupBox1, 12, top + 4, fields[i].caption);
    auto* edit = parts::make<vcl::TDBEdit>(this, ("DBEdit" + n).c_str(), GroupBox1, 112, top, 260,
                                           21);
    edit->SetDataSource(DataSource1);
    edit->SetDataField(fields[i].field);
    // Every field starts locked and grey; FormCreate unlocks by type, so an item of an unknown
    // type can be viewed but not changed here.
    edit->SetReadOnly(true);
    edit->SetColor(vcl::clBtnFace);
    *fields[i].edit = edit;
  }
  Button3 = parts::button(this, "Button3", this, 8, 260, 75, "Delete");
  Button3->OnClick = [this](vcl::TObject*) { Button3Click(); };
  Button2 = parts::button(this, "Button2", this, 236, 260, 75, "OK");
  Button2->SetDefault(true);
  Button2->OnClick = [this](vcl::TObject*) { Button2Click(); };
  Button1 = parts::button(this, "Button1", this, 317, 260, 75, "Cancel");
  Button1->SetCancel(true);
  Button1->OnClick = [this](vcl::TObject*) { Button1Click(); };
  SetVisible(true);
  loading.Finish();
}

void TForm11::FormCreate() {
  // Without an engine the path is empty and the table is looked for in "database\" relative to the
  // current directory.
  const std::string install = engine::Engine ? engine::Engine->InstallPath.get() : std::string();
  std::string ref;
  try {
    MonitoringItem->SetDatabaseName(install + "database\\");
    MonitoringItem->Open();
    // Read by position, so this depends on the column order of the alerts' view. If Open throws,
    // this line is not reached and ref stays empty.
    if (alerts_ && alerts_->Active()) ref = alerts_->Fields[9].AsString();
  } catch (const std::exception& e) {
    rtl::log::swallowed("Monitoring item details", e);
  }
  // All failures above end here too. The order matters: Locate is asked only of an open table and
  // with a reference to look for.
  if (ref.empty() || !MonitoringItem->Active() || !MonitoringItem->Locate("MonitorRef", ref)) {
    vcl::MessageDlg(kItemNotFound, vcl::TMsgDlgType::mtWarning, {vcl::TMsgDlgBtn::mbOK});
    // Release, not delete: the form is still inside its own event handler, and Release frees it
    // only once its handlers have finished.
    Release();
    return;
  }
  MonitoringItem->Edit();
  vcl::TDBEdit* details[] = {DBEdit4, DBEdit5, DBEdit6, DBEdit7, DBEdit8};
  const int editable = editableDetails(MonitoringItem->Fields[4].AsString());
  for (int i = 0; i < editable; ++i) {
    details[i]->SetReadOnly(false);
    details[i]->SetColor(vcl::clWindow);
  }
}

void TForm11::Button2Click() {
  try {
    // Post needs a record in edit or insert state. In browse state there is nothing to write and
    // OK simply closes.
    if (MonitoringItem->State() != db::TDataSetState::dsBrowse) MonitoringItem->Post();
  } catch (const std::exception& e) {
    rtl::log::swallowed("Monitoring item details: OK", e);
    return;
  }
  Close();
}

void TForm11::Button1Click() {
  Close();
}

void TForm11::Button3Click() {
  if (vcl::MessageDlg(kDeleteItemQuestion, vcl::TMsgDlgType::mtConfirmation,
                      {vcl::TMsgDlgBtn::mbYes, vcl::TMsgDlgBtn::mbNo}) != vcl::mrYes)
    return;
  try {
    // The row has been in edit mode since the dialog opened, so the pending edit is dropped before
    // the row is deleted.
    MonitoringItem->Cancel();
    MonitoringItem->Delete();
  } catch (const std::exception& e) {
    rtl::log::swallowed("Monitoring item details: Delete", e);
    return;
  }
  Close();
}

void TForm11::FormClose(vcl::TCloseAction& action) {
  // An edit not posted is dropped with the table object.
  MonitoringItem->Close();
  // Without caFree, closing would only hide the form and leave it in memory.
  action = vcl::TCloseAction::caFree;
}

void connectItemDetails() {
  // The pointer is not kept: the application object owns the form, and closing frees it.
  Seams.Dialogs.MonitoringItemDetails = [](db::TTable* alerts) {
    new TForm11(vcl::Application, alerts);
  };
}

}  // namespace console
