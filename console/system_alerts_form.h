#pragma once
// "Alert Details for System": the open alerts of the system selected in the
// console, with "Refresh", "Dismiss All" and "Close", and a pop-up menu with
// "Refresh" and "Edit Monitoring Item". A double-click on the grid opens the
// alert's details (TForm22).
//
// The creator only creates the form: it works out its system, narrows the
// data module's view AlertingServersFiltered1 to it and shows itself
// modally; closing frees it. With no system selected it shows itself empty
// and modeless. Main thread.
//
// To open it: console::ShowSystemAlerts() (returns once the window has
// closed).

#include "console/main_window.h"
#include "platform/vcl/data/data_source.h"
#include "platform/vcl/data/db_grid.h"
#include "platform/vcl/vcl.h"

namespace console {

class TForm26 : public vcl::TForm {
 public:
  explicit TForm26(vcl::TComponent* owner);
  ~TForm26() override;

  vcl::TDataSource* DataSource1;
  vcl::TDBGrid* DBGrid1;
  vcl::TPanel* Panel1;
  vcl::TButton* Button4;  // "Refresh"
  vcl::TButton* Button3;  // "Dismiss All"
  vcl::TButton* Button2;  // "Close"
  vcl::TPopupMenu* PopupMenu1;
  vcl::TMenuItem* Refresh1;
  vcl::TMenuItem* EditMonitoringItem1;

  // The system key whose open alerts the window shows: the console's
  // domain label followed by the selected entry's caption. The data
  // module's view reads it at every record.
  TSharedText AlertingSystemName;

  void Button3Click();
  void Button4Click();
  void EditMonitoringItem1Click();
  void DBGrid1DblClick();

 private:
  void FormCreate();
};

// The open TForm26, else nullptr.
extern TForm26* Form26;

// Opens TForm26 for the system selected in the console; returns once it is
// closed (at once when nothing is selected: the window then stays open).
void ShowSystemAlerts();

}  // namespace console
