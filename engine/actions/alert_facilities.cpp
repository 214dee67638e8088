// The program's on-the-spot facilities: alert windows made by closures on
// the GUI thread, the wave player, the alarm prompt and the boxes.

#include "engine/actions/alert_facilities.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/checks/windows_components.h"
#include "engine/database_module.h"
#include "engine/engine_window.h"
#include "engine/notification_dispatch.h"
#include "engine/visual_alert_form.h"
#include "platform/runtime/log.h"
#include "platform/vcl/application.h"
#include "platform/vcl/colors.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/main_thread.h"
#include "winadmin/wave_player.h"
#include "platform/winapi/sound.h"

namespace engine {

namespace {

// Windows requested but not yet built or failed. OpenAlertWindow raises it, its closure lowers it
// on either outcome, and WaitForAlertWindows polls it.
std::atomic<int> pendingWindows{0};

// One request's hand-over: the GUI thread marks it done once the window
// stands filled.
struct WindowRequest {
  std::mutex mu;
  std::condition_variable cv;
  // Set on success and failure alike, while made is set on success alone; both are guarded by mu.
  bool done = false;
  bool made = false;
};

void fill(TForm14& form, const std::string& kind, const AlertInfo& alert) {
  // Anything but "Alert" is shown as a warning here; the caller lets just the two kinds through.
  const bool alert_ = kind == "Alert";
  form.Panel1->SetCaption(alert_ ? "Alert" : "Warning");
  form.Panel1->Font()->SetColor(alert_ ? vcl::clRed : vcl::clYellow);
  (alert_ ? form.Timer1 : form.Timer2)->SetEnabled(true);
  // Joined with nothing between, so a separator has to come with the values.
  form.Panel3->SetCaption(alert.domain + alert.server);
  form.Panel2->SetCaption(alert.alertType);
  form.Panel4->SetCaption(alert.description);
  if (Engine) Engine->Form14Visible = false;
}

winadmin::TPlayerWave& player() {
  if (Engine && Engine->PlayerWave1) return *Engine->PlayerWave1;
  static winadmin::TPlayerWave own(nullptr);
  return own;
}

std::atomic<bool> ownAlarmFlag{false};

}  // namespace

int PendingAlertWindows() { return pendingWindows.load(); }

bool AlertFacilities::OpenAlertWindow(const std::string& kind, const AlertInfo& alert,
                                      std::chrono::milliseconds wait) {
  // Another kind still opens a window, but leaves it unfilled and does not wait for it.
  const bool filled = kind == "Alert" || kind == "Warning";
  if (vcl::Application && vcl::Application->Headless()) {
    rtl::log::info("Visual alert" + (filled ? " (" + kind + ")" : std::string()) + ": " +
                   alert.domain + alert.server + " | " + alert.alertType + " | " +
                   alert.description);
    return true;
  }
  // Shared with the closure, because the caller may time out and return while the closure is still
  // queued.
  auto request = std::make_shared<WindowRequest>();
  // Counted before the hand-over, so WaitForAlertWindows cannot see zero while a request is on its
  // way.
  ++pendingWindows;
  vcl::RunOrPostToMainThread([request, kind, alert, filled] {
    try {
      Form14 = new TForm14(vcl::Application);
      if (filled) fill(*Form14, kind, alert);
    } catch (...) {
      // A failure also wakes the waiter, which then returns false at once instead of sitting out
      // the whole wait.
      --pendingWindows;
      std::lock_guard lock(request->mu);
      request->done = true;
      request->cv.notify_all();
      throw;
    }
    --pendingWindows;
    std::lock_guard lock(request->mu);
    request->done = request->made = true;
    request->cv.notify_all();
  });
  if (!filled) return true;
  std::unique_lock lock(request->mu);
  // The predicate is checked before sleeping, so a closure that has already finished is not
  // missed. False means failure or time-out; a time-out cancels nothing, and the window may still
  // appear later.
  return request->cv.wait_for(lock, wait, [&] { return request->done; }) && request->made;
}

bool AlertFacilities::WaitForAlertWindows(std::chrono::milliseconds wait) {
  const auto end = std::chrono::steady_clock::now() + wait;
  // Pending windows are tested before the deadline, so a zero wait still returns true when none
  // are left. The sleep runs no queued closures, so on the GUI thread it would hold up the very
  // windows it waits for.
  while (pendingWindows.load() > 0) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return true;
}

void AlertFacilities::SystemBeep() { winapi::MessageBeep(0); }

bool AlertFacilities::PlayWave(const std::string& file, bool loop, bool async) {
  winadmin::TPlayerWave& p = player();
  p.SetWaveName(file);
  p.SetLoop(loop);
  p.SetAsync(async);
  return p.Play();
}

void AlertFacilities::StopWave() { player().Stop(); }

std::atomic<bool>& AlertFacilities::AlarmWavSounding() {
  return Engine ? Engine->AlarmWavSounding : ownAlarmFlag;
}

vcl::TTimer& AlarmPromptTimer() {
  static vcl::TTimer* own = nullptr;
  vcl::TTimer* timer = Engine ? Engine->Timer4 : own;
  if (!timer) {
    own = new vcl::TTimer(nullptr);
    own->SetEnabled(false);
    own->SetInterval(5000);
    timer = own;
  }
  // A handler already on the timer is kept; this one is installed just where there is none.
  if (!timer->OnTimer)
    timer->OnTimer = [timer](vcl::TObject*) {
      // Stopped before the dialog opens, since timer ticks go on during a modal dialog and would
      // stack up further prompts.
      timer->SetEnabled(false);
      AlertFacilities& f = ProgramAlertFacilities();
      if (vcl::MessageDlg("Cancel Alarm Sound?", vcl::TMsgDlgType::mtConfirmation,
                          {vcl::TMsgDlgBtn::mbOK}, 0) == vcl::mrOk) {
        f.StopWave();
        // Lets the next AlarmStarted() pass its guard and start the prompt again.
        f.AlarmWavSounding() = false;
      }
    };
  return *timer;
}

void AlertFacilities::AlarmStarted() {
  // exchange() returns the old value, so of two threads raising alarms together one sees false and
  // starts the timer, and the other leaves.
  if (AlarmWavSounding().exchange(true)) return;
  vcl::RunOrPostToMainThread([] { AlarmPromptTimer().SetEnabled(true); });
}

void AlertFacilities::ShowError(const std::string& text) {
  vcl::MessageDlg(text, vcl::TMsgDlgType::mtError, {vcl::TMsgDlgBtn::mbOK}, 0);
}

std::pair<std::string, std::string> AlertFacilities::LogonDetails(const std::string& server,
                                                                  const std::string& domain) {
  // The system's own "ConnectAs" row, else the default account; what is
  // returned is used, never the engine's shared fields, which the pass may
  // be changing for another system.
  if (!Engine) return {};
  engine::LogonDetails logon = engine::SetLogonDetails(Engine->MonitoringHostOf(), server, domain);
  return {logon.user, logon.password};
}

std::string AlertFacilities::InstallPath() {
  // The engine's path wins, then the callback of Form20; with neither the result is empty.
  if (Engine) return Engine->InstallPath.get();
  if (Form20 && Form20->EngineInstallPath) return Form20->EngineInstallPath();
  return {};
}

std::string AlertFacilities::ServiceOfItem(const std::string& monitorRef) {
  if (!Form20 || !Form20->CurrentMonitoringItems) return {};
  db::TTable& items = *Form20->CurrentMonitoringItems;
  // Locate makes the matching row current, and the field reads below depend on that.
  if (!items.Locate("MonitorRef", monitorRef, {})) return {};
  // Checked before Def2 is read, because what that field holds depends on the item's type.
  if (items.FieldByName("MonitorType").AsString() != "Service") return {};
  return items.FieldByName("Def2").AsString();
}

AlertFacilities& ProgramAlertFacilities() {
  static AlertFacilities facilities;
  return facilities;
}

}  // namespace engine
