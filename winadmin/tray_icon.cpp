/*
 * Keeps the tray icon's properties behind mu_ and mirrors them to a desktop back end on the main
 * thread. Setters that affect the picture store the value, release the lock and go through onMain
 * to sync, which copies the current state and pushes it to backend_. Reports travel the other way:
 * activated turns them into button, click and menu events. Two timers drive image cycling and the
 * wait that tells a single click from a double one. Queued work carries a weak reference to life_,
 * so it is dropped once destruction has begun.
 */
#include "winadmin/tray_icon.h"

#include <algorithm>
#include <utility>

#include "platform/messages/send.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/win_control.h"

namespace winadmin {
namespace {

vcl::TTrayBalloonIcon balloonIconOf(TBalloonHintIcon icon) {
  switch (icon) {
    case TBalloonHintIcon::bitInfo:
      return vcl::TTrayBalloonIcon::Info;
    case TBalloonHintIcon::bitWarning:
      return vcl::TTrayBalloonIcon::Warning;
    case TBalloonHintIcon::bitError:
      return vcl::TTrayBalloonIcon::Error;
    case TBalloonHintIcon::bitNone:
      break;
  }
  return vcl::TTrayBalloonIcon::None;
}

void fire(const TNotifyEvent& event, vcl::TObject* sender) {
  if (event) {
    // The copy keeps the callable alive while it runs, even if the handler assigns something else
    // to the event.
    TNotifyEvent handler = event;
    handler(sender);
  }
}

}  // namespace

const vcl::TClassInfo& TBalloonTrayIcon::StaticClass() {
  using T = TBalloonTrayIcon;
  // Built on the first call and reused afterwards; the language makes this initialisation happen
  // once even with several threads calling.
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<T>("TBalloonTrayIcon", &vcl::TComponent::StaticClass())
          .Property("DesignPreview", &T::DesignPreview, &T::SetDesignPreview)
          .Property("IconList", &T::IconList, &T::SetIconList)
          .Property("CycleIcons", &T::CycleIcons, &T::SetCycleIcons)
          .Property("CycleInterval", &T::CycleInterval, &T::SetCycleInterval)
          .Property("Enabled", &T::Enabled, &T::SetEnabled)
          .Property("Hint", &T::Hint, &T::SetHint)
          .Property("ShowHint", &T::ShowHint, &T::SetShowHint)
          .Property("IconVisible", &T::IconVisible, &T::SetIconVisible)
          .Property("IconIndex", &T::IconIndex, &T::SetIconIndex)
          .Property("PopupMenu", &T::PopupMenu, &T::SetPopupMenu)
          .Property("LeftPopup", &T::LeftPopup, &T::SetLeftPopup)
          .Property("WantEnterExitEvents", &T::WantEnterExitEvents, &T::SetWantEnterExitEvents)
          .Property("MinimizeToTray", &T::MinimizeToTray, &T::SetMinimizeToTray)
          .Build();
  return info;
}

TBalloonTrayIcon::TBalloonTrayIcon(vcl::TComponent* owner)
    : vcl::TComponent(owner),
      backend_(vcl::CreateTrayIconBackend()),
      life_(std::make_shared<char>()) {
  CycleTimer = std::make_unique<TSimpleTimer>(this, [this](vcl::TComponent*) { cycleTick(); });
  ClickTimer = std::make_unique<TSimpleTimer>(this, [this](vcl::TComponent*) { clickWaitOver(); });
  backend_->OnActivated = [this](vcl::TTrayActivation reason) { activated(reason); };
  backend_->OnBalloonClicked = [this] { fire(OnBalloonHintClick, this); };
  // While designing no hook is installed, so minimizeHook_ stays 0 and the destructor skips the
  // removal.
  if (!IsDesigning())
    minimizeHook_ = vcl::AddApplicationMinimizeHook(
        [this](vcl::TCustomForm* form) { applicationMinimized(form); });
}

TBalloonTrayIcon::~TBalloonTrayIcon() {
  if (minimizeHook_) vcl::RemoveApplicationMinimizeHook(minimizeHook_);
  // Closures queued by onMain or HideMainForm that start after this find their weak_ptr expired
  // and do nothing. The timers go next because their callbacks capture this.
  life_.reset();
  CycleTimer.reset();
  ClickTimer.reset();
  {
    std::lock_guard lock(mu_);
    iconVisible_ = false;
  }
  if (vcl::IsMainThread() && shownInTray_) backend_->Hide();
  // Both handlers capture this. Off the main thread the back end outlives the object inside the
  // posted closure, so they are cleared before it is handed over.
  backend_->OnActivated = nullptr;
  backend_->OnBalloonClicked = nullptr;
  // A back end made on the main thread goes there too.
  if (!vcl::IsMainThread())
    vcl::RunOrPostToMainThread([backend = std::shared_ptr<vcl::ITrayIconBackend>(
                                    std::move(backend_))] { backend->Hide(); });
}

// ---- properties -----------------------------------------------------------

bool TBalloonTrayIcon::DesignPreview() const {
  std::lock_guard lock(mu_);
  return designPreview_;
}

void TBalloonTrayIcon::SetDesignPreview(bool preview) {
  std::lock_guard lock(mu_);
  designPreview_ = preview;
}

vcl::TCustomImageList* TBalloonTrayIcon::IconList() const {
  std::lock_guard lock(mu_);
  return iconList_;
}

void TBalloonTrayIcon::SetIconList(vcl::TCustomImageList* list) {
  vcl::TCustomImageList* old;
  {
    std::lock_guard lock(mu_);
    old = iconList_;
    iconList_ = list;
  }
  // Called with mu_ released: on the main thread rewatch runs its closure at once, and that
  // closure locks mu_, which is not recursive.
  if (old != list) rewatch(old, list);
  SetIconIndex(0);
}

bool TBalloonTrayIcon::CycleIcons() const {
  std::lock_guard lock(mu_);
  return cycleIcons_;
}

// Switching on again while already on goes back to image 0 and restarts the timer. Switching off
// leaves the image that is showing.
void TBalloonTrayIcon::SetCycleIcons(bool cycle) {
  std::int32_t interval;
  {
    std::lock_guard lock(mu_);
    cycleIcons_ = cycle;
    interval = cycleInterval_;
  }
  if (cycle) {
    SetIconIndex(0);
    CycleTimer->Start(interval);
  } else {
    CycleTimer->Stop();
  }
}

std::int32_t TBalloonTrayIcon::CycleInterval() const {
  std::lock_guard lock(mu_);
  return cycleInterval_;
}

void TBalloonTrayIcon::SetCycleInterval(std::int32_t interval) {
  {
    std::lock_guard lock(mu_);
    cycleInterval_ = interval;
  }
  // Passing the current switch back applies the new interval when cycling is on, and does not turn
  // cycling on when it is off.
  SetCycleIcons(CycleIcons());
}

bool TBalloonTrayIcon::Enabled() const {
  std::lock_guard lock(mu_);
  return enabled_;
}

void TBalloonTrayIcon::SetEnabled(bool enabled) {
  std::lock_guard lock(mu_);
  enabled_ = enabled;
}

std::string TBalloonTrayIcon::Hint() const {
  std::lock_guard lock(mu_);
  return hint_;
}

void TBalloonTrayIcon::SetHint(const std::string& hint) {
  {
    std::lock_guard lock(mu_);
    // Cut before it is stored, so Hint returns the shortened text and not what the caller passed.
    hint_ = vcl::CutToChars(hint, kMaxHint);
  }
  ModifyIcon();
}

bool TBalloonTrayIcon::ShowHint() const {
  std::lock_guard lock(mu_);
  return showHint_;
}

void TBalloonTrayIcon::SetShowHint(bool show) {
  {
    std::lock_guard lock(mu_);
    showHint_ = show;
  }
  ModifyIcon();
}

QImage TBalloonTrayIcon::Icon() const {
  std::lock_guard lock(mu_);
  return icon_;
}

void TBalloonTrayIcon::SetIcon(const QImage& icon) {
  {
    std::lock_guard lock(mu_);
    icon_ = icon;
  }
  ModifyIcon();
}

bool TBalloonTrayIcon::IconVisible() const {
  std::lock_guard lock(mu_);
  return iconVisible_;
}

void TBalloonTrayIcon::SetIconVisible(bool visible) {
  if (visible)
    ShowIcon();
  else
    HideIcon();
}

int TBalloonTrayIcon::IconIndex() const {
  std::lock_guard lock(mu_);
  return iconIndex_;
}

// Picks the image and copies it into icon_ under one lock, so SetIconList cannot swap the list
// between the count and GetImage. ModifyIcon comes after the lock is released because sync takes
// it again.
void TBalloonTrayIcon::SetIconIndex(int index) {
  {
    std::lock_guard lock(mu_);
    vcl::TCustomImageList* list = iconList_;
    int count = list ? list->Count() : 0;
    if (count <= 0) {
      // An empty list has no image to lower the index to: the icon stays.
      iconIndex_ = 0;
    } else {
      // With 4 images, index 9 becomes 3 and index -2 becomes 0. The count is above zero here,
      // which keeps the upper bound of clamp from falling below the lower one.
      iconIndex_ = std::clamp(index, 0, count - 1);
      icon_ = list->GetImage(iconIndex_);
    }
  }
  ModifyIcon();
}

vcl::TComponent* TBalloonTrayIcon::PopupMenu() const {
  std::lock_guard lock(mu_);
  return popupMenu_;
}

void TBalloonTrayIcon::SetPopupMenu(vcl::TComponent* menu) {
  vcl::TComponent* old;
  {
    std::lock_guard lock(mu_);
    old = popupMenu_;
    popupMenu_ = menu;
  }
  if (old != menu) rewatch(old, menu);
}

bool TBalloonTrayIcon::LeftPopup() const {
  std::lock_guard lock(mu_);
  return leftPopup_;
}

void TBalloonTrayIcon::SetLeftPopup(bool leftPopup) {
  std::lock_guard lock(mu_);
  leftPopup_ = leftPopup;
}

bool TBalloonTrayIcon::WantEnterExitEvents() const {
  std::lock_guard lock(mu_);
  return wantEnterExitEvents_;
}

void TBalloonTrayIcon::SetWantEnterExitEvents(bool want) {
  std::lock_guard lock(mu_);
  wantEnterExitEvents_ = want;
}

bool TBalloonTrayIcon::MinimizeToTray() const {
  std::lock_guard lock(mu_);
  return minimizeToTray_;
}

void TBalloonTrayIcon::SetMinimizeToTray(bool minimize) {
  std::lock_guard lock(mu_);
  minimizeToTray_ = minimize;
}

// The free notices link component lists that belong to the main thread, so
// they are kept there; a reference set from another thread is watched once
// the main thread gets to it (the engine's image lists outlive the engine's
// passes anyway).
void TBalloonTrayIcon::rewatch(vcl::TComponent* old, vcl::TComponent* now) {
  onMain([this, old, now] {
    // Tests the state at the time the closure runs, not at the time of the call. If another thread
    // sets list A and then B before the main thread gets here, the first closure skips A as no
    // longer referenced, and the second watches B alone. It also keeps a component watched while
    // the other property still points to it.
    auto referenced = [this](vcl::TComponent* c) {
      std::lock_guard lock(mu_);
      return c == iconList_ || c == popupMenu_;
    };
    auto at = [this](vcl::TComponent* c) { return std::find(watched_.begin(), watched_.end(), c); };
    // Only a component still watched is known to exist: one freed meanwhile
    // has left watched_ through Notification.
    if (old && !referenced(old) && at(old) != watched_.end()) {
      watched_.erase(at(old));
      old->RemoveFreeNotification(this);
    }
    // One entry per component, even when it serves as both list and menu, so a single removal
    // undoes the watch.
    if (now && referenced(now) && at(now) == watched_.end()) {
      watched_.push_back(now);
      now->FreeNotification(this);
    }
  });
}

// ---- the desktop side -----------------------------------------------------

void TBalloonTrayIcon::onMain(std::function<void()> fn) {
  if (vcl::IsMainThread()) {
    // Runs before onMain returns, so callers must not hold mu_: the closures passed in lock it
    // themselves.
    fn();
    return;
  }
  // Never waits: the pass thread must not stall on a busy main thread.
  vcl::RunOrPostToMainThread([life = std::weak_ptr<char>(life_), fn = std::move(fn)] {
    if (!life.expired()) fn();
  });
}

// Reads the state when it runs, so several queued calls all deliver the latest values. If another
// thread shows and then hides the icon before the main thread gets here, both calls see it hidden
// and it never appears. The back end is called on copies, without holding mu_.
void TBalloonTrayIcon::sync() {
  QImage icon;
  std::string tip;
  bool visible;
  {
    std::lock_guard lock(mu_);
    icon = icon_;
    tip = showHint_ ? hint_ : std::string();
    visible = iconVisible_;
  }
  backend_->SetIcon(icon);
  backend_->SetToolTip(tip);
  // shownInTray_ remembers what the back end was last told, so Show and Hide are sent on a change
  // and not on each refresh. Image and tip are set first, so the icon appears with them in place.
  if (visible != shownInTray_) {
    shownInTray_ = visible;
    if (visible)
      backend_->Show();
    else
      backend_->Hide();
  }
}

bool TBalloonTrayIcon::LoadDefaultIcon() {
  return true;
}

void TBalloonTrayIcon::ShowIcon() {
  {
    std::lock_guard lock(mu_);
    // Set before the desktop is updated, so IconVisible answers true at once even when sync is
    // still queued.
    iconVisible_ = true;
  }
  onMain([this] { sync(); });
}

void TBalloonTrayIcon::HideIcon() {
  {
    std::lock_guard lock(mu_);
    iconVisible_ = false;
  }
  onMain([this] { sync(); });
}

void TBalloonTrayIcon::ModifyIcon() {
  onMain([this] { sync(); });
}

bool TBalloonTrayIcon::ShowBalloonHint(const std::string& title, const std::string& text,
                                       TBalloonHintIcon icon, int timeoutSeconds) {
  // A balloon belongs to an icon in the notification area; the desktop
  // refused one for an icon that was not there.
  if (!IconVisible()) return false;
  // Negative timeouts become 0. The 64-bit factor matters for long ones: 3,000,000 seconds gives
  // 3,000,000,000 ms, which does not fit in a 32-bit int.
  std::int64_t timeoutMs = std::max(timeoutSeconds, 0) * std::int64_t{1000};
  // The closure owns shortened copies of the strings, since the caller's references may be gone by
  // the time a posted one runs.
  onMain([this, title = vcl::CutToChars(title, kMaxBalloonTitle),
          text = vcl::CutToChars(text, kMaxBalloonText), kind = balloonIconOf(icon), timeoutMs] {
    // Brings a freshly shown icon into the tray before the balloon needs it. If the icon was
    // hidden between the call and this point, the balloon is dropped although the caller got true.
    sync();
    if (!shownInTray_) return;
    backend_->HideBalloon();
    backend_->ShowBalloon(title, text, kind, timeoutMs);
  });
  return true;
}

bool TBalloonTrayIcon::HideBalloonHint() {
  onMain([this] {
    backend_->HideBalloon();
    sync();
  });
  // Tells whether the icon is set visible, not whether a balloon was open.
  return IconVisible();
}

// ---- mouse ----------------------------------------------------------------

void TBalloonTrayIcon::activated(vcl::TTrayActivation reason) {
  if (!Enabled()) return;
  vcl::TShiftState shift = vcl::TrayShiftState();
  vcl::TPoint at = vcl::TrayCursorPos();
  using vcl::TShiftStateItem;
  switch (reason) {
    // The desktop reports a finished click, so press and release are raised back to back with the
    // same position.
    case vcl::TTrayActivation::Click:
      leftDown(shift, at);
      leftUp(shift, at);
      break;
    case vcl::TTrayActivation::DoubleClick:
      // No MouseDown is raised for the second press. The first click's leftUp already cleared
      // clickStart_, so the leftUp here raises MouseUp without another Click.
      leftDblClick();
      leftUp(shift, at);
      break;
    case vcl::TTrayActivation::MiddleClick: {
      vcl::TShiftState s = shift;
      s.Include(TShiftStateItem::ssMiddle);
      MouseDown(vcl::TMouseButton::mbMiddle, s, at.X, at.Y);
      MouseUp(vcl::TMouseButton::mbMiddle, s, at.X, at.Y);
      break;
    }
    case vcl::TTrayActivation::Context: {
      vcl::TShiftState s = shift;
      s.Include(TShiftStateItem::ssRight);
      MouseDown(vcl::TMouseButton::mbRight, s, at.X, at.Y);
      // Sits between the two button events, so MouseUp is raised after PopupFrom has returned.
      PopupAtCursor();
      MouseUp(vcl::TMouseButton::mbRight, s, at.X, at.Y);
      break;
    }
  }
}

// Opens a left click. clickStart_ marks a press not yet released, clickReady_ a completed click
// waiting for the double-click time, and isDblClick_ a double click seen during that wait.
void TBalloonTrayIcon::leftDown(vcl::TShiftState shift, vcl::TPoint at) {
  // Waiting out the double-click time is only worth it when a double click
  // means something.
  if (OnDblClick) ClickTimer->Start(vcl::DoubleClickTime());
  shift.Include(vcl::TShiftStateItem::ssLeft);
  MouseDown(vcl::TMouseButton::mbLeft, shift, at.X, at.Y);
  clickStart_ = true;
  if (LeftPopup()) PopupAtCursor();
}

void TBalloonTrayIcon::leftUp(vcl::TShiftState shift, vcl::TPoint at) {
  if (clickStart_) clickReady_ = true;
  // With no wait running, as when OnDblClick is unset, Click is raised here, ahead of MouseUp.
  // Otherwise clickReady_ stays set and clickWaitOver raises it later.
  if (clickStart_ && !ClickTimer->Active()) {
    clickStart_ = clickReady_ = false;
    Click();
  }
  clickStart_ = false;
  shift.Include(vcl::TShiftStateItem::ssLeft);
  MouseUp(vcl::TMouseButton::mbLeft, shift, at.X, at.Y);
}

void TBalloonTrayIcon::leftDblClick() {
  // Cancels the Click still pending from the first press; isDblClick_ then tells clickWaitOver
  // that the wait ended in a double click.
  clickReady_ = false;
  isDblClick_ = true;
  DblClick();
  auto* menu = dynamic_cast<vcl::TTrayMenuSlot*>(PopupMenu());
  // With LeftPopup on, the first press has already opened the menu, so the default item is left
  // alone.
  if (menu && menu->AutoPopup() && !LeftPopup()) menu->ClickDefaultItem();
}

void TBalloonTrayIcon::clickWaitOver() {
  // The same timer class repeats for cycling, so the wait has to be stopped by hand to end after
  // one tick.
  ClickTimer->Stop();
  if (!isDblClick_ && clickReady_) {
    clickReady_ = false;
    Click();
  }
  isDblClick_ = false;
}

void TBalloonTrayIcon::PopupAtCursor() {
  // The menu is stored as a plain component; the cast gives null both for no menu and for one that
  // does not implement the slot.
  auto* menu = dynamic_cast<vcl::TTrayMenuSlot*>(PopupMenu());
  if (!menu || !menu->AutoPopup()) return;
  vcl::TPoint at = vcl::TrayCursorPos();
  menu->PopupFrom(this, at.X, at.Y);
}

void TBalloonTrayIcon::Click() {
  fire(OnClick, this);
}

void TBalloonTrayIcon::DblClick() {
  fire(OnDblClick, this);
}

void TBalloonTrayIcon::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  if (auto handler = OnMouseDown) handler(this, button, shift, x, y);
}

void TBalloonTrayIcon::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  if (auto handler = OnMouseUp) handler(this, button, shift, x, y);
}

void TBalloonTrayIcon::MouseMove(vcl::TShiftState shift, int x, int y) {
  if (auto handler = OnMouseMove) handler(this, shift, x, y);
}

void TBalloonTrayIcon::MouseEnter() {
  fire(OnMouseEnter, this);
}

void TBalloonTrayIcon::MouseExit() {
  fire(OnMouseExit, this);
}

// ---- cycling --------------------------------------------------------------

void TBalloonTrayIcon::cycleTick() {
  // Shows the current image, announces the next index, then moves on. With 3 images at index 0,
  // OnCycle gets 1 and image 1 is shown; at index 2 it gets 0 and the cycle wraps.
  int next;
  {
    std::lock_guard lock(mu_);
    vcl::TCustomImageList* list = iconList_;
    int count = list ? list->Count() : 0;
    // An empty or absent list skips the event but leaves the timer running, so cycling resumes
    // once images are there.
    if (count <= 0) return;
    // If the list has shrunk below the index, the old image stays and the next index is 0.
    if (iconIndex_ < count) icon_ = list->GetImage(iconIndex_);
    next = iconIndex_ + 1 >= count ? 0 : iconIndex_ + 1;
  }
  ModifyIcon();
  CycleIcon(next);
  // The handler may have changed the list or the index: advance from what
  // is there now.
  int index = IconIndex();
  int count;
  {
    std::lock_guard lock(mu_);
    vcl::TCustomImageList* list = iconList_;
    count = list ? list->Count() : 0;
  }
  // Example: with 5 images, a handler that sets the index to 3 makes this show image 4, whatever
  // index was announced.
  SetIconIndex(index + 1 >= count ? 0 : index + 1);
}

void TBalloonTrayIcon::CycleIcon(int nextIndex) {
  if (auto handler = OnCycle) handler(this, nextIndex);
}

// ---- the application ------------------------------------------------------

void TBalloonTrayIcon::HideMainForm() {
  if (!dynamic_cast<vcl::TWinControl*>(Owner()) || !vcl::Application) return;
  vcl::TCustomForm* mainForm = vcl::Application->MainForm();
  if (!mainForm || mainForm->IsDestroying()) return;
  // The main form may change before a posted closure runs, so the captured pointer is compared
  // with the current one before it is used.
  vcl::RunOrPostToMainThread([life = std::weak_ptr<char>(life_), mainForm] {
    if (!life.expired() && vcl::Application->MainForm() == mainForm) mainForm->SetVisible(false);
  });
}

void TBalloonTrayIcon::DoMinimizeToTray() {
  HideMainForm();
  // Turns the icon on even if it was hidden before, since the main form has just gone.
  SetIconVisible(true);
}

void TBalloonTrayIcon::applicationMinimized(vcl::TCustomForm* form) {
  if (!MinimizeToTray() || IsDestroying() || !TrayAvailable()) return;
  DoMinimizeToTray();
  // The program's windows went away with the application window; the one
  // minimised here goes into the tray with the main form.
  if (form && !form->IsDestroying() && vcl::Application && form != vcl::Application->MainForm())
    vcl::HideWithApplication(form);
}

// ---- the component --------------------------------------------------------

void TBalloonTrayIcon::Loaded() {
  vcl::TComponent::Loaded();
  if (dynamic_cast<vcl::TWinControl*>(Owner()) && !IsDesigning()) {
    // Starts as true and is passed by reference, so the form is shown unless a handler clears it.
    bool showMainForm = true;
    if (auto handler = OnStartup) handler(this, showMainForm);
    if (!showMainForm) {
      if (vcl::Application) vcl::Application->SetShowMainForm(false);
      HideMainForm();
    }
  }
  // Feeds the stored properties back through their setters so that loaded values take effect. With
  // CycleIcons on this starts the timer and puts a loaded IconIndex back to 0.
  ModifyIcon();
  SetIconVisible(IconVisible());
  SetCycleIcons(CycleIcons());
  SetWantEnterExitEvents(WantEnterExitEvents());
}

void TBalloonTrayIcon::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  vcl::TComponent::Notification(component, operation);
  // A null component must stop here, as it would compare equal to an unset iconList_ or
  // popupMenu_.
  if (operation != vcl::TOperation::opRemove || !component) return;
  // Leaving watched_ now keeps a rewatch still in the queue from calling into the freed component.
  std::erase(watched_, component);
  bool listGone = false;
  {
    std::lock_guard lock(mu_);
    if (component == iconList_) {
      iconList_ = nullptr;
      listGone = true;
    }
    if (component == popupMenu_) popupMenu_ = nullptr;
  }
  // Waits for the lock to be released because SetIconIndex takes it. The index becomes 0 and the
  // last image stays in icon_.
  if (listGone) SetIconIndex(0);
}

}  // namespace winadmin
