/*
 * Shows a modal window with the traps that arrive while it listens, above the SNMPData table for
 * looking them up. Button1 only switches Engine->SNMPManagerListening; the rows are written by
 * TForm30::inetSNMP1Trap, which finds this window through Form28 and also starts Timer2 for the
 * receiving lamp. The listener keeps its own list for the monitoring pass whether or not this
 * window is open. Closing the window clears the flag and frees the form.
 */
#include "engine/trap_monitor_form.h"

#include "engine/add_trap_form.h"
#include "engine/database_module.h"
#include "engine/engine_window.h"
#include "platform/vcl/application.h"
#include "platform/vcl/keys.h"

namespace engine {

TForm28* Form28 = nullptr;

namespace {
constexpr const char* kStartListening = "Start Listening";
constexpr const char* kStopListening = "Stop Listening";
constexpr std::uint16_t kInsertKey = 45;
}  // namespace

TForm28::TForm28(vcl::TComponent* owner) : vcl::TForm(owner) {
  // Set first because FormCreate shows the window modally as part of its creation: traps that
  // arrive meanwhile are delivered through this pointer, and ShowTrapMonitor tests it to refuse a
  // second window.
  Form28 = this;
  vcl::TFormLoader loading(*this);
  SetName("Form28");
  SetCaption("SNMP Trap Monitor");
  SetBorderStyle(vcl::TFormBorderStyle::bsDialog);
  SetPosition(vcl::TPosition::poScreenCenter);
  SetClientWidth(640);
  SetClientHeight(520);
  OnCreate = [this](vcl::TObject*) { FormCreate(); };
  OnClose = [this](vcl::TObject*, vcl::TCloseAction& action) { FormClose(action); };
  OnDestroy = [this](vcl::TObject*) { FormDestroy(); };

  GroupBox1 = new vcl::TGroupBox(this);
  GroupBox1->SetName("GroupBox1");
  GroupBox1->SetParent(this);
  GroupBox1->SetBounds(8, 8, 624, 56);
  GroupBox1->SetCaption(" Current Status");
  // The two lamps differ only in name, position and caption. Their built-in flashing is off, since
  // Button1Click and Timer1Timer set the checked state themselves.
  const auto lamp = [this](const char* name, int left, const char* caption) {
    auto* led = new kits::TIvLED(this);
    led->SetName(name);
    led->SetParent(GroupBox1);
    led->SetBounds(left, 22, 180, 25);
    led->SetCaption(caption);
    led->SetMode(kits::TMode::mIndicator);
    led->SetLED_Position(kits::TLEDPos::lpLeft);
    led->SetSpacing(5);
    led->LED()->SetColorOff(vcl::clMoneyGreen);
    led->SetFrequency(kits::TFlashFreq::ff1Hz);
    led->SetFlashing(false);
    return led;
  };
  IvLED5 = lamp("IvLED5", 12, "Listening for SNMP Traps");
  IvLED1 = lamp("IvLED1", 212, "Receiving SNMP Data");
  Button1 = new vcl::TButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(GroupBox1);
  Button1->SetBounds(510, 20, 100, 25);
  Button1->SetCaption(kStartListening);
  Button1->OnClick = [this](vcl::TObject*) { Button1Click(); };

  GroupBox2 = new vcl::TGroupBox(this);
  GroupBox2->SetName("GroupBox2");
  GroupBox2->SetParent(this);
  GroupBox2->SetBounds(8, 72, 624, 200);
  GroupBox2->SetCaption(" SNMP Trap History ");
  PopupMenu1 = new vcl::TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  AddtoSNMPDatabase1 = new vcl::TMenuItem(this);
  AddtoSNMPDatabase1->SetName("AddtoSNMPDatabase1");
  AddtoSNMPDatabase1->SetCaption("Add to SNMP Database");
  AddtoSNMPDatabase1->OnClick = [this](vcl::TObject*) { AddTrap(); };
  PopupMenu1->Items()->Add(AddtoSNMPDatabase1);
  SmartGrid1 = new grid::TSmartGrid(this);
  SmartGrid1->SetName("SmartGrid1");
  SmartGrid1->SetParent(GroupBox2);
  SmartGrid1->SetBounds(8, 18, 608, 174);
  SmartGrid1->SetColCount(5);
  // One header row and one blank row. The listener takes an empty first cell in row 1 to mean that
  // no trap is shown yet.
  SmartGrid1->SetRowCount(2);
  SmartGrid1->SetFixedRowsEx(1);
  SmartGrid1->SetFixedColsEx(0);
  // The user sizes and moves the columns by their headers (a double click
  // on a header border fits the column) and selects ranges of traps.
  SmartGrid1->SetOptions(SmartGrid1->Options() +
                         vcl::TGridOptions{vcl::TGridOption::goColSizing,
                                           vcl::TGridOption::goColMoving,
                                           vcl::TGridOption::goRangeSelect});
  // The columns stand in the order of trapCells, with the same widths as the listener's own grid.
  const int widths[] = {145, 115, 90, 144, 110};
  for (int col = 0; col < 5; ++col) SmartGrid1->SetColWidths(col, widths[col]);
  vcl::TStringList headers;
  for (const char* title : {"Date & Time", "Source Addr.", "Community", "Enterpirse OID", "Trap"})
    headers.Add(title);
  SmartGrid1->SetColumnHeaders(&headers);
  SmartGrid1->SetPopupMenu(PopupMenu1);
  SmartGrid1->OnDblClick = [this](vcl::TObject*) { AddTrap(); };
  SmartGrid1->OnKeyDown = [this](vcl::TObject*, std::uint16_t& key, vcl::TShiftState) {
    if (key == kInsertKey) AddTrap();
  };

  GroupBox3 = new vcl::TGroupBox(this);
  GroupBox3->SetName("GroupBox3");
  GroupBox3->SetParent(this);
  GroupBox3->SetBounds(8, 280, 624, 200);
  GroupBox3->SetCaption(" SNMP OID Database ");
  DataSource1 = new vcl::TDataSource(this);
  DataSource1->SetName("DataSource1");
  DBGrid1 = new vcl::TDBGrid(this);
  DBGrid1->SetName("DBGrid1");
  DBGrid1->SetParent(GroupBox3);
  DBGrid1->SetBounds(8, 18, 608, 146);
  // The field names must match those of "SNMPData" in the table layout. Its UserAdded field is not
  // given a column.
  const struct {
    const char* field;
    const char* title;
    int width;
  } columns[] = {{"Manu", "Hardware", 110},
                 {"Enterprise", "Enterprise OID", 150},
                 {"Trap", "Trap", 60},
                 {"Descrp", "Descrp", 260}};
  for (const auto& c : columns) {
    vcl::TColumn* column = DBGrid1->Columns()->Add();
    column->SetFieldName(c.field);
    column->Title()->SetCaption(c.title);
    column->SetWidth(c.width);
  }
  DBGrid1->SetDataSource(DataSource1);
  DBNavigator1 = new vcl::TDBNavigator(this);
  DBNavigator1->SetName("DBNavigator1");
  DBNavigator1->SetParent(GroupBox3);
  DBNavigator1->SetBounds(8, 168, 200, 25);
  DBNavigator1->SetConfirmDelete(true);
  DBNavigator1->SetDataSource(DataSource1);
  // The grid and the navigator share DataSource1, so both work on the same current record. Without
  // the database module they stay unconnected and the trap history still works.
  if (Form20) DataSource1->SetDataSet(Form20->SNMPData);

  Button2 = new vcl::TButton(this);
  Button2->SetName("Button2");
  Button2->SetParent(this);
  Button2->SetBounds(557, 488, 75, 25);
  Button2->SetCaption("Close");
  // Lets the Escape key press this button.
  Button2->SetCancel(true);
  Button2->OnClick = [this](vcl::TObject*) { Close(); };

  Timer1 = new vcl::TTimer(this);
  Timer1->SetName("Timer1");
  // Both timers stay off until a trap comes in: the listener enables Timer2, and Timer2 in turn
  // switches Timer1.
  Timer1->SetEnabled(false);
  Timer1->SetInterval(250);
  Timer1->OnTimer = [this](vcl::TObject*) { Timer1Timer(); };
  Timer2 = new vcl::TTimer(this);
  Timer2->SetName("Timer2");
  Timer2->SetEnabled(false);
  Timer2->SetInterval(1750);
  Timer2->OnTimer = [this](vcl::TObject*) { Timer2Timer(); };

  loading.Finish();
}

TForm28::~TForm28() {
  if (Form28 == this) Form28 = nullptr;
}

void TForm28::FormCreate() {
  ShowModal();
}

// Clearing the flag stops the listener from copying rows into a grid about to go. caFree makes
// closing delete the form, which nobody else does: ShowTrapMonitor does not keep the pointer.
void TForm28::FormClose(vcl::TCloseAction& action) {
  if (Engine) Engine->SNMPManagerListening = false;
  action = vcl::TCloseAction::caFree;
}

void TForm28::FormDestroy() {
  // The listener copies into this grid only while this window exists.
  if (Form28 == this) Form28 = nullptr;
  vcl::FreeAndNil(SmartGrid1);
}

// The caption is the state: it tells which way this click switches, so it has to change together
// with the lamp and the engine's flag. Traps reach the pass's list in either state.
void TForm28::Button1Click() {
  const bool start = Button1->Caption() == kStartListening;
  if (Engine) Engine->SNMPManagerListening = start;
  IvLED5->SetChecked(start);
  Button1->SetCaption(start ? kStopListening : kStartListening);
}

// Runs twice for each activity. After a trap enables it, the first tick, 1750 ms later, starts the
// blinking; the second, another 1750 ms on, finds Timer1 running and stops both. A trap arriving
// after that begins a new cycle.
void TForm28::Timer2Timer() {
  if (Timer1->Enabled()) {
    Timer1->SetEnabled(false);
    Timer2->SetEnabled(false);
  } else {
    Timer1->SetEnabled(true);
  }
}

// Toggles the lamp every 250 ms while Timer2Timer keeps this timer enabled.
void TForm28::Timer1Timer() {
  IvLED1->SetChecked(!IvLED1->Checked());
}

// Reached from the popup menu, a double click and the Insert key. The new form belongs to
// Application, so no pointer to it is kept here.
void TForm28::AddTrap() {
  new TForm29(vcl::Application);
}

// A second request while the window exists does nothing, as Form28 has room for one window and the
// listener feeds only that one.
void ShowTrapMonitor() {
  if (Form28) return;
  new TForm28(vcl::Application);
}

}  // namespace engine
