#include "console/accepting_alerts_window.h"

#include "console/form_parts.h"

namespace console {

TAcceptingAlertsWindow::TAcceptingAlertsWindow(vcl::TComponent* owner) : vcl::TForm(owner) {
  vcl::TFormLoader loading(*this);
  SetName("");
  SetCaption("Accepting Alerts");
  SetBorderStyle(vcl::TFormBorderStyle::bsNone);
  SetBorderIcons({});
  SetFormStyle(vcl::TFormStyle::fsStayOnTop);
  SetPosition(vcl::TPosition::poScreenCenter);
  SetClientWidth(260);
  SetClientHeight(58);
  GroupBox1 = parts::group(this, "GroupBox1", this, 6, 4, 248, 48, " Accepting Alerts ");
  ProgressBar1 = parts::make<vcl::TProgressBar>(this, "ProgressBar1", GroupBox1, 12, 20, 224, 16);
  ProgressBar1->SetMin(0);
  loading.Finish();
}

}  // namespace console
