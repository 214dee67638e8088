/*
 * Asks for a system name and selects the matching entry in the list the main window shows. The
 * click handler puts the name into its backslash form, searches the entries of the active view,
 * and then either selects the hit and refreshes or reports the name. In both cases the form closes
 * and OnClose frees it.
 */
#include "console/find_system_form.h"

#include <string>

#include "console/form_parts.h"
#include "console/main_window.h"

namespace console {

TForm13::TForm13(vcl::TComponent* owner) : vcl::TForm(owner) {
  vcl::TFormLoader loading(*this);
  SetName("");
  SetCaption("Find System");
  SetBorderStyle(vcl::TFormBorderStyle::bsDialog);
  SetFormStyle(vcl::TFormStyle::fsStayOnTop);
  SetPosition(vcl::TPosition::poScreenCenter);
  SetClientWidth(300);
  SetClientHeight(96);
  OnClose = [](vcl::TObject*, vcl::TCloseAction& action) { action = vcl::TCloseAction::caFree; };

  GroupBox1 = parts::group(this, "GroupBox1", this, 8, 8, 284, 50, " Enter System Name ");
  Edit1 = parts::edit(this, "Edit1", GroupBox1, 12, 18, 260);
  Button1 = parts::button(this, "Button1", this, 217, 64, 75, "Find");
  Button1->SetDefault(true);
  Button1->OnClick = [this](vcl::TObject*) { Button1Click(); };

  SetVisible(true);
  loading.Finish();
}

void TForm13::Button1Click() {
  std::string name = Edit1->Text();
  if (name.rfind("\\\\", 0) != 0) {
    name = "\\\\" + name;
    Edit1->SetText(name);
  }
  // Stays null without a main window too, so that case ends in the same message.
  vcl::TListItem* found = nullptr;
  if (Form1) {
    const bool monitored = Form1->ActiveView == kMonitoredOnly;
    // The entries searched must belong to the list ActiveListView returns, since the item found is
    // selected there.
    found = (monitored ? Form1->MonitoredEntries() : Form1->NetworkEntries()).findAnyCase(name);
    if (found) {
      Form1->ActiveListView()->SetSelected(found);
      found->SetFocused(true);
      Form1->RefreshNetworkResurces();
    }
  }
  if (!found)
    vcl::MessageDlg(kSystemNotFound + name, vcl::TMsgDlgType::mtInformation,
                    {vcl::TMsgDlgBtn::mbOK});
  Close();
}

void ShowFindSystem() {
  new TForm13(vcl::Application);
}

}  // namespace console
