#pragma once
// Accepting ("dismissing") alerts from the console's alert windows: the
// alert a window shows, or every alert of its view. An accepted alert's item
// loses its mark in "AlertingMonitors", which lets the pass check the item
// again; a missing mark does not keep an alert open. Main thread.

#include <string>
#include <vector>

#include "platform/db/table.h"

namespace console {

inline constexpr const char* kAcceptAllQuestion = "Are you sure you wish to accept all Alerts?";

// Accepts the alert that view stands on, read afresh from the table: an
// alert accepted meanwhile (by the web console or another window) is left
// as it is, since its item's mark may belong to a newer alert by now.
// Flushes, puts view on its first row, and tells whether it accepted one.
bool AcceptAlert(db::TTable& view);

// The acceptance of "Dismiss All": after a Yes to kAcceptAllQuestion, under
// the hourglass, accepts every alert of view, in view order, also those
// raised meanwhile, and flushes. forAllAlerts (the all-alerts window) reads
// the marks afresh first and view afresh at the end. The alerts are
// accepted in steps of one transaction, the main thread's events handled
// between them (a second Dismiss All meanwhile does nothing and returns
// false). An alert read again after it was accepted means the view kept it
// after all, and ends the walk with an exception rather than loop for
// ever. False when the answer was not Yes (nothing changed).
bool AcceptAllAlerts(db::TTable& view, bool forAllAlerts);

// The "Dismiss All" buttons: AcceptAllAlerts, then the console alert panel
// cleared, and the pictures of the views and the overview rows (not the
// tray icon) of the systems whose alerts went brought up to date, a few
// hundred systems at a time with the events handled between. A dismissal
// that takes longer than TAcceptingAlertsWindow::kShowAfterMs shows its
// progress in that window until it ends. False when nothing was done (not
// Yes, or a dismissal already running).
bool DismissAll(db::TTable& view, bool forAllAlerts);

}  // namespace console
