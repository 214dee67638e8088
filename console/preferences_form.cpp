// The preferences dialog's behaviour: key filters and exit rules of the
// number fields, the boxes that switch other controls or parts of the
// program, OK and Cancel, and the settings' storage.

#include "console/preferences_form.h"

#include "console/form_parts.h"
#include "kits/autorun.h"
#include "platform/runtime/convert.h"

namespace console {

TForm9* Form9 = nullptr;

using vcl::TObject;

// ---- the storage -----------------------------------------------------------------------

std::string TForm9::ScrambledKeyPath() const {
  return psPropSaver1->PreparedSection() + "Edit12.Text";
}

void TForm9::BindStorage(kits::TpsStorage* storage) {
  if (storage) registerScrambledKey(*storage);
  psPropSaver1->SetStorage(storage);
}

void TForm9::registerScrambledKey(kits::TpsStorage& storage) {
  const std::string path = ScrambledKeyPath();
  vcl::TStringList* listed = storage.EncryptKeys();
  if (listed->IndexOf(path) >= 0 || listed->IndexOf(path.substr(1)) >= 0) return;
  storage.AddEncryptKey(path);
  // A storage that has loaded already holds the value as the registry
  // had it, scrambled: a listed key must hold its plain value, so it is
  // unscrambled now. One that does not unscramble (another word, damaged)
  // cannot be trusted and is dropped: the field keeps its default.
  if (storage.FindKey(path) && !storage.DoDecryptKey(path)) storage.KeyDelete(path);
}

void TForm9::resolveStorage() {
  if (psPropSaver1->Storage()) return;
  if (auto* storage =
          dynamic_cast<kits::TpsStorage*>(kits::psFindGlobalComponent("Form1.psStorage1", this)))
    BindStorage(storage);
}

// ---- buttons and the timer -------------------------------------------------------------

void TForm9::Button1Click() {
  if (Edit2->Text() != Edit3->Text()) {
    PageControl1->SetActivePage(TabSheet1);
    vcl::MessageDlg("Logon passwords do not match.", vcl::TMsgDlgType::mtWarning,
                    {vcl::TMsgDlgBtn::mbOK});
    Edit2->SetText("");
    Edit3->SetText("");
    if (Edit2->CanFocus()) Edit2->SetFocus();
    return;
  }
  if (!webPortAccepted() || !webPortApplied()) return;
  Hide();
  // Confirmed: on the registry at once, kept however the program ends.
  psPropSaver1->SaveNow();
}

// Nothing is undone: what was changed stays in force and is saved on hiding.
void TForm9::Button2Click() {
  if (!webPortAccepted() || !webPortApplied()) return;
  Hide();
}

bool TForm9::webPortAccepted() {
  if (!Visible() || Edit4->ReadOnly() || parts::validPort(Edit4->Text())) return true;
  PageControl1->SetActivePage(TabSheet2);
  return parts::portAccepted(*Edit4);
}

// The web console takes its port when it starts: a new port given while it
// exists moves it there, as clearing and ticking "Web Server Active" does,
// so the port the dialog shows is the one served. A port it cannot listen
// on is refused, and it goes back to the port it had.
bool TForm9::webPortApplied() {
  if (!Visible() || Edit4->ReadOnly() || !parts::validPort(Edit4->Text())) return true;
  if (!WebConsoleExists || !WebConsoleExists() || !WebConsolePort || !CreateWebConsole ||
      !FreeWebConsole)
    return true;
  const int port = std::stoi(Edit4->Text());
  const int old = WebConsolePort();
  if (port == old) return true;
  const bool wasListening = WebConsoleListening && WebConsoleListening();
  FreeWebConsole();
  CreateWebConsole();
  if (WebConsoleListening && WebConsoleListening()) return true;
  // The web console's status line says why ("Not running: <reason>").
  std::string reason = Label50->Caption();
  if (const std::string lead = "Not running: "; reason.rfind(lead, 0) == 0)
    reason.erase(0, lead.size());
  std::string text =
      "The web server cannot listen on port " + std::to_string(port) + ".\r" + reason;
  if (wasListening) {
    Edit4->SetText(std::to_string(old));
    FreeWebConsole();
    CreateWebConsole();
    text += "\rIt goes on listening on port " + std::to_string(old) + ".";
  }
  PageControl1->SetActivePage(TabSheet2);
  vcl::MessageDlg(text, vcl::TMsgDlgType::mtWarning, {vcl::TMsgDlgBtn::mbOK});
  if (Edit4->CanFocus()) Edit4->SetFocus();
  return false;
}

void TForm9::Timer1Timer() {
  Timer1->SetEnabled(false);
  psPropSaver1->LoadValues();
}

// ---- number fields ---------------------------------------------------------------------

void TForm9::DigitKeyPress(char& key) {
  parts::digitKeyPress(key);
}

namespace {

// An exit rule: the text as a whole number (a pasted text that is no
// number raises, leaving the text as it is), replaced when empty (or "0"
// when zeroIsEmpty), then raised to the minimum.
void applyExitRule(vcl::TEdit& edit, bool zeroIsEmpty, const char* whenEmpty, int minimum) {
  std::string text = edit.Text();
  if (text.empty() || (zeroIsEmpty && text == "0")) edit.SetText(whenEmpty);
  if (rtl::StrToInt(edit.Text()) < minimum) edit.SetText(std::to_string(minimum));
}

}  // namespace

// The weekday night band cannot be set to "0" from the dialog (a stored "0"
// still loads).
void TForm9::Edit7Exit() {
  applyExitRule(*Edit7, false, "1", 1);
}

void TForm9::Edit8Exit(vcl::TEdit& edit) {
  applyExitRule(edit, false, "1", 0);
}

void TForm9::Edit14Exit() {
  applyExitRule(*Edit14, true, "2", 2);
}

void TForm9::SpinEdit1Exit() {
  applyExitRule(*SpinEdit1, true, "60", 10);
}

void TForm9::Edit17Exit() {
  if (Edit17->Text() == Edit16->Text()) return;
  vcl::MessageDlg("Web Logon passwords do not match.", vcl::TMsgDlgType::mtWarning,
                  {vcl::TMsgDlgBtn::mbOK});
  if (Edit16->CanFocus()) Edit16->SetFocus();
}

// ---- boxes -----------------------------------------------------------------------------
// They run on a user's click and whenever a load or another dialog changes
// the box, so a loaded setting takes effect as a click would.

void TForm9::CheckBox1Click() {
  if (!EngineAutoRun) return;
  if (kits::TkitAutoRun* autoRun = EngineAutoRun()) autoRun->SetAutoRun(CheckBox1->Checked());
}

void TForm9::CheckBox5Click() {
  bool on = CheckBox5->Checked();
  Edit14->SetEnabled(on);
  Edit14->SetColor(on ? vcl::clWindow : vcl::clBtnFace);
}

void TForm9::CheckBox6Click() {
  if (CheckBox6->Checked()) {
    CheckBox21->SetEnabled(true);
  } else {
    CheckBox21->SetEnabled(false);
    CheckBox21->SetChecked(false);
  }
}

void TForm9::CheckBox18Click() {
  bool https = CheckBox18->Checked();
  Edit4->SetText(https ? "443" : "8080");
  Edit4->SetReadOnly(https);
  Edit4->SetColor(https ? vcl::clBtnFace : vcl::clWindow);
}

// One web console at most: a tick while one exists leaves it alone, and
// clearing the box stops and frees it, so the port is free for the next.
void TForm9::CheckBox19Click() {
  bool exists = WebConsoleExists && WebConsoleExists();
  if (CheckBox19->Checked()) {
    // A port the server cannot listen on starts nothing; the box is left
    // clear so the program's state is what the box shows.
    if (!exists && !webPortAccepted()) {
      CheckBox19->SetChecked(false);
      return;
    }
    if (!exists && CreateWebConsole) CreateWebConsole();
  } else if (exists && FreeWebConsole) {
    FreeWebConsole();
  }
}

void TForm9::CheckBox20Click() {
  bool on = CheckBox20->Checked();
  for (vcl::TEdit* e : {Edit15, Edit16, Edit17}) {
    e->SetReadOnly(!on);
    e->SetColor(on ? vcl::clWindow : vcl::clBtnFace);
  }
}

}  // namespace console
