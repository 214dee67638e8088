/*
 * Builds a four-page form in code, walks the user through it and hands the answers on in one go.
 * The active sheet of PageControl1 is the only record of where the user is: Button1Click and
 * Button2Click branch on it, move with showStep and set the button captions to suit. Answers stay
 * in the controls until finish reads them, so changing pages loses nothing. The constructor must
 * create the sheets before it calls the page builders, which use them as parents.
 */
#include "console/setup_wizard_form.h"

#include <initializer_list>

#include "console/form_parts.h"
#include "console/main_window.h"
#include "console/preferences_form.h"
#include "kits/property_saver.h"
#include "kits/property_storage.h"

namespace console {

using parts::label;
using parts::make;

TForm12* Form12 = nullptr;

namespace {

// The height is shared with the step column, so both end level. Across, 8 + 144 + 8 puts the pages
// at 160, and 160 + 400 leaves 8 of the 568 client width; down, 8 + 262 = 270 stays clear of the
// buttons at 282.
constexpr int kSetupPageWidth = 400;
constexpr int kSetupPageHeight = 262;

// With its tab hidden, a page cannot be reached by clicking a tab, which would skip the password
// and port checks in Button1Click.
vcl::TTabSheet* sheet(TForm12* form, const char* name, vcl::TPageControl* pages) {
  auto* s = new vcl::TTabSheet(form);
  s->SetName(name);
  s->SetPageControl(pages);
  s->SetTabVisible(false);
  return s;
}

}  // namespace

TForm12::TForm12(vcl::TComponent* owner) : vcl::TForm(owner) {
  Form12 = this;
  vcl::TFormLoader loading(*this);
  SetName("");
  SetCaption("Setup Wizard");
  SetBorderStyle(vcl::TFormBorderStyle::bsSingle);
  SetBorderIcons({vcl::TBorderIcon::biSystemMenu});
  SetFormStyle(vcl::TFormStyle::fsStayOnTop);
  SetPosition(vcl::TPosition::poScreenCenter);
  SetClientWidth(568);
  SetClientHeight(316);
  OnClose = [this](vcl::TObject*, vcl::TCloseAction& action) { FormClose(action); };

  buildSteps();
  PageControl1 = make<vcl::TPageControl>(this, "PageControl1", this, 160, 8, kSetupPageWidth,
                                         kSetupPageHeight);
  TabSheet1 = sheet(this, "TabSheet1", PageControl1);
  TabSheet2 = sheet(this, "TabSheet2", PageControl1);
  TabSheet3 = sheet(this, "TabSheet3", PageControl1);
  TabSheet4 = sheet(this, "TabSheet4", PageControl1);
  buildWelcomePage();
  buildAccountPage();
  buildOptionsPage();
  buildFinishPage();
  // This page, the bold Label1, the caption "Start >>" and the disabled Button2 describe one
  // state; Button2Click restores the same four when it returns to the first page.
  PageControl1->SetActivePage(TabSheet1);

  Button2 = parts::button(this, "Button2", this, 376, 282, 88, "<< Previous");
  Button2->SetEnabled(false);
  Button2->OnClick = [this](vcl::TObject*) { Button2Click(); };
  Button1 = parts::button(this, "Button1", this, 472, 282, 88, "Start >>");
  Button1->SetDefault(true);
  Button1->OnClick = [this](vcl::TObject*) { Button1Click(); };

  // The console waits for the wizard.
  if (Form1) Form1->SetEnabled(false);
  SetVisible(true);
  loading.Finish();
}

// A later wizard takes over Form12 in its constructor, so an older one being destroyed must leave
// the pointer alone.
TForm12::~TForm12() {
  if (Form12 == this) Form12 = nullptr;
}

// ---- the controls ----------------------------------------------------------------------------

void TForm12::buildSteps() {
  Panel1 = make<vcl::TPanel>(this, "Panel1", this, 8, 8, 144, kSetupPageHeight);
  Panel1->SetBevelOuter(vcl::TBevelCut::bvLowered);
  Panel1->SetCaption("");
  Panel1->SetColor(vcl::clWindow);
  vcl::TLabel** steps[] = {&Label1, &Label2, &Label3, &Label4};
  const char* names[] = {"Label1", "Label2", "Label3", "Label4"};
  const char* captions[] = {"1) Welcome", "2) User Account", "3) Options", "4) Finish"};
  for (int i = 0; i < 4; ++i) {
    *steps[i] = label(this, names[i], Panel1, 16, 24 + 32 * i, captions[i]);
    (*steps[i])->Font()->SetSize(9);
  }
  Label1->Font()->SetStyle({vcl::TFontStyle::fsBold});
}

void TForm12::buildWelcomePage() {
  Label5 = label(this, "Label5", TabSheet1, 12, 16, "Welcome to Vantorel from Ombrelec.");
  Label5->Font()->SetSize(11);
  Label5->Font()->SetStyle({vcl::TFontStyle::fsBold});
  Label6 = label(this, "Label6", TabSheet1, 12, 60,
                 "This wizard has been designed to get you up running quickly.");
  Label7 = label(this, "Label7", TabSheet1, 12, 84,
                 "It should only take a few moments to complete this wizard.");
  Label8 = label(this, "Label8", TabSheet1, 12, 124, "Please click the 'Start' button to begin.");
}

void TForm12::buildAccountPage() {
  Label9 = label(this, "Label9", TabSheet2, 12, 28, "User Name:");
  Edit1 = parts::edit(this, "Edit1", TabSheet2, 100, 24, 200);
  Label10 = label(this, "Label10", TabSheet2, 12, 60, "Password:");
  Edit2 = parts::edit(this, "Edit2", TabSheet2, 100, 56, 200);
  Edit2->SetPasswordChar('*');
  Label11 = label(this, "Label11", TabSheet2, 12, 92, "Password:");
  Edit3 = parts::edit(this, "Edit3", TabSheet2, 100, 88, 200);
  Edit3->SetPasswordChar('*');
  Label21 = label(this, "Label21", TabSheet2, 100, 118, "Passwords Do Not Match");
  Label21->Font()->SetColor(vcl::clRed);
  Label21->SetVisible(false);
  Label12 = label(this, "Label12", TabSheet2, 12, 160,
                  "The User Name should be in the Domain Name\\User Name format.");
}

void TForm12::buildOptionsPage() {
  CheckBox2 = parts::checkBox(this, "CheckBox2", TabSheet3, 12, 16, 370,
                              "Enable 'Double Knock' monitoring.");
  CheckBox2->SetChecked(true);
  CheckBox1 = parts::checkBox(this, "CheckBox1", TabSheet3, 12, 44, 220,
                              "Enable internal web server. Port:");
  CheckBox1->OnClick = [this](vcl::TObject*) { CheckBox1Click(); };
  Edit4 = parts::edit(this, "Edit4", TabSheet3, 236, 42, 60, "8080");
  Edit4->OnKeyPress = [this](vcl::TObject*, char& key) { Edit4KeyPress(key); };
  CheckBox3 = parts::checkBox(this, "CheckBox3", TabSheet3, 12, 76, 370,
                              "Continue to monitor systems after an alert has been raised:");
  CheckBox3->OnClick = [this](vcl::TObject*) { CheckBox3Click(); };
  CheckBox4 = parts::checkBox(this, "CheckBox4", TabSheet3, 28, 100, 354,
                              "Continue to monitor items after an alert has been raised:");
  CheckBox5 =
      parts::checkBox(this, "CheckBox5", TabSheet3, 12, 132, 370, "Autorun Vantorel at startup:");
  CheckBox6 = parts::checkBox(this, "CheckBox6", TabSheet3, 12, 160, 370,
                              "Start the monitoring engine on Vantorel startup:");
  // The governed fields as the boxes' design state leaves them.
  CheckBox1Click();
  CheckBox3Click();
}

void TForm12::buildFinishPage() {
  Label13 = label(this, "Label13", TabSheet4, 12, 28,
                  "You have now completed the Setup Wizard and are ready to");
  Label14 = label(this, "Label14", TabSheet4, 12, 46, "begin using Vantorel.");
  Label15 = label(this, "Label15", TabSheet4, 12, 84,
                  "Please click the 'Finish' button to close this wizard.");
}

// ---- the steps -------------------------------------------------------------------------------

// However the wizard closes, the console is usable again.
void TForm12::FormClose(vcl::TCloseAction& action) {
  if (Form1) Form1->SetEnabled(true);
  action = vcl::TCloseAction::caFree;
}

// Exactly one label ends up bold, since all four are restyled by comparing pointers. The button
// captions are left to the callers.
void TForm12::showStep(vcl::TTabSheet* page, vcl::TLabel* step) {
  PageControl1->SetActivePage(page);
  for (vcl::TLabel* l : {Label1, Label2, Label3, Label4})
    l->Font()->SetStyle(l == step ? vcl::TFontStyles{vcl::TFontStyle::fsBold} : vcl::TFontStyles{});
}

void TForm12::Button1Click() {
  vcl::TTabSheet* page = PageControl1->ActivePage();
  if (page == TabSheet1) {
    showStep(TabSheet2, Label2);
    Button1->SetCaption("Next >>");
    Button2->SetEnabled(true);
  } else if (page == TabSheet2) {
    // The password is typed twice; the user name is taken as it is.
    if (Edit2->Text() != Edit3->Text()) {
      // Both entries are cleared and the page stays, so the pair must be typed again. A later
      // match does not hide the warning; that happens on leaving the options page in either
      // direction, before this page can be seen again.
      Label21->SetVisible(true);
      Edit2->SetText("");
      Edit3->SetText("");
      Edit2->SetFocus();
      return;
    }
    showStep(TabSheet3, Label3);
  } else if (page == TabSheet3) {
    // An unticked box lets any port text through, because finish copies the port only when the box
    // is ticked. A refused port keeps the user on this page.
    if (CheckBox1->Checked() && !parts::portAccepted(*Edit4)) return;
    Label21->SetVisible(false);
    showStep(TabSheet4, Label4);
    Button1->SetCaption("Finish");
    Button2->SetEnabled(true);
  } else {
    // finish reads the wizard's controls, so it runs before Close, which leads to FormClose and
    // the freeing of the form.
    finish();
    Close();
  }
}

// Going back checks nothing and keeps what was typed. From the options page the caption is left
// alone, because the second and third pages both use "Next >>".
void TForm12::Button2Click() {
  vcl::TTabSheet* page = PageControl1->ActivePage();
  if (page == TabSheet2) {
    showStep(TabSheet1, Label1);
    Button1->SetCaption("Start >>");
    Button2->SetEnabled(false);
  } else if (page == TabSheet3) {
    Label21->SetVisible(false);
    showStep(TabSheet2, Label2);
  } else if (page == TabSheet4) {
    showStep(TabSheet3, Label3);
    Button1->SetCaption("Next >>");
  }
}

void TForm12::CheckBox1Click() {
  parts::switchField(Edit4, CheckBox1->Checked());
}

// The items box keeps its tick while it is disabled.
void TForm12::CheckBox3Click() {
  CheckBox4->SetEnabled(CheckBox3->Checked());
}

void TForm12::Edit4KeyPress(char& key) {
  parts::digitKeyPress(key);
}

// The answers go into the preferences in this order; each box set there
// runs the preferences' own click handler as a user's click would (the
// threshold field, the alerting-items box, the autorun entry, the web
// console). A web console the wizard starts listens on the wizard's port,
// so the port is copied before its box. The settings and the console's
// "Run Setup" are then written to the registry at once: a crash or a kill
// later keeps the setup.
void TForm12::finish() {
  if (TForm9* p = Form9) {
    p->Edit1->SetText(Edit1->Text());
    p->Edit2->SetText(Edit2->Text());
    // Edit3 of the wizard equals Edit2 by now, as Button1Click lets the user past the account page
    // only with matching texts, so one field fills both.
    p->Edit3->SetText(Edit2->Text());
    // Box numbers do not correspond between the two forms: CheckBox2 here is CheckBox5 there, and
    // CheckBox1 is CheckBox19, so match them by meaning when adding an option.
    p->CheckBox5->SetChecked(CheckBox2->Checked());
    p->CheckBox6->SetChecked(CheckBox3->Checked());
    // The tick is copied even when CheckBox3 is off and this box is disabled in the wizard.
    p->CheckBox21->SetChecked(CheckBox4->Checked());
    p->CheckBox1->SetChecked(CheckBox5->Checked());
    p->CheckBox2->SetChecked(CheckBox6->Checked());
    // With the box off, the port already in the preferences is kept.
    if (CheckBox1->Checked()) p->Edit4->SetText(Edit4->Text());
    p->CheckBox19->SetChecked(CheckBox1->Checked());
    p->psPropSaver1->SaveValues();
  }
  if (TForm1* c = Form1) {
    c->CheckBox2->SetChecked(false);
    c->rspropsaver1->SaveNow();
  }
}

}  // namespace console
