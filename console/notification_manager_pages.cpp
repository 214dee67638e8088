// The notification manager's nine pages as the form is designed: SMTP and
// "Plain Text" ticked with the sender "Vantorel"; "Play Once" with a count
// of 2; "None" and "No Action" ticked; publishing on this system's web
// server; and every box that governs fields unticked (the constructor lets
// each box's handler put its fields in the state that gives).

#include "console/form_parts.h"
#include "console/notification_manager_form.h"

namespace console {

namespace {

using parts::button;
using parts::checkBox;
using parts::edit;
using parts::group;
using parts::label;
using parts::make;
using parts::radio;
using parts::speedButton;
using vcl::TObject;

// The VCL can copy a control's Name into its text when the name is set, so the text is cleared
// after creation; otherwise a new memo could open showing "Memo1" as if it were the user's
// message.
vcl::TMemo* memo(vcl::TComponent* owner, const char* name, vcl::TWinControl* parent, int left,
                 int top, int width, int height) {
  auto* m = make<vcl::TMemo>(owner, name, parent, left, top, width, height);
  m->SetScrollBars(vcl::TScrollStyle::ssVertical);
  m->SetText("");
  return m;
}

vcl::TListBox* listBox(vcl::TComponent* owner, const char* name, vcl::TWinControl* parent,
                       int left, int top, int width, int height) {
  return make<vcl::TListBox>(owner, name, parent, left, top, width, height);
}

// A pop-up menu of one item.
vcl::TPopupMenu* popupMenu(vcl::TComponent* owner, const char* name, const char* itemName,
                           const char* caption, vcl::TMenuItem*& item) {
  // Both the menu and its item are owned by the form passed as owner, which frees them, so callers
  // delete neither. The item comes back through the reference parameter, already set when this
  // returns, so the caller can hook its OnClick on the next statement. The menu opens for no
  // control until the caller attaches it with SetPopupMenu.
  auto* menu = new vcl::TPopupMenu(owner);
  menu->SetName(name);
  item = new vcl::TMenuItem(owner);
  item->SetName(itemName);
  item->SetCaption(caption);
  menu->Items()->Add(item);
  return menu;
}

}  // namespace

// TabSheet1 has to exist before this runs, since it becomes the parent here. The form owns and
// frees the controls, which lets the handlers capture this; the parent decides where they show.
// Positions are relative to the parent: ListBox1 at 12, 26 inside GroupBox1 at 8, 4 lands at 20,
// 30 on the page.
void TForm10::buildEmailPage() {
  vcl::TTabSheet* page = TabSheet1;
  GroupBox1 = group(this, "GroupBox1", page, 8, 4, 498, 104, " Recipients ");
  ListBox1 = listBox(this, "ListBox1", GroupBox1, 12, 26, 392, 68);
  // The key is passed on by reference so that the handler can change it; in the VCL, setting it to
  // 0 swallows the keystroke. The shift state is dropped, so the handler cannot tell a key from
  // its shifted form.
  ListBox1->OnKeyDown = [this](TObject*, uint16_t& key, vcl::TShiftState) {
    ListBox1KeyDown(key);
  };
  // This call fills RemoveEmailAddress1, so it must come before the item's OnClick is hooked.
  PopupMenu1 =
      popupMenu(this, "PopupMenu1", "RemoveEmailAddress1", "Remove Email Address", RemoveEmailAddress1);
  RemoveEmailAddress1->OnClick = [this](TObject*) { RemoveEmailAddress1Click(); };
  ListBox1->SetPopupMenu(PopupMenu1);
  SpeedButton1 = speedButton(this, "SpeedButton1", GroupBox1, 410, 26, 76, "To...");
  SpeedButton1->OnClick = [this](TObject*) { SpeedButton1Click(); };

  GroupBox2 = group(this, "GroupBox2", page, 8, 112, 244, 50, " Send Using ");
  RadioButton8 = radio(this, "RadioButton8", GroupBox2, 12, 24, 80, "SMTP");
  // Ticking a radio button fires its OnClick in the VCL. The tick is set before the handler is
  // attached, so the handler does not run while later controls such as Edit1 and Memo1 are still
  // unassigned.
  RadioButton8->SetChecked(true);
  RadioButton9 = radio(this, "RadioButton9", GroupBox2, 120, 24, 80, "MAPI");
  RadioButton8->OnClick = [this](TObject*) { RadioButton8Click(); };
  // One handler serves both buttons and receives no sender, so it can tell the choices apart only
  // by which button is ticked.
  RadioButton9->OnClick = [this](TObject*) { RadioButton8Click(); };
  // Radio buttons exclude one another within one parent. The separate group box keeps the format
  // choice from clearing the SMTP or MAPI tick.
  GroupBox3 = group(this, "GroupBox3", page, 262, 112, 244, 50, " Format ");
  RadioButton1 = radio(this, "RadioButton1", GroupBox3, 12, 24, 100, "Plain Text");
  RadioButton1->SetChecked(true);
  RadioButton2 = radio(this, "RadioButton2", GroupBox3, 120, 24, 80, "HTML");

  Label1 = label(this, "Label1", page, 8, 175, "Subject:");
  Edit1 = edit(this, "Edit1", page, 76, 172, 330);
  SpeedButton2 = speedButton(this, "SpeedButton2", page, 414, 172, 92, "Subject...");
  SpeedButton2->SetVisible(false);
  SpeedButton2->OnClick = [this](TObject*) { SpeedButton2Click(); };
  Label2 = label(this, "Label2", page, 8, 201, "From:");
  Edit2 = edit(this, "Edit2", page, 76, 198, 330, "Vantorel");
  Label3 = label(this, "Label3", page, 8, 226, "Message:");
  Memo1 = memo(this, "Memo1", page, 76, 224, 430, 62);
  SpeedButton3 = speedButton(this, "SpeedButton3", page, 76, 292, 100, "Insert Field...");
  SpeedButton3->OnClick = [this](TObject*) { SpeedButton3Click(); };
  // The page's right margin is 506: this button ends at 431 + 75, Memo1 at 76 + 430 and the group
  // box above at 262 + 244. The other pages keep the same margin, so a moved or widened control
  // should still end there.
  Button2 = button(this, "Button2", page, 431, 290, 75, "Test");
  Button2->OnClick = [this](TObject*) { Button2Click(); };
}

void TForm10::buildNetworkMessagePage() {
  vcl::TTabSheet* page = TabSheet2;
  CheckBox9 = checkBox(this, "CheckBox9", page, 8, 8, 220, "Send Network Message");
  // Nothing ticks this box while the page is being built, so hooking the handler before ListBox2
  // and Edit14 exist does not run it too early.
  CheckBox9->OnClick = [this](TObject*) { CheckBox9Click(); };
  Label5 = label(this, "Label5", page, 8, 40, "Send To:");
  ListBox2 = listBox(this, "ListBox2", page, 76, 38, 346, 104);
  ListBox2->OnKeyDown = [this](TObject*, uint16_t& key, vcl::TShiftState) {
    ListBox2KeyDown(key);
  };
  PopupMenu2 =
      popupMenu(this, "PopupMenu2", "RemoveServerName1", "Remove Server Name", RemoveServerName1);
  RemoveServerName1->OnClick = [this](TObject*) { RemoveServerName1Click(); };
  ListBox2->SetPopupMenu(PopupMenu2);
  SpeedButton5 = speedButton(this, "SpeedButton5", page, 430, 38, 76, "To...");
  SpeedButton5->OnClick = [this](TObject*) { SpeedButton5Click(); };
  Label6 = label(this, "Label6", page, 8, 154, "Message:");
  // Edit14 is a multi-line memo in spite of its name, so its text can hold line breaks.
  Edit14 = memo(this, "Edit14", page, 76, 152, 430, 128);
  Button4 = button(this, "Button4", page, 431, 290, 75, "Test");
  Button4->OnClick = [this](TObject*) { Button4Click(); };
}

void TForm10::buildAudioPage() {
  vcl::TTabSheet* page = TabSheet3;
  CheckBox10 = checkBox(this, "CheckBox10", page, 8, 8, 200, "Play Sound File");
  CheckBox10->OnClick = [this](TObject*) { CheckBox10Click(); };
  Label7 = label(this, "Label7", page, 8, 40, "Sound File:");
  Edit3 = edit(this, "Edit3", page, 80, 36, 394);
  SpeedButton4 = speedButton(this, "SpeedButton4", page, 480, 36, 26, "...");
  SpeedButton4->OnClick = [this](TObject*) { SpeedButton4Click(); };
  GroupBox4 = group(this, "GroupBox4", page, 8, 68, 498, 82, " Play ");
  RadioButton3 = radio(this, "RadioButton3", GroupBox4, 12, 26, 100, "Play Once");
  RadioButton3->SetChecked(true);
  RadioButton4 = radio(this, "RadioButton4", GroupBox4, 12, 52, 52, "Play");
  // The count shares GroupBox4 with the radio buttons so that the row reads as one phrase: "Play"
  // covers 12 to 64, the field 68 to 108, and "times" starts at 114.
  MaskEdit1 = make<vcl::TMaskEdit>(this, "MaskEdit1", GroupBox4, 68, 50, 40, 21);
  MaskEdit1->SetText("2");
  // The character goes by reference so that the handler can reject it; the VCL discards a key set
  // to 0.
  MaskEdit1->OnKeyPress = [this](TObject*, char& key) { MaskEdit1KeyPress(key); };
  Label8 = label(this, "Label8", GroupBox4, 114, 54, "times");
  RadioButton5 = radio(this, "RadioButton5", GroupBox4, 200, 26, 100, "Loop");
  CheckBox1 = checkBox(this, "CheckBox1", page, 8, 162, 220, "Sound System Speaker");
  CheckBox1->OnClick = [this](TObject*) { CheckBox1Click(); };
  Button3 = button(this, "Button3", page, 431, 290, 75, "Test");
  Button3->OnClick = [this](TObject*) { Button3Click(); };
}

// These three buttons get no click handler here, as the choice governs no other field on the page;
// the single group box keeps exactly one of them ticked at a time.
void TForm10::buildVisualPage() {
  vcl::TTabSheet* page = TabSheet4;
  GroupBox5 = group(this, "GroupBox5", page, 8, 8, 498, 104, " Visual Alert ");
  RadioButton14 = radio(this, "RadioButton14", GroupBox5, 16, 26, 250, "None");
  RadioButton14->SetChecked(true);
  RadioButton6 = radio(this, "RadioButton6", GroupBox5, 16, 50, 250, "Display Alert Message");
  RadioButton7 = radio(this, "RadioButton7", GroupBox5, 16, 74, 250, "Display Warning Message");
  Button1 = button(this, "Button1", page, 431, 290, 75, "Test");
  Button1->OnClick = [this](TObject*) { Button1Click(); };
}

void TForm10::buildWebPage() {
  vcl::TTabSheet* page = TabSheet5;
  Label9 = label(this, "Label9", page, 8, 12, "Page:");
  Edit5 = edit(this, "Edit5", page, 80, 8, 394);
  SpeedButton8 = speedButton(this, "SpeedButton8", page, 480, 8, 26, "...");
  SpeedButton8->OnClick = [this](TObject*) { SpeedButton8Click(); };
  CheckBox3 = checkBox(this, "CheckBox3", page, 80, 36, 320, "Process page for dynamic content.");
  GroupBox6 = group(this, "GroupBox6", page, 8, 62, 498, 228, " Publish ");
  RadioButton17 = radio(this, "RadioButton17", GroupBox6, 12, 26, 470,
                        "Publish the following page using the Haskane Web Server.");
  // Ticked before its handler is attached, because that tick would otherwise run the handler while
  // CheckBox2 and the FTP fields are still unassigned.
  RadioButton17->SetChecked(true);
  RadioButton17->OnClick = [this](TObject*) { RadioButton17Click(); };
  // CheckBox2 is a radio button despite its name. Sharing GroupBox6 with RadioButton17 makes the
  // two publishing choices exclusive.
  CheckBox2 =
      radio(this, "CheckBox2", GroupBox6, 12, 48, 470, "Publish the above file to an FTP server.");
  CheckBox2->OnClick = [this](TObject*) { CheckBox2Click(); };
  // The table holds the addresses of the members, not their values, because the members are
  // assigned only in the loop below. Row order is also creation order, which the VCL uses as the
  // default tab order, so reordering rows changes both the layout and the way Tab moves.
  const struct {
    vcl::TLabel** label;
    const char* labelName;
    const char* caption;
    vcl::TEdit** field;
    const char* fieldName;
    int width;
  } rows[] = {{&Label10, "Label10", "FTP Server:", &Edit6, "Edit6", 340},
              {&Label11, "Label11", "Directory:", &Edit10, "Edit10", 340},
              {&Label12, "Label12", "File Name:", &Edit11, "Edit11", 340},
              {&Label13, "Label13", "User Name:", &Edit7, "Edit7", 240},
              {&Label14, "Label14", "Password:", &Edit8, "Edit8", 240},
              {&Label15, "Label15", "Password:", &Edit9, "Edit9", 240}};
  // The six rows start at 76, 101, 126, 151, 176 and 201, which keeps the last one within the
  // group's height of 228. A seventh row at 226 would need a taller group.
  int top = 76;
  for (const auto& r : rows) {
    *r.label = label(this, r.labelName, GroupBox6, 30, top + 3, r.caption);
    *r.field = edit(this, r.fieldName, GroupBox6, 130, top, r.width);
    top += 25;
  }
  // The mask changes only what is displayed; reading the text still returns the typed characters.
  // It has to follow the loop, which creates both fields.
  Edit8->SetPasswordChar('*');
  Edit9->SetPasswordChar('*');
}

void TForm10::buildEventLogPage() {
  vcl::TTabSheet* page = TabSheet6;
  // The handler belongs to the page, not to a box on it, so it runs when the page is shown.
  page->OnShow = [this](TObject*) { TabSheet6Show(); };
  CheckBox6 = checkBox(this, "CheckBox6", page, 8, 8, 470,
                       "Place the following message in the Application event log.");
  Label16 = label(this, "Label16", page, 8, 40, "Event Type:");
  ComboBoxEx1 = make<vcl::TComboBoxEx>(this, "ComboBoxEx1", page, 90, 36, 160, 22);
  // This style allows only picking from the list, so the user cannot type a type that is not in
  // kEventTypeCaptions.
  ComboBoxEx1->SetStyle(vcl::TComboBoxExStyle::csExDropDownList);
  // Items are added in array order, so an item's index equals its position in kEventTypeCaptions;
  // reordering the array changes what an index means.
  for (const char* caption : kEventTypeCaptions) ComboBoxEx1->ItemsEx()->AddItem(caption);
  Label17 = label(this, "Label17", page, 330, 40, "Event ID:");
  Edit12 = edit(this, "Edit12", page, 390, 36, 60, "0");
  Edit12->OnKeyPress = [this](TObject*, char& key) { Edit12KeyPress(key); };
  // OnKeyPress sees one character at a time, while OnExit runs when focus leaves and can look at
  // the whole number.
  Edit12->OnExit = [this](TObject*) { Edit12Exit(); };
  Label18 = label(this, "Label18", page, 8, 70, "Message:");
  memo3 = memo(this, "memo3", page, 90, 68, 416, 214);
  // A speed button never takes focus, so clicking it from Edit12 does not trigger that field's
  // OnExit.
  SpeedButton7 = speedButton(this, "SpeedButton7", page, 90, 290, 100, "Insert Field");
  SpeedButton7->OnClick = [this](TObject*) { SpeedButton7Click(); };
}

void TForm10::buildLogFilePage() {
  vcl::TTabSheet* page = TabSheet7;
  // This page has two triggers, being shown and a click on CheckBox7, and each has its own
  // handler.
  page->OnShow = [this](TObject*) { TabSheet7Show(); };
  CheckBox7 = checkBox(this, "CheckBox7", page, 8, 8, 300, "Log events in a Vantorel log file.");
  CheckBox7->OnClick = [this](TObject*) { CheckBox7Click(); };
  Label19 = label(this, "Label19", page, 8, 40, "Directory:");
  Edit13 = edit(this, "Edit13", page, 80, 36, 394);
  SpeedButton9 = speedButton(this, "SpeedButton9", page, 480, 36, 26, "...");
  SpeedButton9->OnClick = [this](TObject*) { SpeedButton9Click(); };
  Label20 = label(this, "Label20", page, 8, 70, "Message:");
  Memo2 = memo(this, "Memo2", page, 80, 68, 426, 214);
  SpeedButton6 = speedButton(this, "SpeedButton6", page, 80, 290, 100, "Insert Field");
  SpeedButton6->OnClick = [this](TObject*) { SpeedButton6Click(); };
}

void TForm10::buildOtherPage() {
  vcl::TTabSheet* page = TabSheet8;
  GroupBox7 = group(this, "GroupBox7", page, 8, 8, 498, 78, " Reboot ");
  CheckBox4 = checkBox(this, "CheckBox4", GroupBox7, 16, 26, 250, "Restart Remote System");
  CheckBox5 = checkBox(this, "CheckBox5", GroupBox7, 16, 50, 250, "Force Applications to Close");
  // The service choice has a group box of its own, so its radio buttons exclude only one another,
  // while the two reboot check boxes tick independently.
  GroupBox8 = group(this, "GroupBox8", page, 8, 94, 498, 104, " Service ");
  RadioButton15 = radio(this, "RadioButton15", GroupBox8, 16, 26, 250, "No Action");
  RadioButton15->SetChecked(true);
  RadioButton11 = radio(this, "RadioButton11", GroupBox8, 16, 50, 250, "Stop the service");
  RadioButton13 = radio(this, "RadioButton13", GroupBox8, 16, 74, 250, "Start the service");
}

void TForm10::buildExternalPage() {
  vcl::TTabSheet* page = TabSheet9;
  CheckBox8 = checkBox(this, "CheckBox8", page, 8, 8, 250, "Run External Application");
  CheckBox8->OnClick = [this](TObject*) { CheckBox8Click(); };
  Label21 = label(this, "Label21", page, 8, 40, "Program:");
  // Edit15 ends at 90 + 384 = 474 to leave room for the browse button at 480; Edit16 has no button
  // and runs on to 506.
  Edit15 = edit(this, "Edit15", page, 90, 36, 384);
  SpeedButton10 = speedButton(this, "SpeedButton10", page, 480, 36, 26, "...");
  SpeedButton10->OnClick = [this](TObject*) { SpeedButton10Click(); };
  Label22 = label(this, "Label22", page, 8, 68, "Parameters:");
  Edit16 = edit(this, "Edit16", page, 90, 64, 416);
  Button5 = button(this, "Button5", page, 431, 290, 75, "Test");
  Button5->OnClick = [this](TObject*) { Button5Click(); };
}

void TForm10::buildButtons() {
  // The parent is the form and not a page, so both buttons stay visible whichever page is open.
  // Neither is given a modal result: the dialog is modeless, and closing it is left to the click
  // handlers.
  OK = button(this, "OK", this, 376, 368, 75, "OK");
  OK->OnClick = [this](TObject*) { OKClick(); };
  Cancel = button(this, "Cancel", this, 457, 368, 75, "Cancel");
  // This makes Esc act as a click on Cancel, so the key takes the same path through CancelClick.
  Cancel->SetCancel(true);
  Cancel->OnClick = [this](TObject*) { CancelClick(); };
}

}  // namespace console
