#pragma once
// TWinControl: a control that can hold other controls, take the focus and
// receive keys. TCustomControl: one that also paints itself.
//
// Keys run through one path whether a user types into the widget or code
// (or a test) calls SendKey: dialog keys first (Tab moves the focus, Enter
// clicks the default or focused button, Escape the cancel button, unless
// the control wants the key itself), then OnKeyDown (the form's first when
// its KeyPreview is set), then OnKeyPress for a character, which a handler
// may change or swallow by setting it to 0, then the control's own
// handling of what is left.

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/vcl/control.h"

class QPainter;

namespace vcl {

class BackingPicture;
class TCanvas;

class TWinControl : public TControl {
  VCL_CLASS(TWinControl)
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  // The child controls, in z-order (the last one on top).
  int ControlCount() const;
  TControl* Controls(int index) const;
  bool ContainsControl(const TControl* control) const;
  // A descendant control by name, as the form's components name them.
  TControl* FindChildControl(const std::string& name) const;

  // Position among the parent's focusable controls; setting it moves the
  // control there (clamped to the list).
  int TabOrder() const;
  void SetTabOrder(int order);
  bool TabStop() const;
  void SetTabStop(bool tabStop);
  // The windowed children in tab order.
  std::vector<TWinControl*> TabList() const;

  // Visible and enabled up to the form (which itself may still be hidden).
  virtual bool CanFocus() const;
  bool Focused() const;
  // Makes this control the form's active control: OnExit of the control
  // that had the focus, then OnEnter of this one. Raises EInvalidOperation
  // when it cannot take the focus.
  virtual void SetFocus();
  // Moves the focus to the next (or previous) focusable control after
  // current in tab order, wrapping around.
  void SelectNext(TWinControl* current, bool forward, bool checkTabStop);
  TWinControl* FindNextControl(TWinControl* current, bool forward, bool checkTabStop,
                               bool checkParent) const;

  // One key stroke through this control's key handling, as if typed while it
  // has the focus (ch: the character the key types, 0 for none). Runs on
  // the main thread (sent there when called elsewhere).
  void SendKey(uint16_t key, TShiftState shift = {}, char ch = 0);

  // The window exists: the form was shown or rendered, or a handle was
  // asked for. In a headless run it exists without any widget.
  bool HandleAllocated() const { return handleAllocated_.load(); }
  // Creates the window (and the widgets, when views are possible) of this
  // control's form. Main thread only.
  void HandleNeeded();

  // Alignment of the children (alTop, alClient...) is suspended while
  // loading and between DisableAlign and EnableAlign.
  void DisableAlign();
  void EnableAlign();
  void Realign();

  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

  // What the view reports (main thread). What a key stroke leaves to do:
  struct KeyRoute {
    bool handled = false;     // a dialog key did it all
    bool keyDefault = true;   // the key's own action (not swallowed by OnKeyDown)
    bool charDefault = true;  // the character's action (not swallowed by OnKeyPress)
    char ch = 0;              // the character as the handlers left it
  };
  KeyRoute RouteKey(uint16_t key, TShiftState shift, char ch);
  void RouteKeyUp(uint16_t key, TShiftState shift);
  void ViewFocusIn();
  // The control's own action for a character that nobody swallowed, when it
  // is not left to the widget (no view, or a handler changed it).
  virtual void DefaultKeyPress(char ch) { (void)ch; }
  // The control's own action for a key, when there is no widget to do it.
  virtual void DefaultKeyDown(uint16_t key, TShiftState shift) { (void)key, (void)shift; }

 protected:
  // Dialog keys (Tab, Enter, Escape, arrows) the control handles itself.
  virtual bool WantsKey(uint16_t key) const {
    (void)key;
    return false;
  }
  virtual void KeyDown(uint16_t& key, TShiftState shift);
  virtual void KeyUp(uint16_t& key, TShiftState shift);
  virtual void KeyPress(char& key);
  friend class TCustomForm;
  virtual void DoEnter();
  virtual void DoExit();
  // The form is closing with the focus in this control or inside it: input
  // held apart from the control's value (a grid's open cell edit) ends as
  // leaving it would end it. Nothing by default; a field's exit rules (its
  // OnExit) do not run, as they do not when a window closes.
  virtual void FormClosing() {}

  // The area children are aligned in (a panel leaves out its bevels).
  virtual void AdjustClientRect(TRect& rect) const { (void)rect; }
  // The left-top of the client area within the view widget's own area
  // (0, 0 but for frames that draw themselves outside it).
  virtual TPoint ClientOrigin() const { return TPoint{}; }
  // ClientOrigin moved (a form's menu bar came or went): the children's
  // widgets are placed again. Main thread.
  void ClientOriginChanged();
  // A child was inserted, removed, moved, resized, shown or hidden (not by
  // this control's own alignment); tool bars arrange their buttons here.
  virtual void ChildLayoutChanged(TControl* child) { (void)child; }

  void CreateViewTree() override;
  void UpdateView(uint32_t aspects) override;
  void FontChanged() override;
  void ColorChanged() override;
  void ShowingChanged() override;
  void Loaded() override;
  void Resize() override;

  // Anchors of the children follow the new size, then they are aligned again.
  void SizeChanged(int oldWidth, int oldHeight) override;

 private:
  friend class TControl;
  void insertControl(TControl* control);
  void removeControl(TControl* control);
  void moveControl(TControl* control, bool toFront);
  void childChanged(TControl* child);
  void alignControls();
  std::vector<std::pair<TControl*, TRect>> alignedPlaces() const;
  void collectTabOrder(std::vector<TWinControl*>& list) const;
  void createHandleTree();

  std::vector<TControl*> controls_;    // guarded by the layout lock
  std::vector<TWinControl*> tabList_;  // guarded by the layout lock
  bool tabStop_ = false;
  int alignLevel_ = 0;
  bool aligning_ = false;
  bool alignPending_ = false;
  std::atomic<bool> handleAllocated_{false};
};

// A windowed control that paints itself (panels, grids, instrument
// controls). Its view calls PaintView on every paint.
//
// Its Canvas draws into a picture of the control kept behind the view, so
// drawing done outside Paint (a bar moved by a new value, a blinking LED)
// shows at the next paint without a full repaint. Paint runs when the view
// is painted after an Invalidate, a change of the control's state or a new
// size; otherwise the view shows the picture as it is.
class TCustomControl : public TWinControl {
  VCL_CLASS(TCustomControl)
 public:
  explicit TCustomControl(TComponent* owner);
  ~TCustomControl() override;

  // The canvas on the control's picture (its current size). Main thread.
  TCanvas* Canvas();
  // Paint runs again at the next paint.
  void Invalidate() override;
  // Only this part of the picture is painted again: Paint runs with the
  // canvas clipped to the parts asked for since the last paint (a full
  // Invalidate still paints everything).
  void InvalidateRect(const TRect& rect);

 protected:
  QWidget* CreateView(QWidget* parent) override;
  // Repaints after every change but a new hint or cursor.
  void UpdateView(uint32_t aspects) override;
  // Paints the whole control on Canvas(); the base fills it with Color.
  virtual void Paint();
  // Paints the view: Paint into the picture when it is due, then the
  // picture. Controls that draw straight on the view override it.
  virtual void PaintView(QPainter& painter);
  friend class PaintedView;

 private:
  std::unique_ptr<BackingPicture> picture_;
};

// Raised for an operation the control cannot do in its state.
class EInvalidOperation : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

}  // namespace vcl
