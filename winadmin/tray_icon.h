#pragma once
// TBalloonTrayIcon: the program's icon in the desktop's notification area,
// with balloons, icons cycled from an image list, a pop-up menu, clicks and
// double clicks, and minimise-to-tray.
//
// Threads: the properties may be read and set from any thread (the engine's
// pass thread sets IconList, IconIndex and CycleIcons and shows balloons).
// The state changes at once; what the desktop shows is brought up to date on
// the main thread - at once when called there, else posted, never waited
// for. Events and the cycling run on the main thread.
//
// Linux trays report a left click, a double click (XEmbed trays only), a
// middle click and a request for the menu. A left click comes as a left
// button down and up, a double click as the double click and a left button
// up, the menu request as a right button down (which opens the menu) and
// up. Mouse moves are not reported, so OnMouseMove, OnMouseEnter and
// OnMouseExit are never raised; the desktop does not say when a balloon
// closed or timed out either, so OnBalloonHintHide and OnBalloonHintTimeout
// are never raised. Shift states and positions are those of the keyboard
// and the cursor when the desktop's report arrives.

#include <QImage>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/vcl/control.h"
#include "platform/vcl/core/component.h"
#include "platform/vcl/image_list.h"
#include "platform/vcl/tray_backend.h"
#include "winadmin/simple_timer.h"

namespace vcl {
class TCustomForm;
}

namespace winadmin {

enum class TBalloonHintIcon { bitNone, bitInfo, bitWarning, bitError };
VCL_ENUM(TBalloonHintIcon, "bitNone", "bitInfo", "bitWarning", "bitError")

using TNotifyEvent = vcl::TNotifyEvent;
using TCycleEvent = std::function<void(vcl::TObject* sender, int nextIndex)>;
using TStartupEvent = std::function<void(vcl::TObject* sender, bool& showMainForm)>;

class TBalloonTrayIcon : public vcl::TComponent {
  VCL_CLASS(TBalloonTrayIcon)
 public:
  static constexpr std::size_t kMaxHint = 127;
  static constexpr std::size_t kMaxBalloonText = 255;
  static constexpr std::size_t kMaxBalloonTitle = 63;

  explicit TBalloonTrayIcon(vcl::TComponent* owner);
  ~TBalloonTrayIcon() override;

  // Only while designing; stored otherwise.
  bool DesignPreview() const;
  void SetDesignPreview(bool preview);
  // The images for IconIndex and cycling.
  vcl::TCustomImageList* IconList() const;
  // Sets IconIndex to 0.
  void SetIconList(vcl::TCustomImageList* list);
  bool CycleIcons() const;
  // On: IconIndex 0, then the next image every CycleInterval ms.
  void SetCycleIcons(bool cycle);
  // Milliseconds; setting it starts cycling again from image 0.
  std::int32_t CycleInterval() const;
  void SetCycleInterval(std::int32_t interval);
  // Off: the icon's mouse reports are ignored.
  bool Enabled() const;
  void SetEnabled(bool enabled);
  // The tip, cut to its first 127 characters.
  std::string Hint() const;
  void SetHint(const std::string& hint);
  bool ShowHint() const;
  void SetShowHint(bool show);
  QImage Icon() const;
  void SetIcon(const QImage& icon);
  bool IconVisible() const;
  void SetIconVisible(bool visible);
  // With an image list: the image shown, lowered to the list's last index
  // (raised to 0); without one always 0.
  int IconIndex() const;
  void SetIconIndex(int index);
  // A component implementing vcl::TTrayMenuSlot (a TPopupMenu).
  vcl::TComponent* PopupMenu() const;
  void SetPopupMenu(vcl::TComponent* menu);
  // The left button opens the menu too.
  bool LeftPopup() const;
  void SetLeftPopup(bool leftPopup);
  // Kept for the forms that set it; Linux trays report no mouse moves to
  // tell entering from leaving.
  bool WantEnterExitEvents() const;
  void SetWantEnterExitEvents(bool want);
  // Minimising the application hides it into the tray, when the desktop
  // has one: with none, a hidden window could not be brought back, and
  // the minimised one stays where the desktop shows it.
  bool MinimizeToTray() const;
  void SetMinimizeToTray(bool minimize);
  // The desktop has a notification area for the icon now (main thread).
  bool TrayAvailable() const { return backend_->TrayAvailable(); }

  // Shows a balloon at the icon: text cut to 255 characters, title to 63,
  // closed after timeoutSeconds. False when the icon is not in the
  // notification area (nothing is shown then). Any thread: from another
  // thread the balloon is posted to the main thread and true means queued.
  bool ShowBalloonHint(const std::string& title, const std::string& text, TBalloonHintIcon icon,
                       int timeoutSeconds);
  bool HideBalloonHint();
  // Opens the pop-up menu at the cursor when it opens by itself.
  void PopupAtCursor();
  // With the owner a windowed control: hides the application's main form.
  void HideMainForm();

  // The icon the desktop shows when there is none of its own.
  virtual bool LoadDefaultIcon();
  virtual void ShowIcon();
  virtual void HideIcon();
  // Sends the icon and the tip to the desktop again.
  virtual void ModifyIcon();

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  vcl::TMouseEvent OnMouseDown;
  vcl::TMouseEvent OnMouseUp;
  vcl::TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseExit;
  TCycleEvent OnCycle;
  TNotifyEvent OnBalloonHintClick;
  TNotifyEvent OnBalloonHintHide;
  TNotifyEvent OnBalloonHintTimeout;
  TStartupEvent OnStartup;

  // Where the icon goes (main thread): tests look at the recording.
  vcl::ITrayIconBackend& Backend() const { return *backend_; }

 protected:
  void Loaded() override;
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

  virtual void Click();
  virtual void DblClick();
  // Raises OnCycle with the index that follows.
  virtual void CycleIcon(int nextIndex);
  virtual void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
  virtual void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
  virtual void MouseMove(vcl::TShiftState shift, int x, int y);
  virtual void MouseEnter();
  virtual void MouseExit();
  virtual void DoMinimizeToTray();

  // Cycling and the double-click wait; their callbacks run on the main
  // thread.
  std::unique_ptr<TSimpleTimer> CycleTimer;
  std::unique_ptr<TSimpleTimer> ClickTimer;

 private:
  // Runs fn on the main thread: now when called there, else posted (and
  // dropped when the icon is freed first).
  void onMain(std::function<void()> fn);
  // Brings the back end in line with the state (main thread).
  void sync();
  void activated(vcl::TTrayActivation reason);
  void leftDown(vcl::TShiftState shift, vcl::TPoint at);
  void leftUp(vcl::TShiftState shift, vcl::TPoint at);
  void leftDblClick();
  void cycleTick();
  void clickWaitOver();
  void applicationMinimized(vcl::TCustomForm* form);
  // Moves the free notice from old to now (main thread).
  void rewatch(vcl::TComponent* old, vcl::TComponent* now);

  mutable std::mutex mu_;
  bool enabled_ = true;
  QImage icon_;
  bool iconVisible_ = false;
  std::string hint_;
  bool showHint_ = true;
  vcl::TComponent* popupMenu_ = nullptr;
  bool leftPopup_ = false;
  bool minimizeToTray_ = false;
  bool wantEnterExitEvents_ = false;
  int iconIndex_ = 0;
  bool designPreview_ = false;
  vcl::TCustomImageList* iconList_ = nullptr;
  bool cycleIcons_ = false;
  std::int32_t cycleInterval_ = 0;

  // Main thread only.
  bool clickStart_ = false;
  bool clickReady_ = false;
  bool isDblClick_ = false;
  bool shownInTray_ = false;
  std::vector<vcl::TComponent*> watched_;  // the components whose free notice we get

  std::unique_ptr<vcl::ITrayIconBackend> backend_;
  int minimizeHook_ = 0;
  std::shared_ptr<char> life_;
};

}  // namespace winadmin
