/*
 * Builds a small entry dialog for the manager passed as owner. FormCreate fills the drop-down
 * through the manager's NTMessage1, and Button1Click appends the text to the manager's ListBox2
 * and closes.
 */
#include "console/server_name_form.h"

#include <exception>

#include "console/form_parts.h"
#include "console/notification_manager_form.h"
#include "platform/runtime/log.h"
#include "winadmin/nt_message.h"

namespace console {

TForm17::TForm17(TForm10* owner) : vcl::TForm(owner), manager_(owner) {
  vcl::TFormLoader loading(*this);
  parts::entryDialogFrame(*this, "Server Name ", 330, 92);
  OnCreate = [this](vcl::TObject*) { FormCreate(); };
  Label1 = parts::label(this, "Label1", this, 10, 16, "Server Name:");
  Edit1 = parts::make<vcl::TComboBox>(this, "Edit1", this, 100, 12, 220, 21);
  parts::addAndCancel(*this, 164, 56, Button1, Button2, [this] { Button1Click(); });
  SetVisible(true);
  loading.Finish();
}

void TForm17::FormCreate() {
  winadmin::TNTMessage& message = *manager_->NTMessage1;
  // This component is the manager's own, so the machine name set here stays set on it after the
  // dialog has closed.
  message.SetMachineName("");
  try {
    Edit1->Items()->Assign(*message.Aliases());
  } catch (const std::exception& e) {
    // A name can still be typed.
    rtl::log::warning(std::string("Message names of this computer not read: ") + e.what());
  }
}

void TForm17::Button1Click() {
  std::string name = Edit1->Text();
  if (name.find("\\\\") != std::string::npos) name.erase(0, 2);
  manager_->ListBox2->Items()->Add(name);
  Close();
}

}  // namespace console
