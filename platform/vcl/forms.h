#pragma once
// Forms and data modules.
//
// Every form is one global instance: `TForm9* Form9`, created with
// Application->CreateForm(Form9) (the variable is set before the constructor
// runs, so code inside it may already use it) or with new on demand. The
// constructor builds the form with a TFormLoader: the form's own handlers
// and properties, then the components with theirs, then Finish(), which
// calls Loaded on every component, raises OnCreate and shows the form when
// it was made Visible. A form is freed with Free(), Release() (later, from
// the message loop) or by closing it with caFree - never with delete, which
// would skip OnDestroy.
//
// Form methods (Show, Hide, Close, ShowModal...) run on the main thread; a
// call from another thread is posted there (ShowModal waits for its result).

#include <functional>
#include <string>

#include "platform/vcl/core/component_loader.h"
#include "platform/vcl/win_control.h"

namespace vcl {

class TMainMenu;

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
VCL_ENUM(TFormBorderStyle, "bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow",
         "bsSizeToolWin")

enum class TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
VCL_ENUM(TBorderIcon, "biSystemMenu", "biMinimize", "biMaximize", "biHelp")
using TBorderIcons = TSet<TBorderIcon>;

enum class TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
VCL_ENUM(TFormStyle, "fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop")

enum class TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
VCL_ENUM(TPosition, "poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
         "poScreenCenter", "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter")

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
VCL_ENUM(TWindowState, "wsNormal", "wsMinimized", "wsMaximized")

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
VCL_ENUM(TCloseAction, "caNone", "caHide", "caFree", "caMinimize")

enum class TFormStateItem { fsCreating, fsVisible, fsShowing, fsModal, fsActivated };
VCL_ENUM(TFormStateItem, "fsCreating", "fsVisible", "fsShowing", "fsModal", "fsActivated")
using TFormState = TSet<TFormStateItem>;

// The result of a modal form or message box: a button's ModalResult.
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;

using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;

class TCustomForm : public TWinControl {
  VCL_CLASS(TCustomForm)
 public:
  explicit TCustomForm(TComponent* owner);
  ~TCustomForm() override;

  // Makes the form visible (OnShow), brings it to the front and activates
  // it (OnActivate; the first focusable control takes the focus).
  void Show();
  // Visible := false (OnHide).
  void Hide();
  void SetVisible(bool visible) override;
  // Asks OnCloseQuery, then OnClose with the action caHide; caHide hides,
  // caFree releases, caMinimize minimises, caNone does nothing. Closing the
  // main form ends the application. A modal form gets ModalResult mrCancel.
  void Close();
  // True when every OnCloseQuery allows it.
  virtual bool CloseQuery();
  // Shows the form and runs the message loop until ModalResult is set (or
  // the application terminates), then hides it and returns the result.
  // Other forms are disabled meanwhile. May be called from the form's own
  // constructor or OnCreate.
  TModalResult ShowModal();
  // Frees the form from the message loop, once the current handlers return.
  void Release();

  TFormBorderStyle BorderStyle() const;
  void SetBorderStyle(TFormBorderStyle style);
  TBorderIcons BorderIcons() const;
  void SetBorderIcons(TBorderIcons icons);
  TFormStyle FormStyle() const;
  void SetFormStyle(TFormStyle style);
  TPosition Position() const;
  void SetPosition(TPosition position);
  TWindowState WindowState() const;
  void SetWindowState(TWindowState state);
  TModalResult ModalResult() const;
  void SetModalResult(TModalResult result);
  bool KeyPreview() const;
  void SetKeyPreview(bool keyPreview);
  TFormState FormState() const;
  // The form is the application's active form.
  bool Active() const;

  // The control that has (or gets, when the form is activated) the focus.
  TWinControl* ActiveControl() const;
  void SetActiveControl(TWinControl* control);
  // Moves the focus within the form: OnExit of the control leaving, then
  // OnEnter of the one coming. An OnExit handler may send the focus
  // elsewhere; if it raises, the focus stays where it was.
  void FocusControl(TWinControl* control);

  int ClientWidth() const override;
  int ClientHeight() const override;

  // The button that Enter clicks when the focus is not on a button, and
  // the one Escape clicks (buttons register themselves).
  TWinControl* DefaultButton() const;
  TWinControl* CancelButton() const;
  // Enter or Escape typed in focused: clicks the focused button (Enter), the
  // default or the cancel button; false when there is none to click.
  bool DialogKey(uint16_t key, TWinControl* focused);

  // The menu bar. Setting it keeps ClientHeight: the window grows by the
  // bar, whether the menu is set before or after the client size.
  TMainMenu* Menu() const;
  void SetMenu(TMainMenu* menu);
  // Height of the menu bar above the client area (0 without a menu).
  int MenuBarHeight() const;
  // A key stroke typed in focused that is a menu shortcut: the pop-up menus
  // of focused and of its parents are asked first, then Menu. True when a
  // menu took it (the key goes no further).
  bool IsShortCut(TWinControl* focused, uint16_t key, TShiftState shift);

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;

  // Called by TFormLoader::Finish and by the view; not for forms' code.
  void AfterLoading();
  // A control leaves the form (freed or moved): forget it.
  void controlRemoved(TControl* control);
  void ViewCloseRequested();
  void ViewActivated();
  void ViewResized(int clientWidth, int clientHeight);
  void ViewMoved(int left, int top);
  // The window manager has the window out of the maximised state.
  void ViewRestored();
  // The window manager brought the minimised window back (maximised or
  // not): the state says so, and nothing more is asked of the window.
  void ViewUnminimized(bool maximized);
  // Activation and deactivation, as the window manager or Show decides.
  // An activation reported by the window system does not ask it to activate
  // the window again: with two windows shown the two requests would hand the
  // activation back and forth for ever.
  void Activate(bool byWindowSystem = false);
  void Deactivate();

 protected:
  virtual void DoCreate();
  virtual void DoDestroy();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& action);
  void BeforeDestruction() override;

  QWidget* CreateView(QWidget* parent) override;
  void UpdateView(uint32_t aspects) override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  TPoint ClientOrigin() const override;

 private:
  friend class TButton;
  void registerButton(TWinControl* button, bool isDefault, bool isCancel);
  void closeModal();
  // FormClosing of the active control and of each control it lies in.
  void endActiveInput();
  void setFormState(TFormStateItem item, bool on);
  void applyPosition();
  void showNow();
  void hideNow();
  int frameWidth() const;
  int captionHeight() const;

  TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
  TBorderIcons borderIcons_{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize,
                            TBorderIcon::biMaximize};
  TFormStyle formStyle_ = TFormStyle::fsNormal;
  TPosition position_ = TPosition::poDesigned;
  TWindowState windowState_ = TWindowState::wsNormal;
  std::atomic<TModalResult> modalResult_{mrNone};
  bool keyPreview_ = false;
  TFormState formState_;
  TWinControl* activeControl_ = nullptr;   // main thread
  TWinControl* enteredControl_ = nullptr;  // the control that has had OnEnter
  bool focusChanging_ = false;
  TWinControl* defaultButton_ = nullptr;
  TWinControl* cancelButton_ = nullptr;
  TMainMenu* menu_ = nullptr;
  bool visibleWhenLoaded_ = false;
  bool created_ = false;
  bool destroyRaised_ = false;
  bool positioned_ = false;
  // Main thread: the window is leaving the maximised state, and the form's
  // bounds wait for the window manager to say it has.
  bool normalPlacePending_ = false;
};

class TForm : public TCustomForm {
  VCL_CLASS(TForm)
 public:
  using TCustomForm::TCustomForm;
};

// A root of non-visual components (tables, timers) with its own OnCreate
// and OnDestroy; listed by Screen.
class TDataModule : public TComponent {
  VCL_CLASS(TDataModule)
 public:
  explicit TDataModule(TComponent* owner);
  ~TDataModule() override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;

  void AfterLoading();

 protected:
  void BeforeDestruction() override;

 private:
  bool created_ = false;
  bool destroyRaised_ = false;
};

// The loading protocol of a form or data module: Finish() ends the load
// (Loaded on every component, in creation order), then raises the root's
// OnCreate and, for a form made Visible while loading, shows it.
class TFormLoader : public TComponentLoader {
 public:
  explicit TFormLoader(TComponent& root) : TComponentLoader(root), root_(root) {}
  void Finish();

 private:
  TComponent& root_;
};

}  // namespace vcl
