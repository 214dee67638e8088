#pragma once
// The kit's notification-area icon (TkitTrayIcon) and the message-loop
// timer it is built on (TkitCustomTimer).
//
// Both live on the main thread: the timer ticks through the loop of the
// thread that created it, and the icon's properties are set there. The
// icon goes to the desktop through vcl::ITrayIconBackend (see
// platform/vcl/tray_backend.h for what Linux trays report: a left click
// arrives as a left button down and up, a double click as the double click
// and a left button up, a menu request as a right button down and up;
// there are no mouse moves, so OnMouseMove is never raised).

#include <QImage>
#include <cstdint>
#include <memory>
#include <string>

#include "kits/kit_component.h"
#include "platform/messages/window.h"
#include "platform/runtime/exceptions.h"
#include "platform/vcl/control.h"
#include "platform/vcl/image_list.h"
#include "platform/vcl/tray_backend.h"

namespace vcl {
class TCustomForm;
}

namespace kits {

// The platform has no timer left to give.
class EOutOfResources : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

class TkitCustomTimer : public TkitComponent {
  VCL_CLASS(TkitCustomTimer)
 public:
  explicit TkitCustomTimer(vcl::TComponent* owner);
  ~TkitCustomTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Milliseconds; 0 stops the timer.
  std::uint32_t Interval() const { return interval_; }
  void SetInterval(std::uint32_t interval);
  // The timer runs only while a handler is assigned.
  const vcl::TNotifyEvent& OnTimer() const { return onTimer_; }
  void SetOnTimer(vcl::TNotifyEvent handler);

 protected:
  // Raises OnTimer.
  virtual void Timer();
  // Stops the timer and starts it again when it should run; raises
  // EOutOfResources "Not enough timers available" when it cannot.
  void UpdateTimer();

 private:
  bool enabled_ = true;
  std::uint32_t interval_ = 1000;
  vcl::TNotifyEvent onTimer_;
  msg::Window window_;
};

class TkitTrayIcon : public TkitCustomTimer {
  VCL_CLASS(TkitTrayIcon)
 public:
  static constexpr std::size_t kMaxHint = 63;

  explicit TkitTrayIcon(vcl::TComponent* owner);
  ~TkitTrayIcon() override;

  // Cycling is the timer: CycleIcons its Enabled, CycleInterval its
  // Interval.
  bool CycleIcons() const { return TkitCustomTimer::Enabled(); }
  void SetCycleIcons(bool cycle) { TkitCustomTimer::SetEnabled(cycle); }
  std::uint32_t CycleInterval() const { return TkitCustomTimer::Interval(); }
  void SetCycleInterval(std::uint32_t interval) { TkitCustomTimer::SetInterval(interval); }
  // Off: the icon's mouse reports are ignored.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  // Cut to its first 63 characters.
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool show);
  const QImage& Icon() const { return icon_; }
  void SetIcon(const QImage& icon);
  // The icon is image ImageIndex of the list, reloaded when the list
  // changes.
  vcl::TCustomImageList* ImageList() const { return imageList_; }
  void SetImageList(vcl::TCustomImageList* list);
  // Not range-checked: an index with no image gives an empty icon.
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int index);
  int IconID() const { return iconId_; }
  void SetIconID(int id);
  bool MinimizeToTray() const { return minimizeToTray_; }
  void SetMinimizeToTray(bool minimize) { minimizeToTray_ = minimize; }
  bool MinimizeOnStart() const { return minimizeOnStart_; }
  void SetMinimizeOnStart(bool minimize) { minimizeOnStart_ = minimize; }
  // A component implementing vcl::TTrayMenuSlot (a TPopupMenu).
  vcl::TComponent* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(vcl::TComponent* menu);
  bool PopupByLeft() const { return popupByLeft_; }
  void SetPopupByLeft(bool byLeft) { popupByLeft_ = byLeft; }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool VisibleOnDesigning() const { return visibleOnDesigning_; }
  void SetVisibleOnDesigning(bool visible);

  // Sends the icon and the tip to the desktop again.
  virtual void Update();
  // Puts the icon into the notification area (OnShow) or takes it out
  // (OnHide; then the main form comes back when minimising to the tray,
  // and a hidden owner form is shown).
  virtual void Show();
  virtual void Hide();
  // Opens the pop-up menu at the cursor when it opens by itself
  // (OnPopupMenu).
  virtual void ShowPopup();
  virtual void ShowMainForm();
  virtual void HideMainForm();

  vcl::TNotifyEvent OnMinimize;
  vcl::TMouseMoveEvent OnMouseMove;
  vcl::TMouseEvent OnMouseDown;
  vcl::TMouseEvent OnMouseUp;
  vcl::TNotifyEvent OnClick;
  vcl::TNotifyEvent OnDblClick;
  vcl::TNotifyEvent OnPopupMenu;
  vcl::TNotifyEvent OnShow;
  vcl::TNotifyEvent OnHide;
  vcl::TNotifyEvent OnCycleIcons;

  // Where the icon goes: tests look at the recording.
  vcl::ITrayIconBackend& Backend() const { return *backend_; }

 protected:
  void Loaded() override;
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
  // One cycling step: the next image of the list (0 after the last), then
  // OnCycleIcons.
  void Timer() override;
  virtual void MouseMove(vcl::TShiftState shift, int x, int y);
  virtual void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
  virtual void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
  virtual void Click();
  virtual void DblClick();
  // Hides the main form into the tray (OnMinimize).
  virtual void DoMinimize();

 private:
  void activated(vcl::TTrayActivation reason);
  void leftUp(vcl::TShiftState shift, vcl::TPoint at);
  void applicationMinimized(vcl::TCustomForm* form);
  void reloadIcon();
  bool ownerGoing() const;

  bool enabled_ = true;
  std::string hint_;
  QImage icon_;
  int iconId_ = 0;
  vcl::TCustomImageList* imageList_ = nullptr;
  int imageIndex_ = 0;
  vcl::TChangeLink imageListChangeLink_;
  bool minimizeOnStart_ = false;
  bool minimizeToTray_ = false;
  vcl::TComponent* popupMenu_ = nullptr;
  bool popupByLeft_ = false;
  bool pressed_ = false;
  bool showHint_ = true;
  bool visible_ = false;
  bool visibleOnDesigning_ = false;
  bool inTray_ = false;
  bool destroying_ = false;

  std::unique_ptr<vcl::ITrayIconBackend> backend_;
  int minimizeHook_ = 0;
};

}  // namespace kits
