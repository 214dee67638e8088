/*
 * Keeps the children of a windowed control and passes size, font, colour, visibility, focus and
 * keys between them, their form and the Qt widgets. One recursive lock, shared by all controls,
 * guards the child and tab lists; notifications to the children walk a copy taken under it, so
 * their code runs with the lock released. A new size first moves anchored children, then aligns
 * the others. A key stroke goes through RouteKey, whose result says which default action is left
 * to do. The self-painting control at the end marks its picture as due, and the next paint
 * refreshes it.
 */
#include "platform/vcl/win_control.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <mutex>

#include "platform/messages/exception_hook.h"
#include "platform/runtime/strings.h"
#include "platform/vcl/backing_picture.h"
#include "platform/vcl/bitmap.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/handler_scope.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/view.h"

namespace vcl {
namespace {

// Guards the child and tab lists of every windowed control, and alignment,
// which moves several controls together.
std::recursive_mutex& layoutMutex() {
  // Allocated once and never freed, so a control destroyed during process exit can still lock it.
  // It is recursive because FindChildControl descends into child controls while already holding
  // it.
  static auto* m = new std::recursive_mutex;
  return *m;
}

using enum TShiftStateItem;

}  // namespace

const TClassInfo& TWinControl::StaticClass() {
  // Built on the first call, when the base class's StaticClass runs as an argument; the
  // description of a base therefore exists before that of its descendant.
  static const TClassInfo info =
      TClassBuilder<TWinControl>("TWinControl", &TControl::StaticClass())
          .Property("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder)
          .Property("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
          .Build();
  return info;
}

const TClassInfo& TCustomControl::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TCustomControl>("TCustomControl", &TWinControl::StaticClass()).Build();
  return info;
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  // A windowed control frees the controls it holds, whoever owns them; each
  // takes itself out of this list (and out of its owner's) as it goes.
  for (;;) {
    // The loop ends only because each deleted child removes itself from controls_. The child is
    // picked under the lock but destroyed outside it, since its destruction runs code of other
    // classes.
    TControl* child;
    {
      std::lock_guard lock(layoutMutex());
      if (controls_.empty()) break;
      child = controls_.back();
    }
    // Both calls come before delete, while the child is still a complete object of its own class.
    child->Destroying();
    child->BeforeDestruction();
    delete child;
  }
}

// ---- children -----------------------------------------------------------

int TWinControl::ControlCount() const {
  std::lock_guard lock(layoutMutex());
  return static_cast<int>(controls_.size());
}

TControl* TWinControl::Controls(int index) const {
  std::lock_guard lock(layoutMutex());
  // A bad index raises an error rather than returning null; with 3 children the valid indexes are
  // 0 to 2.
  if (index < 0 || index >= static_cast<int>(controls_.size()))
    throw EComponentError("Control index out of bounds (" + std::to_string(index) + ")");
  return controls_[static_cast<size_t>(index)];
}

bool TWinControl::ContainsControl(const TControl* control) const {
  // The walk goes up from the control, so a control contains itself, and null gives false.
  for (const TControl* c = control; c; c = c->Parent())
    if (c == this) return true;
  return false;
}

TControl* TWinControl::FindChildControl(const std::string& name) const {
  std::lock_guard lock(layoutMutex());
  // Depth first: a child's whole subtree is searched before its next sibling, and the first match
  // wins when a name occurs twice.
  for (TControl* c : controls_) {
    if (rtl::SameText(c->Name(), name)) return c;
    if (auto* w = dynamic_cast<TWinControl*>(c))
      if (TControl* found = w->FindChildControl(name)) return found;
  }
  return nullptr;
}

void TWinControl::insertControl(TControl* control) {
  {
    std::lock_guard lock(layoutMutex());
    // A new child goes to the end of both lists: on top in z-order and last in tab order. Only
    // windowed children enter tabList_.
    controls_.push_back(control);
    if (auto* w = dynamic_cast<TWinControl*>(control)) tabList_.push_back(w);
  }
  {
    // parent_ belongs to the child's own lock, taken after the layout lock is released, so the two
    // are not nested here.
    std::lock_guard lock(control->mu_);
    control->parent_ = this;
  }
  // A child put into a control whose window exists counts as having one too.
  if (auto* w = dynamic_cast<TWinControl*>(control))
    if (HandleAllocated()) w->handleAllocated_.store(true);
  childChanged(control);
}

void TWinControl::removeControl(TControl* control) {
  // The form forgets a control leaving it (focus, default button).
  if (TCustomForm* form = GetParentForm(this)) form->controlRemoved(control);
  {
    std::lock_guard lock(layoutMutex());
    std::erase(controls_, control);
    if (auto* w = dynamic_cast<TWinControl*>(control)) std::erase(tabList_, w);
  }
  {
    std::lock_guard lock(control->mu_);
    control->parent_ = nullptr;
  }
  // A control being destroyed does not arrange its remaining children again, as they are about to
  // be freed as well.
  if (!IsDestroying()) childChanged(control);
}

void TWinControl::moveControl(TControl* control, bool toFront) {
  std::lock_guard lock(layoutMutex());
  // Only the z-order changes: the back of controls_ is the front on screen, and tabList_ keeps its
  // order. A control that is not a child is ignored.
  auto it = std::find(controls_.begin(), controls_.end(), control);
  if (it == controls_.end()) return;
  controls_.erase(it);
  if (toFront)
    controls_.push_back(control);
  else
    controls_.insert(controls_.begin(), control);
}

void TWinControl::childChanged(TControl* child) {
  // An aligned child takes space from its siblings, so all are placed again; an unaligned one
  // leaves them where they are. ChildLayoutChanged is told in both cases.
  if (child->Align() != TAlign::alNone) Realign();
  ChildLayoutChanged(child);
}

void TWinControl::ClientOriginChanged() {
  std::vector<TControl*> children;
  {
    std::lock_guard lock(layoutMutex());
    children = controls_;
  }
  for (TControl* c : children) c->Changed(aspect::Bounds);
}

// ---- alignment ----------------------------------------------------------

void TWinControl::DisableAlign() {
  std::lock_guard lock(layoutMutex());
  ++alignLevel_;
}

void TWinControl::EnableAlign() {
  bool pending;
  {
    std::lock_guard lock(layoutMutex());
    // Calls nest: after two DisableAlign calls the first EnableAlign leaves the level at 1 and
    // nothing moves. The test keeps a surplus call from driving the level below 0. Children are
    // realigned only if a request came in meanwhile.
    if (alignLevel_ > 0) --alignLevel_;
    pending = alignLevel_ == 0 && alignPending_;
  }
  if (pending) Realign();
}

void TWinControl::Realign() {
  alignControls();
}

void TWinControl::alignControls() {
  for (;;) {
    // The places are worked out under the lock and given outside it: moving
    // a control raises its OnResize, which is the form's own code.
    std::vector<std::pair<TControl*, TRect>> places;
    {
      std::lock_guard lock(layoutMutex());
      // A request that cannot run now is only noted. The alignment already running picks it up in
      // its next round, EnableAlign does so after a suspension, and Loaded realigns in any case.
      if (IsLoading() || IsDestroying() || alignLevel_ > 0 || aligning_) {
        alignPending_ = true;
        return;
      }
      aligning_ = true;
      alignPending_ = false;
      places = alignedPlaces();
    }
    try {
      for (auto& [control, r] : places)
        control->setBoundsNow(r.Left, r.Top, r.Width(), r.Height(), false);
    } catch (...) {
      // Without this reset, each later Realign would stop at the test above and the children would
      // never be aligned again.
      std::lock_guard lock(layoutMutex());
      aligning_ = false;
      throw;
    }
    // The flag is cleared and the pending mark read under one lock. A request from another thread
    // comes either before, and causes another round, or after, and runs by itself; none gets lost
    // between.
    std::lock_guard lock(layoutMutex());
    aligning_ = false;
    if (!alignPending_) return;
  }
}

// Runs with the layout lock held by alignControls and moves nothing itself. Each placed control
// cuts its strip off r, and the next gets what remains. In an area of 200 by 100, an alTop child
// 20 high takes the full width, an alLeft child 50 wide then gets height 80, and alClient is left
// with 150 by 80.
std::vector<std::pair<TControl*, TRect>> TWinControl::alignedPlaces() const {
  std::vector<std::pair<TControl*, TRect>> places;
  TRect r = ClientRect();
  AdjustClientRect(r);
  for (TAlign align :
       {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
    std::vector<TControl*> list;
    // Hidden children take no space, so the others close up over them.
    for (TControl* c : controls_)
      if (c->Align() == align && c->Visible()) list.push_back(c);
    // The order the controls stand in now decides who goes nearest the edge.
    std::stable_sort(list.begin(), list.end(), [align](TControl* a, TControl* b) {
      TRect ra = a->BoundsRect(), rb = b->BoundsRect();
      switch (align) {
        case TAlign::alTop:
          return ra.Top < rb.Top;
        case TAlign::alBottom:
          return ra.Bottom > rb.Bottom;
        case TAlign::alLeft:
          return ra.Left < rb.Left;
        case TAlign::alRight:
          return ra.Right > rb.Right;
        default:
          return false;
      }
    });
    for (TControl* c : list) {
      int w = c->Width(), h = c->Height();
      switch (align) {
        case TAlign::alTop:
          places.push_back({c, Bounds(r.Left, r.Top, r.Width(), h)});
          // The clamp keeps the remaining area from turning negative. A child 60 high in an area
          // of 50 keeps its 60, but r.Top stops at r.Bottom and later children get height 0. The
          // other three edges work alike.
          r.Top = std::min(r.Top + h, r.Bottom);
          break;
        case TAlign::alBottom:
          places.push_back({c, Bounds(r.Left, r.Bottom - h, r.Width(), h)});
          r.Bottom = std::max(r.Bottom - h, r.Top);
          break;
        case TAlign::alLeft:
          places.push_back({c, Bounds(r.Left, r.Top, w, r.Height())});
          r.Left = std::min(r.Left + w, r.Right);
          break;
        case TAlign::alRight:
          places.push_back({c, Bounds(r.Right - w, r.Top, w, r.Height())});
          r.Right = std::max(r.Right - w, r.Left);
          break;
        default:
          // r is not reduced here, so several alClient children all get the same rectangle and lie
          // over each other.
          places.push_back({c, r});
          break;
      }
    }
  }
  return places;
}

void TWinControl::SizeChanged(int oldWidth, int oldHeight) {
  // While loading, anchors must not react, as the children's positions are still being read; the
  // Realign below is then merely noted as pending.
  if (!IsLoading() && !IsDestroying()) {
    int dw = Width() - oldWidth, dh = Height() - oldHeight;
    std::vector<TControl*> children;
    {
      std::lock_guard lock(layoutMutex());
      children = controls_;
    }
    for (TControl* c : children) {
      // Aligned children ignore their anchors; the Realign at the end places them.
      if (c->Align() != TAlign::alNone) continue;
      TAnchors a = c->Anchors();
      TRect r = c->BoundsRect();
      // If the parent grows from 100 to 130, dw is 30: a child anchored left and right gets 30
      // wider, one anchored only right moves 30 to the right, and one without akRight stays.
      // Height works the same way with akBottom and akTop.
      if (a.Contains(TAnchorKind::akRight)) {
        if (a.Contains(TAnchorKind::akLeft))
          r.Right += dw;
        else
          r.Left += dw, r.Right += dw;
      }
      if (a.Contains(TAnchorKind::akBottom)) {
        if (a.Contains(TAnchorKind::akTop))
          r.Bottom += dh;
        else
          r.Top += dh, r.Bottom += dh;
      }
      c->setBoundsNow(r.Left, r.Top, r.Width(), r.Height(), false);
    }
  }
  Realign();
}

void TWinControl::Resize() {
  TControl::Resize();
}

void TWinControl::Loaded() {
  TControl::Loaded();
  // Makes up for the alignments held back while loading.
  Realign();
}

void TWinControl::FontChanged() {
  TControl::FontChanged();
  std::vector<TControl*> children;
  {
    std::lock_guard lock(layoutMutex());
    children = controls_;
  }
  for (TControl* c : children) c->ParentFontChanged();
}

void TWinControl::ColorChanged() {
  TControl::ColorChanged();
  std::vector<TControl*> children;
  {
    std::lock_guard lock(layoutMutex());
    children = controls_;
  }
  for (TControl* c : children) c->ParentColorChanged();
}

void TWinControl::ShowingChanged() {
  TControl::ShowingChanged();
  std::vector<TControl*> children;
  {
    std::lock_guard lock(layoutMutex());
    children = controls_;
  }
  // Each windowed child passes the call on in turn, so it reaches the whole tree below.
  for (TControl* c : children) c->ShowingChanged();
}

// ---- tab order and focus ------------------------------------------------

int TWinControl::TabOrder() const {
  TWinControl* parent = Parent();
  if (!parent) return -1;
  std::lock_guard lock(layoutMutex());
  auto& list = parent->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  // Counted from 0; -1 means that the control has no parent or is not in its tab list.
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int order) {
  TWinControl* parent = Parent();
  if (!parent) return;
  std::lock_guard lock(layoutMutex());
  auto& list = parent->tabList_;
  std::erase(list, this);
  // The control is already out of the list, so the clamp allows the place after all the others: in
  // a list of 4, order 9 becomes 3, the last place, and a negative order becomes 0.
  order = std::clamp(order, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + order, this);
}

bool TWinControl::TabStop() const {
  return Get(tabStop_);
}

void TWinControl::SetTabStop(bool tabStop) {
  Put(tabStop_, tabStop);
}

std::vector<TWinControl*> TWinControl::TabList() const {
  std::lock_guard lock(layoutMutex());
  return tabList_;
}

void TWinControl::collectTabOrder(std::vector<TWinControl*>& list) const {
  // Each control is followed directly by its own descendants: a panel holding two edits, then a
  // button, gives panel, edit, edit, button.
  for (TWinControl* w : TabList()) {
    list.push_back(w);
    w->collectTabOrder(list);
  }
}

bool TWinControl::CanFocus() const {
  const TControl* c = this;
  // The walk stops at the form without testing it, so controls of a hidden form can take the
  // focus. Without a form at the top c ends as null and the answer is false.
  for (; c && !c->Is<TCustomForm>(); c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return c != nullptr;
}

bool TWinControl::Focused() const {
  TCustomForm* form = GetParentForm(this);
  return form && form->ActiveControl() == this;
}

void TWinControl::SetFocus() {
  if (!IsMainThread()) {
    // The whole call is repeated on the main thread, so the checks below are made there.
    InvokeOnMainThread([this] { SetFocus(); });
    return;
  }
  TCustomForm* form = GetParentForm(this);
  if (!form) throw EInvalidOperation("Control '" + Name() + "' has no parent window");
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  form->FocusControl(this);
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool forward, bool checkTabStop,
                                          bool checkParent) const {
  std::vector<TWinControl*> list;
  collectTabOrder(list);
  if (list.empty()) return nullptr;
  auto it = std::find(list.begin(), list.end(), current);
  int n = static_cast<int>(list.size());
  // An unknown or null current starts one step outside the list: forward, n - 1 makes the first
  // candidate index 0; backward, 0 makes it n - 1.
  int start = it == list.end() ? (forward ? n - 1 : 0) : static_cast<int>(it - list.begin());
  int i = start;
  for (int step = 0; step < n; ++step) {
    // Adding n before subtracting keeps the index from going negative: with n = 3, going back from
    // 0 gives 2. Coming round to current ends the search with null.
    i = forward ? (i + 1) % n : (i + n - 1) % n;
    TWinControl* c = list[static_cast<size_t>(i)];
    if (c == current) break;
    if (checkTabStop && !c->TabStop()) continue;
    if (checkParent && c->Parent() != this) continue;
    if (c->CanFocus()) return c;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool forward, bool checkTabStop) {
  TWinControl* next = FindNextControl(current, forward, checkTabStop, false);
  // Controls that Tab passes by are skipped one after another. Coming back to the first candidate
  // or to current means there is nowhere to go, and the focus stays.
  for (TWinControl* first = next; next && next->PassedByTab();) {
    next = FindNextControl(next, forward, checkTabStop, false);
    if (next == first || next == current) return;
  }
  if (next) next->SetFocus();
}

void TWinControl::DoEnter() {
  if (OnEnter) {
    // The handler is copied because it may assign a new OnEnter while it runs, which must not
    // replace the callable being executed. The other events here do the same.
    TNotifyEvent handler = OnEnter;
    const THandlerScope running(GetParentForm(this));
    handler(this);
  }
}

void TWinControl::DoExit() {
  if (OnExit) {
    TNotifyEvent handler = OnExit;
    const THandlerScope running(GetParentForm(this));
    handler(this);
  }
}

void TWinControl::ViewFocusIn() {
  TCustomForm* form = GetParentForm(this);
  // When the form itself moved the focus here, this is already its active control and nothing more
  // is done, so the two do not call each other endlessly.
  if (form && form != this && form->ActiveControl() != this && CanFocus()) form->FocusControl(this);
}

// ---- keys ---------------------------------------------------------------

void TWinControl::KeyDown(uint16_t& key, TShiftState shift) {
  if (OnKeyDown) {
    TKeyEvent handler = OnKeyDown;
    const THandlerScope running(GetParentForm(this));
    handler(this, key, shift);
  }
}

void TWinControl::KeyUp(uint16_t& key, TShiftState shift) {
  if (OnKeyUp) {
    TKeyEvent handler = OnKeyUp;
    const THandlerScope running(GetParentForm(this));
    handler(this, key, shift);
  }
}

void TWinControl::KeyPress(char& key) {
  if (OnKeyPress) {
    TKeyPressEvent handler = OnKeyPress;
    const THandlerScope running(GetParentForm(this));
    handler(this, key);
  }
}

// Order matters: menu shortcut, dialog key, key handlers, character handlers. The first two end
// the routing with handled set. Otherwise the caller performs whatever keyDefault and charDefault
// still allow.
TWinControl::KeyRoute TWinControl::RouteKey(uint16_t key, TShiftState shift, char ch) {
  KeyRoute route;
  route.ch = ch;
  TCustomForm* form = GetParentForm(this);
  TWinControl* preview = form && form != this && form->KeyPreview() ? form : nullptr;

  // Menu shortcuts come before everything, as they always did.
  if (form && form->IsShortCut(this, key, shift)) {
    route.handled = true;
    return route;
  }

  // Dialog keys act before anything sees the key, unless the control wants it.
  bool plain = !shift.Contains(ssCtrl) && !shift.Contains(ssAlt);
  // Shift does not count as a modifier here, because Shift+Tab must get through to move the focus
  // backwards.
  if (form && plain && !WantsKey(key)) {
    if (key == VK_TAB) {
      // A focus moved by the keys is marked on the control it reaches (the
      // style draws its focus frame), as Qt marks its own Tab moves.
      if (QWidget* v = form->View()) v->setAttribute(Qt::WA_KeyboardFocusChange);
      form->SelectNext(this, !shift.Contains(ssShift), true);
      route.handled = true;
      return route;
    }
    // If DialogKey declines, Enter or Escape goes on to the handlers below like any other key.
    if ((key == VK_RETURN || key == VK_ESCAPE) && form->DialogKey(key, this)) {
      route.handled = true;
      return route;
    }
  }

  // Handlers get a copy they may change. If the form's preview sets it to 0, the control's own
  // handler is not called and the default action is off.
  uint16_t k = key;
  if (preview) preview->KeyDown(k, shift);
  if (k) KeyDown(k, shift);
  route.keyDefault = k != 0;

  // The character is offered even when the key was swallowed above. A handler may replace it: 'a'
  // turned into 'A' reaches the caller as 'A' in route.ch.
  if (ch) {
    char c = ch;
    if (preview) preview->KeyPress(c);
    if (c) KeyPress(c);
    route.ch = c;
    route.charDefault = c != 0;
  } else {
    route.charDefault = false;
  }
  return route;
}

void TWinControl::RouteKeyUp(uint16_t key, TShiftState shift) {
  TCustomForm* form = GetParentForm(this);
  uint16_t k = key;
  if (form && form != this && form->KeyPreview()) static_cast<TWinControl*>(form)->KeyUp(k, shift);
  // The form's preview can swallow the release, too, by setting k to 0.
  if (k) KeyUp(k, shift);
}

void TWinControl::SendKey(uint16_t key, TShiftState shift, char ch) {
  if (!IsMainThread()) {
    RunOnMainThread([&] { SendKey(key, shift, ch); });
    return;
  }
  // A control that cannot take the focus drops the key silently, where SetFocus would raise an
  // error.
  if (!Is<TCustomForm>() && !CanFocus()) return;
  if (QWidget* v = View()) {
    // Through the widget, exactly as a key typed by the user.
    QString text = ch ? QString(QChar(static_cast<unsigned char>(ch))) : QString();
    int qtKey = QtKeyFromVirtualKey(key);
    Qt::KeyboardModifiers mods = QtModifiersFromShift(shift);
    QKeyEvent press(QEvent::KeyPress, qtKey ? qtKey : Qt::Key_unknown, mods, text);
    QKeyEvent release(QEvent::KeyRelease, qtKey ? qtKey : Qt::Key_unknown, mods, text);
    // Handlers run by the press may free this control or its widget. The token and a fresh View()
    // are checked before the release is sent.
    std::weak_ptr<char> alive = LifeToken();
    QCoreApplication::sendEvent(v, &press);
    if (!alive.expired() && View()) QCoreApplication::sendEvent(View(), &release);
    return;
  }
  // With no widget, the same routing runs directly, and the control's own default methods stand in
  // for what the widget would do.
  KeyRoute route = RouteKey(key, shift, ch);
  if (!route.handled) {
    if (route.keyDefault) DefaultKeyDown(key, shift);
    if (route.ch && route.charDefault) DefaultKeyPress(route.ch);
  }
  RouteKeyUp(key, shift);
}

// ---- window and views ---------------------------------------------------

void TWinControl::HandleNeeded() {
  if (!IsMainThread()) {
    RunOnMainThread([this] { HandleNeeded(); });
    return;
  }
  // The window belongs to the topmost parent, so asking any control marks its entire tree. Widgets
  // are created only when that top is a form.
  TWinControl* top = this;
  while (TWinControl* p = top->Parent()) top = p;
  top->createHandleTree();
  if (top->Is<TCustomForm>()) top->CreateViewTree();
}

void TWinControl::createHandleTree() {
  handleAllocated_.store(true);
  for (TWinControl* w : TabList()) w->createHandleTree();
}

void TWinControl::CreateViewTree() {
  TControl::CreateViewTree();
  // Without a view of its own, a control does not ask its children for theirs.
  if (!View()) return;
  std::vector<TControl*> children;
  {
    std::lock_guard lock(layoutMutex());
    children = controls_;
  }
  for (TControl* c : children) c->CreateViewTree();
}

void TWinControl::UpdateView(uint32_t aspects) {
  if (!(aspects & aspect::Enabled)) {
    TControl::UpdateView(aspects);
    return;
  }
  // Qt takes the focus from a widget it disables (and gives the window's
  // first one the focus when the window is next activated); Windows leaves
  // it on the disabled control, whose keys go nowhere until it is enabled
  // again. So the form's own window holds it meanwhile, and the control
  // has it back when enabled, unless it went elsewhere: a button disabled
  // while its work runs (a wizard's Next) takes Return again once done.
  QWidget* v = View();
  TCustomForm* form = GetParentForm(this);
  QWidget* formView = form && form != this ? form->View() : nullptr;
  auto holdsFocus = [v](QWidget* w) {
    // This is the widget its window remembers as focused, even while the window is inactive. A
    // focus inside a child widget of w counts as well.
    QWidget* focused = v->window()->focusWidget();
    return focused && (focused == w || w->isAncestorOf(focused));
  };
  // Must be worked out before the base call, which applies the disabling and so makes Qt take the
  // focus away.
  const bool losing = !Enabled() && v && formView && holdsFocus(v);
  TControl::UpdateView(aspects);
  if (losing) {
    formView->setFocus(Qt::OtherFocusReason);
  } else if (Enabled() && v && formView && form->ActiveControl() == this && v->isVisible() &&
             v->isEnabled() &&
             (!v->window()->focusWidget() || v->window()->focusWidget() == formView)) {
    v->setFocus(Qt::OtherFocusReason);
  }
}

// ---- painted controls ---------------------------------------------------

QWidget* TCustomControl::CreateView(QWidget* parent) {
  return CreatePaintedView(this, parent);
}

TCustomControl::TCustomControl(TComponent* owner)
    : TWinControl(owner), picture_(std::make_unique<BackingPicture>(*this, false)) {}
// Defined here because the header only declares BackingPicture, and unique_ptr needs the complete
// type to delete it.
TCustomControl::~TCustomControl() = default;

void TCustomControl::UpdateView(uint32_t aspects) {
  TWinControl::UpdateView(aspects);
  // A new hint or cursor leaves the picture as it is.
  if ((aspects & ~(aspect::Hint | aspect::Cursor)) == 0) return;
  picture_->MarkDue();
  View()->update();
}

TCanvas* TCustomControl::Canvas() {
  return picture_->Canvas();
}

void TCustomControl::Invalidate() {
  picture_->MarkDue();
  TControl::Invalidate();
}

void TCustomControl::InvalidateRect(const TRect& rect) {
  // An empty or reversed rectangle asks for nothing.
  if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
  // The rectangle is captured by value, as the caller's may be gone when the main thread gets to
  // it. The base Invalidate is called because this class's own would mark the whole picture as
  // due.
  InvokeOnMainThread([this, rect] {
    picture_->MarkPartDue(rect);
    TControl::Invalidate();
  });
}

void TCustomControl::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(Rect(0, 0, Width(), Height()));
}

void TCustomControl::PaintView(QPainter& painter) {
  // Paint is handed over as a callback, so the picture decides whether it runs; being virtual, it
  // reaches the derived control's version.
  picture_->PaintView(painter, [this] { Paint(); });
}

}  // namespace vcl
