#pragma once
// The notification-area icon of the desktop, as the tray components see it.
//
// The tray components keep their state themselves and hand the picture, the
// tip and the balloons to a back end: the desktop's tray through
// QSystemTrayIcon, or a recording that shows nothing (tests, headless runs,
// the offscreen and minimal platforms). A back end lives on the main thread
// and is only called there; its events come on the main thread.
//
// Linux trays (the XEmbed tray and StatusNotifierItem hosts) report
// activations, not mouse messages: a left click, a double click (XEmbed
// only), a middle click and a request for the context menu. They report no
// mouse moves and do not say when a balloon was closed or timed out.
//
// Also here, for the same components: the application's minimise hook,
// pop-up menus as the tray icons use them, and the cursor, keyboard and
// double-click facts a tray event carries.

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/core/component.h"
#include "platform/vcl/geometry.h"
#include "platform/vcl/keys.h"

namespace vcl {

class TCustomForm;

// How the user activated the icon.
enum class TTrayActivation { Click, DoubleClick, MiddleClick, Context };
// The picture beside a balloon's text.
enum class TTrayBalloonIcon { None, Info, Warning, Error };

class ITrayIconBackend {
 public:
  virtual ~ITrayIconBackend() = default;

  // The icon is in the notification area from Show to Hide.
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void SetIcon(const QImage& image) = 0;
  // An empty tip shows none.
  virtual void SetToolTip(const std::string& tip) = 0;
  // A new balloon takes the place of one still shown.
  virtual void ShowBalloon(const std::string& title, const std::string& text, TTrayBalloonIcon icon,
                           std::int64_t timeoutMs) = 0;
  virtual void HideBalloon() = 0;
  // The desktop has a notification area to show the icon in now. Without
  // one the icon is nowhere to be seen until a tray starts, when it docks
  // by itself.
  virtual bool TrayAvailable() const = 0;

  std::function<void(TTrayActivation reason)> OnActivated;
  std::function<void()> OnBalloonClicked;
};

// Shows nothing and remembers what it was asked to show; Activate and
// ClickBalloon play the user's part. Calls from threads other than the main
// thread are recorded as such (tray icons never make them).
class TRecordingTrayIconBackend : public ITrayIconBackend {
 public:
  struct Balloon {
    std::string Title;
    std::string Text;
    TTrayBalloonIcon Icon = TTrayBalloonIcon::None;
    std::int64_t TimeoutMs = 0;
  };

  void Show() override;
  void Hide() override;
  void SetIcon(const QImage& image) override;
  void SetToolTip(const std::string& tip) override;
  void ShowBalloon(const std::string& title, const std::string& text, TTrayBalloonIcon icon,
                   std::int64_t timeoutMs) override;
  void HideBalloon() override;
  // True unless a test said the desktop has no tray.
  bool TrayAvailable() const override;
  void SetTrayAvailable(bool available);

  bool Visible() const;
  QImage Icon() const;
  std::string ToolTip() const;
  // The balloons shown, the first first (the last kKeptBalloons of them).
  static constexpr std::size_t kKeptBalloons = 100;
  std::vector<Balloon> Balloons() const;
  int BalloonsHidden() const;
  // Calls that came from a thread other than the main thread.
  int CallsOffMainThread() const;

  // The user activates the icon or clicks the balloon (main thread).
  void Activate(TTrayActivation reason);
  void ClickBalloon();

 private:
  void called();

  mutable std::mutex mu_;
  bool visible_ = false;
  QImage icon_;
  std::string tip_;
  std::vector<Balloon> balloons_;
  int balloonsHidden_ = 0;
  int offMainThread_ = 0;
  bool trayAvailable_ = true;
};

// The back end for a new tray icon: the desktop's tray when widgets can be
// made on a real display, else a recording. Main thread.
std::unique_ptr<ITrayIconBackend> CreateTrayIconBackend();
// Replaces how back ends are made (tests); an empty function restores the
// default.
using TTrayIconBackendFactory = std::function<std::unique_ptr<ITrayIconBackend>()>;
void SetTrayIconBackendFactory(TTrayIconBackendFactory factory);

// The menu classes' TPopupMenu implements this, so a tray icon can open its
// menu and click its default item without knowing the menu classes.
class TTrayMenuSlot {
 public:
  virtual ~TTrayMenuSlot() = default;
  // The menu opens by itself on a right click.
  virtual bool AutoPopup() const = 0;
  // Opens the menu at a screen position with popupComponent as its
  // PopupComponent.
  virtual void PopupFrom(TComponent* popupComponent, int screenX, int screenY) = 0;
  // Clicks the first item marked Default; false when none is.
  virtual bool ClickDefaultItem() = 0;
};

// The application is minimised: on Windows all the program's windows went
// with the application window. Here a form window the user (or the window
// manager) minimises stands for it. Hooks run on the main thread with the
// minimised form (nullptr when unknown); a hook added while widgets can be
// made watches the program's windows for it.
int AddApplicationMinimizeHook(std::function<void(TCustomForm* form)> hook);
void RemoveApplicationMinimizeHook(int id);
// Runs the hooks (what the window watch calls; tests call it too).
void NotifyApplicationMinimized(TCustomForm* form);
// A form that went into the tray with the application: hidden, and shown
// again as soon as any of the forms that went with it is shown (the
// application restored), so that no window stays hidden behind an opener
// that waits for it. Main thread.
void HideWithApplication(TCustomForm* form);
// forms.cpp: form has just been shown; brings back the others.
void RestoreWithApplication(TCustomForm& form);

// Where the mouse cursor is on the screen; (0, 0) without a GUI.
TPoint TrayCursorPos();
// Shift, Ctrl and Alt as held now; none without a GUI.
TShiftState TrayShiftState();
// The desktop's double-click time in milliseconds (500 without a GUI).
int DoubleClickTime();

// The first maxChars characters of UTF-8 text (a byte that is not valid
// UTF-8 counts as one character).
std::string CutToChars(std::string_view text, std::size_t maxChars);

}  // namespace vcl
