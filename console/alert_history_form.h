#pragma once
// "System Alert History": every alert ever recorded for the system selected
// in the console, accepted or not, in the order they were raised, read once
// when the window is created. Modeless; "Close" frees it. Main thread.
//
// The alert texts come from the monitored systems, so the grid shows them
// as their characters, never as markup. The history is read through a
// table object of the window's own: the data module's objects, which the
// pass, the tray and the web console use meanwhile, keep their filters.

#include "grid/smart_grid.h"
#include "platform/vcl/vcl.h"

namespace console {

class TForm35 : public vcl::TForm {
 public:
  explicit TForm35(vcl::TComponent* owner);

  // A narrow first column without title, then "Date", "Time", "Alert
  // Type", "Description"; one empty row when there is no alert.
  grid::TSmartGrid* SmartGrid1;
  vcl::TPanel* Panel1;
  vcl::TButton* Button1;  // "Close"

 private:
  void FormCreate();
};

// Opens the history of the system selected in the console.
void ShowAlertHistory();

// The system key of an entry of the console's views: in the network view
// domainLabel followed by the caption, in the monitored view the entry's
// first detail column (its domain; empty when it has none) followed by
// the caption.
std::string SystemKeyOf(vcl::TListItem& entry, bool monitoredView, const std::string& domainLabel);

}  // namespace console
