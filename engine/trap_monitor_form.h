#pragma once
// The trap monitor "SNMP Trap Monitor" (TForm28), opened from the console:
// while it listens, the trap listener copies every trap it receives into
// this window's grid and the "Receiving SNMP Data" lamp blinks; a trap can
// be added to the trap reference table from there (TForm29). It shows
// itself modally when made and frees itself when closed.

#include "grid/smart_grid.h"
#include "kits/instrument_led.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/data/data_source.h"
#include "platform/vcl/data/db_grid.h"
#include "platform/vcl/data/db_navigator.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/panels.h"
#include "platform/vcl/timer.h"

namespace engine {

class TForm28 : public vcl::TForm {
 public:
  explicit TForm28(vcl::TComponent* owner);
  ~TForm28() override;

  vcl::TGroupBox* GroupBox1;  // " Current Status"
  kits::TIvLED* IvLED5;       // "Listening for SNMP Traps"
  kits::TIvLED* IvLED1;       // "Receiving SNMP Data"
  vcl::TButton* Button1;      // "Start Listening" / "Stop Listening"
  vcl::TGroupBox* GroupBox2;  // " SNMP Trap History "
  grid::TSmartGrid* SmartGrid1;
  vcl::TPopupMenu* PopupMenu1;
  vcl::TMenuItem* AddtoSNMPDatabase1;
  vcl::TGroupBox* GroupBox3;  // " SNMP OID Database "
  vcl::TDataSource* DataSource1;
  vcl::TDBGrid* DBGrid1;
  vcl::TDBNavigator* DBNavigator1;
  vcl::TButton* Button2;  // "Close"
  vcl::TTimer* Timer1;    // blinks IvLED1 every 250 ms
  vcl::TTimer* Timer2;    // starts and ends the blinking

  void Button1Click();
  void Timer1Timer();
  void Timer2Timer();
  // Opens the add-trap dialog on the current row.
  void AddTrap();

 private:
  void FormCreate();
  void FormClose(vcl::TCloseAction& action);
  void FormDestroy();
};

extern TForm28* Form28;

// The console's "SNMP Monitor..." command.
void ShowTrapMonitor();

}  // namespace engine
