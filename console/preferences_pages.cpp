// The dialog's six pages and its saver, as they stand at creation: every
// control at the default its setting has on a first start.

#include <string>

#include "console/form_parts.h"
#include "console/preferences_form.h"

namespace console {

namespace {

using vcl::TObject;
using parts::checkBox;
using parts::edit;
using parts::group;
using parts::label;
using parts::make;

// A field that starts read-only on the button face, as the switched-off
// parts of the dialog do.
void lockField(vcl::TEdit* e) {
  // The same state CheckBox20Click gives its fields when its box is clear. Nothing clicks a box
  // while the page is built, so the starting look has to be set by hand and kept in step with that
  // handler.
  e->SetReadOnly(true);
  e->SetColor(vcl::clBtnFace);
}

}  // namespace

// The two password fields have no exit check here. Button1Click compares them on OK, and when they
// differ it empties both and keeps the dialog open.
void TForm9::buildSecurityPage() {
  GroupBox1 = group(this, "GroupBox1", TabSheet1, 8, 8, 392, 156, " Default Logon Account ");
  Label1 = label(this, "Label1", GroupBox1, 16, 27, "Username:");
  Edit1 = edit(this, "Edit1", GroupBox1, 110, 24, 260);
  Label2 = label(this, "Label2", GroupBox1, 16, 52,
                 "Username should be in Domain Name\\User Name format.");
  Label3 = label(this, "Label3", GroupBox1, 16, 79, "Password:");
  Edit2 = edit(this, "Edit2", GroupBox1, 110, 76, 170);
  // Masks what is drawn and nothing more: Text() still returns the typed password, which the
  // comparison on OK relies on.
  Edit2->SetPasswordChar('*');
  Label4 = label(this, "Label4", GroupBox1, 16, 111, "Password:");
  Edit3 = edit(this, "Edit3", GroupBox1, 110, 108, 170);
  Edit3->SetPasswordChar('*');
}

void TForm9::buildWebServerPage() {
  GroupBox2 = group(this, "GroupBox2", TabSheet2, 8, 8, 392, 132, " Web Server ");
  CheckBox19 = checkBox(this, "CheckBox19", GroupBox2, 16, 24, 200, "Web Server Active");
  // A load that ticks the box runs this too, so a stored tick creates the web console without a
  // user's click. CheckBox19Click clears the tick again when the port is not acceptable.
  CheckBox19->OnClick = [this](TObject*) { CheckBox19Click(); };
  Label5 = label(this, "Label5", GroupBox2, 16, 55, "Port Number:");
  // The default is the number CheckBox18Click writes back when HTTPS is switched off, so the two
  // literals belong together. The field has no exit rule; its value is checked when the box above
  // is ticked or the dialog is left.
  Edit4 = edit(this, "Edit4", GroupBox2, 110, 52, 60, "8080");
  // Filters typed keys. Pasted text does not pass through here, which is why the port is checked
  // again as a whole in webPortAccepted.
  Edit4->OnKeyPress = [this](TObject*, char& key) { DigitKeyPress(key); };
  CheckBox7 = checkBox(this, "CheckBox7", GroupBox2, 16, 84, 100, "Auto Refresh:");
  Label6 = label(this, "Label6", GroupBox2, 130, 86, "Update Every:");
  SpinEdit1 = edit(this, "SpinEdit1", GroupBox2, 210, 83, 50, "60");
  SpinEdit1->OnKeyPress = [this](TObject*, char& key) { DigitKeyPress(key); };
  // Leaving the field empty or at "0" gives "60"; a smaller number than 10 is raised, so "5"
  // becomes "10".
  SpinEdit1->OnExit = [this](TObject*) { SpinEdit1Exit(); };
  Label7 = label(this, "Label7", GroupBox2, 268, 86, "Seconds");
  // More than display: after a failed restart webPortApplied reads this caption, strips a leading
  // "Not running: " and puts the rest in its message. A change to that wording has to be made in
  // both places.
  Label50 = label(this, "Label50", GroupBox2, 16, 110, "");

  // Switched on only by stored values: the group is never shown.
  GroupBox3 = group(this, "GroupBox3", TabSheet2, 8, 148, 392, 160, " Security ");
  GroupBox3->SetVisible(false);
  CheckBox18 = checkBox(this, "CheckBox18", GroupBox3, 16, 22, 160, "Use SSL (HTTPS)");
  // Ticking this writes "443" into Edit4 and makes it read-only, and the port checks let a
  // read-only port pass. Clearing it writes "8080", whatever port stood there before.
  CheckBox18->OnClick = [this](TObject*) { CheckBox18Click(); };
  CheckBox20 = checkBox(this, "CheckBox20", GroupBox3, 200, 22, 180, "Require Authentication");
  CheckBox20->OnClick = [this](TObject*) { CheckBox20Click(); };
  Label8 = label(this, "Label8", GroupBox3, 16, 55, "User Name:");
  Edit15 = edit(this, "Edit15", GroupBox3, 110, 52, 200);
  Label9 = label(this, "Label9", GroupBox3, 16, 87, "Password:");
  Edit16 = edit(this, "Edit16", GroupBox3, 110, 84, 150);
  Edit16->SetPasswordChar('*');
  Label10 = label(this, "Label10", GroupBox3, 16, 119, "Password:");
  Edit17 = edit(this, "Edit17", GroupBox3, 110, 116, 150);
  Edit17->SetPasswordChar('*');
  Edit17->OnExit = [this](TObject*) { Edit17Exit(); };
  // CheckBox20 starts clear, so its three fields start locked; CheckBox20Click unlocks them when a
  // load ticks the box.
  for (vcl::TEdit* e : {Edit15, Edit16, Edit17}) lockField(e);
}

// Plain text fields with no key filter or exit rule: what is typed is what readers of the settings
// get.
void TForm9::buildSmtpPage() {
  GroupBox4 = group(this, "GroupBox4", TabSheet3, 8, 8, 392, 64, " Primary SMTP Server ");
  Label11 = label(this, "Label11", GroupBox4, 16, 30, "Server:");
  Edit5 = edit(this, "Edit5", GroupBox4, 80, 27, 300);
  GroupBox5 = group(this, "GroupBox5", TabSheet3, 8, 84, 392, 64, " Secondary SMTP Server ");
  Label12 = label(this, "Label12", GroupBox5, 16, 30, "Server:");
  Edit6 = edit(this, "Edit6", GroupBox5, 80, 27, 300);
}

void TForm9::buildCheckingPage() {
  GroupBox6 = group(this, "GroupBox6", TabSheet4, 8, 4, 392, 84, " Check Intervals (minutes) ");
  Label13 = label(this, "Label13", GroupBox6, 150, 18, "12pm - 8am");
  Label14 = label(this, "Label14", GroupBox6, 230, 18, "8am - 6pm");
  Label15 = label(this, "Label15", GroupBox6, 310, 18, "6pm - 12pm");
  Label16 = label(this, "Label16", GroupBox6, 12, 37, "Monday to Friday");
  Label17 = label(this, "Label17", GroupBox6, 12, 61, "Saturday and Sunday");
  Edit7 = edit(this, "Edit7", GroupBox6, 150, 34, 50, "1");
  Edit8 = edit(this, "Edit8", GroupBox6, 230, 34, 50, "1");
  Edit9 = edit(this, "Edit9", GroupBox6, 310, 34, 50, "1");
  Edit10 = edit(this, "Edit10", GroupBox6, 150, 58, 50, "1");
  Edit11 = edit(this, "Edit11", GroupBox6, 230, 58, 50, "1");
  Edit12 = edit(this, "Edit12", GroupBox6, 310, 58, 50, "1");
  for (vcl::TEdit* e : {Edit7, Edit8, Edit9, Edit10, Edit11, Edit12})
    e->OnKeyPress = [this](TObject*, char& key) { DigitKeyPress(key); };
  // The one interval with a minimum of 1: both an empty field and "0" become "1" on leaving it.
  Edit7->OnExit = [this](TObject*) { Edit7Exit(); };
  // These five accept "0", and an empty field becomes "1". They share one handler, so each lambda
  // captures its own copy of the pointer e; a reference to the loop variable would dangle once the
  // loop ends.
  for (vcl::TEdit* e : {Edit8, Edit9, Edit10, Edit11, Edit12})
    e->OnExit = [this, e](TObject*) { Edit8Exit(*e); };

  GroupBox7 = group(this, "GroupBox7", TabSheet4, 8, 92, 392, 40, "Monitoring Thread Priority");
  RadioButton1 = make<vcl::TRadioButton>(this, "RadioButton1", GroupBox7, 16, 17, 80, 17);
  RadioButton1->SetCaption("Idle");
  RadioButton2 = make<vcl::TRadioButton>(this, "RadioButton2", GroupBox7, 110, 17, 80, 17);
  RadioButton2->SetCaption("Low");
  // The four buttons exclude one another because they share GroupBox7 as parent, so this tick is
  // the group's single default. The saver stores each button's Checked separately.
  RadioButton2->SetChecked(true);
  RadioButton3 = make<vcl::TRadioButton>(this, "RadioButton3", GroupBox7, 204, 17, 80, 17);
  RadioButton3->SetCaption("Normal");
  RadioButton4 = make<vcl::TRadioButton>(this, "RadioButton4", GroupBox7, 298, 17, 80, 17);
  RadioButton4->SetCaption("High");

  GroupBox8 = group(this, "GroupBox8", TabSheet4, 8, 136, 392, 44, " Double Knock ");
  CheckBox5 = checkBox(this, "CheckBox5", GroupBox8, 16, 19, 150, "Enable 'Double Knock'");
  // Switches Edit14 between enabled on the window colour and disabled on the button face,
  // following the box.
  CheckBox5->OnClick = [this](TObject*) { CheckBox5Click(); };
  Label18 = label(this, "Label18", GroupBox8, 180, 21, "Alert");
  Edit14 = edit(this, "Edit14", GroupBox8, 210, 17, 36, "2");
  Edit14->OnKeyPress = [this](TObject*, char& key) { DigitKeyPress(key); };
  // Two is the lowest threshold: an empty field, "0" and "1" all end as "2".
  Edit14->OnExit = [this](TObject*) { Edit14Exit(); };
  Label19 = label(this, "Label19", GroupBox8, 254, 21, "successive failures ");

  // Without double knock the threshold is not in force: shown as such.
  Edit14->SetEnabled(false);
  Edit14->SetColor(vcl::clBtnFace);

  // Four questions in two columns, each answered by its "Enabled" box.
  auto question = [this](const char* name, int left, int top, const char* caption) {
    vcl::TLabel* l = label(this, name, TabSheet4, left, top, caption);
    // Automatic sizing goes off before the bounds are set, so the label keeps its 186 by 28 area
    // and a long question wraps inside it instead of running into the other column.
    l->SetAutoSize(false);
    l->SetWordWrap(true);
    l->SetBounds(left, top, 186, 28);
    return l;
  };
  Label20 = question("Label20", 14, 186, "Autorun Vantorel at startup:");
  CheckBox1 = checkBox(this, "CheckBox1", TabSheet4, 22, 214, 100, "Enabled");
  // Passes the tick on to the component that EngineAutoRun returns. While that hook is unset or
  // returns nullptr, the box changes nothing but itself.
  CheckBox1->OnClick = [this](TObject*) { CheckBox1Click(); };
  Label21 = question("Label21", 210, 186, "Start scanning engine at Vantorel startup:");
  CheckBox2 = checkBox(this, "CheckBox2", TabSheet4, 218, 214, 100, "Enabled");
  Label22 =
      question("Label22", 14, 238, "Continue to monitor system after an alert has been raised:");
  CheckBox6 = checkBox(this, "CheckBox6", TabSheet4, 22, 266, 100, "Enabled");
  // Ticking enables CheckBox21; clearing disables it and also removes its tick, so the item
  // setting cannot stay on without the system setting.
  CheckBox6->OnClick = [this](TObject*) { CheckBox6Click(); };
  Label23 =
      question("Label23", 210, 238, "Continue to monitor item after an alert has been raised:");
  CheckBox21 = checkBox(this, "CheckBox21", TabSheet4, 218, 266, 100, "Enabled");
  // Keeping an item in check only means something while its system is.
  CheckBox21->SetEnabled(false);
}

void TForm9::buildDrivePage() {
  GroupBox9 = group(this, "GroupBox9", TabSheet5, 8, 8, 392, 64, " Temporary Drive Letter ");
  Label24 = label(this, "Label24", GroupBox9, 16, 30, "Please select a drive letter:");
  ComboBox1 = make<vcl::TComboBox>(this, "ComboBox1", GroupBox9, 200, 26, 70, 21);
  ComboBox1->SetStyle(vcl::TComboBoxStyle::csDropDownList);
  // Fills 24 entries, "C:" at index 0 to "Z:" at index 23, so an entry's index is its letter minus
  // 'C'. The saver stores the index and not the letter: inserting or removing an entry ahead of
  // others would make stored choices point to a different drive.
  for (char c = 'C'; c <= 'Z'; ++c) ComboBox1->Items()->Add(std::string(1, c) + ":");
  // 'X' - 'C' is 21. The entries must be in the list before one can be selected.
  ComboBox1->SetItemIndex(21);  // "X:"
}

void TForm9::buildDatabasePage() {
  // The connection state is read each time the page is shown; it is not followed while the page
  // stays open, apart from the steps SpeedButton4Click reports.
  TabSheet6->OnShow = [this](TObject*) { TabSheet6Show(); };

  GroupBox10 = group(this, "GroupBox10", TabSheet6, 8, 4, 392, 60, " Repositories ");
  CheckBox3 = checkBox(this, "CheckBox3", GroupBox10, 16, 18, 370,
                       "Prompt to save to Monitoring Items repository");
  CheckBox3->SetChecked(true);
  CheckBox4 = checkBox(this, "CheckBox4", GroupBox10, 16, 38, 370,
                       "Prompt to save to Notifiction Items repository");
  CheckBox4->SetChecked(true);

  GroupBox11 = group(this, "GroupBox11", TabSheet6, 8, 68, 392, 150, " Empty Tables ");
  // The nine boxes of this group are absent from the saver's list, so a tick is not carried into
  // the next run. Which tables a box stands for, and the order of emptying, is set in
  // SpeedButton4Click; the two repository boxes each cover two tables.
  CheckBox8 = checkBox(this, "CheckBox8", GroupBox11, 16, 20, 180, "Alert Histrory");
  CheckBox9 = checkBox(this, "CheckBox9", GroupBox11, 16, 40, 180, "Monitoring Items");
  CheckBox10 = checkBox(this, "CheckBox10", GroupBox11, 16, 60, 180, "Connect As");
  CheckBox11 = checkBox(this, "CheckBox11", GroupBox11, 16, 80, 180, "Maintenance Mode");
  CheckBox15 = checkBox(this, "CheckBox15", GroupBox11, 16, 100, 180, "SNMP ");
  CheckBox13 = checkBox(this, "CheckBox13", GroupBox11, 206, 20, 180, "System Information");
  CheckBox12 = checkBox(this, "CheckBox12", GroupBox11, 206, 40, 180, "Monitoring Repository");
  CheckBox17 = checkBox(this, "CheckBox17", GroupBox11, 206, 60, 180, "Notifiaction Repository");
  CheckBox16 = checkBox(this, "CheckBox16", GroupBox11, 206, 80, 180, "Notifiaction Items");
  SpeedButton4 = make<vcl::TSpeedButton>(this, "SpeedButton4", GroupBox11, 206, 116, 180, 25);
  SpeedButton4->SetCaption("Empty Selected Tables");
  SpeedButton4->OnClick = [this](TObject*) { SpeedButton4Click(); };

  GroupBox12 = group(this, "GroupBox12", TabSheet6, 8, 222, 392, 52, "Database Status");
  Label49 = label(this, "Label49", GroupBox12, 16, 24, "");
}

// Each line of the property list is a control's name, a dot and a property, as in "Edit4.Text".
// The names are those given in the build methods, so renaming a control there means changing its
// line here, and a new setting is not kept until it is listed.
void TForm9::buildSaver() {
  psPropSaver1 = new kits::TpsPropSaver(this);
  psPropSaver1->SetName("psPropSaver1");
  // Part of the path of stored values: ScrambledKeyPath puts the prepared section before
  // "Edit12.Text" to get "\Form9.psPropSaver1\Edit12.Text". With another section, values already
  // stored under this one would no longer be found.
  psPropSaver1->SetRootSection("Form9.psPropSaver1");
  // No placement; a value equal to its (empty) default is not stored.
  psPropSaver1->SetOptions({});
  // Loaded and saved in this order: a box ticked by a load acts at once,
  // so HTTPS (after the port) overrides the port, and the web console
  // starts after every setting it reads.
  psPropSaver1->Properties()->SetText(
      "CheckBox1.Checked\n"
      "CheckBox2.Checked\n"
      "Edit12.Text,\"\",\"\",EPDC\n"
      "SpinEdit1.Text\n"
      "Edit4.Text\n"
      "Edit7.Text\n"
      "Edit8.Text\n"
      "Edit9.Text\n"
      "Edit10.Text\n"
      "Edit11.Text\n"
      "ComboBox1.ItemIndex\n"
      "Edit13.Text\n"
      "CheckBox3.Checked\n"
      "CheckBox4.Checked\n"
      "CheckBox5.Checked\n"
      "Edit1.Text\n"
      "Edit14.Text\n"
      "CheckBox6.Checked\n"
      "RadioButton1.Checked\n"
      "RadioButton2.Checked\n"
      "RadioButton3.Checked\n"
      "RadioButton4.Checked\n"
      "CheckBox18.Checked\n"
      "CheckBox20.Checked\n"
      "Edit15.Text\n"
      "Edit16.Text\n"
      "Edit17.Text\n"
      "CheckBox19.Checked\n"
      "Edit2.Text\n"
      "Edit3.Text\n"
      "CheckBox7.Checked\n"
      "Edit5.Text\n"
      "Edit6.Text\n");
  // The storage sits on the console window, which does not exist yet when
  // this form is made: until it is bound, each load or save looks for it.
  psPropSaver1->OnBeforeLoad = [this](TObject*) { resolveStorage(); };
  // Cheap to repeat: resolveStorage returns at once when a storage is bound. Binding registers the
  // scrambled key before the saver gets the storage, so Edit12's value is plain by the time it is
  // loaded.
  psPropSaver1->OnBeforeSave = [this](TObject*) { resolveStorage(); };
  psPropSaver1->SetWhenLoad(kits::TpsPropSaverLoad::wlOnCreate);
  // Cancel and the close box therefore save as well. OK also calls SaveNow after hiding, to have
  // the values in the registry at once.
  psPropSaver1->SetWhenSave(kits::TpsPropSaverSave::wsOnHide);
}

// The order matters: the sheets come first because the build methods use them as parents, and the
// saver comes last because its list refers to controls by name.
TForm9::TForm9(vcl::TComponent* owner) : vcl::TForm(owner) {
  vcl::TFormLoader loading(*this);
  SetName("Form9");
  SetCaption("Preferences");
  SetBorderStyle(vcl::TFormBorderStyle::bsDialog);
  SetPosition(vcl::TPosition::poScreenCenter);
  SetClientWidth(432);
  SetClientHeight(380);

  PageControl1 = make<vcl::TPageControl>(this, "PageControl1", this, 8, 8, 416, 330);
  const char* captions[] = {"Security", "Web Server", "SMTP", "Checking", "Drive ", "Database"};
  // Addresses of the members, so the loop can fill them. Both arrays are read with the same index:
  // i = 1 makes "TabSheet2", captions it "Web Server" and stores it in TabSheet2. The order here
  // is also the order of the tabs.
  vcl::TTabSheet** sheets[] = {&TabSheet1, &TabSheet2, &TabSheet3,
                               &TabSheet4, &TabSheet5, &TabSheet6};
  for (int i = 0; i < 6; ++i) {
    auto* sheet = new vcl::TTabSheet(this);
    sheet->SetName("TabSheet" + std::to_string(i + 1));
    sheet->SetPageControl(PageControl1);
    sheet->SetCaption(captions[i]);
    *sheets[i] = sheet;
  }
  buildSecurityPage();
  buildWebServerPage();
  buildSmtpPage();
  buildCheckingPage();
  buildDrivePage();
  buildDatabasePage();
  PageControl1->SetActivePage(TabSheet1);

  Button1 = make<vcl::TButton>(this, "Button1", this, 268, 347, 75, 25);
  Button1->SetCaption("OK");
  // Enter presses OK from the dialog's fields.
  Button1->SetDefault(true);
  Button1->OnClick = [this](TObject*) { Button1Click(); };
  Button2 = make<vcl::TButton>(this, "Button2", this, 349, 347, 75, 25);
  Button2->SetCaption("Cancel");
  // Runs the same port checks as OK but does not compare the logon passwords.
  Button2->OnClick = [this](TObject*) { Button2Click(); };
  // Leaving saves the settings: never with a port the web console cannot use.
  OnCloseQuery = [this](TObject*, bool& canClose) {
    // The second check, which may stop and recreate the web console, runs only after the first has
    // passed. Both return true while the dialog is hidden, so a hidden dialog does not hold up
    // closing.
    canClose = webPortAccepted() && webPortApplied();
  };

  // The second load of the settings, two seconds after creation.
  Timer1 = new vcl::TTimer(this);
  Timer1->SetName("Timer1");
  Timer1->SetInterval(2000);
  // Fires once: Timer1Timer disables the timer before it loads the values.
  Timer1->OnTimer = [this](TObject*) { Timer1Timer(); };

  buildSaver();
  loading.Finish();
}

}  // namespace console
