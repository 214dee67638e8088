#include "console/email_address_form.h"

#include "console/form_parts.h"
#include "console/notification_manager_form.h"

namespace console {

TForm15::TForm15(TForm10* owner) : vcl::TForm(owner), manager_(owner) {
  vcl::TFormLoader loading(*this);
  SetName("");
  SetCaption("Email Address");
  SetBorderStyle(vcl::TFormBorderStyle::bsDialog);
  SetFormStyle(vcl::TFormStyle::fsStayOnTop);
  SetPosition(vcl::TPosition::poScreenCenter);
  SetClientWidth(330);
  SetClientHeight(92);
  OnClose = [](vcl::TObject*, vcl::TCloseAction& action) { action = vcl::TCloseAction::caFree; };

  Label1 = parts::label(this, "Label1", this, 10, 16, "Email Address:");
  Edit1 = parts::edit(this, "Edit1", this, 100, 12, 220);
  Button1 = parts::button(this, "Button1", this, 164, 56, 75, "Add");
  Button1->SetDefault(true);
  Button1->OnClick = [this](vcl::TObject*) { Button1Click(); };
  Button2 = parts::button(this, "Button2", this, 245, 56, 75, "Cancel");
  Button2->SetCancel(true);
  Button2->OnClick = [this](vcl::TObject*) { Close(); };
  SetVisible(true);
  loading.Finish();
}

void TForm15::Button1Click() {
  manager_->ListBox1->Items()->Add(Edit1->Text());
  Close();
}

}  // namespace console
