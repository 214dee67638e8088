#pragma once
// The monitoring item details dialog "Monitoring Item Details " (TForm11):
// the item an alert was raised for, to correct its parameters or delete
// it. It reads the item through a table object of its own, so its editing
// never moves the rows the database module's shared objects stand on.
//
// Created on the open alerts' view standing on the alert; modeless, shown
// at once, freed when closed. The row goes into edit mode at once (which
// marks the items changed for the engine) and the parameters its type uses
// become editable; OK posts, Cancel and the close box drop the edit,
// Delete asks first. A failing post or delete leaves the dialog open.

#include <string>

#include "platform/vcl/vcl.h"

namespace db {
class TTable;
}
namespace vcl {
class TDataSource;
class TDBEdit;
}  // namespace vcl

namespace console {

inline constexpr const char* kItemNotFound =
    "Unable to locate Monitoring Item. It may have been deleted.";
inline constexpr const char* kDeleteItemQuestion =
    "Are you sure you wish to delete this Monitoring Item?";

// How many of Detail 1 to Detail 5 an item of the type may change (0 for a
// type the dialog does not know).
int editableDetails(const std::string& monitorType);

class TForm11 : public vcl::TForm {
 public:
  // alerts: the open alerts' view, standing on the alert.
  TForm11(vcl::TComponent* owner, db::TTable* alerts);

  db::TTable* MonitoringItem;
  vcl::TDataSource* DataSource1;
  vcl::TGroupBox* GroupBox1;  // " Monitoring Item Details "
  // System name, domain name, type, then Detail 1 to Detail 5.
  vcl::TDBEdit *DBEdit1, *DBEdit2, *DBEdit3, *DBEdit4, *DBEdit5, *DBEdit6, *DBEdit7, *DBEdit8;
  vcl::TButton* Button1;  // "Cancel"
  vcl::TButton* Button2;  // "OK"
  vcl::TButton* Button3;  // "Delete"

  void Button1Click();
  void Button2Click();
  void Button3Click();

 private:
  void FormCreate();
  void FormClose(vcl::TCloseAction& action);

  db::TTable* alerts_;
};

// Fills Seams.Dialogs.MonitoringItemDetails. Called once at program start.
void connectItemDetails();

}  // namespace console
