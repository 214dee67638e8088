/*
 * Builds the progress window's controls through the shared frame helper, between creating the form
 * loader and finishing it.
 */
#include "console/accepting_alerts_window.h"

#include "console/form_parts.h"

namespace console {

TAcceptingAlertsWindow::TAcceptingAlertsWindow(vcl::TComponent* owner) : vcl::TForm(owner) {
  vcl::TFormLoader loading(*this);
  parts::progressFrame(*this, "Accepting Alerts", GroupBox1, ProgressBar1);
  loading.Finish();
}

}  // namespace console
