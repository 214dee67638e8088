/*
 * Gives visual controls their state (bounds, text, colours, font, hint, cursor) and mirrors it
 * into a Qt widget that may not exist yet. Setters store the value under the control's lock, then
 * call Changed, which brings the named aspects to the widget through applyView and UpdateView on
 * the main thread; with no widget the value simply waits until CreateViewTree applies everything.
 * User input comes the other way, through the View... methods, which deal with dragging and click
 * detection before raising events. Work that could outlive the control holds a weak reference to
 * life_ and is dropped once that has expired.
 */
#include "platform/vcl/control.h"

#include <QCursor>
#include <QPalette>
#include <QSignalBlocker>
#include <QWidget>
#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/vcl/backing_picture.h"
#include "platform/vcl/bitmap.h"
#include "platform/vcl/drag.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/handler_scope.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/view.h"
#include "platform/vcl/win_control.h"

namespace vcl {

const TClassInfo& TControl::StaticClass() {
  // Built on the first call, so the parent's class info is fetched through its own StaticClass and
  // does not depend on the order in which translation units are initialised.
  static const TClassInfo info =
      TClassBuilder<TControl>("TControl", &TComponent::StaticClass())
          .Property("Left", &TControl::Left, &TControl::SetLeft)
          .Property("Top", &TControl::Top, &TControl::SetTop)
          .Property("Width", &TControl::Width, &TControl::SetWidth)
          .Property("Height", &TControl::Height, &TControl::SetHeight)
          .Property("Align", &TControl::Align, &TControl::SetAlign)
          .Property("Anchors", &TControl::Anchors, &TControl::SetAnchors)
          .Property("Visible", &TControl::Visible, &TControl::SetVisible)
          .Property("Enabled", &TControl::Enabled, &TControl::SetEnabled)
          .Property("Color", &TControl::Color, &TControl::SetColor)
          .Property("ParentColor", &TControl::ParentColor, &TControl::SetParentColor)
          .Property("Font", &TControl::Font, &TControl::SetFont)
          .Property("ParentFont", &TControl::ParentFont, &TControl::SetParentFont)
          .Property("Hint", &TControl::Hint, &TControl::SetHint)
          .Property("ShowHint", &TControl::ShowHint, &TControl::SetShowHint)
          .Property("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint)
          .Property("Cursor", &TControl::Cursor, &TControl::SetCursor)
          .Property("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu)
          .Property("DragMode", &TControl::DragMode, &TControl::SetDragMode)
          .Build();
  return info;
}

const TClassInfo& TGraphicControl::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TGraphicControl>("TGraphicControl", &TControl::StaticClass()).Build();
  return info;
}

namespace {
std::mutex& screenCursorsMutex() {
  // Allocated and left to live until the process ends, so a control used while static objects are
  // being destroyed still finds the mutex and the map.
  static auto* m = new std::mutex;
  return *m;
}
std::map<TCursor, TCursor>& screenCursors() {
  static auto* cursors = new std::map<TCursor, TCursor>;
  return *cursors;
}
}  // namespace

void SetScreenCursor(TCursor index, TCursor shape) {
  // Only positive indexes can be defined, and only with a shape of zero or below, so an entry
  // cannot point to another entry. SetScreenCursor(5, -11) is stored; (0, -11) and (5, 3) are
  // ignored.
  if (index <= 0 || shape > 0) return;
  std::lock_guard lock(screenCursorsMutex());
  screenCursors()[index] = shape;
}

TCursor ScreenCursor(TCursor index) {
  std::lock_guard lock(screenCursorsMutex());
  auto it = screenCursors().find(index);
  // An index that was not registered gives crDefault, so callers need no check of their own.
  return it == screenCursors().end() ? crDefault : it->second;
}

TGraphicControl::TGraphicControl(TComponent* owner)
    : TControl(owner), picture_(std::make_unique<BackingPicture>(*this, true)) {}
TGraphicControl::~TGraphicControl() = default;

QWidget* TGraphicControl::CreateView(QWidget* parent) {
  return CreatePaintedView(this, parent);
}

// Runs on every applied change. Other aspects than hint and cursor can alter what Paint draws, so
// they mark the picture due before the widget is asked to repaint.
void TGraphicControl::UpdateView(uint32_t aspects) {
  TControl::UpdateView(aspects);
  // A new hint or cursor leaves the picture as it is.
  if ((aspects & ~(aspect::Hint | aspect::Cursor)) == 0) return;
  picture_->MarkDue();
  View()->update();
}

TCanvas* TGraphicControl::Canvas() {
  return picture_->Canvas();
}

// The picture is marked before the base call, because that call returns early while there is no
// widget; the mark must not be lost then.
void TGraphicControl::Invalidate() {
  picture_->MarkDue();
  TControl::Invalidate();
}

// Default drawing for descendants that don't override it: the whole area filled with Color.
void TGraphicControl::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(Rect(0, 0, Width(), Height()));
}

void TGraphicControl::PaintView(QPainter& painter) {
  picture_->PaintView(painter, [this] { Paint(); });
}

TControl::TControl(TComponent* owner)
    : TComponent(owner), font_(std::make_unique<TFont>()), life_(std::make_shared<char>(0)) {
  // Every change of the font object passes through fontChanged, which decides whether the control
  // still inherits its parent's font.
  font_->OnChange = [this](TObject*) { fontChanged(); };
}

TControl::~TControl() {
  // Goes first, so that work already posted to the main thread finds its weak reference expired
  // and does not touch a control that is being taken apart.
  life_.reset();
  if (TWinControl* parent = Parent()) parent->removeControl(this);
  DestroyView();
  // The font is cut off from the control before the members are destroyed, so it can no longer
  // call fontChanged on it.
  font_->OnChange = nullptr;
}

// ---- parent -------------------------------------------------------------

TWinControl* TControl::Parent() const {
  return Get(parent_);
}

void TControl::SetParent(TWinControl* parent) {
  // The cycle check comes before any change, so a refused parent leaves the control where it was.
  // The widget is then destroyed, since it belongs to the old parent's widget, and made anew at
  // the end. The inherited font and colour are taken after insertControl because they are read
  // through Parent(); with a null parent the control keeps the ones it has.
  TWinControl* old = Parent();
  if (parent == old) return;
  for (const TControl* p = parent; p; p = p->Parent())
    if (p == this) throw EInvalidOperation("A control cannot be its own parent or an ancestor's");
  if (old) old->removeControl(this);
  InvokeOnMainThread([this] { DestroyView(); });
  if (parent) parent->insertControl(this);
  ParentFontChanged();
  ParentColorChanged();
  ParentChanged();
  if (parent) InvokeOnMainThread([this] { CreateViewTree(); });
}

// ---- bounds -------------------------------------------------------------

int TControl::Left() const {
  return Get(left_);
}
int TControl::Top() const {
  return Get(top_);
}
int TControl::Width() const {
  return Get(width_);
}
int TControl::Height() const {
  return Get(height_);
}
void TControl::SetLeft(int left) {
  // The four single setters share SetBounds, so the clamping, the size events and the parent's
  // notification are the same for all of them.
  SetBounds(left, Top(), Width(), Height());
}
void TControl::SetTop(int top) {
  SetBounds(Left(), top, Width(), Height());
}
void TControl::SetWidth(int width) {
  SetBounds(Left(), Top(), width, Height());
}
void TControl::SetHeight(int height) {
  SetBounds(Left(), Top(), Width(), height);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  setBoundsNow(left, top, width, height, true);
}

// Stores the new bounds and reports only what really changed. Negative sizes become 0, so
// SetWidth(-5) on a control already 0 wide does nothing. A pure move updates the widget and tells
// the parent but raises no resize; while the control is loading, SizeChanged still runs and only
// Resize is left out. With notifyParent false the parent is not told.
void TControl::setBoundsNow(int left, int top, int width, int height, bool notifyParent) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  int oldWidth, oldHeight;
  {
    std::lock_guard lock(mu_);
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    oldWidth = width_;
    oldHeight = height_;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
  }
  // Outside the locked block, because updating the widget reads the bounds back through
  // BoundsRect, which takes the same lock, and because Resize may run user code.
  Changed(aspect::Bounds);
  if (width != oldWidth || height != oldHeight) {
    SizeChanged(oldWidth, oldHeight);
    if (!IsLoading()) Resize();
  }
  if (notifyParent)
    if (TWinControl* parent = Parent()) parent->childChanged(this);
}

TRect TControl::BoundsRect() const {
  std::lock_guard lock(mu_);
  return Bounds(left_, top_, width_, height_);
}

void TControl::SetBoundsRect(const TRect& r) {
  SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

int TControl::ClientWidth() const {
  return Width();
}
int TControl::ClientHeight() const {
  return Height();
}
void TControl::SetClientWidth(int width) {
  // Keeps the difference between outer and client size: at Width 416 and ClientWidth 400,
  // SetClientWidth(300) sets Width to 316.
  SetWidth(Width() - ClientWidth() + width);
}
void TControl::SetClientHeight(int height) {
  SetHeight(Height() - ClientHeight() + height);
}
TRect TControl::ClientRect() const {
  return Rect(0, 0, ClientWidth(), ClientHeight());
}

TPoint TControl::ClientToScreen(TPoint p) const {
  // With a widget and on the main thread Qt knows the real position. ClientOrigin is added because
  // the widget's own corner need not be the corner of its client area.
  if (IsMainThread() && view_) {
    TPoint origin;
    if (auto* w = dynamic_cast<const TWinControl*>(this)) origin = w->ClientOrigin();
    const QPoint q = view_->mapToGlobal(QPoint(p.X + origin.X, p.Y + origin.Y));
    return TPoint{q.x(), q.y()};
  }
  // Otherwise the position is summed from the stored bounds, up to the form. There half the
  // difference in width is taken as the frame, and the rest of the difference in height as lying
  // above the client area: a form 416 by 438 with a client area of 400 by 400 has a frame of 8, so
  // p moves 8 right and 438 - 400 - 8 = 30 down from the form's corner.
  for (const TControl* c = this; c; c = c->Parent()) {
    if (c->Is<TCustomForm>()) {
      // The client area sits inside the frame, below the caption.
      int frame = (c->Width() - c->ClientWidth()) / 2;
      p.X += c->Left() + frame;
      p.Y += c->Top() + c->Height() - c->ClientHeight() - frame;
      break;
    }
    p.X += c->Left();
    p.Y += c->Top();
  }
  return p;
}

TPoint TControl::ScreenToClient(TPoint p) const {
  // The mapping is a plain shift, so converting the point (0, 0) is enough to undo it: with that
  // at (100, 50), screen point (130, 70) is (30, 20).
  TPoint origin = ClientToScreen(TPoint{});
  return TPoint{p.X - origin.X, p.Y - origin.Y};
}

TAlign TControl::Align() const {
  return Get(align_);
}

void TControl::SetAlign(TAlign align) {
  // The parent hears of a real change only, as it may lay out its children again in childChanged.
  if (!Put(align_, align)) return;
  if (TWinControl* parent = Parent()) parent->childChanged(this);
}

TAnchors TControl::Anchors() const {
  return Get(anchors_);
}

void TControl::SetAnchors(TAnchors anchors) {
  Put(anchors_, anchors);
}

// ---- visibility and state -----------------------------------------------

bool TControl::Visible() const {
  return Get(visible_);
}

// Stores the flag without the follow-up of SetVisible; a caller that needs the widget, the parent
// and ShowingChanged informed has to call VisibleChanged when this returns true.
bool TControl::PutVisible(bool visible) {
  return Put(visible_, visible);
}

void TControl::SetVisible(bool visible) {
  if (Put(visible_, visible)) VisibleChanged();
}

void TControl::VisibleChanged() {
  Changed(aspect::Visible);
  if (TWinControl* parent = Parent()) parent->childChanged(this);
  ShowingChanged();
}

// True when this control and each parent above it are visible and the chain ends in a form. A
// visible control whose topmost parent is no form is not showing.
bool TControl::Showing() const {
  if (!Visible()) return false;
  TWinControl* parent = Parent();
  if (parent) return parent->Showing();
  return Is<TCustomForm>();
}

bool TControl::Enabled() const {
  return Get(enabled_);
}

void TControl::SetEnabled(bool enabled) {
  if (Put(enabled_, enabled)) EnabledChanged();
}

void TControl::EnabledChanged() {
  Changed(aspect::Enabled);
}

std::string TControl::GetText() const {
  std::lock_guard lock(mu_);
  return text_ ? *text_ : std::string();
}

int TControl::GetTextLen() const {
  std::lock_guard lock(mu_);
  // Counts the bytes of the string, which can be more than its characters.
  return text_ ? static_cast<int>(text_->size()) : 0;
}

// Hands out the stored string without copying it. The string is const and putText replaces it
// rather than editing it, so a holder keeps the text it was given. The result is not null, even
// for an empty text.
std::shared_ptr<const std::string> TControl::SharedText() const {
  std::lock_guard lock(mu_);
  if (!text_) return std::make_shared<const std::string>();
  return text_;
}

template <class Text>
bool TControl::putText(Text&& text) {
  std::lock_guard lock(mu_);
  // An empty text is held as a null pointer, so null and "" have to compare equal here. The
  // comparison comes before the forward below, so an rvalue is moved from only when the text
  // really changes.
  if (text_ ? *text_ == text : text.empty()) return false;
  text_ = text.empty() ? nullptr : std::make_shared<const std::string>(std::forward<Text>(text));
  return true;
}

bool TControl::PutText(const std::string& text) {
  return putText(text);
}

bool TControl::PutText(std::string&& text) {
  return putText(std::move(text));
}

void TControl::SetText(const std::string& text) {
  // TextChanged runs after PutText has released the lock, since the update that follows may read
  // the text again.
  if (PutText(text)) TextChanged();
}

void TControl::TextChanged() {
  Changed(aspect::Text);
}

TColor TControl::Color() const {
  return Get(color_);
}

void TControl::SetColor(TColor color) {
  bool changed;
  {
    std::lock_guard lock(mu_);
    changed = color_ != color;
    color_ = color;
    // Setting a colour ends the inheritance even when it equals the current one; later changes of
    // the parent's colour then no longer arrive. Only a different colour is reported.
    parentColor_ = false;
  }
  if (changed) ColorChanged();
}

bool TControl::ParentColor() const {
  return Get(parentColor_);
}

void TControl::SetParentColor(bool parentColor) {
  // Turning inheritance on fetches the parent's colour at once; turning it off keeps the colour
  // last shown.
  if (Put(parentColor_, parentColor) && parentColor) ParentColorChanged();
}

void TControl::ParentColorChanged() {
  TWinControl* parent = Parent();
  if (!parent || !ParentColor()) return;
  // Uses Put and not SetColor, which would clear ParentColor and end the inheritance with the
  // first inherited value.
  if (Put(color_, parent->Color())) ColorChanged();
}

void TControl::ColorChanged() {
  Changed(aspect::Color);
}

void TControl::SetFont(TFont* font) {
  // Copies into the control's own font object, so font_ and its OnChange stay in place and the
  // caller keeps its font. Null is ignored.
  if (font) font_->Assign(*font);
}

bool TControl::ParentFont() const {
  return Get(parentFont_);
}

void TControl::SetParentFont(bool parentFont) {
  if (Put(parentFont_, parentFont) && parentFont) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  TWinControl* parent = Parent();
  if (!parent || !ParentFont()) return;
  // Marks the assignment as inherited, so that fontChanged, called while it runs, leaves
  // ParentFont on. The count is taken back on an exception too; left raised, it would make every
  // later font set on the control pass for an inherited one.
  ++assigningParentFont_;
  try {
    font_->Assign(*parent->Font());
  } catch (...) {
    --assigningParentFont_;
    throw;
  }
  --assigningParentFont_;
}

void TControl::fontChanged() {
  // A font set on the control itself ends the inheritance from the parent.
  if (assigningParentFont_.load() == 0) Put(parentFont_, false);
  FontChanged();
}

void TControl::FontChanged() {
  Changed(aspect::Font);
}

std::string TControl::Hint() const {
  return Get(hint_);
}
void TControl::SetHint(const std::string& hint) {
  if (Put(hint_, hint)) Changed(aspect::Hint);
}
bool TControl::ShowHint() const {
  return Get(showHint_);
}
void TControl::SetShowHint(bool showHint) {
  {
    std::lock_guard lock(mu_);
    showHint_ = showHint;
    // An explicit ShowHint stops the lookup in the parents that UpdateView makes for the tool tip.
    parentShowHint_ = false;
  }
  Changed(aspect::Hint);
}
bool TControl::ParentShowHint() const {
  return Get(parentShowHint_);
}
void TControl::SetParentShowHint(bool parentShowHint) {
  if (Put(parentShowHint_, parentShowHint)) Changed(aspect::Hint);
}
TCursor TControl::Cursor() const {
  return Get(cursor_);
}
void TControl::SetCursor(TCursor cursor) {
  if (Put(cursor_, cursor)) Changed(aspect::Cursor);
}

TComponent* TControl::PopupMenu() const {
  return Get(popupMenu_);
}

void TControl::SetPopupMenu(TComponent* menu) {
  // The control does not own the menu. It registers for the menu's free notification, and
  // Notification clears the pointer when the menu goes; the old menu's registration is withdrawn
  // first.
  TComponent* old = PopupMenu();
  if (old == menu) return;
  if (old) old->RemoveFreeNotification(this);
  Put(popupMenu_, menu);
  if (menu) menu->FreeNotification(this);
}

void TControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && component && component == PopupMenu())
    Put(popupMenu_, nullptr);
}

void TControl::Loaded() {
  TComponent::Loaded();
  // Repeated at the end of loading, so that a control still inheriting picks up whatever font and
  // colour its parent has by then.
  ParentFontChanged();
  ParentColorChanged();
}

// ---- events -------------------------------------------------------------

void TControl::InvokeOnMainThread(std::function<void()> fn) {
  // On the main thread fn has finished when this returns. From another thread the caller must not
  // rely on that, and fn is dropped if the control is destroyed before its turn comes.
  if (IsMainThread()) {
    fn();
    return;
  }
  std::weak_ptr<char> alive = life_;
  RunOrPostToMainThread([alive, fn = std::move(fn)] {
    if (!alive.expired()) fn();
  });
}

void TControl::RaiseEvent(const TNotifyEvent& event) {
  if (!event) return;
  // A copy: the handler may replace or free what holds the original.
  TNotifyEvent handler = event;
  InvokeOnMainThread([this, handler] {
    // A box the handler opens runs a loop, where the form may be closed and
    // released; the handler goes on with the form once the box is answered.
    const THandlerScope running(GetParentForm(this));
    handler(this);
  });
}

void TControl::Click() {
  RaiseEvent(OnClick);
}

void TControl::DblClick() {
  RaiseEvent(OnDblClick);
}

void TControl::Resize() {
  RaiseEvent(OnResize);
}

void TControl::ViewMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // Remembers a left press so that ViewMouseUp can tell a click from a release whose press began
  // elsewhere.
  if (button == TMouseButton::mbLeft) clickPending_ = true;
  std::weak_ptr<char> alive = life_;
  DragMousePressed(this, button, x, y);
  // Starting a drag may run code that frees the control, so no member is touched before this
  // check.
  if (alive.expired()) return;
  MouseDown(button, shift, x, y);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) {
    // The handler is called through a copy, because it may assign OnMouseDown anew while it runs;
    // the other mouse events do the same.
    TMouseEvent handler = OnMouseDown;
    handler(this, button, shift, x, y);
  }
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) {
    TMouseEvent handler = OnMouseUp;
    handler(this, button, shift, x, y);
  }
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) {
    TMouseMoveEvent handler = OnMouseMove;
    handler(this, shift, x, y);
  }
}

void TControl::MouseEnter() {
  if (OnMouseEnter) {
    TNotifyEvent handler = OnMouseEnter;
    handler(this);
  }
}

void TControl::MouseLeave() {
  if (OnMouseLeave) {
    TNotifyEvent handler = OnMouseLeave;
    handler(this);
  }
}

void TControl::ViewMouseEnter() {
  MouseEnter();
}

void TControl::ViewMouseLeave() {
  MouseLeave();
}

bool TControl::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
  (void)shift, (void)wheelDelta, (void)mousePos;
  return false;
}

bool TControl::ViewMouseWheel(TShiftState shift, int wheelDelta, int x, int y) {
  return DoMouseWheel(shift, wheelDelta, TPoint{x, y});
}

void TControl::ViewMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // The release that ends a drag is no click.
  if (DragMouseReleased(this, button, x, y)) {
    clickPending_ = false;
    return;
  }
  // A click needs a left press on this control, a class that clicks on release, and a release
  // inside the bounds: at Width 75, x may run from 0 to 74. Pressing, dragging the pointer off and
  // letting go therefore cancels it.
  bool click = button == TMouseButton::mbLeft && clickPending_ && ClickOnMouseUp() && x >= 0 &&
               y >= 0 && x < Width() && y < Height();
  if (button == TMouseButton::mbLeft) clickPending_ = false;
  std::weak_ptr<char> alive = life_;
  // Click comes before MouseUp, and its handler may free the control, hence the check of alive
  // before MouseUp is called.
  if (click) Click();
  if (!alive.expired()) MouseUp(button, shift, x, y);
}

void TControl::ViewMouseMove(TShiftState shift, int x, int y) {
  // Moves that the drag code takes for itself raise no OnMouseMove.
  if (DragMouseMoved(this, x, y)) return;
  MouseMove(shift, x, y);
}

void TControl::ViewDblClick(TMouseButton button, TShiftState shift, int x, int y) {
  // The second press of a double click.
  if (button == TMouseButton::mbLeft) clickPending_ = true;
  MouseDblClick(button, shift, x, y);
}

void TControl::MouseDblClick(TMouseButton, TShiftState, int, int) {
  DblClick();
}

// Shows a cursor over the Cursor property without changing it; crDefault lets the property's
// cursor show again. The value is kept without a widget too, and UpdateView applies it later.
void TControl::ShowCursor(TCursor cursor) {
  if (shownCursor_ == cursor) return;
  shownCursor_ = cursor;
  // The widget alone: a control's full view update may repaint it.
  if (!view_) return;
  const TCursor shown = ShownCursor();
  if (shown == crDefault)
    view_->unsetCursor();
  else
    view_->setCursor(ToQCursor(shown));
}

void TControl::SetMouseCapture(bool capture) {
  mouseCapture_ = capture;
  if (!view_) return;
  // A grab is released only while this widget holds it, so ending the capture here does not take
  // the mouse from another widget.
  if (capture)
    view_->grabMouse();
  else if (QWidget::mouseGrabber() == view_)
    view_->releaseMouse();
}

// OnContextPopup goes first and can suppress the menu by setting handled. Otherwise the assigned
// menu opens at the point converted to screen coordinates. False means that neither took the
// request.
bool TControl::ViewContextPopup(int x, int y) {
  bool handled = false;
  if (OnContextPopup) {
    TContextPopupEvent handler = OnContextPopup;
    handler(this, TPoint{x, y}, handled);
  }
  if (handled) return true;
  if (auto* slot = dynamic_cast<TPopupMenuSlot*>(PopupMenu())) {
    TPoint p = ClientToScreen(TPoint{x, y});
    slot->PopupFor(this, p.X, p.Y);
    return true;
  }
  return false;
}

// ---- the view -----------------------------------------------------------

void TControl::Changed(uint32_t aspects) {
  // Without a widget nothing has to be remembered, as CreateViewTree applies all aspects when it
  // makes one.
  if (!hasView_.load()) return;
  if (IsMainThread()) {
    applyView(aspects);
    return;
  }
  // One posted update carries every change made until it runs.
  if (dirty_.fetch_or(aspects) != 0) return;
  std::weak_ptr<char> alive = life_;
  RunOrPostToMainThread([this, alive] {
    if (alive.expired()) return;
    // Emptied before the update runs, so a change made from another thread meanwhile finds zero
    // and posts again. If a worker sets Left and then Hint before this runs, the first call posts
    // and the second only adds its bit; one update then carries both.
    uint32_t pending = dirty_.exchange(0);
    if (pending) applyView(pending);
  });
}

void TControl::applyView(uint32_t aspects) {
  if (!view_) return;
  // What we set is no user input: the widget's signals stay quiet.
  QSignalBlocker block(view_);
  UpdateView(aspects);
}

QWidget* TControl::CreateView(QWidget* parent) {
  return new TView<QWidget>(this, parent);
}

void TControl::CreateViewTree() {
  // May be called repeatedly: an existing widget is kept. Until the parent has its widget, or for
  // a control with neither parent nor form of its own, nothing is made.
  if (view_ || !ViewsAvailable()) return;
  TWinControl* parent = Parent();
  QWidget* parentView = parent ? parent->View() : nullptr;
  if (parent && !parentView) return;  // made with the parent's view later
  if (!parent && !Is<TCustomForm>()) return;
  QWidget* view = CreateView(parentView);
  if (!view) return;
  view_ = view;
  // Set before the state is read: a write from another thread from here on
  // posts its update, one made before is read now.
  hasView_.store(true);
  applyView(aspect::All);
}

void TControl::DestroyView() {
  QWidget* view = view_;
  if (!view) return;
  // The pointer and the flag are cleared before the widget goes, so a change arriving during its
  // destruction finds no widget. Qt widgets may be deleted only in the GUI thread, so another
  // thread leaves that to deleteLater.
  view_ = nullptr;
  hasView_.store(false);
  if (auto* link = dynamic_cast<ViewLink*>(view)) link->Detach();
  if (IsMainThread())
    delete view;
  else
    view->deleteLater();
}

// For a widget that is going away by itself: it is only forgotten, since deleting it here would
// free it twice.
void TControl::ViewDestroyed() {
  view_ = nullptr;
  hasView_.store(false);
}

void TControl::ApplyColors(QPalette& palette) const {
  QColor back = ToQColor(Color());
  QColor text = ToQColor(font_->Color());
  palette.setColor(QPalette::Window, back);
  palette.setColor(QPalette::Button, back);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(role, text);
  // After the loops above, because setColor without a group sets the role for every group, the
  // disabled one included, and would overwrite the gray.
  QColor gray = ToQColor(clGrayText);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, gray);
}

void TControl::UpdateView(uint32_t aspects) {
  QWidget* v = view_;
  // Left and Top count from the parent's client area while Qt counts from the parent widget's
  // corner, so the client origin is added: Left 10 with an origin of 2 gives x 12.
  if (aspects & aspect::Bounds) {
    TPoint origin;
    if (TWinControl* parent = Parent()) origin = parent->ClientOrigin();
    TRect r = BoundsRect();
    v->setGeometry(r.Left + origin.X, r.Top + origin.Y, r.Width(), r.Height());
  }
  if (aspects & aspect::Font) v->setFont(ToQFont(font_->Snapshot()));
  if (aspects & (aspect::Font | aspect::Color)) {
    QPalette palette = v->palette();
    ApplyColors(palette);
    v->setPalette(palette);
  }
  if (aspects & aspect::Enabled) v->setEnabled(Enabled());
  if (aspects & aspect::Hint) {
    // Whether to show a hint comes from the nearest ancestor that decides for itself, or from the
    // topmost one; the text is the control's own. An empty tool tip removes one set earlier.
    const TControl* from = this;
    while (from->ParentShowHint() && from->Parent()) from = from->Parent();
    bool show = from->ShowHint();
    v->setToolTip(show ? PlainToolTip(GetShortHint(Hint())) : QString());
  }
  if (aspects & aspect::Cursor) {
    TCursor cursor = shownCursor_ == crDefault ? Cursor() : shownCursor_;
    if (cursor == crDefault)
      v->unsetCursor();
    else
      v->setCursor(ToQCursor(cursor));
  }
  // Last, so that a widget appears only with its bounds, font and colours already set.
  if (aspects & aspect::Visible) v->setVisible(Visible());
}

void TControl::Invalidate() {
  if (!hasView_.load()) return;
  InvokeOnMainThread([this] {
    if (view_) view_->update();
  });
}

void TControl::BringToFront() {
  // The parent's order of children and the stacking of the widgets are changed together; the first
  // counts even without a widget, the second only with one.
  if (TWinControl* parent = Parent()) parent->moveControl(this, true);
  InvokeOnMainThread([this] {
    if (view_) view_->raise();
  });
}

void TControl::SendToBack() {
  if (TWinControl* parent = Parent()) parent->moveControl(this, false);
  InvokeOnMainThread([this] {
    if (view_) view_->lower();
  });
}

// ---- helpers ------------------------------------------------------------

TCustomForm* GetParentForm(const TControl* control) {
  const TControl* c = control;
  while (c && c->Parent()) c = c->Parent();
  // The topmost control is the answer only when it is a form; null input, or a tree not placed on
  // a form, gives null.
  return c ? dynamic_cast<TCustomForm*>(const_cast<TControl*>(c)) : nullptr;
}

std::string GetShortHint(const std::string& hint) {
  // A hint may hold two texts split at the first bar: "Save|Saves the file" gives "Save" here and
  // "Saves the file" in GetLongHint. Without a bar both return the whole hint.
  size_t bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(0, bar);
}

std::string GetLongHint(const std::string& hint) {
  size_t bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

}  // namespace vcl
