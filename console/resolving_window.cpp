/*
 * Shows a progress bar that runs on its own timer and knows nothing of the lookup it accompanies.
 * Form34 points to the window while it is open; closing it, by the timer or by
 * CloseResolvingWindow, clears the pointer.
 */
#include "console/resolving_window.h"

#include "console/form_parts.h"

namespace console {

TForm34* Form34 = nullptr;

TForm34::TForm34(vcl::TComponent* owner) : vcl::TForm(owner) {
  vcl::TFormLoader loading(*this);
  parts::progressFrame(*this, "Resolving IP Address", GroupBox1, ProgressBar1);
  OnClose = [this](vcl::TObject*, vcl::TCloseAction& action) { FormClose(action); };
  ProgressBar1->SetMax(100);

  Timer1 = new vcl::TTimer(this);
  Timer1->SetName("Timer1");
  Timer1->SetInterval(200);
  Timer1->OnTimer = [this](vcl::TObject*) { Timer1Timer(); };

  Form34 = this;
  SetVisible(true);
  loading.Finish();
}

TForm34::~TForm34() {
  // Covers a window destroyed without being closed. The comparison keeps the pointer of a newer
  // window that has since taken its place.
  if (Form34 == this) Form34 = nullptr;
}

void TForm34::Timer1Timer() {
  ProgressBar1->StepBy(1);
  ProgressBar1->Repaint();
  if (ProgressBar1->Position() >= 100) {
    Timer1->SetEnabled(false);
    Close();
  }
}

void TForm34::FormClose(vcl::TCloseAction& action) {
  // Gone for its users from now on, though freed only once the running
  // handlers return.
  if (Form34 == this) Form34 = nullptr;
  Timer1->SetEnabled(false);
  action = vcl::TCloseAction::caFree;
}

void CloseResolvingWindow() {
  if (Form34) Form34->Close();
}

}  // namespace console
