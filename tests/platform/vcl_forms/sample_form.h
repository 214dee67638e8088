/*
 * Builds a preferences dialog in code and keeps a record of what its handlers do, so that its
 * behaviour can be read back afterwards. The constructor sets up the form, creates the controls
 * through make(), attaches the handlers as lambdas that capture the form, and finishes the loader
 * last. Key and exit handlers keep the number fields valid, and CheckBox5 switches Edit14 on and
 * off. Handlers append to the public journal in the order they run, and a modal run started from
 * OnCreate leaves its result in modalResult.
 */
#pragma once
// A small form of every control kind of the forms layer, built the way the
// system's forms are: a global instance, a constructor with TFormLoader,
// handlers named after the component and the event.

#include <string>
#include <vector>

#include "platform/vcl/vcl.h"

namespace sample {

class TSampleForm : public vcl::TForm {
 public:
  explicit TSampleForm(vcl::TComponent* owner, bool modalFromCreate = false)
      : vcl::TForm(owner), modalFromCreate_(modalFromCreate) {
    // Spans the whole set-up: it is created before the first property is set, and Finish() is
    // called once every control exists and OnCreate is assigned.
    vcl::TFormLoader loading(*this);
    SetName("SampleForm");
    SetCaption("Preferences");
    SetClientWidth(360);
    SetClientHeight(250);
    SetPosition(vcl::TPosition::poScreenCenter);
    SetBorderStyle(vcl::TFormBorderStyle::bsDialog);
    OnCreate = [this](vcl::TObject*) { FormCreate(); };

    // Width and height of 0 make make() keep the label's own size.
    Label1 = make<vcl::TLabel>("Label1", this, 8, 8, 0, 0);
    Label1->SetCaption("Port &Number:");
    Edit4 = make<vcl::TEdit>("Edit4", this, 100, 6, 70, 21);
    Edit4->SetText("8080");
    Edit4->OnKeyPress = [this](vcl::TObject*, char& key) { DigitsOnly(key); };
    Edit14 = make<vcl::TEdit>("Edit14", this, 180, 6, 40, 21);
    Edit14->SetText("2");
    Edit14->OnKeyPress = [this](vcl::TObject*, char& key) { DigitsOnly(key); };
    Edit14->OnExit = [this](vcl::TObject*) { Edit14Exit(); };
    Edit2 = make<vcl::TEdit>("Edit2", this, 230, 6, 120, 21);
    Edit2->SetPasswordChar('*');
    Edit2->SetText("secret");

    GroupBox1 = make<vcl::TGroupBox>("GroupBox1", this, 8, 36, 160, 96);
    GroupBox1->SetCaption("Monitoring Thread Priority");
    RadioButton1 = make<vcl::TRadioButton>("RadioButton1", GroupBox1, 10, 20, 100, 17);
    RadioButton1->SetCaption("Idle");
    RadioButton2 = make<vcl::TRadioButton>("RadioButton2", GroupBox1, 10, 40, 100, 17);
    RadioButton2->SetCaption("Low");
    RadioButton2->SetChecked(true);
    RadioButton3 = make<vcl::TRadioButton>("RadioButton3", GroupBox1, 10, 60, 100, 17);
    RadioButton3->SetCaption("Normal");

    CheckBox5 = make<vcl::TCheckBox>("CheckBox5", this, 180, 40, 170, 17);
    CheckBox5->SetCaption("Enable 'Double Knock'");
    CheckBox5->OnClick = [this](vcl::TObject*) { CheckBox5Click(); };
    Memo1 = make<vcl::TMemo>("Memo1", this, 180, 62, 170, 70);
    Memo1->Lines()->Add("Server unreachable");
    Memo1->Lines()->Add("Second line");

    // The height of 41 is enough for make() to apply the given bounds, including the width of 0;
    // the alignment to the bottom edge is set next.
    Panel1 = make<vcl::TPanel>("Panel1", this, 0, 0, 0, 41);
    Panel1->SetAlign(vcl::TAlign::alBottom);
    Panel1->SetBevelOuter(vcl::TBevelCut::bvLowered);
    Panel1->SetCaption("Status: Connected.");
    Panel1->SetAlignment(vcl::TAlignment::taLeftJustify);
    Panel13 = make<vcl::TPanel>("Panel13", this, 8, 140, 60, 20);
    Panel13->SetColor(vcl::clRed);
    Panel13->SetBevelOuter(vcl::TBevelCut::bvNone);

    // The parent is Panel1, so the position counts from the panel's corner, while the owner is
    // still the form.
    Button1 = make<vcl::TButton>("Button1", Panel1, 190, 8, 75, 25);
    Button1->SetCaption("OK");
    Button1->SetDefault(true);
    Button1->SetModalResult(vcl::mrOk);
    Button2 = make<vcl::TButton>("Button2", Panel1, 275, 8, 75, 25);
    Button2->SetCaption("Cancel");
    Button2->SetCancel(true);
    Button2->SetModalResult(vcl::mrCancel);

    Timer1 = new vcl::TTimer(this);
    Timer1->SetName("Timer1");
    Timer1->SetEnabled(false);
    Timer1->SetInterval(20);
    loading.Finish();
  }

  vcl::TLabel* Label1;
  vcl::TEdit* Edit4;
  vcl::TEdit* Edit14;
  vcl::TEdit* Edit2;
  vcl::TGroupBox* GroupBox1;
  vcl::TRadioButton* RadioButton1;
  vcl::TRadioButton* RadioButton2;
  vcl::TRadioButton* RadioButton3;
  vcl::TCheckBox* CheckBox5;
  vcl::TMemo* Memo1;
  vcl::TPanel* Panel1;
  vcl::TPanel* Panel13;
  vcl::TButton* Button1;
  vcl::TButton* Button2;
  vcl::TTimer* Timer1;

  std::vector<std::string> journal;
  // Stays mrNone unless FormCreate has run the form modally.
  vcl::TModalResult modalResult = vcl::mrNone;

 private:
  // Creates a control owned by the form, which frees it, and shown inside parent, which may be a
  // group box or panel. If both sizes are 0 the control keeps its default size; if either is set,
  // both are applied.
  template <class T>
  T* make(const char* name, vcl::TWinControl* parent, int left, int top, int width, int height) {
    auto* c = new T(this);
    c->SetName(name);
    c->SetParent(parent);
    if (width || height)
      c->SetBounds(left, top, width, height);
    else
      c->SetBounds(left, top, c->Width(), c->Height());
    return c;
  }

  // Notes "create" before ShowModal, which returns only when the dialog closes, so the entry comes
  // ahead of any made while it is open.
  void FormCreate() {
    journal.push_back("create");
    if (modalFromCreate_) modalResult = ShowModal();
  }

  // Numeric fields take digits and backspace only.
  void DigitsOnly(char& key) {
    // The key arrives by reference, so setting it to 0 discards it: '7' passes unchanged, 'a'
    // becomes 0 with a beep.
    if ((key < '0' || key > '9') && key != '\b') {
      key = 0;
      vcl::Beep();
    }
  }

  // Empty or below 2 becomes 2.
  void Edit14Exit() {
    journal.push_back("exit Edit14");
    std::string text = Edit14->Text();
    // The test for empty text comes first because std::stoi throws when there is no number to
    // read. So "" and "1" become "2", while "15" stays.
    if (text.empty() || std::stoi(text) < 2) Edit14->SetText("2");
  }

  void CheckBox5Click() {
    // Records the state after the click, then makes Edit14 follow it, with the background colour
    // showing whether the field can be edited.
    journal.push_back(std::string("click CheckBox5 ") + (CheckBox5->Checked() ? "on" : "off"));
    Edit14->SetEnabled(CheckBox5->Checked());
    Edit14->SetColor(CheckBox5->Checked() ? vcl::clWindow : vcl::clBtnFace);
  }

  bool modalFromCreate_;
};

}  // namespace sample
