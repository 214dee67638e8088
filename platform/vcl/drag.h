#pragma once
// Drag and drop between the program's own controls, as forms have always
// done it: a source control starts a drag (BeginDrag, or by itself with
// DragMode dmAutomatic), every control the drag passes over is asked
// whether it would take a drop (OnDragOver: dsDragEnter, dsDragMove, then
// dsDragLeave as it moves on), the control under the drag when it ends
// gets OnDragDrop if it accepted, and then the source gets OnEndDrag.
//
// The mouse drives it through the views; code and tests drive the same
// steps with DragMoveTo and EndDrag (or DragAndDrop in one call), with or
// without widgets. Everything here runs on the main thread.

#include "platform/vcl/control.h"

namespace vcl {

// The control a running drag started from; nullptr when no drag runs.
TControl* DragSourceControl();
// What the targets see as the source: the drag object OnStartDrag handed
// out, else the source control.
TObject* DragSourceObject();
// The control the drag is over; nullptr when none.
TControl* DragTargetControl();

// Moves the running drag over target at the point (x, y) of its client
// area (target nullptr: over no control) and returns whether target would
// take a drop there. False when no drag runs.
bool DragMoveTo(TControl* target, int x, int y);
// In one go: starts a drag from source, moves it over target at (x, y)
// and ends it with a drop. True when target accepted and got OnDragDrop.
bool DragAndDrop(TControl& source, TControl& target, int x, int y);

// Mouse input of the views, in the control's client coordinates. Moved and
// Released return true when the drag used the event (no click follows).
void DragMousePressed(TControl* control, TMouseButton button, int x, int y);
bool DragMouseMoved(TControl* control, int x, int y);
bool DragMouseReleased(TControl* control, TMouseButton button, int x, int y);
// A press on control may still become a drag (views hold back their own
// mouse-move selection meanwhile).
bool DragArmedOrRunning(const TControl* control);

}  // namespace vcl
