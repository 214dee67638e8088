/*
 * Builds a full-screen alert window in code and runs its flashing and closing. The constructor
 * lays out the panels with placeholder captions, leaves both timers off and shows the window, so
 * the texts and the choice of flash are left to the code that opens it. Each timer tick swaps the
 * heading between its colour and black. Cancel goes through Close to FormClose, which has the form
 * freed, and the destructor then clears Form14 if it still points here.
 */
#include "engine/visual_alert_form.h"

#include "engine/engine_window.h"
#include "platform/vcl/application.h"
#include "platform/vcl/colors.h"

namespace engine {

TForm14* Form14 = nullptr;

namespace {

// The form is both owner, which frees the panel, and parent, which shows it. Font height is passed
// positive and negated, as a negative height in VCL measures the characters without their internal
// leading: 96 becomes -96.
vcl::TPanel* blackPanel(vcl::TForm* form, const char* name, vcl::TAlign align, int height,
                        const char* caption, vcl::TColor colour, int fontHeight) {
  auto* panel = new vcl::TPanel(form);
  panel->SetName(name);
  panel->SetParent(form);
  panel->SetAlign(align);
  panel->SetHeight(height);
  panel->SetColor(vcl::clBlack);
  panel->SetCaption(caption);
  panel->Font()->SetName("Arial");
  panel->Font()->SetColor(colour);
  panel->Font()->SetHeight(-fontHeight);
  return panel;
}

// One flash step: the colour and black swap; any other colour stays.
void flash(vcl::TPanel& panel, vcl::TColor colour) {
  vcl::TColor now = panel.Font()->Color();
  if (now == colour)
    panel.Font()->SetColor(vcl::clBlack);
  else if (now == vcl::clBlack)
    panel.Font()->SetColor(colour);
}

}  // namespace

TForm14::TForm14(vcl::TComponent* owner) : vcl::TForm(owner) {
  vcl::TFormLoader loading(*this);
  // Every alert opens one more window: only the first open one carries
  // the name, as names are unique among the application's forms.
  if (!owner || !owner->FindComponent("Form14")) SetName("Form14");
  SetCaption("Alert Message");
  SetBorderStyle(vcl::TFormBorderStyle::bsNone);
  SetWindowState(vcl::TWindowState::wsMaximized);
  SetColor(vcl::clBlack);
  SetClientWidth(800);
  SetClientHeight(600);
  Font()->SetName("Arial");
  OnClose = [this](vcl::TObject*, vcl::TCloseAction& action) { FormClose(action); };

  Panel1 = blackPanel(this, "Panel1", vcl::TAlign::alTop, 200, "Alert", vcl::clRed, 96);
  Button1 = new vcl::TButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(Panel1);
  Button1->SetBounds(8, 8, 75, 25);
  Button1->SetCaption("Cancel");
  Button1->SetDefault(true);
  Button1->Font()->SetName("Arial");
  Button1->Font()->SetColor(vcl::clRed);
  Button1->Font()->SetHeight(-16);
  Button1->OnClick = [this](vcl::TObject*) { Button1Click(); };
  Panel3 = blackPanel(this, "Panel3", vcl::TAlign::alTop, 113, "Server Name", vcl::clWhite, 64);
  Panel4 = blackPanel(this, "Panel4", vcl::TAlign::alBottom, 85, "Test Message", vcl::clWhite, 27);
  // Takes the space the other panels leave, so the height of 0 has no effect.
  Panel2 = blackPanel(this, "Panel2", vcl::TAlign::alClient, 0, "Test Message", vcl::clWhite, 27);

  Timer1 = new vcl::TTimer(this);
  Timer1->SetName("Timer1");
  Timer1->SetEnabled(false);
  Timer1->SetInterval(1000);
  Timer1->OnTimer = [this](vcl::TObject*) { Timer1Timer(); };
  Timer2 = new vcl::TTimer(this);
  Timer2->SetName("Timer2");
  Timer2->SetEnabled(false);
  Timer2->SetInterval(1000);
  Timer2->OnTimer = [this](vcl::TObject*) { Timer2Timer(); };

  if (Engine) {
    Engine->Timer2->SetEnabled(false);
    Engine->Form14Visible = true;
  }
  vcl::Beep();
  SetVisible(true);
  loading.Finish();
}

TForm14::~TForm14() {
  // Several windows can be open; closing an older one must not clear the pointer to a newer one.
  if (Form14 == this) Form14 = nullptr;
}

void TForm14::Timer1Timer() { flash(*Panel1, vcl::clRed); }

void TForm14::Timer2Timer() { flash(*Panel1, vcl::clYellow); }

void TForm14::Button1Click() { Close(); }

void TForm14::FormClose(vcl::TCloseAction& action) {
  if (Engine) Engine->Form14Visible = false;
  // Without caFree a closed form is only hidden by default and would stay in memory.
  action = vcl::TCloseAction::caFree;
}

}  // namespace engine
