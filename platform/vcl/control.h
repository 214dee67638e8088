#pragma once
// TControl: the base of everything placed on a form.
//
// A control keeps its whole state (bounds, Visible, Enabled, Caption/Text,
// Color, Font, Hint...) in this object, readable from any thread. Its Qt
// widget is only a view of that state, created on the main thread when the
// form first needs one (shown or rendered) and never at all in a headless
// run. A write made on the main thread updates the view at once; a write
// from another thread updates the state at once and posts the view update
// to the main thread. Events raised by a state change run on the main
// thread: at once when the change is made there, else posted.
//
// Writing a control class: keep state in private members read and written
// through Get/Put (one small lock per control), call Changed(aspect) after a
// write, create the widget in CreateView and apply the state in
// UpdateView. docs/forms.md walks through it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/vcl/colors.h"
#include "platform/vcl/core/class_builder.h"
#include "platform/vcl/core/component.h"
#include "platform/vcl/font.h"
#include "platform/vcl/geometry.h"
#include "platform/vcl/keys.h"

class QWidget;
class QPainter;
class QPalette;

namespace vcl {

class TWinControl;
class TCustomForm;
class TControl;
class TCanvas;
class BackingPicture;

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
VCL_ENUM(TAlign, "alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom")

enum class TAnchorKind { akLeft, akTop, akRight, akBottom };
VCL_ENUM(TAnchorKind, "akLeft", "akTop", "akRight", "akBottom")
using TAnchors = TSet<TAnchorKind>;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
VCL_ENUM(TAlignment, "taLeftJustify", "taRightJustify", "taCenter")

enum class TBorderStyle { bsNone, bsSingle };
VCL_ENUM(TBorderStyle, "bsNone", "bsSingle")

using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

// Cursors a program adds under numbers of its own (above 0), each standing
// for one of the shapes above (the screen's cursor list of old).
void SetScreenCursor(TCursor index, TCursor shape);
// The shape registered under index; crDefault when there is none.
TCursor ScreenCursor(TCursor index);

using TKeyEvent = std::function<void(TObject* sender, uint16_t& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, char& key)>;
using TMouseEvent =
    std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
using TContextPopupEvent = std::function<void(TObject* sender, TPoint mousePos, bool& handled)>;

// Drag and drop between the program's controls (drag.h drives it).
enum class TDragMode { dmManual, dmAutomatic };
VCL_ENUM(TDragMode, "dmManual", "dmAutomatic")
enum class TDragState { dsDragEnter, dsDragLeave, dsDragMove };
VCL_ENUM(TDragState, "dsDragEnter", "dsDragLeave", "dsDragMove")

// What OnStartDrag may hand out to stand for the dragged thing; without
// one, the targets see the source control as the source.
class TDragObject : public TObject {};

using TDragOverEvent = std::function<void(TObject* sender, TObject* source, int x, int y,
                                          TDragState state, bool& accept)>;
using TDragDropEvent = std::function<void(TObject* sender, TObject* source, int x, int y)>;
using TStartDragEvent = std::function<void(TObject* sender, TDragObject*& dragObject)>;
// target: the control dropped on, nullptr when the drag was not dropped.
using TEndDragEvent = std::function<void(TObject* sender, TObject* target, int x, int y)>;

// What part of a control's state its view has to show again.
namespace aspect {
constexpr uint32_t Bounds = 1u << 0;
constexpr uint32_t Visible = 1u << 1;
constexpr uint32_t Enabled = 1u << 2;
constexpr uint32_t Text = 1u << 3;
constexpr uint32_t Font = 1u << 4;
constexpr uint32_t Color = 1u << 5;
constexpr uint32_t Hint = 1u << 6;
constexpr uint32_t Cursor = 1u << 7;
// Everything a control class keeps beyond the above (Checked, ReadOnly...).
constexpr uint32_t State = 1u << 8;
constexpr uint32_t All = 0xFFFFFFFFu;
}  // namespace aspect

// The menu classes' TPopupMenu implements this, so a control can open its
// pop-up menu without knowing the menu classes.
class TPopupMenuSlot {
 public:
  virtual ~TPopupMenuSlot() = default;
  // Opens the menu at a screen position on behalf of control.
  virtual void PopupFor(TControl* control, int screenX, int screenY) = 0;
};

class TControl : public TComponent {
  VCL_CLASS(TControl)
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  TWinControl* Parent() const;
  virtual void SetParent(TWinControl* parent);

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const;
  void SetBoundsRect(const TRect& rect);
  // The area inside the control's frame, from (0, 0).
  virtual int ClientWidth() const;
  virtual int ClientHeight() const;
  void SetClientWidth(int width);
  void SetClientHeight(int height);
  TRect ClientRect() const;
  // Converts between this control's client coordinates and the screen's:
  // through the widget when there is one (the desktop alone knows where
  // windows really are), else the form's position plus the offsets of the
  // parents.
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;

  TAlign Align() const;
  void SetAlign(TAlign align);
  TAnchors Anchors() const;
  void SetAnchors(TAnchors anchors);

  bool Visible() const;
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible, and every parent up to the form visible too.
  bool Showing() const;
  bool Enabled() const;
  virtual void SetEnabled(bool enabled);

  // Caption and Text are one value (the window text); a class publishes
  // the name it has always used.
  std::string Caption() const { return GetText(); }
  void SetCaption(const std::string& caption) { SetText(caption); }
  std::string GetText() const;
  // Its length in bytes, without a copy of it.
  int GetTextLen() const;
  virtual void SetText(const std::string& text);
  // The text as it is now, shared and never changed (a later change makes
  // a new one): for a view that shows megabytes of it without a copy.
  std::shared_ptr<const std::string> SharedText() const;

  TColor Color() const;
  void SetColor(TColor color);
  bool ParentColor() const;
  void SetParentColor(bool parentColor);
  // The control's own font object; assigning to it (or through SetFont)
  // ends ParentFont.
  TFont* Font() const { return font_.get(); }
  void SetFont(TFont* font);
  bool ParentFont() const;
  void SetParentFont(bool parentFont);

  std::string Hint() const;
  void SetHint(const std::string& hint);
  bool ShowHint() const;
  void SetShowHint(bool showHint);
  bool ParentShowHint() const;
  void SetParentShowHint(bool parentShowHint);
  TCursor Cursor() const;
  void SetCursor(TCursor cursor);

  // The cursor the view shows for now, Cursor staying as it is: a control
  // that decides by the mouse's place (a grid's sizing edges and links).
  // crDefault shows Cursor again. Main thread.
  void ShowCursor(TCursor cursor);
  TCursor ShownCursor() const { return shownCursor_ == crDefault ? Cursor() : shownCursor_; }

  // While set, the control receives the mouse wherever it goes (as while a
  // button is held on it). Main thread.
  bool MouseCapture() const { return mouseCapture_; }
  void SetMouseCapture(bool capture);

  // The pop-up menu opened by a right click (a TPopupMenu).
  TComponent* PopupMenu() const;
  void SetPopupMenu(TComponent* menu);

  // dmAutomatic: a left press starts a drag once the mouse moves a few
  // pixels with the button held.
  TDragMode DragMode() const;
  void SetDragMode(TDragMode mode);
  // Starts a drag from this control: at once, or once the mouse, pressed,
  // has moved threshold pixels (-1: the usual 5). Main thread.
  void BeginDrag(bool immediate, int threshold = -1);
  // Ends the drag this control started, dropping it on the control under it
  // when drop is set and that control accepts. Main thread.
  void EndDrag(bool drop);
  // This control is the source of the running drag.
  bool Dragging() const;

  // Raises OnClick on the main thread (posted when called elsewhere).
  virtual void Click();
  virtual void DblClick();

  // Asks the view to repaint (at once on the main thread, else posted).
  virtual void Invalidate();
  void Repaint() { Invalidate(); }
  void Refresh() { Invalidate(); }
  void Update() { Invalidate(); }
  // Moves the control to the end (or start) of its parent's z-order.
  void BringToFront();
  void SendToBack();

  // A token that expires when this control is freed.
  std::weak_ptr<char> LifeToken() const { return life_; }

  // The view widget; nullptr when none exists. Main thread only.
  QWidget* View() const { return view_; }
  bool HasView() const { return hasView_.load(); }

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnResize;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  // The mouse came over the control, and left it again.
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TContextPopupEvent OnContextPopup;
  // A drag is over the control; accept starts true when a handler is
  // assigned (false without one).
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TStartDragEvent OnStartDrag;
  TEndDragEvent OnEndDrag;

  // What the drag machinery (drag.cpp) calls on the main thread; controls
  // that show a drop target override them and call the base.
  virtual void DragOver(TObject* source, int x, int y, TDragState state, bool& accept);
  virtual void DragDrop(TObject* source, int x, int y);
  virtual void DoStartDrag(TDragObject*& dragObject);
  virtual void DoEndDrag(TObject* target, int x, int y);

  // What the view reports: input that reached the widget. Views call these
  // on the main thread; they are no part of a form's code.
  void ViewMouseDown(TMouseButton button, TShiftState shift, int x, int y);
  void ViewMouseUp(TMouseButton button, TShiftState shift, int x, int y);
  void ViewMouseMove(TShiftState shift, int x, int y);
  void ViewDblClick(TMouseButton button, TShiftState shift, int x, int y);
  void ViewMouseEnter();
  void ViewMouseLeave();
  // A wheel turn over the view (delta in steps of 120); true when the
  // control used it.
  bool ViewMouseWheel(TShiftState shift, int wheelDelta, int x, int y);
  bool ViewContextPopup(int x, int y);
  virtual void ViewDestroyed();

 protected:
  // State access: every field a control publishes goes through these, so a
  // read on one thread never races a write on another.
  template <class T>
  T Get(const T& field) const {
    std::lock_guard lock(mu_);
    return field;
  }
  // Stores value; true when the field changed.
  template <class T, class V>
  bool Put(T& field, V&& value) {
    std::lock_guard lock(mu_);
    if (field == value) return false;
    field = std::forward<V>(value);
    return true;
  }
  std::mutex& StateMutex() const { return mu_; }

  // The state named by aspects changed: brings the view up to date (now on
  // the main thread, else posted). Nothing happens while there is no view.
  void Changed(uint32_t aspects);

  // Runs fn on the main thread, at once when there; a posted fn is dropped
  // when this control is freed first.
  void InvokeOnMainThread(std::function<void()> fn);
  // Raises a notify event on the main thread.
  void RaiseEvent(const TNotifyEvent& event);

  // The view: CreateView makes the widget (a TView<...> of view.h) as a
  // child of parent (nullptr for a form); UpdateView applies the state
  // named by aspects. Both run on the main thread. The base creates a plain
  // widget and applies bounds, visibility, enabled, font, colours, hint and
  // cursor; descendants call it and add their own.
  virtual QWidget* CreateView(QWidget* parent);
  virtual void UpdateView(uint32_t aspects);
  // Colours of the view: the base sets the background roles to Color and
  // the text roles to the font colour.
  virtual void ApplyColors(QPalette& palette) const;
  // Creates the view (and those of child controls) under the parent's view.
  virtual void CreateViewTree();
  void DestroyView();

  // Hooks of state changes, called on the thread that made them.
  virtual void TextChanged();
  virtual void FontChanged();
  virtual void ColorChanged();
  virtual void VisibleChanged();
  virtual void EnabledChanged();
  // Showing() may have changed: this control or a parent up to the form
  // was shown or hidden. Windowed controls pass it on to their children.
  virtual void ShowingChanged() {}
  // The size changed (not while loading): raises OnResize on the main thread.
  virtual void Resize();
  // The parent's font or colour changed.
  void ParentFontChanged();
  void ParentColorChanged();
  // The parent changed (after the move).
  virtual void ParentChanged() {}
  // Mouse input, after the drag machinery has seen it. The bases raise
  // OnMouseDown, OnMouseUp and OnMouseMove; controls that act on the mouse
  // themselves (grids) override them and call the base.
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  // The bases raise OnMouseEnter and OnMouseLeave.
  virtual void MouseEnter();
  virtual void MouseLeave();
  // A wheel turn at mousePos (client coordinates); true when it was used.
  // The base uses none.
  virtual bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos);
  // A double click at (x, y), after its second press went to MouseDown;
  // the base raises DblClick.
  virtual void MouseDblClick(TMouseButton button, TShiftState shift, int x, int y);

  // Whether a left-button release on the view raises OnClick; controls whose
  // widget reports its own clicks (buttons) say no.
  virtual bool ClickOnMouseUp() const { return true; }

  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

  // The size changed from old to the current one (windowed controls
  // re-align their children); called before Resize.
  virtual void SizeChanged(int oldWidth, int oldHeight) { (void)oldWidth, (void)oldHeight; }
  // Stores the text without raising TextChanged; true when it changed.
  bool PutText(const std::string& text);
  bool PutText(std::string&& text);
  // Stores Visible without raising VisibleChanged (forms start hidden).
  bool PutVisible(bool visible);

 private:
  friend class TWinControl;
  void applyView(uint32_t aspects);
  template <class Text>
  bool putText(Text&& text);
  void fontChanged();
  // Sets bounds; notifyParent: let an aligned parent re-align.
  void setBoundsNow(int left, int top, int width, int height, bool notifyParent);

  mutable std::mutex mu_;
  TWinControl* parent_ = nullptr;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  TAlign align_ = TAlign::alNone;
  TAnchors anchors_{TAnchorKind::akLeft, TAnchorKind::akTop};
  bool visible_ = true;
  bool enabled_ = true;
  std::shared_ptr<const std::string> text_;  // null when empty
  TColor color_ = clWindow;
  bool parentColor_ = true;
  bool parentFont_ = true;
  std::string hint_;
  bool showHint_ = false;
  bool parentShowHint_ = true;
  TCursor cursor_ = crDefault;
  TComponent* popupMenu_ = nullptr;
  TDragMode dragMode_ = TDragMode::dmManual;
  std::unique_ptr<TFont> font_;
  std::atomic<int> assigningParentFont_{0};
  bool clickPending_ = false;  // main thread: a left press waits for its release
  bool mouseCapture_ = false;  // main thread
  TCursor shownCursor_ = crDefault;  // main thread

  QWidget* view_ = nullptr;  // main thread only
  std::atomic<bool> hasView_{false};
  std::atomic<uint32_t> dirty_{0};
  std::shared_ptr<char> life_;  // posted work holds a weak reference
};

// A control without a window of its own: labels, speed buttons, images,
// instrument controls. It takes no focus and holds no controls.
//
// One that paints itself keeps, like TCustomControl, a picture of itself
// behind its view: Paint draws the control on Canvas() when the view is
// painted after an Invalidate, a change of state or a new size, and drawing
// done on Canvas() outside Paint shows at the next paint without a full
// repaint. Where Paint leaves the picture untouched, the parent shows
// through. Classes with a widget of their own (labels) leave it unused.
class TGraphicControl : public TControl {
  VCL_CLASS(TGraphicControl)
 public:
  explicit TGraphicControl(TComponent* owner);
  ~TGraphicControl() override;

  // The canvas on the control's picture (its current size). Main thread.
  TCanvas* Canvas();
  // Paint runs again at the next paint.
  void Invalidate() override;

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

// The form a control sits on (the control itself when it is one), or nullptr.
TCustomForm* GetParentForm(const TControl* control);

// The first part of a hint ("short|long"), and the second (the whole hint
// when it has no "|").
std::string GetShortHint(const std::string& hint);
std::string GetLongHint(const std::string& hint);

}  // namespace vcl
