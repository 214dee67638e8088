// The add-item dialogs' shared frame and the service, counter, process and
// event dialogs.

#include "console/add_item_dialogs.h"

#include "console/form_parts.h"
#include "console/items_manager_form.h"

namespace console {

using vcl::TObject;

// ---- the frame ---------------------------------------------------------------------------

void TAddItemDialog::BeginFrame(const char* caption, const char* groupCaption, int clientWidth,
                                int clientHeight) {
  parts::entryDialogFrame(*this, caption, clientWidth, clientHeight);
  // With no border icons the title bar offers no close box, leaving the dialog's own buttons as
  // the visible way out.
  SetBorderIcons({});
  // Fill has to come first, because ShowModal does not return until the dialog is closed.
  OnCreate = [this](TObject*) {
    Fill();
    ShowModal();
  };
  // Sizes follow from the client area. For the 360 by 172 service dialog the group is 344 by 120,
  // and the buttons start at 196, 136, just below it.
  GroupBox1 = parts::group(this, "GroupBox1", this, 8, 8, clientWidth - 16, clientHeight - 52,
                           groupCaption);
  parts::addAndCancel(*this, clientWidth - 164, clientHeight - 36, Button1, Button2,
                      [this] { AddClick(); });
}

// The constructors call this last, once the controls that Fill writes to have been made.
void TAddItemDialog::EndFrame(vcl::TFormLoader& loading) {
  loading.Finish();
}

// The result is always true, so that a caller can chain it after its test with && and return from
// the same statement: the message appears only if the test found the field empty.
bool TAddItemDialog::Refuse(vcl::TWinControl* field, const std::string& text) {
  vcl::MessageDlg(text, vcl::TMsgDlgType::mtInformation, {vcl::TMsgDlgBtn::mbOK});
  // SetFocus raises an exception on a control that cannot take the focus, hence the question
  // first.
  if (field->CanFocus()) field->SetFocus();
  return true;
}

// The order of the definitions is fixed by the monitor type, and each AddClick must keep to its
// own. Without Form2 no row is written, but the dialog still closes.
void TAddItemDialog::WriteRow(const std::string& monitorType,
                              const std::vector<std::string>& defs) {
  if (Form2) Form2->AddItemRow(monitorType, defs);
  Close();
}

// The key is passed by reference, so the helper can alter what the edit box goes on to receive.
void TAddItemDialog::DigitKeyPress(char& key) {
  parts::digitKeyPress(key);
}

// The star, the wildcard of the event dialog, is let through untouched; every other key falls
// under the digit rule.
void TAddItemDialog::DigitOrStarKeyPress(char& key) {
  if (key == '*') return;
  parts::digitKeyPress(key);
}

// Used when the user leaves a number field, so an emptied one falls back to 1. Any other text, 0
// included, stays as typed.
void TAddItemDialog::OneWhenEmpty(vcl::TEdit* edit) {
  if (edit->Text().empty()) edit->SetText("1");
}

// Without Form2 the entries are still added, only without an image list to draw from.
void FillEventTypes(vcl::TComboBoxEx& combo) {
  if (Form2) combo.SetImages(Form2->imlTree);
  // Sorted by text; the pictures of the event grid's type column.
  const int images[] = {TForm2::kEventErrorImage, TForm2::kEventInformationImage,
                        TForm2::kEventSuccessAuditImage, TForm2::kEventWarningImage};
  // Names and pictures are matched by position, so kEventTypeNames and the array above must keep
  // the same order. The picture is passed twice, for the normal and the selected state.
  for (int i = 0; i < 4; ++i) combo.ItemsEx()->AddItem(kEventTypeNames[i], images[i], images[i]);
}

namespace {

// A bold label that starts empty and is given its text by Fill. The service, counter and process
// dialogs read the caption back in AddClick, so what is shown is also what is stored.
vcl::TLabel* value(vcl::TForm* form, const char* name, vcl::TWinControl* parent, int left,
                   int top) {
  vcl::TLabel* l = parts::label(form, name, parent, left, top, "");
  l->Font()->SetStyle({vcl::TFontStyle::fsBold});
  return l;
}

}  // namespace

// ---- TForm3: a service -------------------------------------------------------------------

TForm3::TForm3(vcl::TComponent* owner) : TAddItemDialog(owner) {
  // The loader is created before any control and finished by EndFrame after the last one; a
  // control added to the form belongs between the two.
  vcl::TFormLoader loading(*this);
  BeginFrame("Service Status", " Add Monitored Service ", 360, 172);
  parts::label(this, "Label1", GroupBox1, 12, 22, "Service:");
  Label2 = value(this, "Label2", GroupBox1, 80, 22);
  parts::label(this, "Label4", GroupBox1, 12, 42, "Internal Name:");
  Label3 = value(this, "Label3", GroupBox1, 100, 42);
  parts::label(this, "Label5", GroupBox1, 12, 68, "Alert if this service is :");
  RadioButton1 = parts::radio(this, "RadioButton1", GroupBox1, 24, 88, 100, "Started");
  RadioButton2 = parts::radio(this, "RadioButton2", GroupBox1, 140, 88, 120, "Not Started");
  // Each unchecks the other, whatever parent they are moved to.
  RadioButton1->OnClick = [this](TObject*) {
    // Acting only when its own button is checked keeps the two handlers from clearing each other
    // in turn, should unchecking raise a click as well.
    if (RadioButton1->Checked()) RadioButton2->SetChecked(false);
  };
  RadioButton2->OnClick = [this](TObject*) {
    if (RadioButton2->Checked()) RadioButton1->SetChecked(false);
  };
  EndFrame(loading);
}

// Only the exact text "Started" proposes "Not Started". Any other status, an empty one included,
// proposes "Started".
void TForm3::Fill() {
  Label2->SetCaption(SelectedServiceName);
  Label3->SetCaption(SelectedServiceInternalName);
  // Propose the change from what the service is now.
  if (SelectedServiceStatus == "Started")
    RadioButton2->SetChecked(true);
  else
    RadioButton1->SetChecked(true);
}

void TForm3::AddClick() {
  // The dash stands for no condition and is written if neither button is checked.
  std::string condition = "-";
  if (RadioButton1->Checked()) condition = "Started";
  if (RadioButton2->Checked()) condition = "Not Started";
  // The display name goes first and the internal name second, then the condition.
  WriteRow("Service", {Label2->Caption(), Label3->Caption(), condition});
}

// ---- TForm4: a performance counter -------------------------------------------------------

TForm4::TForm4(vcl::TComponent* owner) : TAddItemDialog(owner) {
  vcl::TFormLoader loading(*this);
  BeginFrame("Performance Monitor Status", " Add Performance Monitor ", 380, 190);
  parts::label(this, "Label4", GroupBox1, 12, 22, "Object:");
  Label2 = value(this, "Label2", GroupBox1, 80, 22);
  parts::label(this, "Label5", GroupBox1, 12, 42, "Instance:");
  Label3 = value(this, "Label3", GroupBox1, 80, 42);
  parts::label(this, "Label6", GroupBox1, 12, 62, "Counter:");
  Label1 = value(this, "Label1", GroupBox1, 80, 62);
  parts::label(this, "Label7", GroupBox1, 12, 90, "Alert if this performance counter is:");
  ComboBox1 = parts::make<vcl::TComboBox>(this, "ComboBox1", GroupBox1, 24, 108, 60, 21);
  ComboBox1->SetStyle(vcl::TComboBoxStyle::csDropDownList);
  for (const char* op : {"<", ">", "=", "<>"}) ComboBox1->Items()->Add(op);
  // Index 1 is the greater-than sign, so the dialog opens with a complete condition: above 1.
  ComboBox1->SetItemIndex(1);
  Edit1 = parts::edit(this, "Edit1", GroupBox1, 92, 108, 80, "1");
  Edit1->OnKeyPress = [](TObject*, char& key) { DigitKeyPress(key); };
  // Leaving the box empty puts the 1 back, so AddClick's test for an empty value is a second
  // guard.
  Edit1->OnExit = [this](TObject*) { OneWhenEmpty(Edit1); };
  EndFrame(loading);
}

void TForm4::Fill() {
  // Without Form2 there is no selection to copy, and the three labels stay empty.
  if (!Form2) return;
  // The label numbers do not follow the layout: Label2 is the object, Label3 the instance and
  // Label1 the counter. AddClick relies on the same assignment.
  Label2->SetCaption(Form2->stObject->Caption());
  Label3->SetCaption(Form2->stInstance->Caption());
  Label1->SetCaption(Form2->stCounter->Caption());
}

void TForm4::AddClick() {
  if (ComboBox1->Text().empty() && Refuse(ComboBox1, "You must select an operator and a value"))
    return;
  if (Edit1->Text().empty() && Refuse(Edit1, "You must select an operator and a value.")) return;
  // The cells are object, instance, counter, operator and value, for example Processor, _Total, %
  // Processor Time, > and 50.
  WriteRow("Performance", {Label2->Caption(), Label3->Caption(), Label1->Caption(),
                           ComboBox1->Text(), Edit1->Text()});
}

// ---- TForm5: a process -------------------------------------------------------------------

TForm5::TForm5(vcl::TComponent* owner) : TAddItemDialog(owner) {
  vcl::TFormLoader loading(*this);
  BeginFrame("Monitored Process Status", " Add Process Monitor ", 380, 150);
  parts::label(this, "Label1", GroupBox1, 12, 22, "Process:");
  Label3 = value(this, "Label3", GroupBox1, 80, 22);
  parts::label(this, "Label2", GroupBox1, 12, 54, "Alert if ");
  ComboBox1 = parts::make<vcl::TComboBox>(this, "ComboBox1", GroupBox1, 56, 50, 90, 21);
  ComboBox1->SetStyle(vcl::TComboBoxStyle::csDropDownList);
  // Nothing is preselected here, unlike in the counter dialog, so the user has to choose and
  // AddClick's test for an empty operator does real work.
  for (const char* op : {"Less Than", "More Than"}) ComboBox1->Items()->Add(op);
  Edit1 = parts::edit(this, "Edit1", GroupBox1, 152, 50, 50, "1");
  Edit1->OnKeyPress = [](TObject*, char& key) { DigitKeyPress(key); };
  Edit1->OnExit = [this](TObject*) { OneWhenEmpty(Edit1); };
  parts::label(this, "Label4", GroupBox1, 208, 54, "Processes are Running");
  EndFrame(loading);
}

void TForm5::Fill() {
  Label3->SetCaption(SelectedProcessName);
}

void TForm5::AddClick() {
  if (ComboBox1->Text().empty() && Refuse(ComboBox1, "You must select an operator and a value"))
    return;
  if (Edit1->Text().empty() && Refuse(Edit1, "You must select an operator and a value.")) return;
  // The cells read as the sentence on the dialog: worker, Less Than, 1 alerts when no worker
  // process is running.
  WriteRow("Process", {Label3->Caption(), ComboBox1->Text(), Edit1->Text()});
}

// ---- TForm6: an event record -------------------------------------------------------------

TForm6::TForm6(vcl::TComponent* owner) : TAddItemDialog(owner) {
  vcl::TFormLoader loading(*this);
  BeginFrame("Monitored Eventlog Status", " Monitored Event Details", 420, 300);
  parts::label(this, "Label1", GroupBox1, 12, 20, "Alert if the following Event Occurs:");
  parts::label(this, "Label2", GroupBox1, 240, 20, "Enter * for Wildcard.");
  auto* source = parts::group(this, "GroupBox2", GroupBox1, 8, 40, 190, 48, " Source ");
  Edit1 = parts::edit(this, "Edit1", source, 8, 18, 174);
  auto* id = parts::group(this, "GroupBox3", GroupBox1, 206, 40, 190, 48, " Event ID ");
  Edit3 = parts::edit(this, "Edit3", id, 8, 18, 174);
  Edit3->OnKeyPress = [](TObject*, char& key) { DigitOrStarKeyPress(key); };
  auto* type = parts::group(this, "GroupBox4", GroupBox1, 8, 92, 190, 48, " Type ");
  ComboBoxEx1 = parts::make<vcl::TComboBoxEx>(this, "ComboBoxEx1", type, 8, 18, 174, 22);
  // This style allows typing, which is how a star gets in although the list holds only the four
  // types. AddClick therefore tests the text and not the selected index.
  ComboBoxEx1->SetStyle(vcl::TComboBoxExStyle::csExDropDown);
  FillEventTypes(*ComboBoxEx1);
  auto* text =
      parts::group(this, "GroupBox5", GroupBox1, 8, 144, 388, 94, " Description Contains ");
  Memo1 = parts::make<vcl::TMemo>(this, "Memo1", text, 8, 18, 372, 68);
  Memo1->SetScrollBars(vcl::TScrollStyle::ssVertical);
  EndFrame(loading);
}

void TForm6::Fill() {
  Edit1->SetText(SelectedEventSource);
  Edit3->SetText(SelectedEventId);
  // The grid's type texts begin with a blank; an unknown one picks nothing.
  for (int i = 0; i < 4; ++i)
    if (SelectedEventType == std::string(" ") + kEventTypeNames[i]) ComboBoxEx1->SetItemIndex(i);
  // The whole description is proposed. As the field means "contains", the user can cut it down to
  // the part that matters or replace it with a star.
  Memo1->SetText(SelectedEventDescription);
}

void TForm6::AddClick() {
  // The fields are tested one after another and the first empty one ends the attempt, so the user
  // gets one message at a time with the focus on the field it is about.
  if (ComboBoxEx1->Text().empty() &&
      Refuse(ComboBoxEx1, "You must select an Event Type or Enter *."))
    return;
  if (Edit1->Text().empty() && Refuse(Edit1, "You must Enter an Event Source or Enter *")) return;
  if (Edit3->Text().empty() && Refuse(Edit3, "You must Enter an Event ID or Enter *")) return;
  if (Memo1->Text().empty() && Refuse(Memo1, "You must Enter a Description or Enter *")) return;
  // The log name has no field on the dialog and comes straight from the selection. Type, source,
  // ID and description follow in that order, which is not the order of the controls.
  WriteRow("EventLog", {SelectedEventLogName, ComboBoxEx1->Text(), Edit1->Text(), Edit3->Text(),
                        Memo1->Text()});
}

}  // namespace console
