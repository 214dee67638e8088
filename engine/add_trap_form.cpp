/*
 * Builds the dialog in code, prefills it from the trap monitor's current row and inserts one row
 * into the SNMPData table. The constructor creates the controls and their handlers before it
 * finishes loading; FormCreate, run through OnCreate, fills the first two fields and enters the
 * modal loop. Button1Click checks that all four fields hold text before it touches the table, then
 * closes the form, which frees it.
 */
#include "engine/add_trap_form.h"

#include "engine/database_module.h"
#include "engine/trap_monitor_form.h"
#include "platform/db/table.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"

namespace engine {

namespace {
// Backspace reaches OnKeyPress as a character, so the filters below must let it through or it
// could not delete anything.
constexpr char kBackspace = 8;

bool isDigit(char key) {
  return key >= '0' && key <= '9';
}

// Drops any key the field does not take, with a beep.
void only(char& key, bool allowed) {
  if (allowed) return;
  // A key set to zero in OnKeyPress is dropped before the edit takes it.
  key = 0;
  vcl::Beep();
}
}  // namespace

TForm29::TForm29(vcl::TComponent* owner) : vcl::TForm(owner) {
  vcl::TFormLoader loading(*this);
  // Unnamed: one closed a moment ago may not be freed yet.
  SetName("");
  SetCaption("SNMP");
  SetBorderStyle(vcl::TFormBorderStyle::bsDialog);
  SetPosition(vcl::TPosition::poScreenCenter);
  SetClientWidth(360);
  SetClientHeight(190);
  OnCreate = [this](vcl::TObject*) { FormCreate(); };
  OnClose = [](vcl::TObject*, vcl::TCloseAction& action) { action = vcl::TCloseAction::caFree; };

  GroupBox1 = new vcl::TGroupBox(this);
  GroupBox1->SetName("GroupBox1");
  GroupBox1->SetParent(this);
  GroupBox1->SetBounds(8, 8, 344, 138);
  GroupBox1->SetCaption(" Add SNMP Trap ");
  const char* captions[] = {"Enterprise OID:", "Trap:", "Manufacturer:", "Description:"};
  vcl::TLabel** labels[] = {&Label1, &Label2, &Label3, &Label4};
  vcl::TEdit** edits[] = {&Edit1, &Edit2, &Edit3, &Edit4};
  for (int i = 0; i < 4; ++i) {
    // Rows sit 28 apart inside the group box: tops 22, 50, 78 and 106, so the last edit ends at
    // 127 of 138.
    const int top = 22 + i * 28;
    auto* label = new vcl::TLabel(this);
    label->SetName("Label" + std::to_string(i + 1));
    label->SetParent(GroupBox1);
    label->SetBounds(12, top + 3, 90, 16);
    label->SetCaption(captions[i]);
    *labels[i] = label;
    auto* edit = new vcl::TEdit(this);
    edit->SetName("Edit" + std::to_string(i + 1));
    edit->SetParent(GroupBox1);
    edit->SetBounds(106, top, 226, 21);
    edit->SetText("");
    *edits[i] = edit;
  }
  Edit1->OnKeyPress = [](vcl::TObject*, char& key) {
    only(key, isDigit(key) || key == '.' || key == kBackspace);
  };
  Edit2->OnKeyPress = [](vcl::TObject*, char& key) {
    only(key, isDigit(key) || key == kBackspace);
  };

  Button1 = new vcl::TButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(this);
  Button1->SetBounds(196, 156, 75, 25);
  Button1->SetCaption("Add");
  Button1->SetDefault(true);
  Button1->OnClick = [this](vcl::TObject*) { Button1Click(); };
  Button2 = new vcl::TButton(this);
  Button2->SetName("Button2");
  Button2->SetParent(this);
  Button2->SetBounds(277, 156, 75, 25);
  Button2->SetCaption("Cancel");
  Button2->SetCancel(true);
  Button2->OnClick = [this](vcl::TObject*) { Close(); };

  loading.Finish();
}

void TForm29::FormCreate() {
  // When Form28 is null both fields start empty; otherwise columns 3 and 4 of its grid must hold
  // the enterprise and the trap.
  if (TForm28* monitor = Form28) {
    const int row = monitor->SmartGrid1->GetRealRow();
    Edit1->SetText(monitor->SmartGrid1->GetCellEx(3, row));
    Edit2->SetText(monitor->SmartGrid1->GetCellEx(4, row));
  }
  ShowModal();
}

void TForm29::Button1Click() {
  const struct {
    vcl::TEdit* edit;
    const char* warning;
  } required[] = {{Edit1, "Enterpirse OID cannot be blank"},
                  {Edit2, "Trap cannot be blank"},
                  {Edit3, "Manufacture cannot be blank"},
                  {Edit4, "Description cannot be blank"}};
  // Checked in screen order: the first empty field gets the warning and the focus, and the dialog
  // stays open with nothing written.
  for (const auto& r : required) {
    if (!r.edit->Text().empty()) continue;
    vcl::MessageDlg(r.warning, vcl::TMsgDlgType::mtWarning, {vcl::TMsgDlgBtn::mbOK});
    r.edit->SetFocus();
    return;
  }
  db::TTable& table = *Form20->SNMPData;
  table.Insert();
  table.FieldByName("Manu").SetAsString(Edit3->Text());
  table.FieldByName("Enterprise").SetAsString(Edit1->Text());
  table.FieldByName("Trap").SetAsString(Edit2->Text());
  table.FieldByName("Descrp").SetAsString(Edit4->Text());
  table.FieldByName("UserAdded").SetAsString("True");
  table.Post();
  table.FlushBuffers();
  // Reached only once the row is posted: an exception above leaves the dialog open with its input.
  Close();
}

}  // namespace engine
