/*
 * Edits the stored account of one system in the shared table ConnectAs. ShowConnectAs copies the
 * selected entry's names into a TConnectAsSystem, FormCreate looks for an existing row and
 * switches the dialog from adding to updating, and the button handlers write or delete that row.
 * Each handler locates its row again, because the table's current record is shared with other
 * users of the data module.
 */
#include "console/connect_as_form.h"

#include <utility>

#include "console/form_parts.h"
#include "console/main_window.h"
#include "engine/database_module.h"

namespace console {

TForm25::TForm25(vcl::TComponent* owner, TConnectAsSystem system)
    : vcl::TForm(owner), system_(std::move(system)) {
  vcl::TFormLoader loading(*this);
  // Component names must be unique within an owner, so an empty name lets several of these dialogs
  // be open under the application at once.
  SetName("");
  SetCaption("Connect As Credentials");
  SetBorderStyle(vcl::TFormBorderStyle::bsDialog);
  SetBorderIcons({});
  SetPosition(vcl::TPosition::poScreenCenter);
  SetClientWidth(330);
  SetClientHeight(150);
  OnCreate = [this](vcl::TObject*) { FormCreate(); };
  OnClose = [](vcl::TObject*, vcl::TCloseAction& action) { action = vcl::TCloseAction::caFree; };

  GroupBox1 = parts::group(this, "GroupBox1", this, 8, 6, 314, 104, " Connect As ");
  Label1 = parts::label(this, "Label1", GroupBox1, 12, 22, "User Name:");
  Label2 = parts::label(this, "Label2", GroupBox1, 12, 48, "Password:");
  Label3 = parts::label(this, "Label3", GroupBox1, 12, 74, "Password (2):");
  Edit1 = parts::edit(this, "Edit1", GroupBox1, 100, 18, 200);
  Edit1->SetHint("Domain Name\\User Name");
  Edit1->SetShowHint(true);
  Edit2 = parts::edit(this, "Edit2", GroupBox1, 100, 44, 200);
  Edit2->SetPasswordChar('*');
  Edit3 = parts::edit(this, "Edit3", GroupBox1, 100, 70, 200);
  Edit3->SetPasswordChar('*');

  Button1 = parts::button(this, "Button1", this, 8, 118, 75, "Add");
  Button1->SetDefault(true);
  Button1->OnClick = [this](vcl::TObject*) { Button1Click(); };
  Button2 = parts::button(this, "Button2", this, 89, 118, 75, "Cancel");
  Button2->SetCancel(true);
  Button2->OnClick = [this](vcl::TObject*) { Button2Click(); };
  Button3 = parts::button(this, "Button3", this, 247, 118, 75, "Delete");
  Button3->SetVisible(false);
  Button3->OnClick = [this](vcl::TObject*) { Button3Click(); };

  SetVisible(true);
  loading.Finish();
}

void TForm25::FormCreate() {
  GroupBox1->SetCaption(" " + system_.caption + " ");
  if (!engine::Form20) return;
  db::TTable& rows = *engine::Form20->ConnectAs;
  // Without a row the dialog keeps its initial state: empty fields, "Add" and no "Delete". As an
  // example of the key, label CORP and caption \\SRV1 give CORP\\SRV1.
  if (!rows.Locate("ConectDomainServer", lookupKey())) return;
  Edit1->SetText(rows.FieldByName("ConnectAsUser").AsString());
  const std::string password = rows.FieldByName("ConnectAsPassword").AsString();
  // Filling both boxes lets the user change just the name: the comparison in Button1Click then
  // passes without retyping.
  Edit2->SetText(password);
  Edit3->SetText(password);
  // The caption is also the dialog's mode: Button1Click compares it with "Add", so the texts must
  // change together.
  Button1->SetCaption("Update");
  Button3->SetVisible(true);
}

void TForm25::Button1Click() {
  if (Edit2->Text() != Edit3->Text()) {
    vcl::MessageDlg(kPasswordsDiffer, vcl::TMsgDlgType::mtInformation, {vcl::TMsgDlgBtn::mbOK});
    Edit2->SetText("");
    Edit3->SetText("");
    Edit2->SetFocus();
    return;
  }
  if (!engine::Form20) return;
  db::TTable& rows = *engine::Form20->ConnectAs;
  // Writes the account fields and leaves the key alone. It has to run between Edit or Insert and
  // Post, while the record accepts changes.
  auto setAccount = [&] {
    rows.FieldByName("ConnectAsUser").SetAsString(Edit1->Text());
    rows.FieldByName("ConnectAsPassword").SetAsString(Edit2->Text());
  };
  if (Button1->Caption() == "Add") {
    const std::string key = system_.rowDomain + system_.caption;
    // A key that has a row already (stored from the monitored view under a
    // domain other than the label's) keeps its one row: the engine reads
    // only the first.
    if (rows.Locate("ConectDomainServer", key)) {
      rows.Edit();
    } else {
      rows.Insert();
      rows.FieldByName("ConectDomainServer").SetAsString(key);
      rows.FieldByName("ConnectAsServer").SetAsString(system_.caption);
      rows.FieldByName("ConnectAsDomain").SetAsString(system_.rowDomain);
    }
    setAccount();
    rows.Post();
    rows.FlushBuffers();
  } else if (rows.Locate("ConectDomainServer", lookupKey())) {
    rows.Edit();
    setAccount();
    rows.Post();
    rows.FlushBuffers();
  }
  Close();
}

void TForm25::Button2Click() {
  Close();
}

void TForm25::Button3Click() {
  if (engine::Form20) {
    db::TTable& rows = *engine::Form20->ConnectAs;
    if (rows.Locate("ConectDomainServer", lookupKey())) {
      // Asked only when there is a row to delete. Answering No keeps it, and the dialog closes
      // either way.
      if (vcl::MessageDlg(kDeleteCredentialsQuestion, vcl::TMsgDlgType::mtConfirmation,
                          vcl::mbYesNo) == vcl::mrYes)
        rows.Delete();
      rows.FlushBuffers();
    }
  }
  Close();
}

void ShowConnectAs() {
  if (!Form1) return;
  vcl::TListItem* selected = Form1->ActiveListView()->Selected();
  if (!selected) return;
  TConnectAsSystem system;
  system.caption = selected->Caption();
  system.domainLabel = Form1->Domaintxt->Caption();
  system.rowDomain =
      Form1->ActiveView == kMonitoredOnly ? firstDetail(*selected) : system.domainLabel;
  // No pointer is kept: the application owns the form, and its OnClose handler frees it.
  new TForm25(vcl::Application, std::move(system));
}

}  // namespace console
