/*
 * Takes one line of text in a small form and appends it to ListBox1 of the TForm10 that owns it;
 * being owned, the form does not outlive the manager_ pointer it writes through.
 */
#include "console/email_address_form.h"

#include "console/form_parts.h"
#include "console/notification_manager_form.h"

namespace console {

TForm15::TForm15(TForm10* owner) : vcl::TForm(owner), manager_(owner) {
  vcl::TFormLoader loading(*this);
  parts::entryDialogFrame(*this, "Email Address", 330, 92);
  Label1 = parts::label(this, "Label1", this, 10, 16, "Email Address:");
  Edit1 = parts::edit(this, "Edit1", this, 100, 12, 220);
  parts::addAndCancel(*this, 164, 56, Button1, Button2, [this] { Button1Click(); });
  SetVisible(true);
  loading.Finish();
}

void TForm15::Button1Click() {
  manager_->ListBox1->Items()->Add(Edit1->Text());
  Close();
}

}  // namespace console
