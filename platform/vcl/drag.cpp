/*
 * Runs one drag at a time, from the mouse press to the drop, on state that belongs to the main
 * thread. A press may arm a drag, movement past the threshold starts it, each further move goes to
 * DragMoveTo, which tells the controls about enter, move and leave, and the release ends it
 * through finish. DragAndDrop takes the same path without a mouse. Event handlers may end the drag
 * or free a control at nearly every step, so controls are kept with a life token, and the state is
 * read again after handlers return.
 */
#include "platform/vcl/drag.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <memory>

#include "platform/vcl/application.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/view.h"

namespace vcl {
namespace {

constexpr int kDefaultThreshold = 5;

// The one drag of the program; main thread only.
struct DragState {
  TControl* source = nullptr;
  // Expires with the control. The raw pointer beside it may dangle, so it goes through alive()
  // before it is used.
  std::weak_ptr<char> sourceAlive;
  // Set by an OnStartDrag handler; when present, handlers receive it as the source in place of the
  // control.
  TDragObject* object = nullptr;
  bool running = false;
  bool armed = false;  // waits for the mouse to move far enough
  int threshold = kDefaultThreshold;
  TPoint pressAt;  // screen position of the press that armed it
  // Qt keeps override cursors on a stack, so this drag must push one once and pop it once.
  bool cursorSet = false;

  TControl* target = nullptr;
  std::weak_ptr<char> targetAlive;
  bool accepted = false;
  TPoint targetAt;  // last point over the target, in its client coordinates

  // The last left press, which BeginDrag(false) measures from.
  TControl* pressed = nullptr;
  std::weak_ptr<char> pressedAlive;
  TPoint pressedAt;
};

DragState& drag() {
  static DragState state;
  return state;
}

bool alive(TControl* control, const std::weak_ptr<char>& token) {
  // A token that was never set counts as expired too, so an empty slot is not alive.
  return control && !token.expired();
}

TObject* sourceObject(const DragState& d) {
  if (d.object) return d.object;
  return alive(d.source, d.sourceAlive) ? d.source : nullptr;
}

TPoint toScreen(const TControl* control, int x, int y) {
  return control->ClientToScreen(TPoint{x, y});
}

// The enabled control whose widget lies under a screen position.
TControl* controlAt(TPoint screen, TPoint& client) {
  if (!ViewsAvailable()) return nullptr;
  QWidget* w = QApplication::widgetAt(QPoint(screen.X, screen.Y));
  // The widget under the mouse may be an inner part of a control's view, so the search climbs to
  // the nearest one with an owner.
  for (; w; w = w->parentWidget()) {
    auto* link = dynamic_cast<ViewLink*>(w);
    TControl* c = link ? link->Owner() : nullptr;
    if (!c || !c->View()) continue;
    // A disabled control ends the search instead of passing the drag on to its parent. client is
    // written only when a control is found.
    if (!c->Enabled()) return nullptr;
    QPoint p = c->View()->mapFromGlobal(QPoint(screen.X, screen.Y));
    client = TPoint{p.x(), p.y()};
    return c;
  }
  return nullptr;
}

void showDragCursor(DragState& d) {
  if (!ViewsAvailable()) return;
  QCursor cursor(d.accepted ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
  if (d.cursorSet) {
    // Replaces the cursor on top of the stack; a second push would outlast the single restore in
    // finish.
    QGuiApplication::changeOverrideCursor(cursor);
  } else {
    QGuiApplication::setOverrideCursor(cursor);
    d.cursorSet = true;
  }
}

void start(TControl* source) {
  DragState& d = drag();
  d.armed = false;
  // Set before the handler runs, so a BeginDrag called inside OnStartDrag is ignored.
  d.running = true;
  d.object = nullptr;
  d.target = nullptr;
  d.targetAlive.reset();
  d.accepted = false;
  std::weak_ptr<char> token = source->LifeToken();
  TDragObject* object = nullptr;
  source->DoStartDrag(object);
  // The handler freed the source: the state is wiped, no OnEndDrag follows, and source must not be
  // touched again.
  if (token.expired()) {
    d = DragState{};
    return;
  }
  d.object = object;
  showDragCursor(d);
}

// Ends the running drag; drops it when asked and the target accepted.
void finish(bool drop) {
  DragState& d = drag();
  // A drag that was only armed is called off here without any event.
  if (!d.running) {
    d.armed = false;
    d.source = nullptr;
    return;
  }
  TObject* source = sourceObject(d);
  TControl* target = alive(d.target, d.targetAlive) ? d.target : nullptr;
  std::weak_ptr<char> targetToken = d.targetAlive;
  bool accepted = d.accepted;
  TPoint at = d.targetAt;
  TControl* sourceControl = alive(d.source, d.sourceAlive) ? d.source : nullptr;
  std::weak_ptr<char> sourceToken = d.sourceAlive;
  bool cursorSet = d.cursorSet;
  // The drag is over before anyone hears of it: handlers may start another.
  TControl* pressed = d.pressed;
  std::weak_ptr<char> pressedAlive = d.pressedAlive;
  TPoint pressedAt = d.pressedAt;
  d = DragState{};
  // The last press outlives the drag, so a BeginDrag(false) from one of the handlers below can
  // still measure from it.
  d.pressed = pressed;
  d.pressedAlive = pressedAlive;
  d.pressedAt = pressedAt;
  if (cursorSet && ViewsAvailable()) QGuiApplication::restoreOverrideCursor();

  TObject* dropTarget = nullptr;
  if (target) {
    if (drop && accepted) {
      dropTarget = target;
      target->DragDrop(source, at.X, at.Y);
    } else {
      // A target that was left or refused the drop hears dsDragLeave; its answer has no use here.
      bool ignored = false;
      target->DragOver(source, at.X, at.Y, TDragState::dsDragLeave, ignored);
    }
  }
  if (sourceControl && !sourceToken.expired()) {
    // The drop handler may have freed the target; OnEndDrag then gets null, as after a refused
    // drop.
    if (dropTarget && targetToken.expired()) dropTarget = nullptr;
    sourceControl->DoEndDrag(dropTarget, at.X, at.Y);
  }
}

}  // namespace

// ---- TControl -----------------------------------------------------------------

TDragMode TControl::DragMode() const {
  return Get(dragMode_);
}

void TControl::SetDragMode(TDragMode mode) {
  Put(dragMode_, mode);
}

void TControl::BeginDrag(bool immediate, int threshold) {
  if (!IsMainThread()) {
    InvokeOnMainThread([this, immediate, threshold] { BeginDrag(immediate, threshold); });
    return;
  }
  DragState& d = drag();
  if (d.running) return;
  d.source = this;
  d.sourceAlive = LifeToken();
  if (immediate) {
    start(this);
    return;
  }
  // Nothing is dragged yet: DragMouseMoved starts it once the mouse is far enough from pressAt,
  // and a release before that leaves a plain click.
  d.armed = true;
  d.threshold = threshold < 0 ? kDefaultThreshold : threshold;
  // Without a live press to measure from, the control's own top left corner serves.
  d.pressAt = alive(d.pressed, d.pressedAlive) ? toScreen(d.pressed, d.pressedAt.X, d.pressedAt.Y)
                                               : toScreen(this, 0, 0);
}

void TControl::EndDrag(bool drop) {
  if (!IsMainThread()) {
    InvokeOnMainThread([this, drop] { EndDrag(drop); });
    return;
  }
  // Only the control that began the drag can end it; a call on another one does nothing.
  if (drag().source == this) finish(drop);
}

bool TControl::Dragging() const {
  const DragState& d = drag();
  return d.running && d.source == this;
}

void TControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
  // A handler that leaves accept alone accepts the drag; a control without a handler refuses it.
  accept = static_cast<bool>(OnDragOver);
  if (!OnDragOver) return;
  // The call goes through a copy, so the handler may replace OnDragOver or free the control while
  // it runs. The other events below do the same.
  TDragOverEvent handler = OnDragOver;
  handler(this, source, x, y, state, accept);
}

void TControl::DragDrop(TObject* source, int x, int y) {
  if (!OnDragDrop) return;
  TDragDropEvent handler = OnDragDrop;
  handler(this, source, x, y);
}

void TControl::DoStartDrag(TDragObject*& dragObject) {
  if (!OnStartDrag) return;
  TStartDragEvent handler = OnStartDrag;
  handler(this, dragObject);
}

void TControl::DoEndDrag(TObject* target, int x, int y) {
  if (!OnEndDrag) return;
  TEndDragEvent handler = OnEndDrag;
  handler(this, target, x, y);
}

// ---- driving a drag -------------------------------------------------------------

TControl* DragSourceControl() {
  const DragState& d = drag();
  return d.running && alive(d.source, d.sourceAlive) ? d.source : nullptr;
}

TObject* DragSourceObject() {
  const DragState& d = drag();
  return d.running ? sourceObject(d) : nullptr;
}

TControl* DragTargetControl() {
  const DragState& d = drag();
  return d.running && alive(d.target, d.targetAlive) ? d.target : nullptr;
}

bool DragMoveTo(TControl* target, int x, int y) {
  DragState& d = drag();
  if (!d.running) return false;
  TObject* source = sourceObject(d);
  TControl* current = alive(d.target, d.targetAlive) ? d.target : nullptr;
  TDragState state = TDragState::dsDragMove;
  // Going from A to B sends A dsDragLeave at its last point, then B dsDragEnter; further moves
  // over B send dsDragMove.
  if (target != current) {
    if (current) {
      bool ignored = false;
      current->DragOver(source, d.targetAt.X, d.targetAt.Y, TDragState::dsDragLeave, ignored);
    }
    state = TDragState::dsDragEnter;
  }
  if (!d.running) return false;  // a handler ended it
  d.target = target;
  d.targetAlive = target ? target->LifeToken() : std::weak_ptr<char>();
  d.targetAt = TPoint{x, y};
  // Cleared before the target is asked, so an EndDrag(true) from inside its handler ends as a
  // leave and not as a drop.
  d.accepted = false;
  if (target) {
    bool accept = false;
    target->DragOver(source, x, y, state, accept);
    if (!d.running) return false;
    // The handler may have freed its own control, which then cannot be dropped on.
    d.accepted = accept && alive(d.target, d.targetAlive);
  }
  showDragCursor(d);
  return d.accepted;
}

bool DragAndDrop(TControl& source, TControl& target, int x, int y) {
  if (DragSourceControl()) finish(false);
  source.BeginDrag(true);
  if (!source.Dragging()) return false;
  bool accepted = DragMoveTo(&target, x, y);
  // Worked out before EndDrag, which clears the state it is read from.
  bool dropped = accepted && DragSourceControl() == &source;
  source.EndDrag(true);
  return dropped;
}

// ---- the mouse ------------------------------------------------------------------

void DragMousePressed(TControl* control, TMouseButton button, int x, int y) {
  if (button != TMouseButton::mbLeft) return;
  DragState& d = drag();
  // Kept for every left press, whatever the drag mode, so a later BeginDrag(false) by the program
  // measures from here as well.
  d.pressed = control;
  d.pressedAlive = control->LifeToken();
  d.pressedAt = TPoint{x, y};
  if (control->DragMode() == TDragMode::dmAutomatic && !d.running) control->BeginDrag(false);
}

bool DragMouseMoved(TControl* control, int x, int y) {
  DragState& d = drag();
  if (d.source != control) return false;
  TPoint screen = toScreen(control, x, y);
  if (d.armed) {
    // Either axis alone can start the drag: at a threshold of 5, a move of (4, 4) still waits and
    // (5, 0) starts it.
    if (std::abs(screen.X - d.pressAt.X) < d.threshold &&
        std::abs(screen.Y - d.pressAt.Y) < d.threshold)
      return false;
    start(control);
    // The source may have been freed in OnStartDrag, so control is not used past this point unless
    // the drag runs.
    if (!d.running) return true;
  }
  if (!d.running) return false;
  TPoint client;
  TControl* target = controlAt(screen, client);
  DragMoveTo(target, client.X, client.Y);
  return true;
}

bool DragMouseReleased(TControl* control, TMouseButton button, int x, int y) {
  DragState& d = drag();
  if (button != TMouseButton::mbLeft || d.source != control) return false;
  if (d.armed) {
    // The mouse never went far enough: a plain click.
    d.armed = false;
    d.source = nullptr;
    return false;
  }
  if (!d.running) return false;
  TPoint client;
  TControl* target = controlAt(toScreen(control, x, y), client);
  // One last move brings target and accepted up to the release point, since finish decides from
  // them whether to drop.
  DragMoveTo(target, client.X, client.Y);
  finish(true);
  return true;
}

bool DragArmedOrRunning(const TControl* control) {
  const DragState& d = drag();
  return (d.armed || d.running) && d.source == control;
}

}  // namespace vcl
