// The task pane's behaviour: the four sections' open and close slides, the
// hover styles of the section captions and the Common Tasks links, the
// selection click that fills System Information and Alert Details, and the
// clock. The controls themselves are built in main_window_layout.cpp.

#include <climits>
#include <string>

#include "console/main_window.h"
#include "console/section_slide.h"
#include "engine/database_module.h"
#include "engine/monitoring_pass.h"
#include "platform/db/table.h"

namespace console {

namespace {

// The sections' open heights.
constexpr int kSystemInformationHeight = 140;
constexpr int kCommonTasksHeight = 160;
constexpr int kAlertDetailsHeight = 160;
constexpr int kMonitoringStatusHeight = 110;
// Common Tasks closes from any height above this one.
constexpr int kCommonTasksClosesAbove = 10;

// Both handlers live in the label itself and hold copies of the two style sets. SetStyle replaces
// the whole set, so each set has to name every style the label should show in that state.
void onHover(vcl::TLabel* label, vcl::TFontStyles over, vcl::TFontStyles away) {
  label->OnMouseEnter = [label, over](vcl::TObject*) { label->Font()->SetStyle(over); };
  label->OnMouseLeave = [label, away](vcl::TObject*) { label->Font()->SetStyle(away); };
}

}  // namespace

void TForm1::wireTaskPane() {
  // After the open height come the lowest and highest heights from which a toggle closes the
  // section. Here both are 140, so it closes only when fully open.
  systemInformationSlide_ = std::make_unique<TSectionSlide>(
      this, *Panel5, kSystemInformationHeight, kSystemInformationHeight, kSystemInformationHeight,
      *SpeedButton3, *SpeedButton14);
  // The range starts at 10 + 1 = 11 and has no real upper end, so this section also closes when it
  // stands taller or shorter than its 160.
  commonTasksSlide_ = std::make_unique<TSectionSlide>(this, *Panel10, kCommonTasksHeight,
                                                      kCommonTasksClosesAbove + 1, INT_MAX,
                                                      *SpeedButton5, *SpeedButton15);
  alertDetailsSlide_ =
      std::make_unique<TSectionSlide>(this, *Panel14, kAlertDetailsHeight, kAlertDetailsHeight,
                                      kAlertDetailsHeight, *SpeedButton6, *SpeedButton16);
  monitoringStatusSlide_ = std::make_unique<TSectionSlide>(
      this, *Panel18, kMonitoringStatusHeight, kMonitoringStatusHeight, kMonitoringStatusHeight,
      *SpeedButton13, *SpeedButton17);

  using vcl::TFontStyle;
  // Captions are bold at rest, so fsBold stands in both sets; without it in the second, the first
  // hover would leave them plain.
  for (vcl::TLabel* caption : {Label31, Label32, Label33, Label34})
    onHover(caption, {TFontStyle::fsBold, TFontStyle::fsUnderline}, {TFontStyle::fsBold});
  for (vcl::TLabel* link : {Label1, Label2, Label3, Label25, Label26, Label27, Label28})
    onHover(link, {TFontStyle::fsUnderline}, {});
}

// ---- the sections ----------------------------------------------------------------------

void TForm1::SpeedButton3Click() {
  // Off the main thread the click is queued and true ends this call; the queued run gets false and
  // goes on to the toggle. The slide must already exist, so wireTaskPane has to run before any
  // click.
  if (postedToMainThread([this] { SpeedButton3Click(); })) return;
  systemInformationSlide_->Toggle();
}

void TForm1::SpeedButton5Click() {
  if (postedToMainThread([this] { SpeedButton5Click(); })) return;
  commonTasksSlide_->Toggle();
}

void TForm1::SpeedButton6Click() {
  if (postedToMainThread([this] { SpeedButton6Click(); })) return;
  alertDetailsSlide_->Toggle();
}

void TForm1::SpeedButton13Click() {
  if (postedToMainThread([this] { SpeedButton13Click(); })) return;
  monitoringStatusSlide_->Toggle();
}

// ---- the selected system ---------------------------------------------------------------

void TForm1::serverviewClick() {
  if (postedToMainThread([this] { serverviewClick(); })) return;
  vcl::TListView* view = ActiveListView();
  if (!view->Selected()) return;
  // The focused entry wins; the selected one serves only when nothing has the focus.
  vcl::TListItem* entry = view->ItemFocused();
  if (!entry) entry = view->Selected();
  const std::string caption = entry->Caption();
  // Set before the checks below, so it follows the click even with an empty caption or no database
  // module.
  SelectedCaption = caption;
  if (caption.empty() || !engine::Form20) return;
  engine::TForm20& module = *engine::Form20;

  // Stays empty when the monitored view's system has no item row; the keys below are then the bare
  // caption.
  std::string domain;
  if (ActiveView == kEntireNetwork) {
    domain = Domaintxt->Caption();
  } else {
    db::TTable& items = *module.CurrentMonitoringItems;
    if (items.Locate("ServerName", caption)) domain = items.FieldByName("DomainName").AsString();
  }
  // Domains, containers and devices leave the system name as it was.
  if (hasUncName(caption)) Servertxt->SetCaption(caption);
  // Tests the label, not the clicked caption: a name left by an earlier click also leads to the
  // look-up, and a miss then clears it.
  if (!Servertxt->Caption().empty()) {
    db::TTable& info = *module.SystemInfo;
    // The key is domain and caption joined without a separator, as UpdateSystemInfo writes it:
    // "CORP" and "\\SRV1" give "CORP\\SRV1".
    if (info.Locate("ServerDomainName", domain + caption)) {
      Label18->SetCaption(info.FieldByName("SysType").AsString());
      Label22->SetCaption(info.FieldByName("SysOS").AsString());
      // In the monitored view this hands the system's domain to UpdateSystemInfo, which builds its
      // key from this label.
      Domaintxt->SetCaption(domain);
    } else {
      Label18->SetCaption("");
      Label22->SetCaption("");
      Servertxt->SetCaption("");
      Domaintxt->SetCaption(NTBrowseNetwork->CurrentResource()->RemoteName());
    }
  }
  db::TTable& alerts = *module.AlertingServers;
  // Matches on both fields, so accepted alerts are passed over. With no open alert the labels
  // below are not written.
  if (!alerts.Locate("ConectDomainServer;Accepted", {domain + caption, "False"})) return;
  label19->SetCaption(alerts.FieldByName("ConnectDomain").AsString() +
                      alerts.FieldByName("ConectServer").AsString());
  label20->SetCaption(alerts.FieldByName("Date").AsString() + " " +
                      alerts.FieldByName("Time").AsString());
  Label12->SetCaption(alerts.FieldByName("AlertType").AsString());
  Memo1->SetText(alerts.FieldByName("Responce").AsString());
  // Needed again because a miss in SystemInfo has put the browsed resource's name here; a system
  // with an open alert shows its own domain.
  Domaintxt->SetCaption(domain);
}

// ---- the clock -------------------------------------------------------------------------

void TForm1::SetClock(std::function<rtl::TDateTime()> now) {
  // The timer's thread may be calling clock_ in r() at this moment, and the lock keeps it from
  // being replaced under that call. An empty function brings back the real time.
  std::lock_guard lock(clockMu_);
  clock_ = std::move(now);
}

// On the timer's own thread: the labels take writes from any thread.
void TForm1::r() {
  if (Label6->Caption().empty() || Label7->Caption().empty()) return;
  rtl::TDateTime now;
  {
    // Held only while the time is read, so SetClock does not wait for the label to be written.
    std::lock_guard lock(clockMu_);
    now = clock_ ? clock_() : rtl::Now();
  }
  Label9->SetCaption(rtl::FormatDateTime(engine::kPassTimeFormat, now));
}

}  // namespace console
