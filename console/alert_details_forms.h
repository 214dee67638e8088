#pragma once
// "Alert Details": one open alert at a time, out of the list window it was
// opened from. TForm8 walks the all-alerts window's view (Form31), TForm22
// the open alerts of one system (TForm26). The data-aware fields show the
// row the list window's data source stands on and follow the arrow buttons.
// "Dismiss" accepts the alert shown, "Dismiss All" every alert of the view,
// "Maintenance" puts the alert's system into maintenance mode; TForm22's
// "Edit" opens the details of the alert's monitoring item.
//
// Each is created on demand, disables its list window while it exists,
// enables it again when it closes and frees itself then. Main thread.

#include "platform/db/table.h"
#include "platform/vcl/data/data_source.h"
#include "platform/vcl/data/db_edits.h"
#include "platform/vcl/vcl.h"

namespace console {

class TForm26;

// What TForm8 and TForm22 share: the fields, the browsing, the dismissals
// and the maintenance entry.
class TAlertDetailsForm : public vcl::TForm {
 public:
  vcl::TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
  vcl::TDBText* DBText1;       // ConectServer
  vcl::TDBText* DBText2;       // ConnectDomain
  vcl::TDBText* DBText3;       // Time
  vcl::TDBText* DBText4;       // Date
  vcl::TDBText* DBText5;       // AlertType
  vcl::TDBMemo* DBMemo1;       // Responce
  vcl::TSpeedButton* BitBtn1;  // the prior alert
  vcl::TSpeedButton* BitBtn2;  // the next alert
  vcl::TButton* Button2;       // "Dismiss"
  vcl::TButton* Button5;       // "Dismiss All"
  vcl::TButton* Button3;       // "Maintenance"
  vcl::TButton* Button4;       // "Edit" (TForm22 only, else nullptr)
  vcl::TButton* Button1;       // "Close"

  void BitBtn1Click();
  void BitBtn2Click();
  void Button2Click();
  void Button5Click();
  virtual void Button3Click();

 protected:
  // view: the list window's view of open alerts; source: its data source
  // on view; listWindow: the window disabled meanwhile; withEdit: the
  // "Edit" button between "Maintenance" and "Close".
  TAlertDetailsForm(vcl::TComponent* owner, db::TTable* view, vcl::TDataSource* source,
                    vcl::TForm* listWindow, bool withEdit);
  // Puts the system of the alert shown into maintenance mode, once.
  void addToMaintenance();
  db::TTable& View() const { return *view_; }

 private:
  db::TTable* view_;
  vcl::TDataSource* source_;
  vcl::TForm* listWindow_;
};

// Out of the all-alerts window, opened by a double-click on its grid.
class TForm8 : public TAlertDetailsForm {
 public:
  explicit TForm8(vcl::TComponent* owner);
  void Button3Click() override;
};

// Out of the open alerts of one system, opened by a double-click on that
// window's grid.
class TForm22 : public TAlertDetailsForm {
 public:
  explicit TForm22(TForm26* listWindow);
  void Button3Click() override;
  void Button4Click();
};

// The details of the alert the all-alerts window stands on (its double-click).
void ShowAlertDetails();

}  // namespace console
