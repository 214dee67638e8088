// The notification manager's creation, load, save and close, the boxes that
// switch the pages' fields, the list keys and the entry dialogs.

#include "console/notification_manager_form.h"

#include "console/auto_fields_form.h"
#include "console/email_address_form.h"
#include "console/form_parts.h"
#include "console/main_window.h"
#include "console/notification_repository_form.h"
#include "console/notification_store.h"
#include "console/preferences_form.h"
#include "console/server_name_form.h"
#include "engine/actions/action_context.h"
#include "engine/database_module.h"
#include "mail/html_mailer.h"
#include "mail/smtp_component.h"
#include "platform/db/table.h"
#include "platform/runtime/log.h"
#include "winadmin/nt_message.h"
#include "winadmin/program_start.h"
#include "winadmin/simple_mapi.h"
#include "winadmin/wave_player.h"

namespace console {

// Edits one set of notification actions, either the default set or that of the system selected in
// the console. On creation the set's key is worked out and its stored rows are gathered into a
// NotificationSettings value, which is then shown in the controls; saving goes the other way, from
// controls to settings to rows. The caption of the OK button carries state: "Update" means that
// stored rows were found, and both save and OKClick go by it. Closing frees the dialog and enables
// the console window, which its opener disabled. Form10 points to the dialog created last, or to
// nothing.
TForm10* Form10 = nullptr;

using parts::switchField;
using vcl::TObject;

namespace {

const char* const kNotificationRepositoryQuestion =
    "Would you like to add the selected Notification items the \"Notification Items "
    "Repository\" for future use?";

// Returns a copy, so the settings do not change when the list is edited afterwards. An empty list
// gives an empty vector.
std::vector<std::string> lines(const vcl::TStrings& strings) {
  std::vector<std::string> out;
  for (int i = 0; i < strings.Count(); ++i) out.push_back(strings.Get(i));
  return out;
}

// Replaces the whole content and does not append. The update bracket holds back repainting until
// all entries are in.
void setLines(vcl::TStrings& strings, const std::vector<std::string>& entries) {
  strings.BeginUpdate();
  strings.Clear();
  for (const std::string& entry : entries) strings.Add(entry);
  strings.EndUpdate();
}

}  // namespace

// FormCreate fills the fields, changes the OK caption and sets the mail servers of the test
// components. The pages, the buttons and the test components must therefore all exist before it
// runs.
TForm10::TForm10(vcl::TComponent* owner) : vcl::TForm(owner) {
  // Code reached from the creation finds the dialog through the global.
  Form10 = this;
  vcl::TFormLoader loading(*this);
  // Unnamed: one closed a moment ago may not be freed yet.
  SetName("");
  SetCaption("Notifiction Manager");
  SetBorderStyle(vcl::TFormBorderStyle::bsDialog);
  SetPosition(vcl::TPosition::poScreenCenter);
  SetClientWidth(540);
  SetClientHeight(401);
  OnCreate = [this](TObject*) { FormCreate(); };
  OnCloseQuery = [this](TObject*, bool& canClose) { FormCloseQuery(canClose); };
  OnClose = [this](TObject*, vcl::TCloseAction& action) { FormClose(action); };

  PageControl1 = parts::make<vcl::TPageControl>(this, "PageControl1", this, 8, 8, 524, 352);
  const char* captions[] = {"Email", "Network Message", "Audio",    "Visual",  "Web",
                            "Event Log", "Log File",    "Other", "External"};
  // Pointers to the members let one loop create and assign all the sheets. The captions and this
  // array must keep the same order: index 5 makes TabSheet6 with the caption "Event Log".
  vcl::TTabSheet** sheets[] = {&TabSheet1, &TabSheet2, &TabSheet3, &TabSheet4, &TabSheet5,
                               &TabSheet6, &TabSheet7, &TabSheet8, &TabSheet9};
  // The count is written out, so a new page needs an entry in both arrays and a higher limit here.
  for (int i = 0; i < 9; ++i) {
    auto* sheet = new vcl::TTabSheet(this);
    sheet->SetName("TabSheet" + std::to_string(i + 1));
    sheet->SetPageControl(PageControl1);
    sheet->SetCaption(captions[i]);
    *sheets[i] = sheet;
  }
  buildEmailPage();
  buildNetworkMessagePage();
  buildAudioPage();
  buildVisualPage();
  buildWebPage();
  buildEventLogPage();
  buildLogFilePage();
  buildOtherPage();
  buildExternalPage();
  // Each box's fields as its design state leaves them: enabled on the
  // window colour, or disabled on the button face.
  RadioButton8Click();
  CheckBox9Click();
  // CheckBox1Click is not run here. It works on the same sound fields, and with its box unticked
  // it would enable them again.
  CheckBox10Click();
  RadioButton17Click();
  CheckBox7Click();
  CheckBox8Click();
  // The page is hidden but fully built. showSettings and Settings still use its controls, so event
  // log values that were loaded are read back at the next save.
  TabSheet6->SetTabVisible(false);
  PageControl1->SetActivePage(TabSheet1);
  buildButtons();
  buildTestComponents();
  SetVisible(true);
  loading.Finish();
}

TForm10::~TForm10() {
  // A dialog closed with caFree can outlive the creation of the next one. The test keeps the old
  // one from clearing a global that already points to the new one.
  if (Form10 == this) Form10 = nullptr;
}

// The form owns these components and frees them with itself.
void TForm10::buildTestComponents() {
  inetSMTP1 = new mail::TinetSMTP(this);
  inetSMTP1->SetName("inetSMTP1");
  inetSMTP1->SetTimeout(engine::kMailTimeoutSeconds);
  inetSMTP1->OnError = [this](TObject*, int code, const std::string& text) {
    inetSMTP1Error(code, text);
  };
  inetSMTP1->OnPITrail = [this](TObject*, int direction, const std::string& line) {
    mailAcceptance_.Trail(direction, line);
  };
  inetHTMLMailer1 = new mail::TinetHTMLMailer(this);
  inetHTMLMailer1->SetName("inetHTMLMailer1");
  inetHTMLMailer1->SetTimeout(engine::kMailTimeoutSeconds);
  inetHTMLMailer1->OnError = [this](TObject*, int code, const std::string& text) {
    inetHTMLMailer1Error(code, text);
  };
  // Both mailers report their protocol lines to the same mailAcceptance_, so the test has one
  // place to look whichever mailer was used.
  inetHTMLMailer1->OnPITrail = [this](TObject*, int direction, const std::string& line) {
    mailAcceptance_.Trail(direction, line);
  };
  NTMessage1 = new winadmin::TNTMessage(this);
  NTMessage1->SetName("NTMessage1");
  Email1 = new winadmin::TEmail(this);
  Email1->SetName("Email1");
  PlayerWave1 = new winadmin::TPlayerWave(this);
  PlayerWave1->SetName("PlayerWave1");
  PlayerWave1->SetLoop(false);
  PlayerWave1->SetAsync(false);
  sfAppExec1 = new winadmin::TsfAppExec(this);
  sfAppExec1->SetName("sfAppExec1");
  sfAppExec1->SetWait(true);
  sfAppExec1->SetShowType(winadmin::TsfShowType::sstShowNormal);
  OpenDialog1 = new vcl::TOpenDialog(this);
  OpenDialog1->SetName("OpenDialog1");
}

// ---- creation and close ----------------------------------------------------------------

void TForm10::FormCreate() {
  // Comes first, because the caption and the loading below both depend on the key.
  key_ = workOutKey();
  if (key_.isDefault)
    SetCaption("Default Notifications");
  else
    SetCaption((Form1 ? Form1->Domaintxt->Caption() : std::string()) + key_.system);
  // The primary mail server is taken from the preferences form and is empty when that form does
  // not exist. MailFallback starts as false to match, since both mailers now stand on the primary
  // server.
  const std::string primary = Form9 ? Form9->Edit5->Text() : std::string();
  inetSMTP1->SetMailServer(primary);
  inetHTMLMailer1->SetMailServer(primary);
  MailFallback = false;
  getdatabaseinfo();
}

// Worked out once: the save writes to the set that was loaded, even when the
// console's views are refreshed while the dialog is open.
NotificationSetKey TForm10::workOutKey() const {
  TForm1* console = Form1;
  // Without a console window, or when the default notifications were asked for, the selection does
  // not matter and the default set is edited.
  if (!console || console->DefaultNotification) return NotificationSetKey::Default();
  vcl::TListItem* selected = console->ActiveListView()->Selected();
  // Without a selection there is no system: the caption says "Default
  // Notifications", and that is the set edited.
  if (!selected) return NotificationSetKey::Default();
  const std::string system = selected->Caption();
  std::string domain;
  // In this view the domain is taken from a monitoring item of the system, not from the console's
  // label. It stays empty when there is no database module or no item with that server name.
  if (console->ActiveView == kMonitoredOnly) {
    if (engine::Form20) {
      db::TTable& items = *engine::Form20->CurrentMonitoringItems;
      if (items.Locate("ServerName", system)) domain = items.Fields[3].AsString();
    }
  } else {
    domain = console->Domaintxt->Caption();
  }
  return NotificationSetKey::System(system, domain);
}

// Runs for OK and Cancel alike. The entry dialogs are found among this form's components and
// closed from the last to the first, so that one leaving the list while it closes does not shift
// those still to be visited.
void TForm10::FormClose(vcl::TCloseAction& action) {
  // A looping test sound would outlive the dialog.
  if (Button3->Caption() == "Stop") {
    PlayerWave1->Stop();
    Button3->SetCaption("Test");
  }
  // The entry dialogs write into this one: they go with it.
  for (int i = ComponentCount() - 1; i >= 0; --i)
    if (auto* companion = dynamic_cast<vcl::TCustomForm*>(Components(i))) companion->Close();
  // Undoes the disabling done in TForm1::openNotificationManager. Without it the console would
  // stay unusable after the dialog is gone.
  if (Form1) Form1->SetEnabled(true);
  action = vcl::TCloseAction::caFree;
}

// Nothing needs undoing: the edits exist only in the controls until save writes them.
void TForm10::CancelClick() {
  Close();
}

// ---- load and save ---------------------------------------------------------------------

void TForm10::getdatabaseinfo() {
  if (!engine::Form20) return;
  const std::vector<engine::NotificationRow> rows =
      loadNotificationSet(*engine::Form20->Notifications, key_);
  // A system without stored rows keeps the fields as built and the OK caption unchanged, which
  // marks the set as new.
  if (rows.empty()) return;
  OK->SetCaption("Update");
  // Starts from what the controls hold now, so a setting that no row mentions keeps its initial
  // value. The rows are then applied one after the other on top of it.
  NotificationSettings settings = Settings();
  for (const engine::NotificationRow& row : rows) applyActionRow(settings, row);
  showSettings(settings);
}

// The counterpart of showSettings: a setting added to one must be added to the other, or it is
// lost between loading and saving.
NotificationSettings TForm10::Settings() const {
  NotificationSettings s;
  s.addresses = lines(*ListBox1->Items());
  s.mapi = RadioButton9->Checked();
  s.subject = Edit1->Text();
  s.sender = Edit2->Text();
  // Of each group of choices only two buttons are asked, and the last value stands for the rest.
  // With neither RadioButton1 nor RadioButton2 ticked, the format is None.
  s.format = RadioButton1->Checked()   ? MailFormat::Plain
             : RadioButton2->Checked() ? MailFormat::Html
                                       : MailFormat::None;
  s.body = Memo1->Text();
  s.sendMessage = CheckBox9->Checked();
  s.names = lines(*ListBox2->Items());
  s.messageText = Edit14->Text();
  s.playSound = CheckBox10->Checked();
  s.soundFile = Edit3->Text();
  s.playMode = RadioButton4->Checked()   ? PlayMode::Play
               : RadioButton5->Checked() ? PlayMode::Loop
                                         : PlayMode::Once;
  s.repeatCount = MaskEdit1->Text();
  s.speaker = CheckBox1->Checked();
  s.visual = RadioButton6->Checked()   ? VisualAlert::Alert
             : RadioButton7->Checked() ? VisualAlert::Warning
                                       : VisualAlert::None;
  s.webPage = Edit5->Text();
  s.dynamicPage = CheckBox3->Checked();
  s.ftp = CheckBox2->Checked();
  s.ftpServer = Edit6->Text();
  s.ftpDirectory = Edit10->Text();
  s.ftpFileName = Edit11->Text();
  s.ftpUser = Edit7->Text();
  s.ftpPassword = Edit8->Text();
  s.ftpPassword2 = Edit9->Text();
  s.eventLog = CheckBox6->Checked();
  // Is -1 when no entry is chosen, so 0 is a real choice.
  s.eventType = ComboBoxEx1->ItemIndex();
  s.eventId = Edit12->Text();
  s.eventText = memo3->Text();
  // The log file's box is not read. Unticking it empties the folder and the text, so an empty
  // folder already says that it is off.
  s.logFolder = Edit13->Text();
  s.logText = Memo2->Text();
  s.reboot = CheckBox4->Checked();
  s.force = CheckBox5->Checked();
  s.service = RadioButton11->Checked()   ? ServiceAction::Stop
              : RadioButton13->Checked() ? ServiceAction::Restart
                                         : ServiceAction::None;
  s.run = CheckBox8->Checked();
  s.program = Edit15->Text();
  s.parameters = Edit16->Text();
  return s;
}

void TForm10::showSettings(const NotificationSettings& s) {
  (s.mapi ? RadioButton9 : RadioButton8)->SetChecked(true);
  // The format None has no button of its own, so both are set separately and may both end up
  // unticked.
  RadioButton1->SetChecked(s.format == MailFormat::Plain);
  RadioButton2->SetChecked(s.format == MailFormat::Html);
  CheckBox9->SetChecked(s.sendMessage);
  // The sound file's box before the speaker's: ticking either unticks the
  // other.
  CheckBox10->SetChecked(s.playSound);
  // If a set held both, the speaker would win: ticking CheckBox1 here unticks the CheckBox10 set
  // just before.
  CheckBox1->SetChecked(s.speaker);
  (s.playMode == PlayMode::Play   ? RadioButton4
   : s.playMode == PlayMode::Loop ? RadioButton5
                                  : RadioButton3)
      ->SetChecked(true);
  (s.visual == VisualAlert::Alert     ? RadioButton6
   : s.visual == VisualAlert::Warning ? RadioButton7
                                      : RadioButton14)
      ->SetChecked(true);
  CheckBox3->SetChecked(s.dynamicPage);
  (s.ftp ? CheckBox2 : RadioButton17)->SetChecked(true);
  CheckBox6->SetChecked(s.eventLog);
  ComboBoxEx1->SetItemIndex(s.eventType);
  CheckBox4->SetChecked(s.reboot);
  CheckBox5->SetChecked(s.force);
  (s.service == ServiceAction::Stop      ? RadioButton11
   : s.service == ServiceAction::Restart ? RadioButton13
                                         : RadioButton15)
      ->SetChecked(true);
  CheckBox8->SetChecked(s.run);

  // The texts and lists come after the boxes, because the boxes' click handlers overwrite them.
  // RadioButton8Click puts "Vantorel" or nothing into the sender, and CheckBox9Click and
  // CheckBox8Click empty their fields when unticked, so values written earlier would be lost.
  setLines(*ListBox1->Items(), s.addresses);
  Edit1->SetText(s.subject);
  Edit2->SetText(s.sender);
  Memo1->SetText(s.body);
  setLines(*ListBox2->Items(), s.names);
  Edit14->SetText(s.messageText);
  Edit3->SetText(s.soundFile);
  MaskEdit1->SetText(s.repeatCount);
  Edit5->SetText(s.webPage);
  Edit6->SetText(s.ftpServer);
  Edit10->SetText(s.ftpDirectory);
  Edit11->SetText(s.ftpFileName);
  Edit7->SetText(s.ftpUser);
  Edit8->SetText(s.ftpPassword);
  Edit9->SetText(s.ftpPassword2);
  Edit12->SetText(s.eventId);
  memo3->SetText(s.eventText);
  // The log file's box is ticked when its page is shown with a folder.
  Edit13->SetText(s.logFolder);
  Memo2->SetText(s.logText);
  Edit15->SetText(s.program);
  Edit16->SetText(s.parameters);
}

bool TForm10::save() {
  if (!engine::Form20) return false;
  // Tells whether rows were found when the dialog was loaded; the table is not asked again here.
  const bool replacing = OK->Caption() == "Update";
  try {
    // The rows are built from the controls inside the try block, so a failure there is reported
    // like one from the database.
    saveNotificationSet(*engine::Form20->Database1, *engine::Form20->Notifications, key_,
                        replacing, actionRows(Settings(), key_));
    return true;
  } catch (const std::exception& e) {
    // The log entry and the message both promise that the old actions are still there. This holds
    // only as long as saveNotificationSet leaves them in place when it throws.
    rtl::log::error("Notification actions of " + key_.domainServer() +
                    " not saved, the stored ones kept: " + e.what());
    vcl::MessageDlg("Unable to save the notification actions: " + std::string(e.what()) +
                        "\nThe actions stored before are kept.",
                    vcl::TMsgDlgType::mtError, {vcl::TMsgDlgBtn::mbOK});
    return false;
  }
}

void TForm10::OKClick() {
  const bool newSet = OK->Caption() != "Update";
  if (!save()) return;  // the dialog stays open with what the user entered
  // The question comes only after a successful save, and only for a new set with the preference
  // ticked. For a set loaded as "Update" the first test fails and the dialog closes at once.
  if (newSet && Form9 && Form9->CheckBox4->Checked() &&
      vcl::MessageDlg(kNotificationRepositoryQuestion, vcl::TMsgDlgType::mtConfirmation,
                      {vcl::TMsgDlgBtn::mbYes, vcl::TMsgDlgBtn::mbNo}) == vcl::mrYes)
    new TForm19(vcl::Application);  // modal: back here once it is closed
  Close();
}

// ---- the boxes -------------------------------------------------------------------------

void TForm10::RadioButton8Click() {
  const bool smtp = RadioButton8->Checked();
  RadioButton1->SetEnabled(smtp);
  RadioButton2->SetEnabled(smtp);
  // Written anew each time the handler runs, so a sender typed before is replaced. Switching away
  // from SMTP leaves the field empty and disabled.
  Edit2->SetText(smtp ? "Vantorel" : "");
  switchField(Edit2, smtp);
}

// Each of the two sound handlers unticks the other box only when its own is ticked, so the calls
// they set off in each other end after one step. The fields are switched after that and so end up
// as this box wants them.
void TForm10::CheckBox10Click() {
  const bool on = CheckBox10->Checked();
  if (on) CheckBox1->SetChecked(false);
  switchField(Edit3, on);
  switchField(MaskEdit1, on);
  for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{SpeedButton4, RadioButton3,
                                                                RadioButton4, RadioButton5, Button3})
    c->SetEnabled(on);
}

// The speaker needs none of the sound file's fields, so they follow the opposite of this box.
// Button3 is not in the list; CheckBox10Click switches it.
void TForm10::CheckBox1Click() {
  const bool on = CheckBox1->Checked();
  if (on) CheckBox10->SetChecked(false);
  switchField(Edit3, !on);
  switchField(MaskEdit1, !on);
  for (vcl::TControl* c :
       std::initializer_list<vcl::TControl*>{SpeedButton4, RadioButton3, RadioButton4, RadioButton5})
    c->SetEnabled(!on);
}

void TForm10::CheckBox9Click() {
  const bool on = CheckBox9->Checked();
  // Unticking discards the names and the text, so Settings finds nothing left over from a message
  // that is switched off. Ticking the box again does not bring them back.
  if (!on) {
    ListBox2->Clear();
    Edit14->SetText("");
  }
  switchField(ListBox2, on);
  switchField(Edit14, on);
  SpeedButton5->SetEnabled(on);
  Button4->SetEnabled(on);
}

// Handles one half of a pair and does not look at the button's state: choosing FTP enables the six
// fields, and RadioButton17Click disables them. Neither touches the texts.
void TForm10::CheckBox2Click() {
  for (vcl::TEdit* e : {Edit6, Edit7, Edit8, Edit9, Edit10, Edit11}) switchField(e, true);
}

void TForm10::RadioButton17Click() {
  for (vcl::TEdit* e : {Edit6, Edit7, Edit8, Edit9, Edit10, Edit11}) switchField(e, false);
}

void TForm10::CheckBox7Click() {
  const bool on = CheckBox7->Checked();
  // The folder has to be emptied along with the box, since TabSheet7Show ticks the box again
  // whenever it finds a folder.
  if (!on) {
    Edit13->SetText("");
    Memo2->SetText("");
  }
  switchField(Edit13, on);
  switchField(Memo2, on);
  SpeedButton9->SetEnabled(on);
  SpeedButton6->SetEnabled(on);
}

void TForm10::CheckBox8Click() {
  const bool on = CheckBox8->Checked();
  // An unticked box leaves neither program nor parameters behind, as with the log file above.
  if (!on) {
    Edit15->SetText("");
    Edit16->SetText("");
  }
  switchField(Edit15, on);
  switchField(Edit16, on);
  Button5->SetEnabled(on);
  SpeedButton10->SetEnabled(on);
}

void TForm10::TabSheet6Show() {
  // An index of 0 or more means that an event type is chosen; with -1 the box is left alone.
  if (ComboBoxEx1->ItemIndex() >= 0) CheckBox6->SetChecked(true);
}

void TForm10::TabSheet7Show() {
  // After loading, the folder is filled in while the box is still unticked. Ticking it runs
  // CheckBox7Click with the box on, which enables the fields and clears nothing.
  if (!Edit13->Text().empty()) CheckBox7->SetChecked(true);
}

// ---- the entry dialogs, the list keys and the number fields ----------------------------

void TForm10::SpeedButton1Click() {
  // With this dialog as its owner the entry form is among its components, which is how FormClose
  // finds and closes it.
  new TForm15(this);
}

void TForm10::SpeedButton5Click() {
  new TForm17(this);
}

// The token dialog learns by name which field to write to. Target is set only after construction,
// so the constructor of TForm16 cannot make use of it.
void TForm10::insertField(const char* target) {
  auto* tokens = new TForm16(this);
  tokens->Target = target;
}

void TForm10::SpeedButton2Click() {
  insertField("form10.edit1.text");
}

void TForm10::SpeedButton3Click() {
  insertField("form10.memo1.text");
}

void TForm10::SpeedButton6Click() {
  insertField("form10.memo2.text");
}

void TForm10::SpeedButton7Click() {
  insertField("form10.memo3.text");
}

// The handler covers only Insert and Delete; Insert opens the same entry dialog as the button.
void TForm10::ListBox1KeyDown(uint16_t& key) {
  if (key == vcl::VK_INSERT) SpeedButton1Click();
  if (key == vcl::VK_DELETE) ListBox1->DeleteSelected();
}

void TForm10::ListBox2KeyDown(uint16_t& key) {
  if (key == vcl::VK_INSERT) SpeedButton5Click();
  if (key == vcl::VK_DELETE) ListBox2->DeleteSelected();
}

void TForm10::RemoveEmailAddress1Click() {
  ListBox1->DeleteSelected();
}

void TForm10::RemoveServerName1Click() {
  ListBox2->DeleteSelected();
}

void TForm10::MaskEdit1KeyPress(char& key) {
  // The key is passed by reference, so the helper can change what the field receives.
  parts::digitKeyPress(key);
}

void TForm10::Edit12KeyPress(char& key) {
  parts::digitKeyPress(key);
}

void TForm10::Edit12Exit() {
  // An event number left empty becomes "0" when the user leaves the field. A text set by
  // showSettings is not corrected until then.
  if (Edit12->Text().empty()) Edit12->SetText("0");
}

}  // namespace console
