/*
 * Runs a timer on a message window of its own and builds on it an icon in the system tray that can
 * cycle through an image list. Each timer message ends in Timer, which the tray icon uses to step
 * its image and push it to the backend. Settings flow to the backend through Update, and user
 * actions come back through activated, which turns them into mouse events, clicks and the popup
 * menu. Show and Hide keep the visible flags and inTray_ in step with the backend. Minimising to
 * the tray hides the main form and shows the icon; hiding the icon brings the form back.
 */
#include "kits/tray_icon.h"

#include <utility>

#include "platform/messages/timers.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/win_control.h"

namespace kits {
namespace {

constexpr msg::UINT_PTR kTimerId = 1;

// Calls a copy of the event, so a handler that replaces or clears the event while it runs does not
// destroy the function being executed.
void fire(const vcl::TNotifyEvent& event, vcl::TObject* sender) {
  if (event) {
    vcl::TNotifyEvent handler = event;
    handler(sender);
  }
}

}  // namespace

// ---- the timer ------------------------------------------------------------

const vcl::TClassInfo& TkitCustomTimer::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TkitCustomTimer>("TkitCustomTimer", &TkitComponent::StaticClass()).Build();
  return info;
}

TkitCustomTimer::TkitCustomTimer(vcl::TComponent* owner)
    : TkitComponent(owner),
      window_([this](msg::HWND hwnd, msg::UINT message, msg::WPARAM wParam, msg::LPARAM lParam) {
        if (message == msg::WM_TIMER && wParam == kTimerId) {
          // What Timer throws goes on to the message layer's handler: the
          // application's.
          Timer();
          return msg::LRESULT{0};
        }
        return msg::DefWindowProc(hwnd, message, wParam, lParam);
      }) {}

TkitCustomTimer::~TkitCustomTimer() {
  msg::KillTimer(window_.handle(), kTimerId);
}

void TkitCustomTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  UpdateTimer();
}

void TkitCustomTimer::SetInterval(std::uint32_t interval) {
  if (interval == interval_) return;
  interval_ = interval;
  UpdateTimer();
}

void TkitCustomTimer::SetOnTimer(vcl::TNotifyEvent handler) {
  onTimer_ = std::move(handler);
  UpdateTimer();
}

// Restarts from scratch: the old timer is killed first, and a new one is set only with a nonzero
// interval, enabled_ true and a handler present. Any change through the setters therefore begins a
// full new interval. If SetTimer fails, the exception leaves the new property value stored but no
// timer running.
void TkitCustomTimer::UpdateTimer() {
  msg::KillTimer(window_.handle(), kTimerId);
  if (interval_ != 0 && enabled_ && onTimer_ &&
      !msg::SetTimer(window_.handle(), kTimerId, interval_))
    throw EOutOfResources("Not enough timers available");
}

void TkitCustomTimer::Timer() {
  fire(onTimer_, this);
}

// ---- the tray icon --------------------------------------------------------

const vcl::TClassInfo& TkitTrayIcon::StaticClass() {
  using T = TkitTrayIcon;
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<T>("TkitTrayIcon", &TkitCustomTimer::StaticClass())
          .Property("CycleIcons", &T::CycleIcons, &T::SetCycleIcons)
          .Property("CycleInterval", &T::CycleInterval, &T::SetCycleInterval)
          .Property("Enabled", &T::Enabled, &T::SetEnabled)
          .Property("Hint", &T::Hint, &T::SetHint)
          .Property("ImageList", &T::ImageList, &T::SetImageList)
          .Property("ImageIndex", &T::ImageIndex, &T::SetImageIndex)
          .Property("IconID", &T::IconID, &T::SetIconID)
          .Property("MinimizeToTray", &T::MinimizeToTray, &T::SetMinimizeToTray)
          .Property("MinimizeOnStart", &T::MinimizeOnStart, &T::SetMinimizeOnStart)
          .Property("PopupMenu", &T::PopupMenu, &T::SetPopupMenu)
          .Property("PopupByLeft", &T::PopupByLeft, &T::SetPopupByLeft)
          .Property("ShowHint", &T::ShowHint, &T::SetShowHint)
          .Property("Visible", &T::Visible, &T::SetVisible)
          .Property("VisibleOnDesigning", &T::VisibleOnDesigning, &T::SetVisibleOnDesigning)
          .Build();
  return info;
}

// The backend, the image list link and the minimise hook all receive callbacks that capture this,
// so the destructor has to detach each of them. The hook is added only at run time; a form
// designer's own minimising must not move anything to the tray.
TkitTrayIcon::TkitTrayIcon(vcl::TComponent* owner)
    : TkitCustomTimer(owner), backend_(vcl::CreateTrayIconBackend()) {
  // The base timer runs only with a handler; cycling is done in Timer.
  if (!IsDesigning()) SetOnTimer([](vcl::TObject*) {});
  SetCycleIcons(false);
  SetCycleInterval(200);
  backend_->OnActivated = [this](vcl::TTrayActivation reason) { activated(reason); };
  imageListChangeLink_.OnChange = [this](vcl::TObject*) { reloadIcon(); };
  if (!IsDesigning())
    minimizeHook_ = vcl::AddApplicationMinimizeHook(
        [this](vcl::TCustomForm* form) { applicationMinimized(form); });
}

TkitTrayIcon::~TkitTrayIcon() {
  // Set before SetVisible, whose Hide would otherwise show the main form and the owner again in
  // the middle of destruction. OnHide still fires if the icon was visible.
  destroying_ = true;
  SetVisible(false);
  if (minimizeHook_) vcl::RemoveApplicationMinimizeHook(minimizeHook_);
  // Still needed after SetVisible(false): at design time that call only stores the flag, so an
  // icon shown by VisibleOnDesigning is still in the tray here.
  if (inTray_) backend_->Hide();
  backend_->OnActivated = nullptr;
  imageListChangeLink_.OnChange = nullptr;
  if (imageList_) imageList_->UnRegisterChanges(&imageListChangeLink_);
}

bool TkitTrayIcon::ownerGoing() const {
  return destroying_ || IsDestroying() || (Owner() && Owner()->IsDestroying());
}

void TkitTrayIcon::SetHint(const std::string& hint) {
  if (hint == hint_) return;
  hint_ = vcl::CutToChars(hint, kMaxHint);
  Update();
}

void TkitTrayIcon::SetShowHint(bool show) {
  if (show == showHint_) return;
  showHint_ = show;
  Update();
}

void TkitTrayIcon::SetIcon(const QImage& icon) {
  icon_ = icon;
  Update();
}

// Without a list icon_ keeps its last image, so one given through SetIcon survives, and so does
// the last list image after the list is taken away.
void TkitTrayIcon::reloadIcon() {
  if (imageList_) {
    icon_ = imageList_->GetImage(imageIndex_);
    Update();
  }
}

void TkitTrayIcon::SetImageList(vcl::TCustomImageList* list) {
  if (list != imageList_) {
    if (imageList_) {
      imageList_->UnRegisterChanges(&imageListChangeLink_);
      // One free notification serves both fields. If the same component is also the popup menu,
      // removing it here would leave popupMenu_ dangling once that component is freed;
      // SetPopupMenu makes the same test the other way round.
      if (imageList_ != popupMenu_) imageList_->RemoveFreeNotification(this);
    }
    imageList_ = list;
    if (list) {
      list->RegisterChanges(&imageListChangeLink_);
      list->FreeNotification(this);
    }
  }
  reloadIcon();
}

// The index is stored even without a list, so the two can be set in either order: SetImageList
// reloads with the index kept here.
void TkitTrayIcon::SetImageIndex(int index) {
  imageIndex_ = index;
  reloadIcon();
}

void TkitTrayIcon::SetIconID(int id) {
  if (id == iconId_) return;
  // Read before Hide, which clears visible_ at run time. A visible icon is taken out and put back
  // around the change, so OnHide and OnShow both fire.
  bool wasVisible = visible_;
  if (wasVisible) Hide();
  iconId_ = id;
  if (wasVisible) Show();
}

void TkitTrayIcon::SetPopupMenu(vcl::TComponent* menu) {
  if (menu == popupMenu_) return;
  if (popupMenu_ && popupMenu_ != imageList_) popupMenu_->RemoveFreeNotification(this);
  popupMenu_ = menu;
  if (menu) menu->FreeNotification(this);
}

void TkitTrayIcon::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  // At design time the value is only stored; what the designer shows is governed by
  // visibleOnDesigning_.
  if (IsDesigning()) return;
  if (visible)
    Show();
  else
    Hide();
}

void TkitTrayIcon::SetVisibleOnDesigning(bool visible) {
  if (visible == visibleOnDesigning_) return;
  visibleOnDesigning_ = visible;
  if (!IsDesigning()) return;
  if (visible)
    Show();
  else
    Hide();
}

void TkitTrayIcon::Update() {
  backend_->SetIcon(icon_);
  backend_->SetToolTip(showHint_ ? hint_ : std::string());
}

void TkitTrayIcon::Show() {
  // The image and hint are handed over first, so the icon does not appear with old ones.
  Update();
  backend_->Show();
  inTray_ = true;
  // Set here as well as in the setters because SetIconID and Loaded call Show directly. The
  // setters change the flag before calling, so for them this repeats the same value.
  if (IsDesigning())
    visibleOnDesigning_ = true;
  else
    visible_ = true;
  fire(OnShow, this);
}

void TkitTrayIcon::Hide() {
  backend_->Hide();
  inTray_ = false;
  if (IsDesigning())
    visibleOnDesigning_ = false;
  else
    visible_ = false;
  fire(OnHide, this);
  // Going away with its form: nothing is to be shown again.
  if (ownerGoing()) return;
  if (minimizeToTray_) ShowMainForm();
  if (auto* owner = dynamic_cast<vcl::TWinControl*>(Owner()); owner && !owner->Visible())
    owner->SetVisible(true);
}

void TkitTrayIcon::ShowPopup() {
  // A missing menu, or one that is not a TTrayMenuSlot, gives null and nothing opens. OnPopupMenu
  // fires only after PopupFrom has returned.
  auto* menu = dynamic_cast<vcl::TTrayMenuSlot*>(popupMenu_);
  if (!menu || !menu->AutoPopup()) return;
  vcl::TPoint at = vcl::TrayCursorPos();
  menu->PopupFrom(this, at.X, at.Y);
  fire(OnPopupMenu, this);
}

void TkitTrayIcon::ShowMainForm() {
  if (!vcl::Application) return;
  if (vcl::TCustomForm* form = vcl::Application->MainForm(); form && !form->IsDestroying())
    form->SetVisible(true);
}

void TkitTrayIcon::HideMainForm() {
  if (!vcl::Application) return;
  if (vcl::TCustomForm* form = vcl::Application->MainForm(); form && !form->IsDestroying())
    form->SetVisible(false);
}

// With the icon already visible SetVisible does nothing, so OnShow is not raised again, but the
// main form is still hidden and OnMinimize still fires.
void TkitTrayIcon::DoMinimize() {
  if (IsDesigning()) return;
  HideMainForm();
  SetVisible(true);
  fire(OnMinimize, this);
}

void TkitTrayIcon::applicationMinimized(vcl::TCustomForm* form) {
  if (!minimizeToTray_ || ownerGoing()) return;
  DoMinimize();
  // The program's windows went away with the application window.
  if (form && !form->IsDestroying() && vcl::Application && form != vcl::Application->MainForm())
    vcl::HideWithApplication(form);
}

void TkitTrayIcon::Timer() {
  if (imageList_) {
    int count = imageList_->Count();
    // Wraps to the start: with 3 images the index runs 0, 1, 2, 0. An empty list gives 0, since
    // any index from 0 up meets the test. OnCycleIcons fires even without a list.
    SetImageIndex(imageIndex_ + 1 >= count ? 0 : imageIndex_ + 1);
  }
  fire(OnCycleIcons, this);
}

// ---- mouse ----------------------------------------------------------------

void TkitTrayIcon::activated(vcl::TTrayActivation reason) {
  // The backend reports finished actions rather than separate presses and releases, so the
  // matching mouse events are made up here, both at the cursor position read once below.
  if (IsDesigning() || !enabled_) return;
  vcl::TShiftState shift = vcl::TrayShiftState();
  vcl::TPoint at = vcl::TrayCursorPos();
  using vcl::TMouseButton;
  using vcl::TShiftStateItem;
  switch (reason) {
    case vcl::TTrayActivation::Click: {
      vcl::TShiftState s = shift;
      s.Include(TShiftStateItem::ssLeft);
      MouseDown(TMouseButton::mbLeft, s, at.X, at.Y);
      // Marks that a press came first, which is what lets leftUp raise Click.
      pressed_ = true;
      leftUp(shift, at);
      break;
    }
    case vcl::TTrayActivation::DoubleClick:
      DblClick();
      // No press is reported for a double click, and leftUp cleared pressed_ after the click
      // before it, so this gives a MouseUp without a further Click. With popupByLeft_ the menu
      // opens here too.
      leftUp(shift, at);
      break;
    case vcl::TTrayActivation::MiddleClick: {
      vcl::TShiftState s = shift;
      s.Include(TShiftStateItem::ssMiddle);
      MouseDown(TMouseButton::mbMiddle, s, at.X, at.Y);
      MouseUp(TMouseButton::mbMiddle, s, at.X, at.Y);
      break;
    }
    case vcl::TTrayActivation::Context: {
      vcl::TShiftState s = shift;
      s.Include(TShiftStateItem::ssRight);
      MouseDown(TMouseButton::mbRight, s, at.X, at.Y);
      MouseUp(TMouseButton::mbRight, s, at.X, at.Y);
      // Comes after the release, so the OnMouseUp handler has run before the menu opens.
      ShowPopup();
      break;
    }
  }
}

void TkitTrayIcon::leftUp(vcl::TShiftState shift, vcl::TPoint at) {
  shift.Include(vcl::TShiftStateItem::ssLeft);
  MouseUp(vcl::TMouseButton::mbLeft, shift, at.X, at.Y);
  if (pressed_) Click();
  if (popupByLeft_) ShowPopup();
  pressed_ = false;
}

void TkitTrayIcon::MouseMove(vcl::TShiftState shift, int x, int y) {
  if (auto handler = OnMouseMove) handler(this, shift, x, y);
}

void TkitTrayIcon::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  if (auto handler = OnMouseDown) handler(this, button, shift, x, y);
}

void TkitTrayIcon::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  if (auto handler = OnMouseUp) handler(this, button, shift, x, y);
}

void TkitTrayIcon::Click() {
  fire(OnClick, this);
}

void TkitTrayIcon::DblClick() {
  auto* menu = dynamic_cast<vcl::TTrayMenuSlot*>(popupMenu_);
  // The order of the tests matters: ClickDefaultItem acts on the menu, so it is tried only when
  // the menu may open and the left button is not already used for it. When it reports success, the
  // main form is left as it is.
  if (menu && menu->AutoPopup() && !popupByLeft_ && menu->ClickDefaultItem()) {
    fire(OnDblClick, this);
    return;
  }
  if (!IsDesigning()) {
    if (auto* owner = dynamic_cast<vcl::TWinControl*>(Owner())) {
      // The owner's visibility decides the direction, while the form hidden or shown is the
      // application's main form. Without minimizeToTray_ a double click only ever shows it.
      if (minimizeToTray_ && owner->Visible())
        HideMainForm();
      else
        ShowMainForm();
    }
  }
  fire(OnDblClick, this);
}

// ---- the component --------------------------------------------------------

void TkitTrayIcon::Loaded() {
  TkitCustomTimer::Loaded();
  if (minimizeOnStart_ && !IsDesigning()) {
    // Keeps the application from showing its main form at startup, which would undo the hiding
    // done by DoMinimize.
    if (vcl::Application) vcl::Application->SetShowMainForm(false);
    DoMinimize();
  }
  // Minimising at start has put the icon in the tray already; adding it
  // twice was a failure ("InsertToTray failed").
  if ((IsDesigning() ? visibleOnDesigning_ : visible_) && !inTray_) Show();
}

void TkitTrayIcon::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  TkitCustomTimer::Notification(component, operation);
  if (operation != vcl::TOperation::opRemove || !component) return;
  // Cleared directly rather than through the setters, which would call back into a component that
  // is being destroyed. Both fields are tested because one component may fill both.
  if (component == popupMenu_) popupMenu_ = nullptr;
  // The list is past its own destructor here (it has let go of the link).
  if (component == imageList_) imageList_ = nullptr;
}

}  // namespace kits
