#pragma once
// The all-alerts window "All Alerting System Details": every open alert of
// every system in a grid, with "Refresh", "Dismiss All" and "Close". The
// program creates it hidden at start and never frees it; the tray's "Show
// Alerting System Details..." and the console show it, closing hides it.
//
// Its grid shows the data module's view of the open alerts through
// DataSource1, which the data module enables once the tables are open.
// Everything here runs on the main thread.

#include <functional>

#include "console/alert_acceptance.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/data/data_source.h"
#include "platform/vcl/data/db_grid.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/panels.h"

namespace console {

class TForm31 : public vcl::TForm {
 public:
  explicit TForm31(vcl::TComponent* owner);
  ~TForm31() override;

  vcl::TDataSource* DataSource1;
  vcl::TDBGrid* DBGrid1;
  vcl::TPanel* Panel1;
  vcl::TButton* Button4;  // "Refresh"
  vcl::TButton* Button3;  // "Dismiss All"
  vcl::TButton* Button2;  // "Close"

  // Brings the tray and the console's alert panel in line with the open
  // alerts, hiding this window when there is none; called by the engine's
  // start-up.
  void GetAlertUpdates();
  // "Dismiss All": after a Yes, accepts every open alert (also those that
  // arrive meanwhile), removes their items' alert marks and hides the
  // window.
  void Button3Click();

  // The details of the alert the grid stands on (TForm8), opened by a
  // double click; empty until that window exists.
  std::function<void()> ShowAlertDetails;

 private:
  void FormShow();
  void Button2Click();
  void Button4Click();
  void DBGrid1DblClick();
};

extern TForm31* Form31;

// Puts "-" into the console's alert details and gives its two alert panels
// the window colour again (nothing while there is no console window).
void ClearAlertPanel();

}  // namespace console
