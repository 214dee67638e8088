/*
 * Collects a name and comment and stores the notification manager's current actions under them.
 * Button1Click carries the whole path: it checks the name, takes the settings from Form10, has
 * templateItems turn them into items, writes them and then tells Form1. A failed check or write
 * returns with the dialog open and the entries kept; in this handler only a successful write
 * reaches Close.
 */
#include "console/notification_repository_form.h"

#include <exception>

#include "console/form_parts.h"
#include "console/main_window.h"
#include "console/notification_manager_form.h"
#include "console/notification_store.h"
#include "engine/database_module.h"
#include "platform/runtime/log.h"

namespace console {

TForm19::TForm19(vcl::TComponent* owner) : vcl::TForm(owner) {
  vcl::TFormLoader loading(*this);
  SetName("");
  SetCaption("Notification Repository");
  SetBorderStyle(vcl::TFormBorderStyle::bsDialog);
  SetPosition(vcl::TPosition::poScreenCenter);
  SetClientWidth(360);
  SetClientHeight(136);
  OnCreate = [this](vcl::TObject*) { FormCreate(); };
  OnClose = [](vcl::TObject*, vcl::TCloseAction& action) { action = vcl::TCloseAction::caFree; };

  GroupBox1 = parts::group(this, "GroupBox1", this, 8, 8, 344, 84, " Add to Repository ");
  Label1 = parts::label(this, "Label1", GroupBox1, 12, 25, "Name:");
  Edit1 = parts::edit(this, "Edit1", GroupBox1, 80, 22, 252);
  Label2 = parts::label(this, "Label2", GroupBox1, 12, 53, "Comment:");
  Edit2 = parts::edit(this, "Edit2", GroupBox1, 80, 50, 252);
  parts::addAndCancel(*this, 196, 102, Button1, Button2, [this] { Button1Click(); });
  loading.Finish();
}

void TForm19::FormCreate() {
  ShowModal();
}

void TForm19::Button1Click() {
  const std::string name = Edit1->Text();
  const std::string comment = Edit2->Text();
  if (name.empty()) {
    vcl::MessageDlg("You must enter a name.", vcl::TMsgDlgType::mtWarning, {vcl::TMsgDlgBtn::mbOK});
    Edit1->SetFocus();
    return;
  }
  // Without the engine's module there are no tables to write to, so the click changes nothing.
  if (!engine::Form20) return;
  engine::TForm20& tables = *engine::Form20;
  // The save inserts without looking for the name, and items are tied to their template by name
  // alone: two templates sharing one would mix their items.
  if (notificationTemplateExists(*tables.NotificationItemsRepository, name)) {
    vcl::MessageDlg("There is already an item in the repository called " + name +
                        ". Please choose another name.",
                    vcl::TMsgDlgType::mtWarning, {vcl::TMsgDlgBtn::mbOK});
    Edit1->SetFocus();
    return;
  }
  // With no manager form the default settings apply; they yield no action rows, so the template is
  // stored without items.
  const NotificationSettings settings = Form10 ? Form10->Settings() : NotificationSettings();
  try {
    saveNotificationTemplate(*tables.Database1, *tables.NotificationItemsRepository,
                             *tables.NotificationItemsRepositoryItems, name, comment,
                             templateItems(settings));
  } catch (const std::exception& e) {
    rtl::log::error("Notification template \"" + name + "\" not stored: " + e.what());
    vcl::MessageDlg("Unable to add the notification template to the repository: " +
                        std::string(e.what()),
                    vcl::TMsgDlgType::mtError, {vcl::TMsgDlgBtn::mbOK});
    return;
  }
  // Told only after the write has succeeded, so Form1 is not given a template that was rolled
  // back.
  if (Form1) Form1->AddNotificationTemplate(name, comment);
  Close();
}

}  // namespace console
