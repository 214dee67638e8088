// Monitoring on and off, the scheduler's tick, the start of a pass on its
// own thread, and the engine's side of the pass: the host through which
// the pass and RaiseAlert reach the engine window, the data module, the
// preferences and the console.

#include <atomic>
#include <memory>
#include <optional>

#include "console/main_window.h"
#include "console/preferences_form.h"
#include "engine/actions/action_context.h"
#include "engine/checks/network_probes.h"
#include "engine/check_dispatch.h"
#include "engine/counter_host.h"
#include "engine/engine_window.h"
#include "engine/monitor_thread.h"
#include "engine/monitoring_host.h"
#include "engine/monitoring_pass.h"
#include "engine/notification_dispatch.h"
#include "engine/scheduler.h"
#include "engine/tables_lock.h"
#include "platform/runtime/log.h"
#include "platform/vcl/main_thread.h"

namespace engine {

MonitoringSeams PassSeams;

namespace {

void call(const std::function<void()>& fn) {
  if (fn) fn();
}

void balloon(TEngine& e, const char* title, const char* text) {
  e.BalloonTrayIcon1->ShowBalloonHint(title, text, winadmin::TBalloonHintIcon::bitInfo, 10);
}

bool checked(vcl::TCheckBox* box) {
  return box && box->Checked();
}

// The actions' settings, read live from the preferences form.
class EngineActionContext final : public ActionContext {
 public:
  std::string PrimarySmtpServer() override { return edit(&console::TForm9::Edit5); }
  std::string SecondarySmtpServer() override { return edit(&console::TForm9::Edit6); }
  rtl::TDateTime Now() override { return rtl::Now(); }

 private:
  static std::string edit(vcl::TEdit* console::TForm9::*field) {
    console::TForm9* form = console::Form9;
    return form && form->*field ? (form->*field)->Text() : std::string();
  }
};

class EngineHost final : public MonitoringHost {
 public:
  explicit EngineHost(TEngine& e)
      : e_(e),
        flags_{e.CurrentlyMonitoring,
               e.RefreshMonitoring,
               e.StopRequest,
               e.NoAlerts,
               e.bPerfMonAvailable,
               e.SNMPDisabled,
               itemFailed_,
               e.Duration,
               e.TimeOut},
        ticker_(*e.kitThreadTimer1, e.Duration, e.TimeOut) {
    // The ticker has not run yet: its handler is set before its first tick.
    e.kitThreadTimer1->OnTimer = [this](vcl::TObject*) { ticker_.Tick(); };
  }

  MonitoringFlags& Flags() override { return flags_; }
  TForm20& Tables() override { return *Form20; }
  TTablesLock& TablesLock() override { return PassTablesLock(); }
  bool Exiting() override { return e_.Exiting(); }
  bool BeginPass(const std::function<void()>& announce) override {
    return e_.UnlessExiting(announce);
  }
  rtl::TDateTime Now() override { return rtl::Now(); }
  kits::TkitThreadTimer& Ticker() override { return *e_.kitThreadTimer1; }
  const CheckTable& Checks() override { return CheckRoutines(); }
  const NotificationTable& Actions() override { return NotificationActions(); }
  engine::ActionContext& ActionContext() override { return actionContext_; }

  bool MonitoringOn() override { return e_.Timer3->Enabled(); }
  int SchedulerIntervalMs() override { return e_.Timer3->Interval(); }
  bool MonitorAlertingSystems() override { return prefs() && checked(prefs()->CheckBox6); }
  bool MonitorAlertingItems() override { return prefs() && checked(prefs()->CheckBox21); }
  bool DoubleKnockEnabled() override { return prefs() && checked(prefs()->CheckBox5); }
  std::string KnockThreshold() override {
    return prefs() && prefs()->Edit14 ? prefs()->Edit14->Text() : std::string("2");
  }

  void SetLastPassText(const std::string& text) override {
    if (auto* c = console()) c->Label6->SetCaption(text);
  }
  void SetNextPassText(const std::string& text) override {
    if (auto* c = console()) c->Label7->SetCaption(text);
  }
  void SetStatusText(const std::string& text) override {
    auto* c = console();
    if (!c || c->StatusBar1->Panels()->Count() == 0) return;
    c->StatusBar1->Panels()->Items(0)->SetText(text);
  }
  void SetProgressMax(int max) override {
    if (auto* c = console()) c->ProgressBar1->SetMax(max);
  }
  void SetProgress(int position) override {
    if (auto* c = console()) c->ProgressBar1->SetPosition(position);
  }
  void StepProgress() override {
    if (auto* c = console()) c->ProgressBar1->StepBy(1);
  }
  void ShowAlertDetails(const AlertDetails& d) override {
    auto* c = console();
    if (!c) return;
    c->label19->SetCaption(d.system);
    c->label20->SetCaption(d.when);
    c->Label12->SetCaption(d.alertType);
    c->Memo1->SetText(d.description);
    c->Panel13->SetColor(vcl::clRed);
    c->Panel14->SetColor(vcl::clRed);
    if (c->Panel14->Height() == 0)
      vcl::RunOrPostToMainThread([] {
        if (console::Form1) console::Form1->SpeedButton6Click();
      });
  }
  void RefreshAlertViews() override {
    // The view is refreshed where the console's grid reads it.
    vcl::RunOrPostToMainThread([] {
      if (Form20) Form20->AlertingServersFiltered->Refresh();
      if (console::Form1) console::Form1->RefreshAlerts();
    });
  }

  void ShowBalloon(const std::string& title, const std::string& text,
                   winadmin::TBalloonHintIcon icon) override {
    e_.BalloonTrayIcon1->ShowBalloonHint(title, text, icon, 10);
  }
  void SetTrayAlertState() override {
    // What RefreshTrayIcon would find, now that an open alert exists; the
    // overview it would rebuild follows from RaiseAlert or the pass's end.
    e_.BalloonTrayIcon1->SetCycleIcons(true);
    e_.BalloonTrayIcon1->SetIconList(e_.ImageList2);
    e_.BalloonTrayIcon1->SetIconIndex(0);
  }

  void CollectCounterSample() override { call(PassSeams.CollectPerfMonSample); }
  bool TrapListenerExists() override {
    return PassSeams.TrapListenerExists && PassSeams.TrapListenerExists();
  }
  std::size_t TrapCount() override { return PassSeams.TrapCount ? PassSeams.TrapCount() : 0; }
  void RemoveOldestTraps(std::size_t count) override {
    if (PassSeams.RemoveOldestTraps) PassSeams.RemoveOldestTraps(count);
  }
  std::vector<TrapRow> OldestTraps(std::size_t count) override {
    return PassSeams.OldestTraps ? PassSeams.OldestTraps(count) : std::vector<TrapRow>{};
  }
  void UpdateWeb() override { e_.updateweb(); }

  std::string DefaultLogonUser() override {
    return prefs() && prefs()->Edit1 ? prefs()->Edit1->Text() : std::string();
  }
  std::string DefaultLogonPassword() override {
    return prefs() && prefs()->Edit2 ? prefs()->Edit2->Text() : std::string();
  }
  std::string TemporaryDriveLetter() override {
    const int index = prefs() && prefs()->ComboBox1 ? prefs()->ComboBox1->ItemIndex() : -1;
    // Items "C:" to "Z:"; no choice made means the last letter, the one
    // least likely to be in use.
    return std::string(1, static_cast<char>(index >= 0 && index < 24 ? 'C' + index : 'Z'));
  }
  void StoreLogonDetails(const std::string& user, const std::string& password) override {
    e_.LogonUserName = user;
    e_.LogonPassword = password;
  }
  bool counterValue(const std::string& path, double& value) override {
    const std::optional<double> found = engine::counterValue(path);
    if (found) value = *found;
    return found.has_value();
  }

 private:
  static console::TForm9* prefs() { return console::Form9; }
  static console::TForm1* console() { return console::Form1; }

  TEngine& e_;
  // The per-item failure flag (set by RaiseAlert on any thread).
  std::atomic<bool> itemFailed_{false};
  MonitoringFlags flags_;
  TimeOutTicker ticker_;
  EngineActionContext actionContext_;
};

}  // namespace

std::unique_ptr<MonitoringHost> makeEngineMonitoringHost(TEngine& engine) {
  return std::make_unique<EngineHost>(engine);
}

MonitoringHost& EngineMonitoringHost() {
  return Engine->MonitoringHostOf();
}

void UpdateCheckStatus(const std::string& first, const std::string& second) {
  EngineMonitoringHost().SetStatusText(checkStatusText(first, second));
}

// Once exit has begun nothing new starts: the tables are about to close.

void TEngine::Button3Click() {
  if (Exiting()) return;
  RefreshMonitoring = false;
  if (bPerfMonAvailable) call(PassSeams.CleanPerfMon);
  if (Timer3->Enabled()) return;
  Timer3->SetEnabled(true);
  // A balloon is gone in seconds: the log keeps when it was.
  rtl::log::info("Monitoring: started");
  balloon(*this, "Vantorel - Start Monitoring", "The monitoring engine has started.");
  RefreshTrayIcon();
}

void TEngine::Button2Click() {
  if (console::Form1) console::Form1->Label7->SetCaption("-");
  Timer3->SetInterval(kStoppedIntervalMs);
  balloon(*this, kStopBalloonTitle, "Stopping Monitoring Tasks.");
  Timer3->SetEnabled(false);
  rtl::log::info("Monitoring: stopped");
  StopRequest = true;
  // A URL request waits up to its time limit: it is interrupted instead.
  NetworkProbes::InterruptUrlRequests();
  // Whoever takes the flag back announces the stop: here when no pass
  // runs, else the pass as it ends.
  if (!CurrentlyMonitoring && StopRequest.exchange(false))
    balloon(*this, kStopBalloonTitle, kStoppedText);
  RefreshTrayIcon();
}

void TEngine::Button4Click() {
  RunMonitoringPass(EngineMonitoringHost());
}

void TEngine::runsweep() {
  if (CurrentlyMonitoring || Exiting()) return;
  call(PassSeams.CreatePerfMon);
  if (bPerfMonAvailable && bMonItemsChanged) call(PassSeams.CleanPerfMon);
  kits::TThreadPriority priority = kits::TThreadPriority::tpNormal;
  if (console::TForm9* p = console::Form9)
    priority = passPriority(p->RadioButton1->Checked(), p->RadioButton2->Checked(),
                            p->RadioButton3->Checked(), p->RadioButton4->Checked());
  // The pass's handler is run on the thread itself: a click from another
  // thread would be carried to the main thread.
  MonitorThread::Start(priority, [this] { Button4Click(); });
}

void TEngine::Timer3Timer() {
  if (CurrentlyMonitoring || Exiting()) return;
  RefreshMonitoring = false;
  IntervalTexts texts;
  if (console::TForm9* p = console::Form9)
    texts = {p->Edit7->Text(),  p->Edit8->Text(),  p->Edit9->Text(),
             p->Edit10->Text(), p->Edit11->Text(), p->Edit12->Text()};
  else
    texts = {"1", "1", "1", "1", "1", "1"};
  const ScheduleChoice choice = chooseInterval(texts, rtl::Now());
  switch (choice.action) {
    case ScheduleChoice::NoBand:
      return;
    case ScheduleChoice::BadInterval:
      // As a conversion error in this handler always was: the tick is
      // skipped and the interval kept.
      rtl::log::warning("Scheduler: the interval \"" +
                        texts[static_cast<std::size_t>(choice.setting)] +
                        "\" is not a whole number of minutes; tick skipped");
      return;
    case ScheduleChoice::Suspend:
      if (console::Form1) console::Form1->Label7->SetCaption(kMonitoringSuspended);
      Timer3->SetInterval(choice.intervalMs);
      return;
    case ScheduleChoice::RunPass:
      Timer3->SetInterval(choice.intervalMs);
      runsweep();
      return;
  }
}

}  // namespace engine
