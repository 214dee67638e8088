// The items manager's Details tab: the system's facts, its remote clock, a
// remote shutdown and the live CPU and memory gauges the counter host feeds.

#include "console/counter_host_form.h"
#include "console/form_parts.h"
#include "console/items_manager_form.h"
#include "grid/smart_grid.h"
#include "kits/instrument_bar.h"
#include "kits/instrument_led.h"
#include "kits/trend_chart.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/date_time.h"
#include "winadmin/server_info.h"

namespace console {

using vcl::TObject;

namespace {

// Server type bits.
constexpr int kWorkstation = 0x1;
// Bits of the mask that ServerType returns. Several can be set at once: a primary controller that
// is also a master browser has 0x8 + 0x40000 = 0x40008.
constexpr int kPrimaryController = 0x8;
constexpr int kBackupController = 0x10;
constexpr int kServer = 0x8000;
constexpr int kBackupBrowser = 0x20000;
constexpr int kMasterBrowser = 0x40000;
constexpr int kDomainMasterBrowser = 0x80000;

// Laid over both history charts while CheckBox5Click sets up the counter host.
constexpr const char* kRetrieving = "Retrieving Performance Data... Please Wait...";

// Gives both gauges the same look and a scale of 0 to 100 percent. Left and top stay as the caller
// placed them; the width is fixed at 37 and only the height differs.
void gaugeBar(kits::TIvBar* bar, int height) {
  bar->SetBounds(bar->Left(), bar->Top(), 37, height);
  kits::TBarSettings* s = bar->BarSettings();
  s->SetStyle(kits::TBarStyle::bsLED_Bar);
  s->SetColor(vcl::clLime);
  s->SetBkColor(vcl::clBlack);
  s->SetOptions({});
  for (kits::TIvSBevel* bevel : {bar->BevelOuter(), s->Bevel()}) {
    bevel->SetStyle(kits::TBevelStyle::bsLowered);
    bevel->SetWidth(0);
    bevel->SetSpacing(0);
  }
  s->SetminWidth(25);
  s->SetminHeight(12);
  bar->SignalSettings()->SetValueFrom(0);
  bar->SignalSettings()->SetValueTo(100);
  bar->SignalSettings()->SetValueUnit("%");
  bar->SignalSettings()->SetValueFormat("##0.0");
  // Empty until the first sample (a new bar stands at half its range).
  bar->SetValue(0);
  bar->SetLimitUpper(90);
  bar->SetLimitLower(10);
  bar->SetHintOptions({});
}

// The two charts differ only in line colour, which their waiting labels share.
void historyChart(kits::TDravikTrend* trend, vcl::TColor color) {
  trend->SetDivisions(40);
  trend->SetStyle(kits::TTrendStyle::tsLine);
  trend->SetColor(color);
  trend->SetBackGroundColor(vcl::clBlack);
  trend->SetGridColor(vcl::clGreen);
  // The chart fills its group box, so the bounds given when it is made are only a starting size.
  trend->SetAlign(vcl::TAlign::alClient);
}

}  // namespace

// Creates the tab's controls and keeps those needed later in members. FillDetails and the handlers
// below use these members without a null check, so this has to run before them.
void TForm2::buildDetails() {
  using parts::group;
  using parts::label;
  vcl::TWinControl* page = Frontpage;
  vcl::TLabel* header = label(this, "Label22", page, 8, 6, "Monitoring Items Manager");
  header->Font()->SetSize(12);
  header->Font()->SetStyle({vcl::TFontStyle::fsBold});

  // Server details.
  auto* server = group(this, "GroupBox1", page, 4, 30, 300, 214, " Server Details ");
  const struct {
    const char* name;
    const char* caption;
    vcl::TLabel** value;
  } facts[] = {{"Label15", "Domain Name:", &Label23}, {"Label16", "System Name:", &Label24},
               {"Label17", "Domain PDC:", &Label25},  {"Label18", "O/S:", &Label26},
               {"Label19", "System Type:", &Label27}, {"Label20", "Comment:", &Label29}};
  // Runs in step with facts: entry i names the label stored through facts[i].value, so both need
  // the same order and length. The names cannot be counted up from i, as they jump from Label27 to
  // Label29.
  const char* valueNames[] = {"Label23", "Label24", "Label25", "Label26", "Label27", "Label29"};
  for (int i = 0; i < 6; ++i) {
    label(this, facts[i].name, server, 8, 20 + 18 * i, facts[i].caption);
    *facts[i].value = label(this, valueNames[i], server, 96, 20 + 18 * i, "");
  }
  const struct {
    const char* name;
    const char* caption;
    kits::TIvLED** led;
  } leds[] = {{"IvLED1", "Primary Domain Controller", &IvLED1},
              {"IvLED2", "Backup Domain Controller", &IvLED2},
              {"IvLED3", "Backup Browser", &IvLED3},
              {"IvLED4", "Master Browser", &IvLED4},
              {"IvLED5", "Domain Master Browser", &IvLED5}};
  // Lamps stand 16 apart below the facts: the last starts at 132 + 64 = 196 and ends at 212, just
  // inside the group's height of 214.
  for (int i = 0; i < 5; ++i) {
    auto* led = parts::make<kits::TIvLED>(this, leds[i].name, server, 8, 132 + 16 * i, 200, 16);
    led->SetCaption(leds[i].caption);
    led->SetChecked(false);
    *leds[i].led = led;
  }

  // Remote shutdown.
  auto* shutdown = group(this, "GroupBox2", page, 4, 248, 300, 140, " Shutdown Remote System ");
  label(this, "Label31", shutdown, 8, 22, "Message:");
  ShutMessage = parts::edit(this, "ShutMessage", shutdown, 64, 18, 226);
  label(this, "Label32", shutdown, 8, 50, "Delay:");
  MaskEdit1 = parts::make<vcl::TMaskEdit>(this, "MaskEdit1", shutdown, 64, 46, 50, 21);
  // In the VCL's mask language 0 demands a digit and 9 allows one, so the delay has one to five
  // digits, at most 99999.
  MaskEdit1->SetEditMask("09999;0; ");
  MaskEdit1->SetMaxLength(5);
  MaskEdit1->SetText("30");
  MaskEdit1->OnKeyPress = [this](TObject*, char& key) { MaskEdit1KeyPress(key); };
  label(this, "Label33", shutdown, 120, 50, "seconds");
  CheckBox2 = parts::checkBox(this, "CheckBox2", shutdown, 8, 76, 150, "Force Apps To Close");
  CheckBox3 = parts::checkBox(this, "CheckBox3", shutdown, 8, 98, 150, "Reboot");
  Button4 = parts::button(this, "Button4", shutdown, 210, 104, 80, "Shutdown");
  Button4->OnClick = [this](TObject*) { Button4Click(); };

  // The gauges.
  auto* cpu = group(this, "GroupBox3", page, 310, 30, 84, 118, " CPU Usage ");
  IvBar1 = parts::make<kits::TIvBar>(this, "IvBar1", cpu, 23, 16);
  gaugeBar(IvBar1, 79);
  Label14 = label(this, "Label14", cpu, 8, 98, "-");
  auto* cpuHistory = group(this, "GroupBox4", page, 398, 30, 214, 118, " CPU Usage History ");
  DravikTrend1 = parts::make<kits::TDravikTrend>(this, "DravikTrend1", cpuHistory, 2, 15, 210, 101);
  historyChart(DravikTrend1, vcl::clLime);
  // A child of the chart, so it lies on top of it and its position counts from the chart's corner.
  // It stays hidden until CheckBox5Click shows it.
  Label9 = label(this, "Label9", DravikTrend1, 8, 40, kRetrieving);
  Label9->Font()->SetColor(vcl::clLime);
  Label9->SetVisible(false);

  auto* memory = group(this, "GroupBox5", page, 310, 152, 84, 108, " Memory Usage ");
  IvBar2 = parts::make<kits::TIvBar>(this, "IvBar2", memory, 23, 16);
  gaugeBar(IvBar2, 70);
  Label44 = label(this, "Label44", memory, 8, 88, "-");
  auto* memoryHistory =
      group(this, "GroupBox6", page, 398, 152, 214, 108, " Memory Usage History ");
  DravikTrend2 =
      parts::make<kits::TDravikTrend>(this, "DravikTrend2", memoryHistory, 2, 15, 210, 91);
  historyChart(DravikTrend2, vcl::clYellow);
  Label56 = label(this, "Label56", DravikTrend2, 8, 36, kRetrieving);
  Label56->Font()->SetColor(vcl::clYellow);
  Label56->SetVisible(false);

  // The clock.
  auto* clock = group(this, "GroupBox9", page, 310, 262, 302, 44, "");
  // The doubled ampersand shows as one; a single one would mark the next character as the shortcut
  // key.
  CheckBox4 =
      parts::checkBox(this, "CheckBox4", clock, 8, 8, 200, "Remote System Data && Time");
  CheckBox4->OnClick = [this](TObject*) { CheckBox4Click(); };
  Label30 = label(this, "Label30", clock, 8, 26, "");

  // The totals.
  auto* totals = group(this, "GroupBox11", page, 310, 308, 110, 64, " Totals ");
  label(this, "Label45", totals, 8, 16, "Handles:");
  Label48 = label(this, "Label48", totals, 66, 16, "-");
  label(this, "Label46", totals, 8, 31, "Threads:");
  Label53 = label(this, "Label53", totals, 66, 31, "-");
  label(this, "Label47", totals, 8, 46, "Processes:");
  Label54 = label(this, "Label54", totals, 66, 46, "-");
  auto* commit = group(this, "GroupBox12", page, 424, 308, 188, 64, " Commit Charge (K) ");
  label(this, "Label57", commit, 8, 18, "Total:");
  Label60 = label(this, "Label60", commit, 48, 18, "-");
  label(this, "Label58", commit, 8, 38, "Limit:");
  Label61 = label(this, "Label61", commit, 48, 38, "-");
  auto* physical = group(this, "GroupBox13", page, 310, 374, 130, 44, " Physical Memory (K) ");
  label(this, "Label50", physical, 8, 20, "Available:");
  Label52 = label(this, "Label52", physical, 66, 20, "-");
  auto* additional = group(this, "GroupBox14", page, 444, 374, 168, 62, " Additional ");
  SmartGrid12 = parts::make<grid::TSmartGrid>(this, "SmartGrid12", additional, 4, 16, 160, 42);
  SmartGrid12->SetColCount(3);
  SmartGrid12->SetFixedRowsEx(0);
  SmartGrid12->SetFixedColsEx(0);
  // One row at rest. CheckBox5Click adds a row when the display starts and StopPerformanceDisplay
  // takes one away. The three columns, 2 + 104 + 50 = 156, fit the grid's width of 160.
  SmartGrid12->SetRowCount(1);
  SmartGrid12->SetColWidths(0, 2);
  SmartGrid12->SetColWidths(1, 104);
  SmartGrid12->SetColWidths(2, 50);
  SmartGrid12->SetDefaultRowHeight(19);
  SmartGrid12->SetShowSelection(false);

  CheckBox5 = parts::checkBox(this, "CheckBox5", page, 8, 396, 200, " Display Performance Data");
  CheckBox5->OnClick = [this](TObject*) { CheckBox5Click(); };
}

// ---- the facts, at creation --------------------------------------------------------------

void TForm2::FillDetails() {
  vcl::Screen->SetCursor(vcl::crAppStart);
  winadmin::TNTServerInfo& info = *NTServerInfo;
  Label23->SetCaption(info.DomainName());
  Label24->SetCaption(info.MachineName());

  std::string pdc = info.GetPDCForDomain(info.DomainName());
  // An answer of more than 20 characters is not taken as a controller's name: it becomes
  // "Unknown", which brings up the warning below. Exactly 20 still passes.
  if (pdc.size() > 20) pdc = "Unknown";
  Label25->SetCaption(pdc);
  if (pdc == "Unknown")
    vcl::MessageDlg(kNoPDCWarning, vcl::TMsgDlgType::mtWarning, {vcl::TMsgDlgBtn::mbOK});

  if (CheckBox4->Checked())
    Label30->SetCaption(rtl::FormatDateTime(kClockFormat, info.TimeOfDayInfo()->DateTime()));

  const int major = info.VersionMajor();
  // Only major versions 4 and 5 have a name here; any other, such as 6, leaves the label empty.
  Label26->SetCaption(major == 4 ? "Windows NT" : major == 5 ? "Windows 2000" : "");
  Label29->SetCaption(info.Comment());

  const int type = info.ServerType();
  // The first match wins, so the more specific role comes first: 0x8008 carries both the server
  // and the primary controller bit and is shown as the controller. With none of these bits the
  // caption stays empty, as built.
  if (type & kPrimaryController) {
    Label27->SetCaption("Primary Domain Controller");
    IvLED1->SetChecked(true);
  } else if (type & kBackupController) {
    Label27->SetCaption("Backup Domain Controller");
    IvLED2->SetChecked(true);
  } else if (type & kServer) {
    Label27->SetCaption("Server");
  } else if (type & kWorkstation) {
    Label27->SetCaption("Workstation");
  }
  // Tested apart from the role above, so two lamps can be lit: 0x20008 lights IvLED1 and IvLED3.
  if (type & kBackupBrowser)
    IvLED3->SetChecked(true);
  else if (type & kMasterBrowser)
    IvLED4->SetChecked(true);
  else if (type & kDomainMasterBrowser)
    IvLED5->SetChecked(true);
  vcl::Screen->SetCursor(vcl::crDefault);
}

// ---- the clock -----------------------------------------------------------------------------

void TForm2::FrontpageShow() {
  // The page can become the shown one while the form itself is hidden, so the box alone is not
  // enough to start the clock.
  Timer1->SetEnabled(CheckBox4->Checked() && Showing());
}

void TForm2::FrontpageHide() {
  Timer1->SetEnabled(false);
}

void TForm2::CheckBox4Click() {
  if (CheckBox4->Checked()) {
    // It runs only while the Details tab is the page in sight.
    Timer1->SetEnabled(pagecontrol1->ActivePage() == Frontpage && Showing());
  } else {
    Timer1->SetEnabled(false);
    // A time left standing would look like the current one, so the caption is emptied.
    Label30->SetCaption("");
  }
}

void TForm2::Timer1Timer() {
  // A hidden form skips the remote query but leaves the timer on, so the clock goes on by itself
  // once the form shows again.
  if (!Showing()) return;
  winadmin::TTimeOfDayInfo& time = *NTServerInfo->TimeOfDayInfo();
  time.Refresh();
  Label30->SetCaption(rtl::FormatDateTime(kClockFormat, time.DateTime()));
}

// ---- shutdown ----------------------------------------------------------------------------

void TForm2::Button4Click() {
  winadmin::TNTServerInfo& info = *NTServerInfo;
  // The caption is the state: "Shutdown" means the next click sends a request, any other text that
  // it aborts one. Rewording the button means changing this test and both SetCaption calls below.
  if (Button4->Caption() == "Shutdown") {
    if (vcl::MessageDlg("Are you sure you want to shutdown " + Label24->Caption(),
                        vcl::TMsgDlgType::mtWarning,
                        {vcl::TMsgDlgBtn::mbYes, vcl::TMsgDlgBtn::mbNo}) != vcl::mrYes)
      return;
    winadmin::TShutdownOptions& options = *info.ShutdownOptions();
    options.SetForceCloseApps(CheckBox2->Checked());
    options.SetRebootAfterShutdown(CheckBox3->Checked());
    options.SetMessage(ShutMessage->Text());
    // StrToInt throws if the delay is not a number. That happens before the timers stop and before
    // the request, so nothing is sent and the button stays on "Shutdown".
    options.SetTimeOut(rtl::StrToInt(MaskEdit1->Text()));
    // Both timers lead to queries of the system that is about to go down, so they stop before the
    // request.
    Timer1->SetEnabled(false);
    Timer2->SetEnabled(false);
    info.Shutdown();
    // Changed only after Shutdown has returned; if it throws, the next click asks for a shutdown
    // again, not an abort.
    Button4->SetCaption("Abort");
    vcl::MessageDlg("A shutdown request has been sent to server " + info.MachineName(),
                    vcl::TMsgDlgType::mtInformation, {vcl::TMsgDlgBtn::mbOK});
  } else {
    info.AbortShutdown();
    vcl::MessageDlg("An abort shutdown request has been sent to server " + info.MachineName(),
                    vcl::TMsgDlgType::mtInformation, {vcl::TMsgDlgBtn::mbOK});
    Button4->SetCaption("Shutdown");
  }
}

// Lets digits and backspace through. Setting key to 0 tells the VCL that the key is dealt with, so
// a letter only beeps and never reaches the text.
void TForm2::MaskEdit1KeyPress(char& key) {
  if ((key >= '0' && key <= '9') || key == '\b') return;
  key = 0;
  vcl::Beep();
}

// ---- the gauges --------------------------------------------------------------------------

void TForm2::CheckBox5Click() {
  if (!CheckBox5->Checked()) {
    StopPerformanceDisplay();
    return;
  }
  Label9->SetVisible(true);
  Label56->SetVisible(true);
  // Repaint draws at once. Setting up the host keeps this thread busy, so an ordinary repaint
  // request would be served only after the labels are hidden again.
  Label9->Repaint();
  Label56->Repaint();
  // A host that is still there is kept: no second one is made, no further row is added and the
  // timer is left as it is.
  if (!bPerMon_form40) {
    // The pointer serves only to add the counters; the timer and StopPerformanceDisplay reach the
    // host through Form40.
    auto* host = new TForm40(this, *this);
    host->AddCounters(Label24->Caption());
    SmartGrid12->SetRowCount(SmartGrid12->RowCount() + 1);
    // Started only once the counters are added, and only if the form is in sight.
    Timer2->SetEnabled(Showing());
  }
  Label9->SetVisible(false);
  Label56->SetVisible(false);
}

// Brings the tab back to the state buildDetails left it in: timer off, bars at 0, labels at "-",
// charts and grid empty. The host is closed last, after everything it feeds has been reset.
void TForm2::StopPerformanceDisplay() {
  Timer2->SetEnabled(false);
  IvBar1->SetValue(0);
  IvBar2->SetValue(0);
  Label14->SetCaption("-");
  Label44->SetCaption("-");
  DravikTrend1->Clear();
  DravikTrend2->Clear();
  for (vcl::TLabel* l : {Label48, Label53, Label54, Label60, Label61, Label52}) l->SetCaption("-");
  SmartGrid12->Clear();
  // Takes back the row CheckBox5Click added, 2 becoming 1. The test keeps the last row when no
  // display was running.
  if (SmartGrid12->RowCount() > 1) SmartGrid12->SetRowCount(SmartGrid12->RowCount() - 1);
  // Row 0 remains in the grid, so the graphics in its cells are freed one by one.
  for (int col = 0; col < SmartGrid12->ColCount(); ++col) SmartGrid12->FreeCellGraphic(col, 0);
  if (bPerMon_form40 && Form40) Form40->Close();
}

void TForm2::Timer2Timer() {
  // A tick without a visible form or a host does nothing. The flag and the pointer are both tested
  // before the host is used.
  if (!Showing() || !bPerMon_form40 || !Form40) return;
  // Only asks the host for a sample; the gauges are not written here.
  Form40->SystemMonitor1->CollectSample();
}

}  // namespace console
