#pragma once
// The status overview: the table "OverView", one row per monitored system
// with its status "OK", "Alert" or "Maint" and its open alert, from which
// the web console builds its pages. Derived data, rebuilt in place.

#include <string>
#include <vector>

namespace engine {

class TForm20;

// Rebuilds "OverView" from the monitoring items, the maintenance table and
// the open alerts of module: a row for every system with items (and for no
// other), each with its status. Runs on any thread, on that thread's
// cursors; two rebuilds never run at once (the table's rebuild lock). A
// database error raises in the caller.
void rebuildOverView(TForm20& module);

// The statuses of the given systems (ServerDomainName) alone, as a rebuild
// would leave them; no row is added or removed, and other systems' rows are
// not read. For a change of these systems' alerts or maintenance, which
// does not change which systems have items: a dismissal over a large
// network costs its systems, not the whole network. Threads as above.
void refreshOverViewStatus(TForm20& module, const std::vector<std::string>& keys);

}  // namespace engine
