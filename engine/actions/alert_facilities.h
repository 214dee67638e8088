#pragma once
// What the on-the-spot actions reach besides the message facilities: the
// alert windows and the alarm sound on the GUI thread, the modal boxes of a
// failed publication, and the logon used for a system's administrative
// connection. One narrow interface, so tests can script a box or a logon;
// the program's set works over the forms and the administration layer.

#include <atomic>
#include <chrono>
#include <string>
#include <utility>

namespace vcl {
class TTimer;
}

namespace engine {

struct AlertInfo;

// How long an action waits for the GUI thread to make an alert window.
inline constexpr std::chrono::milliseconds kAlertWindowWait{10000};

class AlertFacilities {
 public:
  virtual ~AlertFacilities() = default;

  // One new alert window, made and filled on the GUI thread: `kind` "Alert"
  // (red) or "Warning" (yellow); any other kind keeps the design captions
  // and is not waited for. Headless, the alert's texts are logged and no
  // window is made. False when the window was not made within `wait`.
  virtual bool OpenAlertWindow(const std::string& kind, const AlertInfo& alert,
                               std::chrono::milliseconds wait = kAlertWindowWait);
  // Waits until no alert window is waiting to be made, at most `wait`.
  virtual bool WaitForAlertWindows(std::chrono::milliseconds wait = kAlertWindowWait);

  // The system's default beep, once.
  virtual void SystemBeep();
  // Plays a wave file: to its end (loop off, sync), or looping until
  // StopWave (loop and async on). False when it cannot be played.
  virtual bool PlayWave(const std::string& file, bool loop, bool async);
  virtual void StopWave();
  // A looping alarm has started: the first one asks, five seconds later on
  // the GUI thread, "Cancel Alarm Sound?"; OK stops the sound. Later ones
  // while it sounds ask nothing more.
  virtual void AlarmStarted();
  // True from an alarm's start until its prompt was answered.
  virtual std::atomic<bool>& AlarmWavSounding();

  // A modal error box (headless: logged); returns once it is closed.
  virtual void ShowError(const std::string& text);

  // The user name and password for a system's administrative connection
  // (its own logon, else the default one); empty names the current
  // identity.
  virtual std::pair<std::string, std::string> LogonDetails(const std::string& server,
                                                           const std::string& domain);

  // The service name (Def2) of the monitoring item, when that item is a
  // "Service" check; empty otherwise. Reads on a cursor of the caller's.
  virtual std::string ServiceOfItem(const std::string& monitorRef);

  // The port of the FTP servers pages are published on.
  virtual int FtpPort() { return 21; }

  // The installation folder (Windows-shaped, ending with a backslash).
  virtual std::string InstallPath();
};

// The program's set.
AlertFacilities& ProgramAlertFacilities();

// The timer that asks "Cancel Alarm Sound?" (the engine's Timer4 when the
// engine window stands), made and run on the GUI thread.
vcl::TTimer& AlarmPromptTimer();

// Alert windows requested and not made yet.
int PendingAlertWindows();

}  // namespace engine
