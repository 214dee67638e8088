/*
 * Carries forms and data modules from loading to destruction and keeps form state in step with the
 * native window. TFormLoader::Finish calls AfterLoading, which raises OnCreate and then carries
 * out a show that was held back during loading. Showing leads through showNow to Activate and
 * FocusControl, while closing goes either straight through Close or, for a modal form, through a
 * result that the ShowModal loop picks up. Property setters report outward with Changed, and the
 * View... methods take in what the window reports. Handlers may hide, refocus or free the form
 * while they run, so state is set before them and checked again after them.
 */
#include "platform/vcl/forms.h"

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "platform/runtime/log.h"
#include "platform/vcl/application.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/handler_scope.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/tray_backend.h"
#include "platform/vcl/view.h"

namespace vcl {

using enum TFormStateItem;

// ---- class information ----------------------------------------------------

const TClassInfo& TCustomForm::StaticClass() {
  // Built on the first call and kept for the life of the program. Each entry ties a property name
  // to its getter and setter, and the pointer to the parent's information links the class to its
  // ancestors.
  static const TClassInfo info =
      TClassBuilder<TCustomForm>("TCustomForm", &TWinControl::StaticClass())
          .Property("Caption", &TCustomForm::Caption, &TCustomForm::SetCaption)
          .Property("ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth)
          .Property("ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight)
          .Property("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle)
          .Property("BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons)
          .Property("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle)
          .Property("Position", &TCustomForm::Position, &TCustomForm::SetPosition)
          .Property("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState)
          .Property("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview)
          .Property("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl)
          .Property("Menu", &TCustomForm::Menu, &TCustomForm::SetMenu)
          .Build();
  return info;
}

const TClassInfo& TForm::StaticClass() {
  static const TClassInfo info = TClassBuilder<TForm>("TForm", &TCustomForm::StaticClass()).Build();
  return info;
}

const TClassInfo& TDataModule::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TDataModule>("TDataModule", &TComponent::StaticClass()).Build();
  return info;
}

// ---- life ---------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
  // Stays set until AfterLoading clears it, just before OnCreate is raised.
  setFormState(fsCreating, true);
  PutVisible(false);
  SetColor(clBtnFace);
  SetBounds(0, 0, 320, 240);
  Screen->AddForm(this);
}

TCustomForm::~TCustomForm() {
  // From here on the controls being freed must not call back into the form.
  Destroying();
  activeControl_ = enteredControl_ = defaultButton_ = cancelButton_ = nullptr;
  Screen->RemoveForm(this);
  // The application must not keep a pointer to a main form that no longer exists.
  if (Application->mainForm_ == this) Application->mainForm_ = nullptr;
}

void TCustomForm::BeforeDestruction() {
  if (destroyRaised_) return;
  // Set before the handler runs, so a second call, even one made from inside OnDestroy or after it
  // threw, does not raise the event again.
  destroyRaised_ = true;
  try {
    DoDestroy();
  } catch (...) {
    Application->HandleCurrentException(this, "OnDestroy");
  }
}

void TCustomForm::Loaded() {
  TWinControl::Loaded();
}

void TCustomForm::AfterLoading() {
  setFormState(fsCreating, false);
  // Set before OnCreate is raised, so this flag no longer makes SetActiveControl merely store the
  // control when the handler calls it.
  created_ = true;
  try {
    DoCreate();
  } catch (...) {
    // As always: a failing OnCreate is reported, and the form still exists.
    Application->HandleCurrentException(this, "OnCreate");
  }
  // Carries out the show that SetVisible put off while loading. It also happens after a failed
  // OnCreate, since that exception has been handled above. The flag is cleared first so that the
  // request is used once.
  if (visibleWhenLoaded_) {
    visibleWhenLoaded_ = false;
    SetVisible(true);
  }
}

void TCustomForm::DoCreate() {
  if (OnCreate) {
    // The call goes through a local copy, so a handler that assigns a new OnCreate while it runs
    // does not replace the callable being executed. The other events here are raised in the same
    // way.
    TNotifyEvent handler = OnCreate;
    handler(this);
  }
}

void TCustomForm::DoDestroy() {
  if (OnDestroy) {
    TNotifyEvent handler = OnDestroy;
    handler(this);
  }
}

void TCustomForm::DoShow() {
  if (OnShow) {
    TNotifyEvent handler = OnShow;
    handler(this);
  }
}

void TCustomForm::DoHide() {
  if (OnHide) {
    TNotifyEvent handler = OnHide;
    handler(this);
  }
}

// The action goes in with the caller's default and comes out with the handler's choice; without a
// handler the default stands. Close passes caHide, so an unhandled close hides the form.
void TCustomForm::DoClose(TCloseAction& action) {
  if (OnClose) {
    TCloseEvent handler = OnClose;
    handler(this, action);
  }
}

void TCustomForm::Release() {
  // The posted call may run after the form has been freed by another path. The token is captured
  // beside the pointer and tested before the pointer is used.
  std::weak_ptr<char> alive = LifeToken();
  PostToMainLoop([this, alive] {
    if (alive.expired()) return;
    // Released while a handler of its own waits for a box (whose loop runs
    // this): the form goes once that handler has returned.
    if (DeferWhileHandlerRuns(*this, [this, alive] {
          if (!alive.expired()) Release();
        }))
      return;
    Free();
  });
}

// ---- showing and hiding -------------------------------------------------

void TCustomForm::SetVisible(bool visible) {
  if (IsLoading()) {
    // Shown once the form is complete, after OnCreate.
    visibleWhenLoaded_ = visible;
    return;
  }
  // The loading test comes first, so a request made while loading is just recorded, whatever
  // thread it comes from.
  if (!IsMainThread()) {
    InvokeOnMainThread([this, visible] { SetVisible(visible); });
    return;
  }
  if (visible == Visible()) {
    // A form that counts itself shown has its window on the screen: one
    // lost by some path of the window system comes back when asked for.
    if (QWidget* v = View(); visible && v && !v->isVisible()) Changed(aspect::Visible);
    return;
  }
  if (visible)
    showNow();
  else
    hideNow();
}

// form_view.cpp: the window made a dialog of the form it is opened over;
// the enabled one that stays above a disabled opener.
void keepAboveOpener(TCustomForm& form);
TCustomForm* formAboveOpener(const TCustomForm& opener);

// Both the flags and the stacking order are settled before OnShow, so the handler finds a form
// that already counts as visible. Changed comes after it, and the later steps ask Visible() again
// because a handler may have hidden the form meanwhile.
void TCustomForm::showNow() {
  applyPosition();
  // The window exists (still hidden) before OnShow runs; it appears after.
  HandleNeeded();
  keepAboveOpener(*this);
  PutVisible(true);
  setFormState(fsVisible, true);
  // In front before OnShow runs: a window that handler opens (a wizard the
  // console opens as it shows) comes in front of it, and over it.
  Screen->MoveToFront(this);
  ShowingChanged();
  DoShow();
  Changed(aspect::Visible | aspect::Bounds);
  // A window that appears becomes the active one.
  if (Visible()) Activate();
  // Asked once more because Activate raises OnActivate, whose handler can hide the form as well.
  if (Visible()) RestoreWithApplication(*this);
}

void TCustomForm::hideNow() {
  PutVisible(false);
  setFormState(fsVisible, false);
  ShowingChanged();
  DoHide();
  Changed(aspect::Visible);
  // If this form was active, the activation passes to the last form in the Z order. Deactivate
  // runs first and leaves no active form, so that form's Activate has no previous one to
  // deactivate.
  if (Active()) {
    Deactivate();
    std::vector<TCustomForm*> order = Screen->ZOrder();
    if (!order.empty()) order.back()->Activate();
  }
}

void TCustomForm::Show() {
  if (!IsMainThread()) {
    InvokeOnMainThread([this] { Show(); });
    return;
  }
  // Does little for a form that is already visible; the steps below then still bring it to the
  // front. After a fresh show, Activate finds the form active already and returns early.
  SetVisible(true);
  if (!Visible()) return;  // an OnShow handler hid it again
  Screen->MoveToFront(this);
  Activate();
  // (The offscreen platform has no stacking order to change.)
  if (QWidget* v = View(); v && QGuiApplication::platformName() != "offscreen") v->raise();
}

void TCustomForm::Hide() {
  SetVisible(false);
}

// Places the form once, at its first showing; later shows keep wherever the user or the program
// has moved it. The flag is set for every position value, including those that leave the bounds
// alone.
void TCustomForm::applyPosition() {
  if (positioned_) return;
  positioned_ = true;
  TCustomForm* center = nullptr;
  switch (Position()) {
    case TPosition::poMainFormCenter:
      center = Application->MainForm();
      break;
    case TPosition::poOwnerFormCenter:
      center = dynamic_cast<TCustomForm*>(Owner());
      // An owner that is not a form, or no owner at all, falls back to the main form.
      if (!center) center = Application->MainForm();
      break;
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter:
      break;
    default:
      return;
  }
  // A main form asked to centre on itself is centred on the screen instead, as is a form for which
  // no main form was found.
  if (center == this) center = nullptr;
  TRect area = center ? center->BoundsRect() : Rect(0, 0, Screen->Width(), Screen->Height());
  // Half the spare space goes before the form. A form 320 wide over one with Left 100 and Width
  // 800 gets 100 + (800 - 320) / 2 = 340. A form larger than the area gets a negative offset and
  // sticks out on both sides.
  SetBounds(area.Left + (area.Width() - Width()) / 2, area.Top + (area.Height() - Height()) / 2,
            Width(), Height());
}

void TCustomForm::Activate(bool byWindowSystem) {
  if (!IsMainThread()) {
    InvokeOnMainThread([this, byWindowSystem] { Activate(byWindowSystem); });
    return;
  }
  // A form that waits for a window it opened (which disabled it) takes no
  // input: shown or brought forward, it hands the activation, and with it
  // the keyboard, to that window (a wizard opened as its console shows
  // would otherwise come up under a console that takes no key). An
  // activation the window system reports (a click on its frame) is left
  // to it: asked for again meanwhile, the other window could come back
  // from the minimising that click began.
  if (!Enabled() && !byWindowSystem) {
    if (TCustomForm* above = formAboveOpener(*this)) {
      above->Activate();
      if (QWidget* v = above->View(); v && v->isVisible() && !v->isActiveWindow())
        v->activateWindow();
      return;
    }
  }
  TCustomForm* previous = Screen->ActiveForm();
  // Ends repeated requests here, so OnActivate is raised once per change of the active form and
  // not for each call.
  if (previous == this) return;
  // The old form's OnDeactivate runs while no form is active; the new one is recorded after it.
  if (previous) previous->Deactivate();
  Screen->SetActiveForm(this);
  setFormState(fsActivated, true);
  // With no control chosen yet, the first one found takes the focus. The other branch serves a
  // control that was stored during loading, or set without being entered: it is activeControl_
  // already but has not had its DoEnter.
  if (!activeControl_) {
    if (TWinControl* first = FindNextControl(nullptr, true, true, false)) FocusControl(first);
  } else if (enteredControl_ != activeControl_) {
    FocusControl(activeControl_);
  }
  if (OnActivate) {
    TNotifyEvent handler = OnActivate;
    handler(this);
  }
  // An activation reported by the window system is not sent back to it. The window is asked for
  // when the program itself started the change.
  if (QWidget* v = View(); !byWindowSystem && v && v->isVisible()) v->activateWindow();
}

void TCustomForm::Deactivate() {
  if (Screen->ActiveForm() != this) return;
  // Cleared before the event, so Active() is already false inside OnDeactivate.
  Screen->SetActiveForm(nullptr);
  if (OnDeactivate) {
    TNotifyEvent handler = OnDeactivate;
    handler(this);
  }
}

bool TCustomForm::Active() const {
  return Screen->ActiveForm() == this;
}

// ---- closing and modal loops --------------------------------------------

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) {
    TCloseQueryEvent handler = OnCloseQuery;
    handler(this, canClose);
  }
  return canClose;
}

void TCustomForm::Close() {
  if (!IsMainThread()) {
    InvokeOnMainThread([this] { Close(); });
    return;
  }
  // A modal form is not closed here. The result makes the ShowModal loop call closeModal, which
  // asks CloseQuery and OnClose there, so the questions are not put twice.
  if (FormState().Contains(fsModal)) {
    SetModalResult(mrCancel);
    return;
  }
  endActiveInput();
  if (!CloseQuery()) return;
  TCloseAction action = TCloseAction::caHide;
  DoClose(action);
  if (action == TCloseAction::caNone) return;
  // For the main form any answer but caNone ends the application; hiding, minimising and releasing
  // are carried out for other forms.
  if (Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  switch (action) {
    case TCloseAction::caHide:
      Hide();
      break;
    case TCloseAction::caMinimize:
      SetWindowState(TWindowState::wsMinimized);
      break;
    case TCloseAction::caFree:
      // Release rather than Free, because Close is often called from a handler of this form or of
      // a control on it, which must return first.
      Release();
      break;
    default:
      break;
  }
}

// Tells the active control and then its parents, innermost first, that the form is closing. For an
// edit on a panel that is the edit, then the panel; the form itself is left out. The chain is
// gathered beforehand, so a focus change during a call does not alter who is told.
void TCustomForm::endActiveInput() {
  std::vector<TWinControl*> chain;
  for (TWinControl* c = activeControl_; c && c != this; c = c->Parent()) chain.push_back(c);
  std::weak_ptr<char> alive = LifeToken();
  for (TWinControl* c : chain) {
    // The window goes whatever a control's ending does.
    try {
      c->FormClosing();
    } catch (const std::exception& e) {
      rtl::log::swallowed("form closing", e);
    }
    // A control's ending may have freed the form, and the rest of the chain with it.
    if (alive.expired()) return;
  }
}

// Settles a result that was set during the loop. A refusal by CloseQuery, or caNone from OnClose,
// puts the result back to mrNone and the loop goes on. Otherwise the result stays and ends the
// loop; with caFree the release is posted, so ShowModal can still finish its own work.
void TCustomForm::closeModal() {
  endActiveInput();
  TCloseAction action = TCloseAction::caNone;
  if (CloseQuery()) {
    action = TCloseAction::caHide;
    DoClose(action);
  }
  if (action == TCloseAction::caNone)
    modalResult_.store(mrNone);
  else if (action == TCloseAction::caFree)
    Release();
}

TModalResult TCustomForm::ShowModal() {
  if (!IsMainThread()) return RunOnMainThread([this] { return ShowModal(); });
  if (IsLoading())
    throw EInvalidOperation("Cannot show form " + Name() +
                            " modally before it is loaded (show it from OnCreate)");
  // Checked before any state changes, so a refused call leaves nothing to undo.
  if (Visible() || !Enabled() || FormState().Contains(fsModal) ||
      FormStyle() == TFormStyle::fsMDIChild)
    throw EInvalidOperation("Cannot make a visible window modal");

  setFormState(fsModal, true);
  modalResult_.store(mrNone);
  // Every other form that takes input now waits for this one.
  std::vector<TCustomForm*> disabled;
  // Just the forms disabled here are remembered. One that was disabled already, for instance by an
  // outer modal form, must stay so when this loop ends.
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* f = Screen->Forms(i);
    if (f != this && f->Visible() && f->Enabled()) {
      f->SetEnabled(false);
      disabled.push_back(f);
    }
  }
  std::weak_ptr<char> alive = LifeToken();
  auto restore = [&] {
    // A form may have been freed during the loop, so each pointer is looked up on the Screen
    // before use. This part runs even when the modal form itself is gone; its own flag is touched
    // only if it still lives.
    for (TCustomForm* f : disabled)
      if (Screen->HasForm(f)) f->SetEnabled(true);
    if (alive.expired()) return;
    setFormState(fsModal, false);
  };

  const TModalLoopScope modalLoop;
  try {
    Show();
    // Posted rather than called, so the hook runs from the message loop once the form is shown. By
    // then the form may be gone or no longer modal, hence the tests.
    PostToMainLoop([this, alive] {
      if (alive.expired() || !FormState().Contains(fsModal) || !Application->ModalStartHook) return;
      auto hook = Application->ModalStartHook;
      hook(*this);
    });
    // The token is tested first, since modalResult_ is a member and cannot be read once the form
    // is freed.
    while (!alive.expired() && modalResult_.load() == mrNone) {
      // When the application is ending, the result becomes mrCancel without closeModal, so no
      // handler can refuse and hold the loop.
      if (Application->Terminated() || Application->ModalLoopsEnding()) {
        modalResult_.store(mrCancel);
        break;
      }
      Application->HandleMessage();
      if (!alive.expired() && !Application->Terminated() && !Application->ModalLoopsEnding() &&
          modalResult_.load() != mrNone)
        closeModal();
    }
  } catch (...) {
    restore();
    if (!alive.expired()) Hide();
    throw;
  }
  // The form was freed while it was shown. Its result went with it, so the caller gets mrCancel.
  if (alive.expired()) {
    restore();
    return mrCancel;
  }
  // Read before the form hides, as an OnHide handler could still change it. The other forms are
  // enabled before Hide, so that the activation hideNow passes on can reach a form that takes
  // input.
  TModalResult result = modalResult_.load();
  restore();
  Hide();
  return result;
}

TModalResult TCustomForm::ModalResult() const {
  return modalResult_.load();
}

void TCustomForm::SetModalResult(TModalResult result) {
  modalResult_.store(result);
  // Wakes a modal loop that waits for the next message.
  if (!IsMainThread()) RunOrPostToMainThread([] {});
}

void TCustomForm::ViewCloseRequested() {
  Close();
}

void TCustomForm::ViewActivated() {
  if (!Active()) Activate(true);
}

// While the window leaves the maximised state the reports are the window
// manager's steps back, not the place the form asked for.
void TCustomForm::ViewResized(int clientWidth, int clientHeight) {
  if (normalPlacePending_) return;
  // A report of the size the form already has ends here, which keeps a size the form set itself
  // from going round again.
  if (clientWidth == ClientWidth() && clientHeight == ClientHeight()) return;
  // The window reports its client area, while the bounds include frame, caption and menu bar, so
  // the difference is added back. A sizeable form 320 wide has a client width of 312; a report of
  // 400 gives 320 - 312 + 400 = 408.
  SetBounds(Left(), Top(), Width() - ClientWidth() + clientWidth,
            Height() - ClientHeight() + clientHeight);
}

void TCustomForm::ViewMoved(int left, int top) {
  if (normalPlacePending_) return;
  SetBounds(left, top, Width(), Height());
}

void TCustomForm::ViewRestored() {
  if (!normalPlacePending_) return;
  normalPlacePending_ = false;
  // The reports ignored meanwhile may have left the window elsewhere, so the form's own bounds are
  // announced again. A form that is no longer in the normal state has no such place to restore.
  if (WindowState() == TWindowState::wsNormal) Changed(aspect::Bounds);
}

void TCustomForm::ViewUnminimized(bool maximized) {
  // Stored without Changed, because the window is in the new state already and needs no order to
  // go there.
  if (WindowState() == TWindowState::wsMinimized)
    Put(windowState_, maximized ? TWindowState::wsMaximized : TWindowState::wsNormal);
}

// ---- focus ----------------------------------------------------------------

TWinControl* TCustomForm::ActiveControl() const {
  return activeControl_;
}

void TCustomForm::SetActiveControl(TWinControl* control) {
  if (IsLoading() || !created_) {
    // Taken up when the form is first activated.
    activeControl_ = control;
    return;
  }
  if (control)
    control->SetFocus();
  else
    FocusControl(nullptr);
}

// Moves the focus and raises exit and enter in turn. Going from A to B, the first pass runs A's
// DoExit and the second B's DoEnter. If B's DoEnter asks for C, that nested call just stores C in
// activeControl_; the running loop then sees B differ from C, leaves B and enters C.
void TCustomForm::FocusControl(TWinControl* control) {
  if (!IsMainThread()) {
    InvokeOnMainThread([this, control] { FocusControl(control); });
    return;
  }
  if (control == this) control = nullptr;
  activeControl_ = control;
  // A handler below may move the focus again; the loop follows until the
  // control that was entered is the one asked for.
  if (focusChanging_) return;
  focusChanging_ = true;
  try {
    while (enteredControl_ != activeControl_) {
      if (TWinControl* leaving = enteredControl_) {
        // Cleared before DoExit, so a nested request cannot make the same control exit twice.
        enteredControl_ = nullptr;
        try {
          leaving->DoExit();
        } catch (...) {
          // The focus stays in a field whose exit check failed.
          activeControl_ = enteredControl_ = leaving;
          throw;
        }
        continue;
      }
      // Not null here: enteredControl_ is null at this point, and the loop condition says that the
      // two differ.
      TWinControl* coming = activeControl_;
      enteredControl_ = coming;
      coming->DoEnter();
    }
  } catch (...) {
    focusChanging_ = false;
    throw;
  }
  focusChanging_ = false;
  // The native focus follows once the handlers have settled, so it goes to the final control and
  // not to those passed through on the way.
  if (activeControl_)
    if (QWidget* v = activeControl_->View(); v && !v->hasFocus()) v->setFocus(Qt::OtherFocusReason);
}

// Drops the form's pointers to a control that goes away, and to anything inside it: removing a
// panel also clears a default button that sits on it. The pointers are simply reset, without
// DoExit, as the control is leaving the form.
void TCustomForm::controlRemoved(TControl* control) {
  auto inside = [control](TWinControl* w) {
    for (const TControl* c = w; c; c = c->Parent())
      if (c == control) return true;
    return false;
  };
  if (activeControl_ && inside(activeControl_)) activeControl_ = nullptr;
  if (enteredControl_ && inside(enteredControl_)) enteredControl_ = nullptr;
  if (defaultButton_ && inside(defaultButton_)) defaultButton_ = nullptr;
  if (cancelButton_ && inside(cancelButton_)) cancelButton_ = nullptr;
}

TWinControl* TCustomForm::DefaultButton() const {
  return defaultButton_;
}

TWinControl* TCustomForm::CancelButton() const {
  return cancelButton_;
}

// The two roles are handled separately, and one button may hold both. The latest button to claim a
// role takes it over; giving up a role has an effect only for the button that holds it, so
// another's claim is not wiped out.
void TCustomForm::registerButton(TWinControl* button, bool isDefault, bool isCancel) {
  if (isDefault)
    defaultButton_ = button;
  else if (defaultButton_ == button)
    defaultButton_ = nullptr;
  if (isCancel)
    cancelButton_ = button;
  else if (cancelButton_ == button)
    cancelButton_ = nullptr;
}

// Return clicks the focused button if there is one, and otherwise the default button; with the
// focus on Cancel, Return therefore clicks Cancel and not OK. Escape clicks the cancel button.
// False means the key was not used, as when the button is missing, hidden or disabled.
bool TCustomForm::DialogKey(uint16_t key, TWinControl* focused) {
  auto usable = [](TWinControl* b) { return b && b->Showing() && b->Enabled(); };
  if (key == VK_RETURN) {
    if (dynamic_cast<TButton*>(focused) && usable(focused)) {
      focused->Click();
      return true;
    }
    if (usable(defaultButton_)) {
      defaultButton_->Click();
      return true;
    }
  } else if (key == VK_ESCAPE && usable(cancelButton_)) {
    cancelButton_->Click();
    return true;
  }
  return false;
}

// ---- properties -----------------------------------------------------------

TFormBorderStyle TCustomForm::BorderStyle() const {
  return Get(borderStyle_);
}
void TCustomForm::SetBorderStyle(TFormBorderStyle style) {
  // The style also decides the frame and caption sizes, so the bounds are announced too. At a
  // width of 320, going from bsSizeable to bsNone changes the client width from 312 to 320.
  if (Put(borderStyle_, style)) Changed(aspect::State | aspect::Bounds);
}
TBorderIcons TCustomForm::BorderIcons() const {
  return Get(borderIcons_);
}
void TCustomForm::SetBorderIcons(TBorderIcons icons) {
  if (Put(borderIcons_, icons)) Changed(aspect::State);
}
TFormStyle TCustomForm::FormStyle() const {
  return Get(formStyle_);
}
void TCustomForm::SetFormStyle(TFormStyle style) {
  if (Put(formStyle_, style)) Changed(aspect::State);
}
TPosition TCustomForm::Position() const {
  return Get(position_);
}
void TCustomForm::SetPosition(TPosition position) {
  // Needs no Changed: applyPosition reads the value when the form is first shown, and a later
  // change does not move the form.
  Put(position_, position);
}
TWindowState TCustomForm::WindowState() const {
  return Get(windowState_);
}
void TCustomForm::SetWindowState(TWindowState state) {
  if (Put(windowState_, state)) Changed(aspect::State);
}
bool TCustomForm::KeyPreview() const {
  return Get(keyPreview_);
}
void TCustomForm::SetKeyPreview(bool keyPreview) {
  Put(keyPreview_, keyPreview);
}
TFormState TCustomForm::FormState() const {
  return Get(formState_);
}

void TCustomForm::setFormState(TFormStateItem item, bool on) {
  // The set is changed in place, a read followed by a write, so the lock keeps two threads from
  // losing each other's items.
  std::lock_guard lock(StateMutex());
  if (on)
    formState_.Include(item);
  else
    formState_.Exclude(item);
}

// The width of one side; the client size subtracts it twice.
int TCustomForm::frameWidth() const {
  switch (BorderStyle()) {
    case TFormBorderStyle::bsNone:
      return 0;
    case TFormBorderStyle::bsSizeable:
    case TFormBorderStyle::bsSizeToolWin:
      return 4;
    default:
      return 3;
  }
}

int TCustomForm::captionHeight() const {
  switch (BorderStyle()) {
    case TFormBorderStyle::bsNone:
      return 0;
    case TFormBorderStyle::bsToolWindow:
    case TFormBorderStyle::bsSizeToolWin:
      return 16;
    default:
      return 19;
  }
}

int TCustomForm::ClientWidth() const {
  return std::max(0, Width() - 2 * frameWidth());
}

int TCustomForm::ClientHeight() const {
  // A sizeable form 240 high without a menu has 240 - 2 * 4 - 19 = 213. The result stops at 0 for
  // a form too small for its own frame.
  return std::max(0, Height() - 2 * frameWidth() - captionHeight() - MenuBarHeight());
}

// ---- menu -------------------------------------------------------------------

TMainMenu* TCustomForm::Menu() const {
  return Get(menu_);
}

int TCustomForm::MenuBarHeight() const {
  return Menu() ? TMainMenu::kBarHeight : 0;
}

TPoint TCustomForm::ClientOrigin() const {
  return TPoint{0, MenuBarHeight()};
}

void TCustomForm::SetMenu(TMainMenu* menu) {
  if (!IsMainThread()) {
    InvokeOnMainThread([this, menu] { SetMenu(menu); });
    return;
  }
  TMainMenu* old = Menu();
  if (old == menu) return;
  // Taken while the old menu still counts in MenuBarHeight. Setting it again after the swap makes
  // the form taller or shorter by the bar, so the controls keep their room.
  int clientHeight = ClientHeight();
  if (old) {
    old->RemoveFreeNotification(this);
    old->DetachFromView();
  }
  Put(menu_, menu);
  // Makes the menu tell the form when it is freed, so that Notification can drop the pointer.
  if (menu) menu->FreeNotification(this);
  SetClientHeight(clientHeight);
  if (!View()) return;
  if (menu) menu->AttachToView(View());
  Changed(aspect::Bounds);
  ClientOriginChanged();
}

void TCustomForm::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation == TOperation::opRemove && component && component == Menu()) {
    // The bar went with the menu; the client area keeps its size.
    int clientHeight = ClientHeight();
    Put(menu_, nullptr);
    // A form being destroyed just drops the pointer; resizing it or telling its window would be
    // work on a form half gone.
    if (!IsDestroying()) {
      SetClientHeight(clientHeight);
      InvokeOnMainThread([this] {
        if (!View()) return;
        Changed(aspect::Bounds);
        ClientOriginChanged();
      });
    }
  }
}

// Popup menus are tried from the focused control outwards, then the main menu, so the innermost
// menu that knows the key wins. With no focused control the search starts at the main menu.
bool TCustomForm::IsShortCut(TWinControl* focused, uint16_t key, TShiftState shift) {
  for (TControl* c = focused; c; c = c->Parent())
    if (auto* popup = dynamic_cast<TPopupMenu*>(c->PopupMenu()))
      if (popup->IsShortCut(key, shift)) return true;
  TMainMenu* menu = Menu();
  return menu && menu->IsShortCut(key, shift);
}

// ---- data modules and loading ---------------------------------------------

TDataModule::TDataModule(TComponent* owner) : TComponent(owner) {
  Screen->AddDataModule(this);
}

TDataModule::~TDataModule() {
  Screen->RemoveDataModule(this);
}

void TDataModule::AfterLoading() {
  created_ = true;
  if (!OnCreate) return;
  // As with forms, an exception from OnCreate is reported and the module stays in existence.
  try {
    TNotifyEvent handler = OnCreate;
    handler(this);
  } catch (...) {
    Application->HandleCurrentException(this, "OnCreate");
  }
}

void TDataModule::BeforeDestruction() {
  // Without a handler the flag stays unset, so an OnDestroy assigned later can still be raised.
  if (destroyRaised_ || !OnDestroy) return;
  destroyRaised_ = true;
  try {
    TNotifyEvent handler = OnDestroy;
    handler(this);
  } catch (...) {
    Application->HandleCurrentException(this, "OnDestroy");
  }
}

void TFormLoader::Finish() {
  // The base class finishes first, so OnCreate runs after its work on the loaded components. A
  // root that is neither a form nor a data module gets nothing further.
  TComponentLoader::Finish();
  if (auto* form = dynamic_cast<TCustomForm*>(&root_))
    form->AfterLoading();
  else if (auto* module = dynamic_cast<TDataModule*>(&root_))
    module->AfterLoading();
}

}  // namespace vcl
